// The reports on the accounts' figures: the trial balance, the chess sheet, the analysis and the
// turnover of an account, the general ledger, the cross table and the account card.

#include "outside/reports/reportkinds.h"

#include "data/reference/accounts.h"
#include "data/reports/repdata.h"
#include "data/reports/repledgers.h"
#include "data/reports/repwizard.h"

#include <functional>
#include <map>

namespace {

// A debit and a credit turnover.
struct Pair {
    // Whole amounts as amountOf gives them, so adding many rows brings in no rounding. Both sides
    // only grow by what is added; a net balance is always taken outside, as debit minus credit.
    qint64 debit = 0, credit = 0;
    void add(bool isDebit, qint64 sum) { (isDebit ? debit : credit) += sum; }
};

// The balance of the account at the start of the request's first day (debit positive).
bool openingBalance(BuildContext& c, long account, qint64& balance)
{
    // Only the value QuerySaldo hands back is wanted here, so the row callback is left empty.
    struct Saldo : DBC_GLEDGER_QUERY {
        void Next(REP_GLEDGER_ITEM&) override {}
    } q;
    q.Long1 = account;
    q.DateFrom = c.from;
    COleCurrency value;
    // The balance is written only on success. On failure the context has been told through
    // dataFailed() by the time this returns, so the callers just return false and add nothing.
    if (!q.QuerySaldo(value))
        return c.dataFailed();
    balance = amountOf(value);
    return true;
}

// The order of the captions is the order of the columns, and the cells of every later addRow must
// follow it.
void addMoneyColumns(ReportDocument& doc, std::initializer_list<unsigned> captions)
{
    for (unsigned caption : captions)
        doc.addColumn(repText(caption), ColumnKind::Money, 14);
}

// Rows per corresponding account ordered by its code; a turnover row for the period. An account
// the user may not see gets no row: its code and its turnover with this account stay hidden.
void addCorrespondents(BuildContext& c, const std::map<QString, std::pair<long, Pair>>& byCode, int level)
{
    // The map's key order gives the order of the rows. An entry with account id 0 is printed
    // without asking about visibility. Callers sum their totals separately from these rows: with
    // turnovers of 100 and a hidden 40, one row of 100 is printed and the caller's total is 140,
    // which keeps the closing balance right.
    for (const auto& [code, entry] : byCode)
        if (!entry.first || c.accountVisible(entry.first))
            c.doc.addRow(RowKind::Detail, level,
                         {c.names.account(entry.first), moneyOrBlank(entry.second.debit),
                          moneyOrBlank(entry.second.credit)});
}

// For reports whose only money columns are debit and credit: the signed balance is put on one of
// the two sides. Reports with separate balance columns build their rows with their own balanceRow.
void addBalanceRow(BuildContext& c, RowKind kind, int level, const QString& text, qint64 balance)
{
    const auto [debit, credit] = balanceCells(balance);
    c.doc.addRow(kind, level, {text, debit, credit});
}

} // namespace

