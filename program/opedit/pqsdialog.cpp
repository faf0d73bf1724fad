/*
 * Edits quantity, price, sum and units of one transaction row, optionally with a second, derived
 * unit beside the main one. Each number typed is put into the row by TakeNumber, the row's own
 * methods work out what depends on it, and Refresh shows all fields again from the row. A field's
 * modified flag separates typed text from text set by code, so it is cleared after every write.
 * EditPriceQuantitySum runs the dialog on a copy of the row in a scratch operation and copies it
 * back only after OK with a change.
 */
#include "program/opedit/pqsdialog.h"

#include "base/automation/currencyops.h"
#include "base/controls/editdots.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "platform/core/contexthook.h"
#include "platform/ui/modal.h"
#include "platform/ui/wnd.h"
#include "program/accounts/currency.h"
#include "program/items/entunits.h"
#include "program/items/units.h"
#include "program/opedit/focusform.h"
#include "program/opedit/opeditids.h"
#include "program/opedit/transcells.h"
#include "program/operations/operation.h"
#include "program/operations/transaction.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/ids.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

const int kNumbers[] = {IDC_PQS_QTY, IDC_PQS_PRICE, IDC_PQS_SUM, IDC_PQS_DERIVED_QTY, IDC_PQS_DERIVED_PRICE};
const int kDerivedControls[] = {IDC_PQS_DERIVED_QTY, IDC_PQS_DERIVED_UNIT, IDC_PQS_DERIVED_PRICE, IDC_PQS_DERIVED_GROUP};

bool negative(const COleCurrency& c)
{
    return c < COleCurrency();
}

} // namespace

BEGIN_MESSAGE_MAP(CPQSDialog, CHCDialog)
ON_BN_CLICKED(IDC_PQS_DERIVED, OnDerivedCheck)
ON_CONTROL(EN_DOTS_BUTTON, IDC_PQS_UNIT, OnUnitDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_PQS_UNIT, OnUnitTake)
ON_CONTROL(EN_DOTS_BUTTON, IDC_PQS_DERIVED_UNIT, OnDerivedUnitDots)
ON_CONTROL(EN_DOTS_TAKE, IDC_PQS_DERIVED_UNIT, OnDerivedUnitTake)
END_MESSAGE_MAP()

CPQSDialog::UnitChooser& CPQSDialog::SelectUnitHook()
{
    return zemHook<CPQSDialog, UnitChooser>();
}

CPQSDialog::CPQSDialog(CTransaction* row)
    : CHCDialog(IDD_PRICE_QTY_SUM), m_row(row), m_unit(std::make_unique<CEditWithDots>()),
      m_derivedUnit(std::make_unique<CEditWithDots>())
{}

// The unit list is made in OnInitDialog, so a dialog that was never shown has none to release.
CPQSDialog::~CPQSDialog()
{
    if (m_units)
        m_units->ExternalRelease();
}

// The two unit fields are wrapped in controls with a button, so their line edits come from the
// wrappers. The result is null for a control that is not a line edit, and callers have to check.
QLineEdit* CPQSDialog::edit(int id) const
{
    if (id == IDC_PQS_UNIT)
        return m_unit->edit();
    if (id == IDC_PQS_DERIVED_UNIT)
        return m_derivedUnit->edit();
    return qobject_cast<QLineEdit*>(GetDlgItemWidget(id));
}

