// The report data sets on a book of 1,000,000 done transactions over one year (250,000
// operations of four transactions; a chart of 10 synthetic accounts with 5 sub-accounts each,
// transactions posted to the sub-accounts), through the whole client path, on SQLite and, when
// ZEMVIK_TEST_PG names a server, on PostgreSQL: the trial balance of a month and of the year,
// the chess sheet of a month, and the analysis of one synthetic account in a month (its turnover
// by corresponding account and by day).

#include "data/reports/repdata.h"
#include "data/session/datasource.h"
#include "database/tests/testdb.h"
#include "platform/oledb/udl.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr int kOperations = 250000; // four transactions each
constexpr double kYear = 45658;     // 2025-01-01
constexpr double kMarch = 45717, kMarchEnd = 45747;

bool engineAvailable(benchmark::State& state, zdb::Engine engine)
{
    if (engine == zdb::Engine::PostgreSQL && !zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return false;
    }
    return true;
}

struct Book {
    std::unique_ptr<zdbtest::TestDatabase> db;
    QString udl;

    explicit Book(zdb::Engine engine)
    {
        db = std::make_unique<zdbtest::TestDatabase>(engine);
        auto conn = db->connect();
        conn->begin();
        // Chart 100; synthetic accounts 1-10 (codes 10-19), sub-accounts 11-60 (5 under each).
        conn->execDirect("INSERT INTO accounts (acc_id, acc_type, acc_name, acc_code, acc_guid) "
                         "VALUES (100, -1, 'План', '', '{P}')");
        conn->execDirect("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) "
                         "VALUES (1, 100, 0, 0, 0, 0, 0, 0, 0, 0)");
        conn->execDirect("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                         "INSERT INTO accounts (acc_id, acc_type, acc_name, acc_code, acc_guid) "
                         "SELECT i, 1, 'Счёт ' || i, CASE WHEN i <= 10 THEN CAST(9 + i AS TEXT) "
                         "ELSE CAST(10 + (i - 11) / 5 AS TEXT) || '.' || CAST(1 + (i - 11) % 5 AS TEXT) END, "
                         "'{A' || CAST(i AS TEXT) || '}' FROM n");
        conn->execDirect("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                         "INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) "
                         "SELECT 1, i, CASE WHEN i <= 10 THEN 100 ELSE 1 + (i - 11) / 5 END, "
                         "CASE WHEN i <= 10 THEN 0 ELSE 100 END, 0, 0, 0, 0, 0, 0 FROM n");
        conn->statement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO operations (op_id, op_date, op_done) SELECT i, ? + (i * 365) / ?, 2 FROM n")
            .run({kOperations, kYear, kOperations});
        conn->execDirect("INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum) "
                         "SELECT o.op_id, 0, k.column1, o.op_date, 2, 11 + (o.op_id * 7 + k.column1) % 50, "
                         "11 + (o.op_id * 13 + k.column1 * 3) % 50, ((o.op_id * 37 + k.column1 * 1000) % 100000) * 10000 "
                         "FROM operations o CROSS JOIN (VALUES (1), (2), (3), (4)) AS k ORDER BY o.op_id, k.column1");
        conn->commit();
        conn->execDirect("ANALYZE");
        if (engine == zdb::Engine::PostgreSQL)
            conn->execDirect("VACUUM transactions"); // the visibility map that index-only reads need
        udl = db->folder() + "/bench.udl";
        oledb::WriteUdlFile(udl, db->initString());
    }
};

// Made once per engine and process, and dropped before the process's own state goes.
std::map<zdb::Engine, std::unique_ptr<Book>>& books()
{
    static std::map<zdb::Engine, std::unique_ptr<Book>> all;
    return all;
}

Book& millionBook(zdb::Engine engine)
{
    auto& book = books()[engine];
    if (!book)
        book = std::make_unique<Book>(engine);
    return *book;
}

struct Opened {
    explicit Opened(const Book& book)
    {
        CIDataSource* ds = extGetIDataSource();
        ds->CredentialsGiven = true;
        ds->LogonUser = book.db->settings().user;
        ds->LogonPassword = book.db->settings().password;
        ds->Open(book.udl);
    }
    ~Opened() { extGetIDataSource()->Close(); }
};

struct CountBalance : DBC_BALANCE_QUERY {
    int rows = 0;
    void Next(REP_BALANCE_ITEM&, int) override { ++rows; }
};
struct CountChess : DBC_REPCHESS_QUERY {
    int rows = 0;
    void Next(REPCHESS_ITEM&) override { ++rows; }
};
struct CountSynth : DBC_SYNT_REPORT {
    int rows = 0;
    void Next(REP_SYNTH_ITEM&) override { ++rows; }
    void NextRem(COleCurrency&, COleCurrency&) override { ++rows; }
    void NextTurn(bool, COleCurrency&, long) override { ++rows; }
};

void BM_TrialBalance(benchmark::State& state, zdb::Engine engine, double from, double to)
{
    if (!engineAvailable(state, engine))
        return;
    Opened open(millionBook(engine));
    REP_BALANCE_QUERY q;
    q.Long1 = 100;
    q.DateFrom = COleDateTime(from);
    q.DateTo = COleDateTime(to);
    for (auto _ : state) {
        CountBalance b;
        if (!b.Query(q) || b.rows != 60)
            state.SkipWithError("the balance failed");
    }
}

void BM_ChessMonth(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    Opened open(millionBook(engine));
    REPCHESS_QUERY q;
    q.DateFrom = COleDateTime(kMarch);
    q.DateTo = COleDateTime(kMarchEnd);
    for (auto _ : state) {
        CountChess c;
        if (!c.Query(q, nullptr) || c.rows == 0)
            state.SkipWithError("the chess sheet failed");
    }
}

// The turnover of synthetic account 1 (five sub-accounts) by corresponding account and by day.
void BM_SynthMonth(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    Opened open(millionBook(engine));
    REP_SYNTH_QUERY q;
    q.Long1 = 1;
    q.DateFrom = COleDateTime(kMarch);
    q.DateTo = COleDateTime(kMarchEnd);
    for (auto _ : state) {
        CountSynth s;
        if (!s.QueryTurn(q) || !s.Query(q) || s.rows == 0)
            state.SkipWithError("the analysis failed");
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_TrialBalance, month_sqlite, zdb::Engine::SQLite, kMarch, kMarchEnd)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrialBalance, year_sqlite, zdb::Engine::SQLite, kYear, kYear + 364)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChessMonth, sqlite, zdb::Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthMonth, sqlite, zdb::Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrialBalance, month_postgres, zdb::Engine::PostgreSQL, kMarch, kMarchEnd)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrialBalance, year_postgres, zdb::Engine::PostgreSQL, kYear, kYear + 364)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChessMonth, postgres, zdb::Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthMonth, postgres, zdb::Engine::PostgreSQL)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    books().clear();
    benchmark::Shutdown();
    return 0;
}
