// The payroll's report data sets on a generated payroll of 960,000 journal lines: 2,000 workers
// in 20 departments, 60 monthly periods (2020-2024), eight lines a worker and month over ten
// method codes (six accruals, four deductions), the first four lines of each in the department's
// document of the month. Through the whole client path, on SQLite and, when ZEMVIK_TEST_PG names
// a server, on PostgreSQL. Beside the month's reports: the wizard's query over all five years,
// which has to read every line, as the measure of a scan of the whole book.

#include "bench/db/openbook.h"
#include "data/payroll/reports.h"
#include "data/payroll/repwizard.h"
#include "data/payroll/totals.h"
#include "database/tests/testdb.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr int kDepartments = 20, kWorkers = 2000, kPeriods = 60;
constexpr long kJune2024 = 54; // the period of June 2024
constexpr long kDepartment = 5, kWorker = 105;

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

    explicit Book(zdb::Engine engine)
    {
        db = std::make_unique<zdbtest::TestDatabase>(engine);
        auto conn = db->connect();
        conn->begin();
        // Departments 1-20 at the top, workers 21-2020 below them in turn.
        conn->statement(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO agents (ag_id, ag_type, ag_name, ag_guid) SELECT i, CASE WHEN i <= ? THEN 2 ELSE 3 END, "
                "'Агент ' || CAST(i AS TEXT), '{G' || CAST(i AS TEXT) || '}' FROM n")
            .run({kDepartments + kWorkers, kDepartments});
        conn->statement("INSERT INTO tree_items (elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8) "
                        "SELECT 2, ag_id, CASE WHEN ag_id <= ? THEN 0 ELSE 1 + (ag_id - ? - 1) % ? END, "
                        "0, 0, 0, 0, 0, 0, 0 FROM agents")
            .run({kDepartments, kDepartments, kDepartments});
        conn->execDirect("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
                         "INSERT INTO payroll_mtdcodes (mc_id, mc_type, mc_name, mc_code) "
                         "SELECT i, CASE WHEN i <= 6 THEN 101 ELSE 102 END, 'Код ' || CAST(i AS TEXT), "
                         "'0' || CAST(i AS TEXT) FROM n");
        conn->statement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO payroll_periods (pp_id, pp_month, pp_year) SELECT i, 1 + (i - 1) % 12, "
                        "2020 + (i - 1) / 12 FROM n")
            .run({kPeriods});
        conn->statement("INSERT INTO payroll_documents (pd_id, pd_date, pd_period, pd_dep, pd_number) "
                        "SELECT (p.pp_id - 1) * ? + a.ag_id, 43831 + p.pp_id * 30, p.pp_id, a.ag_id, "
                        "CAST(p.pp_id AS TEXT) FROM payroll_periods p CROSS JOIN agents a WHERE a.ag_type = 2")
            .run({kDepartments});
        conn->statement(
                "INSERT INTO payroll_journal (pj_agent, pj_code, pj_period, pj_sum, pj_doc, pj_codea, pj_codeb) "
                "SELECT a.ag_id, CASE WHEN k.column1 <= 6 THEN k.column1 ELSE k.column1 + 1 END, p.pp_id, "
                "((a.ag_id * 37 + k.column1 * 1000 + p.pp_id) % 100000) * 100, "
                "CASE WHEN k.column1 <= 4 THEN (p.pp_id - 1) * ? + 1 + (a.ag_id - ? - 1) % ? END, "
                "CASE WHEN k.column1 <= 6 THEN '91' ELSE '661' END, CASE WHEN k.column1 <= 6 THEN '661' ELSE '641' END "
                "FROM payroll_periods p CROSS JOIN agents a CROSS JOIN (VALUES (1), (2), (3), (4), (5), (6), (7), (8)) AS k "
                "WHERE a.ag_type = 3 ORDER BY p.pp_id, a.ag_id, k.column1")
            .run({kDepartments, kDepartments, kDepartments});
        conn->commit();
        conn->execDirect("ANALYZE");
    }
};

std::map<zdb::Engine, std::unique_ptr<Book>>& books()
{
    static std::map<zdb::Engine, std::unique_ptr<Book>> all;
    return all;
}

struct Opened {
    explicit Opened(zdb::Engine engine)
    {
        auto& book = books()[engine];
        if (!book)
            book = std::make_unique<Book>(engine);
        benchbook::OpenAsOwner(*book->db);
    }
    ~Opened() { extGetIDataSource()->Close(); }
};

// Counts the rows of any of the report classes.
struct TotalRows : DBC_PREPTOTAL_QUERY {
    int rows = 0;
    void OnTotalRow(PREPTOTAL_ITEM*) override { ++rows; }
};
struct LedgerRows : DBC_PREPGLEDGER_QUERY {
    int rows = 0;
    void OnLedgerRow(PREPGLEDGER_ITEM*) override { ++rows; }
};
struct DebtRows : DBC_PREPDEBTS_QUERY {
    int rows = 0;
    void OnDebtRow(PREPDEBTS_ITEM*) override { ++rows; }
};
struct DocumentRows : DBCP_DOCLIST_REPORT {
    int rows = 0;
    void OnDocumentRow(PDOCUMENT_INFO*) override { ++rows; }
};
struct LineRows : DBCP_SUBLIST_REPORT {
    int rows = 0;
    void OnJournalRow(PJOURNAL_INFO*) override { ++rows; }
};
struct YearRows : DBCP_YEARBILL_REPORT {
    int rows = 0;
    void OnYearBillRow(YEARBILL_ITEM*) override { ++rows; }
};
struct WizardRows : CPRepWizardQuery {
    int rows = 0;
    void Next(const REPWIZ_ITEM&) override { ++rows; }
};

