#pragma once
// The links page of a template's property sheet: the templates that link to this one and those
// it links to, each list with its buttons to add and remove a link. Links are stored at once.

#include "base/controls/flatbars.h"
#include "base/foundation/commandids.h"
#include "base/ui/controls.h"
#include "base/ui/hcdialog.h"
#include "data/access/acl.h"

enum : UINT {
    IDD_TEMPLATE_LINKS = 462,
    IDC_TMLLINK_TO = 11000,
    IDC_TMLLINK_BAR_FROM = 11001,
    IDC_TMLLINK_FROM = 11002,
    IDC_TMLLINK_BAR_TO = 3147,
    IDR_TMLLINK_FROM = 17094,
    IDR_TMLLINK_TO = 17088,
    ID_TMLLINK_ADD_TO = 30113,
    ID_TMLLINK_REMOVE_TO = 30114,
};

class QTreeWidget;

class CTemplateLinksPP : public CHCPropertyPage {
public:
    CTemplateLinksPP(long templateId, const QString& name);

    CButtonsCtrl m_barFrom{IDR_TMLLINK_FROM};
    CButtonsCtrl m_barTo{IDR_TMLLINK_TO};
    CListCtrlWithArrows m_listTo; // templates this one links to
    CListCtrlWithArrows m_listFrom; // templates that link to this one
    QString m_strName;
    long m_nTemplateID;
    CAclCheckRights m_rights;

    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }
    void OnAddFrom() { add(true); }
    void OnAddTo() { add(false); }
    void OnRemoveFrom() { remove(true); }
    void OnRemoveTo() { remove(false); }
    void UpdateBars();

protected:
    DECLARE_MESSAGE_MAP()
    void OnUpdateRemoveFrom(CCmdUI* pCmdUI);
    void OnUpdateRemoveTo(CCmdUI* pCmdUI);

private:
    QTreeWidget* listOf(bool incoming) const;
    void appendItem(QTreeWidget* list, long id, bool select);
    void add(bool incoming);
    void remove(bool incoming);
};

// The index of the first item whose data is the value, -1 when none.
int FindListItemByParam(QTreeWidget* list, long value);
