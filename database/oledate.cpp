#include "database/oledate.h"

#include <algorithm>
#include <ctime>

namespace zdb {

namespace {

double oleDate(const QDate& day, int msecsOfDay)
{
    static const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(day);
    const double fraction = msecsOfDay / 86400000.0;
    // Before the epoch the fraction counts away from zero, as the automation date does.
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace

double toOleDate(const QDateTime& local)
{
    return oleDate(local.date(), local.time().msecsSinceStartOfDay());
}

double oleDateNow()
{
    // Every saved document is stamped: the C library's local time reads the zone once per
    // process, where QDateTime::currentDateTime() looks at the zone's file again on each call.
    timespec now{};
    std::tm local{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !localtime_r(&now.tv_sec, &local))
        return toOleDate(QDateTime::currentDateTime());
    const int secs = (local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59); // no leap second
    return oleDate(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                   secs * 1000 + int(now.tv_nsec / 1000000));
}

} // namespace zdb