// Rows go into the document while the query runs, so the columns are set up before it and the
// total row is added after it.
bool buildBalance(BuildContext& c)
{
    const ReportRequest& r = c.request;
    c.doc.addColumn(repText(IDS_REP_COL_ACCOUNT), ColumnKind::Text, 34);
    addMoneyColumns(c.doc, {IDS_REP_COL_OPEN_DT, IDS_REP_COL_OPEN_KT, IDS_REP_COL_TURN_DT, IDS_REP_COL_TURN_KT,
                            IDS_REP_COL_CLOSE_DT, IDS_REP_COL_CLOSE_KT});
    if (r.currency)
        c.doc.parameters = repText(IDS_REP_PAR_BAL_CURRENCY).arg(r.currency);

    struct Set : DBC_BALANCE_QUERY {
        // Has to be set before Query is called: calling an empty std::function throws.
        std::function<void(REP_BALANCE_ITEM&)> next;
        void Next(REP_BALANCE_ITEM& item, int) override { next(item); }
    } q;
    // One slot per money column, in the order of the captions above. The callback fills it by
    // reference.
    qint64 total[6] = {};
    q.next = [&](REP_BALANCE_ITEM& item) {
        // An account the user may not see is left out, as the program's trees leave it out.
        if (!c.accountVisible(item.Long1))
            return;
        // Value1 to Value6 match the six money columns one to one, so the same index serves the
        // cell and its total. Reordering the captions means reordering this list.
        const VARIANT* values[] = {&item.Value1, &item.Value2, &item.Value3, &item.Value4, &item.Value5, &item.Value6};
        std::vector<QVariant> cells{c.names.account(item.Long1)};
        for (int i = 0; i < 6; ++i) {
            const qint64 v = amountOf(*values[i]);
            cells.push_back(moneyOrBlank(v));
            // Deeper rows are printed but not added, or sums would count twice: a level 1 row of
            // 300 with rows of 100 and 200 under it gives a total of 300, not 600.
            if (item.Short1 <= 1)
                total[i] += v;
        }
        // Levels 0 and 1 both print without indent; level 3 prints at indent 2.
        c.doc.addRow(item.Short2 ? RowKind::GroupHeader : RowKind::Detail, std::max(0, item.Short1 - 1),
                     std::move(cells));
    };
    REP_BALANCE_QUERY request;
    // A chosen currency takes the place of the chart. Long1 and Mode must change together, as Mode
    // tells which of the two ids Long1 holds.
    request.Long1 = r.currency ? r.currency : r.chart;
    request.Mode = r.currency ? 2 : 1;
    request.DateFrom = c.from;
    request.DateTo = c.to;
    request.Proc = r.procedure;
    if (!q.Query(request))
        return c.dataFailed();
    c.addTotalRow(total);
    return true;
}

bool buildChess(BuildContext& c)
{
    const ReportRequest& r = c.request;
    // The columns depend on which credit accounts turn up, so all rows are collected before the
    // first column is added.
    CollectedRows<DBC_REPCHESS_QUERY, REPCHESS_ITEM> q;
    REPCHESS_QUERY request;
    request.DateFrom = c.from;
    request.DateTo = c.to;
    request.Long1 = r.chart;
    request.Long2 = r.mergeSubs ? 1 : 0;
    request.Proc = r.procedure;
    if (!q.Query(request, nullptr))
        return c.dataFailed();
    if (r.mergeSubs)
        c.doc.parameters = repText(IDS_REP_PAR_MERGED);

    // Debit accounts down, credit accounts across, each by code.
    std::map<QString, long> debits, credits;
    // Keyed by debit id, then credit id. A new pair starts at zero, so rows repeating a pair add
    // up in one cell.
    std::map<std::pair<long, long>, qint64> sums;
    for (const REPCHESS_ITEM& item : q.items) {
        // Turnover between accounts the user may see, as the balance shows only those.
        if (!c.accountVisible(item.Long1) || !c.accountVisible(item.Long2))
            continue;
        // An account met in many pairs still gets one row or one column, as emplace leaves an
        // existing key alone.
        debits.emplace(c.names.accountCode(item.Long1), item.Long1);
        credits.emplace(c.names.accountCode(item.Long2), item.Long2);
        sums[{item.Long1, item.Long2}] += amountOf(item.Sum);
    }
    c.doc.addColumn(repText(IDS_REP_COL_CHESS), ColumnKind::Text, 10);
    for (const auto& [code, id] : credits)
        c.doc.addColumn(code, ColumnKind::Money, 12);
    c.doc.addColumn(repText(IDS_REP_ROW_TOTAL), ColumnKind::Money, 13);
    // One slot per credit account and a last one for the grand total: three credit accounts give
    // slots 0 to 2 and slot 3.
    std::vector<qint64> columnTotals(credits.size() + 1, 0);
    for (const auto& [code, debit] : debits) {
        std::vector<QVariant> cells{code};
        qint64 rowTotal = 0;
        size_t i = 0;
        for (const auto& [creditCode, credit] : credits) {
            // Most pairs may have no turnover. Looking up with find treats those as zero without
            // adding entries to the map.
            const auto it = sums.find({debit, credit});
            const qint64 v = it == sums.end() ? 0 : it->second;
            cells.push_back(moneyOrBlank(v));
            rowTotal += v;
            columnTotals[i++] += v;
        }
        // The last slot sums the row totals: rows of 50 and 20 leave 70 there, the same figure the
        // credit columns add up to.
        columnTotals.back() += rowTotal;
        cells.push_back(moneyCell(rowTotal));
        c.doc.addRow(RowKind::Detail, 0, std::move(cells));
    }
    c.addTotalRow(columnTotals);
    return true;
}