BOOL CPQSDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_unit->SubclassDlgItem(IDC_PQS_UNIT, this);
    m_derivedUnit->SubclassDlgItem(IDC_PQS_DERIVED_UNIT, this);
    // Without a chooser the button is disabled, but a unit can still be typed and goes through
    // TakeUnitText.
    if (!SelectUnitHook())
        m_unit->DisableDot();
    CNode* item = CElementRegistry::GetEntityNode(m_row->m_entity);
    if (item)
        item->Load();
    m_units = new CEntUnits(EntityUnitsOwner(item));
    const long effective = EntityEffectiveUnitID(item);
    // The dialog opens in derived mode when the item has unit entries and the row already uses the
    // item's effective unit.
    m_bDerived = !m_units->Entries().empty() && effective == m_row->m_unit;
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_PQS_DERIVED)))
        box->setChecked(m_bDerived);
    SetDlgItemText(-2, item ? item->m_name : QString());
    if (m_row->m_unit)
        m_unit->edit()->setText(UnitShortName(m_row->m_unit));
    CCurrencyImpl* base = CCurrencyHash::GetCurrency(1);
    SetDlgItemText(IDC_PQS_BASE_CURRENCY, base ? base->m_shortName : QStringLiteral("???"));

    // On focus a number is shown in its editing format, read from the row and not from the display
    // text, so rounding for display does not get back into the value. The modified flag is cleared
    // so that leaving the field without typing changes nothing.
    auto* form = new CFocusInFilter(
        [this](QObject* watched) {
            auto* e = qobject_cast<QLineEdit*>(watched);
            const int id = e->property("zemCtrlId").toInt();
            QString text;
            switch (id) {
            case IDC_PQS_QTY: text = extFormatQuant(m_row->m_qty, true); break;
            case IDC_PQS_PRICE: text = extFormatPrice(m_row->m_price, true); break;
            case IDC_PQS_SUM: text = extFormatSum(m_row->m_sum, true); break;
            case IDC_PQS_DERIVED_QTY: text = extFormatQuant(m_row->m_fqty, true); break;
            case IDC_PQS_DERIVED_PRICE: {
                // The derived price is price * num / denom: a price of 10 with num 12 and denom 1
                // shows as 120. A zero denom leaves the text empty instead of dividing.
                COleCurrency num, denom;
                if (m_row->DerivedUnit(num, denom) && denom != COleCurrency())
                    text = extFormatPrice(m_row->m_price * num / denom, true);
                break;
            }
            default: return;
            }
            e->setText(text);
            e->setModified(false);
            e->selectAll();
        },
        m_hWnd);
    for (int id : kNumbers)
        if (QLineEdit* e = edit(id)) {
            AfxInstallEventFilter(e, form);
            QObject::connect(e, &QLineEdit::editingFinished, e, [this, id] { TakeNumber(id); });
        }
    SetDlgItemText(IDC_PQS_QTY, extFormatQuant(m_row->m_qty, false));
    SetDlgItemText(IDC_PQS_PRICE, extFormatPrice(m_row->m_price, false));
    SetDlgItemText(IDC_PQS_SUM, extFormatSum(m_row->m_sum, false));
    ApplyLayout();
    refreshDerived();
    colourNegatives();
    return TRUE;
}

// Reads m_bDerived, so the mode must be set before the call. In derived mode the main unit is
// fixed to the item's effective unit and its field is disabled. The dialog is 125 units high with
// the derived fields and 100 without, converted to pixels by MapDialogRect.
void CPQSDialog::ApplyLayout()
{
    for (int id : kDerivedControls)
        if (QWidget* w = GetDlgItemWidget(id))
            w->setVisible(m_bDerived);
    m_unit->EnableWindow(!m_bDerived);
    // The two heights in dialog units, at the dialog's place.
    QRect size(0, 0, 256, m_bDerived ? 125 : 100);
    MapDialogRect(size);
    m_hWnd->setFixedSize(size.size());
}

// In simple currency mode currencies 0 (none) and 1 (the base currency shown in the dialog) accept
// a typed sum. Otherwise the row's own currency flag decides.
bool CPQSDialog::acceptsSum() const
{
    if (extIsSimpleCurrencyMode())
        return m_row->m_curId == 0 || m_row->m_curId == 1;
    return !m_row->m_hasCurrency;
}

