/*
 * Holds the rows of an operation and the ordered list that owns them, and offers both to scripts
 * through dispatch maps. A typical row setter checks the operation's state, stores the value,
 * marks the row used and modified, and then recalculates the amounts that depend on it. Rows point
 * back to their list and the list to its operation; state checks, recalculation locks and the
 * modified flag go through these pointers, and a row outside an operation skips them. List slots
 * may be null until they are addressed, and a row's number is its slot index plus one. FromRecord
 * and ToRecord exchange a row with its stored form, while Renew turns a stored row into a new one
 * and notes the old id for deletion.
 */
#include "program/operations/transaction.h"

#include "base/automation/currencyops.h"
#include "base/foundation/optionalargs.h"
#include "base/ui/appdata.h"
#include "data/access/rights.h"
#include "platform/com/errorinfo.h"
#include "platform/core/lcid.h"
#include "platform/ui/modal.h"
#include "program/accounts/bankcollections.h"
#include "program/items/elementparams.h"
#include "program/items/entunits.h"
#include "program/items/series.h"
#include "program/items/units.h"
#include "program/operations/bindings.h"
#include "program/operations/operation.h"
#include "program/operations/states.h"
#include "program/operations/transparts.h"
#include "program/operations/windowhooks.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/mainapp.h"
#include "program/shell/node.h"

#include <algorithm>
#include <utility>

