/*
 * Runs the procedures that manage users, groups, memberships and rights masks, and lists them
 * through callbacks. Each function opens its own session inside DbReported and returns false when
 * the call fails. Names need care: the group and mask functions put the leading "_" on themselves,
 * while the user and membership functions pass names exactly as given.
 */
#include "data/access/users.h"

#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "platform/oledb/command.h"
#include "platform/core/profilestore.h"

#include <vector>

namespace {

constexpr oledb::DBLENGTH kName = 256;
// Setting and reading a mask share this value, so the mask read back is of the kind that was
// written.
constexpr qint16 kUserFlagsKind = -5;

// One call with text parameters, each a WSTR of 256 bytes (NULL where nullWhenEmpty and empty).
bool callTexts(const QString& text, const std::vector<std::pair<QString, bool>>& params)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), text);
        int n = 1;
        // The order of the list is the order of the parameters in the call text, starting at 1.
        for (const auto& [value, nullWhenEmpty] : params)
            cmd.SetWStr(n++, value, kName, nullWhenEmpty);
        cmd.Execute();
        return true;
    });
}

bool callNames(const QString& text, std::initializer_list<QString> names)
{
    // No name is turned into NULL here: an empty one is sent with that option off.
    std::vector<std::pair<QString, bool>> params;
    for (const QString& name : names)
        params.emplace_back(name, false);
    return callTexts(text, params);
}

QString displayGroupName(const QString& role)
{
    // The two fixed roles get names of their own. Otherwise "_Sales" shows as "Sales", and "__x"
    // as "_x" because one character is removed.
    if (role == QLatin1String("bp_public"))
        return QStringLiteral("Users");
    if (role == QLatin1String("db_accessadmin"))
        return QStringLiteral("Admins");
    // Only the "_" of the application's own groups goes; any other name is shown whole.
    return role.startsWith(u'_') ? role.mid(1) : role;
}

} // namespace

QString DB_InitialPassword()
{
    // Read at each call, so a changed setting applies to the next user created.
    return GetMachineProfile().GetProfileString(QStringLiteral("Users"), QStringLiteral("InitialPassword"),
                                                QStringLiteral("7315"));
}

bool DB_CreateUser(const QString& name, const QString& name2, bool grant)
{
    // name2 matters only for a grant. Otherwise it is ignored and the user gets the initial
    // password.
    if (grant)
        return callNames(QStringLiteral("{call bp_user_grant} ?, ?"), {name, name2});
    return callNames(QStringLiteral("{call bp_user_create} ?, ?"), {name, DB_InitialPassword()});
}

bool DB_CreateUserWithPassword(const QString& name, const QString& password)
{
    return callNames(QStringLiteral("{call bp_user_create} ?, ?"),
                     {name, password.isEmpty() ? DB_InitialPassword() : password});
}

bool DB_CreateGroup(const QString& name, const QString&)
{
    // "Sales" is stored as "_Sales". The second argument is not used.
    return callNames(QStringLiteral("{call sp_addrole} ?"), {u'_' + name});
}

bool DB_User_ChangePWD(const QString& login, const QString& oldPassword, const QString& newPassword)
{
    // The procedure takes the old password, the new one and then the login. Empty passwords go as
    // NULL, the login does not.
    return callTexts(QStringLiteral("{call sp_password} ?,?,?"),
                     {{oldPassword, true}, {newPassword, true}, {login, false}});
}

bool DB_DeleteUser(const QString& name)
{
    return callNames(QStringLiteral("{call bp_user_drop} ?"), {name});
}

// The group is named as DB_CreateGroup made it, so that the group deleted is the one created.
bool DB_DeleteGroup(const QString& name)
{
    return callNames(QStringLiteral("{call bp_group_drop} ?"), {u'_' + name});
}

bool DB_IncludeIn(const QString& user, const QString& group)
{
    // Neither name gets a "_" here, although LoadUsersAndGroups reports names without it, so a
    // listed name is not the stored one.
    return callNames(QStringLiteral("{call bp_user_include} ?,?"), {user, group});
}

bool DB_ExcludeFrom(const QString& user, const QString& group)
{
    return callNames(QStringLiteral("{call bp_user_exclude} ?,?"), {user, group});
}

bool DB_RightSetUsrRights(const QString& name, DWORD mask)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_right_mask} ?,?,?"));
        cmd.SetWStr(1, u'_' + name, kName);
        // The mask travels as a signed 32-bit value, and the cast back to DWORD in
        // DB_RightGetUserFlags restores it, top bit included.
        cmd.SetI4(2, qint32(mask));
        cmd.SetI2(3, kUserFlagsKind);
        cmd.Execute();
        return true;
    });
}

bool DB_RightGetUserFlags(const QString& name, DWORD& mask)
{
    // Cleared first, so a failed call leaves 0. A name without a row also gives 0, but with true
    // as the result.
    mask = 0;
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_right_getflag} ?, ?"));
        cmd.SetWStr(1, u'_' + name, kName);
        cmd.SetI2(2, kUserFlagsKind);
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() == S_OK)
            mask = DWORD(rs.GetI4(2));
        return true;
    });
}

bool DBC_USERS::LoadUsersAndGroups()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_users_load}"));
        oledb::Rowset rs = cmd.Execute();
        int previous = -1;
        while (rs.MoveNext() == S_OK) {
            const int role = rs.GetI2(2);
            // A group is announced whenever the role number changes, so its members stay together
            // only if the rows arrive sorted by role. Roles 1, 1, 2 give two OnGroup calls; 1, 2,
            // 1 would give three.
            if (role != previous) {
                OnGroup(displayGroupName(rs.GetWStr(1, kName)));
                previous = role;
            }
            const QString member = rs.GetWStr(4, kName);
            // Members without the "_" are left out, but their group has been announced by then and
            // can appear with no users.
            if (member.startsWith(u'_'))
                OnRow(member.mid(1));
        }
        return true;
    });
}

bool DBC_QUERY_USERRIGHTS::Query()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_right_enumflags}"));
        oledb::Rowset rs = cmd.Execute();
        // Rows go to the callback as they are read, so those delivered before an error are not
        // taken back when false is returned.
        while (rs.MoveNext() == S_OK)
            OnRow(rs.GetI4(1), rs.GetWStr(2, 512));
        return true;
    });
}
