#pragma once
// A book of a realistic shape for the benchmarks: a chart of 80 accounts (20 of them sub-accounts),
// 500 agents, 2,000 entities, and operations of 2 to 6 transactions (4 on average) spread evenly
// over four years from 1 January 2021, each with one analytics row. Written with set statements
// (the same on both engines, the choices made by arithmetic on the row numbers), so that a book of
// a million transactions is made in seconds.

#include "database/connection.h"

namespace benchbook {

struct Book {
    int operations = 0;
    qint64 transactions = 0;
    double firstDay = 0; // the automation date of the first operation
    double lastDay = 0;
};

// Fills an empty book (a schema of the latest revision) with operations enough for about that
// many transactions.
Book fill(zdb::Connection& conn, qint64 transactions);

} // namespace benchbook
