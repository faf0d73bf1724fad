// Every standard report kind built on the small book of the report data sets (reportbook.h),
// on both engines: a few figures per kind, the subtotals and the totals, worked out by hand.

#include "data/reference/currencies.h"
#include "data/reference/entities.h"
#include "data/reports/tests/reportbook.h"
#include "data/values/prices.h"
#include "outside/reports/reportbuilder.h"
#include "outside/reports/reportwindow.h"
#include "outside/reports/tests/papercheck.h"

#include <gtest/gtest.h>

namespace {

// The default period. What was posted before it shows up as opening balances, such as the 960,00
// on account 51.
const QDate kFirst(2026, 1, 1), kLast(2026, 1, 31);

// The texts of a row, as shown (thousands' blanks as plain blanks).
QStringList texts(const ReportDocument& doc, const ReportRow& row)
{
    // One text per column of the document, so a comparison with S() also checks the number of
    // columns.
    QStringList out;
    for (int i = 0; i < int(doc.columns.size()); ++i)
        out << doc.cellText(row, i).replace(QChar(0x00A0), QLatin1Char(' '));
    return out;
}

// The first row whose first non-empty cell reads `first`, with that cell and the rest.
QStringList row(const ReportDocument& doc, const QString& first)
{
    // Only the first two cells are looked at, the second when the first is empty, as in rows
    // without a date. Captions can repeat, for instance once per month or per agent, and the first
    // match wins.
    for (const ReportRow& r : doc.rows) {
        const QStringList t = texts(doc, r);
        if (t.value(0) == first || (t.value(0).isEmpty() && t.value(1) == first))
            return t;
    }
    // The answer names the missing row, so a failed comparison says what was looked for; value(5)
    // on it is just an empty string.
    return {QStringLiteral("no row ") + first};
}

QStringList last(const ReportDocument& doc)
{
    // An empty document gives an empty list, which fails the comparison instead of reading past
    // the rows.
    return doc.rows.empty() ? QStringList() : texts(doc, doc.rows.back());
}

QStringList S(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out << QString::fromUtf8(c);
    return out;
}

} // namespace

// Builds requests with January as the default period and checks for each that it succeeds under
// the title of its kind. The cases run once per database engine, which GetParam() names.
class ReportKindsTest : public ReportBookTest {
protected:
    ReportDocument build(ReportRequest r)
    {
        // Price lists and tax reports get no default period, so their tests set the dates
        // themselves. Elsewhere an invalid start replaces both dates.
        if (!r.from.isValid() && r.kind != ReportKind::PriceList && r.kind != ReportKind::Tax) {
            r.from = kFirst;
            r.to = kLast;
        }
        ReportResult result = buildReport(r);
        // A function that returns a value cannot use ASSERT, so a failed build is noted and the
        // test goes on with whatever document came back.
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.document.title, reportKindTitle(r.kind));
        return result.document;
    }
    static ReportRequest of(ReportKind kind, long account = 0)
    {
        ReportRequest r;
        r.kind = kind;
        r.account = account;
        return r;
    }
};
ZDB_BOTH_ENGINES(ReportKindsTest);

