/*
 * Loads the accounts into a sorted tree and works out turnovers and balances in ten-thousandths.
 * Each figure first becomes a Stretch, which splits the time asked for into whole months and
 * leftover date ranges. The months are then summed from the turnover totals and the ranges from
 * the transactions, and the two are added. Months and parts must neither overlap nor leave a gap,
 * or money would be counted twice or lost. The sums are for single accounts; the tree supplies the
 * sub-accounts for a caller to add up.
 */
#include "database/reports/ledger.h"

#include "database/totals.h"

#include <algorithm>
#include <cmath>

namespace zdb::reports {

AccountTree::AccountTree(Connection& conn)
{
    // Every account of the tree with its main place (kinds 0 debit, 1 credit, 2 both sides,
    // 3 off-balance; the charts below 0 are only the ancestors that name an account's chart).
    Statement q = conn.statement(
        "SELECT a.acc_id, a.acc_type, a.acc_code, COALESCE(a.acc_s_type, 0), m.a1, m.a2, m.a3, m.a4, m.a5, "
        "m.a6, m.a7, m.a8 FROM accounts a LEFT JOIN tree_items m ON m.elem_type = 1 AND m.elem_id = a.acc_id "
        "AND m.shortcut = 0 WHERE a.acc_type >= 0");
    q.run({});
    struct Place {
        int id;
        int ancestors[8];
    };
    // Places wait here until every account is loaded, because the next loop asks accounts_ which
    // ancestors are accounts and the rows arrive in no set order.
    std::vector<Place> places;
    while (q.next()) {
        Account a;
        a.id = int(q.integer(0));
        a.code = q.text(2);
        a.balanceKind = int(q.integer(3));
        Place p{a.id, {}};
        for (int i = 0; i < 8; ++i)
            p.ancestors[i] = int(q.integer(4 + i));
        places.push_back(p);
        accounts_.insert(a.id, a);
    }
    for (const Place& p : places) {
        Account& a = accounts_[p.id];
        a.chart = p.id;
        // Ancestors run from the nearest upwards and a 0 ends them, so the last one seen is the
        // chart. With a1 = 12, a2 = 10 and a3 = 3, where only 3 is a chart, the account gets
        // parent 12, level 3 and chart 3.
        for (int i = 0; i < 8 && p.ancestors[i] != 0; ++i) {
            a.chart = p.ancestors[i];
            if (accounts_.contains(p.ancestors[i])) {
                if (a.parent == 0 && i == 0)
                    a.parent = p.ancestors[i];
                ++a.level;
            }
        }
    }
    auto byCode = [this](int x, int y) {
        const Account& a = accounts_[x];
        const Account& b = accounts_[y];
        return a.code != b.code ? a.code < b.code : a.id < b.id;
    };
    // A parent is set only when accounts_ contains it, so the lookup by key inserts nothing and
    // cannot disturb the iteration.
    for (const Account& a : std::as_const(accounts_)) {
        if (a.parent)
            accounts_[a.parent].children.push_back(a.id);
        else
            roots_.push_back(a.id);
    }
    for (Account& a : accounts_)
        std::sort(a.children.begin(), a.children.end(), byCode);
    std::sort(roots_.begin(), roots_.end(), byCode);
}

// The pointer leads into accounts_, which no method changes after construction, so it holds as
// long as the tree does.
const AccountTree::Account* AccountTree::find(int id) const
{
    auto it = accounts_.constFind(id);
    return it == accounts_.cend() ? nullptr : &*it;
}

int AccountTree::top(int id) const
{
    const Account* a = find(id);
    while (a && a->parent)
        a = find(a->parent);
    return a ? a->id : 0;
}

std::vector<int> AccountTree::subtree(int id) const
{
    std::vector<int> out;
    if (!find(id))
        return out;
    out.push_back(id);
    // The list doubles as the queue: children appended here are visited later, level by level. The
    // index survives the reallocation that push_back may cause, where an iterator would not.
    for (std::size_t i = 0; i < out.size(); ++i)
        for (int child : find(out[i])->children)
            out.push_back(child);
    return out;
}

std::vector<int> AccountTree::all() const
{
    std::vector<int> out;
    out.reserve(accounts_.size());
    for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it)
        out.push_back(it.key());
    return out;
}

// An unknown id is in no chart, not even when chart 0 accepts them all.
bool AccountTree::inChart(int id, int chart) const
{
    const Account* a = find(id);
    return a && (chart == 0 || a->chart == chart);
}

double dayStart(double date)
{
    return std::floor(date);
}

// The end is exclusive: dates 45000.75 and 45002.3 give [45000, 45003), which keeps the whole last
// day.
Period periodOf(double dateFrom, double dateTo)
{
    return {dayStart(dateFrom), dayStart(dateTo) + 1};
}

