// Faults under the book server: a client process killed while it saves, the server process killed
// and started again, and the database dropping the server's connections as a restart does.
// Nothing is half-written, nothing stays held, and clients go on after at most one clear error.
//
// A few kills run with the other tests; the slow group (ctest -C slow -L slow) sets
// ZEMVIK_FAULT_ROUNDS for many more. The kill test prints its random seed; ZEMVIK_FAULT_SEED
// repeats it.

#include "database/error.h"
#include "database/tests/testdb.h"
#include "platform/oledb/command.h"
#include "platform/oledb/provider.h"
#include "server/tests/testserver.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

using zservertest::TestServer;
using namespace std::chrono;

namespace {

int faultRounds()
{
    const int n = qEnvironmentVariableIntValue("ZEMVIK_FAULT_ROUNDS");
    return n > 0 ? n : 3;
}

// True once `done` holds, false when it did not within a minute (a bound that only catches a hang).
bool withinAMinute(const std::function<bool()>& done)
{
    for (const auto until = steady_clock::now() + 60s; steady_clock::now() < until;) {
        if (done())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

class ServerFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zdbtest::postgresAvailable())
            GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
        db_ = std::make_unique<zdbtest::TestDatabase>(zdb::Engine::PostgreSQL);
        auto owner = db_->connect();
        zdbtest::callProcedure(*owner, "bp_user_create", {kUser, kPassword});
        zdbtest::callProcedure(*owner, "bp_user_include", {kUser, "db_accessadmin"});
        server_ = zdb::Connection::open(zdbtest::postgresServer());
    }

    static QString link(quint16 port)
    {
        return QStringLiteral("Provider=Zemvik Server;Host=127.0.0.1;Port=%1;Book=book;User ID=%2;Password=%3")
            .arg(port)
            .arg(kUser, kPassword);
    }

    static std::pair<HRESULT, QString> save(oledb::Session& session, const QString& name)
    {
        try {
            oledb::Command cmd(session, QStringLiteral("{? = call bp_crncy_update} ?,?,?,?,?,?,?,?"));
            cmd.SetI4(2, 0);
            cmd.SetNull(3);
            cmd.SetWStr(4, name, 64);
            cmd.SetWStr(5, name + QStringLiteral(" (fault)"), 256);
            cmd.SetNull(6);
            cmd.SetI4(7, 1);
            cmd.SetI4(8, 0);
            cmd.SetNull(9);
            cmd.ExecuteMultiple();
            return {S_OK, {}};
        } catch (const oledb::Exception& e) {
            return {e.hr(), e.description()};
        }
    }

    static int lock(oledb::Session& session, const QString& name)
    {
        oledb::Command cmd(session, QStringLiteral("{? = call bp_applock} ?"));
        cmd.SetOutputI4(1, -1);
        cmd.SetWStr(2, name, 512);
        cmd.Execute();
        return cmd.GetOutputI4(1);
    }

    std::set<QString> currencies()
    {
        auto conn = db_->connect();
        zdb::Statement q = conn->statement("SELECT cur_short FROM currencies");
        q.run({});
        std::set<QString> out;
        while (q.next())
            out.insert(q.text(0));
        return out;
    }

