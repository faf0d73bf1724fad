// Users and groups: the book's own tables with salted password hashes, on both engines. A book
// user holds no login of the database server: on PostgreSQL the book server logs users on and
// acts for them. Every change is an administrator's.

#include "database/access/holders.h"
#include "database/access/procedures.h"
#include "database/error.h"
#include "database/password.h"

namespace zdb {

namespace procs_users {

QString nameArg(Call& c, int i)
{
    const QString name = c.argText(i);
    if (name.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("A user or group needs a name."));
    return name;
}

// A user or group that exists, named as the client names it.
QString holderArg(Call& c, int i)
{
    const QString name = storedHolderName(c.conn(), c.argText(i));
    if (name.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("A user or group needs a name."));
    return name;
}

// (name, initial password): a new user with the password it must change.
void bp_user_create(Call& c)
{
    const QString name = nameArg(c, 0);
    // The first user of a single-file book without users administers it: setting up users must
    // never lock the book away from the one who set them up. A PostgreSQL book has its owner.
    const PasswordHash h = hashPassword(c.argText(1));
    const bool sqlite = c.conn().dialect().engine() == Engine::SQLite;
    c.conn()
        .statement("INSERT INTO users (name, salt, hash, is_admin) "
                   "SELECT ?, ?, ?, CASE WHEN count(*) = 0 AND ? <> 0 THEN 1 ELSE 0 END FROM users")
        .run({name, h.salt, h.hash, sqlite ? 1 : 0});
}

// (login, user name): once an existing login of the database server became a user; a book keeps
// its own users now.
void bp_user_grant(Call&)
{
    throw Error(Error::Kind::Refused,
                QStringLiteral("The book keeps its own users, not the server's logins; create the user instead."));
}

// (group name).
void sp_addrole(Call& c)
{
    c.conn().statement("INSERT INTO user_groups (name) VALUES (?)").run({nameArg(c, 0)});
}

// (old password, new password, login). Users change their own password with the old one;
// administrators set anyone's (the only way for a user without a password yet).
void sp_password(Call& c)
{
    const QString login = holderArg(c, 2);
    if (login == c.conn().user()) {
        Statement q = c.conn().statement("SELECT salt, hash FROM users WHERE name = ?");
        q.run({login});
        if (!q.next())
            throw Error(Error::Kind::NotFound, QStringLiteral("There is no user '%1'.").arg(login));
        if (!verifyPassword(c.argText(0), q.value(0).toByteArray(), q.value(1).toByteArray()))
            throw Error(Error::Kind::AuthFailed, QStringLiteral("The old password is wrong."));
    } else {
        requireAdmin(c.conn());
    }
    const PasswordHash h = hashPassword(c.argText(1));
    Statement q = c.conn().statement("UPDATE users SET salt = ?, hash = ? WHERE name = ?");
    q.run({h.salt, h.hash, login});
    if (q.rowsAffected() != 1)
        throw Error(Error::Kind::NotFound, QStringLiteral("There is no user '%1'.").arg(login));
}

void forgetHolder(Call& c, const QString& name)
{
    c.conn().statement("DELETE FROM acl_entries WHERE holder = ?").run({name});
    c.conn().statement("DELETE FROM holder_rights WHERE holder = ?").run({name});
    c.conn().statement("DELETE FROM state_flags WHERE holder = ?").run({name});
    c.conn().statement("DELETE FROM state_next WHERE holder = ?").run({name});
}

void dropHolder(Call& c, bool group)
{
    const QString name = holderArg(c, 0);
    if (!group && name == c.conn().user())
        throw Error(Error::Kind::Refused, QStringLiteral("You cannot delete the user you are logged on as."));
    Statement q = group ? c.conn().statement("DELETE FROM user_groups WHERE name = ?")
                        : c.conn().statement("DELETE FROM users WHERE name = ?");
    q.run({name});
    if (q.rowsAffected() != 1)
        throw Error(Error::Kind::NotFound, QStringLiteral("There is no user or group '%1'.").arg(name));
    forgetHolder(c, name);
}

void bp_user_drop(Call& c)
{
    dropHolder(c, false);
}
void bp_group_drop(Call& c)
{
    dropHolder(c, true);
}

void setMembership(Call& c, bool include)
{
    const QString user = holderArg(c, 0), group = holderArg(c, 1);
    if (group == QLatin1String(kAdminsGroupName)) {
        c.conn().statement("UPDATE users SET is_admin = ? WHERE name = ?").run({include ? 1 : 0, user});
    } else if (include) {
        Statement q = c.conn().statement(
            "INSERT INTO group_members (group_id, user_id) SELECT g.id, u.id FROM user_groups g, users u "
            "WHERE g.name = ? AND u.name = ? ON CONFLICT DO NOTHING");
        q.run({group, user});
    } else {
        c.conn()
            .statement("DELETE FROM group_members WHERE group_id = (SELECT id FROM user_groups WHERE name = ?) "
                       "AND user_id = (SELECT id FROM users WHERE name = ?)")
            .run({group, user});
    }
}

void bp_user_include(Call& c)
{
    setMembership(c, true);
}
void bp_user_exclude(Call& c)
{
    setMembership(c, false);
}

// Rows grouped by role: role name, role id, (unused), member name (NULL for a role without
// members). The users are all in "bp_public", the administrators in "db_accessadmin".
void bp_users_load(Call& c)
{
    std::vector<QVariantList> rows;
    // Members and groups go under their client names; the two built-in groups as they are.
    auto addRole = [&](const QString& role, int id, const QStringList& members) {
        const QString listed = id < 2 ? role : clientHolderName(role);
        if (members.isEmpty())
            rows.push_back({listed, id, 0, QVariant()});
        for (const QString& m : members)
            rows.push_back({listed, id, 0, clientHolderName(m)});
    };
    auto names = [&](Statement&& q, const QVariantList& args) {
        q.run(args);
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    Connection& conn = c.conn();
    addRole(QString::fromLatin1(kUsersGroupName), 0, names(conn.statement("SELECT name FROM users ORDER BY name"), {}));
    addRole(QString::fromLatin1(kAdminsGroupName), 1,
            names(conn.statement("SELECT name FROM users WHERE is_admin <> 0 ORDER BY name"), {}));
    const QStringList groups = names(conn.statement("SELECT name FROM user_groups ORDER BY name"), {});
    int id = 2;
    for (const QString& g : groups)
        addRole(g, id++,
                names(conn.statement("SELECT u.name FROM users u JOIN group_members m ON m.user_id = u.id "
                                     "JOIN user_groups g ON g.id = m.group_id WHERE g.name = ? ORDER BY u.name"),
                      {g}));
    c.addResult(ResultSet(std::move(rows)));
}

const Procedure kProcedures[] = {
    {"bp_user_create", bp_user_create, "tt", kAdmin},
    {"bp_user_grant", bp_user_grant, "tt", kAdmin},
    {"sp_addrole", sp_addrole, "t", kAdmin},
    {"sp_password", sp_password, "ttt", kAnyone},
    {"bp_user_drop", bp_user_drop, "t", kAdmin},
    {"bp_group_drop", bp_group_drop, "t", kAdmin},
    {"bp_user_include", bp_user_include, "tt", kAdmin},
    {"bp_user_exclude", bp_user_exclude, "tt", kAdmin},
    {"bp_users_load", bp_users_load, "", Access::Reads, kAnyone},
};

} // namespace procs_users

std::span<const Procedure> userProcedures()
{
    return procs_users::kProcedures;
}

} // namespace zdb
