/*
 * Shows the property sheet of one project item and stores what the user confirms.
 * ShowFormItemProps copies the item's fields into the general page, runs the sheet, and after OK
 * compares the copies with the item; a record is saved and a change message broadcast when at
 * least one differs. The links page works differently: it holds a reference to the item itself and
 * passes each added or removed link on at once, so Cancel does not take links back. The parameter
 * page gets its key from the item's id and type, and the item's parameters are released after OK.
 */
#include "program/documents/formitemprops.h"

#include "base/foundation/commandids.h"
#include "base/foundation/elementtype.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "base/ui/hcsheet.h"
#include "data/operations/autonum.h"
#include "data/templates/forms.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/externalpage.h"
#include "program/documents/extlistctrl.h"
#include "program/documents/selector.h"
#include "program/items/elementpick.h"
#include "program/items/paramlist.h"
#include "program/shell/node.h"
#include "program/templates/formitem.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

bool isSheetOrModule(short type)
{
    return type == FORM_ITEM_INFO::kSheet || type == FORM_ITEM_INFO::kModule || type == FORM_ITEM_INFO::kWorkareaModule;
}

// Both kinds of module share one filter, and a type not listed here falls back to the general one.
UINT fileFilter(short type)
{
    switch (type) {
    case FORM_ITEM_INFO::kForm: return 22990;
    case FORM_ITEM_INFO::kDialog: return 22991;
    case FORM_ITEM_INFO::kSheet: return 22993;
    case FORM_ITEM_INFO::kModule:
    case FORM_ITEM_INFO::kWorkareaModule: return 22992;
    default: return 22989;
    }
}

// The captions are consecutive strings starting at IDS_FORM_CAPTION, so their order in the
// resources must stay form, dialog, sheet, module. A sheet gets 22031 + 2 = 22033; both kinds of
// module take the default, 22034.
UINT sheetCaption(short type)
{
    switch (type) {
    case FORM_ITEM_INFO::kForm: return IDS_FORM_CAPTION;
    case FORM_ITEM_INFO::kDialog: return IDS_FORM_CAPTION + 1;
    case FORM_ITEM_INFO::kSheet: return IDS_FORM_CAPTION + 2;
    default: return IDS_FORM_CAPTION + 3;
    }
}

} // namespace

// ---- the general page --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFormItemPP1, CHCPropertyPage)
ON_BN_CLICKED(IDC_FORM_ITEM_BROWSE, OnBrowse)
ON_CONTROL(EN_DOTS_BUTTON, IDC_FORM_ITEM_FOLDER, OnFolder)
ON_CONTROL(EN_DOTS_TAKE, IDC_FORM_ITEM_FOLDER, OnFolderTake)
END_MESSAGE_MAP()

CFormItemPP1::CFormItemPP1(const CFormItem& item)
    : CHCPropertyPage(IDD_FORM_ITEM_PAGE), m_name(item.m_name), m_shortName(item.m_shortName),
      m_fileName(item.m_fileName), m_memo(item.m_memo), m_tag(item.m_tag), m_autonumId(item.m_autonumId),
      m_folderId(item.m_folderId), m_type(item.m_type)
{}

// The control under this id has to be a combo box: the cast gives null for another class, and the
// callers use the result directly.
QComboBox* CFormItemPP1::autonumCombo() const
{
    return qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_FORM_ITEM_NUMBERING));
}

