// Operations on SQLite (and PostgreSQL when ZEMVIK_TEST_PG names a server):
// - saving operations one per transaction, beside plain sqlite3 committing one-row transactions
//   on the same disk with the book's durable settings (WAL, synchronous FULL);
// - an import of 100,000 operations in one transaction (and of 10,000, quick enough to compare
//   the engines side by side: on PostgreSQL each statement is a round trip to the server);
// - the save and load of one operation of 1,000 transactions;
// - on a generated book of 1,000,000 transactions (250,000 operations of 2 to 6 transactions over
//   five years, a chart of 60 accounts, 200 agents, 100 entities, analytics on a quarter of the
//   transactions): the operations of one month, the first 100 of them loaded whole, the
//   transactions of one account and of one analytic in a month, an account's balance at a date,
//   and the size of the book per transaction.

#include "bench/db/openbook.h"
#include "data/operations/operations.h"
#include "data/session/datasource.h"
#include "database/registry.h"
#include "database/tests/testdb.h"
#include "platform/oledb/command.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QUuid>
#include <map>

namespace {

// Measures writes against small fresh books and reads against a large shared one, so the two kinds
// of benchmark do not disturb each other. A write benchmark builds a Book holding the chart alone,
// opens the process-wide data source on it through Opened, and saves what operation() makes; two
// more drive sqlite3 directly for comparison. The read benchmarks share millionBook(), filled in
// SQL on first use, and ask it either through the Book's own connection or through the data
// source. Account, agent, entity and analytic ids are computed as 1 + x % count, so the constants
// below must match the rows addChart() inserts.
constexpr int kAccounts = 60, kAgents = 200, kEntities = 100, kAnalytics = 50;
constexpr int kBookOperations = 250000; // 2 + id % 5 transactions each: 1,000,000 in all
constexpr double kFirstDay = 44562; // 2022-01-01
constexpr int kDays = 1826; // five years
// Day 1,155 of the generated book (45717 - 44562), so over three years of transactions lie before
// it for BM_AccountBalance to add up.
constexpr double kMonth = 45717; // 2025-03-01

// On false the run is already marked as skipped, and the caller must return before it makes a Book
// or asks for millionBook(), since either would need the server.
bool engineAvailable(benchmark::State& state, zdb::Engine engine)
{
    if (engine == zdb::Engine::PostgreSQL && !zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return false;
    }
    return true;
}

// The elements transactions refer to: a chart of accounts, agents, entities, analytics.
void addChart(zdb::Connection& conn)
{
    // The recursive query counts 1, 2, ... up to the bound number, giving ids without gaps. Every
    // reference made later falls in 1..count, so foreign keys hold; raising a constant needs no
    // other change here.
    conn.statement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO accounts (acc_id, acc_type, acc_name, acc_code, acc_guid) "
                   "SELECT i, 1, 'Счёт ' || i, CAST(i AS TEXT), '{A' || CAST(i AS TEXT) || '}' FROM n")
        .run({kAccounts});
    conn.statement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO agents (ag_id, ag_type, ag_name, ag_guid) "
                   "SELECT i, 1, 'Агент ' || i, '{G' || CAST(i AS TEXT) || '}' FROM n")
        .run({kAgents});
    conn.statement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO entities (ent_id, ent_type, ent_name, ent_guid) "
                   "SELECT i, 2, 'Товар ' || i, '{E' || CAST(i AS TEXT) || '}' FROM n")
        .run({kEntities});
    conn.statement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO misc_items (msc_id, msc_type, msc_no, msc_name, msc_guid) "
                   "SELECT i, 1, 1, 'Статья ' || i, '{M' || CAST(i AS TEXT) || '}' FROM n")
        .run({kAnalytics});
}

