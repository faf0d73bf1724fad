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

namespace {

// The units object of each entity, kept from its first request until the book closes.
CItemHash<CEntUnits>& entityUnits()
{
    return extBookState<CItemHash<CEntUnits>>();
}

IDispatch* entityUnitsDispatch(CNode* entity)
{
    CEntUnits* units = entityUnits().Lookup(entity->m_id);
    if (!units) {
        units = new CEntUnits(EntityUnitsOwner(entity));
        entityUnits().Store(entity->m_id, units);
    }
    return ItemsDispatch(units);
}

long argLong(const COleVariant& value)
{
    COleVariant v(value);
    v.ChangeType(VT_I4);
    return v.lVal;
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
    if (series->m_entId == 0)
        return false; // every stored series has its entity: the book has no such series
    for (long field = 0; field < 4; ++field)
        request.S[field] = GetSeriesField(field, request.ID);
    const auto text = [](const COleDateTime& date) {
        return date.GetStatus() == COleDateTime::valid ? extFormatDateTime(date) : QString();
    };
    const auto raw = [](const COleDateTime& date) { return date.GetStatus() == COleDateTime::valid ? DATE(date) : 0.0; };
    request.S[4] = text(series->m_dateIn);
    request.S[5] = text(series->m_dateOut);
    request.SeriesDates[0] = raw(series->m_dateIn);
    request.SeriesDates[1] = raw(series->m_dateOut);
    return true;
}

} // namespace

void RegisterUnitObjects()
{
    if (!FirstRegistration(&RegisterUnitObjects))
        return;
    CItemFactories& f = extRegisterArea<CItemFactories>();
    f.units = [](const std::vector<COleVariant>&) {
        return ItemsObjectAnswer(CreateUnitsCollection()->GetIDispatch(false));
    };
    f.unit = [](const std::vector<COleVariant>& args) {
        LoadAllUnits();
        return ItemsObjectAnswer(CloneUnitDispatch(FindUnit(argLong(args.at(0)))));
    };
    f.enumeration = [](const std::vector<COleVariant>& args) {
        return ItemsObjectAnswer(ItemsDispatch(GetEnumFromVariant(args.at(0))));
    };
    f.norm = [](const std::vector<COleVariant>& args) { return ItemsObjectAnswer(GetNormFromVariant(args.at(0))); };
    f.enumerations = [](const std::vector<COleVariant>&) {
        return ItemsObjectAnswer((new CEnumCollection)->GetIDispatch(false));
    };
    f.findUnit = [](const ::GUID& guid) -> IDispatch* {
        const long id = UNIT_INFO::DB_GetGUID(guid);
        return id ? CloneUnitDispatch(FindUnit(id)) : nullptr;
    };
    f.preloadSeries = PreloadSeries;
    f.seriesText = seriesText;
    f.unitText = unitText;
    f.enumValueName = [](long id, long enumId) { return GetEnumItemName(enumId, id); };
    f.enumName = [](long id) { return GetEnumName(id); };
    f.priceKindName = [](long id) { return GetPriceKindName(id); };
    f.unitName = [](long id) {
        const CUnitImpl* unit = FindUnit(id);
        return unit ? unit->m_name : QString();
    };
    f.priceListName = [](long id) { return GetPriceListName(id); };
    f.normName = [](long id) { return GetNormName(id); };
    f.entityUnits = entityUnitsDispatch;
    f.entitySeries = [](CNode* entity) { return GetEntitySeriesDispatch(entity->m_id); };
    f.entityRecipes = [](CNode* entity) { return GetEntityRecipesDispatch(entity->m_id); };
    f.unitShortName = UnitShortName;
    extAreaEvents().releaseCaches.push_back([] {
        entityUnits().ReleaseAll();
        ReleaseAllUnits();
        ReleaseAllSeries();
        ReleaseAllRecipes();
        ReleaseAllEnums();
        ReleaseAllNorms();
    });
}
