// The client's sessions on a server and their pool: a BEGIN goes with the call after it; a unit of
// work takes a session a unit gave back, on any thread, without a new logon; what a unit left on
// the session ends before it is kept; a session whose server went is not lent; a changed password
// or a removed user ends it at its next use.

#include "database/error.h"
#include "database/password.h"
#include "database/registry.h"
#include "database/tests/testdb.h"
#include "platform/oledb/serverpool.h"
#include "server/tests/testserver.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

class ClientPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zdbtest::postgresAvailable())
            GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
        db_ = std::make_unique<zdbtest::TestDatabase>(zdb::Engine::PostgreSQL);
        owner_ = db_->connect();
        addUser(kClerk);
        server_ = std::make_unique<zservertest::TestServer>(*db_);
    }

    void addUser(const QString& name)
    {
        zdbtest::callProcedure(*owner_, "bp_user_create", {name, kPassword});
        zdbtest::callProcedure(*owner_, "bp_user_include", {name, "db_accessadmin"});
    }

    oledb::ServerAddress address(const QString& user = kClerk, const QString& password = kPassword) const
    {
        oledb::ServerAddress a;
        a.port = server_->port();
        a.book = QStringLiteral("book");
        a.user = user;
        a.password = password;
        return a;
    }

    // A unit's connection as the provider makes it: its session goes back to the pool as it closes.
    std::unique_ptr<zdb::Connection> unit(const oledb::ServerAddress& a)
    {
        zdb::ConnectionSettings s;
        s.user = a.user;
        return zdb::Connection::attach(oledb::pooledSession(pool_, a), s);
    }

    static int isAdmin(zdb::Connection& conn)
    {
        return zdbtest::callProcedure(conn, "bp_user_isadmin").returnValue().value_or(-1);
    }

    // 0 when the owner takes the named lock (and lets it go again), negative while a session holds it.
    int lockFree(const QString& name)
    {
        auto other = db_->connect();
        return zdbtest::callProcedure(*other, "bp_applock", {name}).returnValue().value_or(-1);
    }

    bool hasCurrency(const QString& name)
    {
        zdb::Statement q = owner_->statement("SELECT count(*) FROM currencies WHERE cur_short = ?");
        q.run({name});
        return q.next() && q.integer(0) > 0;
    }

    void save(oledb::ServerClient& session, const QVariant& id, const QString& name)
    {
        zdb::Call c(*owner_, {id, QVariant(), name, name, QVariant(), 1, 0, QVariant()});
        session.call(*zdb::findProcedure(u"bp_crncy_update"), c, notes_);
    }

    zdb::VersionNotes notes_; // the row versions of the calls' client
    static inline const QString kClerk = QStringLiteral("zpoolclerk");
    static inline const QString kPassword = QStringLiteral("7315-pool");

    std::unique_ptr<zdbtest::TestDatabase> db_;
    std::unique_ptr<zdb::Connection> owner_;
    std::unique_ptr<zservertest::TestServer> server_;
    oledb::ServerSessionPool pool_; // closes its sessions before the server stops
};

TEST_F(ClientPoolTest, ABeginTravelsWithTheCallAfterIt)
{
    std::unique_ptr<oledb::ServerClient> session = pool_.take(address());
    const quint64 before = session->roundTrips();
    ASSERT_TRUE(session->transaction(QStringLiteral("BEGIN")));
    save(*session, 0, "ONE");
    EXPECT_FALSE(hasCurrency("ONE")); // within the transaction
    ASSERT_TRUE(session->transaction(QStringLiteral("COMMIT")));
    EXPECT_EQ(session->roundTrips() - before, 2u);
    EXPECT_TRUE(hasCurrency("ONE"));

    // A transaction that runs nothing costs nothing.
    for (const char* end : {"COMMIT", "ROLLBACK"}) {
        ASSERT_TRUE(session->transaction(QStringLiteral("BEGIN")));
        EXPECT_TRUE(session->transaction(QString::fromLatin1(end)));
    }
    EXPECT_EQ(session->roundTrips() - before, 2u);

    // A savepoint first: the BEGIN goes before it, and the rollback to it keeps what came before.
    ASSERT_TRUE(session->transaction(QStringLiteral("BEGIN")));
    session->savepoint(QStringLiteral("SAVEPOINT zem_operation_save"));
    save(*session, 0, "TWO");
    session->savepoint(QStringLiteral("ROLLBACK TO SAVEPOINT zem_operation_save"));
    save(*session, 0, "SIX");
    ASSERT_TRUE(session->transaction(QStringLiteral("COMMIT")));
    EXPECT_FALSE(hasCurrency("TWO"));
    EXPECT_TRUE(hasCurrency("SIX"));

    // A first call that fails leaves the transaction begun, for the unit to roll back.
    ASSERT_TRUE(session->transaction(QStringLiteral("BEGIN")));
    save(*session, 0, "TEN");
    ASSERT_TRUE(session->transaction(QStringLiteral("COMMIT")));
    ASSERT_TRUE(session->transaction(QStringLiteral("BEGIN")));
    EXPECT_THROW(save(*session, 0, "TEN"), zdb::Error); // the name is taken
    EXPECT_TRUE(session->transaction(QStringLiteral("ROLLBACK")));
    pool_.giveBack(std::move(session));
}

