#pragma once
// Dates are kept in the database as the automation date: days since 1899-12-30 (local time), a
// double, so that both engines compare and index them alike.

#include <QDateTime>

namespace zdb {

double toOleDate(const QDateTime& local);
double oleDateNow();

} // namespace zdb