// The columns after the caption are opening, turnover and closing, each as debit and credit.
// Account 51 goes 960 + 50 - 500 = 510.
TEST_P(ReportKindsTest, TrialBalanceSumsSubAccountsAndBalances)
{
    const ReportDocument doc = build(of(ReportKind::Balance));
    EXPECT_EQ(doc.periodText(), QStringLiteral("за период с 01.01.2026 по 31.01.2026"));
    ASSERT_EQ(doc.columns.size(), 7u);
    EXPECT_EQ(row(doc, "51 Расчётный счёт"), S({"51 Расчётный счёт", "960,00", "", "50,00", "500,00", "510,00", ""}));
    // 60 sums 60.1 and 60.2 side by side: 60.2 closes on credit.
    EXPECT_EQ(row(doc, "60 Поставщики"), S({"60 Поставщики", "40,00", "", "200,00", "50,00", "200,00", "10,00"}));
    // 40 on debit less 50 on credit leaves 10 on credit. Account 60 shows this next to the 200 on
    // debit of 60.1, where netting would give 190.
    EXPECT_EQ(row(doc, "60.2 Расчёты"), S({"60.2 Расчёты", "40,00", "", "", "50,00", "", "10,00"}));
    EXPECT_EQ(doc.rows[3].level, 1); // 60.1 under 60
    EXPECT_EQ(row(doc, "90 Продажи"), S({"90 Продажи", "", "1 000,00", "", "", "", "1 000,00"}));
    // Only top-level accounts count in the total, whose debit equals its credit.
    EXPECT_EQ(last(doc), S({"Итого", "1 000,00", "1 000,00", "550,00", "550,00", "1 010,00", "1 010,00"}));
    // The closing debit is 300 for 50, 510 for 51 and 200 for 60, in all 1 010; the credit is 10
    // for 60 and 1 000 for 90. Adding the sub-accounts as well would count 60 twice.
    EXPECT_EQ(doc.rows.back().kind, RowKind::Total);

    // Pictures are taken on one engine only, since the other would write the same file again.
    if (qEnvironmentVariableIsSet("ZEMVIK_REPORT_PICTURES") && GetParam() == zdb::Engine::SQLite) {
        ReportWindow window(of(ReportKind::Balance), doc);
        window.show();
        window.grab().save(qEnvironmentVariable("ZEMVIK_REPORT_PICTURES") + QStringLiteral("/balance.png"));
    }

    ReportRequest usd = of(ReportKind::Balance);
    usd.currency = 5; // T1's 10 before the period, T2's 3 in it
    const ReportDocument inUsd = build(usd);
    // In the currency the account opens with 10, pays out 3 and closes with 7.
    EXPECT_EQ(row(inUsd, "51 Расчётный счёт"), S({"51 Расчётный счёт", "10,00", "", "", "3,00", "7,00", ""}));
}

TEST_P(ReportKindsTest, ChessSheetCrossesDebitAndCreditAccounts)
{
    const ReportDocument doc = build(of(ReportKind::Chess));
    QStringList captions;
    for (const ReportColumn& c : doc.columns)
        captions << c.caption;
    // Rows are debit accounts and columns credit accounts. A column appears only for an account
    // credited in the period, so 60.1, which was only debited, has a row but no column.
    EXPECT_EQ(captions, QStringList({"Дт \\ Кт", "51", "60.2", "Итого"}));
    EXPECT_EQ(row(doc, "50"), S({"50", "300,00", "", "300,00"}));
    EXPECT_EQ(row(doc, "51"), S({"51", "", "50,00", "50,00"}));
    EXPECT_EQ(row(doc, "60.1"), S({"60.1", "200,00", "", "200,00"}));
    // The corner, 300 + 200 + 50 = 550, equals the turnover total of the trial balance.
    EXPECT_EQ(last(doc), S({"Итого", "500,00", "50,00", "550,00"}));

    ReportRequest merged = of(ReportKind::Chess);
    // Merging moves 60.1 into row 60 and leaves the totals as they were.
    merged.mergeSubs = true;
    const ReportDocument top = build(merged);
    EXPECT_EQ(row(top, "60"), S({"60", "200,00", "", "200,00"}));
    EXPECT_EQ(last(top), S({"Итого", "500,00", "50,00", "550,00"}));
}

