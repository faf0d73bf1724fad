// Saves per second of many clients on one PostgreSQL book (ZEMVIK_TEST_PG names the server): each
// client its own connection on its own thread, saving new operations of two transactions as the
// program saves them (one transaction: the header, the rows, the closing call), with 1, 8 and 32
// clients, each directly on PostgreSQL and through a book server on loopback (zemvik-server
// in-process, its pool as large as the clients); and one-row procedure calls per second through
// that server. The machine's other load shows in the figures: compare runs made side by side.

#include "database/error.h"
#include "database/registry.h"
#include "database/tests/testdb.h"
#include "platform/oledb/provider.h"
#include "server/tests/testserver.h"

#include <benchmark/benchmark.h>

#include <QThread>
#include <QVariantList>
#include <atomic>
#include <optional>
#include <vector>

namespace {

constexpr double kDay = 46096; // 15.03.2026
constexpr int kSaves = 2400; // in all, shared out among the clients

void saveOperation(zdb::Connection& conn, qlonglong first, qlonglong second)
{
    if (!conn.begin())
        throw zdb::Error(zdb::Error::Kind::Engine, QStringLiteral("no transaction"));
    QVariantList header(30);
    header[0] = 0;
    header[1] = kDay;
    header[2] = first + second;
    header[6] = 2;
    const int id = zdbtest::callProcedure(conn, "bp_operation_update", header).returnValue().value_or(0);
    int row = 0;
    for (qlonglong sum : {first, second}) {
        QVariantList t(24);
        t[0] = 0;
        t[1] = id;
        t[2] = 0;
        t[3] = row++;
        t[10] = sum;
        zdbtest::callProcedure(conn, "bp_trans_update", t);
    }
    zdbtest::callProcedure(conn, "bp_trans_setdone", {id});
    if (!conn.commit())
        throw zdb::Error(zdb::Error::Kind::Engine, QStringLiteral("no commit"));
}

// A client's connection through the server: the provider's data source keeps it.
std::shared_ptr<zdb::Connection> throughServer(const zservertest::TestServer& server, const zdbtest::TestDatabase& db)
{
    oledb::DataSource source;
    source.Initialize(server.initString(db.settings().user, db.settings().password));
    return source.connection();
}

void BM_ClientsSaving(benchmark::State& state, bool served)
{
    if (!zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return;
    }
    const int clients = int(state.range(0));
    zdbtest::TestDatabase db(zdb::Engine::PostgreSQL);
    std::optional<zservertest::TestServer> server;
    if (served) {
        zserver::Settings settings = zservertest::TestServer::settingsFor(db);
        settings.pool = clients;
        server.emplace(db, settings);
    }
    // Each client opens its connection on its own thread (a socket belongs to the thread that
    // made it); the opening is timed too, and is small beside the saves.
    std::vector<std::shared_ptr<zdb::Connection>> conns(static_cast<size_t>(clients));
    std::atomic<int> failures{0};
    qint64 saved = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QThread>> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back(QThread::create([&, c] {
                auto& conn = conns[size_t(c)];
                if (!conn)
                    conn = served ? throughServer(*server, db) : std::shared_ptr<zdb::Connection>(db.connect());
                for (int i = 0; i < kSaves / clients; ++i) {
                    try {
                        saveOperation(*conns[size_t(c)], (i + 1) * 100, c + 1);
                    } catch (const zdb::Error&) {
                        conns[size_t(c)]->rollback();
                        ++failures;
                    }
                }
                conn.reset(); // on the thread that made it
            }));
            threads.back()->start();
        }
        for (auto& t : threads)
            t->wait();
        saved += qint64(kSaves / clients) * clients;
    }
    if (failures > 0)
        state.SkipWithError("a save failed");
    state.counters["saves/s"] = benchmark::Counter(double(saved), benchmark::Counter::kIsRate);
}

void clientCounts(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_ClientsSaving, direct, false)->Apply(clientCounts);
BENCHMARK_CAPTURE(BM_ClientsSaving, server, true)->Apply(clientCounts);

// One call that reads one row (the protected period), client to server and back over loopback.
void BM_OneRowCallThroughServer(benchmark::State& state)
{
    if (!zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return;
    }
    zdbtest::TestDatabase db(zdb::Engine::PostgreSQL);
    db.connect()->execDirect("INSERT INTO sys_params (name, date_value) VALUES ('START_DATE', 46000)");
    zservertest::TestServer server(db);
    const auto conn = throughServer(server, db);
    for (auto _ : state) {
        zdb::Call c = zdbtest::callProcedure(*conn, "bp_sysperiod_load");
        if (c.results().empty() || !c.results().front().next()) {
            state.SkipWithError("no row");
            break;
        }
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OneRowCallThroughServer)->UseRealTime()->MinTime(2.0);

} // namespace
BENCHMARK_MAIN();
