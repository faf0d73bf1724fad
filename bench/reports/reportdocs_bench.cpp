// The standard reports built as documents (data sets, names, grouping and totals) and written as
// HTML, on a book of about a million transactions over four years (bench/db/bookgen.*;
// ZEMVIK_BENCH_TRANSACTIONS sets another size): the trial balance of a year and of a month, the
// chess sheet of a month, the general ledger of an account for a year and its account card for a
// month. On a temporary SQLite file and, when ZEMVIK_TEST_PG names a server, on PostgreSQL.

#include "bench/db/bookgen.h"
#include "bench/db/openbook.h"
#include "data/session/datasource.h"
#include "database/tests/testdb.h"
#include "outside/reports/reportbuilder.h"
#include "outside/reports/reporthtml.h"
#include "platform/ui/resources.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct OpenBook {
    std::unique_ptr<zdbtest::TestDatabase> db;
    benchbook::Book book;

    explicit OpenBook(zdb::Engine engine)
    {
        db = std::make_unique<zdbtest::TestDatabase>(engine);
        const qint64 wanted = qEnvironmentVariableIsSet("ZEMVIK_BENCH_TRANSACTIONS")
                                  ? qEnvironmentVariable("ZEMVIK_BENCH_TRANSACTIONS").toLongLong()
                                  : 1000000;
        auto conn = db->connect();
        book = benchbook::fill(*conn, wanted);
        conn->execDirect("UPDATE accounts SET acc_type = 1"); // accounts, not charts or groups
    }
};

std::map<zdb::Engine, std::unique_ptr<OpenBook>>& books()
{
    static std::map<zdb::Engine, std::unique_ptr<OpenBook>> all;
    return all;
}

bool openBook(benchmark::State& state, zdb::Engine engine)
{
    if (engine == zdb::Engine::PostgreSQL && !zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return false;
    }
    static const bool texts = CResources::LoadLibraries(QStringLiteral(ZEM_RLL_DIR "/lngneu74.rll"),
                                                        QStringLiteral(ZEM_RLL_DIR "/lngrus74.rll"));
    (void)texts;
    auto& b = books()[engine];
    if (!b)
        b = std::make_unique<OpenBook>(engine);
    if (extGetIDataSource()->IsOpen())
        extGetIDataSource()->Close();
    benchbook::OpenAsOwner(*b->db);
    state.counters["transactions"] = double(b->book.transactions);
    return true;
}

void BM_Report(benchmark::State& state, zdb::Engine engine, ReportKind kind, long account, QDate from, QDate to)
{
    if (!openBook(state, engine))
        return;
    ReportRequest request;
    request.kind = kind;
    request.account = account;
    request.from = from;
    request.to = to;
    std::size_t rows = 0, bytes = 0;
    for (auto _ : state) {
        const ReportResult result = buildReport(request);
        if (!result.ok) {
            state.SkipWithError(result.error.toUtf8().constData());
            return;
        }
        rows = result.document.rows.size();
        bytes = std::size_t(reportToHtml(result.document).size());
    }
    state.counters["rows"] = double(rows);
    state.counters["html_chars"] = double(bytes);
}

const QDate kYearFrom(2022, 1, 1), kYearTo(2022, 12, 31), kMonthFrom(2022, 3, 1), kMonthTo(2022, 3, 31);

#define ZEM_REPORT_BENCH(name, kind, account, from, to)                                                                \
    BENCHMARK_CAPTURE(BM_Report, name##_SQLite, zdb::Engine::SQLite, kind, account, from, to)                          \
        ->UseRealTime()                                                                                                \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(BM_Report, name##_PostgreSQL, zdb::Engine::PostgreSQL, kind, account, from, to)                  \
        ->UseRealTime()                                                                                                \
        ->Unit(benchmark::kMillisecond)

ZEM_REPORT_BENCH(BalanceYear, ReportKind::Balance, 0, kYearFrom, kYearTo);
ZEM_REPORT_BENCH(BalanceMonth, ReportKind::Balance, 0, kMonthFrom, kMonthTo);
ZEM_REPORT_BENCH(ChessMonth, ReportKind::Chess, 0, kMonthFrom, kMonthTo);
ZEM_REPORT_BENCH(GLedgerYear, ReportKind::GLedger, 1, kYearFrom, kYearTo);
ZEM_REPORT_BENCH(CardMonth, ReportKind::Common, 1, kMonthFrom, kMonthTo);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (extGetIDataSource()->IsOpen())
        extGetIDataSource()->Close();
    books().clear(); // before the process's own state goes
    benchmark::Shutdown();
    return 0;
}