TEST_P(ReportKindsTest, AccountAnalysisTurnoverAndLedgerCarryTheBalance)
{
    const ReportDocument synth = build(of(ReportKind::Synth, k51));
    EXPECT_EQ(synth.parameters, QStringLiteral("Счёт 51 Расчётный счёт"));
    // The balance is carried through the report: 960 at the start, plus 50 of debit, less 500 of
    // credit, makes 510 at the end.
    EXPECT_EQ(row(synth, "Сальдо на начало периода"), S({"Сальдо на начало периода", "960,00", ""}));
    EXPECT_EQ(row(synth, "60.1 Авансы"), S({"60.1 Авансы", "", "200,00"}));
    EXPECT_EQ(row(synth, "60.2 Расчёты"), S({"60.2 Расчёты", "50,00", ""}));
    EXPECT_EQ(row(synth, "Обороты за период"), S({"Обороты за период", "50,00", "500,00"}));
    EXPECT_EQ(last(synth), S({"Сальдо на конец периода", "510,00", ""}));

    const ReportDocument turn = build(of(ReportKind::Turn, k51));
    // The balance runs from day to day: 960 - 300 = 660 on the 5th, 660 - 200 = 460 on the 10th,
    // 460 + 50 = 510 on the 31st. Total rows print a zero turnover as 0,00, not as a blank.
    EXPECT_EQ(row(turn, "Итого за 05.01.2026"), S({"Итого за 05.01.2026", "0,00", "300,00", "660,00", ""}));
    EXPECT_EQ(row(turn, "Итого за 31.01.2026"), S({"Итого за 31.01.2026", "50,00", "0,00", "510,00", ""}));
    EXPECT_EQ(last(turn), S({"Итого за период", "50,00", "500,00", "510,00", ""}));
    ReportRequest monthly = of(ReportKind::Turn, k51);
    // By month, January becomes a single subtotal with the same figures as the whole period.
    monthly.byMonth = true;
    EXPECT_EQ(row(build(monthly), "Итого за Январь 2026"), S({"Итого за Январь 2026", "50,00", "500,00", "510,00", ""}));

    // The ledger names corresponding accounts by their top-level account and shows every month.
    ReportRequest twoMonths = of(ReportKind::GLedger, k51);
    twoMonths.from = kFirst;
    twoMonths.to = QDate(2026, 2, 28);
    const ReportDocument ledger = build(twoMonths);
    // The 50 from 60.2 and the 200 from 60.1 meet in one row under 60.
    EXPECT_EQ(row(ledger, "60 Поставщики"), S({"60 Поставщики", "50,00", "200,00"}));
    // Each month has such a row; row() returns the first, January's.
    EXPECT_EQ(row(ledger, "Сальдо на конец месяца"), S({"Сальдо на конец месяца", "510,00", ""}));
    // February adds 70 on credit: 500 + 70 = 570, and 510 - 70 = 440 at the end.
    EXPECT_EQ(row(ledger, "Обороты за период"), S({"Обороты за период", "50,00", "570,00"}));
    EXPECT_EQ(last(ledger), S({"Сальдо на конец периода", "440,00", ""}));
}

TEST_P(ReportKindsTest, AnalyticsSheetsGroupByAgent)
{
    const ReportDocument sub = build(of(ReportKind::SubList, k60));
    // By name: ИП before ООО. Лютик: 40 from December, 50 paid back on credit.
    ASSERT_EQ(sub.rows.size(), 3u);
    EXPECT_EQ(texts(sub, sub.rows[0]), S({"ИП Лютик", "40,00", "", "", "50,00", "", "10,00"}));
    EXPECT_EQ(texts(sub, sub.rows[1]), S({"ООО Ромашка", "", "", "200,00", "", "200,00", ""}));
    // The balances of the two agents stay side by side, 200 on debit and 10 on credit, and are not
    // netted.
    EXPECT_EQ(last(sub), S({"Итого", "40,00", "0,00", "200,00", "50,00", "200,00", "10,00"}));

    const ReportDocument cross = build(of(ReportKind::Cross, k60));
    EXPECT_EQ(row(cross, "Итого: ИП Лютик"), S({"Итого: ИП Лютик", "0,00", "50,00"}));
    EXPECT_EQ(row(cross, "Итого: ООО Ромашка"), S({"Итого: ООО Ромашка", "200,00", "0,00"}));
    // The first match lies under the agent who comes first by name, hence the 50 on credit and not
    // the 200 on debit.
    EXPECT_EQ(row(cross, "51 Расчётный счёт"), S({"51 Расчётный счёт", "", "50,00"}));
    EXPECT_EQ(last(cross), S({"Итого", "200,00", "50,00"}));
}

