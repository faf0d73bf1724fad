#pragma once
// What the report data sets share: the chart of accounts as a tree of accounts and sub-accounts,
// the bounds of a period, and the sums of an account's transactions read from its indexes.
//
// Definitions every data set keeps:
// - only done transactions count (tr_done 2): drafts and the recycle bin never reach a report;
// - a period runs from the first moment of its first day to the end of its last day, both days
//   included, whatever time of day the request's dates carry;
// - a balance at a date is the sum of the debit turnovers less the credit turnovers of every
//   transaction before it; a positive one is a debit balance, a negative one a credit balance;
// - an account's figures include those of its sub-accounts (at every depth).

#include "database/registry.h"

#include <QHash>
#include <vector>

namespace zdb::reports {

// The accounts of the book (acc_type > 0) as their main places in the tree place them.
class AccountTree {
public:
    struct Account {
        int id = 0;
        int parent = 0; // the account above, 0 for a top-level (synthetic) account
        int chart = 0;  // the chart at the top of its place
        int level = 1;  // 1 for a top-level account
        int balanceKind = 0;
        QString code;
        std::vector<int> children; // by code
    };

    explicit AccountTree(Connection& conn);

    const Account* find(int id) const;
    // The top-level account over the account (itself when it is one); 0 for an unknown id.
    int top(int id) const;
    // The account and every account below it.
    std::vector<int> subtree(int id) const;
    // The top-level accounts of the chart (0: of every chart), by code; depth-first order then
    // follows `children`.
    const std::vector<int>& roots() const { return roots_; }
    bool inChart(int id, int chart) const;

private:
    QHash<int, Account> accounts_;
    std::vector<int> roots_;
};

// A period as bounds on tr_date: [from, to).
struct Period {
    double from = 0;
    double to = 0;
};
// The first day's start and the day after the last one, from the request's dates.
Period periodOf(double dateFrom, double dateTo);
// The start of the day of an automation date.
double dayStart(double date);

// The done turnovers of one account (its own transactions, not its sub-accounts'): the debit and
// credit turnovers before the period's start and within the period. Money in ten-thousandths.
struct Turnovers {
    qint64 debitBefore = 0, creditBefore = 0, debit = 0, credit = 0;
    Turnovers& operator+=(const Turnovers& o);
    bool isZero() const { return !debitBefore && !creditBefore && !debit && !credit; }
};

// Reads the turnovers of every account that has transactions before the period's end, each
// from the account's index range up to that end.
QHash<int, Turnovers> accountTurnovers(Connection& conn, const Period& period);

// A money value as the result's Money column carries it.
inline QVariant money(qint64 value)
{
    return QVariant(qlonglong(value));
}

} // namespace zdb::reports