    // What the book's database still holds for sessions gone: connections of anyone but the
    // test's own (which it opens afresh each time), open transactions and advisory locks.
    qint64 onTheBook(const char* what)
    {
        zdb::Statement q = server_->scriptStatement(QString::fromLatin1(what));
        q.run({db_->settings().database});
        return q.next() ? q.integer(0) : -1;
    }
    bool nothingHeld()
    {
        return onTheBook("SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND state LIKE 'idle in transaction%'")
                   == 0
               && onTheBook("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                            "WHERE d.datname = ? AND l.locktype = 'advisory'")
                      == 0;
    }

    static inline const QString kUser = QStringLiteral("zfaults");
    static inline const QString kPassword = QStringLiteral("7315-faults");
    std::unique_ptr<zdbtest::TestDatabase> db_;
    std::unique_ptr<zdb::Connection> server_; // to the server's own database, to watch the book's
};

// A client process saves three currencies per transaction under a named lock and is killed at a
// random moment, mostly in the middle of a transaction: every save it reported is there, no
// transaction is there in part, its lock and transaction are let go, and another client goes on.
TEST_F(ServerFaults, AClientKilledMidSaveLeavesNothingHalfWrittenOrHeld)
{
    TestServer server(*db_);
    bool fixed = false;
    const unsigned seed = qEnvironmentVariable("ZEMVIK_FAULT_SEED").toUInt(&fixed);
    const unsigned used = fixed ? seed : std::random_device{}();
    std::cout << "ZEMVIK_FAULT_SEED=" << used << "\n";
    std::mt19937 random(used);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEMVIK_TEST_LINK"), link(server.port()));

    std::set<int> reported;
    for (int round = 0; round < faultRounds(); ++round) {
        const auto delay = milliseconds(std::uniform_int_distribution<int>(0, 300)(random));
        SCOPED_TRACE(testing::Message() << "round " << round << ", killed " << delay.count()
                                        << " ms after its first save");
        // The lock of the round before, which the other client below took, goes with its session.
        ASSERT_TRUE(withinAMinute([&] { return nothingHeld(); }));
        QProcess client;
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(ZEM_TEST_SERVER_CLIENT), {QString::number((round + 1) * 100000)});
        ASSERT_TRUE(client.waitForStarted(60000));
        ASSERT_TRUE(client.waitForReadyRead(60000)) << client.readAllStandardError().toStdString();
        std::this_thread::sleep_for(delay);
        client.kill();
        ASSERT_TRUE(client.waitForFinished(60000));
        for (const QByteArray& line : client.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                reported.insert(line.toInt());

        EXPECT_TRUE(withinAMinute([&] { return nothingHeld(); })) << "the killed client's session is still held";
        oledb::DataSource ds;
        ds.Initialize(link(server.port()));
        oledb::Session other;
        other.Open(ds);
        EXPECT_EQ(lock(other, QStringLiteral("fault-save")), 0);
        EXPECT_EQ(save(other, QStringLiteral("G%1").arg(round)).first, S_OK);
    }
    std::map<int, int> parts; // n -> currencies of that transaction in the book
    for (const QString& name : currencies())
        if (name.startsWith(u'F'))
            ++parts[name.mid(1, name.size() - 2).toInt()];
    for (const auto& [n, count] : parts)
        EXPECT_EQ(count, 3) << "transaction " << n << " is there in part";
    for (int n : reported)
        EXPECT_TRUE(parts.count(n)) << "reported save " << n << " is missing";
    EXPECT_FALSE(reported.empty());
}

// zemvik-server as a process of its own, killed and started again on the same port.
class ServerProcess {
public:
    ServerProcess(const zdbtest::TestDatabase& db, const QTemporaryDir& dir) : dir_(dir)
    {
        QTcpServer probe; // a port free now, for both runs
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        const zdb::ConnectionSettings& s = db.settings();
        const QString where = QStringLiteral("host=%1 port=%2 ").arg(s.host).arg(s.port);
        const QString owner = secret("owner.conn", where + QStringLiteral("user=%1 password=%2").arg(s.user, s.password));
        const QString script = secret(
            "script.conn",
            where + QStringLiteral("user=zemvik_script password=%1").arg(QLatin1String(TestServer::kScriptPassword)));
        settings_ = secret("server.ini", QStringLiteral("[server]\nport=%1\nowner=%2\nscript=%3\nlogon_delay_ms=0\n"
                                                        "[books]\nbook=%4\n")
                                             .arg(port_)
                                             .arg(owner, script, s.database));
    }
    ~ServerProcess() { kill(); }

    quint16 port() const { return port_; }
    // Starts it and waits until it listens.
    bool start()
    {
        process_.start(QStringLiteral(ZEM_SERVER_PROGRAM), {settings_});
        if (!process_.waitForStarted(60000))
            return false;
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(60000))
                return false;
        return process_.readLine().contains("listening");
    }
    void kill()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill(); // SIGKILL: nothing of it ends politely
            process_.waitForFinished(10000);
        }
    }

private:
    QString secret(const QString& name, const QString& text)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    const QTemporaryDir& dir_;
    quint16 port_ = 0;
    QString settings_;
    QProcess process_;
};