namespace transaction {

// {3118C601-3DFD-11D2-95D2-AE865CC4FB49}
constexpr GUID IID_ITransaction{0x3118c601, 0x3dfd, 0x11d2, {0x95, 0xd2, 0xae, 0x86, 0x5c, 0xc4, 0xfb, 0x49}};
// {55C92741-CAD4-11D3-A152-0080480180F7}
constexpr GUID IID_ITransactionList{0x55c92741, 0xcad4, 0x11d3, {0xa1, 0x52, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// Change bits of the sides' bank accounts.
enum : unsigned long { kChangeAgFromBank = 0x4000, kChangeAgToBank = 0x2000 };

// A missing date reads as the zero date 0.0, so FromRecord needs no separate case for empty or
// null columns.
COleDateTime dateOf(const COleVariant& v)
{
    return v.vt == VT_EMPTY || v.vt == VT_NULL ? COleDateTime(0.0) : COleDateTime(static_cast<const VARIANT&>(v));
}

// A missing amount reads as zero, which the rows compare against when they ask whether an amount
// was entered.
COleCurrency currencyOf(const COleVariant& v)
{
    return v.vt == VT_EMPTY || v.vt == VT_NULL ? COleCurrency() : COleCurrency(static_cast<const VARIANT&>(v));
}

// The values are compared only when both dates are valid. Two dates that share the same other
// status count as equal whatever value they hold.
bool sameDate(const COleDateTime& a, const COleDateTime& b)
{
    return a.GetStatus() == b.GetStatus() && (a.GetStatus() != COleDateTime::valid || DATE(a) == DATE(b));
}

// The default member of a script's callback, invoked as a method with the arguments in order.
bool invokeCallback(IDispatch* callback, std::vector<VARIANT> args, bool& result)
{
    // Invoke expects the arguments last first: a row followed by param1 and param2 is sent as
    // param2, param1, row.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr =
        callback->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, nullptr, nullptr);
    // False means that the call itself failed, and result is then left as the caller set it. A
    // script that merely answers no gives true here with result false.
    if (FAILED(hr))
        return false;
    COleVariant value;
    // Attach passes the returned variant to value, whose destructor frees any string or object in
    // it, also when the conversion below throws.
    value.Attach(out);
    try {
        // An answer that cannot become a Boolean throws and counts as false. A callback that
        // returns nothing leaves an empty variant, which converts to false as well.
        value.ChangeType(VT_BOOL);
        result = value.boolVal != VARIANT_FALSE;
    } catch (...) {
        result = false;
    }
    return true;
}

// No reference is taken and a plain VARIANT releases none, so the object must stay alive until the
// call returns. Callers therefore pass GetIDispatch(false).
VARIANT dispatchArg(IDispatch* d)
{
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}

} // namespace transaction

// ---- CTransaction ---------------------------------------------------------------------------------

CTransaction::CTransaction(CTransactionList* list) : m_list(list)
{
    EnableAutomation();
    COperation* op = Operation();
    // A row starts with its operation's date, or with the zero date when it has no list or the
    // list has no operation. GetDate hides this default while the row is blank.
    m_date = op ? op->m_date : COleDateTime(0.0);
}

// Scripts can hold the parameter and currency collections longer than the row lives. Their
// pointers back to the row, and the hook that captures it, are therefore cut before the row gives
// up its own reference.
CTransaction::~CTransaction()
{
    if (m_params) {
        m_params->m_owner = nullptr;
        m_params->m_markRowChanged = nullptr;
        m_params->ExternalRelease();
    }
    if (m_curs) {
        m_curs->ReleaseAll();
        m_curs->m_row = nullptr;
        m_curs->ExternalRelease();
    }
}

// Null when the row has left its list or the list has no operation. CanChange takes null as
// permission, and the recalculations take it as not locked.
COperation* CTransaction::Operation() const
{
    return m_list ? m_list->m_op : nullptr;
}

// Searched for at each call instead of being stored, so inserting, deleting, swapping and sorting
// need not update any number. A row outside a list gets -1.
long CTransaction::position() const
{
    return m_list ? m_list->IndexOf(this) : -1;
}

// On first use the row takes over values from the row above, as the list's inherit mask allows.
// Setters for accounts, agents and the item store their value beforehand, because InheritRow fills
// those fields only while they are zero. The test index > 0 excludes the first row and also a row
// without a list, whose position is -1, so m_list can be used below it.
void CTransaction::MarkUsed()
{
    if (IsUsed())
        return;
    m_flags |= kRowUsed;
    const long index = position();
    if (index > 0)
        m_list->InheritRow(index, this);
}

void CTransaction::MarkModified()
{
    m_flags |= kRowModified;
    if (COperation* op = Operation())
        op->SetModified(true);
}

// Blank means that neither the book nor the user has put anything here: a stored row fails the
// test through its id alone. Parts that were never created count as blank and are not created by
// asking. The date, tag, bank accounts and used flag are not looked at, so a row can be used and
// still blank.
bool CTransaction::IsBlank() const
{
    return !m_entity && !m_agTo && !m_agFrom && !m_accDb && !m_accCr && !m_unit && !m_funit && !m_id && !m_link
           && !m_series && !m_parentDoc && m_sum == COleCurrency() && m_price == COleCurrency()
           && m_fqty == COleCurrency() && m_qty == COleCurrency() && (!m_misc || m_misc->IsBlank())
           && (!m_params || m_params->IsUnchanged()) && (!m_curs || m_curs->IsBlank())
           && (!m_taxes || m_taxes->IsBlank());
}

// Narrower than IsBlank, since it ignores the id, price, link, series and the attached parts. A
// stored row whose accounts, agents, item, units and amounts are all zero is empty but not blank.
bool CTransaction::IsEmptyRow() const
{
    return !m_entity && !m_agTo && !m_agFrom && !m_accDb && !m_accCr && !m_unit && !m_funit && m_fqty == COleCurrency()
           && m_sum == COleCurrency() && m_qty == COleCurrency();
}

// Makes a stored row one that will be inserted again. A row with id 57 puts 57 into the
// operation's deleted rows and goes on with id 0, after which ToRecord sends a zero change mask. A
// row that already has id 0 loads nothing and adds nothing to that set. The row is not marked
// modified here; the list's methods do that after the call.
void CTransaction::Renew()
{
    if (m_id != 0) {
        // The new row takes the analytics, parameters, currencies and tax links of the stored
        // one: they are read now, while the stored row still names them.
        GetMiscMap();
        GetTaxes().Load();
        if (CTransCurrencies* curs = GetCurrencies())
            curs->EnsureLoaded();
        CParamCollection* params = GetParams();
        params->Load();
        // The hook is taken off during the commit so that this internal step does not mark the row
        // and its operation modified through it. It goes back on right afterwards.
        auto mark = std::exchange(params->m_markRowChanged, nullptr);
        params->CommitEdits(); // written again with the new row
        params->m_markRowChanged = std::move(mark);
    }
    if (m_id != 0)
        if (COperation* op = Operation())
            op->m_deletedRows.insert(m_id);
    // The id may be cleared only now: GetMiscMap loads by it and the set of deleted rows has just
    // recorded it.
    m_id = 0;
    m_changes = 0;
    if (m_misc)
        m_misc->Renew();
    if (m_taxes)
        m_taxes->Renew();
    if (m_curs)
        m_curs->Renew();
}

// The id, flags and change mask are copied too, so the copy stands for the same stored row. The
// list pointer is not, and the copy stays in its own list. Parts are copied only where the source
// has them; otherwise this row's own are dropped or emptied, so nothing of its former contents
// remains in them.
void CTransaction::CopyFrom(const CTransaction& o)
{
    m_flags = o.m_flags;
    m_id = o.m_id;
    m_date = o.m_date;
    m_accDb = o.m_accDb;
    m_accCr = o.m_accCr;
    m_sum = o.m_sum;
    m_curId = o.m_curId;
    m_curSum = o.m_curSum;
    m_rate = o.m_rate;
    m_curAmount = o.m_curAmount;
    m_qty = o.m_qty;
    m_price = o.m_price;
    m_fqty = o.m_fqty;
    m_agTo = o.m_agTo;
    m_agFrom = o.m_agFrom;
    m_entity = o.m_entity;
    m_unit = o.m_unit;
    m_funit = o.m_funit;
    m_link = o.m_link;
    m_series = o.m_series;
    m_parentDoc = o.m_parentDoc;
    m_agToBank = o.m_agToBank;
    m_agFromBank = o.m_agFromBank;
    m_tag = o.m_tag;
    m_hasCurrency = o.m_hasCurrency;
    m_changes = o.m_changes;
    if (o.m_misc)
        m_misc = std::make_unique<CTransMisc>(*o.m_misc);
    else
        m_misc.reset();
    // GetCurrencies gives null in simple currency mode. A collection this row already has is then
    // emptied, just as when the source has none.
    if (o.m_curs && GetCurrencies())
        m_curs->CopyFrom(*o.m_curs);
    else if (m_curs)
        m_curs->ReleaseAll();
    if (o.m_params)
        GetParams()->CopyFrom(*o.m_params);
    else if (m_params)
        m_params->ReleaseAll();
    if (o.m_taxes)
        GetTaxes().CopyFrom(*o.m_taxes);
    else
        m_taxes.reset();
}

void CTransaction::FromRecord(const TRANSACTION_INFO& r)
{
    m_id = r.ID;
    m_accDb = r.AccDbID;
    m_accCr = r.AccCrID;
    m_date = transaction::dateOf(r.Date);
    m_sum = transaction::currencyOf(r.Sum);
    m_curId = r.CurrencyID;
    m_curSum = transaction::currencyOf(r.CurrencySum);
    m_curAmount = transaction::currencyOf(r.CurrencyAmount);
    // Must follow the sum, the currency id and the currency sum, from which it works the rate out.
    rateFromSums();
    m_agTo = r.AgToID;
    m_agFrom = r.AgFromID;
    m_entity = r.EntID;
    m_qty = transaction::currencyOf(r.Qty);
    m_price = transaction::currencyOf(r.Price);
    m_unit = r.UnitID;
    m_funit = r.FUnitID;
    m_fqty = transaction::currencyOf(r.FQty);
    m_link = r.Link;
    m_series = r.SeriesID;
    m_parentDoc = r.ParentDocID;
    // A bank account is kept only together with an agent on its side; without the agent it is read
    // as 0.
    m_agToBank = r.AgToID ? r.AgToBankAccID : 0;
    m_agFromBank = r.AgFromID ? r.AgFromBankAccID : 0;
    m_tag = r.Tag.toQString();
    m_hasCurrency = r.HasCurrency;
    // The flag is set directly and not through MarkUsed, which would let the loaded row inherit
    // values from the row above.
    m_flags |= kRowUsed;
}

// Filling the record also changes the row in one respect: its own tag is cut, so ABCDEFGHIJ
// becomes ABCDEFGH both in the record and here.
void CTransaction::ToRecord(TRANSACTION_INFO& r)
{
    m_tag.truncate(8); // the book keeps eight characters
    r.ID = m_id;
    r.Date = COleVariant(m_date);
    r.AccDbID = m_accDb;
    r.AccCrID = m_accCr;
    r.AgToID = m_agTo;
    r.AgFromID = m_agFrom;
    r.EntID = m_entity;
    r.UnitID = m_unit;
    r.FUnitID = m_funit;
    r.Link = m_link;
    r.SeriesID = m_series;
    r.ParentDocID = m_parentDoc;
    r.AgToBankAccID = m_agToBank;
    r.AgFromBankAccID = m_agFromBank;
    r.Tag = m_tag;
    r.Sum = COleVariant(m_sum);
    r.CurrencyID = m_curId;
    r.CurrencySum = COleVariant(m_curSum);
    r.CurrencyAmount = COleVariant(m_curAmount);
    r.Qty = COleVariant(m_qty);
    r.Price = COleVariant(m_price);
    r.FQty = COleVariant(m_fqty);
    // A new row is written whole; the mask of a stored one says what changed. It is cleared
    // only by a successful save, which lets the rows go.
    r.ChangeFlags = m_id ? long(m_changes) : 0;
    // The parts are tested directly, because their getters would create them. A part that was
    // never touched adds nothing to the record.
    if (m_misc)
        m_misc->SaveTo(r);
    if (m_params) {
        std::vector<CParamCollection::TransParam> params;
        m_params->SaveToTransInfo(params);
        for (const CParamCollection::TransParam& p : params) {
            TRANSACTION_INFO::TRANS_PARAM_INFO info;
            info.ParamID = p.id;
            info.Value = p.value;
            info.Flag = p.stored;
            r.Params.Add(info);
        }
    }
    if (m_curs)
        m_curs->SaveTo(r);
    if (m_taxes)
        m_taxes->SaveTo(r);
}

// The general edit flag of the state is tested first, then the flag of the field, where 0 means
// that the field has none of its own. Each of these refusals is shown to the user, so setters
// compare old and new values before they call this, and repeating a value brings up no message.
bool CTransaction::CanChange(unsigned long fieldFlag) const
{
    const COperation* op = Operation();
    if (!op)
        return true;
    if (!extIsStateFlagSet(op->m_stateId, sfEdit)) {
        ShowStateRefusal(sfEdit, op->m_stateId);
        return false;
    }
    if (fieldFlag && !extIsStateFlagSet(op->m_stateId, fieldFlag)) {
        ShowStateRefusal(fieldFlag, op->m_stateId);
        return false;
    }
    // The folder right is asked for only once the operation has been stored; one with id 0 passes
    // without it.
    return op->m_id == 0 || op->IsFolderRightEnabled(kRightEditDocs);
}

// The new account is in place before MarkUsed runs, so a nonzero id is not replaced by the account
// of the row above. The operation's state is updated at each change, as it may depend on the
// accounts.
void CTransaction::SetAccount(bool credit, long id)
{
    long& field = credit ? m_accCr : m_accDb;
    if (field == id || !CanChange(credit ? sfCredit : sfDebit))
        return;
    m_changes |= credit ? tcAccCr : tcAccDb;
    field = id;
    MarkUsed();
    if (COperation* op = Operation())
        op->UpdateState();
    MarkModified();
}

void CTransaction::SetAgent(bool giving, long id)
{
    long& field = giving ? m_agFrom : m_agTo;
    if (field == id || !CanChange(sfAgents))
        return;
    field = id;
    // The side's bank account follows the agent: its first account, none when it has none.
    long bank = 0;
    // The collection serves for this one lookup and is given back through ExternalRelease, as it
    // is reference-counted. Without an agent, bank stays 0 and clears the old account.
    if (id) {
        auto* accounts = new CBankAccounts(id);
        bank = accounts->GetFirstID();
        accounts->ExternalRelease();
    }
    (giving ? m_agFromBank : m_agToBank) = bank;
    m_changes |= giving ? tcAgFrom : tcAgTo;
    MarkUsed();
    MarkModified();
}

// Gentler than SetEntity: when the item changes, a unit already on the row stays, and so do the
// derived unit and its quantity. Choosing the same item again refreshes the unit only, and does
// nothing at all if the unit is still the same.
void CTransaction::SetEntityId(long id)
{
    if (!CanChange(0))
        return;
    if (id == m_entity) {
        // The same item again takes its unit afresh: the item's unit may have changed since.
        if (id == 0)
            return;
        const long unit = EntityEffectiveUnitID(CElementRegistry::GetEntityNode(id));
        if (unit == m_unit)
            return;
        m_unit = unit;
        m_changes |= tcUnit;
        MarkUsed();
        MarkModified();
        return;
    }
    m_changes |= tcEntity;
    m_entity = id;
    // A unit the script gave first stays; a row without one takes the item's.
    if (id && !m_unit) {
        if (const long unit = EntityEffectiveUnitID(CElementRegistry::GetEntityNode(id))) {
            m_unit = unit;
            m_changes |= tcUnit;
        }
    }
    // A series chosen for the previous item does not carry over to the new one.
    if (m_series) {
        m_series = 0;
        m_changes |= tcSeries;
    }
    MarkUsed();
    MarkModified();
}

void CTransaction::SetSumValue(const COleCurrency& value)
{
    // The status is compared as well, so that an amount with another status is stored even when
    // its value is equal.
    if (value == m_sum && value.GetStatus() == m_sum.GetStatus())
        return;
    if (!CanChange(0))
        return;
    m_sum = value;
    m_changes |= tcSum;
    MarkUsed();
    MarkModified();
    // Under the recalculation lock the sum is stored and marked, but the price and currency
    // amounts are left as they are.
    const COperation* op = Operation();
    if (op && (op->m_state & kOpLockRecalc))
        return;
    // The quantity stays and the price follows: sum 100 with quantity 4 gives price 25. The price
    // is written directly, because PutPrice would compute the sum again from a rounded price: 100
    // / 3 is kept as 33.3333, and 3 * 33.3333 is only 99.9999. A zero quantity leaves the price
    // alone.
    if (m_qty != COleCurrency())
        m_price = m_sum / m_qty;
    recalcCurrencies();
}

// Runs after a change of quantity or price. With a price the sum follows: quantity 4 at 25 gives
// 100, and quantity 0 gives 0. Without a price but with a quantity, the price is found from the
// sum: sum 100 and quantity 5 give 20.
void CTransaction::recalcFromQty()
{
    const COperation* op = Operation();
    if (op && (op->m_state & kOpLockRecalc))
        return;
    if (m_price != COleCurrency()) {
        const COleCurrency sum = m_qty * m_price;
        if (sum != m_sum) {
            m_sum = sum;
            m_changes |= tcSum;
        }
    } else if (m_qty != COleCurrency()) {
        m_price = m_sum / m_qty;
    }
    recalcCurrencies();
}

// Simple mode: the row's own currency sum follows; multi-currency mode: every part follows.
void CTransaction::recalcCurrencies()
{
    const COperation* op = Operation();
    if (op && (op->m_state & kOpLockRecalc))
        return;
    if (extIsSimpleCurrencyMode()) {
        // Currency ids 0 and 1 are not converted here, and a zero rate has to be excluded because
        // it is a divisor below.
        if (m_curId == 0 || m_curId == 1 || m_rate == COleCurrency())
            return;
        long d = 1;
        bool reverse = false;
        CurrencyDenom(m_curId, d, reverse);
        // The rate applies to d units of the currency. With sum 1000, rate 50 and d 10 the
        // currency sum is 1000 * 10 / 50 = 200, and in the reverse quotation 1000 * 50 / 10 =
        // 5000.
        const COleCurrency sum = reverse ? m_sum * m_rate / COleCurrency(d, 0) : m_sum * COleCurrency(d, 0) / m_rate;
        if (sum != m_curSum) {
            m_curSum = sum;
            MarkModified();
        }
        return;
    }
    if (CTransCurrencies* curs = GetCurrencies())
        curs->RecalcAll();
}

// The book keeps the two sums, not the rate: a loaded row finds its rate again, so that a new
// sum moves the currency amount as it does on the row that was entered.
void CTransaction::rateFromSums()
{
    m_rate = COleCurrency();
    if (!extIsSimpleCurrencyMode() || m_curId == 0 || m_curId == 1)
        return;
    long d = 1;
    bool reverse = false;
    CurrencyDenom(m_curId, d, reverse);
    const COleCurrency zero;
    // Inverts the formulas of recalcCurrencies: sum 1000, currency sum 200 and d 10 give the rate
    // 50, and in reverse 5000 * 10 / 1000 gives 50 too. The condition tests the divisor of the
    // formula chosen. If it is zero the rate stays zero, and recalcCurrencies then leaves the
    // currency sum untouched.
    if (reverse ? m_sum != zero : m_curSum != zero)
        m_rate = reverse ? m_curSum * COleCurrency(d, 0) / m_sum : m_sum * COleCurrency(d, 0) / m_curSum;
}

// Finds the ratio between the row's derived unit and its main unit among the units of the node
// that owns them for this item. On false, num and denom are not written, so the converting methods
// must leave the quantities alone.
bool CTransaction::DerivedUnit(COleCurrency& num, COleCurrency& denom)
{
    if (!m_funit || !m_entity)
        return false;
    const long owner = EntityUnitsOwner(CElementRegistry::GetEntityNode(m_entity));
    if (!owner)
        return false;
    auto* units = new CEntUnits(owner);
    CEntUnit* unit = units->FindByUnitID(m_funit);
    if (unit) {
        num = unit->m_num;
        denom = unit->m_denom;
    }
    // The ratio has been copied out before the collection goes. Afterwards the unit pointer may
    // only be compared with null.
    units->ExternalRelease();
    return unit != nullptr;
}

// With num 12 and denom 1, quantity 24 gives the derived quantity 24 * 1 / 12 = 2. It is written
// directly, since PutFQtyValue would convert it back and could alter the quantity just entered:
// with num 3, quantity 10 gives 3.3333, which would return as 9.9999.
void CTransaction::fqtyFromQty()
{
    const COperation* op = Operation();
    COleCurrency num, denom;
    if ((op && (op->m_state & kOpLockRecalc)) || !DerivedUnit(num, denom) || num == COleCurrency())
        return;
    const COleCurrency fqty = m_qty * denom / num;
    if (fqty != m_fqty) {
        m_fqty = fqty;
        MarkModified();
    }
}

// The opposite direction: derived quantity 2 with num 12 and denom 1 gives 24. PutQty is used so
// that the sum, price and currency amounts follow. PutQty calls fqtyFromQty in its turn, and the
// exchange ends there because that method does not come back here.
void CTransaction::qtyFromFQty()
{
    const COperation* op = Operation();
    COleCurrency num, denom;
    if ((op && (op->m_state & kOpLockRecalc)) || !DerivedUnit(num, denom) || denom == COleCurrency())
        return;
    PutQty(m_fqty * num / denom);
}

void CTransaction::PutPrice(const COleCurrency& v)
{
    if (v == m_price || !CanChange(0))
        return;
    m_price = v;
    MarkModified();
    // First use can bring the currency and rate from the row above and set the currency sum to
    // zero, so it has to come before the recalculation that converts the sum with them.
    MarkUsed();
    recalcFromQty();
}

void CTransaction::PutQty(const COleCurrency& v)
{
    if (v == m_qty || !CanChange(0))
        return;
    m_qty = v;
    m_changes |= tcQty;
    MarkUsed();
    MarkModified();
    recalcFromQty();
    // Takes effect only if the row has a derived unit that is found among the item's units;
    // otherwise the derived quantity stays.
    fqtyFromQty();
}

// What is entered here drives the whole row: 2 in a unit of 12 to 1 becomes quantity 24 through
// PutQty, and at price 5 the sum becomes 120.
void CTransaction::PutFQtyValue(const COleCurrency& v)
{
    if (v == m_fqty || !CanChange(0))
        return;
    m_fqty = v;
    m_changes |= tcFQty;
    MarkModified();
    qtyFromFQty();
    MarkUsed();
}

// The derived quantity is kept and the main one is worked out anew. Going from a unit of 12 to 1
// to one of 6 to 1 with derived quantity 2 turns quantity 24 into 12. The new unit must be stored
// before the conversion, which looks it up by m_funit.
void CTransaction::PutFUnitID(LONG v)
{
    if (v == m_funit || !CanChange(0))
        return;
    m_changes |= tcFUnit;
    m_funit = v;
    qtyFromFQty();
    MarkModified();
    MarkUsed();
}

// Starts the row's units afresh for the chosen item. This happens for an unchanged id too: the
// derived unit and its quantity are dropped and the row is marked in either case.
void CTransaction::SetEntity(long id)
{
    COperation* op = Operation();
    if (op && !extIsStateFlagSet(op->m_stateId, sfEdit)) {
        ShowStateRefusal(sfEdit, op->m_stateId);
        return;
    }
    if (id != m_entity) {
        m_changes |= tcEntity;
        m_entity = id;
        if (m_series) {
            m_series = 0;
            m_changes |= tcSeries;
        }
    }
    // The unit follows the item (none without one); the derived unit belongs to the old item.
    const long unit = id ? EntityEffectiveUnitID(CElementRegistry::GetEntityNode(id)) : 0;
    // An item that has no unit leaves the present one in place, while choosing no item (id 0)
    // clears it.
    if ((id == 0 || unit != 0) && unit != m_unit) {
        m_unit = unit;
        m_changes |= tcUnit;
    }
    if (m_funit) {
        m_funit = 0;
        m_changes |= tcFUnit;
    }
    if (m_fqty != COleCurrency()) {
        m_fqty = COleCurrency();
        m_changes |= tcFQty;
    }
    MarkUsed();
    MarkModified();
}

void CTransaction::PutUnitFromPicker(long id)
{
    if (id == m_unit)
        return;
    COperation* op = Operation();
    if (op && !extIsStateFlagSet(op->m_stateId, sfEdit)) {
        ShowStateRefusal(sfEdit, op->m_stateId);
        return;
    }
    m_unit = id;
    MarkModified();
}

// Replaces the account that SetAgent picked by itself. A later change of the agent on the same
// side overwrites it again.
void CTransaction::SetBankAccount(bool giving, long id)
{
    long& field = giving ? m_agFromBank : m_agToBank;
    if (field == id)
        return;
    field = id;
    m_changes |= giving ? transaction::kChangeAgFromBank : transaction::kChangeAgToBank;
    MarkUsed();
    MarkModified();
}

// The fields are zeroed directly, without state check, recalculation or marking, so a caller that
// wants the row saved has to mark it. The derived quantity is not among them.
void CTransaction::ClearSums()
{
    m_sum = m_price = m_qty = m_curSum = m_curAmount = m_rate = COleCurrency();
    m_curId = 0;
    if (m_curs)
        m_curs->ClearAmounts();
}

// Load runs at each access with the id the row has at that moment, so callers need not load the
// map first. Renew depends on this to fetch the stored links before it clears the id.
CTransMisc& CTransaction::GetMiscMap()
{
    if (!m_misc)
        m_misc = std::make_unique<CTransMisc>();
    m_misc->Load(m_id);
    return *m_misc;
}

long CTransaction::LookupMisc(long kind)
{
    return GetMiscMap().Lookup(kind);
}

void CTransaction::SetMiscID(long kind, long id)
{
    if (!CanChange(sfMisc))
        return;
    // Only a change reported by Set marks the row.
    if (GetMiscMap().Set(kind, id))
        MarkModified();
}

// Creates the object without loading it. Code that needs the stored links calls Load itself, as
// Renew and InheritRow do.
CTransTaxes& CTransaction::GetTaxes()
{
    if (!m_taxes)
        m_taxes = std::make_unique<CTransTaxes>(this);
    return *m_taxes;
}

// Null in simple currency mode, which callers must check or exclude beforehand. The collection is
// created unloaded, so readers of stored parts call EnsureLoaded first. The row keeps its own
// reference; callers get a plain pointer.
CTransCurrencies* CTransaction::GetCurrencies()
{
    if (extIsSimpleCurrencyMode())
        return nullptr;
    if (!m_curs)
        m_curs = new CTransCurrencies(this);
    return m_curs;
}

CParamCollection* CTransaction::GetParams()
{
    if (!m_params) {
        m_params = new CParamCollection(this);
        m_params->m_key = FullElementType{ElementType(10), m_id, 0};
        m_params->m_transactionRow = true;
        // The hook captures this row, which is why the destructor and Clear remove it before they
        // release the collection.
        m_params->m_markRowChanged = [this] { MarkModified(); };
    }
    return m_params;
}

void CTransaction::UpdateCurrencyFlag()
{
    // Looks at m_curs directly, so that finding out whether there are currency amounts does not
    // create a collection.
    m_hasCurrency = m_curs && !extIsSimpleCurrencyMode() && !m_curs->IsBlank();
}

void CTransaction::TakeRatesFrom(CTransaction& source)
{
    CTransCurrencies* to = GetCurrencies();
    CTransCurrencies* from = source.GetCurrencies();
    if (!to || !from)
        return;
    // Both sides are loaded first, so that the rates of stored parts take part and are not
    // replaced by a later load.
    to->EnsureLoaded();
    from->EnsureLoaded();
    to->TakeRatesFrom(*from);
}

IDispatch* CTransaction::GetUnit()
{
    return CloneUnitDispatch(m_unit ? FindUnit(m_unit) : nullptr);
}
IDispatch* CTransaction::GetFUnit()
{
    return CloneUnitDispatch(m_funit ? FindUnit(m_funit) : nullptr);
}
IDispatch* CTransaction::GetSeries()
{
    return GetSeriesDispatch(m_series);
}
IDispatch* CTransaction::GetParamsDisp()
{
    return GetParams()->GetIDispatch(true);
}

IDispatch* CTransaction::GetTransCurs()
{
    CTransCurrencies* curs = GetCurrencies();
    return curs ? curs->GetIDispatch(true) : nullptr;
}

IDispatch* CTransaction::GetAgToBind()
{
    // The first flag of these bindings picks the side, true for the giving agent and the credit
    // account. The second tells a row from the whole list: the list's own getters pass true there.
    return NewAgentBind(this, false, false);
}
IDispatch* CTransaction::GetAgFromBind()
{
    return NewAgentBind(this, true, false);
}
IDispatch* CTransaction::GetEntBind()
{
    return NewEntityBind(this);
}
IDispatch* CTransaction::GetUnitBind()
{
    return NewUnitBind(this);
}
IDispatch* CTransaction::GetAccDbBind()
{
    return NewAccountBind(this, false, false);
}
IDispatch* CTransaction::GetAccCrBind()
{
    return NewAccountBind(this, true, false);
}
IDispatch* CTransaction::GetFUnitBind()
{
    return NewDerivedUnitBind(this);
}
IDispatch* CTransaction::GetSeriesBind()
{
    return NewSeriesBind(this);
}

IDispatch* CTransaction::GetMiscBind(LONG no, const COleVariant& flags)
{
    return NewMiscBind(this, no, iCheckOptionalLong(flags, 0), false);
}

IDispatch* CTransaction::GetMisc(LONG no)
{
    const long id = LookupMisc(no);
    CNode* node = id ? CElementRegistry::GetMiscOrRefNode(id, no) : nullptr;
    // An id whose node is marked missing gives null, the same as no link at all.
    return node && !node->IsMissing() ? node->GetIDispatch(true) : nullptr;
}

void CTransaction::ShowExtra(const COleVariant& pages)
{
    const auto& show = extOperationWindows().showTransactionSheet;
    // The window is reached through a hook that must have been installed. Without one the script
    // gets an error instead of a call through an empty function.
    if (!show)
        ThrowUnavailable(QStringLiteral("Transaction.ShowExtra"));
    show(this, iCheckOptionalLong(pages, 15));
}

IDispatch* CTransaction::GetTransTax(LONG taxId)
{
    return GetTaxes().Get(taxId)->GetIDispatch(true);
}

IDispatch* CTransaction::GetParent()
{
    return m_list ? m_list->GetIDispatch(true) : nullptr;
}

IDispatch* CTransaction::GetOperationDisp()
{
    COperation* op = Operation();
    return op ? op->GetIDispatch(true) : nullptr;
}

QString CTransaction::GetRowNo()
{
    // Unused rows show an empty number; the first slot shows 1.
    return IsUsed() ? QString::number(position() + 1) : QString();
}

void CTransaction::PutUnitID(LONG v)
{
    if (v == m_unit || !CanChange(0))
        return;
    m_changes |= tcUnit;
    m_unit = v;
    MarkUsed();
    MarkModified();
}

IDispatch* CTransaction::GetAgFrom()
{
    return m_agFrom ? CElementRegistry::GetAgentDisp(m_agFrom) : nullptr;
}
IDispatch* CTransaction::GetAgTo()
{
    return m_agTo ? CElementRegistry::GetAgentDisp(m_agTo) : nullptr;
}
IDispatch* CTransaction::GetAccDb()
{
    return m_accDb ? CElementRegistry::GetAccountDisp(m_accDb) : nullptr;
}
IDispatch* CTransaction::GetAccCr()
{
    return m_accCr ? CElementRegistry::GetAccountDisp(m_accCr) : nullptr;
}
IDispatch* CTransaction::GetEntity()
{
    return m_entity ? CElementRegistry::GetEntityDisp(m_entity) : nullptr;
}

COleDateTime CTransaction::GetDate()
{
    // The constructor has already put the operation's date on the row, but a blank row reports the
    // zero date instead.
    return IsBlank() ? COleDateTime(0.0) : m_date;
}

void CTransaction::PutDate(const COleDateTime& v)
{
    if (!CanChange(0))
        return;
    // Equality counts only while the present date is valid. A row whose date has another status
    // takes the new value even if both look the same.
    if (m_date.GetStatus() == COleDateTime::valid && transaction::sameDate(m_date, v))
        return;
    m_date = v;
    m_date.SetStatus(COleDateTime::valid);
    MarkModified();
}

void CTransaction::PutLink(LONG v)
{
    if (v == m_link)
        return;
    m_link = v;
    MarkModified();
}

void CTransaction::PutSeriesID(LONG v)
{
    if (v == m_series || !CanChange(0))
        return;
    m_changes |= tcSeries;
    MarkModified();
    m_series = v;
    MarkUsed();
}

void CTransaction::PutParentDocID(LONG v)
{
    if (v == m_parentDoc || !CanChange(0))
        return;
    m_changes |= tcParentDoc;
    MarkModified();
    m_parentDoc = v;
    MarkUsed();
}

// The number, from one, of the row's list within the operation, not of the row within the list. It
// is 0 without an operation.
LONG CTransaction::GetTransNo()
{
    COperation* op = Operation();
    return op ? op->IndexOfList(m_list) + 1 : 0;
}

// Empties the contents but keeps the identity: the id, date and flags stay, so a stored row
// remains the same row of the book.
void CTransaction::Clear()
{
    m_accDb = m_accCr = m_entity = m_unit = m_funit = m_agTo = m_agFrom = m_link = m_series = m_parentDoc = 0;
    m_agToBank = m_agFromBank = 0;
    m_tag.clear();
    m_sum = m_curSum = m_curAmount = m_rate = m_price = m_qty = m_fqty = COleCurrency();
    m_curId = 0;
    m_changes = 0;
    // The parts are read again from the book for a stored row on their next use.
    m_misc.reset();
    m_taxes.reset();
    // The collection is detached as in the destructor and replaced on the next GetParams. The
    // member is already null when the release runs. The currency collection, by contrast, stays
    // attached and is only emptied.
    if (m_params) {
        m_params->m_owner = nullptr;
        m_params->m_markRowChanged = nullptr;
        std::exchange(m_params, nullptr)->ExternalRelease();
    }
    if (m_curs)
        m_curs->ReleaseAll();
}

void CTransaction::PutTag(const QString& v)
{
    if (v == m_tag || !CanChange(0))
        return;
    m_tag = v;
    m_changes |= tcTag;
    MarkModified();
    MarkUsed();
}

const DispatchMap& CTransaction::dispatchMap()
{
    // Built once, on the first call, and shared by all rows. The numbers are dispatch ids, which
    // early-bound clients keep compiled in, so an existing member must keep its number. The
    // optional(1) after an entry lets a script leave out that entry's last argument, for which the
    // handler supplies a default.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITransaction"), transaction::IID_ITransaction);
        using T = CTransaction;
        DispatchMapBuilder<T>(m)
            .readOnly(u"ID", 1, &T::GetID)
            .property(u"Sum", 2, &T::GetSum, &T::PutSum)
            .property(u"EntID", 3, &T::GetEntID, &T::PutEntID)
            .property(u"AgFromID", 4, &T::GetAgFromID, &T::PutAgFromID)
            .property(u"AgToID", 5, &T::GetAgToID, &T::PutAgToID)
            .readOnly(u"Parent", 6, &T::GetParent)
            .readOnly(u"TypeName", 7, &T::GetTypeName)
            .property(u"AccDbID", 8, &T::GetAccDbID, &T::PutAccDbID)
            .property(u"AccCrID", 9, &T::GetAccCrID, &T::PutAccCrID)
            .property(u"Price", 10, &T::GetPrice, &T::PutPrice)
            .property(u"Qty", 11, &T::GetQty, &T::PutQty)
            .readOnly(u"Operation", 12, &T::GetOperationDisp)
            .readOnly(u"Entity", 16, &T::GetEntity)
            .readOnly(u"AgToBind", 13, &T::GetAgToBind)
            .readOnly(u"AgFromBind", 14, &T::GetAgFromBind)
            .readOnly(u"EntBind", 15, &T::GetEntBind)
            .readOnly(u"UnitBind", 17, &T::GetUnitBind)
            .readOnly(u"IsEmpty", 18, &T::GetIsEmpty)
            .readOnly(u"RowNo", 19, &T::GetRowNo)
            .readOnly(u"Unit", 20, &T::GetUnit)
            .property(u"UnitID", 21, &T::GetUnitID, &T::PutUnitID)
            .readOnly(u"Params", 22, &T::GetParamsDisp)
            .readOnly(u"TransCurs", 23, &T::GetTransCurs)
            .readOnly(u"AccDbBind", 24, &T::GetAccDbBind)
            .readOnly(u"AccCrBind", 25, &T::GetAccCrBind)
            .readOnly(u"AgFrom", 26, &T::GetAgFrom)
            .readOnly(u"AgTo", 27, &T::GetAgTo)
            .readOnly(u"AccDb", 28, &T::GetAccDb)
            .readOnly(u"AccCr", 29, &T::GetAccCr)
            .property(u"Date", 30, &T::GetDate, &T::PutDate)
            .readOnly(u"FUnitBind", 31, &T::GetFUnitBind)
            .property(u"Link", 32, &T::GetLink, &T::PutLink)
            .readOnly(u"RowNo2", 33, &T::GetRowNo2)
            .property(u"FUnitID", 34, &T::GetFUnitID, &T::PutFUnitID)
            .readOnly(u"FUnit", 35, &T::GetFUnit)
            .property(u"FQty", 36, &T::GetFQty, &T::PutFQty)
            .property(u"SeriesID", 37, &T::GetSeriesID, &T::PutSeriesID)
            .readOnly(u"Series", 38, &T::GetSeries)
            .property(u"ParentDocID", 39, &T::GetParentDocID, &T::PutParentDocID)
            .readOnly(u"SeriesBind", 40, &T::GetSeriesBind)
            .readOnly(u"TransNo", 41, &T::GetTransNo)
            .method(u"Clear", 42, &T::Clear)
            .method(u"ShowExtra", 43, &T::ShowExtra, {u"Pages"})
            .optional(1)
            .method(u"Touch", 44, &T::Touch)
            .readOnly(u"MiscBind", 45, &T::GetMiscBind, {u"MscNo", u"Flags"})
            .optional(1)
            .property(u"MiscID", 46, &T::GetMiscID, &T::PutMiscID, {u"No"})
            .readOnly(u"Misc", 47, &T::GetMisc, {u"No"})
            .readOnly(u"TransTax", 48, &T::GetTransTax, {u"TaxID"})
            .property(u"Tag", 49, &T::GetTag, &T::PutTag);
        return m;
    }();
    return map;
}

