// Template scripts and the element finder on a temporary SQLite book and, when ZEMVIK_TEST_PG
// names a server, on PostgreSQL: a script text written and read back whole (64 KiB and 4 MiB of
// text), and a contains-search over 10,000 templates that stops at 101 rows or finds few.

#include "bench/db/openbook.h"
#include "data/session/datasource.h"
#include "data/templates/elementfinder.h"
#include "data/templates/templates.h"
#include "database/tests/testdb.h"

#include <benchmark/benchmark.h>

namespace {

// A book with 10,000 templates named "Шаблон <n>", one of them "Редкий", open in the library.
class TemplateBook {
public:
    explicit TemplateBook(zdb::Engine engine) : db_(std::make_unique<zdbtest::TestDatabase>(engine))
    {
        auto conn = db_->connect();
        conn->execDirect("INSERT INTO templates (tml_type, tml_name, tml_guid) "
                         "SELECT 1, CASE WHEN n = 5000 THEN 'Редкий' ELSE 'Шаблон ' || n END, 'g' || n "
                         "FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 10000) "
                         "SELECT n FROM s) AS numbers");
        benchbook::OpenAsOwner(*db_);
    }
    ~TemplateBook() { extGetIDataSource()->Close(); }
    bool open() const { return extGetIDataSource()->IsOpen(); }

private:
    std::unique_ptr<zdbtest::TestDatabase> db_;
};

bool ready(benchmark::State& state, zdb::Engine engine, const TemplateBook* book = nullptr)
{
    if (engine == zdb::Engine::PostgreSQL && !zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return false;
    }
    if (book && !book->open()) {
        state.SkipWithError("the database did not open");
        return false;
    }
    return true;
}

void BM_ScriptRoundTrip(benchmark::State& state, zdb::Engine engine)
{
    if (!ready(state, engine))
        return;
    TemplateBook book(engine);
    if (!ready(state, engine, &book))
        return;
    const QString text(qsizetype(state.range(0)), QChar(u'Ж'));
    FULL_TEMPLATE_INFO card;
    card.ID = 1;
    QString back;
    for (auto _ : state) {
        if (!card.DB_SaveScript(text, false) || !card.DB_LoadScript(back) || back.size() != text.size()) {
            state.SkipWithError("the script did not come back");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2 * 2);
}

void BM_FindTemplates(benchmark::State& state, zdb::Engine engine)
{
    if (!ready(state, engine))
        return;
    TemplateBook book(engine);
    if (!ready(state, engine, &book))
        return;
    CElementFinder::FindCriteria c;
    c.Field = 0;
    c.Comparison = 0;
    c.Value = state.range(0) == 0 ? QStringLiteral("шаблон") : QStringLiteral("РЕДК");
    for (auto _ : state) {
        CElementFinder finder;
        finder.Kind = 6;
        finder.Criteria = {c};
        benchmark::DoNotOptimize(finder.Find());
    }
}

BENCHMARK_CAPTURE(BM_ScriptRoundTrip, SQLite, zdb::Engine::SQLite)->Arg(65535)->Arg(2 * 1024 * 1024);
BENCHMARK_CAPTURE(BM_ScriptRoundTrip, PostgreSQL, zdb::Engine::PostgreSQL)->Arg(65535)->Arg(2 * 1024 * 1024);
// 0: the search stops at 101 of 9,999 matches; 1: one match among 10,000 rows.
BENCHMARK_CAPTURE(BM_FindTemplates, SQLite, zdb::Engine::SQLite)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_FindTemplates, PostgreSQL, zdb::Engine::PostgreSQL)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