bool buildSynth(BuildContext& c)
{
    const ReportRequest& r = c.request;
    c.doc.parameters = accountParameter(c);
    qint64 opening = 0;
    if (!openingBalance(c, r.account, opening))
        return false;
    struct Set : DBC_SYNT_REPORT {
        std::map<QString, std::pair<long, Pair>> byCode;
        // A local class can't use the variables of the function around it, so the names come in by
        // pointer. It must be set before QueryTurn, because NextTurn dereferences it.
        ReportNames* names = nullptr;
        void Next(REP_SYNTH_ITEM&) override {}
        void NextRem(COleCurrency&, COleCurrency&) override {}
        void NextTurn(bool debit, COleCurrency& sum, long account) override
        {
            // Debit and credit turnovers with the same account come as separate calls and meet in
            // one entry, hence one row.
            auto& entry = byCode[names->accountCode(account)];
            entry.first = account;
            entry.second.add(debit, amountOf(sum));
        }
    } q;
    q.names = &c.names;
    REP_SYNTH_QUERY request;
    request.DateFrom = c.from;
    request.DateTo = c.to;
    request.Long1 = r.account;
    if (!q.QueryTurn(request))
        return c.dataFailed();

    c.doc.addColumn(repText(IDS_REP_COL_CORR), ColumnKind::Text, 34);
    addMoneyColumns(c.doc, {IDS_REP_COL_DEBIT, IDS_REP_COL_CREDIT});
    addBalanceRow(c, RowKind::Detail, 0, repText(IDS_REP_ROW_OPENING), opening);
    addCorrespondents(c, q.byCode, 1);
    // Summed over all entries, including those addCorrespondents leaves out, because the closing
    // balance is worked out from these figures.
    Pair turnover;
    for (const auto& [code, entry] : q.byCode) {
        turnover.debit += entry.second.debit;
        turnover.credit += entry.second.credit;
    }
    c.doc.addRow(RowKind::Subtotal, 0,
                 {repText(IDS_REP_ROW_TURNOVER), moneyCell(turnover.debit), moneyCell(turnover.credit)});
    // An opening of 1000 with debit 300 and credit 500 closes at 800; with credit 1500 it closes
    // at -200, a credit balance.
    addBalanceRow(c, RowKind::Total, 0, repText(IDS_REP_ROW_CLOSING), opening + turnover.debit - turnover.credit);
    return true;
}

