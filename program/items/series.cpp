/*
 * Keeps one object per series id in a cache tied to the open book, and lets scripts and dialogs
 * work on that shared object. Rows from the book enter it through SetFromInfo; the setters mark it
 * modified, and Save builds a record from its fields and writes it back. A collection holds just
 * the ids of one entity's series and gets the objects from the cache, so a series dropped there is
 * read again at the next request. Code that changes series in the book by another route has to
 * drop the cached series and the kept collection itself.
 */
#include "program/items/series.h"
#include "program/items/changerights.h"

#include "base/foundation/optionalargs.h"
#include "data/session/bookcaches.h"
#include "platform/ui/modal.h"
#include "program/items/itemsupport.h"
#include "program/items/seriesdialogs.h"
#include "program/shell/automationerrors.h"

#include <algorithm>

namespace {

enum : UINT { IDS_SERIES_NOT_FOUND = 28097 };

constexpr GUID IID_ISeries{0x66acd3ed, 0x0e57, 0x11d5, {0xa3, 0x94, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_ISeriesCollection{0x66acd3ec, 0x0e57, 0x11d5, {0xa3, 0x94, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// extBookState tells the two caches apart by their type alone, so a second cache of the same type
// would be this same one.
CItemHash<CSeries>& seriesCache()
{
    return extBookState<CItemHash<CSeries>>();
}

// The entities' collections, kept from their first request until the book closes.
CItemHash<CSeriesCollection>& entityCollections()
{
    return extBookState<CItemHash<CSeriesCollection>>();
}

QString optionalText(const COleVariant& value)
{
    return iCheckOptionalString(value, QString());
}

} // namespace

// ---- CSeries ----------------------------------------------------------------------------------

CSeries::CSeries()
{
    EnableAutomation();
    // Null is what marks a date as not set, so a series that has not been loaded shows no dates.
    m_dateIn.SetStatus(COleDateTime::null);
    m_dateOut.SetStatus(COleDateTime::null);
}

// Also runs on objects already in the cache, so a script that holds the series sees the new values
// without asking for it again.
void CSeries::SetFromInfo(const SERIES_INFO& info)
{
    m_id = info.ID;
    m_entId = info.EntID;
    m_name = info.Name;
    m_tag = info.Tag;
    m_memo = info.Memo;
    m_code = info.Code;
    m_number = info.Number;
    m_dateIn = ItemsDateOf(info.DateIn);
    m_dateOut = ItemsDateOf(info.DateOut);
    m_priceIn = ItemsMoneyOf(info.PriceIn);
    m_priceOut = ItemsMoneyOf(info.PriceOut);
    m_agFromId = info.AgFromID;
}

bool CSeries::Load()
{
    if (m_id == 0)
        return false;
    SERIES_INFO info;
    info.ID = m_id;
    if (!info.DB_Load())
        return false;
    SetFromInfo(info);
    return true;
}

bool CSeries::Save()
{
    // This comes before the rights check, so saving an unchanged series succeeds even for a user
    // who may not edit the entity.
    if (!m_modified)
        return true;
    if (!CanChangeEntityList(m_entId, kEntitySeriesPage))
        return false;
    // The flag does not tell which field was changed, so the record takes all of them.
    SERIES_INFO info;
    info.ID = m_id;
    info.EntID = m_entId;
    info.Name = m_name;
    info.Tag = m_tag;
    info.Code = m_code;
    info.Memo = m_memo;
    info.Number = m_number;
    info.DateIn = ItemsDateValue(m_dateIn);
    info.DateOut = ItemsDateValue(m_dateOut);
    info.PriceIn = COleVariant(m_priceIn);
    info.PriceOut = COleVariant(m_priceOut);
    info.AgFromID = m_agFromId;
    if (!info.DB_Save())
        return false;
    // Cleared only once the book has accepted the record: after a refusal the series still counts
    // as modified, and Save can be tried again.
    m_modified = false;
    return true;
}

bool CSeries::MatchField(long field, const QString& pattern, long mode) const
{
    // The position in the array is the field number; a number outside 0 to 3 is compared as an
    // empty text. For code AB-12, field 2 and pattern ab, mode 1 matches because AB-12 begins with
    // AB, while mode 2 does not.
    const QString* texts[] = {&m_name, &m_tag, &m_code, &m_number};
    const QString value = field >= 0 && field < 4 ? texts[field]->toUpper() : QString();
    return ItemsTextMatches(value, pattern.toUpper(), mode);
}

// This setter and those below hand m_modified to ItemsSet. A field assigned directly leaves the
// flag alone, and Save would then return true without writing it.
void CSeries::SetName(const QString& v)
{
    ItemsSet(m_name, v, m_modified);
}
void CSeries::SetTag(const QString& v)
{
    ItemsSet(m_tag, v, m_modified);
}
void CSeries::SetCode(const QString& v)
{
    ItemsSet(m_code, v, m_modified);
}
void CSeries::SetMemo(const QString& v)
{
    ItemsSet(m_memo, v, m_modified);
}
void CSeries::SetNumber(const QString& v)
{
    ItemsSet(m_number, v, m_modified);
}
void CSeries::SetDateIn(const COleDateTime& v)
{
    ItemsSet(m_dateIn, v, m_modified);
}
void CSeries::SetDateOut(const COleDateTime& v)
{
    ItemsSet(m_dateOut, v, m_modified);
}
void CSeries::SetPriceIn(const COleCurrency& v)
{
    ItemsSet(m_priceIn, v, m_modified);
}
void CSeries::SetPriceOut(const COleCurrency& v)
{
    ItemsSet(m_priceOut, v, m_modified);
}
void CSeries::SetAgFromID(LONG v)
{
    ItemsSet(m_agFromId, long(v), m_modified);
}

CSeries::~CSeries()
{
    ItemsReleaseParams(m_params);
}

IDispatch* CSeries::GetParams()
{
    // 16 is the element type under which the series sheet lists the parameters too; both places
    // must use the same one to show the same parameters. The destructor gives back what m_params
    // holds.
    return ItemsParams(m_params, this, 16, m_id);
}

bool CSeries::GetCanDelete()
{
    return SERIES_INFO::DB_CanDelete(m_id, false);
}

const DispatchMap* CSeries::GetDispatchMap() const
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ISeries"), IID_ISeries);
        using S = CSeries;
        // Callers may be bound to these numbers, so each stays with its member and a new member
        // takes a free one.
        DispatchMapBuilder<S>(m)
            .readOnly(u"ID", 1, &S::GetID)
            .property(u"Name", 2, &S::GetName, &S::SetName)
            .property(u"Tag", 3, &S::GetTag, &S::SetTag)
            .property(u"Code", 4, &S::GetCode, &S::SetCode)
            .property(u"Memo", 5, &S::GetMemo, &S::SetMemo)
            .readOnly(u"EntID", 6, &S::GetEntID)
            .property(u"Number", 7, &S::GetNumber, &S::SetNumber)
            .property(u"Modified", 8, &S::GetModified, &S::SetModified)
            .property(u"DateIn", 9, &S::GetDateIn, &S::SetDateIn)
            .property(u"DateOut", 10, &S::GetDateOut, &S::SetDateOut)
            .readOnly(u"Params", 11, &S::GetParams)
            .property(u"PriceIn", 12, &S::GetPriceIn, &S::SetPriceIn)
            .property(u"PriceOut", 13, &S::GetPriceOut, &S::SetPriceOut)
            .property(u"AgFromID", 14, &S::GetAgFromID, &S::SetAgFromID)
            .readOnly(u"CanDelete", 15, &S::GetCanDelete)
            .method(u"Save", 16, &S::SaveMember);
        return m;
    }();
    return &map;
}

// ---- the cache --------------------------------------------------------------------------------

bool LookupSeries(long id, CSeries*& series)
{
    // On a miss the caller's pointer becomes null; nothing is read from the book.
    series = seriesCache().Lookup(id);
    return series != nullptr;
}

CSeries* FindSeries(long id)
{
    return seriesCache().Lookup(id);
}

CSeries* GetOrCreateSeries(long id)
{
    return seriesCache().GetOrCreate(id);
}

CSeries* GetLoadedSeries(long id)
{
    if (CSeries* series = seriesCache().Lookup(id))
        return series;
    // The object is in the cache before the read and stays there when the read fails, so an id the
    // book lacks costs one query instead of one per request.
    CSeries* series = GetOrCreateSeries(id);
    series->Load();
    return series;
}

IDispatch* GetSeriesDispatch(long id)
{
    return id ? ItemsDispatch(GetLoadedSeries(id)) : nullptr;
}

QString GetSeriesField(long field, long id)
{
    // The limits are those of the array below, one field more than MatchField knows: field 4 gives
    // the memo, while field 5 returns empty before the book is asked.
    if (id == 0 || field < 0 || field > 4)
        return QString();
    const CSeries* s = GetLoadedSeries(id);
    const QString* texts[] = {&s->m_name, &s->m_tag, &s->m_code, &s->m_number, &s->m_memo};
    return *texts[field];
}

void PreloadSeries(const std::vector<long>& ids)
{
    // The set folds duplicates: for the ids 0, 7, 7 and 9, with 9 already cached, only 7 is
    // queried.
    CSet<long> missing;
    for (long id : ids)
        if (id && !seriesCache().Lookup(id))
            missing.SetAt(id);
    if (missing.IsEmpty())
        return;
    struct Rows : DBC_SERIES_QUERY {
        void OnRow(SERIES_INFO& row) override
        {
            // A row without an id is passed over, so no object is cached under 0. An id that gets
            // no row stays uncached here, and GetLoadedSeries tries it again later.
            if (row.ID)
                GetOrCreateSeries(row.ID)->SetFromInfo(row);
        }
    } rows;
    rows.QuerySet(missing);
}

void ReleaseAllSeries()
{
    entityCollections().ReleaseAll();
    seriesCache().ReleaseAll();
}

// ---- the collection ---------------------------------------------------------------------------

CSeriesCollection::CSeriesCollection(long entityId) : m_entId(entityId)
{
    EnableAutomation();
}

bool CSeriesCollection::Fill()
{
    // Emptied first, so a second Fill does not double the ids. After a failed query the list holds
    // only the rows that arrived before the failure.
    m_ids.clear();
    struct Rows : DBC_SERIES_QUERY {
        std::vector<LONG>* ids = nullptr;
        void OnRow(SERIES_INFO& row) override
        {
            // The object is refreshed before its id is listed, so every listed id has a cached
            // series when the query ends. FindSeriesID relies on that and looks in the cache only.
            GetOrCreateSeries(row.ID)->SetFromInfo(row);
            ids->push_back(row.ID);
        }
    } rows;
    // The local struct is not part of the collection and needs a pointer to the list; it must be
    // set before the query starts to deliver rows.
    rows.ids = &m_ids;
    return rows.QueryEntity(m_entId);
}

bool CSeriesCollection::FindSeriesID(long field, const QString& text, long& id, long mode)
{
    if (text.isEmpty()) {
        id = 0;
        return true;
    }
    Fill();
    for (LONG candidate : m_ids) {
        const CSeries* series = FindSeries(candidate);
        if (series && series->MatchField(field, text, mode)) {
            id = candidate;
            return true;
        }
    }
    AfxMessageBox(IDS_SERIES_NOT_FOUND, MB_OK);
    return false;
}

IUnknown* CSeriesCollection::NewEnum()
{
    // The enumerator gets ids alone and turns each into an object through GetSeriesDispatch, which
    // reads a series that is no longer cached.
    auto* e = new CEnumSeries;
    e->m_ids = m_ids;
    return e->GetEnumVARIANT(false);
}

IDispatch* CSeriesCollection::GetApplication()
{
    return ItemsApplicationDispatch();
}

IDispatch* CSeriesCollection::Create(const COleVariant& name, const COleVariant& code, const COleVariant& number,
                                     const COleVariant& dateIn, const COleVariant& dateOut)
{
    if (!CanChangeEntityList(m_entId, kEntitySeriesPage))
        return nullptr;
    SERIES_INFO info;
    info.EntID = m_entId;
    info.Name = optionalText(name);
    info.Code = optionalText(code);
    info.Number = optionalText(number);
    // One variable serves both dates, since it is used only when the check says that a date was
    // given. An omitted date leaves the record's field as it was constructed.
    COleDateTime date;
    if (extCheckOptionalDate(dateIn, date))
        info.DateIn = ItemsDateValue(date);
    if (extCheckOptionalDate(dateOut, date))
        info.DateOut = ItemsDateValue(date);
    if (!info.DB_Save())
        return nullptr;
    // The save has given the record its id. List and cache are filled from that same record, so no
    // second read is needed.
    m_ids.push_back(info.ID);
    CSeries* series = GetOrCreateSeries(info.ID);
    series->SetFromInfo(info);
    return ItemsDispatch(series);
}

LONG CSeriesCollection::Browse(const COleVariant& id, const COleVariant& caption)
{
    CSeriesSelectDialog dlg;
    dlg.m_nEntityID = m_entId;
    dlg.m_nSeriesID = iCheckOptionalLong(id, 0);
    dlg.m_strCaption = iCheckOptionalString(caption, QString());
    return dlg.DoModal() == IDOK ? dlg.m_nSeriesID : 0;
}

bool CSeriesCollection::Remove(LONG index)
{
    // Scripts count from 1, the vector from 0: with three series, 1 to 3 are accepted and 3 means
    // m_ids[2]. The bounds are tested first, so the element is read only when it exists.
    if (index < 1 || index > GetCount() || m_ids[size_t(index - 1)] == 0)
        ThrowInvalidArgument();
    return RemoveID(m_ids[size_t(index - 1)]);
}

bool CSeriesCollection::RemoveID(LONG id)
{
    // The series page's right, as for making one.
    if (!CanChangeEntityList(m_entId, kEntitySeriesPage))
        return false;
    // The book goes first: when it refuses, the list and the cache still hold the series.
    if (!SERIES_INFO::DB_Delete(id))
        return false;
    // The id can come straight from a script and need not be in the list, and erasing at end()
    // would be undefined.
    if (auto it = std::find(m_ids.begin(), m_ids.end(), id); it != m_ids.end())
        m_ids.erase(it);
    // A deleted series is not found again; scripts that hold it keep their object.
    seriesCache().Drop(id);
    return true;
}

IDispatch* CSeriesCollection::Item(LONG index)
{
    if (index < 1 || index > GetCount())
        ThrowInvalidArgument();
    return GetSeriesDispatch(m_ids[size_t(index - 1)]);
}

IDispatch* CSeriesCollection::ItemID(LONG id)
{
    // Does not look in m_ids: an id outside the list is resolved through the cache as well, and 0
    // gives null instead of an error.
    return GetSeriesDispatch(id);
}

const DispatchMap* CSeriesCollection::GetDispatchMap() const
{
    return &dispatchMap();
}

const DispatchMap& CSeriesCollection::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ISeriesCollection"), IID_ISeriesCollection);
        using S = CSeriesCollection;
        // DISPID_NEWENUM is what a For Each loop asks for. DISPID_VALUE marks the default member,
        // so collection(2) means the same as collection.Item(2).
        DispatchMapBuilder<S>(m)
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &S::NewEnum)
            .readOnly(u"Count", 1, &S::GetCount)
            .readOnly(u"TypeName", 2, &S::GetTypeName)
            .readOnly(u"Application", 3, &S::GetApplication)
            .readOnly(u"IsEmpty", 4, &S::GetIsEmpty)
            .readOnly(u"EntID", 5, &S::GetEntID)
            .method(u"Create", 6, &S::Create, {u"Name", u"Code", u"Number", u"DateIn", u"DateOut"})
            .optional(5)
            .method(u"Browse", 7, &S::Browse, {u"ID", u"Caption"})
            .optional(2)
            .method(u"Remove", 8, &S::Remove, {u"Index"})
            .method(u"RemoveID", 9, &S::RemoveID, {u"ID"})
            .readOnly(u"Item", 10, &S::Item, {u"Index"})
            .alias(u"_Item", DISPID_VALUE, 10)
            .readOnly(u"ItemID", 11, &S::ItemID, {u"ID"});
        return m;
    }();
    return map;
}

IDispatch* GetEntitySeriesDispatch(long entityId)
{
    CSeriesCollection* collection = entityCollections().Lookup(entityId);
    if (!collection) {
        // Filled once and then shared: later requests get this object without a query. A change
        // made elsewhere shows only after another Fill or after ReleaseEntitySeriesCollection.
        collection = new CSeriesCollection(entityId);
        collection->Fill();
        entityCollections().Store(entityId, collection);
    }
    return ItemsDispatch(collection);
}

void ReleaseCachedSeriesOfEntity(long entityId)
{
    // The ids are gathered first because dropping an entry changes the table that the loop is
    // walking.
    std::vector<long> ids;
    for (const auto& [id, series] : seriesCache().Entries())
        if (series->m_entId == entityId)
            ids.push_back(id);
    for (long id : ids)
        seriesCache().Drop(id);
}

void DropCachedSeries(long id)
{
    seriesCache().Drop(id);
}

void ReleaseEntitySeriesCollection(long entityId)
{
    entityCollections().Drop(entityId);
}
