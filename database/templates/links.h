#pragma once
// Links between elements of one kind kept as ordered pairs (first id, second id), each pair once:
// templates link to templates, project items to project items. The statements of each kind's
// table are given by the kind.

#include "database/registry.h"

namespace zdb::links {

struct Table {
    Sql load; // (id, id): first_id, second_id of the pairs with the id, in the order made
    Sql exists; // (id): a row when the element exists
    Sql add; // (first, second): inserts the pair unless it is there
    Sql remove; // (first, second)
    const char* word; // the element in messages ("template")
};

// (id). Rows: the pairs in which the element takes part.
void load(Call& c, const Table& t);
// (first, second): stores the pair; both elements must exist. Adding a pair that is there
// changes nothing.
void add(Call& c, const Table& t);
// (first, second): removes the pair; one that is not there changes nothing.
void remove(Call& c, const Table& t);

} // namespace zdb::links
