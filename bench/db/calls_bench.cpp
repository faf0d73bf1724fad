// Calls per second of a one-row load through the whole data-access path: a session of the unit,
// the command text (parsed once per process), the procedure, its prepared statement (kept by the
// connection), the rowset and the row's conversion. Run on a temporary SQLite file and, when
// ZEMVIK_TEST_PG names a server, on PostgreSQL over loopback. Beside each: the same statement in a
// plain loop over the engine's C API (sqlite3, libpq), and a 100,000-row rowset read both ways.

#include "bench/db/openbook.h"
#include "data/session/datasource.h"
#include "data/session/hooks.h"
#include "database/tests/testdb.h"
#include "platform/oledb/command.h"

#include "database/registry.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

struct OpenBook {
    std::unique_ptr<zdbtest::TestDatabase> db;
    explicit OpenBook(zdb::Engine engine)
    {
        db = std::make_unique<zdbtest::TestDatabase>(engine);
        auto conn = db->connect();
        // The protected period with its start date only: the load returns one row.
        conn->execDirect("INSERT INTO sys_params (name, date_value) VALUES ('START_DATE', 46000)");
        benchbook::OpenAsOwner(*db);
    }
    ~OpenBook() { extGetIDataSource()->Close(); }
};

bool engineAvailable(benchmark::State& state, zdb::Engine engine)
{
    if (engine == zdb::Engine::PostgreSQL && !zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return false;
    }
    return true;
}

void calls(benchmark::State& state)
{
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LoadOneRow(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    OpenBook book(engine);
    if (!extGetIDataSource()->IsOpen()) {
        state.SkipWithError("the database did not open");
        return;
    }
    for (auto _ : state) {
        if (!extGetIDataSource()->LoadProtectedPeriod()) {
            state.SkipWithError("the load failed");
            break;
        }
        benchmark::DoNotOptimize(extGetIDataSource()->SysParams.StartDate);
    }
    calls(state);
}

// The same load on one command made once and executed again: what the seven-at-a-time loads do.
void BM_ReuseCommand(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    OpenBook book(engine);
    if (!extGetIDataSource()->IsOpen()) {
        state.SkipWithError("the database did not open");
        return;
    }
    oledb::Command cmd(extGetIDataSource()->Session, QStringLiteral("{call bp_sysperiod_load}"));
    for (auto _ : state) {
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK)
            benchmark::DoNotOptimize(rs.GetI4(3));
    }
    calls(state);
}

// What bp_sysperiod_load runs on each engine.
constexpr const char* kPeriodSqlite =
    "SELECT name, text_value, num_value, date_value FROM ("
    "SELECT name, text_value, num_value, date_value FROM sys_params WHERE name = 'END_DATE' "
    "UNION ALL "
    "SELECT name, text_value, num_value, date_value FROM sys_params WHERE name = 'START_DATE'"
    ") AS p ORDER BY name";
constexpr const char* kPeriodPostgres = "SELECT name, text_value, num_value, date_value FROM sys_params "
                                        "WHERE name IN ('START_DATE', 'END_DATE') ORDER BY name";
constexpr const char* kRowsSql = "SELECT id, name, amount, at FROM bench_rows ORDER BY id";
constexpr int kRows = 100000;

// A book with the protected period's start and, for the streams, a table of kRows rows.
struct Book {
    zdbtest::TestDatabase db;
    std::unique_ptr<zdb::Connection> conn;
    explicit Book(zdb::Engine engine, bool rows) : db(engine), conn(db.connect())
    {
        conn->execDirect("INSERT INTO sys_params (name, date_value) VALUES ('START_DATE', 46000)");
        if (!rows)
            return;
        conn->execDirect("CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, name TEXT, amount BIGINT, at REAL)");
        conn->statement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO bench_rows (id, name, amount, at) "
                        "SELECT i, 'Счёт ' || i, i * 10000, 46000.0 + i % 365 FROM n")
            .run({kRows});
    }
};