// Called when a field is left or Enter is pressed, and from OnOK. An unmodified field only returns
// from the editing format to the display format; a modified one is parsed and put into the row,
// after which the fields are shown again.
void CPQSDialog::TakeNumber(int id)
{
    QLineEdit* e = edit(id);
    if (!e)
        return;
    const bool derived = id == IDC_PQS_DERIVED_QTY || id == IDC_PQS_DERIVED_PRICE;
    if (!e->isModified()) {
        if (derived)
            Refresh();
        else
            SetDlgItemText(id, id == IDC_PQS_QTY     ? extFormatQuant(m_row->m_qty, false)
                               : id == IDC_PQS_PRICE ? extFormatPrice(m_row->m_price, false)
                                                     : extFormatSum(m_row->m_sum, false));
        colourNegatives();
        return;
    }
    // Cleared before the value is used, so that a further call for the same field does not take
    // the text a second time.
    e->setModified(false);
    const COleCurrency value = TransCells::TypedAmount(e->text());
    switch (id) {
    case IDC_PQS_QTY: m_row->PutQtyValue(value); break;
    case IDC_PQS_PRICE: m_row->PutPriceValue(value); break;
    case IDC_PQS_SUM:
        // A row in a foreign currency keeps its sum: the currency amounts decide it.
        if (acceptsSum())
            m_row->SetSumValue(value);
        break;
    case IDC_PQS_DERIVED_QTY: m_row->PutFQtyValue(value); break;
    case IDC_PQS_DERIVED_PRICE: {
        COleCurrency num, denom;
        // The reverse of the shown derived price: 120 typed with num 12 and denom 1 gives 120 * 1
        // / 12 = 10. Here num is the divisor, so a zero num leaves the price alone.
        if (m_row->DerivedUnit(num, denom) && num != COleCurrency())
            m_row->PutPriceValue(value * denom / num);
        break;
    }
    }
    // Refresh skips a field whose text already matches, so the three are emptied first and get
    // written anew.
    for (int number : {IDC_PQS_QTY, IDC_PQS_PRICE, IDC_PQS_SUM})
        SetDlgItemText(number, QString());
    Refresh();
}

// Writes only texts that differ, which leaves unchanged fields undisturbed.
void CPQSDialog::Refresh()
{
    const auto put = [this](int id, const QString& text) {
        if (GetDlgItemText(id) != text)
            SetDlgItemText(id, text);
    };
    put(IDC_PQS_QTY, extFormatQuant(m_row->m_qty, false));
    put(IDC_PQS_PRICE, extFormatPrice(m_row->m_price, false));
    put(IDC_PQS_SUM, extFormatSum(m_row->m_sum, false));
    refreshDerived();
    colourNegatives();
}

// Shows the derived unit, quantity and price from the row. The price stays empty when there is no
// derived unit or its denom is zero, the same condition as in the focus handler.
void CPQSDialog::refreshDerived()
{
    m_derivedUnit->edit()->setText(m_row->m_funit ? UnitShortName(m_row->m_funit) : QString());
    SetDlgItemText(IDC_PQS_DERIVED_QTY, extFormatQuant(m_row->m_fqty, false));
    COleCurrency num, denom;
    const bool derived = m_row->DerivedUnit(num, denom) && denom != COleCurrency();
    SetDlgItemText(IDC_PQS_DERIVED_PRICE, derived ? extFormatPrice(m_row->m_price * num / denom, false) : QString());
    for (int id : {IDC_PQS_DERIVED_QTY, IDC_PQS_DERIVED_UNIT, IDC_PQS_DERIVED_PRICE})
        if (QLineEdit* e = edit(id)) {
            e->setModified(false);
            e->selectAll();
        }
}

// Relies on the ids of quantity, price and sum following one another in the order of the values
// array. Other values get the dialog's own text colour back, so a number that is no longer
// negative loses its red.
void CPQSDialog::colourNegatives()
{
    const COleCurrency values[] = {m_row->m_qty, m_row->m_price, m_row->m_sum};
    for (int i = 0; i < 3; ++i)
        if (QLineEdit* e = edit(IDC_PQS_QTY + i)) {
            QPalette palette = e->palette();
            palette.setColor(QPalette::Text,
                             negative(values[i]) ? QColor(255, 0, 0) : m_hWnd->palette().color(QPalette::Text));
            e->setPalette(palette);
        }
}

