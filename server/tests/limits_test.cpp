// The book server's limits: what one client (a careless clerk, a stranger on the network, a
// script) can make the server hold, and that it is told, timely and clearly, when it asks for more.

#include "database/error.h"
#include "database/libpq.h"
#include "database/tests/testdb.h"
#include "platform/oledb/wire.h"
#include "server/logonguard.h"
#include "server/ownerpool.h"
#include "server/tests/testserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QSslSocket>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>
#include <unistd.h>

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
    // Three attempts under way at once: a fourth from that client waits for them, and is refused
    // when they fail, even with the right password. Her name from elsewhere, and another name from
    // there, are not locked out.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(guard.attempt(a, "anna", t0));
    EXPECT_FALSE(guard.attempt(a, "ANNA", t0, 0ms));
    std::thread answers([&] {
        for (int i = 0; i < 3; ++i)
            guard.failed(a, "anna", t0);
    });
    EXPECT_FALSE(guard.attempt(a, "anna", t0, 60s));
    answers.join();
    EXPECT_TRUE(guard.attempt(b, "anna", t0, 0ms));
    guard.succeeded(b, "anna");
    EXPECT_TRUE(guard.attempt(a, "vera", t0, 0ms));
    guard.succeeded(a, "vera");
    // Every loopback address is this machine, and an IPv6 network counts by its prefix.
    const QHostAddress loop2(QStringLiteral("127.0.0.2")), v6a(QStringLiteral("2001:db8::1")),
        v6b(QStringLiteral("2001:db8::ffff:2")), v6c(QStringLiteral("2001:db8:0:1::1"));
    EXPECT_EQ(zserver::clientOf(loop2), zserver::clientOf(QHostAddress::LocalHost));
    EXPECT_EQ(zserver::clientOf(QHostAddress::LocalHostIPv6), zserver::clientOf(QHostAddress::LocalHost));
    EXPECT_EQ(zserver::clientOf(v6a), zserver::clientOf(v6b));
    EXPECT_NE(zserver::clientOf(v6a), zserver::clientOf(v6c));
    EXPECT_FALSE(guard.attempt(loop2, "anna", t0, 0ms) && guard.attempt(QHostAddress::LocalHost, "anna", t0, 0ms)
                 && guard.attempt(QHostAddress::LocalHost, "anna", t0, 0ms)
                 && guard.attempt(QHostAddress::LocalHost, "anna", t0, 0ms));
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
    EXPECT_GE(guard.remembered(), 50u);
    EXPECT_TRUE(guard.attempt(a, "anna", t0 + 61s));
    // anna from a, with boris's three under way from b and anna's from this machine
    EXPECT_EQ(guard.remembered(), 3u);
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
        if (!connected_ || (!frame.isEmpty() && !wire::send(socket_, frame))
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
    // Sends without reading the answer; answer() reads it later.
    bool put(const QByteArray& frame) { return connected_ && wire::send(socket_, frame); }
    QString answer() { return ask(QByteArray()); }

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

// The growth of this process's (and so the in-process server's) peak resident memory since it
// was made: the kernel's peak is reset first, so what earlier tests took does not hide it.
class PeakMemory {
public:
    PeakMemory()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        resettable_ = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        base_ = resettable_ ? field("VmRSS:") : field("VmHWM:");
    }
    long grownKb() const { return field("VmHWM:") - base_; }
    bool resettable() const { return resettable_; }

private:
    static long field(const char* name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(int(std::strlen(name))).trimmed().split(' ').value(0).toLong();
        return 0;
    }
    bool resettable_ = false;
    long base_ = 0;
};