// ---- CTransactionList -----------------------------------------------------------------------------

CTransactionList::CTransactionList(COperation* op) : m_op(op)
{
    EnableAutomation();
}

CTransactionList::~CTransactionList()
{
    ReleaseRows();
}

// Does not return null: a missing slot is created. Asking an empty list for index 4 makes five
// slots, of which only the last gets a row. Methods that merely read therefore go through m_rows
// and test for null.
CTransaction* CTransactionList::GetRow(long index)
{
    if (index < 0)
        ThrowInvalidArgument();
    if (size_t(index) >= m_rows.size())
        m_rows.resize(size_t(index) + 1, nullptr);
    if (!m_rows[size_t(index)])
        m_rows[size_t(index)] = new CTransaction(this);
    return m_rows[size_t(index)];
}

long CTransactionList::IndexOf(const CTransaction* row) const
{
    auto it = std::find(m_rows.begin(), m_rows.end(), row);
    return it == m_rows.end() ? -1 : long(it - m_rows.begin());
}

CTransaction* CTransactionList::PrevRow(const CTransaction* row) const
{
    const long i = IndexOf(row);
    // Null for the first row and for a row not in this list, and also when the slot above has not
    // been addressed yet.
    return i > 0 ? m_rows[size_t(i - 1)] : nullptr;
}

