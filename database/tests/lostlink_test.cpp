// A PostgreSQL server that restarts under its clients: a server of the test's own, started from the
// installed binaries in a temporary folder on a free loopback port (never the shared one, which
// other tests use meanwhile). After a restart every client goes on: a read outside a transaction
// is repeated on the link opened again, anything that may have written is not and says so, the
// named locks are taken again or reported lost, and no save is lost or half-written.

#include "database/error.h"
#include "database/registry.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/tests/restartwriters.h"
#include "database/tests/scratchpg.h"
#include "database/tests/testdb.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace zdb;
using zdbtest::operationHeader;
using zdbtest::saveOperation;
using zdbtest::ScratchServer;

namespace {

Call runCall(Connection& conn, const char* name, QVariantList args = {})
{
    return zdbtest::callProcedure(conn, name, std::move(args));
}

// The SQL state of the Lost error the call throws; empty when it throws none.
QString lostState(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Lost) << e.text().toStdString();
        return e.sqlState();
    }
    return {};
}

class LostLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each restart takes seconds: the slow group runs these (ctest -C slow -L slow), which
        // names the restarts the writers go through.
        if (qEnvironmentVariableIsEmpty("ZEMVIK_RESTART_ROUNDS"))
            GTEST_SKIP() << "restarts a server of its own: run in the slow group";
        if (!ScratchServer::available())
            GTEST_SKIP() << "no PostgreSQL 15 binaries to start a server of the test's own";
        server_.emplace();
        ASSERT_TRUE(server_->ready());
        createServerDatabase(server_->settings(QStringLiteral("postgres")), QStringLiteral("book"));
        createSchema(*connect());
    }
    std::unique_ptr<Connection> connect() const { return Connection::open(server_->settings(QStringLiteral("book"))); }

    std::optional<ScratchServer> server_; // started only where the test runs
};

TEST_F(LostLinkTest, CallsAfterARestartGoOnOrSayWhatBecameOfThem)
{
    auto conn = connect();
    auto other = connect();
    ASSERT_EQ(runCall(*conn, "bp_applock", {QStringLiteral("op_1")}).returnValue(), 0);
    ASSERT_EQ(runCall(*conn, "bp_applock", {QStringLiteral("op_2")}).returnValue(), 0);
    ASSERT_EQ(runCall(*conn, "bp_appunlock", {QStringLiteral("op_2")}).returnValue(), 0);

    // A read outside a transaction is repeated on the link opened again; the lock held before
    // the loss is held again, the one released is not.
    ASSERT_TRUE(server_->restart());
    EXPECT_EQ(lostState([&] { EXPECT_EQ(runCall(*conn, "bp_user_isadmin").returnValue(), 1); }), QString());
    other = connect();
    EXPECT_EQ(runCall(*other, "bp_applock", {QStringLiteral("op_1")}).returnValue(), -1);
    EXPECT_EQ(runCall(*other, "bp_applock", {QStringLiteral("op_2")}).returnValue(), 0);

    // A writing procedure of its own meets the loss at its begin, before it wrote: it goes on.
    ASSERT_TRUE(server_->restart());
    EXPECT_EQ(runCall(*conn, "bp_applock", {QStringLiteral("op_3")}).returnValue(), 0);

    // Inside a transaction nothing is repeated, a read no more than a write: the transaction's
    // work went with the link, and no commit may follow as if it had not.
    int saved = 0;
    saveOperation(*conn, 100, 200, &saved);
    for (const char* next : {"bp_operation_load", "bp_trans_setdone"}) {
        ASSERT_TRUE(conn->begin());
        runCall(*conn, "bp_trans_setdone", {saved});
        ASSERT_TRUE(server_->restart());
        EXPECT_EQ(lostState([&] { runCall(*conn, next, {saved}); }), QLatin1String(kNotRepeatedSqlState)) << next;
        EXPECT_FALSE(conn->inTransaction());
        EXPECT_FALSE(conn->commit());
    }

    // A commit cut off is not repeated either, and says so; here the server never committed.
    int cut = 0;
    ASSERT_TRUE(conn->begin());
    cut = runCall(*conn, "bp_operation_update", operationHeader(700)).returnValue().value_or(0);
    {
        Statement pid = conn->statement("SELECT pg_backend_pid()");
        pid.run({});
        ASSERT_TRUE(pid.next());
        auto killer = connect();
        killer->statement("SELECT pg_terminate_backend(?, 10000)").run({pid.integer(0)});
    }
    EXPECT_EQ(lostState([&] { conn->commit(); }), QLatin1String(kNotRepeatedSqlState));
    {
        Statement q = conn->statement("SELECT count(*) FROM operations WHERE op_id = ?");
        q.run({cut});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 0);
    }

    // A lock another session took while the link was down is reported lost, once.
    other = connect();
    ASSERT_TRUE(server_->restart());
    other = connect();
    ASSERT_EQ(runCall(*other, "bp_applock", {QStringLiteral("op_3")}).returnValue(), 0);
    try {
        runCall(*conn, "bp_user_isadmin");
        ADD_FAILURE() << "the lost lock went unreported";
    } catch (const Error& e) {
        EXPECT_EQ(e.sqlState(), QLatin1String(kLocksLostSqlState));
        EXPECT_EQ(e.text(), QStringLiteral("op_3"));
    }
    EXPECT_EQ(runCall(*conn, "bp_user_isadmin").returnValue(), 1);
    EXPECT_EQ(runCall(*conn, "bp_appunlock", {QStringLiteral("op_3")}).returnValue(), -999);

    // A connection kept for its locks alone, which runs no call, is renewed when checked.
    other.reset();
    conn->checkLink(); // sound: nothing to do
    ASSERT_TRUE(server_->restart());
    conn->checkLink();
    other = connect();
    EXPECT_EQ(runCall(*other, "bp_applock", {QStringLiteral("op_1")}).returnValue(), -1);

    // While the server is down each call says so; once it is back they go on. A transaction is
    // begun on a link opened again.
    ASSERT_TRUE(server_->stop());
    EXPECT_EQ(lostState([&] { runCall(*conn, "bp_user_isadmin"); }), QLatin1String(kServerDownSqlState));
    EXPECT_EQ(lostState([&] { conn->begin(); }), QLatin1String(kServerDownSqlState));
    ASSERT_TRUE(server_->start());
    int later = 0;
    EXPECT_GT(saveOperation(*conn, 5, 6, &later), saved);
}

// The restart in the middle of eight clients saving operations, as an office would: every save
// reported done is in the book whole, a save whose commit was cut off is whole or absent, no
// operation is half-written, and every client goes on saving after each restart.
// ZEMVIK_RESTART_ROUNDS sets the restarts.
TEST_F(LostLinkTest, EightWritersGoOnThroughRestartsAndNothingIsHalfWritten)
{
    zdbtest::writersGoOnThroughRestarts(
        *server_, 8, [&] { return connect(); }, [&] { return connect(); });
}

} // namespace
