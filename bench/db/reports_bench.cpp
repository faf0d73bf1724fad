// The report data sets on a book of 1,000,000 done transactions over one year (250,000
// operations of four transactions; a chart of 10 synthetic accounts with 5 sub-accounts each,
// transactions posted to the sub-accounts), through the whole client path, on SQLite and, when
// ZEMVIK_TEST_PG names a server, on PostgreSQL: the trial balance of a month and of the year,
// the chess sheet of a month, and the analysis of one synthetic account in a month (its turnover
// by corresponding account and by day). Beside the trial balance: `ledger balance` (the ledger
// package) over the same transactions written as a ledger journal, whose per-account figures
// must agree with ours (the benchmark fails otherwise). The totals' deltas, and on SQLite the
// transactions past their mark, are as many as a book holds just before they are merged.

#include "bench/db/openbook.h"
#include "data/reports/repdata.h"
#include "data/session/datasource.h"
#include "database/tests/testdb.h"
#include "database/totals.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <chrono>
#include <cstdlib>
#include <map>

namespace {

constexpr int kOperations = 250000; // four transactions each
constexpr double kYear = 45658; // 2025-01-01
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
        // On SQLite the last transactions, as many as there are before a merge, lie past the mark
        // the totals hold, where every report reads them as they stand: they are taken out for
        // the build and put back after it.
        const bool sqlite = engine == zdb::Engine::SQLite;
        if (sqlite) {
            conn->statement("CREATE TEMP TABLE past_mark AS SELECT * FROM transactions "
                            "WHERE tr_id > (SELECT MAX(tr_id) FROM transactions) - ?")
                .run({zdb::totals::kRecentBound - 1});
            conn->execDirect("DELETE FROM transactions WHERE tr_id IN (SELECT tr_id FROM past_mark)");
        }
        conn->commit();
        zdb::totals::rebuild(*conn); // written past the procedures: built as an upgrade builds them
        if (sqlite) {
            conn->execDirect("INSERT INTO transactions SELECT * FROM past_mark");
            conn->execDirect("DROP TABLE past_mark");
        }
        // The deltas as large as they grow before a merge, which every report reads besides the
        // totals: rows of every kind over the year, in pairs that cancel, so the figures stay.
        conn->statement("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO turnover_deltas (tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, tt_dcount, "
                        "tt_ccount) SELECT (i / 2) % 10, 11 + (i / 2) % 50, (i / 2) % 7, 202501 + (i / 2) % 12, "
                        "v * 10000, v * 20000, v, v FROM (SELECT i, CASE WHEN i = ? THEN 0 WHEN i % 2 = 0 THEN 1 "
                        "ELSE -1 END * (1 + i / 2 % 100) AS v FROM n) AS d")
            .run({zdb::totals::kMergeBound - 2, zdb::totals::kMergeBound - 2});
        conn->execDirect("ANALYZE");
        if (engine == zdb::Engine::PostgreSQL)
            conn->execDirect("VACUUM transactions"); // the visibility map that index-only reads need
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
    explicit Opened(const Book& book) { benchbook::OpenAsOwner(*book.db); }
    ~Opened() { extGetIDataSource()->Close(); }
};

