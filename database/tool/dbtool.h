#pragma once
// zemvik-db: creates a database with its data link, upgrades it, checks it, and calls a procedure
// by its command text, printing the rows as tab-separated text.

#include <QStringList>
#include <QTextStream>

int RunDbTool(const QStringList& args, QTextStream& out, QTextStream& err);