void perRow(benchmark::State& state)
{
    state.counters["s/row"] =
        benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The statement in a plain sqlite3 loop: prepared once, stepped and each column read in its type.
// `setup` runs once before the loop (a locking mode, a read transaction kept open).
void plainSqlite(benchmark::State& state, const char* sql, bool rows, const char* setup = nullptr)
{
    Book book(zdb::Engine::SQLite, rows);
    sqlite3* h = nullptr;
    sqlite3_open_v2(book.db.settings().file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(h, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (setup)
        sqlite3_exec(h, setup, nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_reset(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int col = 0; col < 4; ++col) {
                switch (sqlite3_column_type(stmt, col)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(stmt, col)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(stmt, col)); break;
                case SQLITE_TEXT: benchmark::DoNotOptimize(sqlite3_column_text16(stmt, col)); break;
                default: break;
                }
            }
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(h);
}

// The statement in a plain libpq loop: prepared once on the server, executed, each value read.
void plainLibpq(benchmark::State& state, const char* sql, bool rows)
{
    if (!engineAvailable(state, zdb::Engine::PostgreSQL))
        return;
    Book book(zdb::Engine::PostgreSQL, rows);
    const zdb::ConnectionSettings& s = book.db.settings();
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                .arg(s.host)
                                .arg(s.port)
                                .arg(s.database, s.user, s.password)
                                .toUtf8();
    PGconn* pg = PQconnectdb(info.constData());
    PQclear(PQprepare(pg, "plain", sql, 0, nullptr));
    for (auto _ : state) {
        PGresult* r = PQexecPrepared(pg, "plain", 0, nullptr, nullptr, nullptr, 0);
        for (int row = 0; row < PQntuples(r); ++row)
            for (int col = 0; col < 4; ++col)
                benchmark::DoNotOptimize(PQgetvalue(r, row, col));
        PQclear(r);
    }
    PQfinish(pg);
}

void BM_SqliteCApiOneRow(benchmark::State& state)
{
    plainSqlite(state, kPeriodSqlite, false);
    calls(state);
}

// What the one-row call could gain from fewer read transactions: the plain loop with the file
// held in exclusive locking mode, and with one read transaction kept open across the calls.
void BM_SqliteCApiOneRowExclusive(benchmark::State& state)
{
    plainSqlite(state, kPeriodSqlite, false, "PRAGMA locking_mode=EXCLUSIVE");
    calls(state);
}

void BM_SqliteCApiOneRowKeptRead(benchmark::State& state)
{
    plainSqlite(state, kPeriodSqlite, false, "BEGIN; SELECT count(*) FROM sys_params");
    calls(state);
}

void BM_LibpqOneRow(benchmark::State& state)
{
    plainLibpq(state, kPeriodPostgres, false);
    calls(state);
}

void BM_SqliteCApiStream(benchmark::State& state)
{
    plainSqlite(state, kRowsSql, true);
    perRow(state);
}

void BM_LibpqStream(benchmark::State& state)
{
    plainLibpq(state, kRowsSql, true);
    perRow(state);
}

// A rowset of kRows rows read through the rowset contract: an integer, a text, money, a date.
void BM_StreamRows(benchmark::State& state, zdb::Engine engine)
{
    if (!engineAvailable(state, engine))
        return;
    Book book(engine, true);
    const std::vector<zdb::ColumnKind> kinds{zdb::ColumnKind::Value, zdb::ColumnKind::Value, zdb::ColumnKind::Money,
                                             zdb::ColumnKind::Date};
    for (auto _ : state) {
        zdb::Statement q = book.conn->statement(kRowsSql);
        q.run({});
        oledb::Rowset rs(std::make_unique<zdb::ResultSet>(std::move(q), kinds));
        while (rs.MoveNext() == S_OK) {
            benchmark::DoNotOptimize(rs.GetI4(1));
            benchmark::DoNotOptimize(rs.GetWStr(2, 102));
            VARIANT money, date;
            rs.GetVariant(3, &money);
            rs.GetVariant(4, &date);
            benchmark::DoNotOptimize(money.cyVal.int64 + date.date);
        }
    }
    perRow(state);
}

} // namespace

BENCHMARK(BM_SqliteCApiOneRow)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteCApiOneRowExclusive)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteCApiOneRowKeptRead)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibpqOneRow)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StreamRows, SQLite, zdb::Engine::SQLite)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCApiStream)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamRows, PostgreSQL, zdb::Engine::PostgreSQL)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpqStream)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadOneRow, SQLite, zdb::Engine::SQLite)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadOneRow, PostgreSQL, zdb::Engine::PostgreSQL)
    ->Iterations(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReuseCommand, SQLite, zdb::Engine::SQLite)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReuseCommand, PostgreSQL, zdb::Engine::PostgreSQL)
    ->Iterations(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
