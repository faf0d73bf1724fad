#pragma once
// The texts that the libraries below the user interface show (base's foundation and storage, the
// data-access library). They read no language file: a text is named by its string id, and the
// current context's text source gives it in the interface language. The program installs the
// source when it starts (its language library's string table); the libraries' own tests install
// one that reads a language file of the tree. Without a source, or for an id the source lacks,
// the text names its id and its arguments ("#38422: book.udl"): a message of a library used alone
// still says which message it is and what it is about, and nothing is shown blank.

#include <QString>
#include <QStringList>
#include <functional>

// A text of the string table in the interface language; empty when the table has none.
using TextSource = std::function<QString(unsigned id)>;

// The current context's source; none until one is installed.
TextSource& extTextSource();

// The text of the id, or "#<id>" when there is none.
QString extLoadText(unsigned id);
// The text of the id with "%1" ... "%9" replaced by the arguments in one pass (an argument that
// holds "%2" stays as it is); "#<id>: first, second" when there is no text.
QString extFormatText(unsigned id, const QStringList& args);
