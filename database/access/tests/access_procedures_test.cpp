// The procedures of access control on both engines: real logons of the users they make, the
// administrator gate, and the tree's refusals.

#include "database/access/holders.h"
#include "database/access/procedures.h"
#include "database/error.h"
#include "database/tests/engine_param.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

using namespace zdb;

namespace {

std::vector<std::vector<QVariant>> run(Connection& conn, const char* name, QVariantList args = {},
                                       std::optional<int>* ret = nullptr)
{
    const Procedure* proc = nullptr;
    for (const Procedure& p : accessProcedures())
        if (qstrcmp(p.name, name) == 0)
            proc = &p;
    if (!proc)
        throw std::runtime_error(std::string("no procedure ") + name);
    Call c(conn, std::move(args));
    zdb::runProcedure(*proc, c);
    if (ret)
        *ret = c.returnValue();
    std::vector<std::vector<QVariant>> rows;
    for (ResultSet& rs : c.results())
        while (rs.next()) {
            std::vector<QVariant> row;
            for (int i = 0; i < rs.columnCount(); ++i)
                row.push_back(rs.value(i));
            rows.push_back(row);
        }
    return rows;
}

Error::Kind failureOf(Connection& conn, const char* name, QVariantList args)
{
    try {
        run(conn, name, std::move(args));
    } catch (const Error& e) {
        return e.kind();
    }
    return Error::Kind(-1);
}

} // namespace

class AccessProceduresTest : public zdbtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        const QString tag = QString::number(QRandomGenerator::global()->generate() % 1000000);
        admin_ = QStringLiteral("_zadm%1").arg(tag);
        user_ = QStringLiteral("_zusr%1").arg(tag);
        group_ = QStringLiteral("_zgrp%1").arg(tag);
    }
    void TearDown() override
    {
        conn_.reset();
        db_.reset(); // the database goes first, so the roles hold nothing any more
        if (GetParam() == Engine::PostgreSQL && zdbtest::postgresAvailable()) {
            auto server = Connection::open(zdbtest::postgresServer());
            for (const QString& role : {admin_, user_, group_}) {
                Statement q = server->statement("SELECT format('DROP ROLE IF EXISTS %I', CAST(? AS TEXT))");
                q.run({role});
                if (q.next())
                    server->execDirect(q.value(0).toString());
            }
        }
        EngineTest::TearDown();
    }

    std::unique_ptr<Connection> logon(const QString& user, const QString& password)
    {
        ConnectionSettings s = db_->settings();
        s.user = user;
        s.password = password;
        return Connection::open(s);
    }

    QString admin_, user_, group_;
};
ZDB_BOTH_ENGINES(AccessProceduresTest);

TEST_P(AccessProceduresTest, UsersLogOnWithTheirPasswordsAndOnlyAdministratorsChangeAccess)
{
    std::unique_ptr<Connection> admin;
    if (GetParam() == Engine::SQLite) {
        // The first user of a book without users administers it.
        run(*conn_, "bp_user_create", {admin_, "7315"});
        admin = logon(admin_, "7315");
    } else {
        admin = std::move(conn_);
    }
    ASSERT_TRUE(admin->dialect().isAdmin(*admin));
    run(*admin, "bp_user_create", {user_, "7315"});
    run(*admin, "sp_addrole", {group_});
    run(*admin, "bp_user_include", {user_, group_});

    try {
        logon(user_, "wrong");
        FAIL() << "a wrong password was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::AuthFailed);
    }
    auto user = logon(user_, "7315");
    EXPECT_FALSE(user->dialect().isAdmin(*user));
    EXPECT_EQ(user->dialect().groupsOf(*user, user_), QStringList{group_});

    // Entries of the user and the user's group reach the user; a user cannot grant itself more.
    run(*admin, "bp_acl_setflag", {group_, 0, 10, 0x1, 0});
    run(*admin, "bp_acl_setflag", {user_, 0, 10, 0x10000, 0});
    const auto rows = run(*user, "bp_acl_load", {0});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].toString(), group_);
    EXPECT_EQ(rows[1][0].toString(), user_);
    EXPECT_EQ(failureOf(*user, "bp_acl_setflag", {user_, 0, 10, 0x1, 0}), Error::Kind::Refused);
    EXPECT_EQ(failureOf(*user, "bp_right_mask", {user_, 0, -6}), Error::Kind::Refused);
    EXPECT_EQ(failureOf(*user, "bp_user_create", {"_other", "x"}), Error::Kind::Refused);

    // Own password: only with the old one.
    EXPECT_EQ(failureOf(*user, "sp_password", {"wrong", "новый", user_}), Error::Kind::AuthFailed);
    run(*user, "sp_password", {"7315", "новый", user_});
    EXPECT_THROW(logon(user_, "7315"), Error);
    EXPECT_NO_THROW(logon(user_, "новый"));

    const auto listed = run(*admin, "bp_users_load");
    bool inGroup = false;
    for (const auto& row : listed)
        inGroup = inGroup || (row[0].toString() == group_ && row[3].toString() == user_);
    EXPECT_TRUE(inGroup);

    user.reset();
    run(*admin, "bp_group_drop", {group_});
    run(*admin, "bp_user_drop", {user_});
    EXPECT_THROW(logon(user_, "новый"), Error);
    EXPECT_TRUE(run(*admin, "bp_acl_loadforelem", {0, 10}).empty()); // their entries went with them
}

TEST_P(AccessProceduresTest, TreeRefusesCyclesGapsAndSecondMainPlaces)
{
    Connection& c = *conn_;
    auto item = [](int key, int element, std::initializer_list<int> anc, int shortcut) {
        QVariantList args{0, key, element};
        for (int a : anc)
            args << a;
        while (args.size() < 11)
            args << 0;
        return args << shortcut;
    };
    run(c, "bp_tree_update", item(0, 1, {}, 0));
    run(c, "bp_tree_update", item(0, 2, {1}, 0));
    EXPECT_EQ(failureOf(c, "bp_tree_update", item(0, 1, {2, 1}, 0)), Error::Kind::Refused);
    EXPECT_EQ(failureOf(c, "bp_tree_update", item(0, 3, {0, 1}, 0)), Error::Kind::BadInput);
    EXPECT_EQ(failureOf(c, "bp_tree_update", item(0, 2, {}, 0)), Error::Kind::Refused);
    run(c, "bp_tree_update", item(0, 2, {}, 1)); // a shortcut at the top is fine
    EXPECT_EQ(run(c, "bp_tree_countitems", {0, 2})[0][0].toInt(), 2);
    EXPECT_EQ(run(c, "bp_tree_path", {0, 2})[0][0].toInt(), 1);
}

TEST_P(AccessProceduresTest, TablesThatAnUpgradeAddsReachTheUsersMadeBefore)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "users of a single-file book are not server roles";
    run(*conn_, "bp_user_create", {user_, "7315"});
    // What a later upgrade step does: a table that did not exist when the user was made.
    conn_->execDirect("CREATE TABLE zem_probe (id INTEGER)");
    auto user = logon(user_, "7315");
    QSqlQuery q(user->db());
    EXPECT_FALSE(q.exec("SELECT count(*) FROM zem_probe"));

    grantTablesToHolders(*conn_);
    EXPECT_TRUE(q.exec("SELECT count(*) FROM zem_probe")) << q.lastError().text().toStdString();
    EXPECT_TRUE(q.exec("INSERT INTO zem_probe (id) VALUES (1)"));
}
