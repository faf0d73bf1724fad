#include "program/items/databasevalues.h"

#include "data/session/bookcaches.h"
#include "program/items/elementfacts.h"
#include "program/items/elementparams.h"
#include "program/shell/workarea.h"

namespace {

constexpr FullElementType kDatabase{etDatabase, 1, 0};

CParamCollection*& keptParams()
{
    static CParamCollection* params = nullptr;
    [[maybe_unused]] static const bool released = AddBookCacheRelease(&ReleaseDatabaseParams);
    return params;
}

CFacts*& keptFacts()
{
    static CFacts* facts = nullptr;
    [[maybe_unused]] static const bool released = AddBookCacheRelease(&ReleaseDatabaseFacts);
    return facts;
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
    if (CParamCollection* params = std::exchange(keptParams(), nullptr))
        params->ExternalRelease();
}

void ReleaseDatabaseFacts()
{
    if (CFacts* facts = std::exchange(keptFacts(), nullptr))
        facts->ExternalRelease();
}
