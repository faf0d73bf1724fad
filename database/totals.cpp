#include "database/totals.h"

#include "database/error.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace zdb::totals {

namespace {

const QDate kEpoch(1899, 12, 30);

struct Figures {
    qint64 debit = 0, credit = 0, debitQty = 0, creditQty = 0, debitCount = 0, creditCount = 0;
    bool isZero() const { return !debit && !credit && !debitQty && !creditQty && !debitCount && !creditCount; }
    bool operator==(const Figures&) const = default;
    Figures& operator+=(const Figures& other)
    {
        debit += other.debit;
        credit += other.credit;
        debitQty += other.debitQty;
        creditQty += other.creditQty;
        debitCount += other.debitCount;
        creditCount += other.creditCount;
        return *this;
    }
};

// (kind, account, key, month)
using Key = std::tuple<int, qint64, qint64, int>;
using Sums = std::map<Key, Figures>;

// The columns every reader of transactions below selects, in this order.
#define ZDB_TOTALS_COLUMNS                                                                                             \
    "SELECT t.tr_id, t.tr_date, t.tr_done, t.acc_db, t.acc_cr, t.tr_sum, t.tr_qty, t.ag_to, t.ag_from, t.ent_id, "     \
    "(SELECT m.msc_id FROM trans_misc m WHERE m.tr_id = t.tr_id ORDER BY m.tm_no LIMIT 1), "                           \
    "CASE WHEN EXISTS (SELECT 1 FROM trans_curs c WHERE c.tr_id = t.tr_id) THEN 1 ELSE 0 END FROM transactions t "

constexpr char kRange[] = ZDB_TOTALS_COLUMNS "WHERE t.tr_id BETWEEN ? AND ? AND t.tr_done = 2";
// PostgreSQL plans a short id range afresh on every run (its plan kept for any range is estimated
// dearer, for the sub-row look-ups of the many rows it might hold), which costs more than the read.
// A list of ids always kIdsAtOnce long, padded with 0, is estimated alike whatever it holds, so
// the kept plan serves every save and every change of a transaction.
constexpr int kIdsAtOnce = 16;
constexpr char kIds[] = ZDB_TOTALS_COLUMNS "WHERE t.tr_id = ANY (CAST(? AS BIGINT[])) AND t.tr_done = 2";
// A range of this many ids or more (a merge, an import, a rebuild) is read in plain passes instead:
// its transactions, their analytics rows and their currency rows, each by its index in order,
// rather than looking up a transaction's sub-rows for each of its thousands of rows.
constexpr qint64 kPassesFrom = 64;
constexpr char kRangePlain[] = "SELECT t.tr_id, t.tr_date, t.tr_done, t.acc_db, t.acc_cr, t.tr_sum, t.tr_qty, t.ag_to, "
                               "t.ag_from, t.ent_id FROM transactions t WHERE t.tr_id BETWEEN ? AND ? AND t.tr_done = 2";
constexpr char kRangeMisc[] =
    "SELECT m.tr_id, m.msc_id FROM trans_misc m WHERE m.tr_id BETWEEN ? AND ? ORDER BY m.tr_id, m.tm_no";
constexpr char kOperation[] = ZDB_TOTALS_COLUMNS "WHERE t.op_id = ?";
// The currency rows of the done transactions of an id range, or of an operation, by slot, with
// their transaction's date and accounts.
#define ZDB_TOTALS_CURRENCIES                                                                                          \
    "SELECT tc.tr_id, tc.cur_id, tc.tc_sum, t.tr_date, t.acc_db, t.acc_cr FROM trans_curs tc "                         \
    "JOIN transactions t ON t.tr_id = tc.tr_id "
constexpr char kRangeCurrencies[] =
    ZDB_TOTALS_CURRENCIES "WHERE tc.tr_id BETWEEN ? AND ? AND t.tr_done = 2 ORDER BY tc.tr_id, tc.tc_no";
constexpr char kOperationCurrencies[] =
    ZDB_TOTALS_CURRENCIES "WHERE t.op_id = ? AND t.tr_done = 2 ORDER BY tc.tr_id, tc.tc_no";

// Month of the day, remembered for the last day asked (the rows of a range come day by day).
class Months {
public:
    int of(double date)
    {
        const double day = std::floor(date);
        if (day != day_) {
            day_ = day;
            month_ = monthOf(date);
        }
        return month_;
    }

private:
    double day_ = std::nan("");
    int month_ = 0;
};

// What the transactions read add to (sign 1) or take from (-1) the sums.
class Accumulator {
public:
    Accumulator(Sums& sums, int sign) : sums_(sums), sign_(sign) {}

