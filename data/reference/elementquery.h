#pragma once
// What the tree elements' records and row sources (agents, entities, accounts) send and read
// alike: the creation of an element, the load and save of its card, the parameters and rows of a
// tree level's query, the rows of an id set, the main-place path that a search row carries, and
// which rows of a like search the caller asked for. Each kind passes its procedures' calls and
// its record's readers and binders.

#include "data/access/acl.h"
#include "data/reference/elementhead.h"
#include "data/session/conventions.h"
#include "data/session/rowquery.h"
#include "platform/core/guid.h"

#include <vector>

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

// Creates an element by the kind's call ("{? = call bp_<kind>_createnew} ?, ?, ?, ?": the name,
// the type, the parent and the GUID, all zeros letting the book make one). The new element's id;
// 0 on failure (reported).
long DB_CreateTreeElement(const QString& call, long parent, short type, const QString& name, ::GUID guid);

// Loads the card of `card.ID` by the call (the id its one marker): 0 for ID 0 (nothing called),
// 1 loaded (`read` fills a fresh card that has only the id from the row, and it then replaces
// the whole record), 3 no row (the record unchanged), 2 after a reported failure.
template <class Card, class Read>
LoadResult DB_LoadCard(Card& card, const QString& call, Read&& read)
{
    if (card.ID == 0)
        return LoadResult(0);
    Card row;
    row.ID = card.ID;
    const LoadResult result = DbReported(LoadResultFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), call);
        cmd.SetI4(1, qint32(card.ID));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return LoadResultNoRow;
        read(rs, row);
        return LoadResultLoaded;
    });
    if (result == LoadResultLoaded)
        card = row;
    return result;
}

// Writes a card by the call, its parameters set by `bind`; false after a reported failure.
template <class Bind>
bool DB_SaveCard(const QString& call, Bind&& bind)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), call);
        bind(cmd);
        cmd.Execute();
        return true;
    });
}

// One level of a tree by the call (DB_SetElementTreeParams with the caller's flags): each row of
// an element of the kind that the access lists let the user see (its id in column 1) is read by
// `read` into a fresh `Row`, the query's one buffer, and handed to `onRow`.
template <class Row, class Read, class OnRow>
bool DB_QueryTreeLevel(const QString& call, ElementType kind, QUERY_TREE& query, Read&& read, OnRow&& onRow)
{
    Row row;
    return DB_RunRowQuery(
        call, [&](oledb::Command& cmd) { DB_SetElementTreeParams(cmd, query, true); },
        [&](const oledb::Rowset& rs) {
            if (!extAclIsItemVisibleTree(kind, rs.GetI4(1), query))
                return;
            row = Row();
            read(rs, row);
            onRow(row);
        });
}

// The rows of the elements of the set by the call, seven ids an execution, each handed to
// `onRow`; no filter. An empty set calls nothing.
template <class OnRow>
bool DB_QueryIdSet(const QString& call, const CSet<long>& set, OnRow&& onRow)
{
    if (set.IsEmpty())
        return true;
    const std::vector<long> ids(set.begin(), set.end());
    return DbReported(false, [&] {
        CPSession ps;
        DB_ExecSevenAtATime(ps.GetSession(), call, ids, onRow);
        return true;
    });
}
