/*
 * Gives C++ code and scripts access to the book's enumerations and their values. The list of
 * enumerations is read as a whole into a shared cache on first need, while each CEnum reads its
 * own values when they are first asked for. CEnumCollection keeps only ids and looks the objects
 * up in the cache on each call. Releasing the cache makes the next lookup read again and create
 * new objects, so a plain pointer from FindEnum must not be kept across a release or a Refresh.
 */
#include "program/items/enums.h"
#include "program/items/changerights.h"

#include "base/foundation/optionalargs.h"
#include "data/session/bookcaches.h"
#include "program/items/itemsupport.h"
#include "program/shell/automationerrors.h"

#include <utility>

namespace enums {

constexpr GUID IID_IEnum{0x9dbdba98, 0x2371, 0x11d5, {0xa3, 0xae, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IEnumCollection{0xc17f6f75, 0xeba2, 0x406a, {0x8c, 0x1c, 0x3f, 0x85, 0x7e, 0x9b, 0xc0, 0x2e}};

// The enumerations in the book's order; the cache holds one reference of each.
struct EnumCache {
    std::vector<CEnum*> list;
    bool loaded = false;
    // Scripts that hold an enumeration keep it with its last contents.
    ~EnumCache()
    {
        for (CEnum* e : std::exchange(list, {}))
            e->ExternalRelease();
    }
};

EnumCache& cache()
{
    return extBookState<EnumCache>();
}

void loadEnums()
{
    EnumCache& c = cache();
    if (c.loaded)
        return;
    struct Rows : DBC_ENUMS {
        void OnRow(ENUM_INFO& row) override
        {
            auto* e = new CEnum;
            e->m_id = row.ID;
            e->m_name = row.Name;
            e->m_tag = row.Tag;
            // The reference that comes with `new` belongs to the cache. Rows are added as they
            // arrive, so a query that breaks off can leave part of the list behind.
            cache().list.push_back(e);
        }
    } rows;
    // The list counts as loaded only after a complete read. Otherwise the partial rows are
    // dropped, or the next attempt would add the same enumerations again after them.
    if (rows.QueryNames()) {
        c.loaded = true;
        return;
    }
    ReleaseAllEnums(); // reported; the next use reads again
}

} // namespace enums

// ---- CEnum ------------------------------------------------------------------------------------

CEnum::CEnum()
{
    EnableAutomation();
}

const std::vector<CEnum::Entry>& CEnum::Values()
{
    if (!m_valuesLoaded) {
        struct Rows : DBC_ENUMS {
            std::vector<Entry>* values = nullptr;
            void OnRow(ENUM_INFO& row) override { values->push_back({row.ID, row.Name, row.Tag}); }
        } rows;
        rows.values = &m_values;
        rows.QueryValue(m_id);
        // From here on the object answers from m_values, which Create and updateValue keep in step
        // with the book. Changes made elsewhere show up in the new object that follows a release
        // of the cache.
        m_valuesLoaded = true;
    }
    return m_values;
}

QString CEnum::FindItemName(long valueId)
{
    for (const Entry& e : Values())
        if (e.id == valueId)
            return e.name;
    // An unknown id gives an empty name here, while entryById raises an error for it.
    return QString();
}

CEnum::Entry& CEnum::entry(LONG index)
{
    // The values must be there before the check, or an object not yet read would refuse every
    // index. Positions count from 1. The reference returned is good only until Create appends to
    // m_values, which may move the entries.
    Values();
    if (index < 1 || size_t(index) > m_values.size())
        ThrowInvalidArgument();
    return m_values[size_t(index - 1)];
}

CEnum::Entry& CEnum::entryById(LONG id)
{
    Values();
    for (Entry& e : m_values)
        if (e.id == id)
            return e;
    ThrowInvalidArgument();
}

QString CEnum::GetComboString()
{
    QStringList parts;
    for (const Entry& e : Values())
        parts << e.name;
    return parts.join(QLatin1Char('|'));
}

QString CEnum::GetComboString2()
{
    QStringList parts;
    // Values Red with id 5 and Green with id 8 give "Red:5|Green:8", in the order of the list.
    for (const Entry& e : Values())
        parts << QStringLiteral("%1:%2").arg(e.name).arg(e.id);
    return parts.join(QLatin1Char('|'));
}

QString CEnum::PopupMenuText(LONG startCommand)
{
    QStringList parts;
    long command = startCommand;
    // With startCommand 100, Red and Green give "1:Red:100|1:Green:101". Commands follow the order
    // of the values, so command 101 leads back to position 101 - 100 + 1 = 2, as entry() counts.
    for (const Entry& e : Values())
        parts << QStringLiteral("1:%1:%2").arg(e.name).arg(command++);
    return parts.join(QLatin1Char('|'));
}

LONG CEnum::Create(const QString& name, const COleVariant& tagArg)
{
    if (!CanChangeReference(kRightEnums))
        return 0;
    // Read before the new value is written; a first read after the write would bring the value in
    // from the book, and the push_back below would double it.
    Values();
    const QString tag = iCheckOptionalString(tagArg, QString());
    ENUM_INFO info;
    info.Name = name;
    info.Tag = tag;
    // Ties the new value to this enumeration. On success the value's id is read from `info`; a
    // missing right or a failed write returns 0.
    info.EnumID = m_id;
    if (!info.DB_UpdateValue())
        return 0;
    // The object keeps the texts as given until the cache is read again.
    m_values.push_back({info.ID, name, tag});
    return info.ID;
}

bool CEnum::updateValue(LONG index, const QString& name, const QString& tag)
{
    Entry& e = entry(index);
    // Texts that are already in place count as success without a write to the book. An index out
    // of range has raised its error in entry() before this.
    if (e.name == name && e.tag == tag)
        return true;
    ENUM_INFO info;
    // The id names the existing value that is to be rewritten; Create leaves it unset for a new
    // one.
    info.ID = e.id;
    info.Name = name;
    info.Tag = tag;
    info.EnumID = m_id;
    if (!info.DB_UpdateValue())
        return false;
    // Changed only after the book took the texts, so a failed write leaves the object as it was.
    e.name = name;
    e.tag = tag;
    return true;
}

bool CEnum::SetItemName(LONG index, const QString& name)
{
    // updateValue takes both texts, so the present tag goes along unchanged. It is passed by
    // reference to the entry's own string, which is then assigned to itself.
    return updateValue(index, name, entry(index).tag);
}

bool CEnum::SetItemTag(LONG index, const QString& tag)
{
    return updateValue(index, entry(index).name, tag);
}

const DispatchMap* CEnum::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IEnum"), enums::IID_IEnum);
        using E = CEnum;
        DispatchMapBuilder<E>(m)
            .readOnly(u"ID", 1, &E::GetID)
            .readOnly(u"Count", 2, &E::GetCount)
            .readOnly(u"Name", 3, &E::GetName)
            .readOnly(u"ComboString", 4, &E::GetComboString)
            .readOnly(u"Tag", 5, &E::GetTag)
            .readOnly(u"ComboString2", 6, &E::GetComboString2)
            .method(u"Create", 7, &E::Create, {u"Name", u"Tag"})
            .optional(1)
            .method(u"SetItemTag", 8, &E::SetItemTag, {u"Index", u"NewTag"})
            .readOnly(u"ItemName", 9, &E::ItemName, {u"Index"})
            .readOnly(u"ItemID", 10, &E::ItemID, {u"Index"})
            .readOnly(u"ItemTag", 11, &E::ItemTag, {u"Index"})
            .readOnly(u"ItemNameID", 12, &E::ItemNameID, {u"ID"})
            .readOnly(u"ItemTagID", 13, &E::ItemTagID, {u"ID"})
            .readOnly(u"PopupMenuText", 14, &E::PopupMenuText, {u"StartCommand"})
            .method(u"SetItemName", 15, &E::SetItemName, {u"Index", u"NewName"});
        return m;
    }();
    return &map;
}

