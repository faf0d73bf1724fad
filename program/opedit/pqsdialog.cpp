#include "program/opedit/pqsdialog.h"

#include "base/automation/currencyops.h"
#include "base/controls/editdots.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "platform/core/contexthook.h"
#include "platform/ui/modal.h"
#include "program/accounts/currency.h"
#include "program/items/entunits.h"
#include "program/items/units.h"
#include "program/opedit/focusform.h"
#include "program/opedit/opeditids.h"
#include "program/operations/operation.h"
#include "program/operations/transaction.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

const int kNumbers[] = {3025, 3026, 3027, 11005, 11007};
const int kDerivedControls[] = {11005, 11006, 11007, 11064};

bool negative(const COleCurrency& c)
{
    return c < COleCurrency();
}

} // namespace

BEGIN_MESSAGE_MAP(CPQSDialog, CHCDialog)
ON_BN_CLICKED(3031, OnDerivedCheck)
ON_CONTROL(EN_DOTS_BUTTON, 3028, OnUnitDots)
ON_CONTROL(EN_DOTS_TAKE, 3028, OnUnitTake)
ON_CONTROL(EN_DOTS_BUTTON, 11006, OnDerivedUnitDots)
ON_CONTROL(EN_DOTS_TAKE, 11006, OnDerivedUnitTake)
END_MESSAGE_MAP()

CPQSDialog::UnitChooser& CPQSDialog::SelectUnitHook()
{
    return zemHook<CPQSDialog, UnitChooser>();
}

CPQSDialog::CPQSDialog(CTransaction* row)
    : CHCDialog(IDD_PRICE_QTY_SUM), m_row(row), m_unit(std::make_unique<CEditWithDots>()),
      m_derivedUnit(std::make_unique<CEditWithDots>())
{}

CPQSDialog::~CPQSDialog()
{
    if (m_units)
        m_units->ExternalRelease();
}

QLineEdit* CPQSDialog::edit(int id) const
{
    if (id == 3028)
        return m_unit->edit();
    if (id == 11006)
        return m_derivedUnit->edit();
    return qobject_cast<QLineEdit*>(GetDlgItemWidget(id));
}

BOOL CPQSDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_unit->SubclassDlgItem(3028, this);
    m_derivedUnit->SubclassDlgItem(11006, this);
    if (!SelectUnitHook())
        m_unit->DisableDot();
    CNode* item = CElementRegistry::GetEntityNode(m_row->m_entity);
    if (item)
        item->Load();
    m_units = new CEntUnits(EntityUnitsOwner(item));
    const long effective = EntityEffectiveUnitID(item);
    m_bDerived = !m_units->Entries().empty() && effective == m_row->m_unit;
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(3031)))
        box->setChecked(m_bDerived);
    SetDlgItemText(-2, item ? item->m_name : QString());
    if (m_row->m_unit)
        m_unit->edit()->setText(UnitShortName(m_row->m_unit));
    CCurrencyImpl* base = CCurrencyHash::GetCurrency(1);
    SetDlgItemText(3029, base ? base->m_shortName : QStringLiteral("???"));

    auto* form = new CFocusInFilter(
        [this](QObject* watched) {
            auto* e = qobject_cast<QLineEdit*>(watched);
            const int id = e->property("zemCtrlId").toInt();
            QString text;
            switch (id) {
            case 3025: text = extFormatQuant(m_row->m_qty, true); break;
            case 3026: text = extFormatPrice(m_row->m_price, true); break;
            case 3027: text = extFormatSum(m_row->m_sum, true); break;
            default: return;
            }
            e->setText(text);
            e->setModified(false);
            e->selectAll();
        },
        m_hWnd);
    for (int id : kNumbers)
        if (QLineEdit* e = edit(id)) {
            e->installEventFilter(form);
            QObject::connect(e, &QLineEdit::editingFinished, e, [this, id] { TakeNumber(id); });
        }
    SetDlgItemText(3025, extFormatQuant(m_row->m_qty, false));
    SetDlgItemText(3026, extFormatPrice(m_row->m_price, false));
    SetDlgItemText(3027, extFormatSum(m_row->m_sum, false));
    ApplyLayout();
    refreshDerived();
    colourNegatives();
    return TRUE;
}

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

bool CPQSDialog::acceptsSum() const
{
    if (extIsSimpleCurrencyMode())
        return m_row->m_curId == 0 || m_row->m_curId == 1;
    return !m_row->m_hasCurrency;
}

