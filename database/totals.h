#pragma once
// The monthly turnover totals of the done transactions (turnover_totals), so that a balance or a
// turnover of any period reads a few hundred rows rather than every transaction before it.
//
// A row holds, for one account and one month (yyyymm of the transaction's day), the debit and
// credit sums, quantities and counts of the done transactions (tr_done 2) that post to it, by
// row kind:
// - kAccount (key 0): all of the account's transactions;
// - kPair (key: the credit account): the account's debit against each credit account, for
//   transactions with both sides;
// - kAgent, kEntity, kMisc (key: the element): the transactions that carry it on the account's
//   side (the agent of that side, the entity, the first analytics row); those without one are
//   the kAccount row less the keyed rows;
// - kCurrency (key: the currency): the sum of the transaction's first row of that currency;
// - kCorr (key: the corresponding account, 0 for a transaction with one side): the account's
//   debit and credit against each account on the other side;
// - kAgentCorr, kEntityCorr (key: pairKey(element, corresponding account)): the same of the
//   transactions that carry the agent of the account's side or the entity; those without one are
//   the kCorr row less the keyed rows;
// - kAgentEntity (key: pairKey(agent, entity)): the transactions that carry both the agent of the
//   account's side and the entity.
//
// Every procedure that changes a stored transaction (its save, its deletion, its operation's
// state) says so before the change (touch) or after adding one (added); the transaction's part
// of the totals is taken out as it stood at the first touch, and put back as it stands at the
// commit, in the same transaction. So whatever a savepoint or an undo takes back in between, the
// totals follow what is committed, and an import of many documents writes each month's row once.
//
// The commit does not add its difference to the rows of turnover_totals, which lie wherever their
// keys put them (a save of a few transactions touches a dozen pages of the table there, and on
// PostgreSQL two users saving in the same month and account would wait for each other on the row
// until the commit). On PostgreSQL it appends the difference to turnover_deltas: the same columns,
// no key and no index, so a save's rows lie side by side and no two saves share one. SQLite writes
// one transaction at a time, so there the transactions numbered past a mark (turnover_mark, the
// last one the totals hold) are simply read as they stand: a new transaction writes nothing of the
// totals, and only a change of one at or below the mark appends its difference to the deltas.
// Once a connection has seen the deltas, or the transactions past the mark, grow to the merge
// bound, its commit sums them into the totals, removes the deltas and moves the mark (one merger
// at a time on PostgreSQL; the others skip their turn). A commit of as many delta rows as the
// bound adds them to the totals straight when it gets that turn. A reader reads the totals through
// the view turnover_all (ZDB_TURNOVER_ALL): the totals, the deltas and, on SQLite, the rows the
// transactions past the mark make, which it sums by its key.

#include "database/connection.h"

#include <QStringList>

// The totals as a reader sees them, as one set of rows "tt" to select from: a reader sums them by
// its key. The conditions of its WHERE reach into every table under the view.
#define ZDB_TURNOVER_ALL "turnover_all AS tt "

namespace zdb::totals {

enum Kind {
    kAccount = 0,
    kPair = 1,
    kAgent = 2,
    kEntity = 3,
    kMisc = 4,
    kCurrency = 5,
    kCorr = 6,
    kAgentCorr = 7,
    kEntityCorr = 8,
    kAgentEntity = 9
};

// Two ids (each of 32 bits, the second 0 or more) as one key: the first in the high half.
constexpr qint64 pairKey(qint64 first, qint64 second)
{
    return first * (qint64(1) << 32) + (second & 0xffffffff);
}
constexpr qint64 keyFirst(qint64 key)
{
    return key >> 32;
}
constexpr qint64 keySecond(qint64 key)
{
    return key & 0xffffffff;
}

// The month (yyyymm) of the day of an automation date.
int monthOf(double date);
// The automation date of the first day of a month (yyyymm), and the month after it.
double monthStart(int month);
int nextMonth(int month);

// Before a stored transaction (or each of an operation's) changes or goes.
void touchTransaction(Connection& conn, qint64 id);
void touchOperation(Connection& conn, qint64 op);
// After a new operation is written: its transactions are all added after it.
void addedOperation(Connection& conn, qint64 op);
// After a new transaction is written.
void addedTransaction(Connection& conn, qint64 id);

// False while the open transaction has changed transactions whose part of the totals is only
// written at its commit, or has added as many transactions past the mark as their bound
// (kRecentBound): a reader inside it must then go by the transactions.
bool current(Connection& conn);

// The deltas a connection lets grow before its commit merges them. Every report reads the deltas
// whole besides the rows of the totals it needs, and a save appends some 30 rows: at 2,000 the
// deltas are a few dozen pages, which a report reads in well under a millisecond, and a merge
// comes once in some 60 PostgreSQL saves, which share its cost.
constexpr qint64 kMergeBound = 2000;
// The transactions past the mark (SQLite) a connection lets grow before its commit merges them. A
// report reads them in each row kind it asks for, some 0.2 microseconds a row; the merge reads
// them back and adds each of their keys to the totals (some 4 microseconds a key), so that the
// larger the batch, the more saves share the keys they have in common: at 5,000 a merge comes
// once in some 1,200 saves of four transactions, and a report of a year reads them in a few
// milliseconds.
constexpr qint64 kRecentBound = 5000;
// The merge bound, of the deltas and of the transactions past the mark alike, of the connection's
// commits from now on (a test forces merges with a small one).
void setMergeBound(Connection& conn, qint64 rows);

// Writes the totals afresh from the transactions, empties the deltas and moves the mark past the
// last transaction (an upgrade, or the repair of a book).
void rebuild(Connection& conn);
// The differences between the totals (with the deltas) and the transactions, one line each (at most a few, then
// their count); empty when they agree.
QStringList verify(Connection& conn);

} // namespace zdb::totals
