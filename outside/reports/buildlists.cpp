// The list-shaped reports: the turnover sheet by analytics, the cash book and the bank
// statement, the register of documents, the journal of operations, the tax report, the price
// list and the report of transactions grouped as the user chose.

#include "outside/reports/reportkinds.h"

#include "data/reference/accounts.h"
#include "data/reports/repdata.h"
#include "data/reports/repledgers.h"
#include "data/reports/repsublist.h"
#include "data/reports/repwizard.h"
#include "data/values/prices.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

const QString kDateForm = QStringLiteral("dd.MM.yyyy");

// The two-argument arg() fills both markers in one pass, so a "%2" inside a document's name is not
// taken for the number's place. With an empty number the bare name comes back, without a dangling
// № sign.
QString documentText(const QString& name, const QString& number)
{
    return number.isEmpty() ? name : QStringLiteral("%1 № %2").arg(name, number);
}

} // namespace

// Gathers the rows of one query, turns each into a caption and six figures, and closes with a
// total of the money rows. The caption column and the six money columns have to stay in the order
// of `values`, because cells are matched to columns by position.
bool buildSubList(BuildContext& c)
{
    const ReportRequest& r = c.request;
    static const unsigned kAnalytics[] = {IDS_REP_PAR_BY_AGENTS, IDS_REP_PAR_BY_ENTITIES, IDS_REP_PAR_BY_ITEMS};
    // The value also serves as an index into kAnalytics: 2 reads its first entry and 4 its last.
    // Without this test any other value would read outside the array.
    if (r.analytic < 2 || r.analytic > 4)
        return c.refuse(repText(IDS_REP_ERR_SUBLIST));
    c.doc.parameters = accountParameter(c) + QStringLiteral(", ") + repText(kAnalytics[r.analytic - 2]);
    CollectedRows<DBC_SUBLIST_REPORT, REP_SUBLIST_ITEM> q;
    q.Short1 = short(r.analytic);
    q.Long1 = r.account;
    q.Long2 = r.element;
    q.Long3 = r.quantities ? 1 : 0;
    q.DateFrom = c.from;
    q.DateTo = c.to;
    if (!q.Query())
        return c.dataFailed();

    c.doc.addColumn(repText(IDS_REP_COL_ANALYTIC), ColumnKind::Text, 30);
    for (unsigned caption : {IDS_REP_COL_OPEN_DT, IDS_REP_COL_OPEN_KT, IDS_REP_COL_TURN_DT, IDS_REP_COL_TURN_KT,
                             IDS_REP_COL_CLOSE_DT, IDS_REP_COL_CLOSE_KT})
        c.doc.addColumn(repText(caption), ColumnKind::Money, 13);
    // Sums are held as the whole ten-thousandths that amountOf returns, so 1.50 is 15000 and
    // adding rows brings no rounding.
    qint64 total[6] = {};
    for (const REP_SUBLIST_ITEM& item : q.items) {
        const qint64 opening = amountOf(item.Value3), debit = amountOf(item.Value1), credit = amountOf(item.Value2);
        // The closing balance is computed, not read, and a single signed number stands for both
        // sides: positive is debit, negative is credit. An opening of -300 with a debit of 500 and
        // a credit of 100 closes at 100, so the row shows 300 under opening credit and 100 under
        // closing debit.
        const qint64 closing = opening + debit - credit;
        const bool quantity = item.Short1 == 2;
        // Quantities travel in the money columns as ten-thousandths of a unit.
        auto cell = [&](qint64 v, bool showZero) -> QVariant {
            if (!v && !showZero)
                return {};
            return quantity ? QVariant(double(v) / 10000.0) : moneyCell(v);
        };
        const qint64 values[6] = {std::max<qint64>(opening, 0), std::max<qint64>(-opening, 0), debit, credit,
                                  std::max<qint64>(closing, 0), std::max<qint64>(-closing, 0)};
        // The test for quantity comes first, since a quantity row takes the fixed caption whatever
        // its Long1 holds. A money row with a Long1 of 0 belongs to no element and gets the "no
        // analytic" text in place of a name.
        std::vector<QVariant> cells{quantity     ? repText(IDS_REP_ROW_QUANTITY)
                                    : item.Long1 ? item.Text1.toQString()
                                                 : repText(IDS_REP_ROW_NO_ANALYTIC)};
        for (int i = 0; i < 6; ++i) {
            cells.push_back(cell(values[i], false));
            // Quantities stay out of the total, which is in money. Each side is summed by itself:
            // rows opening at 300 debit and 100 credit give totals of 300 and 100, not a net 200.
            if (!quantity)
                total[i] += values[i];
        }
        c.doc.addRow(RowKind::Detail, quantity ? 1 : 0, std::move(cells));
    }
    c.addTotalRow(total);
    return true;
}

