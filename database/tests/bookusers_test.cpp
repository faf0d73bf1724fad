// The book's own users on both engines: their logon and the rights they act with.

#include "database/error.h"
#include "database/password.h"
#include "database/tests/engine_param.h"

#include <QRandomGenerator>

using namespace zdb;
using zdbtest::callProcedure;

namespace {

QString uniqueName(const char* prefix)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(QRandomGenerator::global()->generate() % 1000000);
}

} // namespace

class BookUsersTest : public zdbtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        admin_ = uniqueName("zadm");
        clerk_ = uniqueName("zclk");
        // The first user of a single-file book administers it; on PostgreSQL the owner says so.
        callProcedure(*conn_, "bp_user_create", {admin_, "7315"});
        if (GetParam() == Engine::PostgreSQL)
            callProcedure(*conn_, "bp_user_include", {admin_, "db_accessadmin"});
        callProcedure(*db_->connectAs(admin_, "7315"), "bp_user_create", {clerk_, "7315"});
    }

    Error::Kind failure(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Error& e) {
            return e.kind();
        }
        return Error::Kind(-1);
    }

    QString admin_, clerk_;
};
ZDB_BOTH_ENGINES(BookUsersTest);

// A wrong password, an unknown name and a user without a password yet each cost what a right
// password costs: the work done tells nobody which names exist.
TEST_P(BookUsersTest, EveryFailedLogonDoesTheWorkOfARightOne)
{
    conn_->statement("INSERT INTO users (name) VALUES (?)").run({QStringLiteral("zmoved")});
    auto work = [&](const QString& user, const QString& password, bool accepted) {
        const qint64 before = passwordIterationsRun();
        if (accepted)
            EXPECT_NO_THROW(conn_->authenticateBookUser(user, password));
        else
            EXPECT_EQ(failure([&] { conn_->authenticateBookUser(user, password); }), Error::Kind::AuthFailed);
        return passwordIterationsRun() - before;
    };
    const qint64 right = work(clerk_, "7315", true);
    EXPECT_EQ(right, zdbtest::kTestPasswordIterations);
    EXPECT_EQ(work(clerk_, "7316", false), right);
    EXPECT_EQ(work(QStringLiteral("znobody"), "7315", false), right);
    EXPECT_EQ(work(QStringLiteral("zmoved"), "", false), right);
}

// Rights follow the user the connection acts for, not the login it was opened with.
TEST_P(BookUsersTest, ProceduresCheckTheBookUserTheConnectionActsFor)
{
    auto clerk = db_->connectAs(clerk_, "7315");
    EXPECT_EQ(clerk->user(), clerk_);
    EXPECT_FALSE(clerk->dialect().isAdmin(*clerk));
    EXPECT_EQ(failure([&] {
                  callProcedure(*clerk, "bp_user_create", {QStringLiteral("zother"), "x"});
              }),
              Error::Kind::Refused);
    auto admin = db_->connectAs(admin_, "7315");
    EXPECT_TRUE(admin->dialect().isAdmin(*admin));
    callProcedure(*admin, "bp_user_include", {clerk_, "db_accessadmin"});
    clerk->setBookUser(clerk_); // what the connection knew of the user goes
    EXPECT_TRUE(clerk->dialect().isAdmin(*clerk));
    EXPECT_EQ(failure([&] {
                  callProcedure(*admin, "bp_user_grant", {QStringLiteral("postgres"), "x"});
              }),
              Error::Kind::Refused);
}
