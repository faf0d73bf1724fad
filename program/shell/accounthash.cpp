/*
 * Answers questions about account codes, ids, types and charts from three maps that a single query
 * fills. Lookups go through loaded(), which runs the query only while the loaded flag is off.
 * Invalidate and IsLoaded go to cache() directly, so neither starts a read.
 */
#include "program/shell/accounthash.h"

#include "data/reference/accounts.h"
#include "data/session/bookcaches.h"
#include "data/session/datasource.h"

#include <unordered_map>
#include <vector>

namespace {

struct XAccount {
    long id;
    long plan;
    short type;
};

struct Cache {
    // Several charts may use the same code, so each code keeps a list in the order the rows
    // arrive; the fallbacks to front() depend on that order.
    std::unordered_map<QString, std::vector<XAccount>> codes;
    std::unordered_map<long, QString> codeOf;
    std::unordered_map<long, long> planOf;
    bool loaded = false;
};

Cache& cache()
{
    // A book's codes go with it.
    return extBookState<Cache>();
}

long defaultPlan()
{
    CIDataSource* source = extGetIDataSource();
    return source ? source->SysParams.DefaultPlan : 0;
}

Cache& loaded()
{
    Cache& c = cache();
    if (c.loaded)
        return c;
    struct Rows : DBC_ACCOUNT_QUERY {
        Cache* c;
        void OnRow(SHORT_ACCOUNT_INFO& row) override
        {
            const QString code = row.Code;
            c->codeOf[row.ID] = code;
            c->codes[code].push_back({row.ID, row.PlanID, row.Type});
            c->planOf[row.ID] = row.PlanID;
        }
    } rows;
    rows.c = &c;
    rows.QueryHash(0);
    // A failed read counts as loaded too: the cache stays empty until the next invalidation.
    c.loaded = true;
    return c;
}

// The pointer leads into the cache itself, so it must not be kept across Invalidate, which clears
// the map.
const std::vector<XAccount>* listOf(const QString& code)
{
    Cache& c = loaded();
    const auto it = c.codes.find(code);
    return it == c.codes.end() || it->second.empty() ? nullptr : &it->second;
}

} // namespace

long CAccountHash::FindByCode(const QString& code, long plan, bool strict)
{
    const std::vector<XAccount>* list = listOf(code);
    if (!list)
        return 0;
    if (plan == 0)
        plan = defaultPlan();
    // With a single account of id 7 in chart 2, asking for chart 3 gives 7, or 0 when strict.
    if (list->size() == 1)
        return strict && list->front().plan != plan ? 0 : list->front().id;
    for (const XAccount& account : *list)
        if (account.plan == plan)
            return account.id;
    return strict && plan != 0 ? 0 : list->front().id;
}

short CAccountHash::GetTypeByCode(const QString& code)
{
    const std::vector<XAccount>* list = listOf(code);
    if (!list)
        return 0;
    const long plan = defaultPlan();
    for (const XAccount& account : *list)
        if (account.plan == plan)
            return account.type;
    return list->front().type;
}

QString CAccountHash::GetCode(long id)
{
    const Cache& c = loaded();
    const auto it = c.codeOf.find(id);
    return it == c.codeOf.end() ? QString() : it->second;
}

long CAccountHash::GetPlanID(long id)
{
    const Cache& c = loaded();
    const auto it = c.planOf.find(id);
    return it == c.planOf.end() ? 0 : it->second;
}

void CAccountHash::Invalidate()
{
    Cache& c = cache();
    // planOf is left out on purpose of the clearing: a deleted account's id still finds its chart,
    // and the next read overwrites the entries it meets.
    c.codes.clear();
    c.codeOf.clear();
    c.loaded = false;
}

bool CAccountHash::IsLoaded()
{
    return cache().loaded;
}
