#pragma once
// References that no key of the schema holds: the analytics rows of postings name a misc element,
// or the agent or entity that a reference type offers, by id alone. The delete procedures refuse
// an element that a posting names; a book whose rows were written before they did may name
// elements that are gone, and these are listed for its administrator (zemvik-db check). Such rows
// stay readable: a posting shows the analytic without a name.

#include "database/connection.h"

#include <QStringList>

namespace zdb::references {

// One line for each analytics row of a posting whose element does not exist; empty for a sound
// book.
QStringList dangling(Connection& conn);

} // namespace zdb::references