// Counts by content up to the last row that is not blank, gaps included: with only slots 0 and 2
// filled the answer is 3. GetRows goes by the used flag instead.
long CTransactionList::UsedRows() const
{
    for (long i = SlotCount(); i > 0; --i)
        if (m_rows[size_t(i - 1)] && !m_rows[size_t(i - 1)]->IsBlank())
            return i;
    return 0;
}

// Each bit of m_inherit lets one group of values pass down: a mask of 0x6 copies just the two
// accounts. Accounts, agents and the item are taken only where the row has none yet, whereas the
// currency and misc links replace what is there. Fields are written directly, so no state check or
// change bit results.
void CTransactionList::InheritRow(long index, CTransaction* row)
{
    if (index <= 0 || index > SlotCount() || !m_rows[size_t(index - 1)])
        return;
    const CTransaction& prev = *m_rows[size_t(index - 1)];
    if ((m_inherit & 0x2) && !row->m_accDb)
        row->m_accDb = prev.m_accDb;
    if ((m_inherit & 0x4) && !row->m_accCr)
        row->m_accCr = prev.m_accCr;
    if ((m_inherit & 0x8) && !row->m_agTo)
        row->m_agTo = prev.m_agTo;
    if ((m_inherit & 0x10) && !row->m_agFrom)
        row->m_agFrom = prev.m_agFrom;
    if (m_inherit & 0x20) {
        row->m_curId = prev.m_curId;
        row->m_rate = prev.m_rate;
        row->m_curSum = row->m_curAmount = COleCurrency();
        // The currency parts come with their rates; the sums start at zero.
        if (prev.m_curs && row->GetCurrencies()) {
            row->m_curs->CopyFrom(*prev.m_curs);
            row->m_curs->Renew();
            row->m_curs->ClearAmounts();
        }
    }
    // The item passes down together with both units, since a derived unit is looked up among the
    // units of its item.
    if ((m_inherit & 0x40) && !row->m_entity) {
        row->m_entity = prev.m_entity;
        row->m_unit = prev.m_unit;
        row->m_funit = prev.m_funit;
    }
    // Taken again without const, because reading the misc links and taxes may first have to create
    // and load them in the row above.
    CTransaction& source = *m_rows[size_t(index - 1)];
    if (m_inherit & 0x80) {
        // The misc map is taken whole; a new row stores the links as its own.
        if (source.m_misc || source.m_id) {
            row->m_misc = std::make_unique<CTransMisc>(source.GetMiscMap());
            if (row->m_id == 0)
                row->m_misc->Renew();
        } else {
            row->m_misc.reset();
        }
    }
    if ((m_inherit & 0x100) && (source.m_taxes || source.m_id)) {
        // GetTaxes does not load, so without this call the links of a stored row would be missing
        // from the copy.
        source.GetTaxes().Load();
        row->GetTaxes().CopyFrom(source.GetTaxes());
        if (row->m_id == 0)
            row->m_taxes->Renew();
    }
}

