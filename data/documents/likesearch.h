#pragma once
// The find-like searches of the document tree's kinds: the pattern, the search mode and a
// reserved 0 as parameters, and rows that end with the path of the element's main place, by
// which the client hides what the access lists hide.

#include "data/reference/elementquery.h"
#include "data/session/conventions.h"
#include "data/session/hooks.h"
#include "data/session/rowquery.h"

// The path that a search row carries in the eight columns from `first` (the element first).
CTreePath DB_ReadRowPath(const oledb::Rowset& rs, int first);

// Runs the search under the wait cursor and hands every row to onRow.
template <class OnRow>
bool DB_RunFindLike(const QString& text, const QUERY_LIKE& query, OnRow&& onRow)
{
    CDbWaitCursor wait;
    return DB_RunRowQuery(
        text,
        [&](oledb::Command& cmd) {
            cmd.SetWStr(1, query.Pattern, 512);
            cmd.SetI4(2, query.Short1);
            cmd.SetI4(3, 0);
        },
        onRow);
}
