#pragma once
// A flat OpenDocument spreadsheet (".fods"): one XML file holding one table, which the common
// spreadsheet programs open. Values are written with their types (numbers, money, dates, text,
// truth values), without formats. The sheets' export and the reports' "save as" write it.

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

class QDate;
class QDateTime;

class CFlatOdsWriter {
public:
    // A document whose one table is named `table`, `columns` wide (0: no column declaration).
    CFlatOdsWriter(const QString& table, int columns);

    void BeginRow();
    void EndRow();
    // The cells of the current row, left to right.
    void Empty();
    void Text(const QString& text);
    void Number(double value);
    void Money(double value);
    void Date(const QDateTime& when); // an invalid date: an empty cell
    void Day(const QDate& day); // a date without a time of day; an invalid one: an empty cell
    void Boolean(bool value);

    // Closes the document (a table without rows gets one empty row) and gives its bytes.
    QByteArray Finish();

private:
    void typed(const char* type, const QString& attribute, const QString& value, const QString& shown);

    QByteArray m_out;
    QXmlStreamWriter m_xml{&m_out};
    int m_rows = 0;
};