TEST_P(ReportKindsTest, CashBookBankStatementAndCardRunTheBalance)
{
    const ReportDocument cash = build(of(ReportKind::CashBook, k51));
    EXPECT_EQ(row(cash, "Остаток на начало периода"), S({"Остаток на начало периода", "", "", "", "", "960,00"}));
    EXPECT_EQ(row(cash, "Операция 3"), S({"Операция 3", "60.1", "ООО Ромашка", "", "200,00", ""}));
    EXPECT_EQ(row(cash, "Операция 4"), S({"Операция 4", "60.2", "ИП Лютик", "50,00", "", ""}));
    // The day's total closes with the running balance, 960 - 300 - 200 = 460.
    EXPECT_EQ(row(cash, "Итого за 10.01.2026"), S({"Итого за 10.01.2026", "", "", "0,00", "200,00", "460,00"}));
    EXPECT_EQ(last(cash), S({"Итого за период", "", "", "50,00", "500,00", "510,00"}));

    ReportRequest usd = of(ReportKind::BankList, k51);
    usd.currency = 5;
    const ReportDocument bank = build(usd);
    // Cell 5 is the balance, here in the currency: the 10 received before the period.
    EXPECT_EQ(row(bank, "Остаток на начало периода").value(5), QStringLiteral("10,00"));
    EXPECT_EQ(row(bank, "Операция 2"), S({"Операция 2", "50", "", "", "3,00", ""}));

    ReportRequest filtered = of(ReportKind::CashBook, k51);
    filtered.corrAccount = k50; // a filtered list shows no balance it could not add up to
    const ReportDocument only50 = build(filtered);
    // Five columns instead of six, as the balance column is gone; of the three operations only the
    // 300 against account 50 is left.
    EXPECT_EQ(only50.columns.size(), 5u);
    EXPECT_EQ(last(only50), S({"Итого за период", "", "", "0,00", "300,00"}));

    const ReportDocument card = build(of(ReportKind::Common, k51));
    // An opening row, three operations, the turnover and the closing balance.
    ASSERT_EQ(card.rows.size(), 6u);
    EXPECT_EQ(texts(card, card.rows[1]), S({"05.01.2026", "Операция 2", "50", "", "300,00", "660,00", ""}));
    EXPECT_EQ(texts(card, card.rows[3]), S({"31.01.2026", "Операция 4", "60.2", "50,00", "", "510,00", ""}));
    // The date cell of this row is empty, so row() finds it by its second cell.
    EXPECT_EQ(row(card, "Обороты за период"), S({"", "Обороты за период", "", "50,00", "500,00", "", ""}));
    EXPECT_EQ(last(card), S({"", "Сальдо на конец периода", "", "", "", "510,00", ""}));
}

