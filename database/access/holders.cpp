#include "database/access/holders.h"

#include "database/error.h"

namespace zdb {

QString currentUserName(Connection& conn)
{
    return conn.user().isNull() ? QStringLiteral("") : conn.user();
}

QStringList currentHolders(Connection& conn)
{
    QStringList holders = conn.dialect().groupsOf(conn, conn.user());
    holders.removeAll(conn.user());
    holders << conn.user();
    return holders;
}

void requireAdmin(Connection& conn)
{
    if (!conn.dialect().isAdmin(conn))
        throw Error(Error::Kind::Refused,
                    QStringLiteral("Only an administrator of the database may change users, groups and rights."));
}

bool isGroupName(Connection& conn, const QString& name)
{
    if (conn.dialect().engine() == Engine::SQLite) {
        Statement q = conn.statement("SELECT 1 FROM user_groups WHERE name = ?");
        q.run({name});
        return q.next();
    }
    Statement q = conn.statement("SELECT 1 FROM pg_roles WHERE rolname = ? AND NOT rolcanlogin");
    q.run({name});
    return q.next();
}

namespace {

bool holderExists(Connection& conn, const QString& name)
{
    if (conn.dialect().engine() == Engine::SQLite) {
        Statement q =
            conn.statement("SELECT 1 FROM users WHERE name = ? UNION ALL SELECT 1 FROM user_groups WHERE name = ?");
        q.run({name, name});
        return q.next();
    }
    return roleExists(conn, name);
}

} // namespace

QString storedHolderName(Connection& conn, const QString& name)
{
    if (name.isEmpty() || holderExists(conn, name))
        return name;
    const QString other = name.startsWith(u'_') ? name.mid(1) : u'_' + name;
    return !other.isEmpty() && holderExists(conn, other) ? other : name;
}

QString clientHolderName(const QString& name)
{
    return name.startsWith(u'_') ? name : u'_' + name;
}

void roleStatement(Connection& conn, const char* op, const QString& role, const QVariant& arg)
{
    if (role.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("A user or group needs a name."));
    // A password leaves this side only as its verifier.
    const bool password = !arg.isNull() && (qstrcmp(op, "create_login") == 0 || qstrcmp(op, "password") == 0);
    conn.statement("SELECT zem_role_ddl(?, ?, ?)")
        .run({QString::fromLatin1(op), role, password ? QVariant(conn.passwordVerifier(role, arg.toString())) : arg});
}

bool roleExists(Connection& conn, const QString& role)
{
    Statement q = conn.statement("SELECT 1 FROM pg_roles WHERE rolname = ?");
    q.run({role});
    return q.next();
}

void grantTablesToHolders(Connection& conn)
{
    if (conn.dialect().engine() != Engine::PostgreSQL)
        return;
    QStringList names;
    {
        // Roles dropped on the server behind the database's back are passed over.
        Statement q = conn.statement("SELECT a.name FROM app_roles a JOIN pg_roles r ON r.rolname = a.name "
                                     "ORDER BY a.name");
        q.run({});
        while (q.next())
            names << q.value(0).toString();
    }
    for (const QString& name : names)
        roleStatement(conn, "tables", name);
}

} // namespace zdb
