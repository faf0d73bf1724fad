/*
 * Looks up message texts by string id and picks one for four SQL states; an empty answer makes
 * COLEDBException::ReportError fall back to the error's own description.
 */
#include "data/session/messages.h"

#include "base/foundation/texts.h"
#include "database/error.h"

QString DbLoadString(unsigned id)
{
    return extLoadText(id);
}

QString DbStateMessage(const QString& sqlState, const QString& detail)
{
    if (sqlState == QLatin1String(zdb::kStaleSqlState))
        return DbLoadString(IDS_DB_CHANGED_BY_ANOTHER);
    if (sqlState == QLatin1String(zdb::kNotRepeatedSqlState))
        return DbLoadString(IDS_DB_LINK_RESTORED);
    if (sqlState == QLatin1String(zdb::kServerDownSqlState))
        return DbFormatString(IDS_DB_LINK_DOWN, detail);
    if (sqlState == QLatin1String(zdb::kLocksLostSqlState))
        return DbFormatString(IDS_DB_LOCKS_LOST, detail);
    return {};
}

QString DbFormatString(unsigned id, const QString& a1, const QString& a2)
{
    // The default null a2 passes one argument, while an empty but non-null string still goes along
    // as the second.
    return extFormatText(id, a2.isNull() ? QStringList{a1} : QStringList{a1, a2});
}
