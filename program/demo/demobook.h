#pragma once
// The demo book: a new single-file book with the standard chart of accounts for organisations,
// a few counterparties with the own company, items and currencies; with its documents also the
// folders, operation templates, the cash receipt's dialog and two months of documents.

#include <QString>

// The reference part alone is what the program's tests start from; the documents make the book
// that a new user tries the program on.
enum class DemoContent { Reference, WithDocuments };

// Makes the book and its data link; false (with the reason) when either file exists or a step
// fails, and then nothing is left behind.
bool CreateDemoBook(const QString& zdbPath, const QString& udlPath, QString* error = nullptr,
                    DemoContent content = DemoContent::Reference);
