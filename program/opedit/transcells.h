#pragma once
// The texts of a transaction as one line (the operation editor's grid and the journal show a
// transaction, a list of rows, on one line): each cell says whether the rows share a value,
// marks missing and negative values, and the list-wide edits write one value into every row.
// Transactions are 0-based here.

#include "platform/core/currency.h"
#include "platform/ui/wintypes.h"

#include <QString>

class COperation;
class CTransaction;

namespace TransCells {

// The rows of the transaction do not share the value.
inline const QString kDiffer = QStringLiteral("\u00BB\u00BB\u00BB");
// The transaction's date is the operation's.
inline const QString kDitto = QStringLiteral("\u2014\"\u2014");
inline const QString kMissing = QStringLiteral("???");
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kRed = 255;

struct Cell {
    QString text;
    COLORREF color = 0;
    bool useColor = false;
};

// ---- texts of one row ----
QString AccountText(long id);
QString AgentText(long id);
QString EntityText(long id);
QString UnitText(long id);
// Simple-currency mode, a row with a foreign currency: the amount and the currency.
QString CurrencyText(const CTransaction& row);
// A row with an item and a quantity or price: "quantity unit по price base".
QString QtyPriceText(const CTransaction& row);

// ---- cells of transaction n ----
// The rows of transaction n (null when out of range or without rows); the first row.
CTransaction* FirstRow(COperation& op, long n);
long RowCount(COperation& op, long n);
Cell AccountCell(COperation& op, long n, bool credit);
Cell AgentCell(COperation& op, long n, bool giving);
Cell EntityCell(COperation& op, long n);
Cell DateCell(COperation& op, long n, bool ditto);
Cell SumCell(COperation& op, long n);
QString FirstRowSumText(COperation& op, long n, bool* negative = nullptr);
QString QtyPriceCell(COperation& op, long n);
QString CurrencyCell(COperation& op, long n);
bool CarriesCurrency(COperation& op, long n);
bool HasSeveralRows(COperation& op, long n);
bool HasOneRowWithEntity(COperation& op, long n);
// The transaction's UI lock bits intersect the mask.
bool LockTest(COperation& op, long n, unsigned long mask);

// ---- list-wide edits of transaction n ----
// Each passes the state gate of its field and the folder gate; refusals show their messages.
void SetAccount(COperation& op, long n, bool credit, long id);
void SetAgent(COperation& op, long n, bool giving, long id);
void SetEntity(COperation& op, long n, long id);
// The amount of a typed text; text that is no amount is a valid 0, so a row's sum and the
// operation's sum never become Null apart from each other.
COleCurrency TypedAmount(const QString& text);
void SetFirstRowSum(COperation& op, long n, const QString& text);
void SetOperationSum(COperation& op, const QString& text);
// A new transaction at the end, its first row dated like the operation.
void AddTransaction(COperation& op);

} // namespace TransCells
