/*
 * Keeps the rate kinds of the open book in one cache and offers them to scripts as automation
 * objects. The first lookup reads the kinds from the book, and later ones use the cache until it
 * is emptied. Setting a property changes only the object and its modified mark; Save writes it to
 * the book and moves the default mark in the cache. A collection holds just the ids it was created
 * with and those it adds itself, and looks up the object when an item is asked for.
 */
#include "program/accounts/ratekinds.h"

#include "data/reference/currencies.h"
#include "data/session/bookcaches.h"
#include "program/accounts/appobjects.h"
#include "program/accounts/changerights.h"
#include "program/accounts/refcache.h"
#include "program/shell/automationerrors.h"
#include "platform/ui/resources.h"

// The objects' descriptions in the type information.
enum : UINT { IDS_RATE_KIND_DOC = 50255, IDS_RATE_KINDS_DOC = 50256 };

namespace ratekinds {

constexpr GUID IID_IRateKind{0x33aa2a27, 0x1916, 0x11d5, {0xa3, 0xa1, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IRateKinds{0x33aa2a2a, 0x1916, 0x11d5, {0xa3, 0xa1, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

struct Cache {
    CRefCache<CRateKind> kinds;
    bool loaded = false;
    // Kept by clear(): a load that finds no default kind keeps the one known before in the same
    // book. Forgotten when the book closes.
    long defaultId = 0;
    void clear()
    {
        kinds.clear();
        loaded = false;
    }
    // The cache takes over the creation reference, so the new object is not released here. An
    // entry with the same id is replaced. A kind that is not the default leaves defaultId alone.
    void put(long id, const QString& name, const QString& memo, bool isDefault)
    {
        auto* kind = new CRateKind;
        kind->m_id = id;
        kind->m_name = name;
        kind->m_memo = memo;
        kind->m_default = isDefault;
        kinds.put(id, kind);
        if (isDefault)
            defaultId = id;
    }
};

Cache& cache()
{
    return extBookState<Cache>();
}

} // namespace ratekinds

// ---- CRateKind ----------------------------------------------------------------------------------

CRateKind::CRateKind()
{
    EnableAutomation();
}

const DispatchMap* CRateKind::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IRateKind"), ratekinds::IID_IRateKind);
        m.setDocumentation(CResources::LoadString(IDS_RATE_KIND_DOC));
        using K = CRateKind;
        DispatchMapBuilder<K>(m)
            .property(u"Name", 1, &K::GetName, &K::SetName)
            .property(u"Memo", 2, &K::GetMemo, &K::SetMemo)
            .property(u"Modified", 3, &K::GetModified, &K::SetModified)
            .property(u"Default", 4, &K::GetDefault, &K::SetDefault)
            .readOnly(u"ID", 5, &K::GetID)
            .method(u"Save", 6, &K::Save);
        return m;
    }();
    return &map;
}

void CRateKind::SetName(const QString& text)
{
    if (text != m_name)
        m_name = text, m_modified = true;
}

void CRateKind::SetMemo(const QString& text)
{
    if (text != m_memo)
        m_memo = text, m_modified = true;
}

// Marks this object only. The other kinds lose their mark when Save succeeds.
void CRateKind::SetDefault(bool on)
{
    if (on != m_default)
        m_default = on, m_modified = true;
}

// An unmodified object counts as saved. The cut texts and the cleared mark reach the object only
// after the book has taken the record, so after a failure the script still has its full values and
// can save again.
bool CRateKind::Save()
{
    if (!m_modified)
        return true;
    if (!CanChangeReference(kRightCurrencies))
        return false;
    RATES_NAME_INFO info;
    info.ID = m_id;
    info.Name = m_name.left(50);
    info.Memo = m_memo.left(255);
    info.Flags = m_default ? 1 : 0;
    if (!info.DB_Save())
        return false;
    m_id = info.ID;
    m_name = m_name.left(50);
    m_memo = m_memo.left(255);
    m_modified = false;
    // A script may still hold an object that the cache has since dropped and read anew. The cached
    // object for the same id then gets the saved values too.
    if (CRateKind* cached = CRateKindHash::Lookup(m_id); cached && cached != this) {
        cached->m_name = m_name;
        cached->m_memo = m_memo;
        cached->m_default = m_default;
        cached->m_modified = m_modified;
    }
    if (m_default) {
        // If kind 3 was the default and kind 7 is saved as default, kind 3 loses its mark and
        // defaultId becomes 7.
        CRateKindHash::SetDefault(m_id);
        ratekinds::cache().defaultId = m_id;
    }
    return true;
}

// ---- CRateKindHash ------------------------------------------------------------------------------

void CRateKindHash::Load()
{
    ratekinds::Cache& c = ratekinds::cache();
    if (c.loaded)
        return;
    c.loaded = true; // also keeps a call made while reading from reading again
    struct Rows : DBC_RATENAME_QUERY {
        void OnRow(RATES_NAME_INFO& row) override { ratekinds::cache().put(row.ID, row.Name, row.Memo, row.Flags & 1); }
    } rows;
    if (!rows.QueryAll())
        c.clear(); // reported; the next call reads again
}

CRateKind* CRateKindHash::Lookup(long id)
{
    Load();
    return ratekinds::cache().kinds.find(id);
}

IDispatch* CRateKindHash::GetRateKind(long id)
{
    CRateKind* kind = Lookup(id);
    return kind ? kind->GetIDispatch(true) : nullptr;
}

void CRateKindHash::CollectIDs(std::vector<LONG>& ids)
{
    Load();
    for (const auto& entry : ratekinds::cache().kinds.entries())
        ids.push_back(entry.first);
}

// Writes the field directly and not through CRateKind::SetDefault, so kinds that merely lose the
// mark do not count as modified.
void CRateKindHash::SetDefault(long id)
{
    for (const auto& [key, kind] : ratekinds::cache().kinds.entries())
        kind->m_default = key == id;
}

void CRateKindHash::RemoveAll()
{
    ratekinds::cache().clear();
}

void CRateKindHash::ReleaseAll()
{
    ratekinds::cache().clear();
    ratekinds::cache().defaultId = 0;
}

long CRateKindHash::DefaultID()
{
    Load();
    return ratekinds::cache().defaultId;
}

// When Load has only now read the book, the new kind may already be in the cache; put then
// replaces that entry.
void CRateKindHash::Add(long id, const QString& name, const QString& memo, bool isDefault)
{
    Load();
    ratekinds::cache().put(id, name, memo, isDefault);
}

// ---- CRateKinds ---------------------------------------------------------------------------------

IDispatch* CRateKinds::Create()
{
    std::vector<LONG> ids;
    CRateKindHash::CollectIDs(ids);
    // Passing false hands the creation reference to the caller. GetRateKind passes true, because
    // there the cache keeps its own reference.
    return (new CRateKinds(std::move(ids)))->GetIDispatch(false);
}

CRateKinds::CRateKinds(std::vector<LONG> ids) : m_ids(std::move(ids))
{
    EnableAutomation();
}

const DispatchMap* CRateKinds::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IRateKinds"), ratekinds::IID_IRateKinds);
        m.setDocumentation(CResources::LoadString(IDS_RATE_KINDS_DOC));
        using K = CRateKinds;
        DispatchMapBuilder<K>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &K::NewEnum)
            .readOnly(u"Count", 1, &K::GetCount)
            .readOnly(u"Application", 2, &K::GetApplication)
            .readOnly(u"TypeName", 3, &K::GetTypeName)
            .method(u"Create", 4, &K::CreateKind, {u"Name"})
            .readOnly(u"Item", 5, &K::GetItem, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 5);
        return m;
    }();
    return &map;
}

// The enumerator gets a copy of the ids, so a kind created during a script's loop does not show up
// in that loop.
IUnknown* CRateKinds::NewEnum()
{
    auto* e = new CEnumRateKinds;
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

IDispatch* CRateKinds::GetApplication()
{
    return ApplicationDispatch();
}

// The book is written first, since the id that the collection and the cache need comes from there.
// A missing right or a failed save gives null and changes neither.
IDispatch* CRateKinds::CreateKind(const QString& nameArg)
{
    if (!CanChangeReference(kRightCurrencies))
        return nullptr;
    RATES_NAME_INFO info;
    const QString name = nameArg.left(50);
    info.Name = name;
    if (!info.DB_Save() || info.ID == 0)
        return nullptr;
    m_ids.push_back(info.ID);
    CRateKindHash::Add(info.ID, name, QString(), false);
    return CRateKindHash::GetRateKind(info.ID);
}

// The index is a position counted from 1, not a kind id. With three kinds, 1 reads m_ids[0] and 3
// reads m_ids[2], while 0 and 4 are refused.
IDispatch* CRateKinds::GetItem(LONG index)
{
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    return CRateKindHash::GetRateKind(m_ids[size_t(index - 1)]);
}
