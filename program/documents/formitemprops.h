#pragma once
// The sheet of one project item: its general page, its links page (forms and dialogs) and its
// parameters. The chooser of forms and dialogs is the templates' (program/templates/formselect.h).

#include "base/controls/editdots.h"
#include "base/ui/hcdialog.h"
#include "program/templates/formselect.h"
#include "program/shell/ids.h"

class CFormItem;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

enum : UINT {
    IDD_FORM_ITEM_PAGE = 586,
    IDC_FORM_ITEM_NAME = 1045,
    IDC_FORM_ITEM_SHORT_NAME_LABEL = 1083,
    IDC_FORM_ITEM_SHORT_NAME = 1046,
    IDC_FORM_ITEM_FILE = 11061,
    IDC_FORM_ITEM_BROWSE = 1051,
    IDI_FORM_ITEM_BROWSE = 762, // the picture of the browse button
    IDC_FORM_ITEM_PATH = 1073, // the file's full path and size as found on disk
    IDC_FORM_ITEM_SIZE = 11064,
    IDC_FORM_ITEM_MEMO = 3008,
    IDC_FORM_ITEM_TAG_LABEL = 11065,
    IDC_FORM_ITEM_TAG = 1036,
    IDC_FORM_ITEM_NUMBERING_LABEL = 11066,
    IDC_FORM_ITEM_NUMBERING = 1031,
    IDC_FORM_ITEM_FOLDER_LABEL = 1084,
    IDC_FORM_ITEM_FOLDER = 1038, // the folder: a typed name or the dots
    IDD_FORM_LINKS_PAGE = 460,
    IDC_FORM_LINKS_INCOMING = 11000, // the items that link to this one, and the items it links to
    IDC_FORM_LINKS_OUTGOING = 11001,
    IDC_FORM_LINKS_ADD_OUTGOING = 30113,
    IDC_FORM_LINKS_REMOVE_OUTGOING = 30114,
    IDS_FORM_CAPTION = 22031, // then dialog, sheet, module: "... %1" with the id
    IDS_FORM_LINK_COLUMNS = 22229, // "Name|Short name"
    IDS_NO_AUTONUM = 49459, // the numbering rules' entry for none
};

class CFormItemPP1 : public CHCPropertyPage {
public:
    explicit CFormItemPP1(const CFormItem& item);

    QString m_name, m_shortName, m_fileName, m_memo, m_tag;
    long m_autonumId = 0, m_folderId = 0;
    short m_type = -1;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const DWORD* GetHelpIDs() override { return nullptr; }
    void OnBrowse();
    // The folder: chosen with the dots, or by a typed fragment of its name.
    void OnFolder();
    void OnFolderTake();
    // Shows the full name and size of the file the name resolves to.
    void ShowFileInfo();

protected:
    DECLARE_MESSAGE_MAP()
    QComboBox* autonumCombo() const;
    void showFolder();

public:
    CEditWithDots m_folder;
};

class CFormLinksPP2 : public CHCPropertyPage {
public:
    explicit CFormLinksPP2(CFormItem& item) : CHCPropertyPage(IDD_FORM_LINKS_PAGE), m_item(item) {}

    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }
    // Links the item `id` (incoming: it links to this one); a listed item is ignored.
    bool AddLink(bool incoming, long id);
    // Removes the selected link of a list after the user confirmed.
    bool RemoveSelected(bool incoming);
    QTreeWidget* list(bool incoming) const;
    bool m_changed = false;

protected:
    DECLARE_MESSAGE_MAP()
    void OnAddIncoming();
    void OnAddOutgoing();
    void OnRemoveIncoming() { RemoveSelected(true); }
    void OnRemoveOutgoing() { RemoveSelected(false); }

private:
    void addRow(QTreeWidget* list, long id);
    void onAdd(bool incoming);
    void enableRemove(bool incoming);
    CFormItem& m_item;
};

// The sheet of one project item; true when the user pressed OK and whatever changed was written.
bool ShowFormItemProps(long id);
