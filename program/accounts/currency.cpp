/*
 * Holds the currencies of the open book in memory, hands scripts copies of them, looks up and
 * stores their rates, formats amounts and remembers the last choice made in the rate lists.
 * GetCurrency and the searches call Load first, which fills the cache when it is empty. A script
 * changes its own copy; a Save that writes empties the cache, so the next lookup reads the book
 * again. A pointer from GetCurrency belongs to the cache and must not be kept across ReleaseAll.
 * The remembered choice outlives the cache: the period lasts for the run, the rate kind until its
 * book closes.
 */
#include "program/accounts/currency.h"

#include "base/foundation/datetext.h"
#include "base/foundation/optionalargs.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "data/reference/currencies.h"
#include "data/session/bookcaches.h"
#include "data/session/hooks.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "program/accounts/changerights.h"
#include "program/accounts/currencies.h"
#include "program/accounts/ratekinds.h"
#include "program/accounts/refcache.h"
#include "program/shell/automationerrors.h"

namespace {

constexpr GUID IID_ICurrency{0x72c9977b, 0x6a0b, 0x11d3, {0xa0, 0xb6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

struct Cache {
    CRefCache<CCurrencyImpl> records;
    // Kept apart from the records because a book without currencies is loaded too; it must not be
    // read again at each lookup.
    bool loaded = false;
    void clear()
    {
        records.clear();
        loaded = false;
    }
};

Cache& cache()
{
    return extBookState<Cache>();
}

struct Preset {
    // Set once the stored choice has been looked for, even if none was found. SavePreset writes
    // nothing while it is false.
    bool read = false;
    int period = 0;
    long rateKind = 0;
};

// The choice belongs to the run of the program, kept in its context. The kind is a kind of the
// book it was chosen in: when that book closes it is written and the run forgets it, so that the
// next book starts at its own default kind.
Preset& presetOfRun()
{
    return zemState<Preset>();
}

// Made with the book's first use of the choice; its close writes the choice and forgets the kind.
struct PresetClose {
    // Uses presetOfRun, not preset(): the latter would ask for the very book state that is being
    // destroyed. The save must come before the kind is cleared.
    ~PresetClose()
    {
        CCurrencyHash::SavePreset();
        presetOfRun().rateKind = 0;
    }
};

Preset& preset()
{
    // Called for its effect alone: it creates the PresetClose of this book, whose destructor then
    // runs at the book's close.
    extBookState<PresetClose>();
    return presetOfRun();
}

QStringList storedPreset()
{
    return GetUserProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("CurPreset")).split(QLatin1Char(','));
}

// The kind and the day a rate member asks for: the default kind for 0 or a missing kind, today
// for a missing date; the time of day is dropped.
void rateKey(const COleVariant& kindArg, const COleVariant& dateArg, long& kind, COleDateTime& date)
{
    kind = iCheckOptionalLong(kindArg, 0);
    if (kind == 0)
        kind = CRateKindHash::DefaultID();
    // The current time stands only if no date was passed. The trim comes last and so covers both
    // cases: 14:30 of a day, given or current, becomes that day, and the comparison in GetRate
    // works by whole days.
    date = COleDateTime::GetCurrentTime();
    extCheckOptionalDate(dateArg, date);
    extTrimTime(date);
}

} // namespace

// ---- CCurrencyImpl --------------------------------------------------------------------------

CCurrencyImpl::CCurrencyImpl() : m_pattern(CCrcPattern::DefaultCode)
{
    EnableAutomation();
}

CCurrencyImpl::CCurrencyImpl(const CCurrencyImpl& other)
    : m_id(other.m_id), m_fullName(other.m_fullName), m_shortName(other.m_shortName), m_code(other.m_code),
      m_denom(other.m_denom), m_inWords(other.m_inWords), m_flags(other.m_flags), m_pattern(other.m_pattern)
{
    // The base class is not copied but constructed anew, so automation has to be enabled for the
    // copy as well.
    EnableAutomation();
}

const DispatchMap* CCurrencyImpl::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ICurrency"), IID_ICurrency);
        using C = CCurrencyImpl;
        // optional(2) lets a script leave out RateID and Date, which rateKey then fills in; the
        // Value of SetRate stays required.
        DispatchMapBuilder<C>(m)
            .property(u"ShortName", 1, &C::GetShortName, &C::SetShortName)
            .property(u"FullName", 2, &C::GetFullName, &C::SetFullName)
            .readOnly(u"ID", 3, &C::GetID)
            .property(u"Code", 4, &C::GetCode, &C::SetCode)
            .property(u"Modified", 5, &C::GetModified, &C::SetModified)
            .property(u"ReverseRate", 6, &C::GetReverseRate, &C::SetReverseRate)
            .property(u"Denom", 7, &C::GetDenom, &C::SetDenom)
            .method(u"Save", 8, &C::Save)
            .method(u"GetRate", 9, &C::GetRate, {u"RateID", u"Date"})
            .optional(2)
            .method(u"SetRate", 10, &C::SetRate, {u"Value", u"RateID", u"Date"})
            .optional(2);
        return m;
    }();
    return &map;
}

