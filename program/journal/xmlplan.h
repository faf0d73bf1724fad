#pragma once
// Reading the XML file of transactions of the companion payroll program into a plan of what it
// asks, without changing anything. The reader stands apart from the windows and the book, so
// that the fuzzing harness can drive it alone; the command (xmlimport.h) turns a fault into the
// user's words.

#include "platform/core/currency.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;

// What the file asks, in its order: a debit or a credit account code, or a sum, for the first
// row of a 0-based transaction.
struct XmlImportStep {
    enum Kind { Debit, Credit, Sum };
    Kind kind = Debit;
    long transaction = 0;
    QString code;
    COleCurrency sum;
};

// A fault of the file: the message (a string resource) with its arguments, and its line.
struct XmlImportFault {
    unsigned message = 0; // 0: no fault
    QStringList args;
    qint64 line = 0;
};

// The messages of the faults.
enum : unsigned {
    IDS_XML_NO_ATTRIBUTE = 27962, // %1 the attribute, %2 the element
    IDS_XML_BAD_NUMBER = 27963, // %1 the text
    IDS_XML_BAD_SUM = 27964, // %1 the text
    IDS_XML_NOT_XML = 27965, // %1 the parser's reason
    IDS_XML_TOO_LARGE = 27966, // %1 the limit in MB (no line)
    IDS_XML_DOCTYPE = 27967,
    IDS_XML_ATTRIBUTES = 27958, // %1 the limit
};

struct XmlImportPlan {
    bool ok = false; // the file could be read; `fault` (and `error`) say why not
    bool foreign = false; // another program's file: nothing to import
    std::vector<XmlImportStep> steps;
    XmlImportFault fault;
    QString error; // the fault in the user's words, with its line (ReadTransactionsXml)
};

// Larger files, transaction numbers and elements are refused: they are not what a payroll
// exports, and they would hold the program's memory and time.
inline constexpr qint64 kXmlImportMaxBytes = 64LL * 1024 * 1024;
inline constexpr long kXmlImportMaxTransactions = 100000;
inline constexpr int kXmlImportMaxAttributes = 256; // of one element

// Reads a file. `progress` is told the bytes read now and then and answers false to stop (the
// plan is then not ok, without a fault).
XmlImportPlan ReadTransactionsPlan(QIODevice& in, const std::function<bool(qint64 done)>& progress = {});

// The transaction number as the producer writes it: leading white space, an optional sign and
// decimal digits, nothing else. False for other text or a number past the import's limit.
bool XmlTransactionNumber(const QString& text, long& number);
// A sum as the producer writes it: an optional sign, decimal digits and at most four decimals
// after a point or a comma, with white space around. False for other text (an empty one, a
// sum in brackets, an exponent, more decimals than money keeps) or a sum out of range.
bool XmlSum(const QString& text, COleCurrency& sum);