// Operations and their transactions made in SQL, in the order of their dates.
void addOperations(zdb::Connection& conn, int operations)
{
    // The parameters are, in order: the row count, the first day, the days, the row count again as
    // divisor, and the stamp. With whole numbers the division spreads ids evenly over whole days:
    // of 250,000 operations, 136 * 1826 / 250000 gives day 0 and 137 gives day 1, so about 137
    // share each day. The recursion yields its first row before testing the limit, so a count of 0
    // would still insert one operation; Book therefore skips the call for an empty book.
    conn.statement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO operations (op_id, op_company, op_date, op_done, op_sum, op_name, op_docno, op_guid, "
                   "op_stamp) SELECT i, 0, ? + (i * ?) / ?, 2, i * 100, 'Операция ' || i, CAST(i AS TEXT), "
                   "'{00000000-0000-0000-000' || CAST(1000000000000 + i AS TEXT) || '}', ? FROM n")
        .run({operations, kFirstDay, kDays, operations, kFirstDay + kDays});
    // The join keeps rows 1 to 2 + op_id % 5 of the six: operation 3 gets 5 transactions, and its
    // first one debits account 1 + (21 + 1) % 60 = 23 and credits 1 + (39 + 3) % 60 = 43. Both
    // engines name the column of a bare VALUES list column1. The largest sum, 99999 * 10000 + 1234
    // = 999,991,234, still fits in 32 bits. The ORDER BY makes the ids that the database hands out
    // follow the dates.
    conn.statement("INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum, "
                   "tr_qty, ag_to, ent_id) SELECT o.op_id, 0, k.column1 - 1, o.op_date, 2, "
                   "1 + (o.op_id * 7 + k.column1) % ?, 1 + (o.op_id * 13 + k.column1 * 3) % ?, "
                   "((o.op_id * 37 + k.column1 * 1000) % 100000) * 10000 + 1234, "
                   "CASE WHEN k.column1 % 2 = 0 THEN k.column1 * 10000 END, "
                   "CASE WHEN k.column1 = 1 THEN 1 + o.op_id % ? END, "
                   "CASE WHEN k.column1 % 2 = 0 THEN 1 + (o.op_id + k.column1) % ? END "
                   "FROM operations o JOIN (VALUES (1), (2), (3), (4), (5), (6)) AS k ON k.column1 <= 2 + o.op_id % 5 "
                   "ORDER BY o.op_id, k.column1")
        .run({kAccounts, kAccounts, kAgents, kEntities});
    // Only ids divisible by 4 get an analytic, so tr_id % 50 is even here and the msc_id it gives
    // is odd: 56 gives 7, while no row gets 8. A query of this book must therefore ask for an odd
    // analytic to find anything. The date is copied so that a period can be selected without the
    // join.
    conn.statement("INSERT INTO trans_misc (tr_id, msc_id, tm_no, tm_date) "
                   "SELECT tr_id, 1 + tr_id % ?, 1, tr_date FROM transactions WHERE tr_id % 4 = 0")
        .run({kAnalytics});
}

// A temporary database with its chart and, when asked, generated operations, together with a
// connection kept for direct SQL.
struct Book {
    std::unique_ptr<zdbtest::TestDatabase> db;
    // Declared after db so that it is destroyed first: the connection has to be closed by the time
    // the database is dropped.
    std::unique_ptr<zdb::Connection> conn;
    qint64 transactions = 0;

    Book(zdb::Engine engine, int operations)
    {
        db = std::make_unique<zdbtest::TestDatabase>(engine);
        conn = db->connect();
        // One transaction around the whole fill, so that a million rows cost one commit instead of
        // one for each statement.
        conn->begin();
        addChart(*conn);
        if (operations > 0)
            addOperations(*conn, operations);
        conn->commit();
        // Gives the planner statistics on the tables just filled; without them the read benchmarks
        // could time plans chosen blindly, or plans that change once the server gathers statistics
        // by itself.
        conn->execDirect("ANALYZE");
        zdb::Statement q = conn->statement("SELECT COUNT(*) FROM transactions");
        q.run({});
        q.next();
        transactions = q.integer(0);
    }
};

