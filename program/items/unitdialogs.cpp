/*
 * Lets the user list, create, change, delete and pick units while keeping the database, the unit
 * cache and the rows on screen in step. The button handlers pass their result to after(), which
 * broadcasts a change and refreshes the controls. NewUnit and EditUnit take their texts from the
 * one-unit dialog and save before touching a row, so a refused save leaves the list as it was. One
 * list dialog serves two uses, told apart by m_bSelect: SelectUnit brings back a chosen id,
 * ShowUnitsDialog only maintains the list.
 */
#include "program/items/unitdialogs.h"

#include "base/foundation/messages.h"
#include "data/reference/units.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/changerights.h"
#include "program/items/itemsupport.h"
#include "program/items/units.h"
#include "program/shell/commandhooks.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>

#include <vector>

namespace {

enum : UINT {
    IDS_UNIT_COLUMNS = 23116,
    IDS_NEW_UNIT = 23117,
    IDS_UNITS_CAPTION = 23120,
    IDS_SHORT_NAME_NEEDED = 28019,
    IDS_DELETE_UNIT = 28038,
};

// Database group 2, right 2: the units dialog.
constexpr ACL_COMMON_FLAGS kUnitsRight = ACL_COMMON_FLAGS(0x2);
constexpr int kUnitImage = 2;

} // namespace

// ---- one unit -----------------------------------------------------------------------------------

void CUnitItemDialog::DoDataExchange(CDataExchange* pDX)
{
    // Each length check must directly follow the transfer of its own control, because the MFC
    // check acts on the control exchanged last. A short name of 17 characters fails here and makes
    // UpdateData return false in OnOK.
    DDX_Text(pDX, IDC_UNIT_SHORT_NAME, m_strShortName);
    DDV_MaxChars(pDX, m_strShortName, 16);
    DDX_Text(pDX, IDC_UNIT_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 50);
    DDX_Text(pDX, IDC_UNIT_MEMO, m_strMemo);
    DDV_MaxChars(pDX, m_strMemo, 255);
    DDX_Text(pDX, IDC_UNIT_TAG, m_strTag);
    DDV_MaxChars(pDX, m_strTag, 50);
}

BOOL CUnitItemDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QString title = GetWindowText();
    // The dialog's caption carries a %ld placeholder: unit 12 shows 12 there, while id 0 marks a
    // unit not yet stored and shows the text for a new one.
    SetWindowText(title.replace(QLatin1String("%ld"), m_nID ? QString::number(m_nID) : AfxLoadString(IDS_NEW_UNIT)));
    // The edit is also the context object of the connection, so the connection ends with the
    // widget.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_UNIT_SHORT_NAME)))
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { enableOk(); });
    enableOk();
    return TRUE;
}

void CUnitItemDialog::enableOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!GetDlgItemText(IDC_UNIT_SHORT_NAME).trimmed().isEmpty());
}

void CUnitItemDialog::OnOK()
{
    // The members hold the typed text only after this transfer, so the blank test below depends on
    // it. A failed check leaves the dialog open.
    if (!UpdateData(TRUE))
        return;
    // Blanks alone would be stored as a short name that every list shows empty.
    if (m_strShortName.trimmed().isEmpty()) {
        AfxMessageBox(IDS_SHORT_NAME_NEEDED, MB_OK | MB_ICONWARNING);
        return;
    }
    CHCDialog::OnOK();
}

// ---- the list -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CUnitSmallDialog, CRefListDialog)
ON_BN_CLICKED(ID_UNIT_NEW, OnNew)
ON_BN_CLICKED(ID_UNIT_EDIT, OnEdit)
ON_BN_CLICKED(ID_UNIT_DELETE, OnDelete)
END_MESSAGE_MAP()

BOOL CUnitSmallDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    if (!m_bSelect)
        SetWindowText(AfxLoadString(IDS_UNITS_CAPTION));
    QTreeWidget* l = reflist::Setup(this, IDC_UNITS_LIST, IDS_UNIT_COLUMNS);
    std::vector<LONG> ids;
    // This loads the cache if needed; LookupUnit below only looks and would find nothing in an
    // empty one.
    CollectUnitIds(ids);
    for (LONG id : ids)
        if (CUnitImpl* unit = nullptr; id && LookupUnit(id, unit))
            reflist::Append(l, {unit->m_shortName, unit->m_name}, id, kUnitImage);
    l->sortItems(0, Qt::AscendingOrder);
    reflist::FitColumns(l);
    reflist::SelectId(l, m_nID);
    // The keys work only while the list itself has the focus, so Delete in another control keeps
    // its usual meaning. Posting WM_COMMAND sends them through the same message map entries as the
    // buttons.
    for (auto [key, command] : {std::pair{Qt::Key_Insert, ID_UNIT_NEW}, std::pair{Qt::Key_Delete, ID_UNIT_DELETE},
                                std::pair{Qt::Key_F2, ID_UNIT_EDIT}}) {
        auto* action = new QAction(l);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(action, &QAction::triggered, l, [this, command] { PostMessage(WM_COMMAND, command); });
        l->addAction(action);
    }
    UpdateControls();
    return TRUE;
}