// Serves both the bank statement and the cash book. It finds the opening balance, then the
// operations to leave out, then the rows, and prints them by day while carrying the balance
// forward. Each of the three reads can fail, and no column or row is added to the document before
// all of them have succeeded.
bool buildCashOrBank(BuildContext& c)
{
    const ReportRequest& r = c.request;
    const bool bank = r.kind == ReportKind::BankList;
    QStringList params{accountParameter(c)};
    if (r.corrAccount)
        params << repText(IDS_REP_PAR_CORR).arg(c.names.account(r.corrAccount));
    if (r.element)
        params << repText(IDS_REP_PAR_AGENT).arg(c.names.agent(r.element));
    if (bank && r.currency)
        params << repText(IDS_REP_PAR_CURRENCY).arg(r.currency);
    c.doc.parameters = params.join(QStringLiteral(", "));
    // The running balance is the account's; with a filter the listed rows do not add up to it.
    const bool balances = !r.corrAccount && !r.element;

    qint64 balance = 0;
    // A statement in a currency takes its opening balance from the balance query, the only one of
    // the two requests here that is given the currency. The other unfiltered reports use the
    // account's own remainder in the branch below.
    if (balances && bank && r.currency) {
        struct Balance : DBC_BALANCE_QUERY {
            long account = 0;
            qint64 opening = 0;
            void Next(REP_BALANCE_ITEM& item, int) override
            {
                // The request names no account, so the one wanted is picked out of the rows as
                // they arrive. If none of them matches, the opening balance stays 0.
                if (item.Long1 == account)
                    opening = amountOf(item.Value1) - amountOf(item.Value2);
            }
        } q;
        q.account = r.account;
        REP_BALANCE_QUERY request;
        request.Long1 = r.currency;
        request.Mode = 2;
        request.DateFrom = c.from;
        request.DateTo = c.to;
        if (!q.Query(request))
            return c.dataFailed();
        balance = q.opening;
    } else if (balances) {
        struct Rem : DBC_SYNT_REPORT {
            qint64 balance = 0;
            void Next(REP_SYNTH_ITEM&) override {}
            void NextRem(COleCurrency& debit, COleCurrency& credit) override
            {
                // Debit less credit gives the sign the rows below rely on: receipts add to the
                // balance and payments take from it, and a credit balance is negative.
                balance = amountOf(debit) - amountOf(credit);
            }
            void NextTurn(bool, COleCurrency&, long) override {}
        } q;
        REP_SYNTH_QUERY request;
        request.Long1 = r.account;
        request.DateFrom = c.from;
        if (!q.QueryRem(request))
            return c.dataFailed();
        balance = q.balance;
    }

    // The operations of the account in folders the user may not see: their rows are left out,
    // while the running balance stays the account's.
    struct Hidden : CNRepWizardQuery {
        BuildContext* c = nullptr;
        std::set<long> operations;
        void Next(NREPWIZ_ITEM& item) override
        {
            // One transaction that fails the test puts its whole operation in the set, so every
            // row of that operation is later left out of the list. transactionVisible looks at
            // both accounts as well as the folder.
            if (!c->transactionVisible(item))
                operations.insert(item.Long1);
        }
    } hidden;
    // The account and the period must be the same as in the list query below; an operation outside
    // this selection would not be found in the set when its row is printed.
    hidden.c = &c;
    hidden.AccountID = r.account;
    hidden.DateFrom = c.from;
    hidden.DateTo = c.to;
    if (!hidden.QueryAll())
        return c.dataFailed();

    CollectedRows<DBC_SUBLIST_REPORT, REP_SUBLIST_ITEM> q;
    q.Long1 = r.account;
    q.Long2 = r.corrAccount;
    q.Long3 = r.element;
    q.Long4 = bank ? r.currency : 0;
    q.DateFrom = c.from;
    q.DateTo = c.to;
    if (!(bank ? q.QueryBL(nullptr) : q.QueryCB(nullptr)))
        return c.dataFailed();

    c.doc.addColumn(repText(IDS_REP_COL_DOCUMENT), ColumnKind::Text, 30);
    c.doc.addColumn(repText(IDS_REP_COL_CORR), ColumnKind::Text, 9);
    c.doc.addColumn(repText(IDS_REP_COL_AGENT), ColumnKind::Text, 20);
    c.doc.addColumn(bank ? repText(IDS_REP_COL_BANK_IN) : repText(IDS_REP_COL_RECEIPT), ColumnKind::Money, 13);
    c.doc.addColumn(bank ? repText(IDS_REP_COL_BANK_OUT) : repText(IDS_REP_COL_PAYMENT), ColumnKind::Money, 13);
    if (balances)
        c.doc.addColumn(repText(IDS_REP_COL_REST), ColumnKind::Money, 13);
    // Captures by reference, so each call gives the balance as it stands at that moment: the
    // opening one before the loop, then the one at each day's end. With a filter it gives an empty
    // cell, for which there is no column.
    auto balanceCell = [&] { return balances ? moneyCell(balance) : QVariant(); };

    if (balances)
        c.doc.addRow(RowKind::Detail, 0, {repText(IDS_REP_ROW_REST_OPENING), {}, {}, {}, {}, balanceCell()});
    qint64 in = 0, out = 0;
    // There is no step in the loop header because the inner loop moves `i`; it always takes at
    // least the row that named the day, so the outer loop ends. Grouping compares neighbouring
    // rows and so needs them in date order: a day that came back later would open a second group.
    // dateOf drops the time, so 45000.25 and 45000.75 are the same day.
    for (size_t i = 0; i < q.items.size();) {
        const QDate day = dateOf(COleDateTime(q.items[i].Value2));
        c.doc.addRow(RowKind::GroupHeader, 0, {day.toString(kDateForm)});
        qint64 dayIn = 0, dayOut = 0;
        for (; i < q.items.size() && dateOf(COleDateTime(q.items[i].Value2)) == day; ++i) {
            const REP_SUBLIST_ITEM& item = q.items[i];
            const qint64 sum = amountOf(item.Value1);
            const bool receipt = item.Long2 == 1;
            // The balance has to move before the visibility test, or a row left out would be lost
            // from it. From an opening 1000, a hidden receipt of 200 and a visible payment of 50
            // give day totals of 0 and 50 but a balance of 1150.
            balance += receipt ? sum : -sum;
            if (hidden.operations.count(item.Long1) || !c.accountVisible(item.Long3))
                continue;
            (receipt ? dayIn : dayOut) += sum;
            c.doc.addRow(RowKind::Detail, 1,
                         {documentText(item.Text1, item.Text3), c.names.accountCode(item.Long3), c.names.agent(item.Long4),
                          receipt ? moneyCell(sum) : QVariant(), receipt ? QVariant() : moneyCell(sum)});
        }
        c.doc.addRow(RowKind::Subtotal, 0,
                     {repText(IDS_REP_ROW_TOTAL_FOR).arg(day.toString(kDateForm)),
                      {},
                      {},
                      moneyCell(dayIn),
                      moneyCell(dayOut),
                      balanceCell()});
        in += dayIn;
        out += dayOut;
    }
    // With no rows in the period the loop does not run, and the balance printed here is still the
    // opening one.
    c.doc.addRow(RowKind::Total, 0,
                 {repText(IDS_REP_ROW_TOTAL_PERIOD), {}, {}, moneyCell(in), moneyCell(out), balanceCell()});
    return true;
}