bool buildTurn(BuildContext& c)
{
    const ReportRequest& r = c.request;
    c.doc.parameters =
        accountParameter(c) + QStringLiteral(", ") + repText(r.byMonth ? IDS_REP_PAR_MONTHS : IDS_REP_PAR_DAYS);
    qint64 balance = 0;
    if (!openingBalance(c, r.account, balance))
        return false;
    struct Set : DBC_SYNT_REPORT {
        // Rows are kept until the query ends, so that the grouping below can look at the next
        // row's date to see where a group stops.
        std::vector<REP_SYNTH_ITEM> items;
        void Next(REP_SYNTH_ITEM& item) override { items.push_back(item); }
        void NextRem(COleCurrency&, COleCurrency&) override {}
        void NextTurn(bool, COleCurrency&, long) override {}
    } q;
    REP_SYNTH_QUERY request;
    request.DateFrom = c.from;
    request.DateTo = c.to;
    request.Long1 = r.account;
    request.Long2 = r.byMonth ? 1 : 0;
    if (!q.Query(request))
        return c.dataFailed();

    c.doc.addColumn(r.byMonth ? repText(IDS_REP_COL_MONTH_CORR) : repText(IDS_REP_COL_DAY_CORR), ColumnKind::Text, 34);
    addMoneyColumns(c.doc, {IDS_REP_COL_DEBIT, IDS_REP_COL_CREDIT, IDS_REP_COL_BAL_DT, IDS_REP_COL_BAL_KT});
    // Reads the running balance at the moment of the call, so the balance must be updated before a
    // row is added. A Detail row, used for the opening, leaves the turnover cells empty.
    auto balanceRow = [&](RowKind kind, const QString& text, const Pair& turnover) {
        const auto [debit, credit] = balanceCells(balance);
        c.doc.addRow(kind, 0,
                     {text, kind == RowKind::Detail ? QVariant() : moneyCell(turnover.debit),
                      kind == RowKind::Detail ? QVariant() : moneyCell(turnover.credit), debit, credit});
    };
    balanceRow(RowKind::Detail, repText(IDS_REP_ROW_OPENING), {});
    Pair period;
    // The rows come by date: one group per day or month.
    for (size_t i = 0; i < q.items.size();) {
        const QDate date = dateOf(q.items[i].Date);
        const QString title =
            r.byMonth ? monthTitle(date.year(), date.month()) : date.toString(QStringLiteral("dd.MM.yyyy"));
        c.doc.addRow(RowKind::GroupHeader, 0, {title});
        std::map<QString, std::pair<long, Pair>> byCode;
        Pair group;
        // This loop alone moves i on; the first row of a group matches its own date, so each pass
        // takes at least one. The whole date is compared in month mode too: the rows of a month
        // make one group because they carry one date.
        for (; i < q.items.size() && dateOf(q.items[i].Date) == date; ++i) {
            const REP_SYNTH_ITEM& item = q.items[i];
            auto& entry = byCode[c.names.accountCode(item.Long1)];
            entry.first = item.Long1;
            // Long2 of 1 marks a debit turnover; any other value counts as credit.
            entry.second.add(item.Long2 == 1, amountOf(item.Sum));
            group.add(item.Long2 == 1, amountOf(item.Sum));
        }
        addCorrespondents(c, byCode, 1);
        // Must come before the group's total row, which shows the balance after the group. From
        // 100, a day with debit 40 and credit 10 gives 130; a next day with credit 150 gives -20.
        balance += group.debit - group.credit;
        period.debit += group.debit;
        period.credit += group.credit;
        balanceRow(RowKind::Subtotal, repText(IDS_REP_ROW_TOTAL_FOR).arg(title), group);
    }
    balanceRow(RowKind::Total, repText(IDS_REP_ROW_TOTAL_PERIOD), period);
    return true;
}

bool buildGLedger(BuildContext& c)
{
    const ReportRequest& r = c.request;
    c.doc.parameters = accountParameter(c);
    qint64 balance = 0;
    if (!openingBalance(c, r.account, balance))
        return false;
    CollectedRows<DBC_GLEDGER_QUERY, REP_GLEDGER_ITEM> q;
    q.Long1 = r.account;
    q.Long2 = r.mergeSubs ? 1 : 0;
    q.DateFrom = c.from;
    q.DateTo = c.to;
    if (!q.Query())
        return c.dataFailed();

    c.doc.addColumn(repText(IDS_REP_COL_MONTH_CORR), ColumnKind::Text, 34);
    addMoneyColumns(c.doc, {IDS_REP_COL_DEBIT, IDS_REP_COL_CREDIT});
    addBalanceRow(c, RowKind::Detail, 0, repText(IDS_REP_ROW_OPENING), balance);
    Pair period;
    // Runs on across the months and is never reset, so the rows are walked once, in step with the
    // calendar.
    size_t i = 0;
    // Every month of the period, those without turnover too.
    for (QDate month(r.from.year(), r.from.month(), 1); month <= r.to; month = month.addMonths(1)) {
        // Year and month as one number, March 2024 being 202403, which sorts properly over a
        // year's end: 202312 is below 202401. Months are stepped from their first day, so a period
        // from 15 January to 10 March still reaches March.
        const long key = month.year() * 100 + month.month();
        c.doc.addRow(RowKind::GroupHeader, 0, {monthTitle(month.year(), month.month())});
        std::map<QString, std::pair<long, Pair>> byCode;
        Pair turnover;
        // Needs rows in ascending order of Long3. With "equal" instead of "not above", one row of
        // an earlier month would hold i in place and leave all later months empty.
        for (; i < q.items.size() && q.items[i].Long3 <= key; ++i) {
            const REP_GLEDGER_ITEM& item = q.items[i];
            auto& entry = byCode[c.names.accountCode(item.Long1)];
            entry.first = item.Long1;
            entry.second.add(item.Long2 == 1, amountOf(item.Sum));
            turnover.add(item.Long2 == 1, amountOf(item.Sum));
        }
        addCorrespondents(c, byCode, 1);
        c.doc.addRow(RowKind::Subtotal, 1,
                     {repText(IDS_REP_ROW_MONTH_TURNOVER), moneyCell(turnover.debit), moneyCell(turnover.credit)});
        // Carried from month to month, so a month without turnover repeats the previous closing
        // balance.
        balance += turnover.debit - turnover.credit;
        addBalanceRow(c, RowKind::Detail, 1, repText(IDS_REP_ROW_MONTH_CLOSING), balance);
        period.debit += turnover.debit;
        period.credit += turnover.credit;
    }
    c.doc.addRow(RowKind::Subtotal, 0,
                 {repText(IDS_REP_ROW_TURNOVER), moneyCell(period.debit), moneyCell(period.credit)});
    addBalanceRow(c, RowKind::Total, 0, repText(IDS_REP_ROW_CLOSING), balance);
    return true;
}

