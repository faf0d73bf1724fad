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
    Statement q = conn.statement("SELECT (SELECT count(*) FROM users), (SELECT is_admin FROM users WHERE name = ?)");
    q.run({conn.user()});
    if (!q.next())
        return false;
    return (emptyBookIsOwners && q.integer(0) == 0) || q.integer(1) != 0;
}

QStringList bookGroupsOf(Connection& conn, const QString& user)
{
    Statement q = conn.statement("SELECT g.name FROM user_groups g JOIN group_members m ON m.group_id = g.id "
                                 "JOIN users u ON u.id = m.user_id WHERE u.name = ? ORDER BY g.name");
    q.run({user});
    QStringList out;
    while (q.next())
        out << q.text(0);
    return out;
}

const Dialect& Dialect::forEngine(Engine engine)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (engine == Engine::SQLite)
        return sqlite;
    return postgres;
}

} // namespace zdb
