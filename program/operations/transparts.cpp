/*
 * Holds what hangs off one transaction row: misc analytics by number, tax items by tax id and
 * currency amounts by part number, plus the dialog for the single currency of simple-currency
 * mode. Each set is read from the book by the stored row's id, edited in memory, and its SaveTo
 * adds to the row's record the entries that are changed or have id 0. Tax items and currency parts
 * are script objects that point back at their row and mark it modified; a set cuts that link
 * before it lets them go. A currency part also keeps its sum, price and rate in step with the
 * row's sum and quantity, and its rate lock decides whether the rate or the row's sum gives way.
 */
#include "program/operations/transparts.h"

#include "base/automation/currencyops.h"
#include "base/foundation/optionalargs.h"
#include "base/ui/appdata.h"
#include "data/journal/journal.h"
#include "data/journal/taxes.h"
#include "data/operations/store.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/accounts/simplecurrency.h"
#include "program/operations/bindings.h"
#include "program/operations/operation.h"
#include "program/operations/transaction.h"
#include "program/operations/windowhooks.h"
#include "program/shell/automationerrors.h"

#include <algorithm>

namespace {

// {49A65FE0-9AD6-4F38-BB40-A1B4A69856FF}
constexpr GUID IID_ITransTaxItem{0x49a65fe0, 0x9ad6, 0x4f38, {0xbb, 0x40, 0xa1, 0xb4, 0xa6, 0x98, 0x56, 0xff}};
// {A410AC5D-3735-11D4-A205-0080480180F7}
constexpr GUID IID_ITransCurrency{0xa410ac5d, 0x3735, 0x11d4, {0xa2, 0x05, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {A410AC62-3735-11D4-A205-0080480180F7}
constexpr GUID IID_ITransCurrencies{0xa410ac62, 0x3735, 0x11d4, {0xa2, 0x05, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

enum : UINT { IDS_NO_SUCH_CURRENCY = 29110 };
// The longest address text a tax item sends to the book, in characters; SaveTo cuts longer ones.
constexpr int kTaxTextWidth = 50;

// An empty or null database value reads as a zero amount instead of going through the variant
// conversion.
COleCurrency amountOf(const COleVariant& v)
{
    return v.vt == VT_EMPTY || v.vt == VT_NULL ? COleCurrency() : COleCurrency(static_cast<const VARIANT&>(v));
}

// The status is compared as well as the value, so a null or invalid amount does not pass for a
// valid one and the setters still see a change.
bool same(const COleCurrency& a, const COleCurrency& b)
{
    return a == b && a.GetStatus() == b.GetStatus();
}

} // namespace

// ---- CTransMisc -----------------------------------------------------------------------------------

void CTransMisc::Load(long rowId)
{
    // A row with id 0 has nothing stored. The loaded flag stays false then, so a later call with a
    // real id still reads.
    if (m_loaded || rowId == 0)
        return;
    struct Query : DBC_JRNMISC_QUERY {
        CTransMisc* map;
        void OnRow(TRANSACTION_INFO::TRANS_MISC_INFO& row) override
        {
            // A stored row replaces whatever the map holds under its number, so loading has to
            // come before the first Set. Of two rows with one number the later wins.
            map->m_items[row.MscNo] = CMiscTransItem{row.ID, row.MiscID, row.MscNo, false};
        }
    } query;
    query.map = this;
    // The flag takes the query's result: after a failed read the next Load tries again.
    m_loaded = query.QueryTrans(rowId);
}

// Gives 0 for a number that has no item, the same as for an item whose value was cleared. It does
// not load; the caller must have done so.
long CTransMisc::Lookup(long kind) const
{
    auto it = m_items.find(kind);
    return it == m_items.end() ? 0 : it->second.miscId;
}

// Returns true only when the value changed, which tells the caller whether to mark the row.
bool CTransMisc::Set(long kind, long miscId)
{
    auto it = m_items.find(kind);
    if (it == m_items.end()) {
        // Clearing what was never set makes no item, so the save gets no pointless entry.
        if (miscId == 0)
            return false;
        m_items[kind] = CMiscTransItem{0, miscId, kind, true};
        return true;
    }
    if (it->second.miscId == miscId)
        return false;
    // Setting 0 keeps the item instead of erasing it: with its stored id and the changed flag,
    // SaveTo can still send the cleared value. Erasing it here would leave the book's row as it
    // was.
    it->second.miscId = miscId;
    it->second.changed = true;
    return true;
}

bool CTransMisc::IsBlank() const
{
    for (const auto& [kind, item] : m_items)
        if (item.miscId || item.kind)
            return false;
    return true;
}

bool CTransMisc::Uses(long miscId) const
{
    for (const auto& [kind, item] : m_items)
        if (item.miscId == miscId)
            return true;
    return false;
}

// With every id at 0 SaveTo sends all items as new ones, whether changed or not.
void CTransMisc::Renew()
{
    for (auto& [kind, item] : m_items)
        item.id = 0;
}

void CTransMisc::SaveTo(TRANSACTION_INFO& record) const
{
    for (const auto& [kind, item] : m_items)
        if (item.changed || item.id == 0)
            record.Misc.Add(TRANSACTION_INFO::TRANS_MISC_INFO{item.id, item.miscId, item.kind});
}

// ---- CTransTaxItem --------------------------------------------------------------------------------

CTransTaxItem::CTransTaxItem(CTransaction* row) : m_row(row)
{
    EnableAutomation();
}

// The item's own flag is set even after the set has let it go; only then is there no row left to
// mark.
void CTransTaxItem::markChanged()
{
    m_changed = true;
    if (m_row)
        m_row->MarkModified();
}

// Equal text returns early, so writing back the same value does not make the row modified.
void CTransTaxItem::setText(QString& field, const QString& v)
{
    if (field == v)
        return;
    field = v;
    markChanged();
}

void CTransTaxItem::PutSign(LONG v)
{
    if (m_sign == v)
        return;
    m_sign = v;
    markChanged();
}

const DispatchMap* CTransTaxItem::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITransTaxItem"), IID_ITransTaxItem);
        using T = CTransTaxItem;
        DispatchMapBuilder<T>(m)
            .property(u"Addr1", 1, &T::GetAddr1, &T::PutAddr1)
            .property(u"Addr2", 2, &T::GetAddr2, &T::PutAddr2)
            .property(u"Sign", 3, &T::GetSign, &T::PutSign);
        return m;
    }();
    return &map;
}

// ---- CTransTaxes ----------------------------------------------------------------------------------

void CTransTaxes::Load()
{
    // A failed query leaves the flag false and is tried again. A new row (id 0) is not counted as
    // loaded, so its taxes are read once it has an id.
    if (m_loaded || !m_row || m_row->m_id == 0)
        return;
    struct Query : DBC_JRNTAX_QUERY {
        CTransTaxes* taxes;
        void OnRow(const JRN_TAX_INFO& row) override
        {
            auto* item = new CTransTaxItem(taxes->m_row);
            item->m_id = row.ID;
            item->m_taxId = row.TaxID;
            item->m_sign = row.Sign;
            item->m_addr1 = row.Addr1.toQString();
            item->m_addr2 = row.Addr2.toQString();
            // The slot is taken by reference, so a second row for the same tax releases the
            // earlier item and puts the new one in its place without leaking a reference.
            CTransTaxItem*& slot = taxes->m_items[row.TaxID];
            if (slot)
                slot->ExternalRelease();
            slot = item;
        }
    } query;
    query.taxes = this;
    m_loaded = query.QueryTrans(m_row->m_id);
}

CTransTaxItem* CTransTaxes::Get(long taxId)
{
    // Loading comes first: a later load would release the item handed out here and replace it with
    // the stored one.
    Load();
    CTransTaxItem*& item = m_items[taxId];
    if (!item) {
        item = new CTransTaxItem(m_row);
        item->m_taxId = taxId;
    }
    return item;
}

// Unlike Get, adds nothing when the tax is missing. Use it for mere tests, since an item made by
// Get has id 0 and SaveTo would send it.
CTransTaxItem* CTransTaxes::Find(long taxId)
{
    Load();
    const auto it = m_items.find(taxId);
    return it == m_items.end() ? nullptr : it->second;
}

bool CTransTaxes::IsBlank() const
{
    for (const auto& [tax, item] : m_items)
        if (!item->m_addr1.isEmpty() || item->m_sign != 0)
            return false;
    return true;
}

void CTransTaxes::Renew()
{
    for (auto& [tax, item] : m_items)
        item->m_id = 0;
}

// The source must be another object, because this set is emptied first. The ids come along, so the
// copy still names the same stored entries until Renew is called.
void CTransTaxes::CopyFrom(const CTransTaxes& source)
{
    ReleaseAll();
    for (const auto& [tax, s] : source.m_items) {
        auto* item = new CTransTaxItem(m_row);
        item->m_addr1 = s->m_addr1;
        item->m_addr2 = s->m_addr2;
        item->m_sign = s->m_sign;
        item->m_id = s->m_id;
        item->m_changed = s->m_changed;
        item->m_taxId = s->m_taxId;
        m_items[tax] = item;
    }
    // Set last, as ReleaseAll has cleared it. A source that was not loaded leaves the copy
    // unloaded too, and a later Load then reads by this row's own id.
    m_loaded = source.m_loaded;
}

void CTransTaxes::SaveTo(TRANSACTION_INFO& record)
{
    for (auto& [tax, item] : m_items) {
        // Only an item that is both stored and unchanged is passed over; id 0 means the book does
        // not have it yet.
        if (!item->m_changed && item->m_id != 0)
            continue;
        // The cut is made in the item itself, so after a save scripts read the same shortened text
        // that was sent.
        item->m_addr1.truncate(kTaxTextWidth);
        item->m_addr2.truncate(kTaxTextWidth);
        JRN_TAX_INFO info;
        info.ID = item->m_id;
        info.TaxID = item->m_taxId;
        info.Sign = item->m_sign;
        info.Addr1 = item->m_addr1;
        info.Addr2 = item->m_addr2;
        record.Taxes.Add(info);
    }
}

void CTransTaxes::ReleaseAll()
{
    // The map is emptied before the releases, so nothing reached from a release can find an item
    // that is on its way out.
    std::map<long, CTransTaxItem*> items;
    items.swap(m_items);
    for (auto& [tax, item] : items) {
        item->m_row = nullptr; // a script may keep it: it no longer reaches the row
        item->ExternalRelease();
    }
    m_loaded = false;
}

// ---- CTransCurrency -------------------------------------------------------------------------------

CTransCurrency::CTransCurrency(CTransCurrencies* owner, long no) : m_no(no), m_owner(owner)
{
    EnableAutomation();
}

// Null once the set has let the part go; the methods below test for this, since a script may still
// hold the part.
CTransaction* CTransCurrency::Row() const
{
    return m_owner ? m_owner->m_row : nullptr;
}

// The rate lock and the stored id do not count, so a cleared part of a stored row is blank
// although it still has its id.
bool CTransCurrency::IsBlank() const
{
    return !m_rateKindId && !m_curId && m_sum == COleCurrency() && m_price == COleCurrency() && m_rate == COleCurrency();
}

void CTransCurrency::markChanged()
{
    m_changed = true;
    if (CTransaction* row = Row())
        row->MarkModified();
}

// Marking the row used must not copy the previous row's currencies over the part being edited:
// the list's currency inheritance is held back meanwhile.
void CTransCurrency::markUsed()
{
    CTransaction* row = Row();
    if (!row)
        return;
    CTransactionList* list = row->m_list;
    const unsigned long inherit = list ? list->m_inherit : 0;
    if (list)
        list->m_inherit &= ~0x20UL;
    // The whole mask is put back right after this call, so the other inheritance bits work as
    // usual and the currency bit is off only for this one call.
    row->MarkUsed();
    if (list)
        list->m_inherit = inherit;
}

// A part without a row or an operation counts as not locked; its callers test the row themselves.
bool CTransCurrency::recalcLocked() const
{
    const CTransaction* row = Row();
    const COperation* op = row ? row->Operation() : nullptr;
    return op && (op->m_state & kOpLockRecalc);
}

// The rate is quoted for `denom` units of the currency. No currency, an unknown one or a stored 0
// gives 1, so the denominator can always be used as a divisor. With `reverse` the rate counts
// currency per unit of the row's sum instead of the other way round.
void CurrencyDenom(long curId, long& denom, bool& reverse)
{
    denom = 1;
    reverse = false;
    if (CCurrencyImpl* cur = curId ? CCurrencyHash::GetCurrency(curId) : nullptr) {
        denom = cur->m_denom ? cur->m_denom : 1;
        reverse = cur->IsReverse();
    }
}

void CTransCurrency::denomOf(long& d, bool& reverse) const
{
    CurrencyDenom(m_curId, d, reverse);
}

// The part's sum from the row's sum and the rate. With denominator 100 and rate 50, a row sum of
// 500 gives 500 * 100 / 50 = 1000. A reverse currency with denominator 1 and rate 0.04 gives 500 *
// 0.04 / 1 = 20.
void CTransCurrency::sumFromRate()
{
    const CTransaction* row = Row();
    // A zero rate means none was entered: the sum stays as it is, and the division below cannot
    // meet a zero.
    if (!row || recalcLocked() || m_rate == COleCurrency())
        return;
    long d = 1;
    bool reverse = false;
    denomOf(d, reverse);
    const COleCurrency sum =
        reverse ? row->m_sum * m_rate / COleCurrency(d, 0) : row->m_sum * COleCurrency(d, 0) / m_rate;
    if (!same(sum, m_sum)) {
        m_sum = sum;
        markChanged();
        markUsed();
    }
}

void CTransCurrency::priceFromSum()
{
    const CTransaction* row = Row();
    // Without a quantity there is nothing to divide by, and the price keeps its old value.
    if (!row || recalcLocked() || row->m_qty == COleCurrency())
        return;
    const COleCurrency price = m_sum / row->m_qty;
    if (!same(price, m_price)) {
        m_price = price;
        markChanged();
        markUsed();
    }
}

// The rate follows the sums even while recalculation is locked; it is not a change of its own.
void CTransCurrency::rateFromSums()
{
    const CTransaction* row = Row();
    // A part without a sum keeps its rate, so a rate can be entered before the amounts.
    if (!row || m_sum == COleCurrency())
        return;
    long d = 1;
    bool reverse = false;
    denomOf(d, reverse);
    if (reverse)
        m_rate = row->m_sum == COleCurrency() ? COleCurrency() : m_sum * COleCurrency(d, 0) / row->m_sum;
    else
        m_rate = row->m_sum * COleCurrency(d, 0) / m_sum;
}

// With the rate locked the row's sum follows the part, and the other parts follow the row.
void CTransCurrency::rowFollows()
{
    CTransaction* row = Row();
    if (!row || recalcLocked())
        return;
    long d = 1;
    bool reverse = false;
    denomOf(d, reverse);
    COleCurrency sum;
    // The same relation solved for the row: part sum 1000, rate 50 and denominator 100 give 1000 *
    // 50 / 100 = 500. In the reverse case a zero rate gives a zero row sum instead of a division
    // by zero.
    if (reverse)
        sum = m_rate == COleCurrency() ? COleCurrency() : m_sum * COleCurrency(d, 0) / m_rate;
    else
        sum = m_sum * m_rate / COleCurrency(d, 0);
    if (!same(sum, row->m_sum)) {
        row->m_sum = sum;
        row->MarkModified();
    }
    // The quantity is held fixed and the row's price follows its new sum; with no quantity the
    // price is left alone.
    if (row->m_qty != COleCurrency()) {
        const COleCurrency price = row->m_sum / row->m_qty;
        if (!same(price, row->m_price)) {
            row->m_price = price;
            row->MarkModified();
        }
    }
    // This part is left out because it is the source of the new row sum. The others only run
    // RecalcFromRow, which never writes to the row, so the update cannot come back here.
    if (m_owner)
        m_owner->RecalcOthers(m_no);
}

// Called after the part's sum has changed. Three values are tied together, so one must give way:
// the row's sum when the rate is locked, else the rate.
void CTransCurrency::afterAmount()
{
    if (m_lockRate)
        rowFollows();
    else
        rateFromSums();
}

// The order matters: the price is the new sum divided by the quantity.
void CTransCurrency::RecalcFromRow()
{
    sumFromRate();
    priceFromSum();
}

// With row sum 500, quantity 10, an unlocked rate and denominator 1, entering 20 sets the price to
// 2 and the rate to 25; the row's sum stays.
void CTransCurrency::PutSum(const COleCurrency& v)
{
    if (same(v, m_sum))
        return;
    m_sum = v;
    markChanged();
    markUsed();
    // The price is worked out from this part's sum and the row's quantity, neither of which
    // afterAmount changes.
    priceFromSum();
    afterAmount();
}

void CTransCurrency::PutPrice(const COleCurrency& v)
{
    if (same(v, m_price))
        return;
    m_price = v;
    markChanged();
    markUsed();
    const CTransaction* row = Row();
    // While recalculation is locked the price is only stored and the sum stays. Otherwise the sum
    // is quantity times price, which is 0 for a row without a quantity.
    if (row && !recalcLocked()) {
        const COleCurrency sum = row->m_qty * m_price;
        if (!same(sum, m_sum))
            m_sum = sum;
    }
    afterAmount();
}

void CTransCurrency::PutRate(const COleCurrency& v)
{
    if (same(v, m_rate))
        return;
    m_rate = v;
    markChanged();
    markUsed();
    // afterAmount is not used here, since its unlocked branch would work the rate out again and
    // overwrite the one just entered. With row sum 500, part sum 20 and denominator 1, changing
    // the rate from 25 to 50 makes the row 1000 when locked, or the part 10 when not.
    if (m_lockRate) {
        rowFollows();
        return;
    }
    sumFromRate();
    priceFromSum();
}

void CTransCurrency::PutCurID(LONG v)
{
    if (v == m_curId)
        return;
    // Tested before anything is stored, so a refused id leaves the part as it was. Clearing the
    // currency goes through Clear or SetCurrency, which accept 0.
    if (v == 0 || !CCurrencyHash::GetCurrency(v))
        ThrowAutomationError(IDS_NO_SUCH_CURRENCY);
    m_curId = v;
    if (CTransaction* row = Row())
        row->UpdateCurrencyFlag();
    markChanged();
    markUsed();
}

// Takes the id without looking it up, 0 included, and does not mark the row used, both unlike
// PutCurID. No amounts are recalculated.
void CTransCurrency::SetCurrency(long id)
{
    if (id == m_curId)
        return;
    m_curId = id;
    markChanged();
    if (CTransaction* row = Row())
        row->UpdateCurrencyFlag();
}

void CTransCurrency::SetRateKind(long id)
{
    if (id == m_rateKindId)
        return;
    m_rateKindId = id;
    markChanged();
    markUsed();
}

void CTransCurrency::SetRateValue(const COleCurrency& rate)
{
    PutRate(rate);
}

void CTransCurrency::CopyRatesFrom(const CTransCurrency& s)
{
    // The currency is taken before the rate, because afterAmount reads the denominator and
    // direction from the currency the part has by then.
    if (s.m_curId != m_curId) {
        m_curId = s.m_curId;
        markChanged();
        markUsed();
    }
    SetRateKind(s.m_rateKindId);
    if (!same(s.m_rate, m_rate)) {
        m_rate = s.m_rate;
        markChanged();
        markUsed();
        afterAmount();
    }
    if (CTransaction* row = Row())
        row->UpdateCurrencyFlag();
}

IDispatch* CTransCurrency::GetParent()
{
    return m_owner ? m_owner->GetIDispatch(true) : nullptr;
}

IDispatch* CTransCurrency::GetCur()
{
    CCurrencyImpl* cur = m_curId ? CCurrencyHash::GetCurrency(m_curId) : nullptr;
    return cur ? CCurrencyHash::GetDispatch(cur) : nullptr;
}

IDispatch* CTransCurrency::GetCurBind()
{
    return NewCurrencyBind(this);
}

// The stored id is kept, so the save sends the emptied values for the same entry. The rate lock
// stays as well.
void CTransCurrency::Clear()
{
    if (IsBlank())
        return;
    m_sum = m_price = m_rate = COleCurrency();
    m_curId = m_rateKindId = 0;
    markChanged();
    markUsed();
}

bool CTransCurrency::BrowseRate(const COleVariant& rateKind, const COleVariant& dateSelect)
{
    if (m_curId == 0)
        return false;
    RateChoice choice;
    choice.currencyId = m_curId;
    const long kind = iCheckOptionalLong(rateKind, 0);
    // A kind given by the caller wins over the part's own; a missing one or 0 falls back to the
    // part's.
    choice.rateKindId = kind ? kind : m_rateKindId;
    // DateSelect counts from 1; a missing or unknown one keeps the dialog's remembered period.
    const long mode = iCheckOptionalLong(dateSelect, 0) - 1;
    // DateSelect 1 to 6 becomes period 0 to 5. A 7 gives mode 6 and so -1; a missing one gives 0 -
    // 1 = -1, and anything lower is raised to -1.
    choice.period = short(mode > 5 ? -1 : std::max(-1L, mode));
    if (!CRatesDialog::ShowForCurrency(choice))
        return false;
    // PutRate does nothing for an equal rate, so the kind is compared on its own below: choosing
    // another kind with the same rate still counts as a change.
    PutRate(choice.rate);
    if (choice.rateKindId != m_rateKindId) {
        m_rateKindId = choice.rateKindId;
        markChanged();
        markUsed();
    }
    return true;
}

const DispatchMap* CTransCurrency::GetDispatchMap() const
{
    // Built on first use and shared by all parts. Callers may bind to the numbers as well as the
    // names, so a member must keep its number.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITransCurrency"), IID_ITransCurrency);
        using T = CTransCurrency;
        DispatchMapBuilder<T>(m)
            .property(u"Sum", 1, &T::GetSum, &T::PutSum)
            .property(u"Price", 2, &T::GetPrice, &T::PutPrice)
            .readOnly(u"Parent", 3, &T::GetParent)
            .readOnly(u"Cur", 4, &T::GetCur)
            .property(u"CurID", 5, &T::GetCurID, &T::PutCurID)
            .readOnly(u"No", 6, &T::GetNo)
            .readOnly(u"CurBind", 7, &T::GetCurBind)
            .property(u"Rate", 8, &T::GetRate, &T::PutRate)
            .property(u"LockRate", 9, &T::GetLockRate, &T::PutLockRate)
            .property(u"RateKindID", 10, &T::GetRateKindID, &T::PutRateKindID)
            .method(u"Clear", 11, &T::Clear)
            .method(u"BrowseRate", 12, &T::BrowseRate, {u"RateKindID", u"DateSelect"})
            .optional(2);
        return m;
    }();
    return &map;
}

// ---- CTransCurrencies -----------------------------------------------------------------------------

CTransCurrencies::CTransCurrencies(CTransaction* row) : m_row(row)
{
    EnableAutomation();
}

CTransCurrencies::~CTransCurrencies()
{
    ReleaseAll();
}

void CTransCurrencies::EnsureLoaded()
{
    if (m_loaded || extIsSimpleCurrencyMode())
        return;
    // Set before the query and whatever its outcome, unlike the taxes and misc analytics: a failed
    // read is not repeated, and a new row counts as loaded. ReleaseAll is what allows another
    // read.
    m_loaded = true;
    if (!m_row || m_row->m_id == 0)
        return;
    struct Query : DBC_TRANS_CY {
        CTransCurrencies* parts;
        void OnRow(TRANSACTION_INFO::TRANS_CY_INFO& row) override
        {
            // Part numbers start at 1. A lower one would give GetItem a negative index.
            if (row.No < 1)
                return;
            CTransCurrency* part = parts->GetItem(row.No - 1);
            // The fields are written directly, not through the setters, so reading a row neither
            // marks it modified nor starts a recalculation.
            part->m_id = row.ID;
            part->m_curId = row.CurID;
            part->m_rateKindId = row.RateKindID;
            part->m_no = row.No;
            part->m_sum = amountOf(row.Sum);
            part->m_price = amountOf(row.Price);
            part->m_rate = amountOf(row.Rate);
        }
    } query;
    query.parts = this;
    query.QueryTrans(m_row->m_id);
}

// The index is 0-based and must not be negative: -1 would turn into a huge size_t and wrap to a
// resize to 0. On an empty set GetItem(2) makes three slots, the first two null, and a part
// numbered 3. It does not load, as the loading query itself calls it.
CTransCurrency* CTransCurrencies::GetItem(long index)
{
    if (size_t(index) >= m_parts.size())
        m_parts.resize(size_t(index) + 1, nullptr);
    CTransCurrency*& part = m_parts[size_t(index)];
    if (!part)
        part = new CTransCurrency(this, index + 1);
    return part;
}

// Looks only at what is in memory; null slots count as blank.
bool CTransCurrencies::IsBlank() const
{
    for (const CTransCurrency* part : m_parts)
        if (part && !part->IsBlank())
            return false;
    return true;
}

void CTransCurrencies::RecalcAll()
{
    EnsureLoaded();
    for (CTransCurrency* part : m_parts)
        if (part)
            part->RecalcFromRow();
}

void CTransCurrencies::RecalcOthers(long no)
{
    EnsureLoaded();
    for (CTransCurrency* part : m_parts)
        if (part && part->m_no != no)
            part->RecalcFromRow();
}

// Currencies, rate kinds and rates stay, and nothing is marked, so the caller has to mark the row
// if the change is to be saved.
void CTransCurrencies::ClearAmounts()
{
    for (CTransCurrency* part : m_parts)
        if (part)
            part->m_sum = part->m_price = COleCurrency();
}

void CTransCurrencies::Renew()
{
    for (CTransCurrency* part : m_parts)
        if (part)
            part->m_id = 0;
}

// The source must be another object, as this set is emptied first. Stored ids are copied too;
// Renew must follow if the copy is to be saved as new entries.
void CTransCurrencies::CopyFrom(const CTransCurrencies& source)
{
    ReleaseAll();
    for (size_t i = 0; i < source.m_parts.size(); ++i) {
        // A part is made even where the source slot is null, so the copy has no gaps.
        CTransCurrency* part = GetItem(long(i));
        if (const CTransCurrency* s = source.m_parts[i]) {
            part->m_id = s->m_id;
            part->m_curId = s->m_curId;
            part->m_rateKindId = s->m_rateKindId;
            part->m_no = s->m_no;
            part->m_rate = s->m_rate;
            part->m_price = s->m_price;
            part->m_sum = s->m_sum;
            part->m_changed = s->m_changed;
            part->m_lockRate = s->m_lockRate;
        }
    }
    m_loaded = source.m_loaded;
}

void CTransCurrencies::TakeRatesFrom(CTransCurrencies& other)
{
    // The longer set decides, and GetItem fills up the shorter one on either side. Parts here that
    // the other row lacks therefore take a blank currency, kind and rate. Neither set is loaded
    // here; both must be beforehand.
    const size_t count = std::max(m_parts.size(), other.m_parts.size());
    for (size_t i = 0; i < count; ++i) {
        CTransCurrency* from = other.GetItem(long(i));
        GetItem(long(i))->CopyRatesFrom(*from);
    }
}

void CTransCurrencies::SaveTo(TRANSACTION_INFO& record) const
{
    for (const CTransCurrency* part : m_parts) {
        // Null slots were never addressed and have nothing to send.
        if (!part || (!part->m_changed && part->m_id != 0))
            continue;
        TRANSACTION_INFO::TRANS_CY_INFO info;
        info.ID = part->m_id;
        info.CurID = part->m_curId;
        info.RateKindID = part->m_rateKindId;
        info.No = part->m_no;
        info.Sum = COleVariant(part->m_sum);
        info.Price = COleVariant(part->m_price);
        info.Rate = COleVariant(part->m_rate);
        record.Curs.Add(info);
    }
}

void CTransCurrencies::ReleaseAll()
{
    std::vector<CTransCurrency*> parts;
    parts.swap(m_parts);
    for (CTransCurrency* part : parts)
        if (part) {
            // The parts were moved to a local list first, so the set is already empty while they
            // are released.
            part->m_owner = nullptr; // a script may keep it: it no longer reaches the row
            part->ExternalRelease();
        }
    m_loaded = false;
}

// Counts slots, including those that Grow added and nobody has addressed yet.
LONG CTransCurrencies::GetCount()
{
    EnsureLoaded();
    return LONG(m_parts.size());
}

bool CTransCurrencies::GetLockRate()
{
    EnsureLoaded();
    // The first part speaks for the whole set; an empty set or a null first slot reads as
    // unlocked.
    return !m_parts.empty() && m_parts[0] && m_parts[0]->m_lockRate;
}

void CTransCurrencies::PutLockRate(bool v)
{
    EnsureLoaded();
    // GetItem fills null slots so that they get the lock too. An empty set has nowhere to keep it,
    // and parts added later start without it. The lock is not part of what SaveTo sends.
    for (size_t i = 0; i < m_parts.size(); ++i)
        GetItem(long(i))->m_lockRate = v;
}

IDispatch* CTransCurrencies::GetParent()
{
    return m_row ? m_row->GetIDispatch(true) : nullptr;
}

// Only ever enlarges: a smaller or negative size is ignored and no part is dropped. The new slots
// stay null until addressed.
void CTransCurrencies::Grow(LONG size)
{
    EnsureLoaded();
    if (size > 0 && size_t(size) > m_parts.size())
        m_parts.resize(size_t(size), nullptr);
}

void CTransCurrencies::Browse()
{
    if (extIsSimpleCurrencyMode() || !m_row)
        return;
    const auto& browse = extOperationWindows().browseCurrencies;
    // The window is a hook that may not be set; the script then gets an error naming the member.
    if (!browse)
        ThrowUnavailable(QStringLiteral("TransCurrencies.Browse"));
    browse(m_row, false);
    // The window works on the row's parts directly, so the row's currency flag is brought up to
    // date afterwards.
    m_row->UpdateCurrencyFlag();
}

IDispatch* CTransCurrencies::GetItemDisp(LONG index)
{
    EnsureLoaded();
    // Scripts count from 1. An index beyond the end is not an error: GetItem grows the set to it.
    if (index < 1)
        ThrowInvalidArgument();
    return GetItem(index - 1)->GetIDispatch(true);
}

const DispatchMap* CTransCurrencies::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CTransCurrencies::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITransCurrencies"), IID_ITransCurrencies);
        using T = CTransCurrencies;
        // The alias makes Item the default member, so a script can write the index straight after
        // the collection.
        DispatchMapBuilder<T>(m)
            .readOnly(u"Count", 1, &T::GetCount)
            .property(u"LockRate", 2, &T::GetLockRate, &T::PutLockRate)
            .readOnly(u"Parent", 3, &T::GetParent)
            .method(u"Grow", 4, &T::Grow, {u"Size"})
            .method(u"Browse", 5, &T::Browse)
            .readOnly(u"Item", 6, &T::GetItemDisp, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 6);
        return m;
    }();
    return map;
}

// ---- the one currency of simple-currency mode ----------------------------------------------------

bool CTransaction::EditSimpleCurrency()
{
    CSimpleCurrencyDialog dialog;
    dialog.m_nCurrencyID = m_curId;
    dialog.m_sum = m_sum;
    dialog.m_amount = m_curSum;
    // The dialog works on copies of the row's values, so leaving it without OK changes nothing.
    if (dialog.DoModal() != IDOK)
        return false;
    SetSumValue(dialog.m_sum);
    m_rate = dialog.m_rate;
    if (m_curId != dialog.m_nCurrencyID || m_curSum != dialog.m_amount) {
        m_curId = dialog.m_nCurrencyID;
        m_curSum = dialog.m_amount;
        MarkModified();
    }
    return true;
}