// The row is changed only for a different unit, so choosing the same one again does not mark it
// modified. An id of 0 clears the field.
void CPQSDialog::setUnit(long id)
{
    if (id != m_row->m_unit)
        m_row->PutUnitFromPicker(id);
    m_unit->edit()->setText(id ? UnitShortName(id) : QString());
    m_unit->edit()->selectAll();
}

// Switching in either direction sets the main unit to the item's effective unit, so a unit picked
// earlier by hand is replaced.
void CPQSDialog::SetDerivedMode(bool on)
{
    m_bDerived = on;
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_PQS_DERIVED)))
        box->setChecked(on);
    ApplyLayout();
    setUnit(EntityEffectiveUnitID(CElementRegistry::GetEntityNode(m_row->m_entity)));
    refreshDerived();
}

void CPQSDialog::OnDerivedCheck()
{
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_PQS_DERIVED));
    SetDerivedMode(box && box->isChecked());
}

void CPQSDialog::OnUnitDots()
{
    const UnitChooser& select = SelectUnitHook();
    if (m_bDerived || !select)
        return;
    long id = m_row->m_unit;
    if (select(id))
        setUnit(id);
}

// A name that cannot be parsed leaves the row's unit as it was and the typed text in the field.
void CPQSDialog::TakeUnitText()
{
    if (m_bDerived)
        return;
    long id = 0;
    if (!ParseUnitName(id, m_unit->edit()->text().trimmed())) {
        AfxMessageBox(IDS_ENTITY_UNIT_NOT_FOUND, MB_OK);
        return;
    }
    setUnit(id);
}

void CPQSDialog::OnDerivedUnitDots()
{
    // The current derived unit is the starting choice; the row is written only if the selection
    // succeeds.
    long id = m_row->m_funit;
    if (m_units->SelectUnit(id)) {
        m_row->SetFUnitID(id);
        Refresh();
    }
}

void CPQSDialog::TakeDerivedUnitText()
{
    long id = m_row->m_funit;
    if (m_units->FindUnitLike(m_derivedUnit->edit()->text().trimmed(), id)) {
        m_row->SetFUnitID(id);
        Refresh();
    }
}

void CPQSDialog::OnOK()
{
    // Confirming does not have to move the focus out of the field being typed in, so numbers still
    // marked modified are taken here.
    for (int id : kNumbers)
        if (QLineEdit* e = edit(id); e && e->isModified())
            TakeNumber(id);
    // Outside derived mode the row must not keep a derived unit or quantity from before, so both
    // are reset to zero.
    if (!m_bDerived) {
        m_row->SetFUnitID(0);
        m_row->PutFQtyValue(COleCurrency());
    }
    CHCDialog::OnOK();
}

// Returns true only if the row was changed. A null row or one without an item is refused before
// the dialog is made.
bool EditPriceQuantitySum(CTransaction* row)
{
    if (!row || row->m_entity == 0)
        return false;
    // A new operation of no state: every rights test passes, and nothing of it is stored.
    auto* scratch = new COperation;
    CTransaction* copy = scratch->GetTransList(0)->GetRow(0);
    copy->CopyFrom(*row);
    // The flag may have come over from the source row. Once it is cleared, IsModified tells only
    // what the dialog changed.
    copy->m_flags &= ~kRowModified;
    bool changed = false;
    {
        // The dialog holds a pointer to the copied row, which belongs to the scratch operation.
        // The inner block ends the dialog before that operation is released.
        CPQSDialog dialog(copy);
        if (dialog.DoModal() == IDOK && copy->IsModified()) {
            row->CopyFrom(*copy);
            row->MarkModified();
            changed = true;
        }
    }
    scratch->ExternalRelease();
    return changed;
}
