#pragma once
// What the tree elements' row sources (agents, entities, accounts) send and read alike: the
// parameters of a tree level's query and the main-place path that a search row carries.

#include "data/session/conventions.h"

// Binds a tree level's query: the path (markers 1-8), the administrator flag (9), the user name
// (10), the view option (11) and, for the kinds whose query takes them, the caller's flags (12).
void DB_SetElementTreeParams(oledb::Command& cmd, const QUERY_TREE& query, bool withFilter);

// The path of a row's main place from its eight columns `first` .. `first + 7` (the element
// first, 0 where the path ends), for the access-list filter of a search.
CTreePath DB_ReadMainPath(const oledb::Rowset& rs, int first);