// ---- the cache --------------------------------------------------------------------------------

CEnum* FindEnum(long id)
{
    // The pointer is the cache's own and no reference is added for the caller. A caller who keeps
    // the object must add one.
    enums::loadEnums();
    for (CEnum* e : enums::cache().list)
        if (e->m_id == id)
            return e;
    return nullptr;
}

// The name must match exactly, case included, unlike in CEnumCollection::Find. With equal names
// the first in the book's order is returned.
CEnum* FindEnumByName(const QString& name)
{
    enums::loadEnums();
    for (CEnum* e : enums::cache().list)
        if (e->m_name == name)
            return e;
    return nullptr;
}

CEnum* GetEnumFromVariant(const VARIANT& value)
{
    // A script variable may arrive as a reference to another variant; that one level is followed
    // here.
    const VARIANT& v = value.vt == (VT_BYREF | VT_VARIANT) ? *value.pvarVal : value;
    // Only the two integer types count as an id. Anything else is turned into text and taken for a
    // name, so a floating-point 5 looks for an enumeration named "5".
    if (v.vt == VT_I2 || v.vt == VT_I4)
        return FindEnum(v.vt == VT_I2 ? v.iVal : v.lVal);
    // Converted in a copy, so the caller's value keeps its type.
    COleVariant text(v);
    text.ChangeType(VT_BSTR); // a value that does not convert raises its error
    return FindEnumByName(BstrToQString(text.bstrVal));
}

