/*
 * Loads the facts of one element as of one date on first use, gives them to scripts by name or
 * position, and writes changes to the database under the collection's date. CFacts owns its CFact
 * objects through one reference each. A fact reaches the key, the date and the right it needs for
 * a write through its back pointer, so once detached it can still be read but no longer changed.
 * Refresh only drops the rows, and the next lookup loads them again.
 */
#include "program/items/elementfacts.h"

#include "base/foundation/optionalargs.h"
#include "platform/com/errorinfo.h"
#include "platform/core/safearray.h"
#include "platform/ui/resources.h"
#include "program/items/changerights.h"
#include "program/items/databasevalues.h"
#include "program/items/elementparams.h"
#include "program/items/factlist.h"
#include "program/shell/automationerrors.h"
#include "program/shell/node.h"

#include <cmath>

namespace {

enum : UINT { IDS_FACT_NOT_FOUND = 29111, IDS_FACT_EXISTS = 29112, IDS_FACT_NOT_CREATED = 29113 };
// The descriptions of a fact and of the collection in the type information.
enum : UINT { IDS_FACT_DOC = 49479, IDS_FACTS_DOC = 49480 };

constexpr GUID IID_IFact{0x0f3c1a43, 0x5d2b, 0x4f6e, {0x9a, 0x61, 0x2b, 0x7c, 0x10, 0x4e, 0x55, 0x01}};
constexpr GUID IID_IFacts{0x0f3c1a44, 0x5d2b, 0x4f6e, {0x9a, 0x61, 0x2b, 0x7c, 0x10, 0x4e, 0x55, 0x01}};

COleVariant plain(const COleVariant& value)
{
    // Scripts may pass variables by reference. Changing to the same type without the flag gives a
    // value of its own, so VT_BYREF | VT_I4 becomes VT_I4 and the type tests of the callers see
    // the bare type.
    COleVariant v(value);
    if (v.vt & VT_BYREF)
        v.ChangeType(VARTYPE(v.vt & ~VT_BYREF));
    return v;
}

// A text value as the field held it: up to its first NUL.
void cutAtNul(COleVariant& value)
{
    if (value.vt != VT_BSTR)
        return;
    const QString text = BstrToQString(value.bstrVal);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        value = COleVariant(text.left(nul));
}

} // namespace

bool SameFactDate(const COleDateTime& a, const COleDateTime& b)
{
    if (a.GetStatus() == COleDateTime::null && b.GetStatus() == COleDateTime::null)
        return true;
    // An invalid date equals nothing, not even itself, so a cache compared by it is rebuilt at
    // each request.
    return a.GetStatus() == COleDateTime::valid && b.GetStatus() == COleDateTime::valid && DATE(a) == DATE(b);
}

COleDateTime FactsDateArgument(const COleVariant& date)
{
    // The day is the integer part of a DATE: 45000.75, six in the evening, becomes 45000.0. With
    // the time left in, two calls on one day would give different dates and miss the kept
    // collection.
    if (extIsMissingArgument(date))
        return COleDateTime(std::trunc(DATE(COleDateTime::GetCurrentTime())));
    return COleDateTime(static_cast<const VARIANT&>(date));
}

// ---- CFact --------------------------------------------------------------------------------------

CFact::CFact()
{
    EnableAutomation();
}