    // A row of ZDB_TOTALS_COLUMNS; its id, whatever its state.
    qint64 addRow(const Statement& q)
    {
        if (q.integer(2) == 2)
            hasCurrencies_ = hasCurrencies_ || q.integer(11) != 0;
        return addRow(q, q.integer(10));
    }
    // A row of kRangePlain, whose first analytics item is `misc`; its id, whatever its state.
    qint64 addRow(const Statement& q, qint64 misc)
    {
        const qint64 id = q.integer(0);
        if (q.integer(2) != 2)
            return id;
        const int month = months_.of(q.real(1));
        const qint64 debitAccount = q.integer(3), creditAccount = q.integer(4);
        const qint64 sum = q.integer(5), qty = q.integer(6);
        post(true, debitAccount, creditAccount, q.integer(7), q.integer(9), misc, month, sum, qty);
        post(false, creditAccount, debitAccount, q.integer(8), q.integer(9), misc, month, sum, qty);
        return id;
    }

    // Whether a done transaction passed to addRow has currency rows: without one the currencies
    // need not be read (a save of transactions without currencies reads the book once).
    bool hasCurrencies() const { return hasCurrencies_; }

    // The currency rows (ZDB_TOTALS_CURRENCIES) by transaction and slot: the first row of each
    // currency counts. Only those of transactions passed to addRow when `only` is given.
    void addCurrencies(Statement& q, const std::unordered_set<qint64>* only = nullptr)
    {
        qint64 current = 0;
        std::unordered_set<qint64> seen;
        while (q.next()) {
            const qint64 id = q.integer(0), currency = q.integer(1);
            if (id != current) {
                current = id;
                seen.clear();
            }
            if (!seen.insert(currency).second || (only && !only->count(id)))
                continue;
            const int month = months_.of(q.real(3));
            if (const qint64 account = q.integer(4))
                debit(kCurrency, account, currency, month, q.integer(2), 0);
            if (const qint64 account = q.integer(5))
                credit(kCurrency, account, currency, month, q.integer(2), 0);
        }
    }

private:
    // One side of a transaction: its account, the account on the other side, and what the side
    // carries.
    void post(bool isDebit, qint64 account, qint64 corr, qint64 agent, qint64 entity, qint64 misc, int month,
              qint64 sum, qint64 qty)
    {
        if (!account)
            return;
        auto add = isDebit ? &Accumulator::debit : &Accumulator::credit;
        (this->*add)(kAccount, account, 0, month, sum, qty);
        // The pair is kept on the debit side only: the chess sheet reads it from there.
        if (isDebit && corr)
            (this->*add)(kPair, account, corr, month, sum, qty);
        (this->*add)(kCorr, account, corr, month, sum, qty);
        if (agent) {
            (this->*add)(kAgent, account, agent, month, sum, qty);
            (this->*add)(kAgentCorr, account, pairKey(agent, corr), month, sum, qty);
        }
        if (entity) {
            (this->*add)(kEntity, account, entity, month, sum, qty);
            (this->*add)(kEntityCorr, account, pairKey(entity, corr), month, sum, qty);
        }
        if (agent && entity)
            (this->*add)(kAgentEntity, account, pairKey(agent, entity), month, sum, qty);
        if (misc)
            (this->*add)(kMisc, account, misc, month, sum, qty);
    }
    void debit(int kind, qint64 account, qint64 key, int month, qint64 sum, qint64 qty)
    {
        Figures& f = sums_[{kind, account, key, month}];
        f.debit += sign_ * sum;
        f.debitQty += sign_ * qty;
        f.debitCount += sign_;
    }
    void credit(int kind, qint64 account, qint64 key, int month, qint64 sum, qint64 qty)
    {
        Figures& f = sums_[{kind, account, key, month}];
        f.credit += sign_ * sum;
        f.creditQty += sign_ * qty;
        f.creditCount += sign_;
    }