void CCurrencyImpl::SetFromInfo(const CURRENCY_INFO& info)
{
    m_id = info.ID;
    m_fullName = info.FullName;
    m_shortName = info.ShortName;
    m_inWords = info.InWords;
    m_denom = info.Denom;
    m_code = info.Code;
    m_flags = info.Flags;
    m_pattern = info.Pattern ? info.Pattern : CCrcPattern::DefaultCode;
    // Fields just read from the book, or just written to it, hold nothing to save.
    m_marks = 0;
}

void CCurrencyImpl::SetShortName(const QString& text)
{
    // Setting an equal text leaves the marks alone, so a later Save does not write for nothing.
    if (text != m_shortName)
        m_shortName = text, m_marks |= MarkModified;
}

void CCurrencyImpl::SetFullName(const QString& text)
{
    if (text != m_fullName)
        m_fullName = text, m_marks |= MarkModified;
}

void CCurrencyImpl::SetCode(const QString& text)
{
    if (text != m_code)
        m_code = text, m_marks |= MarkModified | MarkCodeChanged;
}

void CCurrencyImpl::SetModified(bool on)
{
    // Clears or sets one bit only: marks 3 (modified, code changed) become 2. After a script sets
    // Modified to false, Save returns true without writing.
    m_marks = on ? m_marks | MarkModified : m_marks & ~long(MarkModified);
}

void CCurrencyImpl::SetReverseRate(bool on)
{
    if (on == IsReverse())
        return;
    m_flags = on ? m_flags | ReverseRateFlag : m_flags & ~long(ReverseRateFlag);
    m_marks |= MarkModified;
}

void CCurrencyImpl::SetDenom(LONG denom)
{
    // The equal value is let through before the check, so a script may assign back a denomination
    // from the book that is not among the five allowed ones.
    if (denom == m_denom)
        return;
    if (denom != 1 && denom != 10 && denom != 100 && denom != 1000 && denom != 10000)
        ThrowInvalidArgument();
    m_denom = denom;
    m_marks |= MarkModified;
}

bool CCurrencyImpl::Save()
{
    // Comes before the test of rights: saving an unchanged currency succeeds even in a read-only
    // book.
    if (!(m_marks & MarkModified))
        return true;
    if (!CanChangeReference(kRightCurrencies))
        return false;
    // The object keeps what the book keeps: its texts are cut to the record's widths.
    m_code = m_code.left(3);
    m_shortName = m_shortName.left(8);
    m_fullName = m_fullName.left(255);
    m_inWords = m_inWords.left(255);
    CURRENCY_INFO info;
    info.ID = m_id;
    info.Code = m_code;
    info.ShortName = m_shortName;
    info.FullName = m_fullName;
    info.InWords = m_inWords;
    // Only the reverse bit is written; other bits of m_flags are dropped from the record.
    info.Flags = m_flags & ReverseRateFlag;
    info.Denom = m_denom;
    info.Pattern = m_pattern;
    if (!info.DB_Save())
        return false;
    // A new currency had id 0 and takes the id given by the book, so that a second Save writes the
    // same record.
    m_id = info.ID;
    m_marks = 0;
    CCurrencyHash::ReleaseAll();
    return true;
}

