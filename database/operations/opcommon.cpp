/*
 * Looks up and locks what a save of an operation or its transactions depends on: the operation's
 * row, the open period and the elements referred to. Answers are shared through the connection's
 * memos, each tied to the tables whose writing makes it stale, so a look-up asks the memo first
 * and queries only on a miss. TransactionTarget fills the same memos that OpenPeriod and
 * lockOperation read. WrittenRows must be built before a transaction's row is written, and its
 * written() called after. Missing references are only recorded by the look-up; requireReferences()
 * is what throws for them.
 */
#include "database/operations/opcommon.h"

#include "database/oledate.h"
#include "database/reference/elementargs.h"

#include <QDate>
#include <array>
#include <cmath>
#include <unordered_set>

namespace zdb::ops {

namespace {

// The keys of what the save of a document keeps for the rest of an import's transaction
// (Connection::memo), where the engine allows it.
const char kPeriodMemo = 0; // OpenPeriod
// The address of each constant is its key, so equal values do not make two keys collide.
const char kLogMemo = 0; // bool: the book logs documents
const char kOperationMemo = 0; // KeptOperation: the operation last looked up
const char kElementsMemo = 0; // KnownElements
const char kSettledMemo = 0; // SettledRows
const char kLastRowMemo = 0; // LastRow

// The id is kept beside the row because the memo holds one operation: a look-up of a different id
// must miss.
struct KeptOperation {
    int id = 0;
    StoredOperation stored;
};

// The operation whose transactions all carry its state `done`.
struct SettledRows {
    int op = 0;
    int done = 0;
};

struct LastRow {
    int transaction = 0;
    double date = 0;
};

} // namespace

OpenPeriod::OpenPeriod(Connection& conn)
{
    // A period open at both ends is kept as well, so a book without dates is not asked again.
    if (const OpenPeriod* kept = conn.memo<OpenPeriod>(&kPeriodMemo)) {
        *this = *kept;
        return;
    }
    // A NULL or 0 date_value fails the comparison, so its row is not returned and that end stays
    // open.
    Statement q = conn.statement(
        "SELECT name, date_value FROM sys_params WHERE name IN ('START_DATE', 'END_DATE') AND date_value <> 0");
    q.run({});
    while (q.next()) {
        // The time of day is dropped, and the end becomes the next midnight: END_DATE 45657 gives
        // end_ 45658, so 45657.75 still lies inside and 45658 does not.
        const double day = std::floor(q.real(1));
        if (q.text(0) == QLatin1String("START_DATE"))
            start_ = day;
        else
            end_ = day + 1; // the whole last day
    }
    conn.keepMemo(&kPeriodMemo, kSettingsTable, *this);
}

// Must treat the two values as the query above does, since the result is kept under the same key
// by TransactionTarget.
OpenPeriod::OpenPeriod(const QVariant& start, const QVariant& end)
{
    if (!start.isNull() && start.toDouble() != 0)
        start_ = std::floor(start.toDouble());
    if (!end.isNull() && end.toDouble() != 0)
        end_ = std::floor(end.toDouble()) + 1; // the whole last day
}

bool OpenPeriod::contains(double date) const
{
    // The start belongs to the period, the end does not.
    return (!start_ || date >= *start_) && (!end_ || date < *end_);
}

void OpenPeriod::require(double date) const
{
    if (contains(date))
        return;
    const QString from = start_ ? dayText(*start_) : QStringLiteral("…");
    // end_ is the first day after the period, so one day is taken off to show the last open day.
    const QString to = end_ ? dayText(*end_ - 1) : QStringLiteral("…");
    throw Error(Error::Kind::Refused,
                QStringLiteral("The date %1 lies outside the open period of the book (%2 - %3): documents of "
                               "closed periods are not changed.")
                    .arg(dayText(date), from, to));
}

StoredOperation lockOperation(Connection& conn, int id)
{
    // On a hit no lock is taken here: the entry comes from an earlier look-up or write of the row
    // in this transaction.
    if (const KeptOperation* kept = conn.memo<KeptOperation>(&kOperationMemo); kept && kept->id == id)
        return kept->stored;
    static const args::RowCheck kCheck =
        ZDB_ROW_FOR_DELETE("SELECT op_done, op_date, op_company FROM operations WHERE op_id = ?");
    Statement q = conn.statement(conn.dialect().engine() == Engine::PostgreSQL ? kCheck.locking : kCheck.plain);
    q.run({id});
    if (!q.next())
        throw Error(Error::Kind::NotFound,
                    QStringLiteral("The operation %1 does not exist: another user may have deleted it.").arg(id));
    // The query's column order must match the order of StoredOperation's fields.
    const StoredOperation stored{int(q.integer(0)), q.real(1), int(q.integer(2))};
    conn.keepMemo(&kOperationMemo, kOperationTable, KeptOperation{id, stored});
    return stored;
}

void keepOperation(Connection& conn, int id, const StoredOperation& written)
{
    conn.keepMemo(&kOperationMemo, kOperationTable, KeptOperation{id, written});
}

// The state is asked here, before the save, because writing the transactions drops the memo;
// written() then puts it back.
WrittenRows::WrittenRows(Connection& conn, int op, int done)
    : conn_(conn), op_(op), done_(done), settled_(settled(conn, op, done))
{}

void WrittenRows::keepNew(Connection& conn, int op, int done)
{
    // Tied to both tables: a write to the operation may change its state, and a write to the
    // transactions may change a row's.
    conn.keepMemo(&kSettledMemo, kTransactionTable | kOperationTable, SettledRows{op, done});
}

void WrittenRows::written(int transaction, double date) const
{
    // If the earlier rows were not known to be settled, one more matching row proves nothing about
    // them.
    if (settled_)
        keepNew(conn_, op_, done_);
    // The removal of operations takes their transactions with them.
    conn_.keepMemo(&kLastRowMemo, kTransactionTable | kOperationTable, LastRow{transaction, date});
}

bool WrittenRows::settled(Connection& conn, int op, int done)
{
    const SettledRows* kept = conn.memo<SettledRows>(&kSettledMemo);
    // False also covers "not known", so a caller must then take the rows as unsettled.
    return kept && kept->op == op && kept->done == done;
}

std::optional<double> WrittenRows::dateOf(Connection& conn, int transaction)
{
    const LastRow* kept = conn.memo<LastRow>(&kLastRowMemo);
    if (!kept || kept->transaction != transaction)
        return std::nullopt;
    return kept->date;
}

namespace {

void requireLive(const StoredOperation& op, int id)
{
    // A state of 1 is stored as 101 in the recycle bin, so 100 and above means deleted.
    if (op.done >= kDeleted)
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The operation %1 is in the recycle bin: restore it first.").arg(id));
}

} // namespace

StoredOperation lockLiveOperation(Connection& conn, int id)
{
    const StoredOperation op = lockOperation(conn, id);
    requireLive(op, id);
    return op;
}

namespace {

struct Reference {
    int arg; // of bp_trans_update
    const char* what;
    // Both sides of a pair share one number, so an account found as debit is also known as credit.
    int table; // of KnownElements
};

// In the order of the reference columns of kTargetCheck.
const Reference kReferences[] = {
    {5, "debit account", 0},
    {6, "credit account", 0},
    {7, "receiving agent", 1},
    {8, "giving agent", 1},
    {9, "entity", 2},
    {13, "unit", 3},
    {14, "foreign unit", 3},
    {17, "series", 4},
    {21, "bank account of the receiving agent", 5},
    {22, "bank account of the giving agent", 5},
};

// The ids found to exist in each table that transactions refer to: an import refers to the same
// few accounts and agents in document after document.
struct KnownElements {
    // The size must exceed the highest table number in kReferences, now 5.
    std::array<std::unordered_set<int>, 6> ids;
};
// Reference i is read from column 5 + i: the entity, at index 4, is in column 9.
constexpr int kTargetColumns = 5; // the operation's, before the references

// A column per reference (NULL: no such row, or no reference given). Accounts are the chart's
// accounts and groups, not the charts themselves.
#define ZDB_TARGET_CHECK(lock, lockRow)                                                                                \
    "SELECT op_done, op_date, op_company, "                                                                            \
    "(SELECT date_value FROM sys_params WHERE name = 'START_DATE'), "                                                  \
    "(SELECT date_value FROM sys_params WHERE name = 'END_DATE'), "                                                    \
    "(SELECT 1 FROM accounts WHERE acc_id = ? AND acc_type >= 0" lock "), "                                            \
    "(SELECT 1 FROM accounts WHERE acc_id = ? AND acc_type >= 0" lock "), "                                            \
    "(SELECT 1 FROM agents WHERE ag_id = ?" lock "), (SELECT 1 FROM agents WHERE ag_id = ?" lock "), "                 \
    "(SELECT 1 FROM entities WHERE ent_id = ?" lock "), (SELECT 1 FROM units WHERE unit_id = ?" lock "), "             \
    "(SELECT 1 FROM units WHERE unit_id = ?" lock "), (SELECT 1 FROM series WHERE ser_id = ?" lock "), "               \
    "(SELECT 1 FROM bank_accounts WHERE ba_id = ?" lock "), "                                                          \
    "(SELECT 1 FROM bank_accounts WHERE ba_id = ?" lock ") FROM operations WHERE op_id = ?" lockRow

// FOR KEY SHARE keeps the elements from being deleted while others may still refer to them; FOR
// UPDATE makes other writers of the operation wait.
const args::RowCheck kTargetCheck{ZDB_TARGET_CHECK("", ""), ZDB_TARGET_CHECK(" FOR KEY SHARE", " FOR UPDATE")};

bool given(Call& c, int arg)
{
    return !c.isNull(arg) && c.argInt(arg) != 0;
}

} // namespace

TransactionTarget::TransactionTarget(Call& c) : call_(c)
{
    const int op = c.argInt(1);
    Connection& conn = c.conn();
    if (fromMemo(conn, op)) {
        // The memo may hold a deleted operation, since lockOperation keeps it without this check.
        requireLive(live_.stored, op);
        return;
    }
    QVariantList ids;
    ids.reserve(qsizetype(std::size(kReferences)) + 1);
    // Binds follow the order of kReferences, with the operation's id last for the WHERE clause.
    for (const Reference& r : kReferences)
        ids << (given(c, r.arg) ? QVariant(c.argInt(r.arg)) : QVariant());
    ids << op;
    Statement q =
        conn.statement(conn.dialect().engine() == Engine::PostgreSQL ? kTargetCheck.locking : kTargetCheck.plain);
    q.run(ids);
    if (!q.next())
        throw Error(Error::Kind::NotFound,
                    QStringLiteral("The operation %1 does not exist: another user may have deleted it.").arg(op));
    live_ = {{int(q.integer(0)), q.real(1), int(q.integer(2))}, OpenPeriod(q.value(3), q.value(4))};
    requireLive(live_.stored, op);
    // A reference not given also yields NULL, hence the test of the id first. A missing credit
    // account, index 1, sets the bit of value 2.
    for (int i = 0; i < int(std::size(kReferences)); ++i)
        if (!ids[i].isNull() && q.isNull(kTargetColumns + i))
            missing_ |= 1u << i;
    conn.keepMemo(&kPeriodMemo, kSettingsTable, live_.period);
    conn.keepMemo(&kOperationMemo, kOperationTable, KeptOperation{op, live_.stored});
    KnownElements* known = conn.memo<KnownElements>(&kElementsMemo);
    if (!known)
        known = conn.keepMemo(&kElementsMemo, kElementTables, KnownElements{});
    // Only ids that were found are added, so a missing one is looked up again next time.
    if (known)
        for (int i = 0; i < int(std::size(kReferences)); ++i)
            if (!ids[i].isNull() && !(missing_ & (1u << i)))
                known->ids[size_t(kReferences[i].table)].insert(ids[i].toInt());
}

bool TransactionTarget::fromMemo(Connection& conn, int op)
{
    const KeptOperation* kept = conn.memo<KeptOperation>(&kOperationMemo);
    if (!kept || kept->id != op)
        return false;
    const OpenPeriod* period = conn.memo<OpenPeriod>(&kPeriodMemo);
    const KnownElements* known = conn.memo<KnownElements>(&kElementsMemo);
    if (!period || !known)
        return false;
    // One unknown id sends the whole look-up to the database. On success missing_ stays 0, as
    // every given reference is known to exist.
    for (const Reference& r : kReferences)
        if (given(call_, r.arg) && !known->ids[size_t(r.table)].contains(call_.argInt(r.arg)))
            return false;
    live_ = {kept->stored, *period};
    return true;
}

void TransactionTarget::requireReferences() const
{
    for (int i = 0; i < int(std::size(kReferences)); ++i) {
        if (!(missing_ & (1u << i)))
            continue;
        const Reference& r = kReferences[i];
        throw Error(Error::Kind::NotFound, QStringLiteral("The %1 %2 of the transaction does not exist.")
                                               .arg(QLatin1String(r.what))
                                               .arg(call_.argInt(r.arg)));
    }
}

void logDocument(Connection& conn, int id, int action, int changeFlags)
{
    const bool* kept = conn.memo<bool>(&kLogMemo);
    // A null pointer means not yet asked, while a kept false means the log is off; both answers
    // spare later queries.
    bool logs = kept && *kept;
    if (!kept) {
        Statement on = conn.statement("SELECT 1 FROM sys_params WHERE name = 'LOGDOC' AND text_value = 'ON'");
        on.run({});
        logs = on.next();
        conn.keepMemo(&kLogMemo, kSettingsTable, logs);
    }
    if (!logs)
        return;
    // The flags are written in hexadecimal, 26 as 0x1a, and no flags as NULL.
    conn.statement("INSERT INTO change_log (at, user_name, element_kind, element_id, action, memo) "
                   "VALUES (?, ?, 9, ?, ?, ?)")
        .run({oleDateNow(), conn.user(), id, action,
              changeFlags ? QStringLiteral("0x%1").arg(uint(changeFlags), 0, 16) : QVariant()});
}

QString dayText(double date)
{
    // The time is cut off: 45657.75 gives 31.12.2024.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(date))).toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace zdb::ops