// Runs `run` (which gives the number of rows, -1 on failure) and fails the benchmark unless it
// gives `expected` rows.
template <class Run>
void measure(benchmark::State& state, zdb::Engine engine, int expected, Run run)
{
    if (!engineAvailable(state, engine))
        return;
    Opened open(engine);
    for (auto _ : state) {
        const int rows = run();
        if (rows != expected) {
            state.SkipWithError("the report gave another number of rows");
            break;
        }
    }
}

void BM_TotalsOfMonth(benchmark::State& state, zdb::Engine engine)
{
    measure(state, engine, 8, [] {
        TotalRows q;
        q.Long1 = 2024, q.Long2 = 6;
        return q.Query() ? q.rows : -1;
    });
}

void BM_TotalsOfDepartment(benchmark::State& state, zdb::Engine engine)
{
    measure(state, engine, 8, [] {
        TotalRows q;
        q.Long1 = 2024, q.Long2 = 6;
        return q.QueryDepartment(kDepartment) ? q.rows : -1;
    });
}

void BM_TotalsOfWorker(benchmark::State& state, zdb::Engine engine)
{
    measure(state, engine, 8, [] {
        TotalRows q;
        q.Long1 = 2024, q.Long2 = 6;
        return q.QueryAgent(kWorker) ? q.rows : -1;
    });
}

void BM_LedgerOfMonth(benchmark::State& state, zdb::Engine engine)
{
    measure(state, engine, 4, [] {
        LedgerRows q;
        q.Long1 = 2024, q.Long2 = 6;
        return q.QueryType(0) ? q.rows : -1;
    });
}

// Reads every line up to the month: a balance needs the months before.
void BM_DebtsAtMonth(benchmark::State& state, zdb::Engine engine)
{
    measure(state, engine, 8, [] {
        DebtRows q;
        q.Long1 = 2024, q.Long2 = 6;
        return q.QueryAll() ? q.rows : -1;
    });
}

void BM_DocumentsOfMonth(benchmark::State& state, zdb::Engine engine)
{
    measure(state, engine, kDepartments, [] {
        DocumentRows q;
        q.Long1 = q.Long2 = kJune2024;
        return q.Query() ? q.rows : -1;
    });
}

void BM_LinesOfDepartmentMonth(benchmark::State& state, zdb::Engine engine)
{
    measure(state, engine, kWorkers / kDepartments * 8, [] {
        LineRows q;
        q.Long1 = q.Long2 = kJune2024, q.Long7 = kDepartment, q.Flag = true;
        return q.Query() ? q.rows : -1;
    });
}

void BM_YearStatement(benchmark::State& state, zdb::Engine engine)
{
    measure(state, engine, 12 * 8, [] {
        YearRows q;
        return q.BuildForAgent(kWorker, 2024) ? q.rows : -1;
    });
}

// The wizard's groups by code over the months from `first` to June 2024.
void wizardByCode(benchmark::State& state, zdb::Engine engine, long first)
{
    measure(state, engine, 8, [first] {
        WizardRows q;
        q.Long1 = first, q.Long5 = kJune2024;
        return q.Query1ID() ? q.rows : -1;
    });
}

void BM_WizardOfMonth(benchmark::State& state, zdb::Engine engine)
{
    wizardByCode(state, engine, kJune2024);
}

// Every line of the book: what any report would cost that scanned it whole.
void BM_WizardOfAllYears(benchmark::State& state, zdb::Engine engine)
{
    wizardByCode(state, engine, 1);
}

} // namespace

#define PAYROLL_BENCH(name)                                                                                            \
    BENCHMARK_CAPTURE(name, sqlite, zdb::Engine::SQLite)->Unit(benchmark::kMillisecond);                               \
    BENCHMARK_CAPTURE(name, postgres, zdb::Engine::PostgreSQL)->Unit(benchmark::kMillisecond)

PAYROLL_BENCH(BM_TotalsOfMonth);
PAYROLL_BENCH(BM_TotalsOfDepartment);
PAYROLL_BENCH(BM_TotalsOfWorker);
PAYROLL_BENCH(BM_LedgerOfMonth);
PAYROLL_BENCH(BM_DocumentsOfMonth);
PAYROLL_BENCH(BM_LinesOfDepartmentMonth);
PAYROLL_BENCH(BM_YearStatement);
PAYROLL_BENCH(BM_WizardOfMonth);
PAYROLL_BENCH(BM_WizardOfAllYears);
PAYROLL_BENCH(BM_DebtsAtMonth);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    books().clear();
    benchmark::Shutdown();
    return 0;
}