    Sums& sums_;
    int sign_;
    Months months_;
    bool hasCurrencies_ = false;
};

void addRange(Connection& conn, Sums& sums, qint64 from, qint64 to, int sign)
{
    Accumulator acc(sums, sign);
    if (to - from + 1 >= kPassesFrom) {
        std::unordered_map<qint64, qint64> firstMisc;
        {
            Statement misc = conn.statement(kRangeMisc);
            misc.run({from, to});
            while (misc.next())
                firstMisc.emplace(misc.integer(0), misc.integer(1)); // the first by slot stays
        }
        Statement rows = conn.statement(kRangePlain);
        rows.run({from, to});
        while (rows.next()) {
            const auto it = firstMisc.find(rows.integer(0));
            acc.addRow(rows, it == firstMisc.end() ? 0 : it->second);
        }
        Statement currencies = conn.statement(kRangeCurrencies);
        currencies.run({from, to});
        acc.addCurrencies(currencies);
        return;
    }
    if (conn.dialect().engine() == Engine::PostgreSQL) {
        for (qint64 first = from; first <= to; first += kIdsAtOnce) {
            QStringList ids;
            for (int i = 0; i < kIdsAtOnce; ++i)
                ids << QString::number(first + i <= to ? first + i : 0);
            Statement rows = conn.statement(kIds);
            rows.run({QStringLiteral("{%1}").arg(ids.join(u','))});
            while (rows.next())
                acc.addRow(rows);
        }
    } else {
        Statement rows = conn.statement(kRange);
        rows.run({from, to});
        while (rows.next())
            acc.addRow(rows);
    }
    if (!acc.hasCurrencies())
        return;
    Statement currencies = conn.statement(kRangeCurrencies);
    currencies.run({from, to});
    acc.addCurrencies(currencies);
}

// The sums of the whole book's done transactions.
Sums fromTransactions(Connection& conn)
{
    qint64 first = 0, last = -1;
    {
        Statement bounds = conn.statement("SELECT MIN(tr_id), MAX(tr_id) FROM transactions");
        bounds.run({});
        if (bounds.next() && !bounds.isNull(0)) {
            first = bounds.integer(0);
            last = bounds.integer(1);
        }
    }
    Sums sums;
    if (first <= last)
        addRange(conn, sums, first, last, 1);
    return sums;
}

// The rows of the totals (or the deltas) summed by key, and a row left at zero, which then goes.
#define ZDB_TOTALS_SUMMED                                                                                              \
    "SELECT tt_kind, acc_id, tt_key, tt_month, CAST(SUM(tt_debit) AS BIGINT), CAST(SUM(tt_credit) AS BIGINT), "        \
    "CAST(SUM(tt_dqty) AS BIGINT), CAST(SUM(tt_cqty) AS BIGINT), CAST(SUM(tt_dcount) AS BIGINT), "                     \
    "CAST(SUM(tt_ccount) AS BIGINT) "
#define ZDB_TOTALS_ZERO                                                                                                \
    "tt_debit = 0 AND tt_credit = 0 AND tt_dqty = 0 AND tt_cqty = 0 AND tt_dcount = 0 AND tt_ccount = 0"

// Adds rows of the totals' columns (key, then figures) to the sums.
void addRows(Statement& q, Sums& sums)
{
    while (q.next())
        sums[{int(q.integer(0)), q.integer(1), q.integer(2), int(q.integer(3))}] +=
            Figures{q.integer(4), q.integer(5), q.integer(6), q.integer(7), q.integer(8), q.integer(9)};
}

// Whether the book has the view the readers read the totals by (an older book, during its
// upgrade, has not).
bool hasView(Connection& conn)
{
    Statement q = conn.dialect().engine() == Engine::SQLite
                      ? conn.statement("SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = 'turnover_all'")
                      : conn.statement("SELECT 1 FROM information_schema.views WHERE table_schema = current_schema() "
                                       "AND table_name = 'turnover_all'");
    q.run({});
    return q.next();
}

// The totals as the readers see them, by key (a book before the view, in the middle of its
// upgrade, has only the totals).
Sums stored(Connection& conn)
{
    Statement q =
        hasView(conn)
            ? conn.statement(ZDB_TOTALS_SUMMED "FROM " ZDB_TURNOVER_ALL "GROUP BY tt_kind, acc_id, tt_key, tt_month")
            : conn.statement("SELECT tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, tt_dqty, "
                             "tt_cqty, tt_dcount, tt_ccount FROM turnover_totals");
    q.run({});
    Sums sums;
    addRows(q, sums);
    std::erase_if(sums, [](const auto& row) { return row.second.isZero(); });
    return sums;
}

// The upsert of rows of the totals, many in one statement: a save writes a few dozen rows, an
// import thousands, and each statement is a round trip to a server. To PostgreSQL the rows go as
// ten arrays, a column each, in one statement of ten values whatever their number: sent as text
// and cast by the statement, so that one prepared statement serves every write (a value sent as an
// integer is typed int4 or int8 by its size), and cheap to make (a value each would cost more to
// make and send than the rows do to write). SQLite has no round trips but pays for every value
// bound: its rows go as integers in plain VALUES of 64, 32, ..., 1 rows (31 rows are
// 16 + 8 + 4 + 2 + 1).
#define ZDB_TOTALS_COLUMN_NAMES                                                                                        \
    "(tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, tt_dqty, tt_cqty, tt_dcount, tt_ccount)"
// What an upsert of the totals does with a row that is there: adds to it.
#define ZDB_TOTALS_ADD_TO_STORED                                                                                       \
    "ON CONFLICT (tt_kind, acc_id, tt_key, tt_month) DO UPDATE SET "                                                   \
    "tt_debit = turnover_totals.tt_debit + excluded.tt_debit, "                                                        \
    "tt_credit = turnover_totals.tt_credit + excluded.tt_credit, "                                                     \
    "tt_dqty = turnover_totals.tt_dqty + excluded.tt_dqty, tt_cqty = turnover_totals.tt_cqty + excluded.tt_cqty, "     \
    "tt_dcount = turnover_totals.tt_dcount + excluded.tt_dcount, "                                                     \
    "tt_ccount = turnover_totals.tt_ccount + excluded.tt_ccount"
#define ZDB_TOTALS_COLUMN_ARRAYS                                                                                       \
    " SELECT * FROM unnest(CAST(? AS INTEGER[]), CAST(? AS INTEGER[]), CAST(? AS BIGINT[]), CAST(? AS INTEGER[]), "    \
    "CAST(? AS BIGINT[]), CAST(? AS BIGINT[]), CAST(? AS BIGINT[]), CAST(? AS BIGINT[]), CAST(? AS BIGINT[]), "        \
    "CAST(? AS BIGINT[]))"
constexpr Sql kArraysUpsert =
    "INSERT INTO turnover_totals " ZDB_TOTALS_COLUMN_NAMES ZDB_TOTALS_COLUMN_ARRAYS " " ZDB_TOTALS_ADD_TO_STORED;
constexpr Sql kArraysAppend = "INSERT INTO turnover_deltas " ZDB_TOTALS_COLUMN_NAMES ZDB_TOTALS_COLUMN_ARRAYS;
// The rows of one statement of arrays at most (an import's commit makes several).
constexpr std::size_t kArrayRows = 10000;

#define ZDB_TOTALS_INTEGER_ROW "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
#define ZDB_TOTALS_ROWS1(row) row
#define ZDB_TOTALS_ROWS2(row) row ", " row
#define ZDB_TOTALS_ROWS4(row) ZDB_TOTALS_ROWS2(row) ", " ZDB_TOTALS_ROWS2(row)
#define ZDB_TOTALS_ROWS8(row) ZDB_TOTALS_ROWS4(row) ", " ZDB_TOTALS_ROWS4(row)
#define ZDB_TOTALS_ROWS16(row) ZDB_TOTALS_ROWS8(row) ", " ZDB_TOTALS_ROWS8(row)
#define ZDB_TOTALS_ROWS32(row) ZDB_TOTALS_ROWS16(row) ", " ZDB_TOTALS_ROWS16(row)
#define ZDB_TOTALS_ROWS64(row) ZDB_TOTALS_ROWS32(row) ", " ZDB_TOTALS_ROWS32(row)
#define ZDB_TOTALS_INTEGER_WRITES(rows)                                                                                \
    "INSERT INTO turnover_totals " ZDB_TOTALS_COLUMN_NAMES                                                             \
    " VALUES " rows(ZDB_TOTALS_INTEGER_ROW) " " ZDB_TOTALS_ADD_TO_STORED,                                              \
        "INSERT INTO turnover_deltas " ZDB_TOTALS_COLUMN_NAMES " VALUES " rows(ZDB_TOTALS_INTEGER_ROW)

// The upsert into the totals and the append to the deltas of `width` rows (SQLite).
struct WriteStatements {
    std::size_t width;
    Sql upsert, append;
};
// Widest first.
constexpr WriteStatements kIntegerWrites[] = {{64, ZDB_TOTALS_INTEGER_WRITES(ZDB_TOTALS_ROWS64)},
                                              {32, ZDB_TOTALS_INTEGER_WRITES(ZDB_TOTALS_ROWS32)},
                                              {16, ZDB_TOTALS_INTEGER_WRITES(ZDB_TOTALS_ROWS16)},
                                              {8, ZDB_TOTALS_INTEGER_WRITES(ZDB_TOTALS_ROWS8)},
                                              {4, ZDB_TOTALS_INTEGER_WRITES(ZDB_TOTALS_ROWS4)},
                                              {2, ZDB_TOTALS_INTEGER_WRITES(ZDB_TOTALS_ROWS2)},
                                              {1, ZDB_TOTALS_INTEGER_WRITES(ZDB_TOTALS_ROWS1)}};

// The statements for the next of `rows` rows left: the widest they fill.
const WriteStatements& writeStatements(std::size_t rows)
{
    for (const WriteStatements& w : kIntegerWrites)
        if (w.width <= rows)
            return w;
    return kIntegerWrites[std::size(kIntegerWrites) - 1];
}

// A totals row the last change left at zero goes (it was there only for what was taken out).
void dropIfZero(Connection& conn, const Key& key)
{
    const auto& [kind, account, element, month] = key;
    conn.statement("DELETE FROM turnover_totals WHERE tt_kind = ? AND acc_id = ? AND tt_key = ? AND tt_month = ? "
                   "AND " ZDB_TOTALS_ZERO)
        .run({kind, account, element, month});
}

enum class Into { Totals, Deltas };

using Rows = std::vector<Sums::const_iterator>;

// The rows of the sums that are not zero: those that are written.
Rows nonZero(const Sums& sums)
{
    Rows rows;
    for (auto it = sums.begin(); it != sums.end(); ++it)
        if (!it->second.isZero())
            rows.push_back(it);
    return rows;
}

// Writes the rows: added to the stored totals (a row that a removal leaves at zero goes), or
// appended to the deltas; on PostgreSQL an append that ends the transaction's work goes with the
// COMMIT (`last`), sparing its round trip.
void write(Connection& conn, const Rows& rows, Into into, bool last = false)
{
    const bool toTotals = into == Into::Totals;
    if (conn.dialect().engine() == Engine::PostgreSQL) {
        for (std::size_t at = 0; at < rows.size();) {
            const std::size_t end = std::min(rows.size(), at + kArrayRows);
            std::array<std::string, 10> columns;
            for (; at < end; ++at) {
                const auto& [kind, account, element, month] = rows[at]->first;
                const Figures& f = rows[at]->second;
                const qint64 values[] = {kind,     account,    element,     month,        f.debit,
                                         f.credit, f.debitQty, f.creditQty, f.debitCount, f.creditCount};
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    char buf[24];
                    columns[c] += columns[c].empty() ? '{' : ',';
                    columns[c].append(buf, std::to_chars(buf, buf + sizeof buf, values[c]).ptr);
                }
            }
            QVariantList args;
            for (std::string& column : columns)
                args << QString::fromLatin1(column.append("}"));
            if (last && !toTotals && at == rows.size())
                conn.writeAtCommit(kArraysAppend, std::move(args));
            else
                conn.statement(toTotals ? kArraysUpsert : kArraysAppend).run(args);
        }
    } else {
        QVariantList args;
        args.reserve(64 * 10); // the widest statement's values
        for (std::size_t at = 0; at < rows.size();) {
            const WriteStatements& statements = writeStatements(rows.size() - at);
            const std::size_t end = at + statements.width;
            args.clear();
            for (; at < end; ++at) {
                const auto& [kind, account, element, month] = rows[at]->first;
                const Figures& f = rows[at]->second;
                for (const qint64 v : {qint64(kind), account, element, qint64(month), f.debit, f.credit, f.debitQty,
                                       f.creditQty, f.debitCount, f.creditCount})
                    args << QVariant(qlonglong(v));
            }
            conn.statement(toTotals ? statements.upsert : statements.append).run(args);
        }
    }
    if (toTotals)
        for (const auto& row : rows)
            if (row->second.debitCount < 0 || row->second.creditCount < 0)
                dropIfZero(conn, row->first);
}

