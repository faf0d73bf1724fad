// The journal of one month in a book of about a million transactions (ZEMVIK_BENCH_TRANSACTIONS
// sets another size), through the whole data-access path: the journal by the documents' dates and
// by the transactions' dates, an account's journal, the month's document list, the load of the
// month's first 100 operations with their transactions, a page of the journal drawn cold (its
// operations seven at a time and the accounts, agents and items they name, one card per query or
// a chunk of cards of each kind per query), and the book's size per transaction. On a
// temporary SQLite file and, when ZEMVIK_TEST_PG names a server, on PostgreSQL over loopback.

#include "bench/db/bookgen.h"
#include "bench/db/openbook.h"
#include "data/journal/doclist.h"
#include "data/journal/journal.h"
#include "data/operations/cards.h"
#include "data/operations/operations.h"
#include "data/session/datasource.h"
#include "data/session/hooks.h"
#include "database/journal/procedures.h"
#include "database/tests/testdb.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

// One book per engine, made at its first use and open behind the data source while its cases run.
struct OpenBook {
    std::unique_ptr<zdbtest::TestDatabase> db;
    benchbook::Book book;
    double monthFrom = 0, monthTo = 0;

    explicit OpenBook(zdb::Engine engine)
    {
        db = std::make_unique<zdbtest::TestDatabase>(engine);
        const qint64 wanted = qEnvironmentVariableIsSet("ZEMVIK_BENCH_TRANSACTIONS")
                                  ? qEnvironmentVariable("ZEMVIK_BENCH_TRANSACTIONS").toLongLong()
                                  : 1000000;
        {
            auto conn = db->connect();
            book = benchbook::fill(*conn, wanted);
        }
        // A month in the middle of the book: March of its third year.
        monthFrom = COleDateTime(2023, 3, 1, 0, 0, 0).m_dt;
        monthTo = COleDateTime(2023, 3, 31, 0, 0, 0).m_dt;
    }

    void open()
    {
        if (extGetIDataSource()->IsOpen())
            extGetIDataSource()->Close();
        benchbook::OpenAsOwner(*db);
    }
};

std::map<zdb::Engine, std::unique_ptr<OpenBook>>& books()
{
    static std::map<zdb::Engine, std::unique_ptr<OpenBook>> all;
    return all;
}

OpenBook* bookFor(benchmark::State& state, zdb::Engine engine)
{
    if (engine == zdb::Engine::PostgreSQL && !zdbtest::postgresAvailable()) {
        state.SkipWithError("ZEMVIK_TEST_PG is not set");
        return nullptr;
    }
    auto& b = books()[engine];
    if (!b)
        b = std::make_unique<OpenBook>(engine);
    b->open();
    state.counters["transactions"] = double(b->book.transactions);
    return b.get();
}

struct Lines : DBC_JOURNAL_QUERY {
    std::vector<long> ids;
    void OnRow(JRN_ROW_INFO& row) override { ids.push_back(row.OperationID); }
};

OPERATION_QUERY_INFO month(const OpenBook& b, long kind = -1, long id = 0)
{
    OPERATION_QUERY_INFO q;
    q.DateFrom = COleDateTime(b.monthFrom);
    q.DateTo = COleDateTime(b.monthTo);
    q.Kind = kind;
    q.ID = id;
    q.AllDocs = true;
    return q;
}

void BM_JournalMonth(benchmark::State& state, zdb::Engine engine, bool byTransDate, long account)
{
    OpenBook* b = bookFor(state, engine);
    if (!b)
        return;
    extGetDbHooks().appOptions = [byTransDate] { return byTransDate ? kOptionJournalByTransactionDate : 0ul; };
    std::size_t rows = 0;
    for (auto _ : state) {
        Lines lines;
        lines.Query(month(*b, account ? 1 : -1, account));
        rows = lines.ids.size();
    }
    extGetDbHooks().appOptions = nullptr;
    state.counters["rows"] = double(rows);
}

// The statement the month's journal needs, run bare on a connection of the book with its rows
// read as integers: the floor that the procedure and the client path are measured against. By
// the transactions' dates it is one join of the period's transactions, counted by document, with
// their documents.
constexpr char kBareByTransDate[] =
    "SELECT o.op_id, g.n - 1, o.op_state, o.op_folder FROM (SELECT t.op_id, count(*) AS n FROM transactions t "
    "WHERE t.tr_date >= ? AND t.tr_date < ? GROUP BY t.op_id) g JOIN operations o ON o.op_id = g.op_id "
    "WHERE o.op_company = ? AND o.op_done < 100 ORDER BY o.op_date, o.op_id";