bool buildDocList(BuildContext& c)
{
    const ReportRequest& r = c.request;
    CollectedRows<DBC_DOCLIST_REPORT, REP_DOCLIST_ITEM> q;
    // A Short1 of 6 goes with a template in Long1, and 0 with a folder; buildJournal passes the
    // same pair.
    q.Short1 = r.template_ ? 6 : 0;
    q.Long1 = r.element;
    // The flag is the reverse of the request's: it is set when drafts are not wanted.
    q.Option = !r.drafts;
    q.DateFrom = c.from;
    q.DateTo = c.to;
    if (!q.Query())
        return c.dataFailed();
    if (r.drafts)
        c.doc.parameters = repText(IDS_REP_PAR_DRAFTS);

    c.doc.addColumn(repText(IDS_REP_COL_DATE), ColumnKind::Date, 10);
    c.doc.addColumn(repText(IDS_REP_COL_NUMBER), ColumnKind::Text, 8);
    c.doc.addColumn(repText(IDS_REP_COL_DOCUMENT), ColumnKind::Text, 30);
    c.doc.addColumn(repText(IDS_REP_COL_MEMO), ColumnKind::Text, 24);
    c.doc.addColumn(repText(IDS_REP_COL_SUM), ColumnKind::Money, 14);
    if (r.drafts)
        c.doc.addColumn(repText(IDS_REP_COL_STATE), ColumnKind::Text, 10);
    qint64 total = 0;
    size_t shown = 0;
    for (const REP_DOCLIST_ITEM& item : q.items) {
        // The test stands before the count and the sum, so the closing row speaks of just the
        // documents listed above it.
        if (!c.folderVisible(item.Long2))
            continue;
        ++shown;
        const qint64 sum = amountOf(item.Value1);
        total += sum;
        // The state cell is filled even when drafts are off and its column is absent. It works
        // because the state is last: the cell falls past the final column and the others keep
        // their places. A new column would have to go before it here as well as in the column
        // list.
        c.doc.addRow(RowKind::Detail, 0,
                     {dateOf(COleDateTime(item.Value2)), item.Text3.toQString(), item.Text1.toQString(),
                      item.Text2.toQString(), moneyCell(sum),
                      item.Short1 == 2 ? repText(IDS_REP_ROW_DONE) : repText(IDS_REP_ROW_DRAFT)});
    }
    c.doc.addRow(RowKind::Total, 0,
                 {repText(IDS_REP_ROW_TOTAL), {}, repText(IDS_REP_ROW_DOCUMENTS).arg(shown), {}, moneyCell(total)});
    return true;
}