// The common step behind the deleting methods; it checks no state and ignores an index out of
// range. The id of a stored row is noted for the operation before the row goes, and the slots
// below move up by one: deleting index 1 of four turns 2 and 3 into 1 and 2.
void CTransactionList::DeleteRowAt(long index)
{
    if (index < 0 || index >= SlotCount())
        return;
    CTransaction* row = m_rows[size_t(index)];
    bool wasUsed = false;
    if (row) {
        wasUsed = row->IsUsed();
        if (row->m_id && m_op)
            m_op->m_deletedRows.insert(row->m_id);
        // A script may still hold the row, so it is cut off from the list before the release and
        // then acts as a row without an operation.
        row->m_list = nullptr;
        row->ExternalRelease();
    }
    m_rows.erase(m_rows.begin() + index);
    // These rows now have other numbers and need saving. Empty ones are passed over.
    for (size_t i = size_t(index); i < m_rows.size(); ++i)
        if (m_rows[i] && !m_rows[i]->IsEmptyRow())
            m_rows[i]->MarkModified();
    if (wasUsed && m_op)
        m_op->SetModified(true);
}

void CTransactionList::DropUnused()
{
    // Goes from the end, so that an erased slot does not shift those still to be visited.
    for (long i = SlotCount() - 1; i >= 0; --i)
        if (!m_rows[size_t(i)] || !m_rows[size_t(i)]->IsUsed())
            DeleteRowAt(i);
}