// The book's done transactions as a ledger journal, one entry each, accounts named "A:<id>",
// amounts with four decimals; written once per process.
QString ledgerJournal(Book& book)
{
    const QString path = book.db->folder() + "/book.ledger";
    if (QFile::exists(path))
        return path;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    auto conn = book.db->connect();
    zdb::Statement q = conn->statement("SELECT tr_date, acc_db, acc_cr, tr_sum FROM transactions WHERE tr_done = 2 "
                                       "ORDER BY tr_date, tr_id");
    q.run({});
    auto amount = [](qint64 v) {
        const char* sign = v < 0 ? "-" : "";
        v = std::llabs(v);
        return QStringLiteral("%1%2.%3").arg(QLatin1String(sign)).arg(v / 10000).arg(v % 10000, 4, 10, QLatin1Char('0'));
    };
    QByteArray chunk;
    while (q.next()) {
        const QDate day = QDate(1899, 12, 30).addDays(qint64(q.real(0)));
        chunk += day.toString(QStringLiteral("yyyy/MM/dd")).toLatin1() + " *\n    A:" + QByteArray::number(q.integer(1))
                 + "  " + amount(q.integer(3)).toLatin1() + "\n    A:" + QByteArray::number(q.integer(2)) + "\n";
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    return path;
}

// ledger's balance per account (ten-thousandths) over the journal, for [from, to) when given.
std::map<int, qint64> ledgerBalance(const QString& journal, const QString& from, const QString& to, bool* ok)
{
    QStringList args{QStringLiteral("-f"), journal, QStringLiteral("--flat"), QStringLiteral("--no-total")};
    if (!from.isEmpty())
        args << QStringLiteral("-b") << from << QStringLiteral("-e") << to;
    args << QStringLiteral("balance");
    QProcess ledger;
    ledger.start(QStringLiteral("ledger"), args);
    *ok = ledger.waitForFinished(600000) && ledger.exitCode() == 0;
    std::map<int, qint64> out;
    static const QRegularExpression line(QStringLiteral("^\\s*(-?[0-9,]+)(?:\\.([0-9]{1,4}))?\\s+A:([0-9]+)\\s*$"));
    for (const QString& text : QString::fromUtf8(ledger.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const QString units = m.captured(1).remove(QLatin1Char(','));
        const qint64 whole = units.toLongLong();
        const qint64 fraction =
            m.captured(2).leftJustified(4, QLatin1Char('0')).toLongLong(); // ledger drops trailing zeros
        out[m.captured(3).toInt()] = whole * 10000 + (units.startsWith(QLatin1Char('-')) ? -fraction : fraction);
    }
    return out;
}

// Our figures per account without sub-accounts: the closing balance (or, for a period, its net
// turnover), to set beside ledger's.
struct LeafBalances : DBC_BALANCE_QUERY {
    bool turnover = false;
    std::map<int, qint64> figures;
    void Next(REP_BALANCE_ITEM& item, int) override
    {
        if (item.Short2)
            return;
        const qint64 v = turnover ? item.Value3.cyVal.int64 - item.Value4.cyVal.int64
                                  : item.Value5.cyVal.int64 - item.Value6.cyVal.int64;
        if (v != 0)
            figures[int(item.Long1)] = v;
    }
};

// Ours and ledger's over the same transactions, for the year 2025 (closing balances; the book
// opens in it, and ends on 1 January 2026) or for March (the month's net turnover); the iteration times ours and ledger's runs are timed apart.
void BM_BalanceBesideLedger(benchmark::State& state, bool month)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ledger")).isEmpty()) {
        state.SkipWithError("ledger is not installed");
        return;
    }
    Book& book = millionBook(zdb::Engine::SQLite);
    const QString journal = ledgerJournal(book);
    Opened open(book);
    REP_BALANCE_QUERY q;
    q.Long1 = 100;
    q.DateFrom = COleDateTime(month ? kMarch : kYear);
    q.DateTo = COleDateTime(month ? kMarchEnd : kYear + 364);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        LeafBalances b;
        b.turnover = month;
        auto start = std::chrono::steady_clock::now();
        const bool done = b.Query(q);
        auto mid = std::chrono::steady_clock::now();
        bool ok = false;
        const auto ledger =
            month ? ledgerBalance(journal, QStringLiteral("2025/03/01"), QStringLiteral("2025/04/01"), &ok)
                  : ledgerBalance(journal, QStringLiteral("2025/01/01"), QStringLiteral("2026/01/01"), &ok);
        auto end = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(mid - start).count();
        theirs += std::chrono::duration<double>(end - mid).count();
        if (!done || !ok || b.figures != ledger)
            state.SkipWithError("ours and ledger's figures differ");
    }
    state.counters["ours_s"] = ours / double(state.iterations());
    state.counters["ledger_s"] = theirs / double(state.iterations());
    state.counters["ledger/ours"] = ours > 0 ? theirs / ours : 0;
}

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

BENCHMARK_CAPTURE(BM_BalanceBesideLedger, year, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_BalanceBesideLedger, month, true)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    books().clear();
    benchmark::Shutdown();
    return 0;
}