bool buildJournal(BuildContext& c)
{
    const ReportRequest& r = c.request;
    CollectedRows<DBC_REPJOURNAL_QUERY, REP_JOURNAL_ITEM> q;
    q.Short1 = r.template_ ? 6 : 0;
    q.Long1 = r.element;
    q.Long2 = r.account;
    q.DateFrom = c.from;
    q.DateTo = c.to;
    if (!q.Query())
        return c.dataFailed();
    if (r.account)
        c.doc.parameters = repText(IDS_REP_PAR_JOURNAL_ACCOUNT).arg(c.names.account(r.account));

    c.doc.addColumn(repText(IDS_REP_COL_OPERATION), ColumnKind::Text, 36);
    c.doc.addColumn(repText(IDS_REP_COL_DEBIT), ColumnKind::Text, 10);
    c.doc.addColumn(repText(IDS_REP_COL_CREDIT), ColumnKind::Text, 10);
    c.doc.addColumn(repText(IDS_REP_COL_SUM), ColumnKind::Money, 14);
    qint64 total = 0;
    // One group per operation; its transactions come together, in its order. Operations in
    // folders the user may not see are left out.
    for (size_t i = 0; i < q.items.size();) {
        // An operation is recognised by a run of equal Long3 values, so the rows must arrive with
        // each operation's transactions side by side.
        const long op = q.items[i].Long3;
        // The folder is read from the operation's first row and decides for the whole run.
        if (!c.folderVisible(q.items[i].Long4)) {
            // The skipped run must be stepped over here, since the outer loop has no step of its
            // own and would otherwise meet the same row for ever.
            while (i < q.items.size() && q.items[i].Long3 == op)
                ++i;
            continue;
        }
        c.doc.addRow(RowKind::GroupHeader, 0, {q.items[i].Text1.toQString()});
        for (; i < q.items.size() && q.items[i].Long3 == op; ++i) {
            const REP_JOURNAL_ITEM& item = q.items[i];
            // A transaction with an account the user may not see is left out too.
            if ((item.Long1 && !c.accountVisible(item.Long1)) || (item.Long2 && !c.accountVisible(item.Long2)))
                continue;
            // Added after the account test, so the total equals the sum of the transactions
            // printed.
            total += amountOf(item.Sum);
            c.doc.addRow(RowKind::Detail, 1,
                         {QString(), c.names.accountCode(item.Long1), c.names.accountCode(item.Long2),
                          moneyCell(amountOf(item.Sum))});
        }
    }
    c.doc.addRow(RowKind::Total, 0, {repText(IDS_REP_ROW_TOTAL), {}, {}, moneyCell(total)});
    return true;
}

