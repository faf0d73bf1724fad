// The procedures of access control on both engines: real logons of the users they make, the
// administrator gate, and the tree's refusals.

#include "database/access/holders.h"
#include "database/access/procedures.h"
#include "database/error.h"
#include "database/tests/engine_param.h"

#include <QFile>
#include <QRandomGenerator>

using namespace zdb;

namespace access_procedures_test {

std::vector<std::vector<QVariant>> run(Connection& conn, const char* name, QVariantList args = {},
                                       std::optional<int>* ret = nullptr)
{
    const Procedure* proc = findProcedure(QString::fromLatin1(name));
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
        plainUser_ = QStringLiteral("zpln%1").arg(tag);
        plainGroup_ = QStringLiteral("zplg%1").arg(tag);
    }
    std::unique_ptr<Connection> logon(const QString& user, const QString& password)
    {
        return db_->connectAs(user, password);
    }

    // The first user of a single-file book administers it; PostgreSQL's owner does already.
    std::unique_ptr<Connection> administrator()
    {
        if (GetParam() == Engine::PostgreSQL)
            return std::move(conn_);
        run(*conn_, "bp_user_create", {admin_, "7315"});
        return logon(admin_, "7315");
    }

    QString admin_, user_, group_;
    QString plainUser_, plainGroup_; // names without the leading "_"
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

// Swapping with an action that is gone, or with itself, must leave every place as it was.
TEST_P(AccessProceduresTest, MenuActionsSwapOnlyTwoExistingActions)
{
    std::unique_ptr<Connection> admin = administrator();
    Connection& c = *admin;
    std::optional<int> a, b;
    run(c, "bp_menuaction_update", {0, "A", QVariant()}, &a);
    run(c, "bp_menuaction_update", {0, "B", QVariant()}, &b);
    const auto places = [&] {
        std::vector<std::pair<int, int>> out;
        for (const auto& row : run(c, "bp_menuaction_load"))
            out.emplace_back(row[0].toInt(), row[1].toInt());
        return out;
    };
    const auto before = places();
    EXPECT_EQ(failureOf(c, "bp_menuaction_swap", {*a, *b + 100}), Error::Kind::NotFound);
    EXPECT_EQ(failureOf(c, "bp_menuaction_swap", {*b + 100, *a}), Error::Kind::NotFound);
    run(c, "bp_menuaction_swap", {*a, *a});
    EXPECT_EQ(places(), before);
    run(c, "bp_menuaction_swap", {*a, *b});
    const auto after = places();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], std::make_pair(*b, before[0].second));
    EXPECT_EQ(after[1], std::make_pair(*a, before[1].second));
}

// A PostgreSQL book's users are its own: none of them is a login of the server, so none can
// reach the tables past the procedures.
TEST_P(AccessProceduresTest, BookUsersHoldNoLoginOfTheServer)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "a single-file book has no server to log on to";
    run(*conn_, "bp_user_create", {user_, "7315"});
    run(*conn_, "sp_addrole", {group_});
    run(*conn_, "bp_user_include", {user_, group_});
    EXPECT_NO_THROW(logon(user_, "7315"));
    ConnectionSettings direct = db_->settings();
    direct.user = user_;
    direct.password = "7315";
    EXPECT_THROW(Connection::open(direct), Error);
    Statement roles = conn_->statement("SELECT count(*) FROM pg_roles WHERE rolname IN (?, ?)");
    roles.run({user_, group_});
    ASSERT_TRUE(roles.next());
    EXPECT_EQ(roles.integer(0), 0);
}