BOOL CFormItemPP1::OnInitDialog()
{
    // The folder field is attached by hand because DoDataExchange does not handle it; showFolder
    // and OnFolderTake reach its line edit through m_folder.
    m_folder.SubclassDlgItem(IDC_FORM_ITEM_FOLDER, this);
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_name);
    // The file's browse button shows the open picture in place of its dots, when there is one.
    const QIcon open = CResources::LoadIcon(IDI_FORM_ITEM_BROWSE);
    if (auto* browse = qobject_cast<QPushButton*>(GetDlgItemWidget(IDC_FORM_ITEM_BROWSE)); browse && !open.isNull()) {
        browse->setIcon(open);
        browse->setIconSize(QSize(16, 16));
        browse->setText(QString());
    }
    // Sheets and modules have no short name, tag, numbering or folder.
    if (isSheetOrModule(m_type)) {
        // The controls are hidden, not removed: DoDataExchange still reads and writes them, so
        // they must stay in the dialog for these types too.
        for (int id : {IDC_FORM_ITEM_SHORT_NAME_LABEL, IDC_FORM_ITEM_SHORT_NAME, IDC_FORM_ITEM_TAG_LABEL,
                       IDC_FORM_ITEM_NUMBERING_LABEL, IDC_FORM_ITEM_FOLDER_LABEL, IDC_FORM_ITEM_TAG,
                       IDC_FORM_ITEM_NUMBERING, IDC_FORM_ITEM_FOLDER})
            if (CWnd* control = GetDlgItem(id)) {
                control->EnableWindow(FALSE);
                control->ShowWindow(0);
            }
    }
    QComboBox* rules = autonumCombo();
    // The entry for no numbering comes first and carries 0, the value m_autonumId has when no rule
    // is set. The fallback to index 0 below relies on this position.
    rules->addItem(CResources::LoadString(IDS_NO_AUTONUM), 0);
    // The query passes its rows to OnRow, which appends each rule with its id as item data. That
    // id is what DoDataExchange later reads back.
    struct Rules : DBC_AUTONUM_QUERY {
        QComboBox* combo = nullptr;
        void OnRow(const FORM_AUTONUM_INFO& row) override { combo->addItem(row.Name.toQString(), qlonglong(row.ID)); }
    } query;
    query.combo = rules;
    query.LoadAll();
    // The selection is made here, after the rules are loaded, because the data exchange never sets
    // it. With an id that has no entry findData returns -1, and the entry for no numbering is
    // selected instead.
    const int at = rules->findData(qlonglong(m_autonumId));
    rules->setCurrentIndex(at < 0 ? 0 : at);
    showFolder();
    ShowFileInfo();
    return TRUE;
}

void CFormItemPP1::DoDataExchange(CDataExchange* pDX)
{
    CHCPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FORM_ITEM_NAME, m_name);
    // Each length check has to follow the DDX_Text of its own field, since a failed check puts the
    // focus on the control exchanged last. The limits 255, 16 and 50 are the same ones
    // ShowFormItemProps cuts to before saving.
    DDV_MaxChars(pDX, m_name, 255);
    DDX_Text(pDX, IDC_FORM_ITEM_SHORT_NAME, m_shortName);
    DDV_MaxChars(pDX, m_shortName, 16);
    DDX_Text(pDX, IDC_FORM_ITEM_FILE, m_fileName);
    DDV_MaxChars(pDX, m_fileName, 255);
    DDX_Text(pDX, IDC_FORM_ITEM_MEMO, m_memo);
    DDV_MaxChars(pDX, m_memo, 255);
    DDX_Text(pDX, IDC_FORM_ITEM_TAG, m_tag);
    DDV_MaxChars(pDX, m_tag, 50);
    // The combo is read only when saving. The first exchange towards the controls may run from the
    // base OnInitDialog, when the combo has no rows yet.
    if (pDX->m_bSaveAndValidate)
        m_autonumId = autonumCombo()->currentData().toLongLong();
}

void CFormItemPP1::showFolder()
{
    // Folder 0, or an id the registry has no node for, shows as an empty field; m_folderId itself
    // is not changed.
    CNode* folder = m_folderId ? CElementRegistry::GetFolderNode(m_folderId) : nullptr;
    SetDlgItemText(IDC_FORM_ITEM_FOLDER, folder ? folder->m_name : QString());
    if (QLineEdit* e = m_folder.edit()) {
        // The modified flag tells OnFolderTake whether the user typed something. Clearing it marks
        // the shown text as matching m_folderId, so it is not looked up again.
        e->setModified(false);
        e->selectAll();
    }
}

void CFormItemPP1::OnFolder()
{
    SELECTOR_PARAMS request;
    request.SelectedID = m_folderId;
    // When the selection is not confirmed, m_folderId and the text in the field stay as they were.
    if (!SelectElement(request, etFolder))
        return;
    m_folderId = request.SelectedID;
    showFolder();
}

// A typed fragment of a folder's name chooses the folder, an emptied field none; a text that
// names no folder stays, selected, for the user to mend.
void CFormItemPP1::OnFolderTake()
{
    QLineEdit* e = m_folder.edit();
    if (!e || !e->isModified())
        return;
    long id = 0;
    // The id is taken over only after a successful lookup, so a text that matches nothing leaves
    // the previous m_folderId in force.
    if (!PickTreeElementLike(etFolder, e->text().trimmed(), id)) {
        e->setFocus();
        e->selectAll();
        return;
    }
    m_folderId = id;
    // Puts the folder's full name in place of the typed fragment and clears the modified flag.
    showFolder();
}