bool buildTax(BuildContext& c)
{
    const ReportRequest& r = c.request;
    if (!r.element)
        return c.refuse(repText(IDS_REP_ERR_TAX));
    // One object takes the answers of all the monthly queries, and its map adds them up by cell
    // name. A cell with a count of 2 and a sum of 100 in one month and 1 and 50 in the next ends
    // as 3 and 150. A name met for the first time starts from zeros, and the map's order makes the
    // rows come out sorted by name.
    struct Set : DBC_TAX_QUERY {
        std::map<QString, std::pair<long, qint64>> cells;
        void Next(REP_TAX_ITEM& item) override
        {
            auto& cell = cells[item.Text1.toQString()];
            cell.first += item.Long1;
            cell.second += amountOf(item.Value1);
        }
    } q;
    // The book sums a tax report by month (or over every date): a longer period is its months.
    if (!r.from.isValid() || !r.to.isValid()) {
        if (!q.Query(r.element, 0))
            return c.dataFailed();
    } else {
        // Counting from the first of the month matters because addMonths shortens a day that the
        // next month lacks. For 31.01.2024 to 01.03.2024 this asks for 202401, 202402 and 202403;
        // starting from the 31st would go to 29.02 and then 29.03, past the end, and March would
        // be missed.
        for (QDate month(r.from.year(), r.from.month(), 1); month <= r.to; month = month.addMonths(1))
            if (!q.Query(r.element, month.year() * 100 + month.month()))
                return c.dataFailed();
        // The right side is the last day of the end month: from 15.02.2024 back to 01.02, on to
        // 01.03, and one day back to 29.02. If either end cuts a month, the document's period is
        // widened to the months really summed and a note says so.
        if (r.from.day() != 1 || r.to != r.to.addDays(1 - r.to.day()).addMonths(1).addDays(-1)) {
            c.doc.periodFrom = QDate(r.from.year(), r.from.month(), 1);
            c.doc.periodTo = QDate(r.to.year(), r.to.month(), 1).addMonths(1).addDays(-1);
            c.doc.parameters = repText(IDS_REP_PAR_WHOLE_MONTHS);
        }
    }
    c.doc.addColumn(repText(IDS_REP_COL_CELL), ColumnKind::Text, 20);
    c.doc.addColumn(repText(IDS_REP_COL_COUNT), ColumnKind::Quantity, 10);
    c.doc.addColumn(repText(IDS_REP_COL_SUM), ColumnKind::Money, 16);
    for (const auto& [cell, figures] : q.cells)
        c.doc.addRow(RowKind::Detail, 0, {cell, QString::number(figures.first), moneyCell(figures.second)});
    return true;
}