const DispatchMap* CFact::GetDispatchMap() const
{
    // Built at the first call and shared by all facts. The numbers are dispatch ids that callers
    // may have bound to, so an existing member must keep its own.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IFact"), IID_IFact);
        m.setDocumentation(CResources::LoadString(IDS_FACT_DOC));
        using F = CFact;
        DispatchMapBuilder<F>(m)
            .readOnly(u"Name", 1, &F::GetName)
            .readOnly(u"ID", 2, &F::GetID)
            .readOnly(u"Type", 3, &F::GetType)
            .property(u"Value", 4, &F::GetValue, &F::SetValue)
            .alias(u"_Value", DISPID_VALUE, 4)
            .property(u"Value2", 5, &F::GetValue2, &F::SetValue2)
            .readOnly(u"Parent", 6, &F::GetParent)
            .readOnly(u"IsNull", 7, &F::GetIsNull)
            .readOnly(u"TypeName", 8, &F::GetTypeName)
            .readOnly(u"ActualDate", 9, &F::GetActualDate)
            .readOnly(u"RefKind", 10, &F::GetRefKind)
            .readOnly(u"RefID", 11, &F::GetRefID)
            .readOnly(u"ValueString", 12, &F::GetValueString)
            .method(u"Clear", 13, &F::Clear)
            .method(u"SetNull", 14, &F::Clear)
            .method(u"BrowseHistory", 15, &F::BrowseHistory)
            .readOnly(u"History", 16, &F::GetHistory);
        return m;
    }();
    return &map;
}

void CFact::SetFromRow(const FACT_INFO& row)
{
    m_id = row.ID;
    m_name = row.Name;
    m_type = short(row.Type);
    m_value = row.Value;
    cutAtNul(m_value);
    m_valueDate = row.Date;
    m_refKind = row.RefKind;
    m_refId = row.RefExtra;
    m_captions = row.Text;
}

QString CFact::GetValueText() const
{
    return ValueTextOf(m_value, m_type, m_refKind, m_refId);
}

IDispatch* CFact::GetParent()
{
    return m_collection ? m_collection->GetIDispatch(true) : nullptr;
}

// Differs from Value for a null fact only: a VT_CY fact without a value reads as zero money here,
// so a script can calculate with it.
COleVariant CFact::GetValue2()
{
    return ZeroOfType(m_value, m_type);
}

// Compares before and after the conversion, so writing the text 5 to a VT_I4 fact that holds 5
// asks for no right and writes nothing. The value in memory follows only when the database took
// the new one.
void CFact::writeValue(const COleVariant& newValue)
{
    if (newValue == m_value)
        return;
    COleVariant value = plain(newValue);
    value.ChangeType(VARTYPE(m_type)); // a value that does not convert raises the conversion error
    // MayChange stands last because it can show a refusal; an unchanged value or a detached fact
    // leaves without a message.
    if (value == m_value || !m_collection || !m_collection->MayChange())
        return;
    FACT_INFO info;
    info.ID = m_id;
    info.Type = (unsigned short)m_type;
    info.Date = m_collection->m_date;
    info.Value = value;
    info.RefKind = m_refKind;
    info.RefExtra = m_refId;
    if (info.DB_Update(m_collection->m_key))
        m_value = value;
}

void CFact::Clear()
{
    if (m_value.vt == VT_NULL || !m_collection || !m_collection->MayChange())
        return;
    FACT_INFO info;
    info.ID = m_id;
    // 1 is the number of VT_NULL, so the type agrees with the null value below and not with
    // m_type.
    info.Type = 1;
    info.Date = m_collection->m_date;
    info.Value = COleVariant::Null();
    if (info.DB_Update(m_collection->m_key))
        m_value = COleVariant::Null();
}

void CFact::BrowseHistory()
{
    if (!m_collection)
        return;
    // A copy, because releasing the cache can destroy the collection that holds the key and this
    // fact with it. Nothing of this object is used after that call.
    const FullElementType key = m_collection->m_key;
    if (BrowseFactHistory(*m_collection, *this, false))
        ReleaseCachedFacts(key);
}

