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

#include "database/connection.h"

#include <QStringList>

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
// After a new transaction is written.
void addedTransaction(Connection& conn, qint64 id);

// False while the open transaction has changed transactions whose part of the totals is only
// written at its commit: a reader inside it must then go by the transactions.
bool current(Connection& conn);

// Writes the totals afresh from the transactions (an upgrade, or the repair of a book).
void rebuild(Connection& conn);
// The differences between the totals and the transactions, one line each (at most a few, then
// their count); empty when they agree.
QStringList verify(Connection& conn);

} // namespace zdb::totals
