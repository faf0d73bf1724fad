/*
 * Lets the user keep an entity's further units, with one dialog for a single entry and a page that
 * lists them all. Each row carries the record id of its entry in m_units, and the page finds the
 * entry again by that id. A change runs in a fixed order: the dialog checks the input, mayChange()
 * asks for the right, the book is written, and only then are the row and the buttons brought up to
 * date through written(). The base unit is the page's own reference, m_nRefID, and the conversion
 * text in the rows depends on it.
 */
#include "program/items/entityunitspage.h"

#include "base/controls/editdots.h"
#include "base/foundation/commandids.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "platform/ui/modal.h"
#include "program/accounts/reflist.h"
#include "program/items/changerights.h"
#include "program/items/entitysheet.h"
#include "program/items/entunits.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "program/shell/ids.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace entityunitspage {

enum : UINT {
    IDS_UNIT_NOT_FOUND = 28521,
    IDS_UNIT_LISTED = 28052,
    IDS_DELETE_ENTRY_UNIT = 28053,
    IDS_CHOOSE_UNIT = 28081,
};
constexpr int kEntUnitImage = 2;

// An amount field; false (and the focus there) for a text that is not an amount.
bool takeAmount(CWnd* dialog, int id, COleCurrency& value)
{
    // Parsed into a local first, so that a bad text leaves the caller's amount as it was.
    const COleCurrency typed = CCrcPattern::ParseCurrency(dialog->GetDlgItemText(id));
    if (typed.GetStatus() != COleCurrency::valid) {
        if (CWnd* w = dialog->GetDlgItem(id))
            w->SetFocus();
        return false;
    }
    value = typed;
    return true;
}

} // namespace entityunitspage

// ---- one entry ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEntUnitItemDlg, CHCDialog)
ON_CONTROL(EN_DOTS_BUTTON, IDC_ENT_UNIT_UNIT, OnDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_ENT_UNIT_UNIT, TakeUnitText)
END_MESSAGE_MAP()

CEntUnitItemDlg::CEntUnitItemDlg() : CHCDialog(IDD_ENT_UNIT_ITEM), m_unit(std::make_unique<CEditWithDots>()) {}
CEntUnitItemDlg::~CEntUnitItemDlg() = default;

BOOL CEntUnitItemDlg::OnInitDialog()
{
    SetDlgItemText(IDC_ENT_UNIT_BASE_NAME, UnitShortName(m_nBaseUnitID));
    CHCDialog::OnInitDialog();
    m_unit->SubclassDlgItem(IDC_ENT_UNIT_UNIT, this);
    // The count field holds Denom and the base count field Num: for "1 box = 12 pieces" they show
    // 1 and 12. OnOK reads them back in the same pairing.
    SetDlgItemText(IDC_ENT_UNIT_COUNT, CCrcPattern::FormatForEditor(m_denom));
    SetDlgItemText(IDC_ENT_UNIT_BASE_COUNT, CCrcPattern::FormatForEditor(m_num));
    showUnit();
    return TRUE;
}

void CEntUnitItemDlg::showUnit()
{
    QLineEdit* edit = m_unit->edit();
    edit->setText(UnitShortName(m_nUnitID));
    // An unmodified field means that its text stands for m_nUnitID. TakeUnitText relies on this to
    // skip the lookup by name.
    edit->setModified(false);
    edit->selectAll();
    // A conversion needs a base unit to convert to, so without one the dialog cannot be confirmed.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_nBaseUnitID != 0);
}

void CEntUnitItemDlg::OnDots()
{
    // SelectUnit works on a copy, so m_nUnitID changes only when the user confirms a choice.
    long id = m_nUnitID;
    if (SelectUnit(id)) {
        m_nUnitID = id;
        showUnit();
    }
}

void CEntUnitItemDlg::TakeUnitText()
{
    QLineEdit* edit = m_unit->edit();
    if (!edit->isModified())
        return;
    const QString text = edit->text().trimmed();
    // An emptied field gives unit 0 without a message here; OnOK refuses 0 with a message of its
    // own.
    const long id = text.isEmpty() ? 0 : FindUnitIdByName(text);
    if (!text.isEmpty() && id == 0) {
        AfxMessageBox(IDS_ENTITY_UNIT_NOT_FOUND, MB_OK | MB_ICONINFORMATION);
        return;
    }
    m_nUnitID = id;
    showUnit();
}