// On PostgreSQL, one writer of the totals' rows at a time (a merge, a commit written straight to
// them, a rebuild), until its transaction ends, so that two never wait for each other's rows:
// with `wait` false, whether this transaction got the turn (another one is at work otherwise).
// The key is the book's schema, so that books sharing a database do not wait for each other.
bool takeMergeTurn(Connection& conn, bool wait)
{
    if (conn.dialect().engine() != Engine::PostgreSQL)
        return true; // SQLite writes one transaction at a time
    if (wait) {
        conn.statement("SELECT pg_advisory_xact_lock(hashtextextended('turnover_deltas.' || current_schema(), 0))").run({});
        return true;
    }
    Statement q =
        conn.statement("SELECT pg_try_advisory_xact_lock(hashtextextended('turnover_deltas.' || current_schema(), 0))");
    q.run({});
    return q.next() && q.value(0).toBool();
}

// The mark of a book that keeps none: every transaction goes through the deltas.
constexpr qint64 kNoMark = std::numeric_limits<qint64>::max();
// Whether the connection has found the mark's table (a book stays upgraded once it is).
struct MarkKept {
    bool found = false;
};
const char kMarkKeptKey = 0;

// The last transaction whose part the totals hold, on SQLite: those numbered past it are read as
// they stand (revision 20 on).
qint64 markOf(Connection& conn)
{
    if (conn.dialect().engine() != Engine::SQLite)
        return kNoMark;
    MarkKept& kept = conn.kept<MarkKept>(&kMarkKeptKey);
    if (!kept.found && !(kept.found = hasTable(conn, QStringLiteral("turnover_mark"))))
        return kNoMark;
    Statement q = conn.statement("SELECT tm_last FROM turnover_mark");
    q.run({});
    return q.next() ? q.integer(0) : kNoMark;
}

