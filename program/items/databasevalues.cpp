/*
 * Keeps the database's parameters and facts as state of the open book, creating each on first
 * request and handing out the kept pointer without adding a reference. The parameters stay one
 * object until released, while the facts are replaced when another date is asked, so a pointer
 * from an earlier GetDatabaseFacts call may be gone after the next one.
 */
#include "program/items/databasevalues.h"

#include "data/session/bookcaches.h"
#include "program/items/elementfacts.h"
#include "program/items/elementparams.h"
#include "program/shell/workarea.h"

namespace {

constexpr FullElementType kDatabase{etDatabase, 1, 0};

// The book's own parameters and facts, one reference on each while kept.
struct KeptValues {
    CParamCollection* params = nullptr;
    CFacts* facts = nullptr;
    ~KeptValues()
    {
        if (params)
            params->ExternalRelease();
        if (facts)
            facts->ExternalRelease();
    }
};

CParamCollection*& keptParams()
{
    return extBookState<KeptValues>().params;
}

CFacts*& keptFacts()
{
    return extBookState<KeptValues>().facts;
}

} // namespace

CParamCollection* GetDatabaseParams()
{
    CParamCollection*& params = keptParams();
    if (!params) {
        params = new CParamCollection(extGetWorkArea());
        params->m_key = kDatabase;
    }
    return params;
}

CFacts* GetDatabaseFacts(const COleDateTime& date)
{
    CFacts*& facts = keptFacts();
    if (facts && SameFactDate(facts->m_date, date))
        return facts;
    ReleaseDatabaseFacts();
    facts = new CFacts(kDatabase, date, extGetWorkArea());
    return facts;
}

void ReleaseDatabaseParams()
{
    // The slot is emptied before the release, so code that runs during it cannot pick up the dying
    // object.
    if (CParamCollection* params = std::exchange(keptParams(), nullptr))
        params->ExternalRelease();
}

void ReleaseDatabaseFacts()
{
    if (CFacts* facts = std::exchange(keptFacts(), nullptr))
        facts->ExternalRelease();
}