void CUnitSmallDialog::UpdateControls()
{
    // A row index of -1 means nothing is selected. OK depends on a selection only when picking; in
    // edit mode its state is left alone here.
    const bool row = reflist::SelectedRow(list()) >= 0;
    EnableControls({ID_UNIT_EDIT, ID_UNIT_DELETE}, row);
    if (m_bSelect)
        EnableControls({IDOK}, row);
}

void CUnitSmallDialog::after(bool changed)
{
    if (changed) {
        ItemsBroadcastChanged(ELEMCHANGED_UNITS, 0);
        if (!m_bSelect)
            ChangedToClose();
    }
    UpdateControls();
}

void CUnitSmallDialog::OnOK()
{
    // Id 0 stands for no selection and keeps the dialog open. Otherwise m_nID must be set before
    // the base class closes the dialog, since SelectUnit reads it afterwards.
    const long id = reflist::SelectedId(list());
    if (id == 0)
        return;
    m_nID = id;
    CRefListDialog::OnOK();
}

bool CUnitSmallDialog::NewUnit()
{
    if (!CanChangeReference(kRightUnits))
        return false;
    CUnitItemDialog dlg;
    if (dlg.DoModal() != IDOK)
        return false;
    UNIT_INFO record;
    record.Name = dlg.m_strName;
    record.ShortName = dlg.m_strShortName;
    record.Memo = dlg.m_strMemo;
    record.Tag = dlg.m_strTag;
    if (!record.DB_Save())
        return false;
    // The cache entry starts with id, GUID and short name only, so the remaining texts are filled
    // in on the stored object.
    AddUnitToCache(record.ID, GUID_NULL, dlg.m_strShortName);
    if (CUnitImpl* unit = nullptr; LookupUnit(record.ID, unit)) {
        unit->m_name = dlg.m_strName;
        unit->m_memo = dlg.m_strMemo;
        unit->m_tag = dlg.m_strTag;
    }
    reflist::Append(list(), {dlg.m_strShortName, dlg.m_strName}, record.ID, kUnitImage);
    reflist::SelectId(list(), record.ID);
    return true;
}

bool CUnitSmallDialog::EditUnit()
{
    const long id = reflist::SelectedId(list());
    CUnitImpl* unit = nullptr;
    if (id == 0 || !LookupUnit(id, unit) || !CanChangeReference(kRightUnits))
        return false;
    CUnitItemDialog dlg;
    dlg.m_nID = id;
    dlg.m_strShortName = unit->m_shortName;
    dlg.m_strName = unit->m_name;
    dlg.m_strMemo = unit->m_memo;
    dlg.m_strTag = unit->m_tag;
    if (dlg.DoModal() != IDOK)
        return false;
    // The cached unit keeps its texts when the book refuses them.
    const QString before[] = {unit->m_shortName, unit->m_name, unit->m_memo, unit->m_tag};
    unit->m_shortName = dlg.m_strShortName;
    unit->m_name = dlg.m_strName;
    unit->m_memo = dlg.m_strMemo;
    unit->m_tag = dlg.m_strTag;
    // The fields were assigned directly, past the setters that mark a change; without this flag
    // SaveToDB would return true and write nothing.
    unit->m_modified = true;
    if (!unit->SaveToDB()) {
        unit->m_shortName = before[0];
        unit->m_name = before[1];
        unit->m_memo = before[2];
        unit->m_tag = before[3];
        return false;
    }
    // The row takes its texts from the unit, not the dialog, because SaveToDB copies the saved
    // record back into the unit.
    QTreeWidgetItem* item = list()->topLevelItem(reflist::SelectedRow(list()));
    item->setText(0, unit->m_shortName);
    item->setText(1, unit->m_name);
    return true;
}

bool CUnitSmallDialog::DeleteUnit()
{
    const long id = reflist::SelectedId(list());
    // The order spares the user a pointless question: selection, right and the database's consent
    // are settled before the confirmation appears.
    if (id == 0 || !CanChangeReference(kRightUnits) || !UNIT_INFO::DB_CanDelete(id))
        return false;
    if (AfxMessageBox(IDS_DELETE_UNIT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    if (!UNIT_INFO::DB_Delete(id))
        return false;
    // Reached only after the database has deleted the unit, so a refusal leaves cache and row in
    // place.
    DropCachedUnit(id);
    reflist::RemoveRow(list(), reflist::SelectedRow(list()));
    return true;
}

bool SelectUnit(long& id)
{
    CUnitSmallDialog dlg;
    dlg.m_nID = id;
    if (dlg.DoModal() != IDOK)
        return false;
    // Written on OK alone; after Cancel the caller's id is unchanged.
    id = dlg.m_nID;
    return true;
}

void ShowUnitsDialog()
{
    CUnitSmallDialog dlg;
    // Must precede DoModal, because OnInitDialog already reads the mode for the caption and the OK
    // button.
    dlg.m_bSelect = false;
    dlg.DoModal();
}

void RegisterUnitsCommand()
{
    if (!FirstRegistration(&RegisterUnitsCommand))
        return;
    // The list always shows what the book holds now, also units other users made meanwhile.
    const auto run = [] {
        // Emptying the cache clears its loaded flag, so CollectUnitIds queries the database again
        // when the dialog opens.
        ReleaseAllUnits();
        ShowUnitsDialog();
    };
    extRegisterShellCommand(ID_UNITS_COMMAND, ServiceMenuCommand(kUnitsRight, run));
}
