/*
 * Connects units, series, recipes, enumerations and norms to the shell by registering callbacks
 * that deliver script objects, names and texts on request. RegisterUnitObjects installs them all;
 * the functions of the anonymous namespace are the longer ones. They share a table of units
 * objects by entity id, filled on first request. ReleaseEntityCollections drops one entity's entry
 * after its data changed, and the releaseCaches handler empties the whole table together with the
 * other item caches.
 */
#include "program/items/itemhooks.h"

#include "base/foundation/datetext.h"
#include "data/session/bookcaches.h"
#include "program/items/entunits.h"
#include "program/items/enums.h"
#include "program/items/itemsupport.h"
#include "program/items/norms.h"
#include "program/items/pricecache.h"
#include "program/items/recipes.h"
#include "program/items/series.h"
#include "program/items/units.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workareamembers.h"
#include "program/shell/elementkinds.h"

namespace {

// The units object of each entity, kept from its first request until the book closes.
CItemHash<CEntUnits>& entityUnits()
{
    return extBookState<CItemHash<CEntUnits>>();
}

// The table owns the creation reference and ItemsDispatch adds one for the caller. After a first
// request the object therefore has two, and dropping it from the table leaves a script's object
// alive.
IDispatch* entityUnitsDispatch(CNode* entity)
{
    CEntUnits* units = entityUnits().Lookup(entity->m_id);
    if (!units) {
        units = new CEntUnits(EntityUnitsOwner(entity));
        entityUnits().Store(entity->m_id, units);
    }
    return ItemsDispatch(units);
}

bool unitText(ELEMENT_TEXT_REQUEST& request)
{
    // A unit that does not exist answers empty texts.
    const CUnitImpl* unit = FindUnit(request.ID);
    request.S[0] = unit ? unit->m_shortName : QString();
    request.S[1] = unit ? unit->m_name : QString();
    return true;
}

bool seriesText(ELEMENT_TEXT_REQUEST& request)
{
    if (request.ID == 0)
        return false;
    const CSeries* series = GetLoadedSeries(request.ID);
    // An unknown id still gives an object, recognised by its entity id of 0, so the pointer is not
    // tested.
    if (series->m_entId == 0)
        return false; // every stored series has its entity: the book has no such series
    // Slots 0 to 3 take the series fields of the same number; 4 and 5 take the two dates as text,
    // and SeriesDates the same dates as numbers.
    for (long field = 0; field < 4; ++field)
        request.S[field] = GetSeriesField(field, request.ID);
    const auto text = [](const COleDateTime& date) {
        return date.GetStatus() == COleDateTime::valid ? extFormatDateTime(date) : QString();
    };
    // A missing date becomes 0.0, which is also a real DATE (30 December 1899); the empty text in
    // slot 4 or 5 tells the two apart.
    const auto raw = [](const COleDateTime& date) { return date.GetStatus() == COleDateTime::valid ? DATE(date) : 0.0; };
    request.S[4] = text(series->m_dateIn);
    request.S[5] = text(series->m_dateOut);
    request.SeriesDates[0] = raw(series->m_dateIn);
    request.SeriesDates[1] = raw(series->m_dateOut);
    return true;
}

} // namespace

void ReleaseEntityCollections(long entityId)
{
    // Parameters and facts hang on the node, so there is nothing to release when the entity has
    // none in the registry. The collections below are kept by id and are dropped either way.
    if (CNode* entity = CElementRegistry::FindEntityNode(entityId)) {
        entity->ReleaseParams();
        entity->ReleaseFacts();
    }
    entityUnits().Drop(entityId);
    ReleaseEntityRecipesCollection(entityId);
    ReleaseEntitySeriesCollection(entityId);
}

void RegisterUnitObjects()
{
    // A second call must do nothing, or the releaseCaches handler would be added twice.
    if (!FirstRegistration(&RegisterUnitObjects))
        return;
    // A collection made for the request passes its creation reference to the caller, hence
    // GetIDispatch(false). Cached objects go through ItemsDispatch, which adds a reference.
    extWorkAreaMembers()
        .readOnly(u"Units", 7, [] { return CreateUnitsCollection()->GetIDispatch(false); })
        .readOnly(u"Unit", 59,
                  [](LONG id) {
                      LoadAllUnits();
                      return CloneUnitDispatch(FindUnit(id));
                  },
                  {u"ID"})
        .readOnly(u"Enum", 70, [](const COleVariant& ider) { return ItemsDispatch(GetEnumFromVariant(ider)); }, {u"Ider"})
        .readOnly(u"Norm", 80, [](const COleVariant& index) { return GetNormFromVariant(index); }, {u"Index"})
        .readOnly(u"Enums", 89, [] { return (new CEnumCollection)->GetIDispatch(false); });
    extRegisterGuidFinder(zmUnit, [](const ::GUID& guid) -> IDispatch* {
        // An id of 0 means that no unit has this GUID, and the finder answers null.
        const long id = UNIT_INFO::DB_GetGUID(guid);
        return id ? CloneUnitDispatch(FindUnit(id)) : nullptr;
    });
    extRegisterElementKind(etSeries).preload = PreloadSeries;
    extRegisterElementKind(etSeries).text = seriesText;
    extRegisterElementKind(etUnit).text = unitText;
    // The second argument matters just for etEnumValue; the other name callbacks ignore it.
    extRegisterElementKind(etUnit).name = [](long id, long) {
        const CUnitImpl* unit = FindUnit(id);
        return unit ? unit->m_name : QString();
    };
    // An enumeration value's name needs its enumeration, which the request carries.
    extRegisterElementKind(etEnumValue).name = [](long id, long enumId) { return GetEnumItemName(enumId, id); };
    extRegisterElementKind(etEnum).name = [](long id, long) { return GetEnumName(id); };
    extRegisterElementKind(etPriceKind).name = [](long id, long) { return GetPriceKindName(id); };
    extRegisterElementKind(etPriceList).name = [](long id, long) { return GetPriceListName(id); };
    extRegisterElementKind(etNorm).name = [](long id, long) { return GetNormName(id); };
    CItemFactories& f = extRegisterArea<CItemFactories>();
    // Gets the node itself, since a new units object needs its owner; series and recipes need only
    // the entity's id.
    f.entityUnits = entityUnitsDispatch;
    f.entitySeries = [](CNode* entity) { return GetEntitySeriesDispatch(entity->m_id); };
    f.entityRecipes = [](CNode* entity) { return GetEntityRecipesDispatch(entity->m_id); };
    f.unitShortName = UnitShortName;
    // Ids have a meaning only within one book, so objects left here would answer for the wrong
    // elements in the next.
    extAreaEvents().releaseCaches.push_back([] {
        entityUnits().ReleaseAll();
        ReleaseAllUnits();
        ReleaseAllSeries();
        ReleaseAllRecipes();
        ReleaseAllEnums();
        ReleaseAllNorms();
    });
}
