/*
 * Gives each test a database with an administrator and a plain user in a group, then reopens it as
 * either of them. SetUp only picks the names. makeUsers writes them to the database and must run
 * before openAs or openAsAdmin can log on with them. Each openAs closes the current data source
 * first, and call and addItem then work on the session it opened.
 */
#include "data/access/tests/accessfixture.h"

#include "data/access/acl.h"
#include "data/session/applocks.h"
#include "data/access/rights.h"
#include "database/error.h"

#include <QRandomGenerator>

void AccessFixture::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped())
        return;
    // The tag runs from 0 to 999999 and keeps role names of different runs apart, since PostgreSQL
    // roles belong to the server and outlive the test's database.
    const QString tag = QString::number(QRandomGenerator::global()->generate() % 1000000);
    admin_ = QStringLiteral("_zadm%1").arg(tag);
    adminPassword_ = QStringLiteral("7315");
    user_ = QStringLiteral("_zusr%1").arg(tag);
    group_ = QStringLiteral("_zgrp%1").arg(tag);
}

void AccessFixture::TearDown()
{
    const bool pg = !IsSkipped() && GetParam() == zdb::Engine::PostgreSQL;
    DbFixture::TearDown(); // drops the database, so the roles hold nothing any more
    if (pg) {
        auto server = zdb::Connection::open(zdbtest::postgresServer());
        for (const QString& role : {user_, group_}) {
            zdb::Statement q = server->statement("SELECT format('DROP ROLE IF EXISTS %I', CAST(? AS TEXT))");
            q.run({role});
            if (q.next())
                server->execDirect(q.value(0).toString());
        }
    }
}

void AccessFixture::makeUsers()
{
    if (GetParam() == zdb::Engine::SQLite) {
        ASSERT_TRUE(opened()); // a book without users opens for its owner as the administrator
        call(QStringLiteral("{call bp_user_create} ?, ?"), {admin_, adminPassword_});
        resetDataSource();
    } else {
        // Replaces the names from SetUp, so TearDown has only the user and the group to drop.
        admin_ = db_->settings().user;
        adminPassword_ = db_->settings().password;
    }
    ASSERT_TRUE(openAsAdmin());
    call(QStringLiteral("{call bp_user_create} ?, ?"), {user_, QStringLiteral("7315")});
    call(QStringLiteral("{call sp_addrole} ?"), {group_});
    call(QStringLiteral("{call bp_user_include} ?,?"), {user_, group_});
    resetDataSource();
}

bool AccessFixture::openAs(const QString& user, std::initializer_list<QString> passwords)
{
    resetDataSource();
    logons_.clear();
    for (const QString& p : passwords)
        logons_.push_back({user, p});
    QString init = db_->initString(false);
    if (GetParam() == zdb::Engine::SQLite)
        init += QStringLiteral(";User ID=%1").arg(user);
    udl_ = writeUdl(QStringLiteral("as-user.udl"), init);
    return open();
}

bool AccessFixture::openAsAdmin()
{
    return openAs(admin_, {adminPassword_});
}

std::unique_ptr<zdb::Connection> AccessFixture::adminConnect()
{
    zdb::ConnectionSettings s = db_->settings();
    s.user = admin_;
    s.password = adminPassword_;
    return zdb::Connection::open(s);
}

void AccessFixture::call(const QString& text, const QVariantList& args)
{
    oledb::Command cmd(extGetSession2(), text);
    // Parameters count from 1, the list from 0. Whatever is not a string goes through toInt.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].typeId() == QMetaType::QString)
            cmd.SetWStr(i + 1, args[i].toString(), 512);
        else
            cmd.SetI4(i + 1, args[i].toInt());
    }
    cmd.Execute();
}

void AccessFixture::addItem(ElementType type, std::initializer_list<long> path, bool shortcut)
{
    QVariantList args{int(type), 0};
    for (long id : path)
        args << int(id);
    // Type, key 0 and nine path ids make 11 values, and the flag is the twelfth. A path of two ids
    // gives four values, so seven zeros follow.
    while (args.size() < 11)
        args << 0;
    args << (shortcut ? 1 : 0);
    call(QStringLiteral("{ call bp_tree_update} ?,?,?,?,?,?,?,?,?,?,?,?"), args);
}
