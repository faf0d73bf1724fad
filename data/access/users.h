#pragma once
// Users and groups of the database and the rights masks of users and groups, for the
// administrator's tools. The application's own users and groups carry a leading "_" in the
// database.

#include "platform/core/types.h"

#include <QString>

// Lists groups with their users ("{call bp_users_load}").
class DBC_USERS {
public:
    virtual ~DBC_USERS() = default;
    virtual void OnRow(const QString& name) = 0; // a user of the current group, without "_"
    virtual void OnGroup(const QString& name) = 0; // a group's display name, before its users
    bool LoadUsersAndGroups();
};

// The rights that the database defines ("{call bp_right_enumflags}").
class DBC_QUERY_USERRIGHTS {
public:
    virtual ~DBC_QUERY_USERRIGHTS() = default;
    virtual void OnRow(long value, const QString& text) = 0;
    bool Query();
};

// The password a new user gets: the machine setting Users/InitialPassword, "7315" by default.
QString DB_InitialPassword();

bool DB_CreateUser(const QString& name, const QString& name2, bool grant);
// A new user with the password given (the initial password when it is empty), in one call: the
// password is never set afterwards, when whoever made the user may no longer set it (the opener
// of a single-file book administers it only while it has no users).
bool DB_CreateUserWithPassword(const QString& name, const QString& password);
bool DB_CreateGroup(const QString& name, const QString& second = QString());
bool DB_User_ChangePWD(const QString& login, const QString& oldPassword, const QString& newPassword);
bool DB_DeleteUser(const QString& name);
bool DB_DeleteGroup(const QString& name);
bool DB_IncludeIn(const QString& user, const QString& group);
bool DB_ExcludeFrom(const QString& user, const QString& group);
bool DB_RightSetUsrRights(const QString& name, DWORD mask);
bool DB_RightGetUserFlags(const QString& name, DWORD& mask);
