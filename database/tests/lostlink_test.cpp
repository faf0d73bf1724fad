// A PostgreSQL server that restarts under its clients: a server of the test's own, started from the
// installed binaries in a temporary folder on a free loopback port (never the shared one, which
// other tests use meanwhile). After a restart every client goes on: a read outside a transaction
// is repeated on the link opened again, anything that may have written is not and says so, the
// named locks are taken again or reported lost, and no save is lost or half-written.

#include "database/error.h"
#include "database/registry.h"
#include "database/schema.h"
#include "database/server.h"
#include "database/tests/testdb.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace zdb;

namespace {

const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin");
constexpr const char* kScratchPassword = "zemvik-scratch";

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// A throw-away server: initdb, start, stop and restart. PostgreSQL refuses to run as root, so
// root runs it as the "postgres" user.
class ScratchServer {
public:
    ScratchServer()
    {
        if (!QFileInfo::exists(kPgBin + QStringLiteral("/initdb")))
            return;
        port_ = freeLoopbackPort();
        const QString pwfile = dir_.filePath(QStringLiteral("pwfile"));
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(kScratchPassword);
        f.close();
        if (::getuid() == 0)
            QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), dir_.path()});
        ready_ = run(QStringLiteral("initdb"),
                     {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"),
                      QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                      QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-E"), QStringLiteral("UTF8"),
                      QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-N")})
                 && start();
    }
    ~ScratchServer()
    {
        if (ready_)
            stop();
    }

    bool ready() const { return ready_; }
    ConnectionSettings settings(const QString& database) const
    {
        ConnectionSettings s;
        s.engine = Engine::PostgreSQL;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port_;
        s.database = database;
        s.user = QStringLiteral("postgres");
        s.password = QString::fromLatin1(kScratchPassword);
        return s;
    }

    bool start()
    {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), data(), QStringLiteral("-l"), dir_.filePath(QStringLiteral("server.log")),
                    QStringLiteral("-w"), QStringLiteral("-o"),
                    QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(dir_.path()).arg(port_),
                    QStringLiteral("start")});
    }
    bool stop()
    {
        return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"),
                                              QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    }
    bool restart() { return stop() && start(); }

private:
    QString data() const { return dir_.filePath(QStringLiteral("data")); }
    bool run(const QString& tool, QStringList args) const
    {
        QString program = kPgBin + QLatin1Char('/') + tool;
        if (::getuid() == 0) {
            args.prepend(program);
            args.prepend(QStringLiteral("--"));
            args.prepend(QStringLiteral("postgres"));
            args.prepend(QStringLiteral("-u"));
            program = QStringLiteral("runuser");
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            ADD_FAILURE() << tool.toStdString() << ": " << p.readAll().toStdString();
            return false;
        }
        return true;
    }

    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/zemvik-scratch-pg.XXXXXX")};
    int port_ = 0;
    bool ready_ = false;
};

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
        if (!QFileInfo::exists(kPgBin + QStringLiteral("/initdb")))
            GTEST_SKIP() << "no PostgreSQL 15 binaries to start a server of the test's own";
        server_.emplace();
        ASSERT_TRUE(server_->ready());
        createServerDatabase(server_->settings(QStringLiteral("postgres")), QStringLiteral("book"));
        createSchema(*connect());
    }
    std::unique_ptr<Connection> connect() const { return Connection::open(server_->settings(QStringLiteral("book"))); }

    std::optional<ScratchServer> server_; // started only where the test runs
};

constexpr double kLostLinkDay = 46096; // 15.03.2026

QVariantList operationHeader(qlonglong sum)
{
    QVariantList args(30);
    args[0] = 0;
    args[1] = kLostLinkDay;
    args[2] = sum;
    args[6] = 2;
    return args;
}

