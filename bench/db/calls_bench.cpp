// Calls per second of a one-row load through the whole data-access path: a session of the unit,
// the command text (parsed once per process), the procedure, its prepared statement (kept by the
// connection), the rowset and the row's conversion. Run on a temporary SQLite file and, when
// ZEMVIK_TEST_PG names a server, on PostgreSQL over loopback.

#include "data/session/datasource.h"
#include "data/session/hooks.h"
#include "database/tests/testdb.h"
#include "platform/oledb/command.h"
#include "platform/oledb/udl.h"

#include <benchmark/benchmark.h>

namespace {

struct OpenBook {
    std::unique_ptr<zdbtest::TestDatabase> db;
    explicit OpenBook(zdb::Engine engine)
    {
        db = std::make_unique<zdbtest::TestDatabase>(engine);
        auto conn = db->connect();
        // The protected period with its start date only: the load returns one row.
        conn->execDirect("INSERT INTO sys_params (name, date_value) VALUES ('START_DATE', 46000)");
        const QString udl = db->folder() + "/bench.udl";
        oledb::WriteUdlFile(udl, db->initString());
        CIDataSource* ds = extGetIDataSource();
        ds->CredentialsGiven = true; // as an automation client gives them: no dialog
        ds->LogonUser = db->settings().user;
        ds->LogonPassword = db->settings().password;
        ds->Open(udl);
    }
    ~OpenBook()
    {
        extGetIDataSource()->Close();
    }
};

bool engineAvailable(benchmark::State& state, zdb::Engine engine)
{
    if (engine == zdb::Engine::PostgreSQL && !zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return false;
    }
    return true;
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
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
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
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(BM_LoadOneRow, SQLite, zdb::Engine::SQLite)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadOneRow, PostgreSQL, zdb::Engine::PostgreSQL)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReuseCommand, SQLite, zdb::Engine::SQLite)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReuseCommand, PostgreSQL, zdb::Engine::PostgreSQL)->Iterations(100000)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