// The server process dies with a client's transaction open and its lock held: the client's next
// call fails with a clear error at once, the database rolled the transaction back and let the
// lock go, and once the server runs again the client goes on.
TEST_F(ServerFaults, AServerProcessKilledAndStartedAgainLosesNoClient)
{
    (void)TestServer::settingsFor(*db_); // lets the script login log on to the book
    QTemporaryDir dir;
    ServerProcess process(*db_, dir);
    ASSERT_TRUE(process.start());
    oledb::DataSource ds;
    ds.Initialize(link(process.port()));
    oledb::Session s;
    s.Open(ds);
    ASSERT_EQ(lock(s, QStringLiteral("fault-held")), 0);
    ASSERT_EQ(s.StartTransaction(), S_OK);
    ASSERT_EQ(save(s, QStringLiteral("KILLED")).first, S_OK);

    process.kill();
    const auto [hr, text] = save(s, QStringLiteral("LOST"));
    EXPECT_NE(hr, S_OK);
    EXPECT_FALSE(text.isEmpty());
    s.Abort();
    EXPECT_TRUE(withinAMinute([&] { return nothingHeld(); }));
    EXPECT_EQ(currencies().count("KILLED"), 0u);

    ASSERT_TRUE(process.start());
    const auto again = save(s, QStringLiteral("AGAIN"));
    EXPECT_EQ(again.first, S_OK) << again.second.toStdString();
    EXPECT_EQ(currencies().count("AGAIN"), 1u);
    EXPECT_EQ(currencies().count("LOST"), 0u);
}

// A server process just started checks a script's SQL against the book's rights from the first
// request on: the first thing its first client does is run SQL of its own, before any procedure.
TEST_F(ServerFaults, AFreshServerProcessRunsAScriptsSqlBeforeAnyProcedure)
{
    (void)TestServer::settingsFor(*db_); // lets the script login log on to the book
    QTemporaryDir dir;
    ServerProcess process(*db_, dir);
    ASSERT_TRUE(process.start());
    oledb::DataSource ds;
    ds.Initialize(link(process.port()));
    oledb::Session s;
    s.Open(ds);
    try {
        zdb::Statement q = s.connection().scriptStatement(QStringLiteral("SELECT count(*) FROM sys_params"));
        q.run({});
        ASSERT_TRUE(q.next());
        EXPECT_GT(q.integer(0), 0);
    } catch (const zdb::Error& e) {
        ADD_FAILURE() << e.text().toStdString();
    }
}

// The database drops every connection of the server, as a restart of PostgreSQL does: a client
// whose session held none goes on without an error, its script's SQL too (the pools open their
// dead connections anew);
// a client in the middle of a transaction is told once that it was lost, and goes on after.
TEST_F(ServerFaults, TheDatabaseDroppingTheServersConnectionsCostsAtMostOneError)
{
    TestServer server(*db_);
    oledb::DataSource da, db;
    da.Initialize(link(server.port()));
    db.Initialize(link(server.port()));
    oledb::Session idle, busy;
    idle.Open(da);
    busy.Open(db);
    ASSERT_EQ(save(idle, QStringLiteral("IDLE1")).first, S_OK);
    auto scriptRead = [&]() -> qint64 {
        try {
            zdb::Statement q = idle.connection().scriptStatement(QStringLiteral("SELECT count(*) FROM currencies"));
            q.run({});
            return q.next() ? q.integer(0) : -1;
        } catch (const zdb::Error& e) {
            ADD_FAILURE() << e.text().toStdString();
            return -2;
        }
    };
    ASSERT_GT(scriptRead(), 0);
    ASSERT_EQ(lock(busy, QStringLiteral("fault-busy")), 0);
    ASSERT_EQ(busy.StartTransaction(), S_OK);
    ASSERT_EQ(save(busy, QStringLiteral("INFLIGHT")).first, S_OK);

    EXPECT_GT(onTheBook("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = ?"), 0);
    ASSERT_TRUE(withinAMinute([&] { return onTheBook("SELECT count(*) FROM pg_stat_activity WHERE datname = ?") == 0; }));

    const auto idleSave = save(idle, QStringLiteral("IDLE2"));
    EXPECT_EQ(idleSave.first, S_OK) << idleSave.second.toStdString();
    EXPECT_GT(scriptRead(), 0); // on the script login's pool
    const auto lost = save(busy, QStringLiteral("INFLIGHT2"));
    EXPECT_NE(lost.first, S_OK);
    EXPECT_FALSE(lost.second.isEmpty());
    busy.Abort();
    ASSERT_EQ(busy.StartTransaction(), S_OK);
    EXPECT_EQ(save(busy, QStringLiteral("AFTER")).first, S_OK);
    EXPECT_EQ(busy.Commit(), S_OK);
    EXPECT_LT(lock(idle, QStringLiteral("fault-busy")), 0); // taken again with the new connection

    const std::set<QString> saved = currencies();
    for (const char* name : {"IDLE1", "IDLE2", "AFTER"})
        EXPECT_EQ(saved.count(name), 1u) << name;
    for (const char* name : {"INFLIGHT", "INFLIGHT2"})
        EXPECT_EQ(saved.count(name), 0u) << name;
}

} // namespace