// The password is hashed on this side: the server, its log and its error reports see only the
// hash.
TEST_P(AccessProceduresTest, APasswordReachesTheServerOnlyAsItsHash)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "the passwords of a single-file book never leave it";
    QFile log(qEnvironmentVariable("ZEMVIK_TEST_PG_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "needs the server's log in ZEMVIK_TEST_PG_LOG";
    log.seek(log.size());
    const QString secret = QStringLiteral("LeakMe-%1").arg(QRandomGenerator::global()->generate());
    conn_->execDirect("SET log_statement = 'all'"); // with the values of every statement
    run(*conn_, "bp_user_create", {user_, secret});
    EXPECT_THROW(run(*conn_, "bp_user_create", {user_, secret}), Error); // made twice: the server refuses
    run(*conn_, "sp_password", {QVariant(), secret + "2", user_});
    EXPECT_NO_THROW(logon(user_, secret + "2"));
    const QString written = QString::fromUtf8(log.readAll());
    // The hash travels as bytes, which the log writes in hex.
    EXPECT_TRUE(written.contains(QString::fromLatin1(QByteArray("pbkdf2-sha256$").toHex())))
        << "the statements were not logged";
    EXPECT_FALSE(written.contains(secret));
    EXPECT_FALSE(written.contains(QString::fromLatin1(secret.toUtf8().toHex())));
}

// The program writes rights for "_" + the name it lists and lists a holder without its "_". A
// user or group whose own name has no "_" must get what is written for it that way, and be
// listed under a name that comes back to it.
TEST_P(AccessProceduresTest, RightsWrittenUnderTheClientsNameReachHoldersWithOrdinaryNames)
{
    auto admin = administrator();
    run(*admin, "bp_user_create", {plainUser_, "7315"});
    run(*admin, "sp_addrole", {plainGroup_});
    run(*admin, "bp_user_include", {"_" + plainUser_, "_" + plainGroup_});
    const QString user = "_" + plainUser_, group = "_" + plainGroup_;
    run(*admin, "bp_acl_setflag", {group, 0, 10, 0x1 | 0x2, 0}); // the group may see and edit
    run(*admin, "bp_acl_setflag", {user, 0, 10, 0x2 << 16, 0}); // the user may not edit
    run(*admin, "bp_right_mask", {user, 0x40, -5});
    const int state = run(*admin, "bp_state_update", {0, "Проведён", "P", 1})[0][0].toInt();
    run(*admin, "bp_state_flag", {2, state, user, 0x8});

    auto session = logon(plainUser_, "7315");
    EXPECT_EQ(session->dialect().groupsOf(*session, plainUser_), QStringList{plainGroup_});
    const auto acl = run(*session, "bp_acl_load", {0});
    ASSERT_EQ(acl.size(), 2u);
    EXPECT_EQ(acl[0][0].toString(), plainGroup_);
    EXPECT_EQ(acl[1][0].toString(), plainUser_);
    EXPECT_EQ(acl[1][3].toLongLong(), 0x2 << 16);
    const auto rights = run(*session, "bp_user_loadrights");
    ASSERT_EQ(rights.size(), 1u);
    EXPECT_EQ(rights[0][2].toLongLong(), 0x40);
    const auto states = run(*session, "bp_state_rights");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0][1].toInt(), 0x8);

    // Read back under the client's names, whichever form the client sends.
    for (const QString& asked : {user, plainUser_}) {
        const auto mask = run(*admin, "bp_right_getflag", {asked, -5});
        ASSERT_EQ(mask.size(), 1u) << asked.toStdString();
        EXPECT_EQ(mask[0][1].toLongLong(), 0x40);
    }
    const auto entries = run(*admin, "bp_acl_loadforelem", {0, 10});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0][0].toString(), group);
    EXPECT_EQ(entries[0][3].toInt(), 1);
    EXPECT_EQ(entries[1][0].toString(), user);
    EXPECT_EQ(entries[1][3].toInt(), 0);
    bool listed = false;
    for (const auto& row : run(*admin, "bp_users_load"))
        listed = listed || (row[0].toString() == group && row[3].toString() == user);
    EXPECT_TRUE(listed);
    const auto groups = run(*admin, "bp_user_getgroups2", {user});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0][0].toString(), plainGroup_);

    // A holder whose own name begins with "_" keeps it: the exact name wins.
    run(*admin, "bp_user_create", {user_, "7315"});
    run(*admin, "bp_acl_setflag", {user_, 11, 0, 0x1, 0});
    EXPECT_EQ(run(*logon(user_, "7315"), "bp_acl_load", {11}).size(), 1u);
    EXPECT_TRUE(run(*session, "bp_acl_load", {11}).empty());

    // Taken out of the group and dropped under the client's names.
    session.reset();
    run(*admin, "bp_user_exclude", {user, group});
    run(*admin, "bp_group_drop", {group});
    run(*admin, "bp_user_drop", {user});
    EXPECT_THROW(logon(plainUser_, "7315"), Error);
    const auto left = run(*admin, "bp_acl_loadforelem", {0, 10});
    EXPECT_TRUE(left.empty());
}

} // namespace access_procedures_test