Turnovers& Turnovers::operator+=(const Turnovers& o)
{
    debitBefore += o.debitBefore;
    creditBefore += o.creditBefore;
    debit += o.debit;
    credit += o.credit;
    return *this;
}

namespace {

// Before the first transaction any book can hold.
constexpr double kBeginning = -1e12;

} // namespace

Stretch stretchBefore(Connection& conn, double moment)
{
    Stretch s;
    if (!totals::current(conn)) {
        s.parts.push_back({kBeginning, moment});
        return s;
    }
    // firstMonth stays 0, so the months reach back to the earliest total. For 15 March 2024
    // endMonth is 202403, and the days from 1 to 14 March become a part; for 1 March no part is
    // needed.
    s.endMonth = totals::monthOf(moment);
    const double monthFrom = totals::monthStart(s.endMonth);
    if (monthFrom < moment)
        s.parts.push_back({monthFrom, moment});
    return s;
}

Stretch stretchOf(Connection& conn, const Period& period)
{
    Stretch s;
    if (totals::current(conn)) {
        const int first = totals::monthOf(period.from);
        // A month that begins before the period is not whole, so the totals start at the next one.
        // From 15 January up to 10 April 2024 the months are [202402, 202404), with parts from 15
        // January to 1 February and from 1 to 10 April.
        s.firstMonth = totals::monthStart(first) < period.from ? totals::nextMonth(first) : first;
        s.endMonth = totals::monthOf(period.to);
    }
    // Holds when the totals cannot be used and when no whole month fits: 10 to 20 March gives
    // first 202404 and end 202403. The reset clears those bounds, and the period is read as one
    // part.
    if (!s.hasMonths()) {
        s = {};
        s.parts.push_back(period);
        return s;
    }
    const double wholeFrom = totals::monthStart(s.firstMonth), wholeTo = totals::monthStart(s.endMonth);
    if (period.from < wholeFrom)
        s.parts.push_back({period.from, wholeFrom});
    if (wholeTo < period.to)
        s.parts.push_back({wholeTo, period.to});
    return s;
}

QHash<int, Turnovers> accountTurnovers(Connection& conn, const Period& period)
{
    QHash<int, Turnovers> out;
    const Stretch before = stretchBefore(conn, period.from);
    const Stretch within = stretchOf(conn, period);
    for (const Stretch* s : {&before, &within}) {
        const bool isBefore = s == &before;
        auto add = [&](int account, qint64 debit, qint64 credit) {
            // kTurnovers returns a row for every account, so idle ones are dropped before
            // out[account] would create an entry.
            if (!debit && !credit)
                return;
            Turnovers& t = out[account];
            (isBefore ? t.debitBefore : t.debit) += debit;
            (isBefore ? t.creditBefore : t.credit) += credit;
        };
        if (s->hasMonths()) {
            Statement q = conn.statement(sql::kTotalsOfAccounts);
            q.run({s->firstMonth, s->endMonth});
            while (q.next())
                add(int(q.integer(0)), q.integer(1), q.integer(2));
        }
        for (const Period& part : s->parts) {
            Statement q = conn.statement(sql::kTurnovers);
            q.run({part.from, part.to, part.from, part.to});
            while (q.next())
                add(int(q.integer(0)), q.integer(1), q.integer(2));
        }
    }
    // Amounts of opposite sign from the months and the parts can cancel out, so zero entries are
    // removed once everything is added. An account missing from the result has four zero sums.
    for (auto it = out.begin(); it != out.end();)
        it = it.value().isZero() ? out.erase(it) : std::next(it);
    return out;
}

qint64 balanceBefore(Connection& conn, int account, double moment, int kind, int element)
{
    const Stretch s = stretchBefore(conn, moment);
    qint64 balance = 0;
    if (s.hasMonths()) {
        Statement q = conn.statement(sql::kTotalsBalance);
        q.run({kind, account, element, s.endMonth});
        if (q.next())
            balance += q.integer(0);
    }
    for (const Period& part : s.parts) {
        // Values are bound by position: account, start, end, then the analytic, as each side of
        // the statements expects them.
        QVariantList args{account, part.from, part.to};
        Sql text = sql::kBalanceBefore;
        switch (kind) {
        case totals::kAgent:
            text = sql::kAgentBalance;
            args << element;
            break;
        case totals::kEntity:
            text = sql::kEntityBalance;
            args << element;
            break;
        case totals::kAgentEntity:
            text = sql::kAgentEntityBalance;
            // For this kind element packs a pair: the totals match it whole as their key, while
            // the transactions need the agent and the entity separately, in that order.
            args << totals::keyFirst(element) << totals::keySecond(element);
            break;
        default: break;
        }
        const QVariantList debitSide = args;
        args += debitSide; // the credit side's markers repeat the debit side's
        Statement q = conn.statement(text);
        q.run(args);
        if (q.next())
            balance += q.integer(0);
    }
    return balance;
}

} // namespace zdb::reports