QString GetEnumName(long id)
{
    // Id 0 stands for no enumeration and gives an empty name without loading the cache.
    const CEnum* e = id ? FindEnum(id) : nullptr;
    return e ? e->m_name : QString();
}

QString GetEnumItemName(long enumId, long valueId)
{
    CEnum* e = enumId ? FindEnum(enumId) : nullptr;
    return e ? e->FindItemName(valueId) : QString();
}

void CollectEnumIds(std::vector<LONG>& ids)
{
    enums::loadEnums();
    // The ids are appended; what the vector already holds stays in it.
    for (const CEnum* e : enums::cache().list)
        ids.push_back(e->m_id);
}

void ReleaseAllEnums()
{
    // Scripts that hold an enumeration keep it with its last contents.
    auto list = std::move(enums::cache().list);
    // The cache is empty and marked unread before the first release, so nothing can find an object
    // there that is about to go.
    enums::cache().list.clear();
    enums::cache().loaded = false;
    for (CEnum* e : list)
        e->ExternalRelease();
}

// ---- the collection ---------------------------------------------------------------------------

CEnumCollection::CEnumCollection()
{
    EnableAutomation();
}

void CEnumCollection::load()
{
    if (m_loaded)
        return;
    // The ids are a snapshot that this collection keeps until its own Refresh, even when the cache
    // is released in the meantime.
    CollectEnumIds(m_ids);
    m_loaded = true;
}

LONG CEnumCollection::GetCount()
{
    load();
    return LONG(m_ids.size());
}

IDispatch* CEnumCollection::Item(LONG index)
{
    load();
    if (index < 1 || size_t(index) > m_ids.size())
        ThrowInvalidArgument();
    // Looked up at each call, so the script gets the object that is in the cache now and not one
    // from before a release.
    return ItemsDispatch(FindEnum(m_ids[size_t(index - 1)]));
}

IDispatch* CEnumCollection::Create(const QString& name, const QString& tag)
{
    if (!CanChangeReference(kRightEnums))
        return nullptr;
    load();
    ENUM_INFO info;
    info.Name = name;
    info.Tag = tag;
    if (!info.DB_UpdateName())
        return nullptr;
    // The new enumeration enters the cache only by a new read, so everything is dropped and the
    // FindEnum below loads the list with it. Enumerations that scripts already hold are from then
    // on separate from the cached ones.
    Refresh();
    return ItemsDispatch(FindEnum(info.ID));
}

void CEnumCollection::Refresh()
{
    m_ids.clear();
    m_loaded = false;
    ReleaseAllEnums();
}

LONG CEnumCollection::Find(const COleVariant& textArg, const COleVariant& modeArg, const COleVariant& likeArg)
{
    load();
    const QString text = ItemsFindText(textArg);
    const long mode = iCheckOptionalLong(modeArg, 0);
    const long like = iCheckOptionalLong(likeArg, 0);
    for (LONG id : m_ids) {
        const CEnum* e = FindEnum(id);
        // Mode 1 searches the tags, any other value the names. An id from the snapshot may no
        // longer be in the cache, hence the null check. The result is the id of the first match
        // and not its position; 0 means none.
        if (e && ItemsTextMatches((mode == 1 ? e->m_tag : e->m_name).toUpper(), text, like))
            return id;
    }
    return 0;
}

const DispatchMap* CEnumCollection::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CEnumCollection::dispatchMap()
{
    // Needs no object, and GetDispatchMap returns the same map for all collections.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IEnumCollection"), enums::IID_IEnumCollection);
        using E = CEnumCollection;
        // optional() applies to the method before it: Find needs only its text, and Mode and Like
        // count as 0 when they are left out.
        DispatchMapBuilder<E>(m)
            .readOnly(u"Count", 1, &E::GetCount)
            .readOnly(u"Item", 2, &E::Item, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 2)
            .method(u"Create", 3, &E::Create, {u"Name", u"Tag"})
            .method(u"Refresh", 4, &E::Refresh)
            .method(u"Find", 5, &E::Find, {u"Text", u"Mode", u"Like"})
            .optional(2);
        return m;
    }();
    return map;
}
