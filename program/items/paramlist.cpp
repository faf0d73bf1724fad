/*
 * Shows one element's parameters as tree rows and turns the five parameter commands into database
 * writes. Each tree item carries the address of a PARAM_INFO owned by m_rows, so the item and its
 * record must be added and removed together. A command takes the selected record, passes the state
 * and rights checks, writes to the database and only then changes the record and its row, without
 * a reload. The page routes its buttons through RunParamCommand and refreshes their states
 * afterwards. The key must be set before InitList, which fills the list at once.
 */
#include "program/items/paramlist.h"

#include "base/ui/appdata.h"
#include "data/session/datasource.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/changerights.h"
#include "program/items/elementsheet.h"
#include "program/items/paramdialogs.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace {

// The sort of all parameter lists of the run.
struct ParamListSort {
    ValueListSort sort;
};

ValueListSort& paramSort()
{
    return zemState<ParamListSort>().sort;
}

// Parameters of a transaction row take values only once the row is stored.
constexpr ElementType kTransactionRow = ElementType(10);

// Reads back the address that addRow stored as a number in the item's user data. A null item gives
// null, so the current selection can be passed unchecked.
PARAM_INFO* rowInfo(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<PARAM_INFO*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

} // namespace

void CPrmList::InitList(int id, CWnd* dialog)
{
    Attach(id, dialog, paramSort(),
           {{Qt::Key_Insert, Qt::NoModifier, ID_PARAM_NEW},
            {Qt::Key_F2, Qt::ControlModifier, ID_PARAM_RENAME},
            {Qt::Key_F2, Qt::NoModifier, ID_PARAM_EDIT},
            {Qt::Key_Delete, Qt::NoModifier, ID_PARAM_DELETE_VALUE},
            {Qt::Key_Delete, Qt::ControlModifier, ID_PARAM_DELETE}},
           ID_PARAM_EDIT);
    Reload();
}

// A key type below 0, the default, means no element: the list is then emptied and nothing is
// queried. A failed load also leaves it empty.
void CPrmList::Reload()
{
    QTreeWidget* l = list();
    if (!l)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The items go before the records they point to, so no item ever holds the address of a freed
    // record.
    l->clear();
    m_rows.clear();
    std::vector<PARAM_INFO> rows;
    if (m_key.Type >= 0 && DB_ParamsLoad(m_key, rows))
        for (const PARAM_INFO& row : rows)
            addRow(row);
    Sort();
    QGuiApplication::restoreOverrideCursor();
    // Clearing the rows dropped the selection, so the owner has to work out its command states
    // again.
    if (m_onStateChange)
        m_onStateChange();
}

// The record is copied to the heap because the item keeps its address: the vector may move its
// pointers when it grows, but the records stay where they are.
QTreeWidgetItem* CPrmList::addRow(const PARAM_INFO& info)
{
    m_rows.push_back(std::make_unique<PARAM_INFO>(info));
    QTreeWidgetItem* item = new QTreeWidgetItem(list());
    item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(m_rows.back().get())));
    showRow(item, *m_rows.back());
    return item;
}

// Only an integer with a reference kind and an actual value is looked up by name. With RefKind 0,
// or with a null value, the ready ValueText is shown instead.
void CPrmList::showRow(QTreeWidgetItem* item, const PARAM_INFO& info)
{
    // References are named from the program's own caches.
    const bool reference = info.Type == VT_I4 && info.RefKind != 0 && info.Value.vt == VT_I4;
    SetRowTexts(item, info.Name.toQString(), info.TypeText,
                reference ? ReferenceFieldText(info.RefKind, info.Value.lVal, info.RefExtra) : info.ValueText,
                TypeImage(info.Type, info.RefKind));
}

PARAM_INFO* CPrmList::selectedRow()
{
    return rowInfo(Selected());
}

const PARAM_INFO* CPrmList::SelectedInfo() const
{
    return rowInfo(Selected());
}

// Copies the row's common part into a database record and adds the element it belongs to, since a
// row does not say whose value it holds. The subtype is written as 0 whatever the key carries.
DB_PARAM_INFO CPrmList::record(const PARAM_INFO& row) const
{
    DB_PARAM_INFO info;
    static_cast<PARAM_INFO&>(info) = row;
    info.Kind = m_key.Type;
    info.Subtype = 0;
    info.ElementID = m_key.ID;
    return info;
}