bool buildPriceList(BuildContext& c)
{
    const ReportRequest& r = c.request;
    const QDate date = r.to.isValid() ? r.to : QDate::currentDate();
    // Prices are those of a single date, so the period has no beginning and its end is the date
    // used, today's when the request gives none.
    c.doc.periodFrom = {};
    c.doc.periodTo = date;
    long list = r.priceList;
    if (!list) {
        struct Lists : DBC_PRICE_LISTS {
            long first = 0, preferred = 0;
            void OnRow(PRICE_LIST_INFO& row) override
            {
                if (!first)
                    first = row.ID;
                // The first list with the flag wins, and later ones do not replace it. With no
                // flagged list the very first is taken; 0 stands for "not found" in both members.
                if ((row.Flags & 1) && !preferred)
                    preferred = row.ID;
            }
        } lists;
        if (!lists.QueryAll())
            return c.dataFailed();
        list = lists.preferred ? lists.preferred : lists.first;
        if (!list)
            return c.refuse(repText(IDS_REP_ERR_NO_PRICES));
    }
    struct Kinds : DBC_PRICENAME {
        std::vector<std::pair<long, QString>> kinds; // in the list's order
        void OnRow(PRICE_ITEM_INFO& row) override { kinds.emplace_back(row.ID, row.Name.toQString()); }
    } kinds;
    // The kinds read here fix both the price columns and the order in which each row is filled, so
    // both loops over them must follow the same vector.
    if (!kinds.QueryPrice(list))
        return c.dataFailed();
    struct Sheet : DBC_PRICE_SHEET {
        std::map<long, std::map<long, qint64>> prices; // entity -> kind -> price
        void OnRow(PRICE_SHEET_ROW& row) override
        {
            // amountOf would turn an amount that is not valid into 0. Skipping the row leaves the
            // cell blank instead, so a missing price does not look like a price of zero.
            if (row.Amount.GetStatus() == COleCurrency::valid)
                prices[row.C][row.B] = amountOf(row.Amount);
        }
    } sheet;
    DBC_PRICE_SHEET_INFO info;
    info.FirstID = list;
    info.Date = oleDate(date);
    info.SecondID = r.element;
    info.Sheet = true;
    if (!sheet.Query(info))
        return c.dataFailed();

    c.doc.addColumn(repText(IDS_REP_COL_NAME), ColumnKind::Text, 36);
    for (const auto& kind : kinds.kinds)
        c.doc.addColumn(kind.second, ColumnKind::Money, 13);
    // Sorts the entities by name. A multimap is needed because two entities may share a name, and
    // a plain map would lose one of them; such namesakes come in the order of their IDs.
    std::multimap<QString, long> byName;
    for (const auto& entry : sheet.prices)
        byName.emplace(c.names.entity(entry.first), entry.first);
    for (const auto& [name, entity] : byName) {
        const auto& prices = sheet.prices[entity];
        std::vector<QVariant> cells{name};
        for (const auto& kind : kinds.kinds) {
            // A kind with no price still adds an empty cell; leaving it out would shift the prices
            // after it under the wrong captions.
            const auto it = prices.find(kind.first);
            cells.push_back(it == prices.end() ? QVariant() : moneyCell(it->second));
        }
        c.doc.addRow(RowKind::Detail, 0, std::move(cells));
    }
    return true;
}

