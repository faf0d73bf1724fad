/*
 * Holds what both engines share: filling a schema statement's tokens with the engine's type names,
 * choosing the dialect object, and reading a user's rights and groups. The engines' isAdmin,
 * groupsOf and standing pass their connection and arguments to the helpers here, which run the
 * query and turn its rows into values.
 */
#include "database/dialect.h"

#include "database/connection.h"
#include "database/dialect_engines.h"

namespace zdb {

QString Dialect::ddl(QString statement) const
{
    statement.replace(QLatin1String("{ID}"), idType());
    statement.replace(QLatin1String("{REAL}"), realType());
    statement.replace(QLatin1String("{BIG}"), bigType());
    statement.replace(QLatin1String("{BLOB}"), blobType());
    statement.replace(QLatin1String("{TEXT}"), QLatin1String("TEXT"));
    return statement;
}

bool bookUserIsAdmin(Connection& conn, bool emptyBookIsOwners)
{
    Statement q = conn.statement("SELECT " ZDB_BOOK_USER_ADMIN);
    q.run({emptyBookIsOwners ? 1 : 0, conn.user()});
    // No row counts as not an administrator.
    return q.next() && q.integer(0) != 0;
}

QStringList bookGroupsOf(Connection& conn, const QString& user)
{
    Statement q = conn.statement("SELECT g.name " ZDB_USER_GROUPS_FROM " ORDER BY g.name");
    q.run({user});
    QStringList out;
    while (q.next())
        out << q.text(0);
    return out;
}

Dialect::Standing askStanding(Connection& conn, Sql sql, const QVariantList& args)
{
    Statement q = conn.statement(sql);
    q.run(args);
    Dialect::Standing out;
    while (q.next()) {
        // Column 0 gives the row's kind, so kinds may arrive in any order: (1, 6, 'x') adds the
        // restriction pair ('x', 6).
        switch (q.integer(0)) {
        case 0: out.admin = q.integer(1) != 0; break;
        case 1: out.restrictions.emplace_back(q.text(2), quint32(q.integer(1))); break;
        default: out.groups << q.text(2); break;
        }
    }
    return out;
}

const Dialect& Dialect::forEngine(Engine engine)
{
    // Built once and shared by every caller, so the returned reference outlives any connection.
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (engine == Engine::SQLite)
        return sqlite;
    return postgres;
}

} // namespace zdb
