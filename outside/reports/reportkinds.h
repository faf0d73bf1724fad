#pragma once
// What the builders of the report kinds share: the request, the document being filled, the
// names, and the conversions of the data sets' values. Each builder fills the document's
// columns and rows and answers false with `error` set when it cannot.

#include "outside/reports/reportbuilder.h"
#include "outside/reports/reportnames.h"
#include "outside/reports/reportstrings.h"

#include "platform/core/currency.h"
#include "platform/core/datetime.h"

#include <QVariant>
#include <map>
#include <span>
#include <vector>

struct NREPWIZ_ITEM;

// A data set's query that keeps every row it is handed, in order.
template <class Query, class Item>
struct CollectedRows : Query {
    std::vector<Item> items;
    void Next(Item& item) override { items.push_back(item); }
};

struct BuildContext {
    const ReportRequest& request;
    ReportDocument& doc;
    ReportNames names;
    COleDateTime from, to;
    QString error;
    bool reported = false;
    std::map<long, bool> visibleFolders, visibleAccounts; // asked once per report
    bool refused = false; // the request cannot be answered (refuse()), the book did not fail

    // What the user whose rights are in force may see (the program's own user, or the user a
    // worker thread builds for): documents of a folder, an account.
    bool folderVisible(long folder);
    bool accountVisible(long account);
    // A transaction of the wizard's data set: its operation's folder and both its accounts.
    bool transactionVisible(const NREPWIZ_ITEM& item);

    // A data set failed: its message has been shown already.
    bool dataFailed();
    bool refuse(const QString& message);
    // The closing "Total" row: the label, then one money cell per total.
    void addTotalRow(std::span<const qint64> totals);
};

// Ten-thousandths of an amount (0 for an invalid one).
qint64 amountOf(const COleCurrency& value);
qint64 amountOf(const VARIANT& value);
// A money cell; an empty cell for zero where a blank reads better than "0,00".
inline QVariant moneyCell(qint64 value)
{
    return QVariant(qlonglong(value));
}
inline QVariant moneyOrBlank(qint64 value)
{
    return value ? moneyCell(value) : QVariant();
}
// A balance on its side: (debit, credit) cells, the other one blank.
inline std::pair<QVariant, QVariant> balanceCells(qint64 balance)
{
    return {balance > 0 ? moneyCell(balance) : QVariant(), balance < 0 ? moneyCell(-balance) : QVariant()};
}
QDate dateOf(const COleDateTime& date);
COleDateTime oleDate(const QDate& date);
// "Январь 2026".
QString monthTitle(int year, int month);
// "Счёт 51 Расчётный счёт": the request's account as the parameters line names it.
QString accountParameter(BuildContext& c);

bool buildBalance(BuildContext& c);
bool buildChess(BuildContext& c);
bool buildSynth(BuildContext& c);
bool buildTurn(BuildContext& c);
bool buildGLedger(BuildContext& c);
bool buildCross(BuildContext& c);
bool buildCommon(BuildContext& c);
bool buildSubList(BuildContext& c);
bool buildCashOrBank(BuildContext& c);
bool buildDocList(BuildContext& c);
bool buildJournal(BuildContext& c);
bool buildTax(BuildContext& c);
bool buildPriceList(BuildContext& c);
bool buildWizard(BuildContext& c);
