// The book server's limits: what one client (a careless clerk, a stranger on the network, a
// script) can make the server hold, and that it is told, timely and clearly, when it asks for more.

#include "database/error.h"
#include "database/libpq.h"
#include "database/tests/testdb.h"
#include "platform/oledb/wire.h"
#include "server/logonguard.h"
#include "server/ownerpool.h"
#include "server/tests/testserver.h"

#include <QNetworkInterface>
#include <QSslSocket>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

using zservertest::TestServer;
namespace wire = oledb::wire;

namespace {

// --- logon attempts ---------------------------------------------------------------------------

TEST(LogonGuard, AttemptsCountBeforeTheirPasswordIsCheckedAndAgedOnesAreForgotten)
{
    using namespace std::chrono_literals;
    zserver::LogonGuard guard(3, 60s);
    const QHostAddress a(QStringLiteral("192.0.2.1")), b(QStringLiteral("192.0.2.2"));
    const auto t0 = zserver::LogonGuard::Clock::now();
    // Three attempts under way at once: a fourth waits for them, and is refused when they fail,
    // even with the right password, from anywhere.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(guard.attempt(a, "anna", t0));
    EXPECT_FALSE(guard.attempt(b, "ANNA", t0, 0ms));
    std::thread answers([&] {
        for (int i = 0; i < 3; ++i)
            guard.failed(a, "anna", t0);
    });
    EXPECT_FALSE(guard.attempt(b, "anna", t0, 60s));
    answers.join();
    // Logons of one user at once that succeed let the next go on.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(guard.attempt(b, "boris", t0));
    std::thread logons([&] { guard.succeeded(b, "boris"); });
    EXPECT_TRUE(guard.attempt(b, "boris", t0, 60s));
    logons.join();
    // Huge names are kept short, and every aged name and address is forgotten at the next attempt.
    for (int i = 0; i < 50; ++i) {
        const QHostAddress from(quint32(0x0A000000 + i));
        const QString name = QString::number(i) + QString(100000, u'x');
        ASSERT_TRUE(guard.attempt(from, name, t0));
        guard.failed(from, name, t0);
    }
    EXPECT_GE(guard.remembered(), 100u);
    EXPECT_TRUE(guard.attempt(a, "anna", t0 + 61s));
    EXPECT_EQ(guard.remembered(), 4u); // anna from a, with boris's three under way from b
}

// --- a server on a test book ------------------------------------------------------------------

// One raw link to the server: a client that sends what it likes and waits for each answer.
class Raw {
public:
    explicit Raw(quint16 port)
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        connected_ = socket_.waitForConnected(5000);
    }
    bool hello() { return ask(wire::Writer(wire::Kind::Hello).u32(wire::kMagic).u32(wire::kVersion)) == "done"; }
    bool logon(const QString& user, const QString& password)
    {
        return hello() && ask(wire::Writer(wire::Kind::Logon).text("book").text(user).text(password)) == "done";
    }
    // "done", the failure's text, or "closed".
    QString ask(const wire::Writer& w) { return ask(w.frame()); }
    QString ask(const QByteArray& frame)
    {
        QByteArray payload;
        if (!connected_ || !wire::send(socket_, frame)
            || wire::receive(socket_, payload, wire::kDefaultLimit, 60000) != wire::ReadResult::Message)
            return QStringLiteral("closed");
        wire::Reader answer(payload);
        if (answer.kind() == wire::Kind::Done)
            return QStringLiteral("done");
        answer.u8();
        return answer.text();
    }
    // Waits (a minute at most) for the server to close the link.
    bool closedByServer()
    {
        QByteArray payload;
        return wire::receive(socket_, payload, wire::kDefaultLimit, 60000) == wire::ReadResult::Closed;
    }
    QString call(const QString& procedure, const QVariantList& args = {})
    {
        return ask(wire::Writer(wire::Kind::Call).bytes("t").text(procedure).values(args));
    }
    QString begin() { return ask(wire::Writer(wire::Kind::Transaction).text("BEGIN")); }

private:
    QTcpSocket socket_;
    bool connected_ = false;
};

class ServerLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zdbtest::postgresAvailable())
            GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
        db_ = std::make_unique<zdbtest::TestDatabase>(zdb::Engine::PostgreSQL);
        auto owner = db_->connect();
        for (const QString& user : {kAnna, kBoris})
            zdbtest::callProcedure(*owner, "bp_user_create", {user, kPassword});
        zdbtest::callProcedure(*owner, "bp_user_include", {kAnna, "db_accessadmin"});
        // Boris sees every folder: a clerk from whom rights hide documents runs no script SQL.
        zdbtest::callProcedure(*owner, "bp_acl_setflag", {kBoris, 0, 0, 0x1, 0});
        settings_ = TestServer::settingsFor(*db_);
    }

    static inline const QString kAnna = QStringLiteral("zlimanna");
    static inline const QString kBoris = QStringLiteral("zlimboris");
    static inline const QString kPassword = QStringLiteral("7315-limits");

    std::unique_ptr<zdbtest::TestDatabase> db_;
    zserver::Settings settings_;
};

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A call's arguments are read only for a procedure that exists and only as many as it takes: a
// message of many tiny values costs the server about its bytes, not a value each.
TEST_F(ServerLimits, ACallsArgumentsCostNoMoreThanTheirBytes)
{
    TestServer server(*db_, settings_);
    Raw raw(server.port());
    ASSERT_TRUE(raw.logon(kAnna, kPassword));
    const quint32 many = 24u << 20;
    const auto call = [&](const QString& procedure) {
        QByteArray frame = wire::Writer(wire::Kind::Call).bytes("t").text(procedure).u32(many).frame();
        frame.append(QByteArray(many, '\0')); // as many nulls, a byte each
        qToBigEndian(quint32(frame.size() - 4), frame.data());
        return raw.ask(frame);
    };
    const long before = peakKilobytes();
    EXPECT_TRUE(call("bp_no_such_procedure").contains("Could not find stored procedure"));
    EXPECT_TRUE(call("bp_crncy_load").contains("takes 0 arguments"));
    // A value each would have taken hundreds of megabytes.
    EXPECT_LT(peakKilobytes() - before, 150 * 1024);
    EXPECT_EQ(raw.call("bp_crncy_load"), "done");
}

// A script's statement whose rows grow past the answer limit fails alone, with a clear error; the
// session and everyone else's go on.
TEST_F(ServerLimits, AScriptsAnswerOverTheLimitFailsThatStatementOnly)
{
    settings_.answerLimit = 1 << 20;
    TestServer server(*db_, settings_);
    Raw raw(server.port());
    ASSERT_TRUE(raw.logon(kBoris, kPassword));
    const auto script = [&](const QString& sql) {
        return raw.ask(wire::Writer(wire::Kind::Script).text(sql).values({}));
    };
    EXPECT_TRUE(script("SELECT repeat('x', 100000) FROM generate_series(1, 2000)")
                    .contains("larger than the book server sends (1048576 bytes)"));
    EXPECT_EQ(script("SELECT repeat('x', 100000) FROM generate_series(1, 5)"), "done");
    // More values than the text has markers for are not read.
    EXPECT_TRUE(raw.ask(wire::Writer(wire::Kind::Script).text("SELECT ?").values({1, 2, 3})).contains("cannot be read"));
}

// A link that never logs on is closed at the logon deadline.
TEST_F(ServerLimits, LinksThatDoNotLogOnAreClosed)
{
    settings_.logonTimeoutMs = 1000;
    TestServer server(*db_, settings_);
    Raw quiet(server.port());
    ASSERT_TRUE(quiet.hello());
    EXPECT_TRUE(quiet.closedByServer());
    Raw later(server.port());
    EXPECT_TRUE(later.logon(kBoris, kPassword));
}