// This process's resident memory now.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Waits (a minute at most) for the condition.
template <typename F>
bool withinAMinute(F condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.hasExpired(60000))
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A link of plain POSIX sockets, which keeps nothing of what it sends: the memory a test measures
// is the server's.
class Stranger {
public:
    // From `from`, one of loopback's many addresses (127.0.0.1 unless said otherwise).
    explicit Stranger(quint16 port, quint32 from = INADDR_LOOPBACK) : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(from);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
        // A bound on each wait of the test, far beyond what the server takes when it is sound.
        const timeval bound{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Stranger() { ::close(fd_); }
    // Sends the hello and reads its answer.
    bool hello()
    {
        return ask(wire::Writer(wire::Kind::Hello).u32(wire::kMagic).u32(wire::kVersion)) == wire::Kind::Done;
    }
    bool logon(const QString& user, const QString& password)
    {
        return hello() && ask(wire::Writer(wire::Kind::Logon).text("book").text(user).text(password)) == wire::Kind::Done;
    }
    // Sends the message and reads its answer: the answer's kind, none when the link failed.
    std::optional<wire::Kind> ask(const wire::Writer& message) { return ask(message.frame()); }
    std::optional<wire::Kind> ask(const QByteArray& frame)
    {
        if (!connected_ || !put(frame.constData(), frame.size()))
            return std::nullopt;
        char head[4];
        if (::recv(fd_, head, 4, MSG_WAITALL) != 4)
            return std::nullopt;
        QByteArray body(qFromBigEndian<quint32>(head), '\0');
        if (::recv(fd_, body.data(), size_t(body.size()), MSG_WAITALL) != body.size())
            return std::nullopt;
        return wire::Reader(body).kind();
    }
    // Sends the hello and reads nothing.
    bool sayHello()
    {
        const QByteArray frame = wire::Writer(wire::Kind::Hello).u32(wire::kMagic).u32(wire::kVersion).frame();
        return connected_ && put(frame.constData(), frame.size());
    }
    // True when the server closes the link (before the bound of the wait).
    bool closedByServer()
    {
        char byte;
        ssize_t n;
        while ((n = ::recv(fd_, &byte, 1, 0)) > 0) {
        }
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }
    // Sends `bytes` of `data` (again and again); false once the server no longer takes them.
    bool put(const char* data, qint64 bytes, qint64 chunk = 0)
    {
        chunk = chunk > 0 ? chunk : bytes;
        for (qint64 sent = 0; sent < bytes;) {
            const ssize_t n = ::send(fd_, data, size_t(std::min(chunk, bytes - sent)), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

private:
    int fd_;
    bool connected_ = false;
};

// Before a link has logged on, the server takes a message of a few KiB: strangers that begin huge
// logons make it hold nothing, and a clerk logs on meanwhile.
TEST_F(ServerLimits, ALinkNotLoggedOnSendsOnlyAShortMessage)
{
    TestServer server(*db_, settings_);
    const PeakMemory peak;
    std::vector<std::unique_ptr<Stranger>> strangers;
    const QByteArray chunk(1 << 20, 'p');
    for (int i = 0; i < 8; ++i) {
        auto& s = strangers.emplace_back(std::make_unique<Stranger>(server.port()));
        ASSERT_TRUE(s->hello());
        // A Logon of 48 MiB, of which 32 are sent: the server that took it would hold them all.
        QByteArray head(5, '\0');
        qToBigEndian(quint32(48u << 20), head.data());
        head[4] = char(wire::Kind::Logon);
        EXPECT_TRUE(s->put(head.constData(), head.size()));
        EXPECT_FALSE(s->put(chunk.constData(), 32 << 20, chunk.size())) << "the server took the whole logon";
    }
    Raw clerk(server.port());
    EXPECT_TRUE(clerk.logon(kAnna, kPassword));
    EXPECT_EQ(clerk.call("bp_crncy_load"), "done");
    EXPECT_LT(peak.grownKb(), 48 * 1024);
}

// A flood of links that say hello and never log on, from any of loopback's addresses (this machine
// is one client), leaves room for those who log on: the oldest idle link gives way, and a link over
// the quota waits its turn. Those that waited past the logon deadline are told why.
TEST_F(ServerLimits, LinksNotLoggedOnLeaveRoomForThoseWhoLogOn)
{
    settings_.clients = 12;
    settings_.clientsPerAddress = 8; // two not logged on from one client
    settings_.logonTimeoutMs = 120000;
    {
        TestServer server(*db_, settings_);
        std::vector<std::unique_ptr<Stranger>> flood;
        for (quint32 address = 2; address < 12; ++address)
            EXPECT_TRUE(flood.emplace_back(std::make_unique<Stranger>(server.port(), 0x7F000000u + address))->sayHello());
        Raw admin(server.port());
        ASSERT_TRUE(admin.logon(kAnna, kPassword));
        EXPECT_EQ(admin.call("bp_crncy_load"), "done");
        // The flood's oldest links gave way to it.
        EXPECT_TRUE(flood.front()->closedByServer());
    }
    settings_.logonTimeoutMs = 1500;
    settings_.clientsPerAddress = 2;
    TestServer server(*db_, settings_);
    // Two sessions logged on hold the client's places: a third link waits for one, past the
    // deadline, and is told why.
    Raw first(server.port()), second(server.port());
    ASSERT_TRUE(first.logon(kAnna, kPassword) && second.logon(kBoris, kPassword));
    Raw third(server.port());
    EXPECT_TRUE(third.ask(wire::Writer(wire::Kind::Hello).u32(wire::kMagic).u32(wire::kVersion)).contains("no place"));
}

// Thirty-two programs of one machine logging on at once all get in, while a flood of idle links
// from the same machine, each coming straight back when it is closed, holds its places and more
// links wait than the server has places.
TEST_F(ServerLimits, ThirtyTwoProgramsLoggingOnAtOnceAllGetIn)
{
    settings_.clients = 48;
    settings_.logonTimeoutMs = 5000;
    TestServer server(*db_, settings_);
    std::atomic<bool> stop{false};
    std::atomic<int> closed{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < 50; ++i)
        flood.emplace_back([&, i] {
            while (!stop) {
                Stranger idle(server.port(), 0x7F000001u + quint32(i % 10));
                idle.sayHello();
                closed += idle.closedByServer();
            }
        });
    // The flood holds the places, and its first links have given way and come back.
    ASSERT_TRUE(withinAMinute([&] { return closed >= 20; }));
    std::atomic<int> in{0};
    std::vector<std::thread> programs;
    for (int i = 0; i < 32; ++i)
        programs.emplace_back([&, i] {
            Raw program(server.port());
            if (program.logon(i % 2 ? kAnna : kBoris, kPassword) && program.call("bp_crncy_load") == "done")
                ++in;
        });
    for (std::thread& t : programs)
        t.join();
    EXPECT_EQ(in, 32);
    stop = true;
    for (std::thread& t : flood)
        t.join();
}

// Failed logons lock out that user name from that machine: its other users log on.
TEST_F(ServerLimits, FailedLogonsLockOutOneNameFromOneClientOnly)
{
    settings_.logonFailures = 2;
    TestServer server(*db_, settings_);
    for (const char* wrong : {"wrong", "wrong again"})
        EXPECT_FALSE(Raw(server.port()).logon(kBoris, wrong));
    EXPECT_FALSE(Raw(server.port()).logon(kBoris, kPassword));
    EXPECT_TRUE(Raw(server.port()).logon(kAnna, kPassword));
}

TEST_F(ServerLimits, AMessageBegunBeforeLogonKeepsTheLogonDeadline)
{
    settings_.logonTimeoutMs = 1000;
    TestServer server(*db_, settings_);
    Stranger slow(server.port());
    ASSERT_TRUE(slow.hello());
    QByteArray head(6, '\0');
    qToBigEndian(quint32(100), head.data());
    ASSERT_TRUE(slow.put(head.constData(), head.size()));
    // The rest would have been waited for a minute; the stranger's bound is half of that.
    EXPECT_TRUE(slow.closedByServer());
}

// A session whose user's password changed, or whose user was removed, ends at its next request.
TEST_F(ServerLimits, ASessionEndsOnceItsLogonNoLongerHolds)
{
    TestServer server(*db_, settings_);
    Raw admin(server.port()), boris(server.port());
    ASSERT_TRUE(admin.logon(kAnna, kPassword));
    ASSERT_TRUE(boris.logon(kBoris, kPassword));
    ASSERT_EQ(boris.call("bp_crncy_load"), "done");
    ASSERT_EQ(admin.call("sp_password", {QVariant(), QStringLiteral("new-7315"), kBoris}), "done");
    EXPECT_TRUE(boris.call("bp_crncy_load").contains("Login failed"));
    EXPECT_TRUE(boris.closedByServer());
    Raw again(server.port());
    ASSERT_TRUE(again.logon(kBoris, QStringLiteral("new-7315")));
    ASSERT_EQ(again.begin(), "done");
    ASSERT_EQ(admin.call("bp_user_drop", {kBoris}), "done");
    EXPECT_TRUE(again.call("bp_crncy_load").contains("Login failed"));
    EXPECT_EQ(admin.call("bp_crncy_load"), "done");
}

// A script's statement with more markers than an engine binds is refused before its values are
// read: a value each would cost far more than the message.
TEST_F(ServerLimits, AScriptsValuesAreCountedBeforeTheyAreRead)
{
    TestServer server(*db_, settings_);
    Raw raw(server.port());
    ASSERT_TRUE(raw.logon(kBoris, kPassword));
    const quint32 many = 6u << 20;
    QByteArray frame = wire::Writer(wire::Kind::Script).text(QString(many, u'?')).u32(many).frame();
    frame.append(QByteArray(many, '\0')); // as many nulls, a byte each
    qToBigEndian(quint32(frame.size() - 4), frame.data());
    const PeakMemory peak;
    EXPECT_TRUE(raw.ask(frame).contains("at most 65535 values"));
    frame.clear();
    EXPECT_LT(peak.grownKb(), 100 * 1024); // a value each: 200 MB
    EXPECT_EQ(raw.ask(wire::Writer(wire::Kind::Script).text("SELECT ?").values({1})), "done");
}

// One value larger than the answer limit stops the statement before it is converted.
TEST_F(ServerLimits, AScriptsSingleHugeValueStopsBeforeItIsHeld)
{
    settings_.answerLimit = 1 << 20;
    TestServer server(*db_, settings_);
    Raw raw(server.port());
    ASSERT_TRUE(raw.logon(kBoris, kPassword));
    const PeakMemory peak;
    EXPECT_TRUE(raw.ask(wire::Writer(wire::Kind::Script).text("SELECT repeat('x', 100000000)").values({}))
                    .contains("larger than the book server sends"));
    // The engine's own copies of it (its buffer and its result) are all it takes: a text of it
    // would take twice as much again.
    EXPECT_LT(peak.grownKb(), 260 * 1024);
    EXPECT_EQ(raw.ask(wire::Writer(wire::Kind::Script).text("SELECT 1").values({})), "done");
}

// Sessions that each ask at once for one value far over the answer limit make the server hold
// none of them: the engine refuses the row before it sends it. Statements of every form that can
// be asked still answer, their values bound.
TEST_F(ServerLimits, HugeValuesAskedAtOnceAreRefusedBeforeTheServerReceivesThem)
{
    settings_.answerLimit = 1 << 20;
    TestServer server(*db_, settings_);
    constexpr int kClients = 3;
    std::vector<std::unique_ptr<Raw>> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<Raw>(server.port()));
        ASSERT_TRUE(clients.back()->logon(kBoris, kPassword));
    }
    const QByteArray huge =
        wire::Writer(wire::Kind::Script).text("SELECT 1 AS n, repeat('x', 100000000) AS v").values({}).frame();
    const PeakMemory peak;
    for (auto& client : clients)
        ASSERT_TRUE(client->put(huge));
    for (auto& client : clients)
        EXPECT_TRUE(client->answer().contains("larger than the book server sends (1048576 bytes)"));
    // Received, each would take 100 MB.
    EXPECT_LT(peak.grownKb(), 48 * 1024);
    Raw& raw = *clients.front();
    for (const QString& sql :
         {QStringLiteral("SELECT ? AS a, repeat('y', 500000) AS b ORDER BY 1 -- a note"),
          QStringLiteral("VALUES (?);  "), QStringLiteral("WITH t(x) AS (SELECT ?) SELECT x, x FROM t"),
          QStringLiteral("(SELECT ?) /* brackets */"), QStringLiteral("SELECT ? WHERE '%2' LIKE '%%3'")})
        EXPECT_EQ(raw.ask(wire::Writer(wire::Kind::Script).text(sql).values({7})), "done") << sql.toStdString();
    EXPECT_TRUE(raw.ask(wire::Writer(wire::Kind::Script).text("SELECT 1/0").values({})).contains("division by zero"));
}

// An administrator whom the book lets write runs her SQL as the owner, and her rows are bounded
// as a clerk's are: a huge value asked at once by several of her sessions is refused before the
// server receives it, whether a query or a writing statement returns it, and a write refused so
// keeps nothing. Her statements of every writing form still run.
TEST_F(ServerLimits, AnAdministratorsWritingSqlIsRefusedHugeRowsBeforeTheServerReceivesThem)
{
    settings_.answerLimit = 1 << 20;
    db_->connect()->execDirect("UPDATE sys_params SET num_value = 1 WHERE name = 'SCRIPT_SQL_ADMIN'");
    TestServer server(*db_, settings_);
    const auto script = [](const char* sql, const QVariantList& values = {}) {
        return wire::Writer(wire::Kind::Script).text(sql).values(values).frame();
    };
    const char* huge[] = {
        "SELECT 1 AS n, repeat('x', 100000000) AS v",
        "INSERT INTO currencies (cur_code, cur_short, cur_full) VALUES ('Z1', 'Z1', 'z') "
        "RETURNING repeat(cur_full, 100000000)",
        "WITH d AS (INSERT INTO currencies (cur_code, cur_short, cur_full) VALUES ('Z2', 'Z2', 'z') RETURNING *) "
        "SELECT repeat(cur_full, 100000000) FROM d",
    };
    for (const char* sql : huge) {
        std::vector<std::unique_ptr<Raw>> clients;
        for (int c = 0; c < 3; ++c) {
            clients.push_back(std::make_unique<Raw>(server.port()));
            ASSERT_TRUE(clients.back()->logon(kAnna, kPassword));
        }
        const QByteArray frame = script(sql);
        const PeakMemory peak;
        for (auto& client : clients)
            ASSERT_TRUE(client->put(frame));
        for (auto& client : clients)
            EXPECT_TRUE(client->answer().contains("larger than the book server sends (1048576 bytes)")) << sql;
        // Received, each would take 100 MB.
        EXPECT_LT(peak.grownKb(), 48 * 1024) << sql;
    }
    Raw anna(server.port());
    ASSERT_TRUE(anna.logon(kAnna, kPassword));
    EXPECT_EQ(anna.ask(script("SELECT count(*) FROM currencies WHERE cur_code IN ('Z1', 'Z2') HAVING count(*) = 0")),
              "done");
    const char* forms[] = {
        "INSERT INTO currencies (cur_code, cur_short, cur_full) VALUES (?, 'Z3', 'z') RETURNING cur_code, 'a ? b'",
        "UPDATE currencies SET cur_full = 'y' WHERE cur_code = ?",
        "WITH d AS (DELETE FROM currencies WHERE cur_code = ? RETURNING *) SELECT count(*) FROM d;",
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3) SELECT n, ? FROM r",
        "(SELECT ?) /* brackets */",
        "CREATE TEMPORARY TABLE zem_t AS SELECT ? AS x",
        "SELECT ? AS x INTO TEMPORARY zem_u",
        "UPDATE currencies SET cur_full = $q$ returning ( $q$ WHERE cur_code = ? -- returning",
    };
    for (const char* sql : forms)
        EXPECT_EQ(anna.ask(script(sql, {QStringLiteral("Z3")})), "done") << sql;
    EXPECT_TRUE(anna.ask(script("SELECT 1/0")).contains("division by zero"));
}

// A procedure's answer past the limit fails with a clear error, and is stopped before it is held.
TEST_F(ServerLimits, AProceduresAnswerOverTheLimitFails)
{
    settings_.answerLimit = 1 << 20;
    auto owner = db_->connect();
    const QString huge(5000000, u'N');
    for (int i = 0; i < 10; ++i)
        owner->statement("INSERT INTO currencies (cur_code, cur_short, cur_full) VALUES (?, ?, ?)")
            .run({QStringLiteral("H%1").arg(i), QStringLiteral("H%1").arg(i), huge});
    TestServer server(*db_, settings_);
    Raw anna(server.port()), boris(server.port());
    ASSERT_TRUE(anna.logon(kAnna, kPassword));
    ASSERT_TRUE(boris.logon(kBoris, kPassword));
    const PeakMemory peak;
    EXPECT_TRUE(anna.call("bp_crncy_load").contains("larger than the book server sends (1048576 bytes)"));
    // The engine's rows (50 MB) and the first value over the limit; held whole and sent, they
    // take hundreds.
    EXPECT_LT(peak.grownKb(), 160 * 1024);
    owner->statement("DELETE FROM currencies WHERE cur_code LIKE 'H_'").run({});
    EXPECT_EQ(boris.call("bp_crncy_load"), "done");
    EXPECT_EQ(anna.call("bp_crncy_load"), "done");
}

// The copy of its row versions a client sends back is bounded per user, and what the server keeps
// of it goes when the client's sessions end.
TEST_F(ServerLimits, CopiedVersionNotesAreBoundedAndGoWithTheSession)
{
    TestServer server(*db_, settings_);
    const auto copy = [](quint32 count) {
        wire::Writer w(wire::Kind::Call);
        w.bytes("client-token").text("bp_crncy_load").values({}).bytes("a keeping the server lost").u8(1).u32(count);
        for (quint32 i = 0; i < count; ++i)
            w.text("accounts").i64(i + 1).i64(1);
        return w.frame();
    };
    {
        Raw raw(server.port());
        ASSERT_TRUE(raw.logon(kAnna, kPassword));
        EXPECT_TRUE(raw.ask(copy(zserver::NotesRegistry::kMostPerUser + 1)).contains("at most 500000 row versions"));
        EXPECT_EQ(raw.ask(copy(300000)), "done");
        EXPECT_EQ(server.server().notes().keptFor(kAnna), 300000u);
        // A second client of hers may not add more than her share.
        Raw second(server.port());
        ASSERT_TRUE(second.logon(kAnna, kPassword));
        const QByteArray other = copy(300000).replace("client-token", "other-token!");
        EXPECT_TRUE(second.ask(other).contains("at most 500000 row versions"));
    }
    EXPECT_TRUE(withinAMinute([&] { return server.server().notes().keptFor(kAnna) == 0; }));
    Raw again(server.port());
    ASSERT_TRUE(again.logon(kAnna, kPassword));
    EXPECT_EQ(again.ask(copy(300000)), "done");
}

// A note of the copy names a table whose rows carry versions, or the copy is refused: a huge or
// made-up name is not kept. Clients of one user sending copies at once share the user's cap.
TEST_F(ServerLimits, CopiedNotesNameVersionedTablesAndOneUsersClientsShareTheCap)
{
    TestServer server(*db_, settings_);
    const auto copy = [](const QByteArray& token, const QString& table, quint32 count) {
        wire::Writer w(wire::Kind::Call);
        w.bytes(token).text("bp_crncy_load").values({}).bytes("a keeping the server lost").u8(1).u32(count);
        for (quint32 i = 0; i < count; ++i)
            w.text(table).i64(i + 1).i64(1);
        return w.frame();
    };
    {
        Raw raw(server.port());
        ASSERT_TRUE(raw.logon(kAnna, kPassword));
        const long before = residentKb();
        for (const QString& table : {QString(10'000'000, u'x'), QString(10'000'000, u'y'), QString(10'000'000, u'z'),
                                     QStringLiteral("users"), QString()})
            EXPECT_TRUE(raw.ask(copy("t", table, 1)).contains("names no table")) << table.size();
        EXPECT_EQ(server.server().notes().keptFor(kAnna), 0u);
        // Kept, the three names would take 60 MB more; one message's buffers may stay with the
        // process (about 20 MB), so the bound sits between the two.
        EXPECT_LT(residentKb() - before, 40 * 1024);
    }
    constexpr int kClients = 8;
    constexpr quint32 kEach = zserver::NotesRegistry::kMostPerUser / 2;
    std::atomic<int> ready{0}, accepted{0}, refused{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            const QByteArray frame = copy("client-" + QByteArray::number(c), QStringLiteral("accounts"), kEach);
            Raw raw(server.port());
            const bool on = raw.logon(kAnna, kPassword);
            ++ready;
            withinAMinute([&] { return ready == kClients; });
            if (!on)
                return;
            const QString answer = raw.ask(frame);
            accepted += answer == "done";
            refused += answer.contains("at most 500000 row versions");
            // Held until every client has sent its copy.
            withinAMinute([&] { return accepted + refused == kClients; });
        });
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(accepted.load(), 2);
    EXPECT_EQ(refused.load(), kClients - 2);
}