// Not a plain query: it shows a message when it answers true. That is why the commands call it and
// IsEnabled does not. Type 10 with ID 0 is refused; ID 0 of another type passes.
bool CPrmList::unsavedRow() const
{
    if (m_key.Type != kTransactionRow || m_key.ID != 0)
        return false;
    AfxMessageBox(IDS_SAVE_OPERATION_FIRST, MB_OK | MB_ICONWARNING);
    return true;
}

bool CPrmList::mayWrite() const
{
    return CanChangeValuesOf(m_key.Type, m_databaseRight);
}

// Covers read-only mode, designer mode and the selection. Rights and the unsaved row are left to
// the commands themselves, so an enabled command can still answer false.
bool CPrmList::IsEnabled(UINT command) const
{
    if (m_bReadOnly)
        return false;
    const PARAM_INFO* row = SelectedInfo();
    switch (command) {
    case ID_PARAM_NEW: return DesignAllowed(true);
    case ID_PARAM_RENAME: return DesignAllowed(false) && row;
    case ID_PARAM_EDIT: return row != nullptr;
    case ID_PARAM_DELETE_VALUE: return row && row->Value.vt != VT_NULL;
    case ID_PARAM_DELETE: return DesignAllowed(true) && row;
    default: return false;
    }
}

bool CPrmList::EditValue()
{
    if (m_bReadOnly || unsavedRow())
        return false;
    PARAM_INFO* row = selectedRow();
    if (!row)
        return false;
    COleVariant value;
    if (!RunParamEditor(*row, value))
        return false;
    // An unchanged value ends here, before the rights are checked and without a write.
    if (value == row->Value || !mayWrite())
        return false;
    DB_PARAM_INFO info = record(*row);
    info.Value = value;
    if (!DB_ParamSaveValue(info))
        return false;
    // The row changes only after the database took the value, so a failed save leaves the old one
    // on screen. The texts are rebuilt before showRow, which draws from them.
    row->Value = value;
    row->HasValue = value.vt != VT_NULL;
    row->CreateValueText();
    row->CreateTypeText();
    showRow(Selected(), *row);
    return true;
}

bool CPrmList::DeleteValue()
{
    if (m_bReadOnly || unsavedRow())
        return false;
    PARAM_INFO* row = selectedRow();
    // The order matters: the user is asked only when there is a value to delete, and the rights
    // are checked only after a yes.
    if (!row || row->Value.vt == VT_NULL || !ConfirmDelete(IDS_DELETE_VALUE_ASK) || !mayWrite())
        return false;
    DB_PARAM_INFO info = record(*row);
    if (!DB_ParamDeleteValue(info))
        return false;
    // Null is the mark of "no value" that IsEnabled tests, so the delete command goes off for this
    // row.
    row->Value = COleVariant::Null();
    row->HasValue = false;
    row->CreateValueText();
    showRow(Selected(), *row);
    return true;
}

// The rename is addressed by type and parameter id, not by element: it changes the definition, not
// just this element's value.
bool CPrmList::RenameParam()
{
    if (m_bReadOnly || !DesignAllowed(false))
        return false;
    PARAM_INFO* row = selectedRow();
    if (!row)
        return false;
    const QString old = row->Name.toQString();
    CPrmRename dlg(old, row->ParamID);
    if (dlg.DoModal() != IDOK || dlg.m_name == old || !mayWrite())
        return false;
    if (!DB_ParamRename(m_key.Type, row->ParamID, dlg.m_name))
        return false;
    // The row keeps at most 255 characters: of a name of 300, the first 255 are shown.
    row->Name = dlg.m_name.left(255);
    showRow(Selected(), *row);
    return true;
}

bool CPrmList::DeleteParam()
{
    if (m_bReadOnly || !DesignAllowed(true))
        return false;
    QTreeWidgetItem* item = Selected();
    PARAM_INFO* row = rowInfo(item);
    if (!row || !ConfirmDelete(IDS_DELETE_PARAM_ASK) || !mayWrite())
        return false;
    if (!DB_ParamDeleteName(m_key.Type, row->ParamID))
        return false;
    // The item is deleted first because it points to the record. The erase below frees the record,
    // and `row` must not be used after it.
    delete item;
    std::erase_if(m_rows, [row](const auto& r) { return r.get() == row; });
    if (m_onStateChange)
        m_onStateChange();
    return true;
}