bool buildCross(BuildContext& c)
{
    const ReportRequest& r = c.request;
    // Only these two analytics have a cross table. Refused before any query or column, since the
    // choices below treat everything other than 2 as 3.
    if (r.analytic != 2 && r.analytic != 3)
        return c.refuse(repText(IDS_REP_ERR_CROSS));
    c.doc.parameters = accountParameter(c) + QStringLiteral(", ")
                       + repText(r.analytic == 2 ? IDS_REP_PAR_BY_AGENTS : IDS_REP_PAR_BY_ENTITIES);
    CollectedRows<DBC_REPCROSS_QUERY, REP_CROSS_ITEM> q;
    REP_CROSS_QUERY request;
    request.DateFrom = c.from;
    request.DateTo = c.to;
    request.Long1 = r.account;
    // The query numbers the analytics differently from the request: 2 becomes 1, and 3 becomes 2.
    request.Long2 = r.analytic == 2 ? 1 : 2;
    if (!q.Query(request, nullptr))
        return c.dataFailed();

    c.doc.addColumn(r.analytic == 2 ? repText(IDS_REP_COL_AGENT_CORR) : repText(IDS_REP_COL_ENTITY_CORR),
                    ColumnKind::Text, 40);
    addMoneyColumns(c.doc, {IDS_REP_COL_DEBIT, IDS_REP_COL_CREDIT});
    // Groups by the analytic's name, those without one last.
    std::map<std::pair<bool, QString>, std::map<long, std::vector<const REP_CROSS_ITEM*>>> groups;
    // False sorts before true, so rows with Long2 of 0 go to the end whatever their name. The
    // inner map by id keeps two elements of the same name in separate groups. The pointers stay
    // good because q.items isn't changed after this.
    for (const REP_CROSS_ITEM& item : q.items)
        groups[{item.Long2 == 0, item.Text1.toQString()}][item.Long2].push_back(&item);
    Pair total;
    for (const auto& [key, byElement] : groups)
        for (const auto& [element, items] : byElement) {
            const QString name = element ? key.second : repText(IDS_REP_ROW_NO_ANALYTIC);
            c.doc.addRow(RowKind::GroupHeader, 0, {name});
            std::map<QString, std::pair<long, Pair>> byCode;
            Pair group;
            for (const REP_CROSS_ITEM* item : items) {
                // Unlike the other reports, the code comes with the row, and one row carries both
                // turnovers: Sum1 is debit, Sum2 is credit.
                auto& entry = byCode[item->Text2.toQString()];
                entry.first = item->Long3;
                entry.second.debit += amountOf(item->Sum1);
                entry.second.credit += amountOf(item->Sum2);
                group.debit += amountOf(item->Sum1);
                group.credit += amountOf(item->Sum2);
            }
            addCorrespondents(c, byCode, 1);
            c.doc.addRow(RowKind::Subtotal, 0,
                         {repText(IDS_REP_ROW_TOTAL_OF).arg(name), moneyCell(group.debit), moneyCell(group.credit)});
            total.debit += group.debit;
            total.credit += group.credit;
        }
    c.doc.addRow(RowKind::Total, 0, {repText(IDS_REP_ROW_TOTAL), moneyCell(total.debit), moneyCell(total.credit)});
    return true;
}