// A refusal quotes no more of a name than the longest the server knows, and a long name is not
// read whole: clients that send huge names and read nothing make the server hold about one
// message each, not copies of it waiting to be sent.
TEST_F(ServerLimits, ARefusalQuotesNoLongNameAndSessionsHoldAboutTheirMessage)
{
    TestServer server(*db_, settings_);
    constexpr int kClients = 8;
    std::vector<std::unique_ptr<Raw>> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<Raw>(server.port()));
        ASSERT_TRUE(clients.back()->logon(kAnna, kPassword));
    }
    const QString name = QStringLiteral("bp_") + QString(8'000'000, u'n');
    const QByteArray call = wire::Writer(wire::Kind::Call).bytes("t").text(name).values({}).frame();
    const QByteArray savepoint = wire::Writer(wire::Kind::Savepoint).text(name).frame();
    const PeakMemory peak;
    for (int c = 0; c < kClients; ++c)
        ASSERT_TRUE(clients[size_t(c)]->put(c % 2 ? call : savepoint));
    for (int c = 0; c < kClients; ++c) {
        const QString answer = clients[size_t(c)]->answer();
        EXPECT_TRUE(answer.contains(c % 2 ? "Could not find stored procedure 'bp_nnn" : "runs no statement 'bp_nnn"))
            << answer.left(80).toStdString();
        EXPECT_LT(answer.size(), 300);
    }
    // 16 MB a message; with the names quoted back, waiting to be sent, 64 MB a session.
    EXPECT_LT(peak.grownKb(), 260 * 1024);
    EXPECT_EQ(clients.front()->call("bp_crncy_load"), "done");
}