void CTransactionList::ClearRows()
{
    // The ids are collected first, because a row may be gone once ReleaseRows has let go of it.
    for (CTransaction* row : m_rows)
        if (row && row->m_id && m_op)
            m_op->m_deletedRows.insert(row->m_id);
    ReleaseRows();
}

// Records no deletions, so destroying the list leaves the stored rows in the book. The vector is
// swapped out first, and m_rows is thus already empty while the rows are being released.
void CTransactionList::ReleaseRows()
{
    std::vector<CTransaction*> rows;
    rows.swap(m_rows);
    for (CTransaction* row : rows)
        if (row) {
            row->m_list = nullptr;
            row->ExternalRelease();
        }
}

// Copies up to the last row that is not blank and leaves gaps as null slots. Rows already in this
// list beyond that count are not removed, so an exact copy needs an empty list to start with.
void CTransactionList::CopyFrom(const CTransactionList& other)
{
    m_uiLocks = other.m_uiLocks;
    m_inherit = other.m_inherit;
    const long used = other.UsedRows();
    for (long i = 0; i < used; ++i)
        if (other.m_rows[size_t(i)])
            GetRow(i)->CopyFrom(*other.m_rows[size_t(i)]);
}

COleCurrency CTransactionList::SumTotal() const
{
    COleCurrency total;
    for (const CTransaction* row : m_rows)
        if (row)
            total += row->m_sum;
    return total;
}

bool CTransactionList::IsComplete() const
{
    const long used = UsedRowsAtLeastOne();
    for (long i = 0; i < used; ++i) {
        // The count can go beyond the slots of an empty list, hence the bound. A missing row,
        // there or in a gap, makes the list incomplete.
        const CTransaction* row = i < SlotCount() ? m_rows[size_t(i)] : nullptr;
        if (!row || !row->m_accDb || !row->m_accCr)
            return false;
    }
    return true;
}

void CTransactionList::MarkAllModified()
{
    for (CTransaction* row : m_rows)
        if (row)
            row->MarkModified();
}

void CTransactionList::RenewRows(bool usedOnly)
{
    const long count = usedOnly ? UsedRowsAtLeastOne() : SlotCount();
    for (long i = 0; i < count && i < SlotCount(); ++i)
        if (m_rows[size_t(i)]) {
            // Renew does not mark the row itself, so the mark has to follow for the row to be
            // written.
            m_rows[size_t(i)]->Renew();
            m_rows[size_t(i)]->MarkModified();
        }
}

void CTransactionList::SetDateRows(const COleDateTime& date, bool usedOnly)
{
    const long count = usedOnly ? UsedRowsAtLeastOne() : SlotCount();
    for (long i = 0; i < count; ++i) {
        // With usedOnly a gap gets its row created, so that it carries the date too; otherwise
        // null slots are passed over. The date is written past PutDate, and SetDate has made the
        // state check once for the whole list.
        CTransaction* row = usedOnly ? GetRow(i) : m_rows[size_t(i)];
        if (row && (row->m_date.GetStatus() != COleDateTime::valid || !transaction::sameDate(row->m_date, date))) {
            row->m_date = date;
            row->MarkModified();
        }
    }
}

// One check for an action on the whole list, made before any row is touched. PutRows, InsertRow
// and DeleteRow pass rows as true because they change the number of rows, which needs the sfRows
// gate as well. A list without an operation is open to changes.
bool CTransactionList::canChange(unsigned long flag, bool rows) const
{
    if (!m_op)
        return true;
    unsigned long flags = sfEdit | (rows ? static_cast<unsigned long>(sfRows) : 0UL);
    if (!m_op->PassesGates(flags))
        return false;
    if (flag && !extIsStateFlagSet(m_op->m_stateId, flag)) {
        ShowStateRefusal(flag, m_op->m_stateId);
        return false;
    }
    return true;
}

