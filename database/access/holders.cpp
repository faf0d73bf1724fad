/*
 * Works out the names under which the logged-on user's rights are read, and translates holder
 * names between the client and the database. The dialect supplies the groups and the administrator
 * check, so the engines share the rest. Names are looked up in the users and user_groups tables on
 * each call, with no cache.
 */
#include "database/access/holders.h"

#include "database/error.h"

namespace zdb {

QString currentUserName(Connection& conn)
{
    return conn.user().isNull() ? QStringLiteral("") : conn.user();
}

QStringList holdersOf(const QString& user, QStringList groups)
{
    // Removing the name first keeps it single and last: groups a, u, b for user u give a, b, u.
    groups.removeAll(user);
    groups << user;
    return groups;
}

QStringList currentHolders(Connection& conn)
{
    return holdersOf(conn.user(), conn.dialect().groupsOf(conn, conn.user()));
}

void requireAdmin(Connection& conn)
{
    if (!conn.dialect().isAdmin(conn))
        throw Error(Error::Kind::Refused,
                    QStringLiteral("Only an administrator of the database may change users, groups and rights."));
}

bool isGroupName(Connection& conn, const QString& name)
{
    Statement q = conn.statement("SELECT 1 FROM user_groups WHERE name = ?");
    q.run({name});
    return q.next();
}

namespace {

bool holderExists(Connection& conn, const QString& name)
{
    Statement q = conn.statement("SELECT 1 FROM users WHERE name = ? UNION ALL SELECT 1 FROM user_groups WHERE name = ?");
    q.run({name, name});
    return q.next();
}

} // namespace

QString storedHolderName(Connection& conn, const QString& name)
{
    if (name.isEmpty() || holderExists(conn, name))
        return name;
    // "_anna" tries "anna", and "anna" tries "_anna". A lone "_" leaves an empty name, so the
    // given one is returned.
    const QString other = name.startsWith(u'_') ? name.mid(1) : u'_' + name;
    return !other.isEmpty() && holderExists(conn, other) ? other : name;
}

QString clientHolderName(const QString& name)
{
    return name.startsWith(u'_') ? name : u'_' + name;
}

} // namespace zdb