COleCurrency CCurrencyImpl::GetRate(const COleVariant& kindArg, const COleVariant& dateArg)
{
    long kind = 0;
    COleDateTime date;
    rateKey(kindArg, dateArg, kind, date);
    // Answers a repeated question from memory. The status is compared as well, so that two dates
    // of equal value but different status do not share a rate.
    if (m_rate.valid && m_rate.kind == kind && m_rate.date == date && m_rate.date.GetStatus() == date.GetStatus())
        return m_rate.rate;
    COleDateTime asked = date;
    const COleCurrency rate = CURRENCY_INFO::DB_GetRate(m_id, kind, asked);
    m_rate = {true, kind, asked, rate};
    return rate;
}

void CCurrencyImpl::SetRate(const COleCurrency& value, const COleVariant& kindArg, const COleVariant& dateArg)
{
    long kind = 0;
    COleDateTime date;
    rateKey(kindArg, dateArg, kind, date);
    if (!CanChangeReference(kRightCurrencies))
        return;
    // The call gets copies of the rate and the day, so the memo below holds what the script
    // passed, whatever the call does to its arguments.
    COleCurrency rate = value;
    COleDateTime day = date;
    CURRENCY_INFO::DB_SetRate(m_id, kind, day, rate);
    // Kept even when the book refused it: this object's next GetRate of the day answers it.
    m_rate = {true, kind, date, value};
}

// ---- CCurrencyHash ----------------------------------------------------------------------------

void CCurrencyHash::Load()
{
    Cache& c = cache();
    if (c.loaded)
        return;
    CDbWaitCursor wait;
    c.loaded = true; // also keeps a call made while reading from reading again
    struct Rows : DBC_CURRENCY_QUERY {
        void OnRow(CURRENCY_INFO& row) override
        {
            auto* record = new CCurrencyImpl;
            record->SetFromInfo(row);
            // Goes through cache() because a local struct cannot use the function's variable c.
            // The record is stored under its id, the key that Lookup uses.
            cache().records.put(row.ID, record);
        }
    } rows;
    if (!rows.LoadAll())
        c.clear(); // reported; the next call reads again
}

bool CCurrencyHash::Lookup(long id, CCurrencyImpl*& record)
{
    record = cache().records.find(id);
    return record != nullptr;
}

CCurrencyImpl* CCurrencyHash::GetCurrency(long id)
{
    Load();
    CCurrencyImpl* record = nullptr;
    Lookup(id, record);
    return record;
}

// Matches any part of the name, so "us" finds "RUS" if that record comes before "USD". An empty
// text means the base currency and never reaches the loop.
long CCurrencyHash::FindByCode(const QString& text, int mode)
{
    if (text.isEmpty())
        return kBaseCurrency;
    const QString wanted = text.toLower();
    Load();
    for (const auto& [id, record] : cache().records.entries()) {
        if ((mode == 2 ? record->m_code : record->m_shortName).toLower().contains(wanted))
            return id;
    }
    return 0;
}

IDispatch* CCurrencyHash::GetDispatch(CCurrencyImpl* record)
{
    if (!record)
        return nullptr;
    // The copy keeps a script's changes away from the cached record that the rest of the program
    // reads.
    return (new CCurrencyImpl(*record))->GetIDispatch(false);
}

IDispatch* CCurrencyHash::CreateCollection()
{
    std::vector<LONG> ids;
    CollectIDs(ids);
    return (new CCurrencies(std::move(ids)))->GetIDispatch(false);
}

void CCurrencyHash::CollectIDs(std::vector<LONG>& ids)
{
    Load();
    // Appends to the vector without clearing it; the caller passes an empty one if it wants the
    // currencies alone.
    for (const auto& entry : cache().records.entries())
        ids.push_back(entry.first);
}

