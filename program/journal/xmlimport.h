#pragma once
// Transactions imported from the XML file of the companion payroll program: the file is read
// whole first, so that a file it cannot read imports nothing; then one new operation dated today
// receives a row per transaction of the file and is saved as any operation is.

#include "platform/core/currency.h"

#include <QString>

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

struct XmlImportPlan {
    bool ok = false;        // the file could be read; `error` says why not
    bool foreign = false;   // another program's file: nothing to import
    std::vector<XmlImportStep> steps;
    QString error;          // the reason, with the line, for the user
};

// Larger files and transaction numbers are refused: they are not what a payroll exports, and
// they would hold the program's memory.
inline constexpr qint64 kXmlImportMaxBytes = 64LL * 1024 * 1024;
inline constexpr long kXmlImportMaxTransactions = 100000;

// Reads a file without changing anything. `progress` is told the bytes read now and then and
// answers false to stop (the plan is then not ok, without an error).
XmlImportPlan ReadTransactionsXml(QIODevice& in, const std::function<bool(qint64 done)>& progress = {});

// One new operation dated today with the plan's rows, saved; a code that no account has is told
// and leaves the row's account as it was. The new operation's id, 0 when the save failed.
long ImportTransactionsPlan(const XmlImportPlan& plan);

// The import of a chosen file with its messages: the failure 28134 (with the reason), or the
// operation saved and 28135 with a refresh posted to the main window. True on success.
bool ImportTransactionsFile(const QString& path);

inline constexpr unsigned ID_IMPORT_TRANSACTIONS_XML = 31086;
// Command 31086: the file dialog, then the import.
void ImportTransactionsXML();
