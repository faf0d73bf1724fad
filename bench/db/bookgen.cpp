/*
 * Fills a book by running set statements in order of dependence: accounts and their tree, agents
 * and entities, operations, then the transactions derived from the operations. Totals and
 * statistics come last, once the rows they describe exist. No random numbers are used, so the same
 * size gives the same rows.
 */
#include "bench/db/bookgen.h"

#include "database/totals.h"

#include <QString>

namespace benchbook {

namespace {

// The automation date of 1 January 2021 and the four years that follow.
constexpr double kFirstDay = 44197.0;
// 4 * 365 + 1, as 2024 is a leap year.
constexpr double kDays = 1461.0;

void run(zdb::Connection& conn, const QString& sql)
{
    conn.execDirect(sql);
}

} // namespace

// On PostgreSQL the connection must not be inside a transaction, because VACUUM refuses to run in
// one.
Book fill(zdb::Connection& conn, qint64 transactions)
{
    const int operations = int(transactions / 4);
    // A prefix that gives the statement after it a table n with the rows 1 to %1.
    const QString numbers =
        QStringLiteral("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    run(conn, numbers.arg(80)
                  + "INSERT INTO accounts (acc_id, acc_name, acc_code, acc_guid) "
                    "SELECT i, 'Счет ' || i, '' || i, 'A' || i FROM n");
    // Accounts 61 to 80 get the parents 1 to 20 in a1; the others get 0.
    run(conn, numbers.arg(80)
                  + "INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) "
                    "SELECT 1, i, CASE WHEN i > 60 THEN i - 60 ELSE 0 END, 0, 0, 0, 0, 0, 0, 0 FROM n");
    run(conn,
        numbers.arg(500) + "INSERT INTO agents (ag_id, ag_name, ag_guid) SELECT i, 'Контрагент ' || i, 'G' || i FROM n");
    run(conn, numbers.arg(2000)
                  + "INSERT INTO entities (ent_id, ent_name, ent_guid) SELECT i, 'Товар ' || i, 'E' || i FROM n");
    // With 250,000 operations the step is 1461 / 250000 = 0.005844 days; 17 digits keep the double
    // exact. The space in "i % 1000" matters: without it, arg() would take the text for a place
    // marker.
    run(conn, numbers.arg(operations)
                  + QStringLiteral("INSERT INTO operations (op_id, op_company, op_date, op_done, op_sum, op_name, op_docno, "
                                   "op_form) SELECT i, 0, %1 + (i - 1) * %2, 2, (i % 1000) * 7919 * 100, "
                                   "'Операция ' || i, '' || i, CASE WHEN i % 3 = 0 THEN 1 END FROM n")
                        .arg(kFirstDay)
                        .arg(kDays / operations, 0, 'g', 17));
    // Rows 0 to 5 of each operation, of which it keeps 2 + (id * 31 mod 5).
    run(conn, numbers.arg(6)
                  + "INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum, tr_qty, "
                    "ag_to, ent_id) SELECT o.op_id, 0, n.i - 1, o.op_date, 2, 1 + (o.op_id * 13 + n.i * 7) % 80, "
                    "1 + (o.op_id * 17 + n.i * 11 + 5) % 80, (o.op_id * 101 + n.i * 37) % 100000 * 100, 10000, "
                    "CASE WHEN n.i = 1 THEN 1 + o.op_id * 7 % 500 END, CASE WHEN n.i = 2 THEN 1 + o.op_id * 3 % 2000 END "
                    "FROM operations o CROSS JOIN n WHERE n.i - 1 < 2 + (o.op_id * 31) % 5");
    // Row 0 exists in each operation, as none keeps fewer than 2, so each gets exactly one
    // analytics row.
    run(conn, "INSERT INTO trans_misc (tr_id, msc_id, tm_no, tm_date) "
              "SELECT tr_id, 1 + op_id % 50, 1, tr_date FROM transactions WHERE tr_row = 0");
    zdb::totals::rebuild(conn); // as an upgrade builds them for a book written past the procedures
    // As the server's own maintenance leaves a book: statistics, and the pages marked visible.
    run(conn, conn.dialect().engine() == zdb::Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE")
                                                                 : QStringLiteral("ANALYZE"));
    // Counted because the request is only approximate: operation 1 keeps 2 + 31 mod 5 = 3 rows,
    // operation 4 keeps 6.
    zdb::Statement q = conn.statement("SELECT count(*) FROM transactions");
    q.run({});
    q.next();
    return {operations, q.value(0).toLongLong(), kFirstDay, kFirstDay + kDays};
}

} // namespace benchbook
