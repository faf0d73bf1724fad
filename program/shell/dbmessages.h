#pragma once
// The database side words its messages in English; the language library's "dbmessages.txt" gives
// them in the interface language, so that a message reaching a user reads like every other one.
// A message that no entry matches is shown as it is.

#include <QString>

#include <utility>
#include <vector>

// Pairs of (source text, translation); %1, %2 ... mark the parts that vary.
using DbMessageCatalogue = std::vector<std::pair<QString, QString>>;

// The catalogue's text: quoted lines ("\n", "\"" and "\\" escaped) in pairs, with blank lines
// and '#' comments between them.
DbMessageCatalogue ParseDbMessageCatalogue(const QString& text);
// The text in the catalogue's language: the entry whose source matches the whole text (line by
// line), its parts put into the translation, each looked up in its turn; else the text itself.
// Of several entries that match, the one with the most text outside its markers wins.
// Where a source could split a text in several ways, the split whose parts are known words or
// numbers wins.
QString TranslateDbMessage(const DbMessageCatalogue& catalogue, const QString& text);
// The same with the catalogue of the loaded language library (none: the text as it is).
QString TranslateDbMessage(const QString& text);