// Builds both wizard kinds. It reads the visible transactions once, shares them out among groups
// by a sort key, then prints each group with its subtotal. Dates, money and quantities come from
// the stored rows, so no second query is made for a group.
bool buildWizard(BuildContext& c)
{
    const ReportRequest& r = c.request;
    static const unsigned kGroupings[] = {IDS_REP_PAR_BY_CORR, IDS_REP_PAR_BY_AGENTS, IDS_REP_PAR_BY_ENTITIES,
                                          IDS_REP_PAR_DAYS, IDS_REP_PAR_BY_DOCS};
    // Keeps the index into kGroupings within its five entries, and means that the `default` branch
    // of the switch below is reached with 4 alone.
    if (r.grouping < 0 || r.grouping > 4)
        return c.refuse(repText(IDS_REP_ERR_GROUPING));
    QStringList params;
    if (r.account)
        params << accountParameter(c);
    if (r.corrAccount)
        params << repText(IDS_REP_PAR_CORR).arg(c.names.account(r.corrAccount));
    if (r.element)
        params << repText(IDS_REP_PAR_AGENT).arg(c.names.agent(r.element));
    params << repText(kGroupings[r.grouping]);
    c.doc.parameters = params.join(QStringLiteral(", "));

    // Holds what DB_LoadSub gives for the chosen account. Grouping by corresponding account uses
    // it to tell which side of a transaction is the account's own; with no account chosen it stays
    // empty.
    CSet<long> own;
    if (r.account && !SHORT_ACCOUNT_INFO::DB_LoadSub(r.account, own))
        return c.dataFailed();
    struct Rows : CNRepWizardQuery {
        BuildContext* c = nullptr;
        std::vector<NREPWIZ_ITEM> items;
        // Transactions of a folder, or with an account, the user may not see are left out.
        void Next(NREPWIZ_ITEM& item) override
        {
            if (c->transactionVisible(item))
                items.push_back(item);
        }
    } q;
    q.c = &c;
    q.AccountID = r.account;
    q.Long1 = r.element;
    q.Long2 = r.corrAccount;
    q.Long3 = r.currency;
    q.Flag1 = r.drafts;
    q.MergeSubs = r.mergeSubs;
    q.DateFrom = c.from;
    q.DateTo = c.to;
    if (!q.QueryAll())
        return c.dataFailed();

    c.doc.addColumn(repText(IDS_REP_COL_DATE), ColumnKind::Date, 10);
    c.doc.addColumn(repText(IDS_REP_COL_DOCUMENT), ColumnKind::Text, 28);
    c.doc.addColumn(repText(IDS_REP_COL_DEBIT), ColumnKind::Text, 8);
    c.doc.addColumn(repText(IDS_REP_COL_CREDIT), ColumnKind::Text, 8);
    c.doc.addColumn(repText(IDS_REP_COL_AGENT), ColumnKind::Text, 20);
    c.doc.addColumn(repText(IDS_REP_COL_SUM), ColumnKind::Money, 14);
    // Quantities only when some transaction has one, and then only where there is one.
    const bool quantities =
        std::any_of(q.items.begin(), q.items.end(), [](const NREPWIZ_ITEM& item) { return amountOf(item.Sum3) != 0; });
    // The optional columns are added in the order in which `tail` adds their cells: quantity
    // first, then the amount in the currency.
    if (quantities)
        c.doc.addColumn(repText(IDS_REP_COL_QUANTITY), ColumnKind::Quantity, 10);
    if (r.currency)
        c.doc.addColumn(repText(IDS_REP_COL_CUR_SUM), ColumnKind::Money, 14);
    const auto quantityCell = [](qint64 value) { return value ? QVariant(double(value) / 10000.0) : QVariant(); };
    // The cells after the sum: the quantity where the report has the column, the amount in the
    // currency (dropped with the currency column).
    const auto tail = [&](std::vector<QVariant> cells, qint64 qty, qint64 amount) {
        // Without the quantity column its cell must not be added either, or it would push the
        // amount out from under the currency caption.
        if (quantities)
            cells.push_back(quantityCell(qty));
        cells.push_back(moneyCell(amount));
        return cells;
    };

    // Groups ordered by a key that sorts as the user reads them (days by date).
    std::map<std::pair<QString, QString>, std::vector<const NREPWIZ_ITEM*>> groups;
    for (const NREPWIZ_ITEM& item : q.items) {
        QString key, title;
        switch (r.grouping) {
        case 0: {
            // Takes the side opposite to the chosen account. If `own` holds 10, a transaction 10
            // to 20 and one 20 to 10 both go to group 20. When both sides are in `own` the second
            // is taken, and with no account chosen the first is.
            const long corr = r.account && own.Lookup(item.Account1) ? item.Account2 : item.Account1;
            key = c.names.accountCode(corr);
            title = corr ? c.names.account(corr) : repText(IDS_REP_ROW_NO_CORR);
            break;
        }
        case 1: key = title = item.Text3.isEmpty() ? repText(IDS_REP_ROW_NO_AGENT) : item.Text3; break;
        case 2: key = title = item.Text4.isEmpty() ? repText(IDS_REP_ROW_NO_ENTITY) : item.Text4; break;
        case 3:
            // The year comes first so that text order is date order. Sorted by the printed form,
            // 02.01.2024 would come before 15.12.2023.
            key = dateOf(item.Date).toString(QStringLiteral("yyyyMMdd"));
            title = dateOf(item.Date).toString(kDateForm);
            break;
        default:
            // The date and then the operation's number, padded to ten digits so that 9 sorts
            // before 10 as text. The number also keeps apart two documents of one day that have
            // the same title.
            key = QStringLiteral("%1 %2")
                      .arg(dateOf(item.Date).toString(QStringLiteral("yyyyMMdd")))
                      .arg(item.Long1, 10, 10, QLatin1Char('0'));
            title = documentText(item.Text1, item.Text2);
        }
        // The groups keep pointers into q.items, so that vector must not grow or be reordered from
        // here until the rows are printed. The title is part of the map's key, so two accounts
        // with equal codes but different titles remain separate groups.
        groups[{key, title}].push_back(&item);
    }
    qint64 sum = 0, quantity = 0, amount = 0;
    for (const auto& [key, items] : groups) {
        c.doc.addRow(RowKind::GroupHeader, 0, {key.second});
        qint64 gSum = 0, gQuantity = 0, gAmount = 0;
        for (const NREPWIZ_ITEM* item : items) {
            gSum += amountOf(item->Sum1);
            gQuantity += amountOf(item->Sum3);
            gAmount += amountOf(item->Sum2);
            c.doc.addRow(RowKind::Detail, 1,
                         tail({dateOf(item->Date), documentText(item->Text1, item->Text2),
                               c.names.accountCode(item->Account1), c.names.accountCode(item->Account2), item->Text3,
                               moneyCell(amountOf(item->Sum1))},
                              amountOf(item->Sum3), amountOf(item->Sum2)));
        }
        // The first column is a date, so it is left empty and the caption goes in the document
        // column. Passing through `tail` keeps the subtotal's last cells under the same columns as
        // the detail rows.
        c.doc.addRow(RowKind::Subtotal, 0,
                     tail({QVariant(), repText(IDS_REP_ROW_TOTAL_OF).arg(key.second), {}, {}, {}, moneyCell(gSum)},
                          gQuantity, gAmount));
        sum += gSum;
        quantity += gQuantity;
        amount += gAmount;
    }
    // The grand total adds up the group sums, and each transaction is in exactly one group, so
    // nothing counts twice. With no visible transactions this is the document's single row, made
    // from zero sums.
    c.doc.addRow(RowKind::Total, 0,
                 tail({QVariant(), repText(IDS_REP_ROW_TOTAL), {}, {}, {}, moneyCell(sum)}, quantity, amount));
    return true;
}