// Sums the deltas into the totals and removes them: exactly the rows summed. On PostgreSQL those
// are the rows committed when the statement starts (and this transaction's own); other
// sessions' uncommitted deltas stay for a later merge. False when another session is merging.
bool mergeDeltas(Connection& conn)
{
    if (!takeMergeTurn(conn, false))
        return false;
    if (conn.dialect().engine() == Engine::PostgreSQL) {
        // One statement takes the rows out and adds them, so none can come or go in between;
        // it answers the keys that the merge left at zero.
        Statement zero = conn.statement(
            "WITH d AS (DELETE FROM turnover_deltas RETURNING tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, "
            "tt_dqty, tt_cqty, tt_dcount, tt_ccount), m AS (INSERT INTO turnover_totals " ZDB_TOTALS_COLUMN_NAMES
            " " ZDB_TOTALS_SUMMED "FROM d GROUP BY tt_kind, acc_id, tt_key, tt_month " ZDB_TOTALS_ADD_TO_STORED
            " RETURNING tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, tt_dqty, tt_cqty, tt_dcount, "
            "tt_ccount) SELECT tt_kind, acc_id, tt_key, tt_month FROM m WHERE " ZDB_TOTALS_ZERO);
        zero.run({});
        std::vector<Key> keys;
        while (zero.next())
            keys.emplace_back(int(zero.integer(0)), zero.integer(1), zero.integer(2), int(zero.integer(3)));
        for (const Key& key : keys)
            dropIfZero(conn, key);
        return true;
    }
    // SQLite: the transactions past the mark as they stand and the deltas, summed by key (a batch
    // of saves shares most of its keys), added to the totals; then the mark moves past them.
    Sums sums;
    const qint64 mark = markOf(conn);
    qint64 last = mark;
    if (mark != kNoMark) {
        Statement q = conn.statement("SELECT MAX(tr_id) FROM transactions");
        q.run({});
        if (q.next() && !q.isNull(0) && q.integer(0) > mark) {
            last = q.integer(0);
            addRange(conn, sums, mark + 1, last, 1);
        }
    }
    {
        Statement q = conn.statement("SELECT tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, tt_dqty, tt_cqty, "
                                     "tt_dcount, tt_ccount FROM turnover_deltas");
        q.run({});
        addRows(q, sums);
    }
    write(conn, nonZero(sums), Into::Totals);
    if (last != mark)
        conn.statement("UPDATE turnover_mark SET tm_last = ?").run({last});
    conn.statement("DELETE FROM turnover_deltas").run({});
    return true;
}