COleCurrency CCurrencyHash::GetCurrentRate(CCurrencyImpl* record)
{
    // Two missing arguments lead rateKey to the default kind and today. The answer stays in the
    // memo of the record passed in.
    return record ? record->GetRate(COleVariant::Missing(), COleVariant::Missing()) : COleCurrency();
}

QString CCurrencyHash::FormatShortAndCode(CCurrencyImpl* record)
{
    if (!record)
        return QStringLiteral("??? [???]");
    return QStringLiteral("%1 [%2]").arg(record->m_shortName, record->m_code);
}

QString CCurrencyHash::FormatAmount(const COleCurrency& amount, CCurrencyImpl* record, bool forEditor)
{
    // The editor's form comes first and ignores the currency's own pattern. Without a record the
    // amount is shown by the program's sum option.
    if (forEditor)
        return CCrcPattern::FormatForEditor(amount);
    if (!record)
        return extFormatSum(amount, false);
    return CCrcPattern(record->m_pattern).Format(amount);
}

QString CCurrencyHash::format(long id, const COleCurrency& amount, bool forEditor, bool price)
{
    // The books' own currency always follows the program's sum and price options.
    if (id == kBaseCurrency)
        return price ? extFormatPrice(amount, forEditor) : extFormatSum(amount, forEditor);
    // For other currencies the price flag plays no part: sums and prices both follow the
    // currency's pattern. Id 0 or an unknown id leaves the record null, which FormatAmount
    // accepts.
    CCurrencyImpl* record = id ? GetCurrency(id) : nullptr;
    return FormatAmount(amount, record, forEditor);
}

QString CCurrencyHash::FormatSum(long id, const COleCurrency& amount, bool forEditor)
{
    return format(id, amount, forEditor, false);
}

QString CCurrencyHash::FormatPrice(long id, const COleCurrency& amount, bool forEditor)
{
    return format(id, amount, forEditor, true);
}

void CCurrencyHash::ReleaseAll()
{
    cache().clear();
}

bool CCurrencyHash::IsLoaded()
{
    return cache().loaded;
}

void CCurrencyHash::LoadPreset()
{
    Preset& p = preset();
    if (p.read)
        return;
    // Set before parsing, so an absent or incomplete entry is not looked up again and leaves the
    // zeros. The text "3,12" gives period 3 and kind 12. As the mark stays set when a book closes,
    // the next book does not take over the old kind from the profile.
    p.read = true;
    const QStringList parts = storedPreset();
    if (parts.size() < 2)
        return;
    p.period = parts[0].trimmed().toInt();
    p.rateKind = parts[1].trimmed().toLong();
}

void CCurrencyHash::SavePreset()
{
    const Preset& p = presetOfRun();
    // A run that never read the stored choice has none of its own: writing its zeros would
    // throw away the one the user made in an earlier run.
    if (!p.read)
        return;
    // No kind since its book closed: the one written then stays for the next run.
    long kind = p.rateKind;
    // With period 2, no kind and a stored "3,12", the text written is "2,12".
    if (const QStringList parts = storedPreset(); !kind && parts.size() >= 2)
        kind = parts[1].trimmed().toLong();
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("CurPreset"),
                                        QStringLiteral("%1,%2").arg(p.period).arg(kind));
}

void CCurrencyHash::EndPresetRun()
{
    SavePreset();
    // Clears the read mark too, which is what makes the next LoadPreset go to the profile.
    preset() = Preset();
}

int CCurrencyHash::PresetPeriod()
{
    return preset().period;
}

long CCurrencyHash::PresetRateKind()
{
    return preset().rateKind;
}

void CCurrencyHash::SetPreset(int period, long rateKind)
{
    // Loading first sets the read mark, without which SavePreset would skip this choice; it also
    // keeps a later LoadPreset from overwriting it.
    LoadPreset();
    preset().period = period;
    preset().rateKind = rateKind;
}