void BM_JournalBareSelect(benchmark::State& state, zdb::Engine engine, bool byTransDate)
{
    OpenBook* b = bookFor(state, engine);
    if (!b)
        return;
    auto conn = b->db->connect();
    zdb::Statement q = conn->statement(byTransDate ? zdb::Sql(kBareByTransDate) : zdb::journalStatement(false, false));
    const double from = std::floor(b->monthFrom), to = std::floor(b->monthTo) + 1;
    const QVariantList args = byTransDate ? QVariantList{from, to, 0} : QVariantList{0, from, to};
    std::vector<long> ids;
    for (auto _ : state) {
        ids.clear();
        q.run(args);
        while (q.next()) {
            ids.push_back(long(q.integer(0)));
            benchmark::DoNotOptimize(q.integer(1) + q.integer(2) + q.integer(3));
        }
    }
    state.counters["rows"] = double(ids.size());
}

// The journal procedure called on a connection of the book, its rows read as the provider reads
// them: the procedure's own cost above the bare statement.
void BM_JournalProcedure(benchmark::State& state, zdb::Engine engine)
{
    OpenBook* b = bookFor(state, engine);
    if (!b)
        return;
    auto conn = b->db->connect();
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        zdb::Call c = zdbtest::callProcedure(*conn, "bp_journal_load2", {-1, 0, b->monthFrom, b->monthTo, 0});
        zdb::ResultSet& rs = c.results().front();
        while (rs.next()) {
            benchmark::DoNotOptimize(rs.integer(0) + rs.integer(1) + rs.integer(2) + rs.integer(3));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

void BM_DocListMonth(benchmark::State& state, zdb::Engine engine)
{
    OpenBook* b = bookFor(state, engine);
    if (!b)
        return;
    struct Docs : DBC_OPERATIONS {
        std::size_t n = 0;
        void OnRow(SHORT_OPERATION_INFO) override { ++n; }
    };
    std::size_t rows = 0;
    for (auto _ : state) {
        Docs d;
        d.Query(month(*b));
        rows = d.n;
    }
    state.counters["rows"] = double(rows);
}

// The month's first 100 operations with their transactions, seven at a time, as the journal
// window loads the lines it shows.
void BM_LoadFirstHundred(benchmark::State& state, zdb::Engine engine)
{
    OpenBook* b = bookFor(state, engine);
    if (!b)
        return;
    Lines lines;
    lines.Query(month(*b));
    lines.ids.resize(std::min<std::size_t>(100, lines.ids.size()));
    struct Ops : DBC_OPERATION_QUERY {
        std::size_t ops = 0, trans = 0;
        void OnOperation(SHORT_OPERATION_INFO&) override { ++ops; }
        void OnTransaction(TRANSACTION_INFO&) override { ++trans; }
    };
    std::size_t trans = 0;
    for (auto _ : state) {
        Ops o;
        for (std::size_t at = 0; at < lines.ids.size(); at += 7) {
            long seven[7] = {};
            for (std::size_t i = 0; i < 7 && at + i < lines.ids.size(); ++i)
                seven[i] = lines.ids[at + i];
            o.LoadSeven(seven);
        }
        trans = o.trans;
    }
    state.counters["transactions loaded"] = double(trans);
}

// What seven operations' transactions name.
struct Named : DBC_OPERATION_QUERY {
    std::vector<long> accounts, agents, entities;
    void OnOperation(SHORT_OPERATION_INFO&) override {}
    void OnTransaction(TRANSACTION_INFO& row) override
    {
        accounts.insert(accounts.end(), {row.AccDbID, row.AccCrID});
        agents.insert(agents.end(), {row.AgFromID, row.AgToID});
        entities.push_back(row.EntID);
    }
};

// The ids not read yet on this page (0 left out), noted as read: the element registry reads an
// element once.
std::vector<long> unread(const std::vector<long>& ids, std::set<long>& read)
{
    std::vector<long> out;
    for (long id : ids)
        if (id != 0 && read.insert(id).second)
            out.push_back(id);
    return out;
}

template <class Info>
void loadOneByOne(const std::vector<long>& ids)
{
    for (long id : ids) {
        Info card;
        card.ID = id;
        card.DB_Load();
    }
}

// The month's first `rows` operations as a cold journal page draws them: seven at a time, each
// seven followed by the cards of the elements they name that the page has not read yet.
void BM_JournalPage(benchmark::State& state, zdb::Engine engine, bool chunks)
{
    OpenBook* b = bookFor(state, engine);
    if (!b)
        return;
    Lines lines;
    lines.Query(month(*b));
    lines.ids.resize(std::min<std::size_t>(std::size_t(state.range(0)), lines.ids.size()));
    std::size_t cards = 0, queries = 0;
    const auto perChunk = [](std::size_t n) { return (n + 31) / 32; };
    for (auto _ : state) {
        std::set<long> readAccounts, readAgents, readEntities;
        cards = queries = 0;
        for (std::size_t at = 0; at < lines.ids.size(); at += 7) {
            long seven[7] = {};
            for (std::size_t i = 0; i < 7 && at + i < lines.ids.size(); ++i)
                seven[i] = lines.ids[at + i];
            Named named;
            named.LoadSeven(seven);
            const std::vector<long> accounts = unread(named.accounts, readAccounts);
            const std::vector<long> agents = unread(named.agents, readAgents);
            const std::vector<long> entities = unread(named.entities, readEntities);
            cards += accounts.size() + agents.size() + entities.size();
            if (chunks) {
                DB_Account_LoadCards(accounts, [](FULL_ACCOUNT_INFO&) {});
                DB_Agent_LoadCards(agents, [](FULL_AGENT_INFO&) {});
                DB_Entity_LoadCards(entities, [](FULL_ENTITY_INFO&) {});
                queries += perChunk(accounts.size()) + perChunk(agents.size()) + perChunk(entities.size());
            } else {
                loadOneByOne<FULL_ACCOUNT_INFO>(accounts);
                loadOneByOne<FULL_AGENT_INFO>(agents);
                loadOneByOne<FULL_ENTITY_INFO>(entities);
                queries += accounts.size() + agents.size() + entities.size();
            }
        }
    }
    state.counters["rows"] = double(lines.ids.size());
    state.counters["cards"] = double(cards);
    state.counters["card queries"] = double(queries);
}

// The single-file book's bytes per transaction (after a checkpoint of its log).
void BM_FileSize(benchmark::State& state)
{
    OpenBook* b = bookFor(state, zdb::Engine::SQLite);
    if (!b)
        return;
    {
        auto conn = b->db->connect();
        conn->execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(b->book.transactions);
    const QString file = b->db->settings().file;
    state.counters["bytes/transaction"] = double(QFileInfo(file).size()) / double(b->book.transactions);
}

} // namespace

BENCHMARK_CAPTURE(BM_JournalMonth, SQLite, zdb::Engine::SQLite, false, 0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalBareSelect, SQLite, zdb::Engine::SQLite, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalBareSelect, SQLiteByTransactionDates, zdb::Engine::SQLite, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalProcedure, SQLite, zdb::Engine::SQLite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalMonth, SQLiteByTransactionDates, zdb::Engine::SQLite, true, 0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalMonth, SQLiteAccount, zdb::Engine::SQLite, false, 5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocListMonth, SQLite, zdb::Engine::SQLite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFirstHundred, SQLite, zdb::Engine::SQLite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalPage, SQLiteOneByOne, zdb::Engine::SQLite, false)
    ->Arg(35)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalPage, SQLiteInChunks, zdb::Engine::SQLite, true)
    ->Arg(35)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSize)->Iterations(1);
BENCHMARK_CAPTURE(BM_JournalMonth, PostgreSQL, zdb::Engine::PostgreSQL, false, 0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalBareSelect, PostgreSQL, zdb::Engine::PostgreSQL, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalBareSelect, PostgreSQLByTransactionDates, zdb::Engine::PostgreSQL, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalProcedure, PostgreSQL, zdb::Engine::PostgreSQL)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalMonth, PostgreSQLByTransactionDates, zdb::Engine::PostgreSQL, true, 0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalMonth, PostgreSQLAccount, zdb::Engine::PostgreSQL, false, 5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocListMonth, PostgreSQL, zdb::Engine::PostgreSQL)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFirstHundred, PostgreSQL, zdb::Engine::PostgreSQL)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalPage, PostgreSQLOneByOne, zdb::Engine::PostgreSQL, false)
    ->Arg(35)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JournalPage, PostgreSQLInChunks, zdb::Engine::PostgreSQL, true)
    ->Arg(35)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The books go before the process ends, with the data source closed first: a book's database is
// dropped only when nothing holds it.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    extGetIDataSource()->Close();
    books().clear();
    benchmark::Shutdown();
    return 0;
}
