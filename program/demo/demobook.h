#pragma once
// The demo book: a new single-file book with the standard chart of accounts for organisations,
// a few counterparties with the own company, items and currencies.

#include <QString>

// Makes the book and its data link; false (with the reason) when either file exists or a step
// fails, and then nothing is left behind.
bool CreateDemoBook(const QString& zdbPath, const QString& udlPath, QString* error = nullptr);
