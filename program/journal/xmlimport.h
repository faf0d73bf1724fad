#pragma once
// Transactions imported from the XML file of the companion payroll program: the file is read
// whole first, so that a file it cannot read imports nothing; then one new operation dated today
// receives a row per transaction of the file and is saved as any operation is.

#include "program/journal/xmlplan.h"

#include <QString>

#include <functional>

class QIODevice;

// Reads a file without changing anything (ReadTransactionsPlan), with the fault in the user's
// words in `error`.
XmlImportPlan ReadTransactionsXml(QIODevice& in, const std::function<bool(qint64 done)>& progress = {});

// One new operation dated today with the plan's rows, saved; a code that no account has is told
// (once) and leaves the row's account as it was. `progress` is told the steps done now and then and
// answers false to stop: nothing is then saved. The new operation's id, 0 when the save failed
// or was stopped.
long ImportTransactionsPlan(const XmlImportPlan& plan, const std::function<bool(size_t done)>& progress = {});

// The import of a chosen file with its messages: the failure 28134 (with the reason), or the
// operation saved and 28135 with a refresh posted to the main window. True on success.
bool ImportTransactionsFile(const QString& path);

inline constexpr unsigned ID_IMPORT_TRANSACTIONS_XML = 31086;
// Command 31086: the file dialog, then the import.
void ImportTransactionsXML();