TEST_F(ClientPoolTest, AUnitTakesTheSessionAnotherGaveBackWithoutLoggingOnAgain)
{
    EXPECT_EQ(isAdmin(*unit(address())), 1);
    ASSERT_EQ(pool_.idle(), 1);
    const qint64 derived = zdb::passwordIterationsRun(); // the server's logons, in this process
    {
        auto conn = unit(address());
        EXPECT_EQ(pool_.idle(), 0);
        EXPECT_EQ(isAdmin(*conn), 1);
    }
    EXPECT_EQ(pool_.idle(), 1);
    // On another thread too: a session kept between units belongs to none.
    std::unique_ptr<QThread> other(QThread::create([&] { EXPECT_EQ(isAdmin(*unit(address())), 1); }));
    other->start();
    other->wait();
    EXPECT_EQ(zdb::passwordIterationsRun(), derived);
    EXPECT_EQ(pool_.idle(), 1);

    // Another password is not the same logon: it logs on, and a wrong one is refused.
    try {
        unit(address(kClerk, QStringLiteral("wrong")));
        ADD_FAILURE() << "a wrong password was lent a session";
    } catch (const zdb::Error& e) {
        EXPECT_EQ(e.kind(), zdb::Error::Kind::AuthFailed);
    }
    EXPECT_EQ(pool_.idle(), 1);
}

TEST_F(ClientPoolTest, ASessionGivenBackHoldsNoTransactionSavepointOrLock)
{
    // A unit that leaves everything open, asked for on the session itself so that no polite
    // rollback of the client's ends it first.
    std::unique_ptr<oledb::ServerClient> session = pool_.take(address());
    zdb::Call lock(*owner_, {QStringLiteral("pool-lock")});
    session->call(*zdb::findProcedure(u"bp_applock"), lock, notes_);
    ASSERT_EQ(lock.returnValue().value_or(-1), 0);
    ASSERT_TRUE(session->transaction(QStringLiteral("BEGIN")));
    session->savepoint(QStringLiteral("SAVEPOINT zem_operation_save"));
    save(*session, 0, "LEFT");
    EXPECT_LT(lockFree(QStringLiteral("pool-lock")), 0);
    pool_.giveBack(std::move(session));

    ASSERT_EQ(pool_.idle(), 1);
    EXPECT_FALSE(hasCurrency("LEFT"));
    EXPECT_EQ(lockFree(QStringLiteral("pool-lock")), 0);
    session = pool_.take(address());
    try {
        session->savepoint(QStringLiteral("RELEASE SAVEPOINT zem_operation_save"));
        ADD_FAILURE() << "the session kept its transaction";
    } catch (const zdb::Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("A savepoint needs a transaction."));
    }
    EXPECT_FALSE(session->transaction(QStringLiteral("COMMIT")));
    pool_.giveBack(std::move(session));
}

TEST_F(ClientPoolTest, ASessionWhoseServerWentIsDroppedNotLent)
{
    EXPECT_EQ(isAdmin(*unit(address())), 1);
    ASSERT_EQ(pool_.idle(), 1);
    const quint16 port = server_->port();
    server_.reset();
    server_ = std::make_unique<zservertest::TestServer>(*db_, port);
    const qint64 derived = zdb::passwordIterationsRun();
    {
        auto conn = unit(address());
        EXPECT_EQ(pool_.idle(), 0);
        EXPECT_EQ(isAdmin(*conn), 1); // on a new session: no loss to recover from
    }
    EXPECT_GT(zdb::passwordIterationsRun(), derived);
    EXPECT_EQ(pool_.idle(), 1);
}

TEST_F(ClientPoolTest, AChangedPasswordOrARemovedUserEndsThePooledSessionsAtTheirNextUse)
{
    struct Case {
        const char* what;
        const char* user;
        std::function<void(zdb::Connection&, const QString&)> change;
    };
    const Case cases[] = {
        {"password changed", "zpoolmoved",
         [](zdb::Connection& owner, const QString& user) {
             zdbtest::callProcedure(owner, "sp_password", {QVariant(), "another-7315", user});
         }},
        {"user removed", "zpoolgone",
         [](zdb::Connection& owner, const QString& user) { zdbtest::callProcedure(owner, "bp_user_drop", {user}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString user = QString::fromLatin1(c.user);
        addUser(user);
        EXPECT_EQ(isAdmin(*unit(address(user))), 1);
        ASSERT_EQ(pool_.idle(), 1);
        c.change(*owner_, user);
        {
            auto conn = unit(address(user));
            try {
                isAdmin(*conn);
                ADD_FAILURE() << "the pooled session served on";
            } catch (const zdb::Error& e) {
                EXPECT_EQ(e.kind(), zdb::Error::Kind::AuthFailed);
                EXPECT_EQ(e.text(), QStringLiteral("Login failed for user '%1'.").arg(user));
            }
        }
        EXPECT_EQ(pool_.idle(), 0);
        EXPECT_THROW(unit(address(user)), zdb::Error);
    }
    // The others' sessions serve on.
    EXPECT_EQ(isAdmin(*unit(address())), 1);
}

} // namespace