// The data source open on the book for the time of a benchmark.
struct Opened {
    // The data source is one for the process, so two of these must not live at the same time.
    // Declare it after its Book, or reset it before, so that the source closes while the database
    // still exists.
    explicit Opened(const Book& book) { benchbook::OpenAsOwner(*book.db); }
    ~Opened() { extGetIDataSource()->Close(); }
    bool ok() const { return extGetIDataSource()->IsOpen(); }
};

// The book of a million transactions, made once per engine and process.
Book& millionBook(zdb::Engine engine)
{
    // Entries stay until the process ends, and the reference returned stays valid as other engines
    // are added. Callers take the book before their timing loop, which keeps the long fill out of
    // the figures.
    static std::map<zdb::Engine, std::unique_ptr<Book>> books;
    auto& book = books[engine];
    if (!book)
        book = std::make_unique<Book>(engine, kBookOperations);
    return *book;
}

// Makes a new operation with no ID set, the same for the same seed. For seed 1 the date is 2 March
// 2025, and row k = 1 debits account 1 + (7 + 1) % 60 = 9, credits 1 + (13 + 3) % 60 = 17 and
// names entity 3. BM_PlainSqliteImport repeats these formulas by hand, so a change here must be
// made there too or the two imports no longer write the same rows.
OPERATION_SAVE_INFO operation(int transactions, int seed)
{
    OPERATION_SAVE_INFO op;
    // The remainder by 28 keeps every date within March 2025, whatever the number of operations.
    op.Date = COleVariant(COleDateTime(kMonth + seed % 28));
    op.DoneState = osDone;
    op.Name = QStringLiteral("Реализация товаров");
    op.DocNo = QString::number(seed);
    op.Sum = COleVariant(COleCurrency::FromInt64(1000000 + seed));
    for (int k = 0; k < transactions; ++k) {
        TRANSACTION_INFO t;
        // The row index is a short, so an operation made here must stay within 32,768
        // transactions; the largest asked for has 1,000.
        t.RowIndex = short(k);
        t.AccDbID = 1 + (seed * 7 + k) % kAccounts;
        t.AccCrID = 1 + (seed * 13 + k * 3) % kAccounts;
        t.Sum = COleVariant(COleCurrency::FromInt64(123450000 + k));
        t.Qty = COleVariant(COleCurrency::FromInt64(k % 2 ? 10000 : 0));
        t.FQty = COleVariant(COleCurrency());
        if (k == 0)
            t.AgToID = 1 + seed % kAgents;
        if (k % 2)
            t.EntID = 1 + (seed + k) % kEntities;
        // Rows 0, 4, 8 and so on carry an analytic: an operation of 2 to 4 transactions has one,
        // of 5 or 6 has two.
        if (k % 4 == 0)
            t.Misc.push_back({0, 1 + seed % kAnalytics, 1});
        op.Trans.push_back(t);
    }
    return op;
}

