#pragma once
// An open database of either engine with an administrator and a plain user in a group, made
// through the procedures themselves; opened through the data source as either of them.

#include "data/tests/dbfixture.h"
#include "database/connection.h"
#include "platform/oledb/command.h"

#include <memory>

// The tests that log on as a book user through a direct link run on single-file books: a
// PostgreSQL book's users hold no login of the server and reach it through the book server.
#define ZDB_SKIP_ON_SERVER_BOOKS()                                                                                     \
    if (GetParam() == zdb::Engine::PostgreSQL)                                                                         \
    GTEST_SKIP() << "a PostgreSQL book's users log on through the book server"

class AccessFixture : public DbFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // SQLite: the book's first user administers it; PostgreSQL: the server's administrator.
    void makeUsers();
    // Opens through a link that names the user; the logon dialog answers with the passwords.
    bool openAs(const QString& user, std::initializer_list<QString> passwords);
    bool openAsAdmin();
    // A connection of its own as the administrator, to change the database behind the library.
    std::unique_ptr<zdb::Connection> adminConnect();
    // Runs a procedure on the open data source's session.
    void call(const QString& text, const QVariantList& args);
    // A tree item: element first, then its ancestors.
    void addItem(ElementType type, std::initializer_list<long> path, bool shortcut = false);

    QString admin_, adminPassword_, user_, group_;
};