// What this connection knows of the deltas, across its transactions.
struct DeltaCount {
    qint64 rows = -1; // not merged, as far as this connection has seen; -1 before it has looked
    qint64 bound = kMergeBound;
    qint64 recentBound = kRecentBound; // of the transactions past the mark
};
const char kDeltaCountKey = 0;

// The changes of the open transaction: the parts of the transactions touched, as they stood,
// taken out; at the commit their parts as they stand are put back and the difference written.
class Pending final : public TransactionWork {
public:
    void touch(Connection& conn, qint64 id)
    {
        if (touched_.count(id) || recent(conn, id))
            return;
        touched_.insert(id);
        addRange(conn, sums_, id, id, -1);
    }
    void touchOperation(Connection& conn, qint64 op)
    {
        // Every transaction of an operation made in this transaction was added in it (a stored
        // transaction never moves to another operation): none is left to read.
        if (newOperations_.count(op))
            return;
        // Only the transactions not touched yet count as they stand.
        Sums before;
        Accumulator acc(before, -1);
        Statement rows = conn.statement(kOperation);
        rows.run({op});
        std::unordered_set<qint64> fresh;
        while (rows.next()) {
            const qint64 id = rows.integer(0);
            if (!touched_.count(id) && !recent(conn, id)) {
                acc.addRow(rows);
                fresh.insert(id);
            }
        }
        if (!fresh.empty()) {
            if (acc.hasCurrencies()) {
                Statement currencies = conn.statement(kOperationCurrencies);
                currencies.run({op});
                acc.addCurrencies(currencies, &fresh);
            }
            merge(before);
            touched_.insert(fresh.begin(), fresh.end());
        }
    }
    void addedOperation(qint64 op) { newOperations_.insert(op); }
    void added(Connection& conn, qint64 id)
    {
        if (recent(conn, id))
            lastAdded_ = std::max(lastAdded_, id);
        else
            touched_.insert(id);
    }
    // Whether the totals as the readers see them are the transactions as they stand: not while a
    // change is pending, nor once this transaction has added as many new transactions past the
    // mark as the bound (an import), which a reader would otherwise read whole for every figure.
    bool current(Connection& conn)
    {
        return touched_.empty()
               && !(lastAdded_ > 0 && lastAdded_ - mark_ >= conn.kept<DeltaCount>(&kDeltaCountKey).recentBound);
    }