TEST_P(ReportKindsTest, RegistersJournalWizardAndTax)
{
    ReportRequest folder = of(ReportKind::DocList);
    folder.element = 30;
    const ReportDocument docs = build(folder);
    // Three documents and the closing row that counts them.
    ASSERT_EQ(docs.rows.size(), 4u);
    EXPECT_EQ(texts(docs, docs.rows[0]).mid(0, 3), S({"05.01.2026", "", "Операция 2"}));
    EXPECT_EQ(last(docs).value(2), QStringLiteral("Документов: 3"));

    ReportRequest journal = of(ReportKind::Journal);
    journal.element = 30;
    const ReportDocument jr = build(journal);
    EXPECT_EQ(jr.rows[0].kind, RowKind::GroupHeader);
    EXPECT_EQ(texts(jr, jr.rows[1]), S({"", "50", "51", "300,00"}));
    // 300 + 200 + 50, the same 550 as the turnover in the trial balance.
    EXPECT_EQ(last(jr), S({"Итого", "", "", "550,00"}));

    const ReportDocument wizard = build(of(ReportKind::Wizard, k51));
    // No transaction has a quantity: no quantity column, nor a row of zero quantities.
    EXPECT_EQ(wizard.columns.size(), 6u);
    // Receipts and payments of account 51 go into one amount column: 300 + 200 + 50 = 550.
    EXPECT_EQ(last(wizard), S({"", "Итого", "", "", "", "550,00"}));
    EXPECT_EQ(row(wizard, "Итого: 60.1 Авансы").value(5), QStringLiteral("200,00"));
    EXPECT_EQ(row(wizard, "Итого: 60.2 Расчёты").value(5), QStringLiteral("50,00"));
    EXPECT_EQ(last(wizard).value(5), QStringLiteral("550,00"));
    ReportRequest byAgent = of(ReportKind::Wizard2, k51);
    // 1 is the grouping by agents, as in the wizard's list. The operation of 300 has no agent and
    // falls into the group for none.
    byAgent.grouping = 1;
    EXPECT_EQ(row(build(byAgent), "Итого: Без контрагента").value(5), QStringLiteral("300,00"));

    ReportRequest tax = of(ReportKind::Tax);
    tax.element = 1;
    tax.from = kFirst;
    tax.to = kLast;
    const ReportDocument vat = build(tax);
    ASSERT_EQ(vat.rows.size(), 2u);
    EXPECT_EQ(texts(vat, vat.rows[0]), S({"A1", "1", "300,00"}));
    // B2 takes two operations, 200 + 50 = 250, while A1 has the one of 300.
    EXPECT_EQ(texts(vat, vat.rows[1]), S({"B2", "2", "250,00"}));
    tax.from = QDate(2025, 12, 10); // whole months: December's T1 joins A1
    // The start on 10 December is moved back to the 1st, so A1 counts two operations, 1 000 + 300
    // = 1 300.
    const ReportDocument twoMonths = build(tax);
    EXPECT_EQ(texts(twoMonths, twoMonths.rows[0]), S({"A1", "2", "1 300,00"}));
    EXPECT_EQ(twoMonths.periodFrom, QDate(2025, 12, 1));
}

// Every standard kind on paper (the price list's test has its own book): whole rows, the PDF's
// pages those of the layout. With
// ZEMVIK_REPORT_PICTURES set the PDFs are kept there to be looked at.
TEST_P(ReportKindsTest, EveryKindGoesOnPaperInWholeRows)
{
    const auto with = [](ReportRequest r, long element) {
        r.element = element;
        return r;
    };
    // build() adds no dates to a tax request, so the period is set here.
    ReportRequest tax = with(of(ReportKind::Tax), 1);
    tax.from = kFirst;
    tax.to = kLast;
    for (const ReportRequest& r :
         {of(ReportKind::Balance), of(ReportKind::Chess), of(ReportKind::Synth, k51), of(ReportKind::SubList, k60),
          of(ReportKind::GLedger, k51), of(ReportKind::BankList, k51), of(ReportKind::CashBook, k51),
          with(of(ReportKind::DocList), 30), of(ReportKind::Turn, k51), of(ReportKind::Cross, k60),
          with(of(ReportKind::Journal), 30), of(ReportKind::Wizard, k51), of(ReportKind::Common, k51), tax,
          of(ReportKind::Wizard2, k51)}) {
        const ReportDocument doc = build(r);
        const QString name = QStringLiteral("kind%1").arg(int(r.kind));
        // The files are kept from one engine's run only, because both runs would use the same
        // names; an empty path keeps nothing.
        const QString keep =
            qEnvironmentVariableIsSet("ZEMVIK_REPORT_PICTURES") && GetParam() == zdb::Engine::SQLite
                ? qEnvironmentVariable("ZEMVIK_REPORT_PICTURES") + QLatin1Char('/') + name + QStringLiteral(".pdf")
                : QString();
        const PaperCheck paper = layOutOnPaper(doc, keep);
        expectWholeRows(paper, qPrintable(name));
        EXPECT_EQ(paper.pages, 1) << qPrintable(name); // the small book fits a page in every kind
    }
}

