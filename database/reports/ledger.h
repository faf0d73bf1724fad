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
#include "database/totals.h"

#include <QHash>
#include <vector>

namespace zdb::reports {

// The accounts of the book (acc_type >= 0; charts are below 0) as their main places in the
// tree place them.
class AccountTree {
public:
    struct Account {
        int id = 0;
        int parent = 0; // the account above, 0 for a top-level (synthetic) account
        int chart = 0; // the chart at the top of its place
        int level = 1; // 1 for a top-level account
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
    // Every account, in no particular order.
    std::vector<int> all() const;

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

// Reads the turnovers of every account that has transactions before the period's end: whole
// months from the turnover totals, part-months from each account's index range.
QHash<int, Turnovers> accountTurnovers(Connection& conn, const Period& period);

// A stretch of time as it is read: the whole months inside it from the turnover totals
// (database/totals.h), the part-months at its ends from the transactions. While the open
// transaction holds changes that the totals show only from its commit, all of it is read from
// the transactions.
struct Stretch {
    int firstMonth = 0, endMonth = 0; // yyyymm, [first, end) from the totals; none when first >= end
    std::vector<Period> parts; // from the transactions
    bool hasMonths() const { return firstMonth < endMonth; }
};
// Everything before the moment (a day's start).
Stretch stretchBefore(Connection& conn, double moment);
// The period.
Stretch stretchOf(Connection& conn, const Period& period);

// The debit less the credit of the account's own done transactions before the moment; with an
// analytic kind of the totals (totals::kAgent, kEntity, kAgentEntity) only those that carry the
// element (or the pair of them) on the account's side.
qint64 balanceBefore(Connection& conn, int account, double moment, int kind = 0, int element = 0);

// The statements that read transactions, each an index range of transactions_db or
// transactions_cr (account, date, done, sum) per account; the plan test holds them to it.
namespace sql {
// (start, end, start, end): per account, the debit and credit turnovers of [start, end), from
// the indexes alone.
inline constexpr char kTurnovers[] =
    "SELECT a.acc_id, "
    "(SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
    " WHERE t.acc_db = a.acc_id AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2), "
    "(SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
    " WHERE t.acc_cr = a.acc_id AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2) "
    "FROM accounts a WHERE a.acc_type >= 0";
// (account, period start, period end): the turnover of the account's debit with each credit
// account, from the account's range (run once per account, so that no engine reads the period
// across the whole table).
inline constexpr char kPairs[] =
    "SELECT t.acc_cr, CAST(SUM(t.tr_sum) AS BIGINT) FROM transactions t "
    "WHERE t.acc_db = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2 AND t.acc_cr IS NOT NULL "
    "GROUP BY t.acc_cr";
// (account, period start, period end): an account's transactions on its debit side, then on its
// credit side: the account, the corresponding account, date, sum, the agent of the side, entity.
inline constexpr char kDebitSide[] =
    "SELECT t.acc_db, t.acc_cr, t.tr_date, t.tr_sum, t.ag_to, t.ent_id FROM transactions t "
    "WHERE t.acc_db = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2";
inline constexpr char kCreditSide[] =
    "SELECT t.acc_cr, t.acc_db, t.tr_date, t.tr_sum, t.ag_from, t.ent_id FROM transactions t "
    "WHERE t.acc_cr = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2";
// (account, start, end, account, start, end): the debit less the credit turnover of an account
// in [start, end).
inline constexpr char kBalanceBefore[] = "SELECT (SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
                                         " WHERE t.acc_db = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2) - "
                                         "(SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
                                         " WHERE t.acc_cr = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2)";
// (account, start, end, agent x2): the same of the transactions that carry the agent on the
// account's side; (account, start, end, entity x2) of those that carry the entity.
inline constexpr char kAgentBalance[] =
    "SELECT (SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
    " WHERE t.acc_db = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2 AND t.ag_to = ?) - "
    "(SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
    " WHERE t.acc_cr = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2 AND t.ag_from = ?)";
inline constexpr char kEntityBalance[] =
    "SELECT (SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
    " WHERE t.acc_db = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2 AND t.ent_id = ?) - "
    "(SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
    " WHERE t.acc_cr = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2 AND t.ent_id = ?)";
// (account, start, end, agent, entity, account, start, end, agent, entity): of those that carry
// both the agent on the account's side and the entity.
inline constexpr char kAgentEntityBalance[] =
    "SELECT (SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
    " WHERE t.acc_db = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2 AND t.ag_to = ? AND t.ent_id = ?) - "
    "(SELECT CAST(COALESCE(SUM(t.tr_sum), 0) AS BIGINT) FROM transactions t "
    " WHERE t.acc_cr = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2 AND t.ag_from = ? AND t.ent_id = ?)";
// (account, start, end): an account's transactions in [start, end) with the analytic of each
// side: id, date, sum, quantity, the side's agent, entity.
inline constexpr char kHistoryDebit[] =
    "SELECT t.tr_id, t.tr_date, t.tr_sum, t.tr_qty, t.ag_to, t.ent_id FROM transactions t "
    "WHERE t.acc_db = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2";
inline constexpr char kHistoryCredit[] =
    "SELECT t.tr_id, t.tr_date, t.tr_sum, t.tr_qty, t.ag_from, t.ent_id FROM transactions t "
    "WHERE t.acc_cr = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2";

// The turnover totals with what is not merged into them yet (ZDB_TURNOVER_ALL), each read by its
// key's leading columns and summed by its key.
// (first month, end month): per account, debit and credit sums of the months.
inline constexpr char kTotalsOfAccounts[] =
    "SELECT acc_id, CAST(SUM(tt_debit) AS BIGINT), CAST(SUM(tt_credit) AS BIGINT) FROM " ZDB_TURNOVER_ALL
    "WHERE tt_kind = 0 AND tt_month >= ? AND tt_month < ? GROUP BY acc_id";
// (first month, end month): the debit of each account against each credit account.
inline constexpr char kTotalsOfPairs[] = "SELECT acc_id, tt_key, CAST(SUM(tt_debit) AS BIGINT) FROM " ZDB_TURNOVER_ALL
                                         "WHERE tt_kind = 1 AND tt_month >= ? AND tt_month < ? GROUP BY acc_id, tt_key";
// (currency, first month, end month): per account, debit and credit sums in the currency.
inline constexpr char kTotalsOfCurrency[] =
    "SELECT acc_id, CAST(SUM(tt_debit) AS BIGINT), CAST(SUM(tt_credit) AS BIGINT) FROM " ZDB_TURNOVER_ALL
    "WHERE tt_kind = 5 AND tt_key = ? AND tt_month >= ? AND tt_month < ? GROUP BY acc_id";
// (kind, account, first month, end month): per key, the sums, quantities and counts.
inline constexpr char kTotalsByKey[] =
    "SELECT tt_key, CAST(SUM(tt_debit) AS BIGINT), CAST(SUM(tt_credit) AS BIGINT), CAST(SUM(tt_dqty) AS BIGINT), "
    "CAST(SUM(tt_cqty) AS BIGINT), CAST(SUM(tt_dcount) AS BIGINT), CAST(SUM(tt_ccount) AS BIGINT) "
    "FROM " ZDB_TURNOVER_ALL "WHERE tt_kind = ? AND acc_id = ? AND tt_month >= ? AND tt_month < ? GROUP BY tt_key";
// (kind, account, first month, end month): the account's rows of the months by key and month:
// key, month, the debit and credit sums and counts.
inline constexpr char kTotalsByKeyAndMonth[] =
    "SELECT tt_key, tt_month, CAST(SUM(tt_debit) AS BIGINT), CAST(SUM(tt_credit) AS BIGINT), "
    "CAST(SUM(tt_dcount) AS BIGINT), CAST(SUM(tt_ccount) AS BIGINT) FROM " ZDB_TURNOVER_ALL
    "WHERE tt_kind = ? AND acc_id = ? AND tt_month >= ? AND tt_month < ? GROUP BY tt_key, tt_month";
// (kind, account, key, end month): the debit less the credit of the months before the end.
inline constexpr char kTotalsBalance[] =
    "SELECT CAST(COALESCE(SUM(tt_debit) - SUM(tt_credit), 0) AS BIGINT) FROM " ZDB_TURNOVER_ALL
    "WHERE tt_kind = ? AND acc_id = ? AND tt_key = ? AND tt_month < ?";
// (account, period start, period end, 0 with drafts / 2 done only): an account's transactions
// in the period: id, date, corresponding account.
inline constexpr char kPeriodDebit[] =
    "SELECT t.tr_id, t.tr_date, t.acc_cr FROM transactions t "
    "WHERE t.acc_db = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done BETWEEN ? AND 2";
inline constexpr char kPeriodCredit[] =
    "SELECT t.tr_id, t.tr_date, t.acc_db FROM transactions t "
    "WHERE t.acc_cr = ? AND t.tr_date >= ? AND t.tr_date < ? AND t.tr_done BETWEEN ? AND 2";
// (tax report, period start, period end): the links of the done transactions of the period that
// feed the report: its two cell addresses, its sign and the transaction's sum.
inline constexpr char kTaxCells[] = "SELECT tt.tt_addr1, tt.tt_addr2, tt.tt_sign, t.tr_sum FROM trans_taxes tt "
                                    "JOIN transactions t ON t.tr_id = tt.tr_id "
                                    "WHERE tt.tax_id = ? AND t.tr_done = 2 AND t.tr_date >= ? AND t.tr_date < ?";
// (period start, period end): the done transactions of the period that carry a tax link, each
// once. Read by the date index: the links of other years are never touched.
inline constexpr char kTaxLinked[] = "SELECT t.tr_id, t.tr_date FROM transactions t "
                                     "WHERE t.tr_date >= ? AND t.tr_date < ? AND t.tr_done = 2 "
                                     "AND EXISTS (SELECT 1 FROM trans_taxes tt WHERE tt.tr_id = t.tr_id)";
} // namespace sql

// A money value as the result's Money column carries it.
inline QVariant money(qint64 value)
{
    return QVariant(qlonglong(value));
}

} // namespace zdb::reports
