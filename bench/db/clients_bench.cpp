// Saves per second of many clients on one PostgreSQL book (ZEMVIK_TEST_PG names the server): each
// client its own connection on its own thread, saving new operations of two transactions as the
// program saves them (one transaction: the header, the rows, the closing call), with 1, 8 and 32
// clients. The machine's other load shows in the figures: compare runs made side by side.

#include "database/error.h"
#include "database/registry.h"
#include "database/tests/testdb.h"

#include <benchmark/benchmark.h>

#include <QVariantList>
#include <atomic>
#include <thread>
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

void BM_ClientsSaving(benchmark::State& state)
{
    if (!zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return;
    }
    const int clients = int(state.range(0));
    zdbtest::TestDatabase db(zdb::Engine::PostgreSQL);
    std::vector<std::unique_ptr<zdb::Connection>> conns;
    for (int c = 0; c < clients; ++c)
        conns.push_back(db.connect());
    std::atomic<int> failures{0};
    qint64 saved = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                for (int i = 0; i < kSaves / clients; ++i) {
                    try {
                        saveOperation(*conns[size_t(c)], (i + 1) * 100, c + 1);
                    } catch (const zdb::Error&) {
                        conns[size_t(c)]->rollback();
                        ++failures;
                    }
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        saved += qint64(kSaves / clients) * clients;
    }
    if (failures > 0)
        state.SkipWithError("a save failed");
    state.counters["saves/s"] = benchmark::Counter(double(saved), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ClientsSaving)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