TEST_P(ReportKindsTest, PriceListShowsTheKindsOfTheListOnTheDate)
{
    CURRENCY_INFO rub;
    rub.ShortName = QStringLiteral("руб");
    rub.Denom = 1;
    ASSERT_TRUE(rub.DB_Save());
    PRICE_LIST_INFO list;
    list.Name = QStringLiteral("Розница");
    ASSERT_TRUE(list.DB_Update());
    // Filled with the IDs of the two price kinds; the price loop below refers to them by index.
    long kinds[2] = {};
    for (int i = 0; i < 2; ++i) {
        PRICE_ITEM_INFO k;
        k.Name = i ? QStringLiteral("Опт") : QStringLiteral("Цена");
        k.CurrencyID = rub.ID;
        ASSERT_TRUE(k.DB_Update());
        ASSERT_TRUE(k.DB_InsertToPrice(list.ID));
        kinds[i] = k.ID;
    }
    // The name holds characters that are markup in HTML, to check that they come through the
    // report as plain text.
    const long item = SHORT_ENTITY_INFO::DB_CreateNew(0, 2, QStringLiteral("Товар <А&Б>"), GUID_NULL);
    PRICE_BODY_INFO price;
    price.EntityID = item;
    // Index of the kind, day of January and amount. The first kind has two prices, 100 from the
    // 10th and 150 from the 20th, so that the report's date decides between them.
    for (auto [kind, day, amount] : {std::tuple{0, 10, 100L}, {0, 20, 150L}, {1, 10, 90L}}) {
        price.PriceKindID = kinds[kind];
        price.Date = COleVariant(COleDateTime(2026, 1, day, 0, 0, 0));
        price.Price = COleVariant(COleCurrency(amount, 0));
        ASSERT_TRUE(price.DB_SetSingle(list.ID));
    }
    ReportRequest r = of(ReportKind::PriceList);
    // Between the two dates, so the price from the 20th does not count yet and 100,00 is shown. A
    // price list needs just this one date.
    r.to = QDate(2026, 1, 15);
    const ReportDocument doc = build(r);
    EXPECT_EQ(doc.periodText(), QStringLiteral("на 15.01.2026"));
    // The item's name and one column for each of the two price kinds.
    ASSERT_EQ(doc.columns.size(), 3u);
    EXPECT_EQ(doc.columns[2].caption, QStringLiteral("Опт"));
    ASSERT_EQ(doc.rows.size(), 1u);
    EXPECT_EQ(texts(doc, doc.rows[0]), S({"Товар <А&Б>", "100,00", "90,00"}));
    expectWholeRows(layOutOnPaper(doc), "price list");
}

TEST_P(ReportKindsTest, RequestsThatCannotBeBuiltAnswerAMessage)
{
    // says is a piece of the expected message; an empty one matches any text, so that case checks
    // just the refusal and the empty document.
    struct Case {
        ReportRequest request;
        const char* says;
    };
    ReportRequest noAccount = of(ReportKind::GLedger);
    noAccount.from = kFirst;
    noAccount.to = kLast;
    // This request has no account either, so the expected text also shows that the kind is judged
    // before the account.
    ReportRequest unknown = noAccount;
    unknown.kind = ReportKind(5);
    ReportRequest reversed = of(ReportKind::Balance);
    reversed.from = kLast;
    reversed.to = kFirst;
    // Left without dates on purpose; build() would fill in January, which is why the loop calls
    // buildReport() directly.
    ReportRequest noPeriod = of(ReportKind::Balance);
    ReportRequest badAnalytic = of(ReportKind::SubList, k60);
    badAnalytic.from = kFirst;
    badAnalytic.to = kLast;
    badAnalytic.analytic = 7;
    ReportRequest foreignProc = of(ReportKind::Balance);
    foreignProc.from = kFirst;
    foreignProc.to = kLast;
    // Names a procedure that does not belong to a report, which must be refused although the rest
    // of the request could be built.
    foreignProc.procedure = QStringLiteral("bp_account_delete");
    for (const Case& c :
         {Case{noAccount, "не выбран счёт"}, Case{unknown, "не строится"}, Case{reversed, "позже"},
          Case{noPeriod, "не задан период"}, Case{badAnalytic, "по контрагентам"}, Case{foreignProc, ""}}) {
        const ReportResult result = buildReport(c.request);
        EXPECT_FALSE(result.ok) << c.says;
        EXPECT_TRUE(result.document.rows.empty());
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.says))) << result.error.toStdString();
    }
    // Only the refused procedure reached the user, once, as the data layer's message.
    EXPECT_EQ(messages_.size(), 1u);
}
