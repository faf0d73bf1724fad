/*
 * Turns ids into display text through hashes that belong to the object and fill on first use. The
 * accessors answer id 0 themselves; any other id goes to accountOf or cached, which load on a miss
 * and keep the outcome. A failed load is kept too, as its "#id" text, so it isn't tried again.
 */
#include "outside/reports/reportnames.h"

#include "data/reference/accounts.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reference/misc.h"
#include "data/reports/repquery.h"

namespace {

QString unknown(long id)
{
    return QStringLiteral("#%1").arg(id);
}

// The result refers into the hash and holds only until the next insert, so the callers copy it out
// at once.
template <class Info>
const QString& cached(QHash<long, QString>& cache, long id)
{
    auto it = cache.find(id);
    if (it == cache.end()) {
        Info info;
        info.ID = id;
        it = cache.insert(id, info.DB_Load() == LoadResultLoaded ? info.Name.toQString() : unknown(id));
    }
    return *it;
}

} // namespace

const ReportNames::Account& ReportNames::accountOf(long id)
{
    auto it = accounts_.find(id);
    if (it == accounts_.end()) {
        CGArray<SHORT_ACCOUNT_INFO> found;
        DB_Account_LoadArray({id}, found);
        Account a{unknown(id), QString()};
        if (!found.empty())
            a = {found.front().Code.toQString(), found.front().Name.toQString()};
        it = accounts_.insert(id, a);
    }
    return *it;
}

QString ReportNames::accountCode(long id)
{
    return id ? accountOf(id).code : QString();
}

QString ReportNames::account(long id)
{
    if (!id)
        return {};
    const Account& a = accountOf(id);
    // An account that wasn't found has no name, so id 57 gives "#57" without a trailing space.
    return a.name.isEmpty() ? a.code : a.code + QLatin1Char(' ') + a.name;
}

QString ReportNames::agent(long id)
{
    return id ? cached<FULL_AGENT_INFO>(agents_, id) : QString();
}

QString ReportNames::entity(long id)
{
    return id ? cached<FULL_ENTITY_INFO>(entities_, id) : QString();
}

QString ReportNames::misc(long id)
{
    return id ? cached<FULL_MISC_INFO>(misc_, id) : QString();
}

QString ReportNames::company()
{
    const long id = repquery::myCompany();
    return id ? agent(id) : QString();
}