bool buildCommon(BuildContext& c)
{
    const ReportRequest& r = c.request;
    c.doc.parameters = accountParameter(c);
    qint64 balance = 0;
    if (!openingBalance(c, r.account, balance))
        return false;
    // The ids that count as this account's side of a transaction; a row's direction is found by
    // looking its two accounts up here.
    CSet<long> own;
    if (!SHORT_ACCOUNT_INFO::DB_LoadSub(r.account, own))
        return c.dataFailed();
    CollectedRows<CNRepWizardQuery, NREPWIZ_ITEM> q;
    q.AccountID = r.account;
    q.DateFrom = c.from;
    q.DateTo = c.to;
    if (!q.QueryAll())
        return c.dataFailed();

    c.doc.addColumn(repText(IDS_REP_COL_DATE), ColumnKind::Date, 10);
    c.doc.addColumn(repText(IDS_REP_COL_OPERATION), ColumnKind::Text, 30);
    c.doc.addColumn(repText(IDS_REP_COL_CORR), ColumnKind::Text, 10);
    addMoneyColumns(c.doc, {IDS_REP_COL_DEBIT, IDS_REP_COL_CREDIT, IDS_REP_COL_BAL_DT, IDS_REP_COL_BAL_KT});
    // The turnover pointer chooses which columns are filled: null prints the running balance,
    // non-null prints the turnover and leaves the balance cells empty.
    auto balanceRow = [&](RowKind kind, const QString& text, const Pair* turnover) {
        const auto [debit, credit] = balanceCells(balance);
        c.doc.addRow(kind, 0,
                     {QVariant(), text, QVariant(), turnover ? moneyCell(turnover->debit) : QVariant(),
                      turnover ? moneyCell(turnover->credit) : QVariant(), turnover ? QVariant() : debit,
                      turnover ? QVariant() : credit});
    };
    balanceRow(RowKind::Detail, repText(IDS_REP_ROW_OPENING), nullptr);
    Pair period;
    for (const NREPWIZ_ITEM& item : q.items) {
        // A move between two sub-accounts of the account is on both of its sides.
        const bool debit = own.Lookup(item.Account1), credit = own.Lookup(item.Account2);
        const qint64 sum = amountOf(item.Sum1);
        const long corr = debit ? item.Account2 : item.Account1;
        if (debit)
            period.debit += sum;
        if (credit)
            period.credit += sum;
        // Done before the visibility check, so each listed row shows the true balance after it.
        // From 100, an unlisted debit of 50 and then a listed credit of 30 print 120.
        balance += (debit ? sum : 0) - (credit ? sum : 0);
        // The balance is the account's; a document of a hidden folder, or a transaction with an
        // account the user may not see, is not listed.
        if (!c.transactionVisible(item))
            continue;
        const auto [bd, bc] = balanceCells(balance);
        // The two-argument form of arg fills both places in one pass, so a percent sign and digit
        // inside Text1 isn't taken for a placeholder.
        const QString text = item.Text2.isEmpty() ? item.Text1 : QStringLiteral("%1 № %2").arg(item.Text1, item.Text2);
        c.doc.addRow(RowKind::Detail, 0,
                     {dateOf(item.Date), text, c.names.accountCode(corr), debit ? moneyCell(sum) : QVariant(),
                      credit ? moneyCell(sum) : QVariant(), bd, bc});
    }
    // The period's turnover includes the transactions that were not listed, so opening plus debit
    // minus credit gives the closing balance in the next row.
    balanceRow(RowKind::Subtotal, repText(IDS_REP_ROW_TURNOVER), &period);
    balanceRow(RowKind::Total, repText(IDS_REP_ROW_CLOSING), nullptr);
    return true;
}