void CEntUnitItemDlg::OnOK()
{
    // The typed unit is taken first because the checks below look at m_nUnitID and not at the
    // field. Each return before the base class's OnOK keeps the dialog open.
    TakeUnitText();
    if (!entityunitspage::takeAmount(this, IDC_ENT_UNIT_COUNT, m_denom)
        || !entityunitspage::takeAmount(this, IDC_ENT_UNIT_BASE_COUNT, m_num))
        return;
    if (m_nUnitID == 0) {
        AfxMessageBox(entityunitspage::IDS_CHOOSE_UNIT, MB_OK | MB_ICONINFORMATION);
        m_unit->SetFocus();
        return;
    }
    // The entry's own record is left out of the search, so editing record 7 may keep its unit 3,
    // while another record with unit 3 is refused. A new entry has record id 0 and is compared
    // with all the stored ones.
    if (m_units && m_units->HasOtherWithUnit(m_nRecordID, m_nUnitID)) {
        AfxMessageBox(entityunitspage::IDS_UNIT_LISTED, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CHCDialog::OnOK();
}

// ---- the units page -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEntityPPUnits, CEntityOwnRefPage)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnEdit)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
ON_COMMAND_RANGE(ID_LIST_UP, ID_LIST_DOWN, OnMove)
END_MESSAGE_MAP()

CEntityPPUnits::CEntityPPUnits(bool group) : CEntityOwnRefPage(IDD_ENTITY_UNITS_PAGE, IDC_ENTITY_UNIT, group) {}

CEntityPPUnits::~CEntityPPUnits()
{
    // The object is reference counted, so the page gives up its reference instead of deleting it.
    if (m_units)
        m_units->ExternalRelease();
}

QTreeWidget* CEntityPPUnits::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_ENTITY_UNITS_LIST));
}

BOOL CEntityPPUnits::OnInitDialog()
{
    // Created before the base class's OnInitDialog runs, since OnRefShown returns without filling
    // the list as long as m_units is null.
    m_units = new CEntUnits(m_nEntityID);
    QTreeWidget* l = reflist::Setup(this, IDC_ENTITY_UNITS_LIST, IDS_ENTUNIT_COLUMNS);
    reflist::PostListKeys(l, this);
    QObject::connect(l, &QTreeWidget::itemSelectionChanged, l, [this] { UpdateButtons(); });
    // A double click does not go through the buttons and their enabled state, so OnEdit itself
    // checks for a listed entry and for the right.
    QObject::connect(l, &QTreeWidget::itemDoubleClicked, l, [this] { OnEdit(); });
    CEntityOwnRefPage::OnInitDialog();
    reflist::FitColumns(l);
    return TRUE;
}

QString CEntityPPUnits::RefText(long id) const
{
    return UnitShortName(id);
}

bool CEntityPPUnits::Choose(long& id)
{
    return SelectUnit(id);
}

