#pragma once
// What the tree elements' row sources (agents, entities, accounts) send and read alike: the
// parameters of a tree level's query, the main-place path that a search row carries, and which
// rows of a like search the caller asked for.

#include "data/reference/elementhead.h"
#include "data/session/conventions.h"

// Binds a tree level's query: the path (markers 1-8), the administrator flag (9), the user name
// (10), the view option (11) and, for the kinds whose query takes them, the caller's flags (12).
void DB_SetElementTreeParams(oledb::Command& cmd, const QUERY_TREE& query, bool withFilter);

// The path of a row's main place from its eight columns `first` .. `first + 7` (the element
// first, 0 where the path ends), for the access-list filter of a search.
CTreePath DB_ReadMainPath(const oledb::Rowset& rs, int first);

// Whether a row that the book's like search of folders, binders or templates found (its name,
// or its tag for field Short1 1, contains the text) is one the query asks for: an element of the
// group Long1's subtree by the row's main-place path (0: of the whole tree), whose field begins
// with the text for comparison mode Short2 1 or is the text for mode 2, without regard to case.
bool DB_LikeRowWanted(const QUERY_LIKE& query, const ELEMENT_HEAD& row, const CTreePath& path);