bool CPrmList::NewParam()
{
    // Rights are checked before the dialog here, because the dialog stores the definition itself;
    // after IDOK only the row is left to add.
    if (m_bReadOnly || !DesignAllowed(true) || !mayWrite())
        return false;
    CNewParamDialog dlg(m_key);
    if (dlg.DoModal() != IDOK)
        return false;
    PARAM_INFO info = dlg.m_info;
    info.Value = COleVariant::Null();
    info.HasValue = false;
    info.CreateTypeText();
    info.CreateValueText();
    QTreeWidgetItem* item = addRow(info);
    // The new row stays at the end until the next header click sorts again.
    SetSortMode(-1, true);
    selectRow(item);
    return true;
}

// ---- the page ------------------------------------------------------------------------------------

bool RunParamCommand(CPrmList& list, UINT id)
{
    switch (id) {
    case ID_PARAM_NEW: return list.NewParam();
    case ID_PARAM_RENAME: return list.RenameParam();
    case ID_PARAM_EDIT: return list.EditValue();
    case ID_PARAM_DELETE_VALUE: return list.DeleteValue();
    case ID_PARAM_DELETE: return list.DeleteParam();
    default: return false;
    }
}

void UpdateParamButtons(CWnd* page, const CPrmList& list)
{
    // A page may have only some of these buttons; an id without a control is skipped.
    for (UINT id : {ID_PARAM_NEW, ID_PARAM_RENAME, ID_PARAM_EDIT, ID_PARAM_DELETE_VALUE, ID_PARAM_DELETE})
        if (CWnd* button = page->GetDlgItem(int(id)))
            button->EnableWindow(list.IsEnabled(id));
}

// Each range holds a single id: the range form passes the id to the handler, so one handler serves
// all five commands.
BEGIN_MESSAGE_MAP(CParamsPP, CHCPropertyPage)
ON_COMMAND_RANGE(ID_PARAM_NEW, ID_PARAM_NEW, OnCommandOf)
ON_COMMAND_RANGE(ID_PARAM_RENAME, ID_PARAM_RENAME, OnCommandOf)
ON_COMMAND_RANGE(ID_PARAM_EDIT, ID_PARAM_EDIT, OnCommandOf)
ON_COMMAND_RANGE(ID_PARAM_DELETE_VALUE, ID_PARAM_DELETE_VALUE, OnCommandOf)
ON_COMMAND_RANGE(ID_PARAM_DELETE, ID_PARAM_DELETE, OnCommandOf)
END_MESSAGE_MAP()

CParamsPP::CParamsPP() : CHCPropertyPage(IDD_PARAMS_PAGE) {}

BOOL CParamsPP::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_strCaption);
    // Set before InitList, whose Reload already calls it.
    m_list.m_onStateChange = [this] { UpdateButtons(); };
    m_list.InitList(IDC_PARAMS_LIST, this);
    m_list.EnableContextMenu(0, 2);
    UpdateButtons();
    return TRUE;
}

void CParamsPP::UpdateButtons()
{
    UpdateParamButtons(this, m_list);
}

void CParamsPP::OnCommandOf(UINT id)
{
    // The change is already in the database and Cancel could not undo it, so the sheet's Cancel
    // button becomes Close.
    if (RunParamCommand(m_list, id))
        CancelToClose();
    UpdateButtons();
}

void ShowParamsField(CWnd* page)
{
    constexpr DWORD kRenameInDialog = 0x2;
    // The bit picks one of two controls: options 0x3 show the name edit, options 0x1 the bold
    // title.
    const bool editable = (extGetAppData()->m_dwOptions & kRenameInDialog) != 0;
    ShowControl(page, IDC_ELEMENT_NAME, editable);
    ShowControl(page, IDC_BOLD_CAPTION, !editable);
    // The edit's caption goes with it: the name then stands as the page's title alone.
    if (QWidget* edit = page->GetDlgItemWidget(IDC_ELEMENT_NAME))
        for (QLabel* label : page->m_hWnd->findChildren<QLabel*>())
            if (label->buddy() == edit)
                label->setVisible(editable);
}