// The last row with the used flag, counted from one, but at least 1 even when the list is empty.
LONG CTransactionList::GetRows()
{
    for (long i = SlotCount(); i > 0; --i)
        if (m_rows[size_t(i - 1)] && m_rows[size_t(i - 1)]->IsUsed())
            return i;
    return 1;
}

void CTransactionList::PutRows(LONG n)
{
    if (n == SlotCount() || !canChange(0, true))
        return;
    if (n < SlotCount()) {
        if (n < 1)
            ThrowAutomationError(AUTO_E_BADREF);
        // Removing from the end means that no remaining row changes its number.
        while (SlotCount() > n)
            DeleteRowAt(SlotCount() - 1);
        return;
    }
    // Goes upwards from the first slot, because each newly used row inherits from the one above,
    // which must be filled by then. Growing from 1 to 3 lets row 2 take from row 1 and then row 3
    // from row 2.
    for (long i = 0; i < n; ++i)
        GetRow(i)->MarkUsed();
}

IDispatch* CTransactionList::GetParent()
{
    return m_op ? m_op->GetIDispatch(true) : nullptr;
}

IDispatch* CTransactionList::GetApplication()
{
    CMainApp* app = extGetMainApp();
    return app ? app->GetIDispatch(true) : nullptr;
}

COleCurrency CTransactionList::GetQty()
{
    COleCurrency total;
    for (CTransaction* row : m_rows)
        if (row)
            total += row->m_qty;
    return total;
}

COleCurrency CTransactionList::GetFQty()
{
    COleCurrency total;
    for (CTransaction* row : m_rows)
        if (row)
            total += row->m_fqty;
    return total;
}

LONG CTransactionList::GetTransNo()
{
    return m_op ? m_op->IndexOfList(this) + 1 : 0;
}

void CTransactionList::applyAccount(bool credit, long id)
{
    if (!canChange(credit ? sfCredit : sfDebit, false))
        return;
    const long used = UsedRowsAtLeastOne();
    // GetRow fills gaps below the count, so they receive the account as well. SetAccount checks
    // the state again for each row and passes over rows that already have this id.
    for (long i = 0; i < used; ++i)
        GetRow(i)->SetAccount(credit, id);
    if (m_op)
        m_op->UpdateState();
}

void CTransactionList::applyAgent(bool giving, long id)
{
    if (!canChange(sfAgents, false))
        return;
    const long used = UsedRowsAtLeastOne();
    for (long i = 0; i < used; ++i)
        GetRow(i)->SetAgent(giving, id);
}

void CTransactionList::ApplyMisc(long no, long id)
{
    if (!canChange(sfMisc, false))
        return;
    const long used = UsedRowsAtLeastOne();
    for (long i = 0; i < used; ++i)
        GetRow(i)->SetMiscID(no, id);
}

void CTransactionList::SetTax(LONG taxId, const QString& addr1)
{
    const long used = UsedRowsAtLeastOne();
    for (long i = 0; i < used; ++i)
        GetRow(i)->GetTaxes().Get(taxId)->PutAddr1(addr1);
}

// The shared loop of SetCur and SetRate. Part numbers count from one, so number 1 is item 0, and a
// smaller number raises an error in either currency mode. The mode test has to stay ahead of the
// loop: in simple mode GetCurrencies gives null, and the loop uses the pointer without testing it.
template <class F>
void CTransactionList::eachCurrencyPart(LONG no, bool onlyWithParts, F&& apply)
{
    if (!canChange(0, false))
        return;
    if (no < 1)
        ThrowAutomationError(AUTO_E_BADREF);
    if (extIsSimpleCurrencyMode())
        return;
    const long used = UsedRowsAtLeastOne();
    for (long i = 0; i < used; ++i) {
        CTransaction* row = GetRow(i);
        CTransCurrencies* curs = row->GetCurrencies();
        curs->EnsureLoaded();
        if (onlyWithParts && curs->IsBlank())
            continue;
        apply(*row, *curs->GetItem(no - 1));
    }
}

// A row in the book's own currency alone stays so: only rows with amounts in currencies take it.
void CTransactionList::SetCur(LONG no, LONG id)
{
    eachCurrencyPart(no, true, [id](CTransaction& row, CTransCurrency& part) {
        part.SetCurrency(id);
        row.UpdateCurrencyFlag();
    });
}

void CTransactionList::SetRate(LONG no, const COleCurrency& rate)
{
    // False lets rows without currency amounts take part, so the rate is put on their part as
    // well.
    eachCurrencyPart(no, false, [&rate](CTransaction&, CTransCurrency& part) { part.PutRate(rate); });
}

void CTransactionList::SetLockRate(bool lock)
{
    if (extIsSimpleCurrencyMode())
        return;
    for (CTransaction* row : m_rows)
        if (row)
            if (CTransCurrencies* curs = row->GetCurrencies())
                curs->PutLockRate(lock); // a row without parts has nothing to lock
}

COleCurrency CTransactionList::GetCurSum(const COleVariant& noArg)
{
    const long no = iCheckOptionalLong(noArg, 1);
    if (no < 1)
        ThrowAutomationError(AUTO_E_BADREF);
    COleCurrency total;
    if (extIsSimpleCurrencyMode())
        return total;
    for (CTransaction* row : m_rows) {
        CTransCurrencies* curs = row ? row->GetCurrencies() : nullptr;
        if (!curs)
            continue;
        curs->EnsureLoaded();
        // The part is read with a bounds test, so a row with fewer parts simply adds nothing to
        // the total.
        if (size_t(no - 1) < curs->m_parts.size() && curs->m_parts[size_t(no - 1)])
            total += curs->m_parts[size_t(no - 1)]->m_sum;
    }
    return total;
}

IDispatch* CTransactionList::GetAgFromBind()
{
    // A binding for the whole list is attached to its first row, which GetRow creates if the list
    // is still empty.
    return NewAgentBind(GetRow(0), true, true);
}
IDispatch* CTransactionList::GetAgToBind()
{
    return NewAgentBind(GetRow(0), false, true);
}
IDispatch* CTransactionList::GetAccDbBind()
{
    return NewAccountBind(GetRow(0), false, true);
}
IDispatch* CTransactionList::GetAccCrBind()
{
    return NewAccountBind(GetRow(0), true, true);
}

IDispatch* CTransactionList::GetMiscBind(LONG no, const COleVariant& flags)
{
    return NewMiscBind(GetRow(0), no, iCheckOptionalLong(flags, 0), true);
}

void CTransactionList::SetAgMCTo()
{
    applyAgent(false, extGetMyCompanyID());
}
void CTransactionList::SetAgMCFrom()
{
    applyAgent(true, extGetMyCompanyID());
}

void CTransactionList::SetEnt(LONG id)
{
    if (!canChange(0, false))
        return;
    const long used = UsedRowsAtLeastOne();
    for (long i = 0; i < used; ++i)
        GetRow(i)->SetEntityId(id);
}

// Drops gaps and rows without an item, from the end so that the indexes still to come hold. If no
// row has an item, the list ends up without slots.
void CTransactionList::Pack()
{
    for (long i = SlotCount() - 1; i >= 0; --i)
        if (!m_rows[size_t(i)] || !m_rows[size_t(i)]->m_entity)
            DeleteRowAt(i);
}

void CTransactionList::DeleteRow(LONG row)
{
    if (!canChange(0, true))
        return;
    if (row < 1 || row > SlotCount())
        ThrowAutomationError(AUTO_E_BADREF);
    DeleteRowAt(row - 1);
    // After this call the list still has a row: deleting the last one puts a new used row in its
    // place.
    if (m_rows.empty())
        GetRow(0)->MarkUsed();
}

void CTransactionList::SetDate(const COleDateTime& date)
{
    if (!canChange(0, false))
        return;
    SetDateRows(date, true);
}

