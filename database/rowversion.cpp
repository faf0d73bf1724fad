/*
 * Guards rows against a save made from an outdated copy. A load stores the row's version number in
 * the connection; a save increments the version in the table, then compares the result with the
 * stored number. Other changes increment it too but do not refuse. The caller's VersionedRows
 * supplies the statements and the table name under which the notes are kept.
 */
#include "database/rowversion.h"

#include "database/error.h"

#include <algorithm>

namespace zdb {

namespace {

// The row's version after the move; nothing when there is no such row.
std::optional<qint64> moveOn(Connection& conn, const VersionedRows& rows, qint64 id)
{
    Statement q = conn.statement(rows.moveOn);
    q.run({id});
    if (!q.next())
        return std::nullopt;
    return q.integer(0);
}

// The tables of the VersionedRows declared with the procedures that load and save them.
constexpr std::string_view kVersionedTables[] = {"operations", "accounts",  "agents",
                                                 "entities",   "templates", "report_defs"};
// A longer name added to the list stops the build until kLongestVersionedTable grows with it.
static_assert(std::ranges::all_of(kVersionedTables,
                                  [](std::string_view t) { return qsizetype(t.size()) <= kLongestVersionedTable; }));

} // namespace

bool isVersionedTable(std::string_view table)
{
    return std::ranges::find(kVersionedTables, table) != std::end(kVersionedTables);
}

void noteLoadedVersion(Connection& conn, const VersionedRows& rows, qint64 id)
{
    Statement q = conn.statement(rows.versionOf);
    q.run({id});
    if (q.next())
        conn.noteVersion(rows.table, id, q.integer(0));
}

void saveRowVersion(Connection& conn, const VersionedRows& rows, qint64 id)
{
    const std::optional<qint64> now = moveOn(conn, rows, id);
    if (!now)
        return; // the procedure answers for a missing row
    const std::optional<qint64> loaded = conn.loadedVersion(rows.table, id);
    // The move has already added one: a copy loaded at version 5 is current if the move returned
    // 6, while 7 means another change came in between.
    if (loaded && *loaded != *now - 1)
        throw Error(Error::Kind::Stale,
                    QStringLiteral("%1 %2 was changed by another user after it was loaded; this save is refused.")
                        .arg(QLatin1String(rows.what))
                        .arg(id),
                    QString::fromLatin1(kStaleSqlState));
    conn.noteSavedVersion(rows.table, id, *now);
}

void moveRowVersion(Connection& conn, const VersionedRows& rows, qint64 id)
{
    const std::optional<qint64> now = moveOn(conn, rows, id);
    const std::optional<qint64> loaded = conn.loadedVersion(rows.table, id);
    // With 5 noted and 6 returned, the note becomes 6. With 7 returned the note stays at 5, so a
    // later save of that outdated copy is still refused.
    if (now && loaded && *loaded == *now - 1)
        conn.noteSavedVersion(rows.table, id, *now);
}

void moveOperationVersion(Connection& conn, int id)
{
    if (conn.savedInTransaction().contains({kOperationRows.table, id}))
        return;
    moveRowVersion(conn, kOperationRows, id);
}

} // namespace zdb
