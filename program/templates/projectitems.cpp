/*
 * Gives scripts a collection that holds item ids, not item objects. The objects are looked up by
 * id in the form item cache when they are needed, so an id without a cached item yields null.
 * CreateProjectItems fills the ids for one type; Create, Sort and RemoveID then change the vector
 * of the collection they are called on, so another collection of the same type does not follow.
 */
#include "program/templates/projectitems.h"

#include "base/foundation/optionalargs.h"
#include "base/foundation/utilities.h"
#include "platform/ui/resources.h"
#include "program/shell/automationerrors.h"
#include "program/shell/mainapp.h"
#include "program/templates/formitem.h"
#include "program/templates/idsort.h"

#include <algorithm>

namespace {

// {C15AC3F1-A33A-11D4-A2BF-0080480180F7}
constexpr GUID IID_IProjectItems{0xc15ac3f1, 0xa33a, 0x11d4, {0xa2, 0xbf, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

IDispatch* itemDispatch(LONG id)
{
    // Passing true adds a reference for the caller, who releases it.
    CFormItem* item = GetFormItem(id);
    return item ? item->GetIDispatch(true) : nullptr;
}

} // namespace

IDispatch* CEnumProjectItems::GetElementDispatch(LONG id)
{
    return itemDispatch(id);
}

CProjectItems::CProjectItems(long type, std::vector<LONG> ids) : m_type(type), m_ids(std::move(ids))
{
    EnableAutomation();
}

const DispatchMap* CProjectItems::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CProjectItems::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IProjectItems"), IID_IProjectItems);
        m.setDocumentation(CResources::LoadString(IDS_PROJECT_ITEMS_DOC));
        using P = CProjectItems;
        // optional(1) lets a script leave out the last parameter, which the methods then read as
        // 0. The DISPID_VALUE alias makes Item the default member, so items(1) means
        // items.Item(1).
        DispatchMapBuilder<P>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &P::NewEnum)
            .readOnly(u"Count", 1, &P::GetCount)
            .readOnly(u"Application", 2, &P::GetApplication)
            .readOnly(u"TypeName", 3, &P::GetTypeName)
            .readOnly(u"IsEmpty", 4, &P::GetIsEmpty)
            .method(u"Create", 5, &P::Create, {u"Name", u"FileName"})
            .method(u"FindFile", 6, &P::FindFile, {u"FileName", u"Flags"})
            .optional(1)
            .method(u"Sort", 7, &P::Sort, {u"Field", u"Flags"})
            .optional(1)
            .readOnly(u"Item", 8, &P::Item, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 8)
            .method(u"RemoveID", 9, &P::RemoveID, {u"ID"});
        return m;
    }();
    return map;
}

IUnknown* CProjectItems::NewEnum()
{
    auto* e = new CEnumProjectItems;
    e->m_ids = m_ids;
    // The new enumerator's own reference passes to the caller, hence false: no second one is
    // added.
    return e->GetEnumVARIANT(false);
}

IDispatch* CProjectItems::GetApplication()
{
    CMainApp* app = extGetMainApp();
    return app ? app->GetIDispatch(true) : nullptr;
}

IDispatch* CProjectItems::Item(LONG index)
{
    // Script indexes start at 1: with three items, 3 reads m_ids[2], while 0 and 4 raise the
    // error.
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    return itemDispatch(m_ids[size_t(index - 1)]);
}

IDispatch* CProjectItems::Create(const QString& name, const QString& fileName)
{
    // A list of links has no type to give a new item.
    if (m_type == -1)
        ThrowInvalidArgument();
    const long id = CreateFormItem(fileName, short(m_type), name);
    // The id joins the list only when the cache really has the item; otherwise the script gets
    // null and the list is unchanged. A new item goes to the end, whatever the last sort order
    // was.
    if (id == 0 || !GetFormItem(id))
        return nullptr;
    m_ids.push_back(id);
    return itemDispatch(id);
}

IDispatch* CProjectItems::FindFile(const QString& fileName, const COleVariant& flags)
{
    // With flag 1 only the names and extensions are compared, the folders dropped on both sides.
    const bool bareNames = iCheckOptionalLong(flags, 0) & 1;
    const QString wanted = bareNames ? extGetFileNameFromPath(fileName) : fileName;
    for (LONG id : m_ids) {
        const CFormItem* item = id ? GetFormItem(id) : nullptr;
        if (!item)
            continue;
        // With flag 1, a stored "Forms/Order.zfm" is found by "order.ZFM"; without it the whole
        // stored path must match, apart from case.
        const QString stored = bareNames ? extGetFileNameFromPath(item->m_fileName) : item->m_fileName;
        if (stored.compare(wanted, Qt::CaseInsensitive) == 0)
            return itemDispatch(id);
    }
    return nullptr;
}

void CProjectItems::Sort(SHORT field, const COleVariant& flagsArg)
{
    if (field < 1 || field > 5)
        ThrowInvalidArgument();
    const long flags = iCheckOptionalLong(flagsArg, 0);
    m_sortField = field;
    m_sortFlags = flags;
    struct Key {
        bool missing = true;
        QString text;
        LONG id = 0;
    };
    // keys[i] must belong to m_ids[i]; QuickSortIds swaps both arrays in step to keep it so.
    std::vector<Key> keys(m_ids.size());
    for (size_t i = 0; i < m_ids.size(); ++i) {
        const CFormItem* item = GetFormItem(m_ids[i]);
        Key& k = keys[i];
        k.id = m_ids[i];
        if (!item)
            continue;
        k.missing = false;
        const QString* texts[] = {&item->m_name, &item->m_tag, &item->m_shortName, &item->m_fileName};
        // Flag 1 makes the sort ignore case by upper-casing the keys once, which lets the
        // comparison below stay case-sensitive. For "b" and "A" the order is A, b either way; for
        // "B" and "a" it is B, a without the flag and a, B with it.
        if (field <= 4)
            k.text = (flags & 1) ? texts[field - 1]->toUpper() : *texts[field - 1];
    }
    const bool byId = field == 5;
    QuickSortIds(m_ids, keys, [byId](const Key& a, const Key& b) {
        // An item the cache does not have is never less than another, nor greater.
        if (a.missing || b.missing)
            return 0;
        if (byId)
            return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
        const int c = a.text.compare(b.text, Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    });
}

void CProjectItems::RemoveID(LONG id)
{
    // The database comes first: if it refuses the deletion, the cache and this list stay as they
    // were.
    if (!DB_Form_Delete(id))
        return;
    RemoveFormItem(id);
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    // The id need not belong to this collection; the item is then gone from the database and the
    // cache, and the list has nothing to erase.
    if (it != m_ids.end())
        m_ids.erase(it);
}

IDispatch* CreateProjectItems(long type)
{
    if (type < 0 || type > 3)
        ThrowInvalidArgument();
    std::vector<long> ids;
    CollectFormItemsByType(short(type), ids);
    // The range constructor converts each long to LONG, which need not be the same type.
    auto* items = new CProjectItems(type, std::vector<LONG>(ids.begin(), ids.end()));
    return items->GetIDispatch(false);
}
