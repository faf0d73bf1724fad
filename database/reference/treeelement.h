#pragma once
// The steps that every kind of element kept in a tree of its own (binders, folders, entities,
// misc analytics ...) takes the same way on its own table: the GUID of a new element, its row and
// main place, a rename, the removal of its row with its places, and the search by name or tag.
// What differs per kind (its table's statements and its messages) is one `Table` in the kind's
// file.

#include "database/reference/elementtree.h"

#include <vector>

namespace zdb::treeelement {

struct Table {
    int kind; // the kind in tree_items
    const char* noun; // in "The GUID of the <noun> is not valid."
    Sql guidTaken; // (GUID) -> a row when an element has it already
    Sql rename; // (name, id)
    Sql remove; // (id)
    const char* guidTakenText; // the refusal of a GUID that is taken
    const char* noIdText; // an insert that gave no id
    const char* missingText; // no element with the id; "%1" the id
};

// "The <element> <id> does not exist."
QString missing(const Table& t, int id);

// The GUID argument of a new element: NULL gets a new GUID; anything else must be a GUID.
QString guidArg(const Call& c, int i, const Table& t);

// Refuses a GUID that an element of the kind has already.
void requireGuidFree(Connection& conn, const Table& t, const QString& guid);

// Inserts the element's row (`insert` ends in RETURNING its id) and its main place; the new id.
int insertWithPlace(Connection& conn, const Table& t, Sql insert, const QVariantList& values,
                    const elementtree::Ancestors& place);

// The end of every creation: the new id returned, the addition in the change log.
void created(Call& c, const Table& t, int id);

// Gives the element `id` the name; refused when there is no such element. `afterRow` runs before
// the change is logged (the kind's own bookkeeping of a changed row).
void rename(Call& c, const Table& t, int id, const QString& name, void (*afterRow)(Connection&, int) = nullptr);

// Removes the element's row (refused when there is none) and its places, and logs the deletion.
void removeRow(Connection& conn, const Table& t, int id);

// The rows of one level of the kind's tree, the call's result: `level` (on ZDB_TREE_LEVEL) run
// with the path in the call's arguments 0 to 7.
void levelRows(Call& c, Sql level, std::vector<ColumnKind> kinds = {});

// The rows of the elements below the call's element (argument 0), the call's result: `nested` (on
// ZDB_TREE_NESTED) run with nestedArgs.
void nestedRows(Call& c, Sql nested, std::vector<ColumnKind> kinds = {});

// The rows of the elements whose ids the call's arguments 0 to 6 give (0 in the unused ones), the
// call's result: `set` run with the seven ids.
void setRows(Call& c, Sql set, std::vector<ColumnKind> kinds = {});

// (pattern, field, ...). Runs `like`, whose parameters are the pattern, the field and the
// pattern in LIKE form, with the call's pattern (argument 0) taken literally and without regard to
// case, to contain; the rows are the call's result.
void likeRows(Call& c, Sql like);

} // namespace zdb::treeelement
