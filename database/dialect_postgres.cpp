#include "database/connection.h"
#include "database/dialect_engines.h"

namespace zdb {

void PostgresDialect::prepareConnection(Connection& conn) const
{
    conn.execDirect(QStringLiteral("SET client_min_messages = error"));
    // The program's queries are short and many: compiling one costs more than it saves (the
    // journal of a month of a large book paid 85 ms of compilation for 30 ms of work).
    conn.execDirect(QStringLiteral("SET jit = off"));
}

void PostgresDialect::refreshStatistics(Connection& conn, const char* tables) const
{
    // Inside the transaction ANALYZE counts the transaction's own rows; the new figures drop the
    // plans cached on the old ones. Run by a user who does not own the tables it only warns.
    conn.execDirect(QStringLiteral("ANALYZE ") + QLatin1String(tables));
}

int PostgresDialect::takeLock(Connection& conn, const QString& name) const
{
    // Session-level advisory locks: held until released or the connection ends, counted per take.
    Statement q = conn.statement("SELECT CASE WHEN pg_try_advisory_lock(hashtextextended(?, 0)) "
                                 "THEN 0 ELSE -1 END");
    q.run({name});
    const int result = q.next() ? q.value(0).toInt() : -1;
    if (result == 0)
        conn.noteLock(name, 1); // to be taken again should the link be lost
    return result;
}

int PostgresDialect::releaseLock(Connection& conn, const QString& name) const
{
    Statement q = conn.statement("SELECT CASE WHEN pg_advisory_unlock(hashtextextended(?, 0)) "
                                 "THEN 0 ELSE -999 END");
    q.run({name});
    const int result = q.next() ? q.value(0).toInt() : -999;
    if (result == 0)
        conn.noteLock(name, -1);
    return result;
}

void PostgresDialect::releaseAllLocks(Connection& conn) const
{
    conn.statement("SELECT pg_advisory_unlock_all()").run({});
    conn.forgetLocks();
}

// Whether the login of a direct connection administers the book (see isAdmin).
#define ZDB_LOGIN_ADMIN                                                                                                \
    "CASE WHEN r.rolsuper OR pg_has_role(r.oid, d.datdba, 'MEMBER') "                                                  \
    "OR EXISTS (SELECT 1 FROM pg_roles a WHERE a.rolname = 'zemvik_admin' "                                            \
    "AND pg_has_role(r.oid, a.oid, 'MEMBER')) THEN 1 ELSE 0 END"
#define ZDB_LOGIN_ROLE                                                                                                 \
    "FROM pg_roles r, pg_database d WHERE r.rolname = current_user AND d.datname = current_database()"

bool PostgresDialect::isAdmin(Connection& conn) const
{
    // A book user administers the book when the book says so. The login of a direct connection
    // does when it is a superuser, the database's owner (or one of its members), or, on a book
    // not yet upgraded to its own users, a member of the role "zemvik_admin".
    if (conn.actsForBookUser())
        return bookUserIsAdmin(conn, false);
    Statement q = conn.statement("SELECT " ZDB_LOGIN_ADMIN " " ZDB_LOGIN_ROLE);
    q.run({});
    return q.next() && q.value(0).toInt() == 1;
}

Dialect::Standing PostgresDialect::standing(Connection& conn) const
{
    if (conn.actsForBookUser())
        return askStanding(conn, ZDB_BOOK_USER_STANDING, {0, conn.user(), conn.user()});
    return askStanding(conn, "SELECT 0, " ZDB_LOGIN_ADMIN ", NULL " ZDB_LOGIN_ROLE ZDB_STANDING_REST, {conn.user()});
}

QStringList PostgresDialect::groupsOf(Connection& conn, const QString& user) const
{
    return bookGroupsOf(conn, user);
}

qint64 PostgresDialect::databaseSize(Connection& conn) const
{
    Statement q = conn.statement("SELECT pg_database_size(current_database())");
    q.run({});
    return q.next() ? q.value(0).toLongLong() : 0;
}

} // namespace zdb
