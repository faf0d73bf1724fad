#pragma once
// A built report as a document: its heading (title, period, company, a line of the parameters
// it was made with) and one table of typed columns and grouped rows. Every way of showing a
// report (the window, printing, PDF, the clipboard, the intranet pages) reads this one model.

#include <QDate>
#include <QString>
#include <QVariant>

#include <vector>

// The standard report kinds, by the numbers the program and scripts use.
enum class ReportKind : int {
    Balance = 0, // trial balance
    Chess = 1, // chess sheet
    Synth = 2, // analysis of an account by corresponding account
    SubList = 3, // turnover sheet of an account by its analytics
    GLedger = 4, // general ledger
    BankList = 8, // bank statement
    CashBook = 9, // cash book
    DocList = 10, // register of documents
    Turn = 11, // turnover of an account by day or month
    PriceList = 12,
    Cross = 105,
    Journal = 106, // journal of operations
    Wizard = 107,
    Common = 108, // account card
    Tax = 109,
    Wizard2 = 110,
};

// What a column holds; it aligns the column (figures to the right). A cell is shown by its own
// value's type: QString as it is, qint64 as money in ten-thousandths (two decimals, grouped
// thousands), double as a quantity (up to three decimals), QDate as dd.MM.yyyy; so a quantity
// row may stand in a money column.
enum class ColumnKind {
    Text,
    Money,
    Quantity,
    Date,
};

struct ReportColumn {
    QString caption;
    ColumnKind kind = ColumnKind::Text;
    int width = 10; // a hint in average characters; renderers share the page by these
};

enum class RowKind {
    GroupHeader, // opens a group: its text in the first cell, the others usually empty
    Detail,
    Subtotal, // closes a group
    Total, // the report's grand total, once at the end
};

struct ReportRow {
    RowKind kind = RowKind::Detail;
    int level = 0; // indentation of the first cell (0 for the outermost)
    std::vector<QVariant> cells; // one per column; a null QVariant is an empty cell
};

class ReportDocument {
public:
    ReportKind kind = ReportKind::Balance;
    QString title;
    QDate periodFrom; // both null for a report without a period; only periodTo for "on a date"
    QDate periodTo;
    QString company; // the own company's name
    QString parameters; // e.g. "Счёт 51, по дням"
    std::vector<ReportColumn> columns;
    std::vector<ReportRow> rows;

    int addColumn(const QString& caption, ColumnKind kind, int width);
    // Appends a row; missing cells are empty, extra cells are dropped.
    ReportRow& addRow(RowKind kind, int level, std::vector<QVariant> cells);

    // "за период с 01.01.2026 по 31.01.2026", "на 31.01.2026" or empty.
    QString periodText() const;
    // The cell as shown (Russian number and date forms); empty for an empty cell.
    QString cellText(const ReportRow& row, int column) const;
    bool isEmpty() const { return rows.empty(); }
};

// Money and quantity texts as reports show them: "-1 234,50" with a non-breaking space between
// thousands; a quantity with up to three decimals and no trailing zeros.
QString reportMoneyText(qint64 tenThousandths);
QString reportQuantityText(double quantity);