// A new operation of two rows, saved as the client saves it: one transaction of several calls.
// Its id, given before the commit, is known even when the commit's outcome is not.
int saveOperation(Connection& conn, qlonglong first, qlonglong second, int* id)
{
    *id = 0;
    if (!conn.begin())
        throw Error(Error::Kind::Engine, QStringLiteral("no transaction"));
    try {
        *id = runCall(conn, "bp_operation_update", operationHeader(first + second)).returnValue().value_or(0);
        int row = 0;
        for (qlonglong sum : {first, second}) {
            QVariantList t(24);
            t[0] = 0;
            t[1] = *id;
            t[2] = 0;
            t[3] = row++;
            t[10] = sum;
            runCall(conn, "bp_trans_update", t);
        }
        runCall(conn, "bp_trans_setdone", {*id});
        if (!conn.commit())
            throw Error(Error::Kind::Engine, QStringLiteral("no commit"));
    } catch (...) {
        conn.rollback();
        throw;
    }
    return *id;
}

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
    constexpr int kClients = 8;
    constexpr int kSavesBetween = 5; // per client, before each restart and after the last
    const int rounds = std::max(1, qEnvironmentVariableIntValue("ZEMVIK_RESTART_ROUNDS"));
    struct Attempt {
        int id;
        qlonglong total;
        bool done; // reported done; otherwise its outcome was not known
    };
    struct Client {
        std::vector<Attempt> attempts;
        std::atomic<int> saved{0};
        QString failure; // an error that is no loss of the link
    };
    std::vector<Client> clients(kClients);
    std::atomic<bool> finished{false};
    std::atomic<int> round{0};
    std::vector<std::atomic<int>> savedInRound(size_t(kClients * (rounds + 1)));

    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            Client& me = clients[size_t(c)];
            std::unique_ptr<Connection> conn;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            for (int i = 0; !finished && std::chrono::steady_clock::now() < deadline; ++i) {
                const qlonglong first = (i + 1) * 100, second = c + 1;
                int id = 0;
                try {
                    if (!conn)
                        conn = connect();
                    const int r = round;
                    saveOperation(*conn, first, second, &id);
                    me.attempts.push_back({id, first + second, true});
                    ++me.saved;
                    ++savedInRound[size_t(r * kClients + c)];
                } catch (const Error& e) {
                    if (id != 0)
                        me.attempts.push_back({id, first + second, false});
                    if (e.kind() == Error::Kind::Lost || e.kind() == Error::Kind::Refused) {
                        // Refused: the first connection while the server is down. Wait a little.
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        continue;
                    }
                    me.failure = e.text();
                    return;
                }
            }
        });
    }
    const auto allSaved = [&](int r) {
        for (int c = 0; c < kClients; ++c)
            if (savedInRound[size_t(r * kClients + c)] < kSavesBetween && clients[size_t(c)].failure.isEmpty())
                return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int r = 0; r <= rounds; ++r) {
        while (!allSaved(r) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (r < rounds) {
            if (!server_->restart())
                break; // told by the server's tool; the clients still stop and are joined
            ++round;
        }
    }
    finished = true;
    for (std::thread& t : threads)
        t.join();

    auto check = connect();
    std::map<int, std::pair<qlonglong, qlonglong>> book; // id: header's sum, rows' sum
    {
        Statement q = check->statement("SELECT o.op_id, o.op_sum, (SELECT sum(t.tr_sum) FROM transactions t "
                                       "WHERE t.op_id = o.op_id) FROM operations o");
        q.run({});
        while (q.next())
            book[int(q.integer(0))] = {q.integer(1), q.integer(2)};
    }
    for (const auto& [id, sums] : book)
        EXPECT_EQ(sums.first, sums.second) << "operation " << id << " is half-written";
    size_t known = 0;
    for (int c = 0; c < kClients; ++c) {
        const Client& me = clients[size_t(c)];
        EXPECT_TRUE(me.failure.isEmpty()) << "client " << c << ": " << me.failure.toStdString();
        for (int r = 0; r <= rounds; ++r)
            EXPECT_GE(savedInRound[size_t(r * kClients + c)], kSavesBetween) << "client " << c << " after restart " << r;
        for (const Attempt& a : me.attempts) {
            const auto it = book.find(a.id);
            if (a.done) {
                ASSERT_NE(it, book.end()) << "a save reported done is lost: operation " << a.id;
                EXPECT_EQ(it->second.first, a.total);
            }
            if (it != book.end()) {
                EXPECT_EQ(it->second.first, a.total);
                ++known;
            }
        }
    }
    EXPECT_EQ(known, book.size()) << "the book holds operations no client saved";
}

} // namespace