// Sessions that each send a Script text near the message limit at once hold about twice it while
// their statements run (its text for the engine and the client library's copy), not a copy at each
// step; and the memory comes back once they are answered.
TEST_F(ServerLimits, LargeScriptTextsCostTheServerAboutTheirSizeOnce)
{
    settings_.messageLimit = 16u << 20;
    TestServer server(*db_, settings_);
    constexpr int kClients = 8;
    std::vector<std::unique_ptr<Stranger>> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<Stranger>(server.port()));
        ASSERT_TRUE(clients.back()->logon(kBoris, kPassword));
    }
    // 16 MB on the wire (two bytes a character), 8 MB as the engine's text.
    const QString sql = QStringLiteral("SELECT 1 AS n /* ") + QString(8'000'000, u'x') + QStringLiteral(" */");
    const QByteArray script = wire::Writer(wire::Kind::Script).text(sql).values({}).frame();
    ASSERT_LT(script.size(), qsizetype(settings_.messageLimit));
    const long before = residentKb();
    const PeakMemory peak;
    std::vector<std::thread> asking;
    std::atomic<int> answered{0};
    for (auto& client : clients)
        asking.emplace_back([&, c = client.get()] {
            if (c->ask(script) == wire::Kind::Done)
                ++answered;
        });
    for (std::thread& t : asking)
        t.join();
    EXPECT_EQ(answered.load(), kClients);
    // A copy at each step (the message, its text, the statement around it, its UTF-8 form and the
    // client library's) took about 70 MB a session.
    EXPECT_LT(peak.grownKb(), 8 * 40 * 1024);
    clients.clear();
    EXPECT_TRUE(withinAMinute([&] { return residentKb() - before < 48 * 1024; }))
        << "kept " << (residentKb() - before) / 1024 << " MB";
}

