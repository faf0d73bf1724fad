// Saves per second of many clients on one PostgreSQL book (ZEMVIK_TEST_PG names the server): each
// client its own connection on its own thread, saving new operations of two transactions as the
// program saves them (one transaction: the header, the rows, the closing call), with 1, 8 and 32
// clients, each directly on PostgreSQL and through a book server on loopback (zemvik-server
// in-process, its pool as large as the clients); the clock runs once every client has logged on.
// Then units of work through the server as the program's pooled mode runs them (a data source of
// its own for each save, logon included), and one-row procedure calls per second through that
// server. The machine's other load shows in the figures: compare runs made side by side.

#include "database/error.h"
#include "database/password.h"
#include "database/registry.h"
#include "database/tests/testdb.h"
#include "platform/oledb/provider.h"
#include "server/tests/testserver.h"

#include <benchmark/benchmark.h>

#include <QThread>
#include <QVariantList>
#include <atomic>
#include <chrono>
#include <latch>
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

// Clients of a server log on as one of the book's users, made by its owner.
const QString kUser = QStringLiteral("zbench");
const QString kPassword = QStringLiteral("bench-7315");

void makeBookUser(const zdbtest::TestDatabase& db)
{
    auto owner = db.connect();
    zdbtest::callProcedure(*owner, "bp_user_create", {kUser, kPassword});
    zdbtest::callProcedure(*owner, "bp_user_include", {kUser, "db_accessadmin"});
}

// A client's connection through the server: the provider's data source keeps it.
std::shared_ptr<zdb::Connection> throughServer(const zservertest::TestServer& server)
{
    oledb::DataSource source;
    source.Initialize(server.initString(kUser, kPassword));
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
        makeBookUser(db);
    }
    // Each client opens its connection on its own thread (a socket belongs to the thread that
    // made it); the clock starts once all are open, so that the figure is the saves' alone.
    std::atomic<int> failures{0};
    qint64 saved = 0;
    for (auto _ : state) {
        std::latch open(clients);
        std::latch go(1);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back(QThread::create([&, c] {
                std::shared_ptr<zdb::Connection> conn;
                try {
                    conn = served ? throughServer(*server) : std::shared_ptr<zdb::Connection>(db.connect());
                } catch (...) {
                    ++failures;
                }
                open.count_down();
                go.wait();
                for (int i = 0; conn && i < kSaves / clients; ++i) {
                    try {
                        saveOperation(*conn, (i + 1) * 100, c + 1);
                    } catch (const zdb::Error&) {
                        conn->rollback();
                        ++failures;
                    }
                }
                conn.reset(); // on the thread that made it
            }));
            threads.back()->start();
        }
        open.wait();
        const auto start = std::chrono::steady_clock::now();
        go.count_down();
        for (auto& t : threads)
            t->wait();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        saved += qint64(kSaves / clients) * clients;
    }
    if (failures > 0)
        state.SkipWithError("a save failed");
    state.counters["saves/s"] = benchmark::Counter(double(saved), benchmark::Counter::kIsRate);
}

void clientCounts(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_ClientsSaving, direct, false)->Apply(clientCounts);
BENCHMARK_CAPTURE(BM_ClientsSaving, server, true)->Apply(clientCounts);

// Saves of clients that each open a data source for every unit of work and close it after, as
// the program does in its pooled mode: what a unit costs besides its save (the logon, the link).
void BM_UnitsThroughServer(benchmark::State& state)
{
    if (!zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return;
    }
    constexpr int kUnits = 96; // in all, shared out among the clients
    const int clients = int(state.range(0));
    zdbtest::TestDatabase db(zdb::Engine::PostgreSQL);
    zserver::Settings settings = zservertest::TestServer::settingsFor(db);
    settings.pool = clients;
    zservertest::TestServer server(db, settings);
    zdb::setPasswordIterationsForTesting(zdb::kPasswordIterations); // a logon costs what it costs
    makeBookUser(db);
    std::atomic<int> failures{0};
    qint64 saved = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QThread>> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back(QThread::create([&, c] {
                for (int i = 0; i < kUnits / clients; ++i) {
                    try {
                        saveOperation(*throughServer(server), (i + 1) * 100, c + 1);
                    } catch (const std::exception&) {
                        ++failures;
                    }
                }
            }));
            threads.back()->start();
        }
        for (auto& t : threads)
            t->wait();
        saved += qint64(kUnits / clients) * clients;
    }
    if (failures > 0)
        state.SkipWithError("a unit failed");
    state.counters["saves/s"] = benchmark::Counter(double(saved), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnitsThroughServer)->Arg(1)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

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
    makeBookUser(db);
    const auto conn = throughServer(server);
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
