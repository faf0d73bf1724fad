/*
 * Keeps the book's units in memory, reads them from the database on first need and serves them to
 * dialogs and scripts. Scripts receive clones of the cached objects: an edit stays in the clone
 * until Save, when SaveToDB writes it and carries the texts into the cached unit. A collection
 * holds ids and finds the objects through the cache, so Find and Item load it first. Creating and
 * deleting go to the database first and reach the cache only on success. After ReleaseAllUnits the
 * next load reads everything again.
 */
#include "program/items/units.h"
#include "program/items/changerights.h"

#include "base/foundation/messages.h"
#include "base/foundation/optionalargs.h"
#include "base/foundation/utilities.h"
#include "data/session/bookcaches.h"
#include "platform/core/guid.h"
#include "platform/ui/modal.h"
#include "program/items/itemsupport.h"
#include "program/shell/automationerrors.h"

namespace {

enum : UINT { IDS_EMPTY_SHORTNAME = 29105 };

constexpr GUID IID_IUnit{0x89abb392, 0xfa7f, 0x11d2, {0x9f, 0xb7, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IUnits{0xe4d9a284, 0x7a53, 0x11d3, {0xa0, 0xc9, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The flag, not the presence of entries, tells whether all units were read: AddUnitToCache can
// store a unit while loaded is still false.
struct UnitCache {
    CItemHash<CUnitImpl> units;
    bool loaded = false;
};

UnitCache& cache()
{
    return extBookState<UnitCache>();
}

// The short name a unit must have: blanks alone are none.
QString requiredShortName(const QString& text)
{
    // For example, "  kg " becomes "kg", while three blanks raise the automation error.
    const QString name = text.trimmed();
    if (name.isEmpty())
        ThrowAutomationError(IDS_EMPTY_SHORTNAME);
    return name;
}

template <class Field>
QString cut(const QString& text)
{
    return text.left(int(Field::kMaxLength));
}

} // namespace

// ---- CUnitImpl --------------------------------------------------------------------------------

CUnitImpl::CUnitImpl()
{
    EnableAutomation();
}

// Overwrites the GUID too, even with a null one, and leaves m_modified alone. A caller whose
// record carries no GUID must put the old one back, as SaveToDB does.
void CUnitImpl::SetFromInfo(const UNIT_INFO& info)
{
    m_id = info.ID;
    m_name = info.Name;
    m_shortName = info.ShortName;
    m_memo = info.Memo;
    m_tag = info.Tag;
    m_guid = info.GUID;
}

bool CUnitImpl::SaveToDB()
{
    // Nothing to write counts as success, without a database call or a broadcast.
    if (!m_modified)
        return true;
    UNIT_INFO info;
    info.ID = m_id;
    info.ShortName = m_shortName;
    info.Name = m_name;
    info.Memo = m_memo;
    info.Tag = m_tag;
    // Sent without a GUID: the book keeps the one it has.
    if (!info.DB_Save())
        return false;
    // Taken back from the record, so the unit holds the texts as they stand after the save.
    m_shortName = info.ShortName;
    m_name = info.Name;
    m_memo = info.Memo;
    m_tag = info.Tag;
    m_modified = false;
    CUnitImpl* cached = nullptr;
    // A script saves its clone, so the cached unit is a different object and needs the new texts.
    // When the units dialog saves, the cached unit is this one and nothing needs copying.
    // LookupUnit does not load, so an empty cache simply has nothing to update.
    if (LookupUnit(m_id, cached) && cached != this) {
        // The record was sent without a GUID, and SetFromInfo would replace the cached one with
        // the record's.
        const ::GUID guid = cached->m_guid;
        cached->SetFromInfo(info);
        cached->m_guid = guid;
    }
    // Comes after the cache update, so a listener that reads the cache finds the new texts.
    ItemsBroadcastChanged(ELEMCHANGED_UNITS, m_id);
    return true;
}

IDispatch* CUnitImpl::GetParent()
{
    return ItemsWorkAreaDispatch();
}

IDispatch* CUnitImpl::GetApplication()
{
    return ItemsApplicationDispatch();
}

void CUnitImpl::SetShortName(const QString& value)
{
    const QString name = requiredShortName(value);
    // Compared after trimming: setting " kg " on a unit named "kg" is no change and causes no
    // later write. A blank name throws before the field is touched.
    if (name != m_shortName) {
        m_shortName = name;
        m_modified = true;
    }
}

void CUnitImpl::SetName(const QString& value)
{
    const QString name = value.trimmed();
    if (name != m_name) {
        m_name = name;
        m_modified = true;
    }
}

void CUnitImpl::SetMemo(const QString& value)
{
    // Unlike the names, memo and tag are kept untrimmed, so an added blank counts as a change.
    if (value != m_memo) {
        m_memo = value;
        m_modified = true;
    }
}

void CUnitImpl::SetTag(const QString& value)
{
    if (value != m_tag) {
        m_tag = value;
        m_modified = true;
    }
}

QString CUnitImpl::GetGUID()
{
    return Guid2String(m_guid);
}

void CUnitImpl::Save()
{
    // Called for its error alone; the result is not used. It runs even for an unmodified unit,
    // whereas the right is asked only when there is something to write.
    requiredShortName(m_shortName);
    if (m_modified && !CanChangeReference(kRightUnits))
        return; // refused with the access message
    SaveToDB(); // a refusal was shown by the data layer; the script goes on
}

const DispatchMap* CUnitImpl::GetDispatchMap() const
{
    // Built on the first call and shared by all units. The numbers are the dispatch ids clients
    // may have bound to, so existing ones must keep their meaning.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IUnit"), IID_IUnit);
        using U = CUnitImpl;
        DispatchMapBuilder<U>(m)
            .readOnly(u"ID", 1, &U::GetID)
            .readOnly(u"Parent", 2, &U::GetParent)
            .property(u"ShortName", 3, &U::GetShortName, &U::SetShortName)
            .property(u"Modified", 4, &U::GetModified, &U::SetModified)
            .property(u"Name", 5, &U::GetName, &U::SetName)
            .readOnly(u"TypeName", 6, &U::GetTypeName)
            .readOnly(u"Application", 7, &U::GetApplication)
            .property(u"Memo", 8, &U::GetMemo, &U::SetMemo)
            .property(u"Tag", 9, &U::GetTag, &U::SetTag)
            .readOnly(u"GUID", 10, &U::GetGUID)
            .method(u"Save", 11, &U::Save);
        return m;
    }();
    return &map;
}

// ---- the cache --------------------------------------------------------------------------------

void LoadAllUnits()
{
    UnitCache& c = cache();
    if (c.loaded)
        return;
    CWaitCursor wait;
    c.loaded = true; // also keeps a call made while reading from reading again
    struct Rows : DBC_UNIT_QUERY {
        // A member of a local class cannot use the enclosing function's variable c, hence the
        // second call of cache().
        void OnRow(UNIT_INFO& row) override
        {
            auto* unit = new CUnitImpl;
            unit->SetFromInfo(row);
            cache().units.Store(row.ID, unit);
        }
    } rows;
    if (!rows.QueryAll()) {
        // Rows read before the failure are dropped as well, so a partial list cannot pass for the
        // whole.
        c.units.ReleaseAll(); // reported; the next call reads again
        c.loaded = false;
    }
}

// Looks only at what is cached already and sets unit to null on a miss; FindUnit is the variant
// that loads first.
bool LookupUnit(long id, CUnitImpl*& unit)
{
    unit = cache().units.Lookup(id);
    return unit != nullptr;
}

CUnitImpl* FindUnit(long id)
{
    // Id 0 means no unit and is answered without reading the database.
    if (id == 0)
        return nullptr;
    LoadAllUnits();
    return cache().units.Lookup(id);
}

long FindUnitIdByName(const QString& text)
{
    LoadAllUnits();
    const QString lowered = text.toLower();
    // Matches the start of the short name regardless of case: "k" finds "Kg". The first hit in the
    // cache's own order wins. Empty text would match any unit, which is why ParseUnitName deals
    // with it beforehand.
    for (const auto& [id, unit] : cache().units.Entries())
        if (unit->m_shortName.toLower().startsWith(lowered))
            return id;
    return 0;
}

bool ParseUnitName(long& id, const QString& text)
{
    // Empty text is a valid entry meaning no unit, so it succeeds with id 0. Text that matches
    // nothing returns false and leaves id as it was.
    if (text.isEmpty()) {
        id = 0;
        return true;
    }
    const long found = FindUnitIdByName(text);
    if (found == 0)
        return false;
    id = found;
    return true;
}

IDispatch* CloneUnitDispatch(CUnitImpl* unit)
{
    if (!unit)
        return nullptr;
    // The script gets its own object so that unsaved edits do not show in dialogs or other clones.
    // Even the modified flag is carried over.
    auto* copy = new CUnitImpl;
    copy->m_id = unit->m_id;
    copy->m_name = unit->m_name;
    copy->m_shortName = unit->m_shortName;
    copy->m_memo = unit->m_memo;
    copy->m_tag = unit->m_tag;
    copy->m_guid = unit->m_guid;
    copy->m_modified = unit->m_modified;
    return copy->GetIDispatch(false); // the creation's reference goes to the script
}

void CollectUnitIds(std::vector<LONG>& ids)
{
    // The ids are appended; whatever the vector already holds stays.
    LoadAllUnits();
    for (const auto& entry : cache().units.Entries())
        ids.push_back(entry.first);
}

void AddUnitToCache(long id, const ::GUID& guid, const QString& shortName)
{
    // Name, memo and tag are not filled in here. The loaded flag is left alone too, so a cache not
    // yet read is still read in full by the next LoadAllUnits.
    auto* unit = new CUnitImpl;
    unit->m_id = id;
    unit->m_guid = guid;
    unit->m_shortName = shortName;
    cache().units.Store(id, unit);
}

void DropCachedUnit(long id)
{
    cache().units.Drop(id);
}

void ReleaseAllUnits()
{
    cache().units.ReleaseAll();
    // Must be cleared together with the entries, or LoadAllUnits would return early and every
    // lookup would miss. Clones held by scripts are separate objects and keep their values.
    cache().loaded = false;
}

QString UnitShortName(long id)
{
    const CUnitImpl* unit = FindUnit(id);
    return unit ? unit->m_shortName : QString();
}

// ---- the collection ---------------------------------------------------------------------------

IDispatch* CEnumUnits::GetElementDispatch(LONG id)
{
    // The cache may have been emptied since the enumeration began, so it is loaded again. An id
    // whose unit is gone yields null.
    LoadAllUnits();
    return CloneUnitDispatch(cache().units.Lookup(id));
}

CUnits::CUnits()
{
    EnableAutomation();
}

CUnits* CreateUnitsCollection()
{
    auto* units = new CUnits;
    // The ids are a snapshot: a unit made later through another collection or the dialog does not
    // appear in this one.
    CollectUnitIds(units->m_ids);
    return units;
}

IUnknown* CUnits::NewEnum()
{
    auto* e = new CEnumUnits;
    // The enumerator walks its own copy, so Create or RemoveID inside a For Each loop does not
    // disturb the loop.
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

IDispatch* CUnits::GetApplication()
{
    return ItemsApplicationDispatch();
}

IDispatch* CUnits::GetParent()
{
    return ItemsWorkAreaDispatch();
}

IDispatch* CUnits::create(const QString& shortName, const ::GUID& guid)
{
    if (!CanChangeReference(kRightUnits))
        return nullptr;
    UNIT_INFO info;
    info.ShortName = shortName;
    info.GUID = guid;
    if (!info.DB_Save())
        return nullptr;
    // The save has supplied info.ID by now. The unit must be cached before the last line looks it
    // up to clone it.
    AddUnitToCache(info.ID, guid, info.ShortName);
    m_ids.push_back(info.ID);
    return CloneUnitDispatch(cache().units.Lookup(info.ID));
}

IDispatch* CUnits::Create(const QString& shortName)
{
    // The GUID is made here rather than by the book, so that the object handed back carries it.
    ::GUID guid = GUID_NULL;
    CoCreateGuid(&guid);
    return create(requiredShortName(shortName), guid);
}

IDispatch* CUnits::CreateGUID(const QString& shortName, const QString& guidText)
{
    ::GUID guid = String2Guid(guidText);
    // A null GUID serves as the sign that the text was not understood, so text spelling out the
    // null GUID is refused as well.
    if (guid == GUID_NULL)
        GuidFromString(guidText.trimmed(), &guid); // the plain braced form too
    if (guid == GUID_NULL)
        ThrowInvalidArgument();
    return create(requiredShortName(shortName), guid);
}

void CUnits::RemoveID(LONG id)
{
    // Deleting asks the right that making a unit asks, as the units dialog does.
    if (!CanChangeReference(kRightUnits))
        return;
    if (!UNIT_INFO::DB_Delete(id))
        return;
    DropCachedUnit(id);
    // The id may be absent from this snapshot; the unit is then still gone from database and
    // cache.
    if (auto it = std::find(m_ids.begin(), m_ids.end(), id); it != m_ids.end())
        m_ids.erase(it);
}

LONG CUnits::Find(const COleVariant& textArg, const COleVariant& modeArg, const COleVariant& likeArg)
{
    const QString text = ItemsFindText(textArg);
    const long mode = iCheckOptionalLong(modeArg, 0);
    const long like = iCheckOptionalLong(likeArg, 0);
    LoadAllUnits();
    for (LONG id : m_ids) {
        // Id 0 and ids whose units have left the cache are skipped, so a stale snapshot does no
        // harm.
        const CUnitImpl* unit = id ? cache().units.Lookup(id) : nullptr;
        if (!unit)
            continue;
        // Mode 1 searches the tag and 2 the name; any other number, including the default 0,
        // searches the short name.
        const QString& field = mode == 1 ? unit->m_tag : mode == 2 ? unit->m_name : unit->m_shortName;
        if (ItemsTextMatches(field.toUpper(), text, like))
            return id;
    }
    return 0;
}

IDispatch* CUnits::Item(LONG index)
{
    // Scripts count from 1: with three units, 1 to 3 read m_ids[0] to m_ids[2], while 0 and 4
    // raise an error.
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    LoadAllUnits();
    return CloneUnitDispatch(cache().units.Lookup(m_ids[size_t(index - 1)]));
}

const DispatchMap* CUnits::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CUnits::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IUnits"), IID_IUnits);
        using U = CUnits;
        // The _NewEnum id is what For Each asks for, and the alias on DISPID_VALUE makes Units(2)
        // the same as Units.Item(2). The optional(2) belongs to Find, the method just before it,
        // and lets scripts omit Mode and Like.
        DispatchMapBuilder<U>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &U::NewEnum)
            .readOnly(u"Count", 1, &U::GetCount)
            .readOnly(u"IsEmpty", 2, &U::GetIsEmpty)
            .readOnly(u"TypeName", 3, &U::GetTypeName)
            .readOnly(u"Application", 4, &U::GetApplication)
            .readOnly(u"Parent", 5, &U::GetParent)
            .method(u"Create", 6, &U::Create, {u"ShortName"})
            .method(u"RemoveID", 7, &U::RemoveID, {u"ID"})
            .method(u"Find", 8, &U::Find, {u"Text", u"Mode", u"Like"})
            .optional(2)
            .method(u"CreateGUID", 9, &U::CreateGUID, {u"ShortName", u"GUID"})
            .readOnly(u"Item", 10, &U::Item, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 10);
        return m;
    }();
    return map;
}