// kIsRate divides the total by the elapsed time, which is wall time for the benchmarks registered
// with UseRealTime. perIteration is the work one pass does: an import of 10,000 operations passes
// 10,000.
void rate(benchmark::State& state, const char* name, double perIteration = 1)
{
    state.counters[name] = benchmark::Counter(perIteration * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Each pass saves one operation with no transaction opened around it. The seed moves the size
// through 2 to 6 transactions, 4 on average, and the book starts without operations, so the figure
// covers a small, growing book.
void BM_SaveOperation(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    Book book(engine, 0);
    Opened open(book);
    int seed = 0;
    for (auto _ : state) {
        OPERATION_SAVE_INFO op = operation(2 + seed % 5, seed);
        if (!DB_Operation_Save(op)) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError("the save failed");
            break;
        }
        ++seed;
    }
    rate(state, "operations/s");
}

// One row per transaction through the sqlite3 C API, with the book's settings, on the same disk.
void BM_PlainSqliteOneRowCommits(benchmark::State& state)
{
    zdbtest::TestDatabase db(zdb::Engine::SQLite, false);
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.settings().file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(h,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                 "CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Compiled once and kept, so that the loop measures the commit and its sync to disk rather
    // than the parsing of SQL.
    sqlite3_prepare_v3(h, "INSERT INTO t (a, b) VALUES (?, ?)", -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
    int i = 0;
    for (auto _ : state) {
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(insert, 1, ++i);
        sqlite3_bind_text(insert, 2, "Реализация товаров", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        // A statement that has been stepped refuses new bindings until it is reset.
        sqlite3_reset(insert);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(h);
    rate(state, "commits/s");
}

// 100,000 operations of 2 to 6 transactions saved in one transaction, as an import does.
void BM_Import(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    const int count = int(state.range(0));
    for (auto _ : state) {
        // Building the book and the operations stays off the clock; the timed part is the saves
        // and the commit.
        state.PauseTiming();
        auto book = std::make_unique<Book>(engine, 0);
        auto open = std::make_unique<Opened>(*book);
        std::vector<OPERATION_SAVE_INFO> ops;
        ops.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            ops.push_back(operation(2 + i % 5, i));
        state.ResumeTiming();
        CIDataSource* ds = extGetIDataSource();
        ds->BeginTransaction();
        for (OPERATION_SAVE_INFO& op : ops)
            if (!DB_Operation_Save(op)) {
                state.SkipWithError("the save failed");
                break;
            }
        ds->CommitTransaction();
        state.PauseTiming();
        // The source closes before the book goes, and both go while the clock is stopped, which is
        // why they are held by pointers instead of living in the scope.
        open.reset();
        book.reset();
        state.ResumeTiming();
    }
    rate(state, "operations/s", double(count));
}

// The floor of an import: the rows that BM_Import writes (each operation with a new GUID, its
// transactions and analytics), inserted by plain sqlite3 into a book of the same schema and
// settings, one prepared statement per table and nothing checked but what the schema checks.
void BM_PlainSqliteImport(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto book = std::make_unique<Book>(zdb::Engine::SQLite, 0);
        // The chart stays in the file for the foreign keys to refer to; only the connection is
        // closed, leaving the file to the plain handle opened next.
        book->conn.reset();
        sqlite3* h = nullptr;
        sqlite3_open_v2(book->db->settings().file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        // These settings belong to the connection and must be made before BEGIN: inside a
        // transaction foreign_keys would have no effect. A negative cache_size is in KiB, so
        // -65536 means 64 MiB.
        sqlite3_exec(h,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
                     "PRAGMA cache_size=-65536",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *op = nullptr, *tr = nullptr, *misc = nullptr;
        sqlite3_prepare_v3(h,
                           "INSERT INTO operations (op_date, op_done, op_sum, op_name, op_docno, op_company, op_guid, "
                           "op_stamp) VALUES (?, 2, ?, ?, ?, 0, ?, ?)",
                           -1, SQLITE_PREPARE_PERSISTENT, &op, nullptr);
        sqlite3_prepare_v3(h,
                           "INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum, "
                           "tr_qty, tr_fqty, ag_to, ent_id) VALUES (?, 0, ?, ?, 2, ?, ?, ?, ?, 0, ?, ?)",
                           -1, SQLITE_PREPARE_PERSISTENT, &tr, nullptr);
        sqlite3_prepare_v3(h, "INSERT INTO trans_misc (tr_id, msc_id, tm_no, tm_date) VALUES (?, ?, 1, ?)", -1,
                           SQLITE_PREPARE_PERSISTENT, &misc, nullptr);
        const QByteArray name = QStringLiteral("Реализация товаров").toUtf8();
        state.ResumeTiming();
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            const double date = kMonth + i % 28;
            const QByteArray docno = QByteArray::number(i);
            const QByteArray guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1();
            sqlite3_bind_double(op, 1, date);
            sqlite3_bind_int64(op, 2, 1000000 + i);
            // SQLITE_STATIC makes sqlite3 keep the pointer without copying. That holds because the
            // three arrays outlive the step below, and each pass binds its own values before it
            // steps again.
            sqlite3_bind_text(op, 3, name.constData(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(op, 4, docno.constData(), int(docno.size()), SQLITE_STATIC);
            sqlite3_bind_text(op, 5, guid.constData(), int(guid.size()), SQLITE_STATIC);
            sqlite3_bind_double(op, 6, date);
            sqlite3_step(op);
            sqlite3_reset(op);
            // Read before any transaction is inserted, since each insert replaces the last row id.
            const sqlite3_int64 opId = sqlite3_last_insert_rowid(h);
            for (int k = 0; k < 2 + i % 5; ++k) {
                sqlite3_bind_int64(tr, 1, opId);
                sqlite3_bind_int(tr, 2, k);
                sqlite3_bind_double(tr, 3, date);
                sqlite3_bind_int(tr, 4, 1 + (i * 7 + k) % kAccounts);
                sqlite3_bind_int(tr, 5, 1 + (i * 13 + k * 3) % kAccounts);
                sqlite3_bind_int64(tr, 6, 123450000 + k);
                sqlite3_bind_int64(tr, 7, k % 2 ? 10000 : 0);
                // A reset keeps the old bindings, so the null has to be bound explicitly;
                // otherwise row 1 would repeat the agent of row 0. The entity below needs the
                // same.
                if (k == 0)
                    sqlite3_bind_int(tr, 8, 1 + i % kAgents);
                else
                    sqlite3_bind_null(tr, 8);
                if (k % 2)
                    sqlite3_bind_int(tr, 9, 1 + (i + k) % kEntities);
                else
                    sqlite3_bind_null(tr, 9);
                sqlite3_step(tr);
                sqlite3_reset(tr);
                if (k % 4 == 0) {
                    // The id of the transaction just inserted, read before the analytic's own
                    // insert can replace it.
                    sqlite3_bind_int64(misc, 1, sqlite3_last_insert_rowid(h));
                    sqlite3_bind_int(misc, 2, 1 + i % kAnalytics);
                    sqlite3_bind_double(misc, 3, date);
                    sqlite3_step(misc);
                    sqlite3_reset(misc);
                }
            }
        }
        if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(h));
        state.PauseTiming();
        sqlite3_finalize(op);
        sqlite3_finalize(tr);
        sqlite3_finalize(misc);
        // The handle closes before the book is dropped, so that nothing holds the file any more.
        sqlite3_close_v2(h);
        book.reset();
        state.ResumeTiming();
    }
    rate(state, "operations/s", double(count));
}

// Counts what a load hands back through its callbacks. The counts add up over several calls, so
// use a new object for each pass.
struct LoadedCount : DBC_OPERATION_QUERY {
    long headers = 0, rows = 0;
    void OnOperation(SHORT_OPERATION_INFO&) override { ++headers; }
    void OnTransaction(TRANSACTION_INFO&) override { ++rows; }
};

void BM_SaveAndLoadLarge(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    Book book(engine, 0);
    Opened open(book);
    const int transactions = int(state.range(0));
    for (auto _ : state) {
        OPERATION_SAVE_INFO op = operation(transactions, 1);
        LoadedCount loaded;
        // The order matters: the load needs the ID that the save puts into op. Comparing the row
        // count keeps a partial load from passing as a fast one.
        if (!DB_Operation_Save(op) || !loaded.LoadOne(op.ID) || loaded.rows != transactions) {
            state.SkipWithError("the save or load failed");
            break;
        }
    }
    // Each transaction is written once and read once, so a pass over 1,000 counts as 2,000.
    rate(state, "transactions/s", 2.0 * transactions);
}

// --- the book of a million transactions --------------------------------------------------------

// Runs a question of the book and counts its rows, as often as the benchmark asks; the last count
// goes into the counter named.
void countRows(benchmark::State& state, zdb::Engine engine, const char* counter, zdb::Sql sql, const QVariantList& values)
{
    if (!engineAvailable(state, engine))
        return;
    Book& book = millionBook(engine);
    long rows = 0;
    for (auto _ : state) {
        // The statement is requested anew in each pass, so its cost is part of the time, as is
        // fetching all the rows.
        zdb::Statement q = book.conn->statement(sql);
        q.run(values);
        rows = 0;
        while (q.next())
            ++rows;
    }
    state.counters[counter] = double(rows);
}

// What the journal of a month asks of the book: the company's operations in the month by date,
// each with its number of transactions.
void BM_MonthOperations(benchmark::State& state, zdb::Engine engine)
{
    // The upper bound is exclusive: kMonth + 31 is 1 April. At about 137 operations a day the
    // month yields some 4,240 rows.
    countRows(state, engine, "operations",
              "SELECT o.op_id, (SELECT COUNT(*) FROM transactions t WHERE t.op_id = o.op_id), o.op_state, o.op_folder "
              "FROM operations o WHERE o.op_company = ? AND o.op_date >= ? AND o.op_date < ? ORDER BY o.op_date, o.op_id",
              {0, kMonth, kMonth + 31});
}

// The journal procedure itself, when the book has it.
void BM_JournalProcedure(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    if (!zdb::findProcedure(u"bp_journal_load2")) {
        state.SkipWithError("the book has no journal procedure");
        return;
    }
    Book& book = millionBook(engine);
    Opened open(book);
    long rows = 0;
    for (auto _ : state) {
        // Runs through the data source's session and the OLE DB layer, not through the book's
        // connection, so the time includes that layer's parameters and rowset.
        oledb::Command cmd(extGetIDataSource()->Session, QStringLiteral("{call bp_journal_load2} ?,?,?,?,?"));
        cmd.SetI4(1, -1);
        cmd.SetI4(2, 0);
        VARIANT from{}, to{};
        from.vt = to.vt = VT_DATE;
        from.date = kMonth;
        // The procedure is given the month's last day, 31 March, where the plain queries give the
        // day after it.
        to.date = kMonth + 30;
        cmd.SetVariant(3, from);
        cmd.SetVariant(4, to);
        cmd.SetI4(5, 0);
        oledb::Rowset rs = cmd.Execute();
        rows = 0;
        while (rs.MoveNext() == S_OK)
            ++rows;
    }
    state.counters["operations"] = double(rows);
}

// The first 100 operations of the month loaded whole, seven at a time.
void BM_LoadFirstHundred(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    Book& book = millionBook(engine);
    std::vector<long> ids;
    {
        // No upper date is needed: a day holds about 137 operations, so all 100 fall on 1 March.
        // Their ids are consecutive, which gives 20 operations of each size from 2 to 6 and 400
        // transactions in all.
        zdb::Statement q = book.conn->statement(
            "SELECT op_id FROM operations WHERE op_company = ? AND op_date >= ? ORDER BY op_date, op_id LIMIT 100");
        q.run({0, kMonth});
        while (q.next())
            ids.push_back(long(q.integer(0)));
    }
    Opened open(book);
    long rows = 0;
    for (auto _ : state) {
        LoadedCount loaded;
        for (size_t at = 0; at < ids.size(); at += 7) {
            // Zeroed in each round because 100 is no multiple of 7: the fifteenth call carries 2
            // ids and five zeros.
            long seven[7] = {};
            for (size_t k = 0; k < 7 && at + k < ids.size(); ++k)
                seven[k] = ids[at + k];
            loaded.LoadSeven(seven);
        }
        rows = loaded.rows;
    }
    state.counters["transactions"] = double(rows);
}

// Debits come with their sign and credits negated. A transaction with account 7 on both sides
// appears in both halves: the third of operation 9 debits 1 + (63 + 3) % 60 = 7 and credits 1 +
// (117 + 9) % 60 = 7.
void BM_AccountMonth(benchmark::State& state, zdb::Engine engine)
{
    countRows(state, engine, "transactions",
              "SELECT tr_id, op_id, tr_date, tr_sum FROM transactions WHERE acc_db = ? AND tr_date >= ? AND tr_date < ? "
              "UNION ALL SELECT tr_id, op_id, tr_date, -tr_sum FROM transactions WHERE acc_cr = ? AND tr_date >= ? "
              "AND tr_date < ?",
              {7, kMonth, kMonth + 31, 7, kMonth, kMonth + 31});
}

// Adds up the account's whole history before the month, debits less credits, with no stored totals
// to start from. COALESCE turns the NULL that SUM gives over no rows into 0, so an account used on
// one side only still has a balance.
void BM_AccountBalance(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    Book& book = millionBook(engine);
    qint64 balance = 0;
    for (auto _ : state) {
        zdb::Statement q = book.conn->statement(
            "SELECT (SELECT COALESCE(SUM(tr_sum), 0) FROM transactions WHERE acc_db = ? AND tr_date < ? AND tr_done = 2) "
            "- (SELECT COALESCE(SUM(tr_sum), 0) FROM transactions WHERE acc_cr = ? AND tr_date < ? AND tr_done = 2)");
        q.run({7, kMonth, 7, kMonth});
        q.next();
        balance = q.integer(0);
    }
    benchmark::DoNotOptimize(balance);
}

// Analytic 7 is on the transactions whose id ends in 56, one in a hundred, which makes about 170
// in the month.
void BM_AnalyticMonth(benchmark::State& state, zdb::Engine engine)
{
    countRows(state, engine, "transactions",
              "SELECT t.tr_id, t.tr_sum FROM trans_misc m JOIN transactions t ON t.tr_id = m.tr_id "
              "WHERE m.msc_id = ? AND m.tm_date >= ? AND m.tm_date < ?",
              {7, kMonth, kMonth + 31});
}

void BM_BookSize(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    Book& book = millionBook(engine);
    // Moves the pages still in the write-ahead log into the main file and empties the log, so that
    // the size does not depend on when the last checkpoint happened.
    if (engine == zdb::Engine::SQLite)
        book.conn->execDirect("PRAGMA wal_checkpoint(TRUNCATE)");
    qint64 size = 0;
    for (auto _ : state)
        size = book.conn->dialect().databaseSize(*book.conn);
    state.counters["transactions"] = double(book.transactions);
    state.counters["bytes/transaction"] = double(size) / double(book.transactions);
}

} // namespace

// Registers fn once for each engine, as fn/SQLite and fn/PostgreSQL, with the same chain of
// settings after both. The last statement has no semicolon; the one at the place of use closes it.
#define ZEM_BOTH(fn, ...)                                                                                              \
    BENCHMARK_CAPTURE(fn, SQLite, zdb::Engine::SQLite) __VA_ARGS__;                                                    \
    BENCHMARK_CAPTURE(fn, PostgreSQL, zdb::Engine::PostgreSQL) __VA_ARGS__

BENCHMARK(BM_PlainSqliteOneRowCommits)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
// A fixed iteration count also keeps the library from calling the function several times to find
// one, which would build a new book at each call. It matches the plain commits above, so both
// figures cover 2,000 commits.
ZEM_BOTH(BM_SaveOperation, ->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond));
BENCHMARK(BM_PlainSqliteImport)->Arg(2000)->Arg(10000)->Arg(100000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
ZEM_BOTH(BM_Import, ->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(100000)->Iterations(1)->UseRealTime()->Unit(
                        benchmark::kMillisecond));
ZEM_BOTH(BM_SaveAndLoadLarge, ->Arg(1000)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond));
// In a full run this is the first to ask for the large books, so the wait for their fill comes
// here, outside the timed loop.
ZEM_BOTH(BM_BookSize, ->Iterations(1));
ZEM_BOTH(BM_MonthOperations, ->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond));
ZEM_BOTH(BM_JournalProcedure, ->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond));
ZEM_BOTH(BM_LoadFirstHundred, ->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond));
ZEM_BOTH(BM_AccountMonth, ->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond));
ZEM_BOTH(BM_AccountBalance, ->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond));
ZEM_BOTH(BM_AnalyticMonth, ->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond));

BENCHMARK_MAIN();