    void finish(Connection& conn) override
    {
        const qint64 lastAdded = std::exchange(lastAdded_, 0), mark = std::exchange(mark_, -1);
        DeltaCount& count = conn.kept<DeltaCount>(&kDeltaCountKey);
        // Once the transactions past the mark are as many as the bound, this commit merges them.
        const bool manyRecent = lastAdded > 0 && lastAdded - mark >= count.recentBound;
        bool merge = manyRecent;
        if (!touched_.empty()) {
            std::vector<qint64> ids(touched_.begin(), touched_.end());
            std::sort(ids.begin(), ids.end());
            // Runs of consecutive ids (the rows of a save, of an import) are read as one range.
            for (std::size_t i = 0; i < ids.size();) {
                std::size_t j = i + 1;
                while (j < ids.size() && ids[j] == ids[j - 1] + 1)
                    ++j;
                addRange(conn, sums_, ids[i], ids[j - 1], 1);
                i = j;
            }
            const Rows rows = nonZero(sums_);
            // A commit of as many rows as the bound (an import) would be merged at once: when it
            // gets the merger's turn its rows go straight to the totals, sparing the append and
            // the merge.
            const bool straight = qint64(sums_.size()) >= count.bound && takeMergeTurn(conn, false);
            if (!rows.empty() && count.rows < 0) {
                // Other connections' deltas count too: a connection that saves once and goes
                // (a pool's) still merges what the book holds.
                Statement q = conn.statement("SELECT COUNT(*) FROM turnover_deltas");
                q.run({});
                count.rows = q.next() ? q.integer(0) : 0;
            }
            if (!straight)
                count.rows += qint64(rows.size());
            merge = merge || (!rows.empty() && count.rows >= count.bound);
            write(conn, rows, straight ? Into::Totals : Into::Deltas, !merge);
            touched_.clear();
            sums_.clear();
        }
        // The merge runs here, in the save's transaction, after its append: the save and the merge
        // commit together or not at all, so a failure or a crash loses or doubles no delta, and
        // the book sees one commit (on SQLite one sync) rather than two. The rows it locks in the
        // totals are held only until this COMMIT, which follows at once; other saves never wait
        // for them, as they only append, and another merger skips its turn.
        if (merge && mergeDeltas(conn))
            count.rows = 0;
    }

private:
    void merge(const Sums& part)
    {
        for (const auto& [key, f] : part)
            sums_[key] += f;
    }

    // Whether a transaction is numbered past the mark, where the readers take it as it stands.
    bool recent(Connection& conn, qint64 id)
    {
        if (mark_ < 0)
            mark_ = markOf(conn);
        return id > mark_;
    }

    std::unordered_set<qint64> touched_;
    std::unordered_set<qint64> newOperations_;
    Sums sums_;
    qint64 mark_ = -1; // read once in a transaction, when it first changes one
    qint64 lastAdded_ = 0; // the last new transaction past the mark
};

const char kPendingKey = 0;

Pending& pending(Connection& conn)
{
    if (!conn.inTransaction())
        throw Error(Error::Kind::Engine,
                    QStringLiteral("A change of transactions outside a database transaction would leave the "
                                   "turnover totals behind."));
    return conn.transactionWork<Pending>(&kPendingKey);
}

QString monthText(int month)
{
    return QStringLiteral("%1.%2").arg(month % 100, 2, 10, QLatin1Char('0')).arg(month / 100);
}

