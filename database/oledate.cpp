#include "database/oledate.h"

namespace zdb {

double toOleDate(const QDateTime& local)
{
    static const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero, as the automation date does.
    return days >= 0 ? days + fraction : days - fraction;
}

double oleDateNow()
{
    return toOleDate(QDateTime::currentDateTime());
}

} // namespace zdb
