#pragma once
// Row versions: the rows that two users edit (operations, accounts, agents, items, templates,
// report definitions) carry a version that every change moves on. A load notes the version in
// the session (Connection::noteVersion); a save checks that the row still has it, so that a save
// of a row another user saved meanwhile is refused, never merged.

#include "database/connection.h"

#include <string_view>

namespace zdb {

// One table's versions. The statements name the table's own columns.
struct VersionedRows {
    const char* table; // the key of the session's notes
    Sql versionOf; // "SELECT <version> FROM <table> WHERE <id> = ?"
    Sql moveOn; // "UPDATE <table> SET <version> = <version> + 1 WHERE <id> = ? RETURNING <version>"
    const char* what; // "The account", for the refusal
};

// Whether the table is one whose rows carry a version: a note of any other names nothing, and a
// book server refuses it. `kLongestVersionedTable` is the longest such name.
bool isVersionedTable(std::string_view table);
inline constexpr qsizetype kLongestVersionedTable = 16;

// Notes the version of the row as this session loads it (nothing when there is no such row).
void noteLoadedVersion(Connection& conn, const VersionedRows& rows, qint64 id);

// The save of a copy of the row that this session loaded: moves the row's version on (locking
// the row for the rest of the transaction) and refuses (Error::Kind::Stale, kStaleSqlState) when
// the row had moved on since the load; whatever fails, the caller's transaction or savepoint
// takes the move back. A row this session never loaded names no version and is not checked.
void saveRowVersion(Connection& conn, const VersionedRows& rows, qint64 id);

// A change that is no save of a loaded copy (a rename, a move): the version moves on, so that
// other sessions' copies are stale; this session's own note follows when it was current.
void moveRowVersion(Connection& conn, const VersionedRows& rows, qint64 id);

// The operations' versions.
inline constexpr VersionedRows kOperationRows{
    "operations", "SELECT op_version FROM operations WHERE op_id = ?",
    "UPDATE operations SET op_version = op_version + 1 WHERE op_id = ? RETURNING op_version", "The operation"};

// A change of the operation or of anything its load carries (its rows, properties, status,
// owner, link, extended text) moves its version on, so that other sessions' loaded copies are
// stale; once in a transaction (the save of its header, or the first of its rows, moved it).
void moveOperationVersion(Connection& conn, int id);

} // namespace zdb