QString moneyText(qint64 v)
{
    const qint64 a = v < 0 ? -v : v;
    return QStringLiteral("%1%2.%3").arg(v < 0 ? "-" : "").arg(a / 10000).arg(a % 10000, 4, 10, QLatin1Char('0'));
}

// What a row of the kind and key counts, after the account.
QString keyText(int kind, qint64 key)
{
    static const char* const kNames[] = {"",
                                         "against account",
                                         "agent",
                                         "entity",
                                         "analytic item",
                                         "currency",
                                         "against account",
                                         "agent %1 against account",
                                         "entity %1 against account",
                                         "agent %1 and entity"};
    if (kind < kPair || kind > kAgentEntity)
        return {};
    if (kind >= kAgentCorr)
        return QStringLiteral(", ") + QString::fromLatin1(kNames[kind]).arg(keyFirst(key))
               + QStringLiteral(" %1").arg(keySecond(key));
    return QStringLiteral(", %1 %2").arg(QString::fromLatin1(kNames[kind])).arg(key);
}

} // namespace

int monthOf(double date)
{
    const QDate day = kEpoch.addDays(qint64(std::floor(date)));
    return day.year() * 100 + day.month();
}

double monthStart(int month)
{
    return double(kEpoch.daysTo(QDate(month / 100, month % 100, 1)));
}

int nextMonth(int month)
{
    return month % 100 == 12 ? (month / 100 + 1) * 100 + 1 : month + 1;
}

void touchTransaction(Connection& conn, qint64 id)
{
    pending(conn).touch(conn, id);
}

void touchOperation(Connection& conn, qint64 op)
{
    pending(conn).touchOperation(conn, op);
}

void addedOperation(Connection& conn, qint64 op)
{
    // Outside a transaction there is nothing it could spare: its transactions come in others.
    if (conn.inTransaction())
        pending(conn).addedOperation(op);
}

void addedTransaction(Connection& conn, qint64 id)
{
    pending(conn).added(conn, id);
}

bool current(Connection& conn)
{
    auto* work = static_cast<Pending*>(conn.findTransactionWork(&kPendingKey));
    return !work || work->current(conn);
}

void rebuild(Connection& conn)
{
    WriteGuard guard(conn);
    takeMergeTurn(conn, true);
    conn.statement("DELETE FROM turnover_totals").run({});
    // A book upgraded through the revisions before the deltas has none yet.
    if (hasTable(conn, QStringLiteral("turnover_deltas")))
        conn.statement("DELETE FROM turnover_deltas").run({});
    write(conn, nonZero(fromTransactions(conn)), Into::Totals);
    if (markOf(conn) != kNoMark)
        conn.statement("UPDATE turnover_mark SET tm_last = COALESCE((SELECT MAX(tr_id) FROM transactions), 0)").run({});
    guard.commit();
    conn.kept<DeltaCount>(&kDeltaCountKey).rows = 0;
}

void setMergeBound(Connection& conn, qint64 rows)
{
    DeltaCount& count = conn.kept<DeltaCount>(&kDeltaCountKey);
    count.bound = rows;
    count.recentBound = rows;
}

QStringList verify(Connection& conn)
{
    const Sums expected = fromTransactions(conn);
    const Sums found = stored(conn);
    QStringList lines;
    int differences = 0;
    auto note = [&](const Key& key, const Figures& want, const Figures& have) {
        if (++differences > 10)
            return;
        const auto& [kind, account, element, month] = key;
        const QString what = QStringLiteral("account %1").arg(account) + keyText(kind, element);
        lines << QStringLiteral("The turnover totals of %1 for %2 hold debit %3, credit %4 (%5 and %6 transactions); "
                                "its transactions give %7, %8 (%9 and %10).")
                     .arg(what, monthText(month))
                     .arg(moneyText(have.debit), moneyText(have.credit))
                     .arg(have.debitCount)
                     .arg(have.creditCount)
                     .arg(moneyText(want.debit), moneyText(want.credit))
                     .arg(want.debitCount)
                     .arg(want.creditCount);
    };
    for (const auto& [key, want] : expected) {
        if (want.isZero())
            continue;
        const auto it = found.find(key);
        const Figures have = it == found.end() ? Figures{} : it->second;
        if (!(have == want))
            note(key, want, have);
    }
    for (const auto& [key, have] : found)
        if (!expected.count(key) || expected.at(key).isZero())
            note(key, {}, have);
    if (differences > 10)
        lines << QStringLiteral("... %1 differences in all.").arg(differences);
    return lines;
}

} // namespace zdb::totals