// Returns the number of the new row, or the present count when the change is refused. Inserting at
// 2 into three rows renews the old rows 2 and 3, which become 3 and 4, and returns 2.
LONG CTransactionList::InsertRow(const COleVariant& rowArg)
{
    if (!canChange(0, true))
        return SlotCount();
    const long index = iCheckOptionalLong(rowArg, 0) - 1;
    // An omitted argument gives index -1, and a number past the end is treated the same: the row
    // is appended, so 10 in a list of three gives row 4.
    if (index < 0 || index >= SlotCount()) {
        PutRows(SlotCount() + 1);
        return SlotCount();
    }
    // Rows moving down change their numbers: they are stored anew.
    for (long i = SlotCount() - 1; i >= index; --i)
        if (m_rows[size_t(i)]) {
            m_rows[size_t(i)]->Renew();
            m_rows[size_t(i)]->MarkModified();
        }
    // The slot is opened before the row is made, so that MarkUsed finds the row's final position
    // and inherits from the right neighbour.
    m_rows.insert(m_rows.begin() + index, nullptr);
    GetRow(index)->MarkUsed();
    return index + 1;
}

IDispatch* CTransactionList::GetItem(LONG index)
{
    if (index < 1)
        ThrowAutomationError(AUTO_E_BADREF);
    // Reading a number past the end makes the list longer, because GetRow creates the row.
    return GetRow(index - 1)->GetIDispatch(true);
}

void CTransactionList::SwapRows(LONG row1, LONG row2)
{
    if (row1 < 1 || row1 > SlotCount() || row2 < 1 || row2 > SlotCount())
        ThrowInvalidArgument();
    std::swap(m_rows[size_t(row1 - 1)], m_rows[size_t(row2 - 1)]);
    // All rows from the first to the larger number are stored anew, not just the two: swapping 2
    // and 4 also renews 1 and 3. Gaps in this range get rows.
    for (long i = 0; i < std::max(row1, row2); ++i) {
        CTransaction* row = GetRow(i);
        row->MarkUsed();
        row->Renew();
        row->MarkModified();
    }
}

void CTransactionList::Sort(SHORT field, const COleVariant& flags)
{
    if (field < 1 || field > 4)
        ThrowInvalidArgument();
    m_sortField = field;
    m_sortFlags = iCheckOptionalLong(flags, 0);
    // Strictly less, as the sort requires. Equal rows compare false both ways and keep their
    // order, so a list already in order stays as it is and no row is renewed. The default case can
    // only be field 4, since the range was checked above.
    auto less = [field](const CTransaction* a, const CTransaction* b) {
        switch (field) {
        case 1: return DATE(a->m_date) < DATE(b->m_date);
        case 2: return a->m_sum < b->m_sum;
        case 3: return a->m_price < b->m_price;
        default: return a->m_qty < b->m_qty;
        }
    };
    const std::vector<CTransaction*> before = m_rows;
    // Slots never addressed hold no row: they go last, the rows are ordered before them.
    auto rows = std::stable_partition(m_rows.begin(), m_rows.end(), [](const CTransaction* r) { return r != nullptr; });
    std::stable_sort(m_rows.begin(), rows, less);
    // The book keys rows by their position: a new order is written whole, every row anew.
    if (m_rows != before)
        RenewRows(false);
}

// Hands the rows to call one by one until it returns false. The slot count is tested at each turn
// and the row fetched anew, because the script behind the callback may delete rows during the
// walk.
template <class F>
void CTransactionList::walk(IDispatch* callback, F&& call)
{
    if (!callback)
        ThrowAutomationError(AUTO_E_BADREF);
    const long used = UsedRowsAtLeastOne();
    for (long i = 0; i < used && i < SlotCount(); ++i) {
        CTransaction* row = m_rows[size_t(i)];
        if (row && !call(row))
            return;
    }
}

void CTransactionList::EnumTrans(IDispatch* callback, VARIANT* param)
{
    walk(callback, [&](CTransaction* row) {
        bool more = false;
        VARIANT ref;
        // The script gets the caller's own variant by reference, so what it writes there is seen
        // at the next row and by the caller at the end.
        ref.vt = VT_BYREF | VT_VARIANT;
        ref.pvarVal = param;
        // The walk goes on only while the callback answers true. A failed call stops it like a
        // false answer, without raising an error.
        return transaction::invokeCallback(callback, {transaction::dispatchArg(row->GetIDispatch(false)), ref}, more)
               && more;
    });
}

IDispatch* CTransactionList::FindTrans(IDispatch* callback, const COleVariant& param1, const COleVariant& param2)
{
    CTransaction* found = nullptr;
    walk(callback, [&](CTransaction* row) {
        bool hit = false;
        // The arguments are plain VARIANT copies that free nothing; param1 and param2 keep what
        // they own and outlive the call.
        if (!transaction::invokeCallback(callback, {transaction::dispatchArg(row->GetIDispatch(false)), param1, param2},
                                         hit))
            return false;
        if (hit)
            found = row;
        // The first row answered with true ends the search. A failed call ends it as well, with
        // found still null.
        return !hit;
    });
    return found ? found->GetIDispatch(true) : nullptr;
}

const DispatchMap& CTransactionList::dispatchMap()
{
    // Arranged as in the row's map, with ids that must stay fixed. When the optional argument is
    // left out, the handlers use 0 for Flags and for the Row of InsertRow, which then appends, and
    // 1 for the No of CurSum.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITransactionList"), transaction::IID_ITransactionList);
        using L = CTransactionList;
        DispatchMapBuilder<L>(m)
            .property(u"Rows", 1, &L::GetRows, &L::PutRows)
            .readOnly(u"Parent", 2, &L::GetParent)
            .readOnly(u"Application", 3, &L::GetApplication)
            .readOnly(u"TypeName", 4, &L::GetTypeName)
            .readOnly(u"Sum", 5, &L::GetSum)
            .property(u"Inherit", 6, &L::GetInherit, &L::PutInherit)
            .readOnly(u"Qty", 7, &L::GetQty)
            .readOnly(u"FQty", 8, &L::GetFQty)
            .readOnly(u"AgFromBind", 9, &L::GetAgFromBind)
            .readOnly(u"AgToBind", 10, &L::GetAgToBind)
            .readOnly(u"AccDbBind", 11, &L::GetAccDbBind)
            .readOnly(u"AccCrBind", 12, &L::GetAccCrBind)
            .readOnly(u"TransNo", 13, &L::GetTransNo)
            .method(u"LockUI", 14, &L::LockUI, {u"Flags"})
            .method(u"SetAccDb", 15, &L::SetAccDb, {u"ID"})
            .method(u"SetAccCr", 16, &L::SetAccCr, {u"ID"})
            .method(u"SetAgTo", 17, &L::SetAgTo, {u"ID"})
            .method(u"SetAgFrom", 18, &L::SetAgFrom, {u"ID"})
            .method(u"SetEnt", 19, &L::SetEnt, {u"ID"})
            .method(u"CalcSum", 20, &L::CalcSum, {u"Formula"})
            .method(u"CalcQty", 21, &L::CalcQty, {u"Formula"})
            .method(u"Pack", 22, &L::Pack)
            .method(u"SetMisc", 23, &L::SetMisc, {u"No", u"ID"})
            .method(u"SetCur", 24, &L::SetCur, {u"No", u"ID"})
            .method(u"SetRate", 25, &L::SetRate, {u"No", u"Rate"})
            .method(u"DeleteRow", 26, &L::DeleteRow, {u"Row"})
            .method(u"SetDate", 27, &L::SetDate, {u"Date"})
            .method(u"SetLockRate", 28, &L::SetLockRate, {u"Lock"})
            .method(u"InsertRow", 29, &L::InsertRow, {u"Row"})
            .optional(1)
            .method(u"Clear", 30, &L::ClearMember)
            .method(u"Sort", 31, &L::Sort, {u"Field", u"Flags"})
            .optional(1)
            .readOnly(u"CurSum", 32, &L::GetCurSum, {u"No"})
            .optional(1)
            .readOnly(u"Item", 33, &L::GetItem, {u"Index"})
            .readOnly(u"MiscBind", 34, &L::GetMiscBind, {u"MscNo", u"Flags"})
            .optional(1)
            .method(u"SwapRows", 35, &L::SwapRows, {u"Row1", u"Row2"})
            .method(u"SetTax", 36, &L::SetTax, {u"TaxID", u"Addr1"})
            .method(u"SetAgMCTo", 37, &L::SetAgMCTo)
            .method(u"SetAgMCFrom", 38, &L::SetAgMCFrom)
            .method(u"EnumTrans", 39, &L::EnumTrans, {u"CallbackFunc", u"Param"})
            .method(u"FindTrans", 40, &L::FindTrans, {u"CallbackFunc", u"Param1", u"Param2"})
            .asProperty();
        return m;
    }();
    return map;
}