// Returns a two-dimensional array: first index 0 is the date and 1 the value, the second index is
// the history entry. Three entries give bounds 2 by 3, with element (1, 2) the value of the third.
// A detached fact runs no query and gets 2 by 0.
COleVariant CFact::GetHistory()
{
    struct Rows : DBC_FACT_HISTORY {
        std::vector<std::pair<COleDateTime, COleVariant>> pairs;
        void OnRow(COleDateTime& date, COleVariant& value) override
        {
            cutAtNul(value);
            pairs.emplace_back(date, value);
        }
    } rows;
    if (m_collection)
        rows.QueryHistory(m_collection->m_key, m_id, (unsigned short)m_type);
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {ULONG(rows.pairs.size()), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (size_t i = 0; i < rows.pairs.size(); ++i) {
        COleVariant date(rows.pairs[i].first);
        const LONG first[2] = {0, LONG(i)};
        const LONG second[2] = {1, LONG(i)};
        // SafeArrayPutElement stores a copy of the variant, so the local date and the rows may go
        // away afterwards.
        SafeArrayPutElement(array, first, static_cast<VARIANT*>(&date));
        SafeArrayPutElement(array, second, static_cast<VARIANT*>(&rows.pairs[i].second));
    }
    COleVariant result;
    // From here the variant owns the array and destroys it when it is cleared.
    result.vt = VT_ARRAY | VT_VARIANT;
    result.parray = array;
    return result;
}

// ---- CFacts -------------------------------------------------------------------------------------

CFacts::CFacts() : m_date(COleDateTime::GetCurrentTime())
{
    EnableAutomation();
}

// Only remembers what to load. The parent is held as a plain pointer without a reference, so it
// has to outlive the use of Parent.
CFacts::CFacts(const FullElementType& key, const COleDateTime& date, CCmdTarget* parent)
    : m_parent(parent), m_key(key), m_date(date)
{
    EnableAutomation();
}

CFacts::~CFacts()
{
    // Facts that a script still holds are detached here, so none keeps a pointer to the destroyed
    // collection.
    ReleaseAll();
}

const DispatchMap* CFacts::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IFacts"), IID_IFacts);
        m.setDocumentation(CResources::LoadString(IDS_FACTS_DOC));
        using C = CFacts;
        DispatchMapBuilder<C>(m)
            .readOnly(u"Count", 1, &C::GetCount)
            .readOnly(u"IsEmpty", 2, &C::GetIsEmpty)
            .readOnly(u"Parent", 3, &C::GetParent)
            .readOnly(u"TypeName", 4, &C::GetTypeName)
            .method(u"Exists", 5, &C::Exists, {u"Name"})
            .method(u"Refresh", 6, &C::Refresh)
            .method(u"Create", 7, &C::Create, {u"Type", u"Name"})
            .method(u"CreateRef", 8, &C::CreateRef, {u"Name", u"Kind", u"Root"})
            .optional(1)
            .readOnly(u"Item", 9, &C::GetItem, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 9);
        return m;
    }();
    return &map;
}

bool CFacts::MayChange() const
{
    return CanChangeValuesOf(m_key.Type, kDatabaseFacts);
}

void CFacts::ReleaseAll()
{
    // The list is moved out first, so m_facts is already empty should a release lead back into
    // this collection.
    std::vector<CFact*> facts;
    facts.swap(m_facts);
    m_loaded = false;
    for (CFact* f : facts) {
        f->m_collection = nullptr; // a script may keep it, detached and unchanged
        f->ExternalRelease();
    }
}

CFact* CFacts::AddFact()
{
    // The object's first reference belongs to the list until ReleaseAll; the returned pointer is
    // only borrowed.
    auto* f = new CFact;
    f->m_collection = this;
    m_facts.push_back(f);
    return f;
}

void CFacts::Load()
{
    if (m_loaded)
        return;
    // Facts added before the first load are dropped, so the list holds just what the query
    // returns.
    ReleaseAll();
    struct Rows : DBC_FACTS {
        CFacts* facts = nullptr;
        void OnRow(FACT_INFO& row) override { facts->AddFact()->SetFromRow(row); }
    } rows;
    rows.facts = this;
    rows.QueryFacts(m_key, m_date);
    m_loaded = true; // also after a failure, which the library has shown
}

// The match is exact in case, unlike the lookup of parameters, and the first fact of that name
// wins.
CFact* CFacts::FindByName(const QString& name)
{
    Load();
    for (CFact* f : m_facts)
        if (f->m_name == name)
            return f;
    return nullptr;
}