void CPQSDialog::TakeNumber(int id)
{
    QLineEdit* e = edit(id);
    if (!e)
        return;
    const bool derived = id == 11005 || id == 11007;
    if (!e->isModified()) {
        if (derived)
            Refresh();
        else
            SetDlgItemText(id, id == 3025   ? extFormatQuant(m_row->m_qty, false)
                               : id == 3026 ? extFormatPrice(m_row->m_price, false)
                                            : extFormatSum(m_row->m_sum, false));
        colourNegatives();
        return;
    }
    e->setModified(false);
    const COleCurrency value = CCrcPattern::ParseCurrency(e->text());
    switch (id) {
    case 3025: m_row->PutQtyValue(value); break;
    case 3026: m_row->PutPriceValue(value); break;
    case 3027:
        // A row in a foreign currency keeps its sum: the currency amounts decide it.
        if (acceptsSum())
            m_row->SetSumValue(value);
        break;
    case 11005: m_row->PutFQtyValue(value); break;
    case 11007: {
        COleCurrency num, denom;
        if (m_row->DerivedUnit(num, denom) && num != COleCurrency())
            m_row->PutPriceValue(value * denom / num);
        break;
    }
    }
    for (int number : {3025, 3026, 3027})
        SetDlgItemText(number, QString());
    Refresh();
}

void CPQSDialog::Refresh()
{
    const auto put = [this](int id, const QString& text) {
        if (GetDlgItemText(id) != text)
            SetDlgItemText(id, text);
    };
    put(3025, extFormatQuant(m_row->m_qty, false));
    put(3026, extFormatPrice(m_row->m_price, false));
    put(3027, extFormatSum(m_row->m_sum, false));
    refreshDerived();
    colourNegatives();
}

void CPQSDialog::refreshDerived()
{
    m_derivedUnit->edit()->setText(m_row->m_funit ? UnitShortName(m_row->m_funit) : QString());
    SetDlgItemText(11005, extFormatQuant(m_row->m_fqty, false));
    COleCurrency num, denom;
    const bool derived = m_row->DerivedUnit(num, denom) && denom != COleCurrency();
    SetDlgItemText(11007, derived ? extFormatPrice(m_row->m_price * num / denom, false) : QString());
    for (int id : {11005, 11006, 11007})
        if (QLineEdit* e = edit(id)) {
            e->setModified(false);
            e->selectAll();
        }
}

void CPQSDialog::colourNegatives()
{
    const COleCurrency values[] = {m_row->m_qty, m_row->m_price, m_row->m_sum};
    for (int i = 0; i < 3; ++i)
        if (QLineEdit* e = edit(3025 + i)) {
            QPalette palette = e->palette();
            palette.setColor(QPalette::Text,
                             negative(values[i]) ? QColor(255, 0, 0) : m_hWnd->palette().color(QPalette::Text));
            e->setPalette(palette);
        }
}

void CPQSDialog::setUnit(long id)
{
    if (id != m_row->m_unit)
        m_row->PutUnitFromPicker(id);
    m_unit->edit()->setText(id ? UnitShortName(id) : QString());
    m_unit->edit()->selectAll();
}

void CPQSDialog::SetDerivedMode(bool on)
{
    m_bDerived = on;
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(3031)))
        box->setChecked(on);
    ApplyLayout();
    setUnit(EntityEffectiveUnitID(CElementRegistry::GetEntityNode(m_row->m_entity)));
    refreshDerived();
}

void CPQSDialog::OnDerivedCheck()
{
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(3031));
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

void CPQSDialog::TakeUnitText()
{
    if (m_bDerived)
        return;
    long id = 0;
    if (!ParseUnitName(id, m_unit->edit()->text().trimmed())) {
        AfxMessageBox(IDS_NO_UNIT_LIKE, MB_OK);
        return;
    }
    setUnit(id);
}

void CPQSDialog::OnDerivedUnitDots()
{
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
    for (int id : kNumbers)
        if (QLineEdit* e = edit(id); e && e->isModified())
            TakeNumber(id);
    if (!m_bDerived) {
        m_row->SetFUnitID(0);
        m_row->PutFQtyValue(COleCurrency());
    }
    CHCDialog::OnOK();
}

bool EditPriceQuantitySum(CTransaction* row)
{
    if (!row || row->m_entity == 0)
        return false;
    // A new operation of no state: every rights test passes, and nothing of it is stored.
    auto* scratch = new COperation;
    CTransaction* copy = scratch->GetTransList(0)->GetRow(0);
    copy->CopyFrom(*row);
    copy->m_flags &= ~kRowModified;
    bool changed = false;
    {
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
