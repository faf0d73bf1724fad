/*
 * Gives scripts a list of currency ids that they can count, index, enumerate, sort, search and add
 * to. The list holds ids only: each item is looked up in CCurrencyHash when asked for and handed
 * out as a copy. Sort reorders this list alone, and Create writes to the book and empties the
 * shared cache without adding to the list. The two search helpers at the top serve Find and are
 * open to other collections.
 */
#include "program/accounts/currencies.h"

#include "base/foundation/optionalargs.h"
#include "data/reference/currencies.h"
#include "program/accounts/appobjects.h"
#include "program/accounts/changerights.h"
#include "program/accounts/currency.h"
#include "program/accounts/sortids.h"
#include "program/shell/automationerrors.h"

namespace {

constexpr GUID IID_ICurrencies{0xfad0b079, 0x705e, 0x11d3, {0xa0, 0xc1, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// Null both for id 0 and for an id that the book no longer has, since GetDispatch answers null for
// a null record.
IDispatch* copyOf(LONG id)
{
    if (id == 0)
        return nullptr;
    return CCurrencyHash::GetDispatch(CCurrencyHash::GetCurrency(id));
}

} // namespace

QString CollectionSearchText(const COleVariant& value)
{
    if (value.vt == VT_ERROR || value.vt == VT_EMPTY || value.vt == VT_NULL)
        return QString();
    try {
        // ChangeType converts in place, so it works on a copy. A number is searched by its digits:
        // 840 becomes the text "840".
        COleVariant v(value);
        v.ChangeType(VT_BSTR);
        return BstrToQString(v.bstrVal);
    } catch (...) {
        return QString(); // a value that does not convert searches for the empty text
    }
}

// The caller must pass the text upper-cased already; only the field is converted here. For the
// field "Usd" and the text "US", like 1 and like 0 match and like 2 does not.
bool CollectionFieldMatches(const QString& field, const QString& upperText, long like)
{
    const QString value = field.toUpper();
    return like == 1 ? value.startsWith(upperText) : like == 2 ? value == upperText : value.contains(upperText);
}

IDispatch* CEnumCurrencies::GetElementDispatch(LONG id)
{
    return copyOf(id);
}

CCurrencies::CCurrencies(std::vector<LONG> ids) : m_ids(std::move(ids))
{
    EnableAutomation();
}

const DispatchMap* CCurrencies::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CCurrencies::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ICurrencies"), IID_ICurrencies);
        using C = CCurrencies;
        // Early-bound callers keep these numbers, so a member must not be renumbered. optional(n)
        // frees the last n arguments: Flags of Sort, Mode and Like of Find.
        DispatchMapBuilder<C>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &C::NewEnum)
            .readOnly(u"Count", 1, &C::GetCount)
            .readOnly(u"Parent", 2, &C::GetParent)
            .readOnly(u"Application", 3, &C::GetApplication)
            .readOnly(u"TypeName", 4, &C::GetTypeName)
            .method(u"Create", 5, &C::Create, {u"ShortName"})
            .method(u"Sort", 6, &C::Sort, {u"Field", u"Flags"})
            .optional(1)
            .readOnly(u"Item", 7, &C::GetItem, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 7)
            .method(u"Find", 8, &C::Find, {u"Text", u"Mode", u"Like"})
            .optional(2);
        return m;
    }();
    return map;
}

IUnknown* CCurrencies::NewEnum()
{
    auto* e = new CEnumCurrencies;
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

IDispatch* CCurrencies::GetParent()
{
    return WorkareaDispatch();
}

IDispatch* CCurrencies::GetApplication()
{
    return ApplicationDispatch();
}

// An empty name throws, while a missing right or a failed write gives null, so a script has to
// test the result.
IDispatch* CCurrencies::Create(const QString& shortName)
{
    if (shortName.isEmpty())
        ThrowInvalidArgument();
    if (!CanChangeReference(kRightCurrencies))
        return nullptr;
    CURRENCY_INFO info;
    info.ShortName = shortName.left(8);
    info.Denom = 1;
    if (!info.DB_Save() || info.ID == 0)
        return nullptr;
    // The cache reads the new currency with the others; this list keeps the ids it was made with.
    CCurrencyHash::ReleaseAll();
    return copyOf(info.ID);
}

void CCurrencies::Sort(SHORT field, const COleVariant& flagsArg)
{
    // 1 sorts by full name, 2 by short name, 3 by code and 4 by id. Bit 1 of the flags compares
    // the texts upper-cased, so that case does not count; it has no effect on ids.
    if (field < 1 || field > 4)
        ThrowInvalidArgument();
    m_sortField = field;
    m_sortFlags = iCheckOptionalLong(flagsArg, 0);
    const bool upper = m_sortFlags & 1;
    const auto key = [&](CCurrencyImpl* c) {
        const QString& text = field == 1 ? c->m_fullName : field == 2 ? c->m_shortName : c->m_code;
        return upper ? text.toUpper() : text;
    };
    SortIds<LONG>(m_ids, [&](LONG a, LONG b) {
        CCurrencyImpl* x = CCurrencyHash::GetCurrency(a);
        CCurrencyImpl* y = CCurrencyHash::GetCurrency(b);
        if (!x || !y)
            return false;
        if (field == 4)
            return a < b;
        return key(x).compare(key(y)) < 0;
    });
}

IDispatch* CCurrencies::GetItem(LONG index)
{
    // Scripts count from 1: index 1 reads m_ids[0], while 0 and Count + 1 throw.
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    return copyOf(m_ids[size_t(index - 1)]);
}

// Returns the id of the first match in the list's present order, not its position, and 0 for none.
// Mode 1 searches the short name, 2 the full name and anything else the code;
// CCurrencyHash::FindByCode numbers its modes differently. With the text left out and like 0, the
// first currency matches.
LONG CCurrencies::Find(const COleVariant& textArg, const COleVariant& modeArg, const COleVariant& likeArg)
{
    const QString text = CollectionSearchText(textArg).toUpper();
    const long mode = iCheckOptionalLong(modeArg, 0);
    const long like = iCheckOptionalLong(likeArg, 0);
    for (LONG id : m_ids) {
        CCurrencyImpl* c = CCurrencyHash::GetCurrency(id);
        const QString field = !c          ? QStringLiteral("???")
                              : mode == 1 ? c->m_shortName
                              : mode == 2 ? c->m_fullName
                                          : c->m_code;
        if (CollectionFieldMatches(field, text, like))
            return id;
    }
    return 0;
}
