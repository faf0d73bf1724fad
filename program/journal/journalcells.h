#pragma once
// What the journal shows of an operation, apart from any window: the row record the journal keeps
// per operation, the process-wide column widths, the row kind that chooses a row's colour, the
// texts of the header line and of the two lines of each transaction, and the row accessors that
// the in-place editor and the transaction grids read a transaction row through.

#include <QColor>
#include <QFont>
#include <QString>

#include <array>

class COperation;
class CTransaction;
class CTransactionList;

// One journal row: the journal keeps only these, never the operations.
struct CJournalElem {
    long id = 0; // 0: a new operation that has not been saved yet
    int transCount = 1; // transaction rows of the operation; decides the row's height
    long folderId = 0; // as the journal query returned it; 0 for rows the window added
};

// The widths of the seven columns, shared by every journal window: read from the profile
// ("Settings"/"Journal", "Columns") once, written back when a journal window goes.
class CJournalColumns {
public:
    static constexpr int kCount = 7;
    static constexpr std::array<int, kCount> kDefaults = {18, 18, 73, 60, 70, 120, 120};
    static std::array<int, kCount>& Widths();
    // Whether the widths are the user's: read from the profile or set by dragging a divider.
    // Until then the journal fits them to its pane (Fit) and does not write them back.
    static bool& Chosen();
    // The built-in widths fitted to the font the journal draws with.
    static std::array<int, kCount> Defaults(const QFont& font);
    // The widths for a pane `width` pixels wide: the date and the sum as wide as their texts
    // need, the rest shared by the document, the name and the memo, none below its default.
    static std::array<int, kCount> Fit(const QFont& font, int width);
    // Takes the profile's entry when it has all seven widths, each greater than 0; else the
    // defaults for `font`.
    static void Load(const QFont& font);
    // Writes the widths when they are the user's.
    static void Save();
    // A divider dragged to `width`: 5 to 300 pixels.
    static int Clamp(int width) { return std::clamp(width, 5, 300); }
};

// The height of the sunken edge drawn at the bottom of a journal line.
constexpr int kJournalEdge = 2;

// The number of lines an operation of `transCount` rows takes: its header and two per row, with
// at most seven rows shown.
inline int JournalRowLines(int transCount)
{
    return 2 * std::min(std::max(transCount, 1), 7) + 1;
}

// The kind of a transaction row: 3 the operation could not be loaded, 1 the row's first
// transaction has a currency part, 2 the operation has a form, 0 otherwise.
int JournalRowKind(COperation& op, long row);
// Some transaction of the row lacks its debit or credit account.
bool JournalRowIncomplete(COperation& op, long row);
// The row holds more than one transaction (it is edited only through the transaction dialog).
bool JournalIsMultiRow(COperation& op, long row);
// The row's first transaction, null when the row is out of range or has none.
CTransaction* JournalFirstTrans(COperation& op, long row);

struct JournalCell {
    QString text;
    QColor color; // invalid: the window's text colour
};

enum : int {
    kJrnColMark = 0,
    kJrnColLabel = 1,
    kJrnColDate = 2,
    kJrnColAccount = 3,
    kJrnColSum = 4,
    kJrnColAgent = 5,
    kJrnColEntity = 6
};

// A header-line cell (columns 2 to 6).
JournalCell JournalHeaderCell(COperation& op, int column);
// A cell of a transaction row's first (`second` false) or second line, columns 2 to 6.
JournalCell JournalTransCell(COperation& op, long row, int column, bool second);
// The text of a cell as the in-place editor loads it: amounts in their editing form.
QString JournalEditText(COperation& op, long row, int column, bool second);

// The texts of one transaction's fields, shared with the transaction grids.
QString JournalAccountText(long id);
// An agent's or item's display text, red for a group (one does not post to a group).
JournalCell JournalElementCell(long kind, long id);
// "%s %s по %s %s": quantity, unit, price and the base currency; empty without an item or
// without a quantity and a price.
QString JournalQuantityText(CTransaction& t);
bool JournalHasCurrencyPart(CTransaction& t);
QString JournalBaseCurrencyName();

// The labels before the cells of transaction lines and their widths in average characters.
QString JournalLabel(int column, bool second);
int JournalLabelChars(int column, bool second);

long GetRowAgToID(COperation& op, long row);
long GetRowAgFromID(COperation& op, long row);
QString GetRowAgToText(COperation& op, long row);
QString GetRowAgFromText(COperation& op, long row);
QString GetRowAccDbText(COperation& op, long row);
QString GetRowAccCrText(COperation& op, long row);
long GetRowAccDbID(COperation& op, long row);
long GetRowAccCrID(COperation& op, long row);