// One address off this machine takes no more than its share of the sessions: the server listens on
// an address of this machine's network (with TLS, as it must there).
TEST_F(ServerLimits, OneAddressOffThisMachineIsCapped)
{
    QHostAddress address;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            address = a;
    if (address.isNull())
        GTEST_SKIP() << "this machine has no address off loopback";
    settings_.listen = address;
    settings_.certificate = QStringLiteral(ZEM_SERVER_TEST_DIR "/tls-test.crt");
    settings_.key = QStringLiteral(ZEM_SERVER_TEST_DIR "/tls-test.key");
    settings_.clientsPerAddress = 2;
    TestServer server(*db_, settings_);
    // Each link held open past its handshake holds its place; the third is closed before its own.
    std::vector<std::unique_ptr<QSslSocket>> links;
    const auto encrypted = [&] {
        auto& socket = links.emplace_back(std::make_unique<QSslSocket>());
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->connectToHostEncrypted(address.toString(), server.port());
        return socket->waitForEncrypted(30000);
    };
    EXPECT_TRUE(encrypted());
    EXPECT_TRUE(encrypted());
    EXPECT_FALSE(encrypted());
}

// A transaction left open without a word is rolled back and its session closed; the connection it
// held serves others again.
TEST_F(ServerLimits, ATransactionLeftIdleIsEndedAndItsConnectionFreed)
{
    settings_.pool = 1;
    settings_.idleTransactionMs = 1000;
    TestServer server(*db_, settings_);
    Raw idle(server.port());
    ASSERT_TRUE(idle.logon(kAnna, kPassword));
    ASSERT_EQ(idle.begin(), "done");
    EXPECT_TRUE(idle.closedByServer());
    Raw next(server.port());
    ASSERT_TRUE(next.logon(kBoris, kPassword));
    EXPECT_EQ(next.call("bp_crncy_load"), "done");
}

// Sessions that hold connections (open transactions, editors' named locks) make a borrower wait a
// bounded time and then tell it why; one user holds no more than her share.
TEST_F(ServerLimits, ABorrowerIsToldTimelyWhyNoConnectionCameAndEachUserHasAShare)
{
    settings_.pool = 2;
    settings_.userShare = 1;
    settings_.borrowWaitMs = 300;
    TestServer server(*db_, settings_);
    Raw editor(server.port()), anna(server.port()), boris(server.port()), boris2(server.port());
    ASSERT_TRUE(editor.logon(kAnna, kPassword));
    ASSERT_TRUE(anna.logon(kAnna, kPassword));
    ASSERT_TRUE(boris.logon(kBoris, kPassword));
    ASSERT_TRUE(boris2.logon(kBoris, kPassword));
    ASSERT_EQ(editor.call("bp_applock", {"op_1"}), "done");
    EXPECT_TRUE(anna.call("bp_crncy_load").contains(QStringLiteral("'%1' already holds 1").arg(kAnna)));
    ASSERT_EQ(boris.begin(), "done");
    EXPECT_TRUE(boris2.call("bp_crncy_load").contains("already holds 1"));
    ASSERT_EQ(editor.call("bp_appunlock", {"op_1"}), "done");
    EXPECT_EQ(anna.call("bp_crncy_load"), "done");
}

TEST_F(ServerLimits, APoolWithEveryConnectionHeldNamesTheCause)
{
    zserver::OwnerPool pool(db_->settings(), {1, 1, std::chrono::milliseconds(200)});
    auto held = pool.borrow(kAnna);
    try {
        pool.borrow(kBoris);
        FAIL() << "a connection was lent past the pool";
    } catch (const zdb::Error& e) {
        EXPECT_TRUE(e.text().contains("All 1 of the book server's connections")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("named locks"));
    }
    pool.giveBack(std::move(held));
    EXPECT_NO_THROW(pool.giveBack(pool.borrow(kBoris)));
}

// A connection that a server restart left half-way through a commit's pipeline runs nothing more:
// the pool drops it, and the next borrower gets a sound one.
TEST_F(ServerLimits, APoolDropsAConnectionLeftInAPipeline)
{
    zserver::OwnerPool pool(db_->settings(), {1, 1, std::chrono::milliseconds(5000)});
    auto conn = pool.borrow();
    auto* pg = static_cast<PGconn*>(conn->nativeHandle());
    ASSERT_TRUE(zdb::libpq().PQenterPipelineMode(pg));
    ASSERT_TRUE(zdb::libpq().PQsendQueryParams(pg, "SELECT 1", 0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(conn->lost());
    pool.giveBack(std::move(conn));
    conn = pool.borrow();
    zdb::Statement q = conn->statement("SELECT 40 + 2");
    q.run({});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 42);
    pool.giveBack(std::move(conn));
}

} // namespace