// An empty text is a valid choice of no unit, id 0. An unknown name is reported and gives false
// with `id` untouched.
bool CEntityPPUnits::Parse(const QString& text, long& id)
{
    if (text.isEmpty()) {
        id = 0;
        return true;
    }
    const long found = FindUnitIdByName(text);
    if (found == 0) {
        AfxMessageBox(entityunitspage::IDS_UNIT_NOT_FOUND, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    id = found;
    return true;
}

// The second column names the base unit too, so the texts must be set again whenever m_nRefID
// changes, as OnRefShown does.
void CEntityPPUnits::setRowTexts(QTreeWidgetItem* row, const CEntUnit& entry)
{
    QString shortName, text;
    FormatEntUnitText(m_nRefID, entry, shortName, text);
    row->setText(0, shortName);
    row->setText(1, text);
}

void CEntityPPUnits::fill()
{
    QTreeWidget* l = list();
    l->clear();
    if (!listed())
        return;
    // The record id stored with the row links it to its entry; the edit, delete and move commands
    // start from it.
    for (const CEntUnit* entry : m_units->Entries())
        setRowTexts(reflist::Append(l, {}, entry->m_id, entityunitspage::kEntUnitImage), *entry);
}

void CEntityPPUnits::OnRefShown()
{
    QTreeWidget* l = list();
    if (!l || !m_units)
        return;
    // The rows stay; a new base unit only rewrites their conversions.
    if (listed() && l->topLevelItemCount() == int(m_units->Entries().size()) && l->topLevelItemCount()) {
        // Rewriting the texts in place keeps the rows themselves. An equal number of rows and
        // entries is what tells that the list is already filled.
        for (int k = 0; k < l->topLevelItemCount(); ++k)
            if (const CEntUnit* entry = m_units->FindByID(reflist::Id(l->topLevelItem(k))))
                setRowTexts(l->topLevelItem(k), *entry);
    } else {
        // Taken while the list is still empty, when the counts differ, and when listed() is false,
        // where fill() only clears the rows.
        fill();
    }
    l->setEnabled(listed());
    UpdateButtons();
}

void CEntityPPUnits::UpdateButtons()
{
    QTreeWidget* l = list();
    // Up needs a row above and Down a row below. With three rows, row 0 can only go down, row 2
    // only up, and row 1 both ways; without a selection only Add can be enabled.
    const bool on = listed() && !IsReadOnly();
    const int row = reflist::SelectedRow(l);
    const std::pair<UINT, bool> states[] = {{ID_LIST_ADD, on},
                                            {ID_LIST_CHANGE, on && row >= 0},
                                            {ID_LIST_DELETE, on && row >= 0},
                                            {ID_LIST_UP, on && row > 0},
                                            {ID_LIST_DOWN, on && row >= 0 && row + 1 < l->topLevelItemCount()}};
    for (auto [id, enabled] : states)
        if (CWnd* w = GetDlgItem(int(id)))
            w->EnableWindow(enabled);
}

// Rewrite and RemoveByID ask for no right themselves, so OnEdit and OnDelete must get a yes from
// here before they call them.
bool CEntityPPUnits::mayChange() const
{
    return listed() && CanChangeElement(etEntity, m_nEntityID);
}

void CEntityPPUnits::written()
{
    // The change is already in the book and Cancel could not take it back, so the sheet's button
    // is turned into Close.
    CancelToClose();
    reflist::FitColumns(list());
    UpdateButtons();
}

void CEntityPPUnits::OnNew()
{
    if (!listed())
        return;
    CEntUnitItemDlg dlg;
    dlg.m_nBaseUnitID = m_nRefID;
    dlg.m_units = m_units;
    if (dlg.DoModal() != IDOK || !mayChange())
        return;
    IDispatch* made = m_units->Create(dlg.m_nUnitID, dlg.m_num, dlg.m_denom);
    if (!made)
        return;
    // Create returns a reference for its caller besides the one the list holds. The page works
    // with the entry through the list, so it drops this one at once.
    made->Release();
    // Create appends the new entry, so it is the last one here.
    const CEntUnit* entry = m_units->Entries().back();
    setRowTexts(reflist::Append(list(), {}, entry->m_id, entityunitspage::kEntUnitImage), *entry);
    reflist::SelectId(list(), entry->m_id);
    written();
}

void CEntityPPUnits::OnEdit()
{
    // The row is needed again after the dialog, to show the new texts in the same place.
    const int row = reflist::SelectedRow(list());
    CEntUnit* entry = listed() ? m_units->FindByID(reflist::SelectedId(list())) : nullptr;
    if (!entry)
        return;
    CEntUnitItemDlg dlg;
    dlg.m_nBaseUnitID = m_nRefID;
    dlg.m_units = m_units;
    dlg.m_nRecordID = entry->m_id;
    dlg.m_nUnitID = entry->m_unitId;
    dlg.m_num = entry->m_num;
    dlg.m_denom = entry->m_denom;
    if (dlg.DoModal() != IDOK || !mayChange())
        return;
    // On failure the entry keeps its old values, so the row still matches it and needs no change.
    if (!entry->Rewrite(dlg.m_nUnitID, dlg.m_num, dlg.m_denom))
        return;
    setRowTexts(list()->topLevelItem(row), *entry);
    written();
}

void CEntityPPUnits::OnDelete()
{
    const int row = reflist::SelectedRow(list());
    const long id = reflist::SelectedId(list());
    // An id of 0 means that no entry is selected. The right is asked before the question, so a
    // user without it is not asked to confirm.
    if (id == 0 || !mayChange())
        return;
    if (AfxMessageBox(entityunitspage::IDS_DELETE_ENTRY_UNIT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The entry goes from the book and from m_units first; the row stays if that fails.
    if (!m_units->RemoveByID(id))
        return;
    reflist::RemoveRow(list(), row);
    written();
}

void CEntityPPUnits::OnMove(UINT id)
{
    QTreeWidget* l = list();
    const int row = reflist::SelectedRow(l);
    // The neighbour to change places with: from row 2, Up gives 1 and Down gives 3. Both ends are
    // checked below, so the first row cannot go up nor the last one down.
    const int other = id == ID_LIST_UP ? row - 1 : row + 1;
    if (row < 0 || other < 0 || other >= l->topLevelItemCount() || !mayChange())
        return;
    const long a = reflist::Id(l->topLevelItem(row)), b = reflist::Id(l->topLevelItem(other));
    if (a == 0 || b == 0 || !ENT_UNIT_INFO::DB_Swap(a, b))
        return;
    reflist::SwapRows(l, row, other);
    written();
}