// Works from m_fileName, not from the text in the edit field, so a caller must bring the member up
// to date first. An empty path, or one that is not an existing file, shows question marks for the
// size.
void CFormItemPP1::ShowFileInfo()
{
    const QString full = ResolveExternalPath(m_fileName);
    SetDlgItemText(IDC_FORM_ITEM_PATH, full);
    const QFileInfo info(full);
    SetDlgItemText(IDC_FORM_ITEM_SIZE,
                   !full.isEmpty() && info.isFile() ? ExternalSizeText(info.size()) : QStringLiteral("???"));
}

void CFormItemPP1::OnBrowse()
{
    // The typed texts are fetched into the members first; otherwise UpdateData(FALSE) below would
    // overwrite unsaved edits in the other fields with old values. If a check fails, the file
    // chooser does not open.
    if (!UpdateData(TRUE))
        return;
    // The chooser starts in the folder of the present file, or gets an empty folder when the name
    // resolves to nothing.
    const QString current = ResolveExternalPath(m_fileName);
    FileChoice choice;
    if (!ChooseFiles(widget(), fileFilter(m_type), false, false, choice,
                     current.isEmpty() ? QString() : QFileInfo(current).absolutePath()))
        return;
    const QFileInfo chosen(choice.files.value(0));
    // Without the full path the file is found through the data folder's redirection.
    m_fileName = choice.fullPaths ? chosen.absoluteFilePath() : chosen.fileName();
    UpdateData(FALSE);
    ShowFileInfo();
}

// ---- the links page ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFormLinksPP2, CHCPropertyPage)
ON_BN_CLICKED(ID_LIST_ADD, OnAddIncoming)
ON_BN_CLICKED(IDC_FORM_LINKS_ADD_OUTGOING, OnAddOutgoing)
ON_BN_CLICKED(ID_LIST_DELETE, OnRemoveIncoming)
ON_BN_CLICKED(IDC_FORM_LINKS_REMOVE_OUTGOING, OnRemoveOutgoing)
END_MESSAGE_MAP()

QTreeWidget* CFormLinksPP2::list(bool incoming) const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(incoming ? IDC_FORM_LINKS_INCOMING : IDC_FORM_LINKS_OUTGOING));
}

// The item's id is kept in the user data of column 0, where AddLink and RemoveSelected read it. An
// id that yields no item adds no row.
void CFormLinksPP2::addRow(QTreeWidget* l, long id)
{
    const CFormItem* item = GetFormItem(id);
    if (!item)
        return;
    auto* row = new QTreeWidgetItem(l, {item->m_name, item->m_shortName});
    row->setData(0, Qt::UserRole, qlonglong(id));
    row->setIcon(0, extGetAppData()->GetScriptImageList().ExtractIcon(item->GetImage()));
}

BOOL CFormLinksPP2::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    const QStringList captions = CResources::LoadString(IDS_FORM_LINK_COLUMNS).split(QLatin1Char('|'));
    // The links must be loaded before the loop, which fills both lists from m_item.
    m_item.LoadLinks();
    for (const bool incoming : {true, false}) {
        QTreeWidget* l = list(incoming);
        l->setFont(extGetAppData()->GetUIFont());
        l->setRootIsDecorated(false);
        l->setAllColumnsShowFocus(true);
        l->setHeaderLabels({captions.value(0), captions.value(1)});
        l->header()->setSectionsMovable(true);
        l->setSortingEnabled(true);
        // The short name takes a third of the width, the name the rest.
        const int width = l->viewport()->width();
        // The name column takes what the integer division leaves, so the two add up to the full
        // width: 100 pixels give 67 and 33.
        l->header()->resizeSection(0, width - width / 3);
        l->header()->resizeSection(1, width / 3);
        for (long id : incoming ? m_item.m_incoming : m_item.m_outgoing)
            addRow(l, id);
        // Remove acts on the selected row: it is offered only while there is one.
        const auto followSelection = [this, incoming] { enableRemove(incoming); };
        // The lambda holds its own copy of incoming, as the loop variable is gone when the signal
        // arrives. With the page's widget as context, the connection ends when that widget is
        // destroyed.
        QObject::connect(l, &QTreeWidget::itemSelectionChanged, widget(), followSelection);
        // Sets the button's first state, since the connection reports only later changes.
        enableRemove(incoming);
    }
    return TRUE;
}

void CFormLinksPP2::enableRemove(bool incoming)
{
    if (CWnd* remove = GetDlgItem(incoming ? int(ID_LIST_DELETE) : int(IDC_FORM_LINKS_REMOVE_OUTGOING)))
        remove->EnableWindow(!list(incoming)->selectedItems().isEmpty());
}