QString CFacts::GetFactString(const QString& name)
{
    CFact* f = FindByName(name);
    return f ? f->GetValueText() : QString();
}

COleVariant CFacts::GetFactValue(const QString& name)
{
    CFact* f = FindByName(name);
    // An unknown name gives VT_EMPTY and a fact without a value VT_NULL, so a caller can tell the
    // two apart.
    return f ? f->m_value : COleVariant();
}

LONG CFacts::GetCount()
{
    Load();
    return LONG(m_facts.size());
}

IDispatch* CFacts::GetParent()
{
    return m_parent ? m_parent->GetIDispatch(true) : nullptr;
}

IDispatch* CFacts::GetItem(const COleVariant& indexArg)
{
    Load();
    const COleVariant index = plain(indexArg);
    // Only these two integer types count as a position, starting at 1: with three facts 0 and 4
    // raise an error. Any other type, a double included, is turned into text and looked up as a
    // name.
    if (index.vt == VT_I2 || index.vt == VT_I4) {
        const long i = index.vt == VT_I2 ? index.iVal : index.lVal;
        if (i < 1 || i > long(m_facts.size()))
            ThrowInvalidArgument();
        // The argument true adds a reference for the caller; the list keeps its own.
        return m_facts[size_t(i - 1)]->GetIDispatch(true);
    }
    const QString name = index.ToString();
    CFact* f = FindByName(name);
    if (!f)
        ThrowNamedError(IDS_FACT_NOT_FOUND, name);
    return f->GetIDispatch(true);
}

// Shared end of Create and CreateRef. A null result means that the right was refused, while a
// duplicate name or a failed creation raises an error.
IDispatch* CFacts::define(short type, const QString& name, long refKind, long refId)
{
    if (FindByName(name))
        ThrowNamedError(IDS_FACT_EXISTS, name);
    if (!MayChange())
        return nullptr;
    FACT_INFO info;
    info.Name = name;
    info.Type = (unsigned short)type;
    info.RefKind = refKind;
    info.RefExtra = refId;
    // The name is created for the element's kind and Extra; the id of the single element is not
    // passed.
    if (info.DB_CreateName(m_key.Type, m_key.Extra) != AddResultAdded)
        ThrowAutomationError(IDS_FACT_NOT_CREATED);
    // The new fact has a name and a type but no value, so IsNull stays true until one is written.
    CFact* f = AddFact();
    f->m_id = info.ID;
    f->m_name = info.Name;
    f->m_type = type;
    f->m_refKind = refKind;
    f->m_refId = refId;
    return f->GetIDispatch(true);
}

IDispatch* CFacts::Create(SHORT type, const QString& name)
{
    Load();
    // These are the five types that ValueTextOf and ZeroOfType handle.
    const bool typeOk = type == VT_I4 || type == VT_R8 || type == VT_CY || type == VT_DATE || type == VT_BSTR;
    if (!typeOk || name.isEmpty() || name.size() > 50)
        ThrowInvalidArgument();
    return define(type, name, 0, 0);
}

IDispatch* CFacts::CreateRef(const QString& name, LONG kind, const COleVariant& root)
{
    Load();
    if (name.isEmpty())
        ThrowInvalidArgument();
    // A reference is kept as the id of its target, hence VT_I4. A name of 300 characters loses its
    // last 45 here, before the duplicate check sees it, and a left-out root becomes 0.
    return define(VT_I4, name.left(255), kind, iCheckOptionalLong(root, 0));
}

void ReleaseCachedFacts(const FullElementType& key)
{
    if (key.Type == etDatabase) {
        ReleaseDatabaseFacts();
        return;
    }
    // Operations keep theirs in the operation cache, which drops them itself.
    if (CElementRegistry::CacheIndex(key.Type) >= 0)
        if (CNode* node = CElementRegistry::FindNode(key.Type, key.ID))
            node->ReleaseFacts();
}