// A client that sends request after request and reads no answer makes the server hold no more than
// one request and one answer of it: the session reads nothing more until its answer is taken, and
// gives up on a client that takes nothing.
TEST_F(ServerLimits, AClientThatReadsNothingHasTheServerHoldOneRequestAndAnswer)
{
    TestServer server(*db_, settings_);
    Stranger greedy(server.port());
    ASSERT_TRUE(greedy.logon(kBoris, kPassword));
    const QByteArray answered =
        wire::Writer(wire::Kind::Script).text("SELECT repeat('x', 1000000) FROM generate_series(1, 12)").values({}).frame();
    const QByteArray refused =
        wire::Writer(wire::Kind::Call).bytes("t").text(QString(24'000'000, u'n')).values({}).frame();
    const PeakMemory peak;
    std::thread sender([&] {
        if (greedy.put(answered.constData(), answered.size()))
            for (int i = 0; i < 6 && greedy.put(refused.constData(), refused.size(), 1 << 20); ++i) {
            }
    });
    sender.join(); // once the server has taken everything, or has given up on the client
    // The answer (24 MB) with its rows; the requests, had they been taken, 48 MB each.
    EXPECT_LT(peak.grownKb(), 100 * 1024);
    Raw raw(server.port());
    ASSERT_TRUE(raw.logon(kBoris, kPassword));
    EXPECT_EQ(raw.call("bp_crncy_load"), "done");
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
    settings_.clientsPerAddress = 8; // two of them not logged on
    TestServer server(*db_, settings_);
    // Each link held open past its handshake holds its place; the third waits until the oldest,
    // silent too long, gives way to it.
    std::vector<std::unique_ptr<QSslSocket>> links;
    const auto encrypted = [&] {
        auto& socket = links.emplace_back(std::make_unique<QSslSocket>());
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->connectToHostEncrypted(address.toString(), server.port());
        return socket->waitForEncrypted(30000);
    };
    EXPECT_TRUE(encrypted());
    EXPECT_TRUE(encrypted());
    EXPECT_TRUE(encrypted());
    EXPECT_TRUE(links.front()->state() == QAbstractSocket::UnconnectedState || links.front()->waitForDisconnected(30000));
    EXPECT_EQ(links[1]->state(), QAbstractSocket::ConnectedState);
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