// The list is searched before anything is written, so a link already shown is not stored twice.
// The row is added only once the item has accepted the link, which keeps the list in step with it.
bool CFormLinksPP2::AddLink(bool incoming, long id)
{
    QTreeWidget* l = list(incoming);
    for (int k = 0; k < l->topLevelItemCount(); ++k)
        if (l->topLevelItem(k)->data(0, Qt::UserRole).toLongLong() == id)
            return false; // linked already
    if (!m_item.AddLink(incoming, id))
        return false;
    addRow(l, id);
    l->setCurrentItem(l->topLevelItem(l->topLevelItemCount() - 1));
    l->setFocus();
    m_changed = true;
    // The link is written already: the sheet can no longer undo it.
    CancelToClose();
    return true;
}

void CFormLinksPP2::onAdd(bool incoming)
{
    long id = 0;
    // An id of 0 counts as no choice, even if the chooser was confirmed.
    if (SelectFormItem(QString(), id, false) && id)
        AddLink(incoming, id);
}

void CFormLinksPP2::OnAddIncoming()
{
    onAdd(true);
}

void CFormLinksPP2::OnAddOutgoing()
{
    onAdd(false);
}

bool CFormLinksPP2::RemoveSelected(bool incoming)
{
    QTreeWidget* l = list(incoming);
    QTreeWidgetItem* row = l->currentItem();
    // The row is tested first, so the question is not asked when there is nothing to remove.
    if (!row || AfxMessageBox(IDS_CONFIRM_UNLINK_ITEMS, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    if (!m_item.RemoveLink(incoming, long(row->data(0, Qt::UserRole).toLongLong())))
        return false;
    // Deleting a QTreeWidgetItem also takes it out of its list. This waits until RemoveLink has
    // succeeded, because the id is read from the row and a refused removal must leave it visible.
    delete row;
    m_changed = true;
    CancelToClose();
    return true;
}

// ---- the sheet ---------------------------------------------------------------------------------

bool ShowFormItemProps(long id)
{
    CFormItem* item = GetFormItem(id);
    if (!item)
        return false;
    CHCPropertySheet sheet(FormatIdMessage(id, sheetCaption(item->m_type)));
    // There is no Apply button: the general page's values are written only after the sheet has
    // closed.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
    // This page edits copies, so the item keeps its old values for the comparison below. The page
    // objects must outlive DoModal, because their members are read afterwards.
    CFormItemPP1 general(*item);
    sheet.AddPage(&general);
    CFormLinksPP2 links(*item);
    if (item->m_type == FORM_ITEM_INFO::kForm || item->m_type == FORM_ITEM_INFO::kDialog)
        sheet.AddPage(&links);
    CParamsPP params;
    params.m_list.m_key = FullElementType{ElementType(14), id, item->m_type};
    params.m_list.m_bReadOnly = extIsReadOnly();
    params.m_strCaption = item->m_name;
    sheet.AddPage(&params);
    if (sheet.DoModal() != IDOK)
        return false;
    // The parameters are read again at their next use: the page may have changed them.
    item->ReleaseParams();
    // With nothing changed on the general page there is no save and no broadcast, and the result
    // is still true.
    if (general.m_name == item->m_name && general.m_shortName == item->m_shortName && general.m_fileName == item->m_fileName
        && general.m_memo == item->m_memo && general.m_autonumId == item->m_autonumId
        && general.m_folderId == item->m_folderId && general.m_tag == item->m_tag)
        return true;
    FORM_ITEM_INFO info;
    info.ID = id;
    // The type and m_presence come from the item because the sheet offers no way to change them.
    info.Type = item->m_type;
    info.Attr = item->m_presence;
    info.Name = general.m_name.left(255);
    info.FileName = general.m_fileName.left(255);
    info.Memo = general.m_memo.left(255);
    info.ShortName = general.m_shortName.left(16);
    info.Tag = general.m_tag.left(50);
    info.AutonumID = general.m_autonumId;
    info.FolderID = general.m_folderId;
    // A failed save returns before the item in memory is touched, so it keeps the values it had.
    if (!info.DB_Save())
        return false;
    // The item is refreshed before the broadcast, so that a receiver looking it up finds the new
    // values.
    item->SetFromInfo(info);
    extGetAppData()->BroadcastMessage(WM_ZEM_ELEMCHANGED, WPARAM(etForm), LPARAM(id));
    return true;
}
