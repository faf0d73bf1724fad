// The book server: its settings, calls through the provider as a direct connection answers them,
// logon and its limits, message limits, what a session's end takes with it, and a server that
// goes away and comes back under its clients.

#include "database/error.h"
#include "database/tests/testdb.h"
#include "platform/oledb/command.h"
#include "platform/oledb/provider.h"
#include "platform/oledb/wire.h"
#include "server/tests/testserver.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using zservertest::TestServer;

namespace {

// --- settings -------------------------------------------------------------------------------

class ServerSettingsTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& text, QFile::Permissions perms)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setPermissions(perms);
        return path;
    }
    QString settingsFile(const QString& owner, const QString& extra = {})
    {
        // A file of its own each time: settings files are cached by path, size and time, so
        // a same-sized rewrite within the second would read as the one before.
        return write(QStringLiteral("server%1.ini").arg(++files_),
                     QStringLiteral("[server]\nowner=%1\n%2\n[books]\nmain=zemvik_main\n").arg(owner, extra).toUtf8(),
                     QFile::ReadOwner | QFile::WriteOwner);
    }
    static QString refusal(const QString& path)
    {
        try {
            zserver::loadSettings(path);
        } catch (const std::runtime_error& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    QTemporaryDir dir_;
    int files_ = 0;
};

TEST_F(ServerSettingsTest, OwnersFileMustBeReadableByItsUserOnly)
{
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    const QString secret = write("owner.conn", "host=127.0.0.1 user=owner password=x", owner);
    const zserver::Settings s = zserver::loadSettings(settingsFile(secret));
    EXPECT_EQ(s.owner.user, "owner");
    EXPECT_EQ(s.listen, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(s.books.at("main"), "zemvik_main");

    QFile::setPermissions(secret, owner | QFile::ReadGroup);
    EXPECT_TRUE(refusal(settingsFile(secret)).contains("may be read by others"));
    QFile::setPermissions(secret, owner | QFile::ReadOther);
    EXPECT_TRUE(refusal(settingsFile(secret)).contains("may be read by others"));
    EXPECT_TRUE(refusal(settingsFile(dir_.filePath("missing"))).contains("cannot be read"));
}

TEST_F(ServerSettingsTest, AnAddressOffThisMachineNeedsTls)
{
    const QString secret = write("owner.conn", "host=127.0.0.1 user=owner", QFile::ReadOwner);
    EXPECT_TRUE(refusal(settingsFile(secret, "listen=0.0.0.0")).contains("without TLS"));
    EXPECT_TRUE(refusal(settingsFile(secret, "listen=192.0.2.1\ncertificate=/x.crt")).contains("both"));
    EXPECT_TRUE(refusal(settingsFile(secret, "listen=::1")).isEmpty());
    EXPECT_TRUE(refusal(settingsFile(secret, "port=70000")).contains("not valid"));
}

TEST_F(ServerSettingsTest, TheLimitsHaveDefaultsAndBounds)
{
    const QString secret = write("owner.conn", "host=127.0.0.1 user=owner", QFile::ReadOwner);
    const zserver::Settings defaults = zserver::loadSettings(settingsFile(secret, "pool=10"));
    EXPECT_EQ(defaults.userShare, 5); // half the pool
    EXPECT_EQ(defaults.borrowWaitMs, 15000);
    const zserver::Settings s = zserver::loadSettings(
        settingsFile(secret, "user_share=3\nclients_per_address=7\nlogon_timeout_s=9\nidle_transaction_s=60\n"
                             "borrow_wait_s=2\nanswer_limit=4096"));
    EXPECT_EQ(s.userShare, 3);
    EXPECT_EQ(s.clientsPerAddress, 7);
    EXPECT_EQ(s.logonTimeoutMs, 9000);
    EXPECT_EQ(s.idleTransactionMs, 60000);
    EXPECT_EQ(s.borrowWaitMs, 2000);
    EXPECT_EQ(s.answerLimit, 4096);
    EXPECT_TRUE(refusal(settingsFile(secret, "answer_limit=67108000")).contains("client's message limit"));
    EXPECT_TRUE(refusal(settingsFile(secret, "idle_transaction_s=0")).contains("at least 1"));
}

// --- a server on a test book ------------------------------------------------------------------

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zdbtest::postgresAvailable())
            GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
        db_ = std::make_unique<zdbtest::TestDatabase>(zdb::Engine::PostgreSQL);
        // Users log on to the server as the book's own users, never as logins of the database:
        // the book's administrator is made by its owner.
        auto owner = db_->connect();
        zdbtest::callProcedure(*owner, "bp_user_create", {kUser, kPassword});
        zdbtest::callProcedure(*owner, "bp_user_include", {kUser, "db_accessadmin"});
        server_ = std::make_unique<TestServer>(*db_);
    }

    static inline const QString kUser = QStringLiteral("zsrvadmin");
    static inline const QString kPassword = QStringLiteral("7315-server");

    QString ownerLink() const { return server_->initString(kUser, kPassword); }

    // The answer of a currency save, or the failure's code and text.
    static std::pair<HRESULT, QString> saveCurrency(oledb::Session& session, const QVariant& id, const QString& name)
    {
        try {
            oledb::Command save(session, QStringLiteral("{? = call bp_crncy_update} ?,?,?,?,?,?,?,?"));
            VARIANT v{};
            v.vt = VT_BSTR;
            const QString text = id.toString();
            v.bstrVal = SysAllocStringLen(reinterpret_cast<LPCOLESTR>(text.utf16()), UINT(text.size()));
            save.SetVariant(2, v);
            VariantClear(&v);
            save.SetNull(3);
            save.SetWStr(4, name, 64);
            save.SetWStr(5, name + " (name)", 256);
            save.SetNull(6);
            save.SetI4(7, 1);
            save.SetI4(8, 0);
            save.SetNull(9);
            save.ExecuteMultiple();
            return {S_OK, QString::number(save.GetOutputI4(1))};
        } catch (const oledb::Exception& e) {
            return {e.hr(), e.description()};
        }
    }

    QStringList currencies()
    {
        auto conn = db_->connect();
        zdb::Statement q = conn->statement("SELECT cur_short FROM currencies ORDER BY cur_short");
        q.run({});
        QStringList out;
        while (q.next())
            out << q.text(0);
        return out;
    }

    // A session of the book's owner through the server.
    oledb::Session& served()
    {
        source_.Initialize(ownerLink());
        session_.Open(source_);
        return session_;
    }

    std::unique_ptr<zdbtest::TestDatabase> db_;
    std::unique_ptr<TestServer> server_;
    oledb::DataSource source_; // closed after the session, before the server stops
    oledb::Session session_;
};

TEST_F(ServerTest, CallsAnswerAsOnADirectConnection)
{
    oledb::DataSource direct;
    direct.Initialize(db_->initString());
    oledb::Session d;
    d.Open(direct);
    oledb::Session& s = served();

    const auto saved = saveCurrency(s, 0, "SRV");
    ASSERT_EQ(saved.first, S_OK) << saved.second.toStdString();
    EXPECT_TRUE(currencies().contains("SRV"));

    // The same refusals, with the same codes and texts: a bad argument, a rule of the book.
    for (const auto& [id, name] : std::vector<std::pair<QVariant, QString>>{{"x", "BAD"}, {0, "SRV"}}) {
        const auto viaDirect = saveCurrency(d, id, name);
        const auto viaServer = saveCurrency(s, id, name);
        EXPECT_NE(viaDirect.first, S_OK);
        EXPECT_EQ(viaServer, viaDirect) << viaServer.second.toStdString();
    }

    // Rows with their names and kinds.
    for (oledb::Session* session : {&d, &s}) {
        oledb::Command load(*session, QStringLiteral("{call bp_crncy_load}"));
        oledb::Rowset rs = load.Execute();
        ASSERT_GT(rs.GetColumnCount(), 2) << (session == &s ? "through the server" : "directly");
        QStringList names;
        while (rs.MoveNext() == S_OK)
            for (int c = 1; c <= rs.GetColumnCount(); ++c)
                names << rs.GetWStr(c, 256);
        EXPECT_TRUE(names.contains("SRV"));
    }
    oledb::Command admin(s, QStringLiteral("{? = call bp_user_isadmin}"));
    admin.Execute();
    EXPECT_EQ(admin.GetOutputI4(1), 1);
}

// A clerk from whom a folder is hidden, logged on through the server as the office works: the
// routes that would change, move out or read a document of it, or count its sums, are refused,
// and the document stays where it was.
TEST_F(ServerTest, AClerksRoutesToAHiddenFolderAreRefused)
{
    const QString clerk = QStringLiteral("zsrvclerk");
    auto owner = db_->connect();
    zdbtest::callProcedure(*owner, "bp_user_create", {clerk, kPassword});
    const auto made = [&](const char* name, QVariantList args) {
        return zdbtest::callProcedure(*owner, name, std::move(args)).returnValue().value_or(0);
    };
    const int hidden = made("bp_folder_createnew", {"Секрет", 0, 0, QVariant()});
    const int own = made("bp_folder_createnew", {"Мои", 0, 0, QVariant()});
    QVariantList header(30);
    header[0] = 0;
    header[1] = 46096.0;
    header[6] = 2;
    header[23] = hidden;
    const int secret = made("bp_operation_update", header);
    ASSERT_NE(secret, 0);
    zdbtest::callProcedure(*owner, "bp_acl_setflag", {clerk, 0, 0, 0x1 | 0x1000 | 0x2000 | 0x4000 | 0x8000, 0});
    zdbtest::callProcedure(*owner, "bp_acl_setflag", {clerk, 0, hidden, 0x10000, 0});

    oledb::DataSource source;
    source.Initialize(server_->initString(clerk, kPassword));
    oledb::Session session;
    session.Open(source);
    const auto refusal = [&](const QString& call, const QVariantList& args) {
        try {
            oledb::Command c(session, call);
            for (int i = 0; i < args.size(); ++i) {
                if (args[i].typeId() == QMetaType::Double)
                    c.SetR8(i + 1, args[i].toDouble());
                else if (args[i].typeId() == QMetaType::QString)
                    c.SetWStr(i + 1, args[i].toString(), 512);
                else
                    c.SetI4(i + 1, args[i].toInt());
            }
            c.Execute();
        } catch (const oledb::Exception& e) {
            return e.description();
        }
        return QString();
    };
    const QString denied = QStringLiteral("Доступ запрещен!");
    EXPECT_EQ(refusal("{call bp_operation_move} ?,?", {secret, own}), denied);
    EXPECT_EQ(refusal("{call bp_document_rename} ?,?", {secret, "Моё"}), denied);
    EXPECT_EQ(refusal("{call bp_trash_delete} ?", {secret}), denied);
    EXPECT_EQ(refusal("{call bp_external_load} ?,?", {9, secret}), denied);
    EXPECT_TRUE(refusal("{call bp_rep_synth2} ?,?,?,?,?", {0, 0, 46000.0, 46200.0, 0}).contains("hide part of the book"));
    zdb::Statement q = owner->statement("SELECT op_folder, op_name, op_done FROM operations WHERE op_id = ?");
    q.run({secret});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), hidden);
    EXPECT_TRUE(q.isNull(1));
    EXPECT_LT(q.integer(2), 100); // not in the bin
}

TEST_F(ServerTest, TransactionsAndSavepointsRunInTheClientsSession)
{
    oledb::Session& s = served();
    ASSERT_EQ(s.StartTransaction(), S_OK);
    EXPECT_EQ(s.StartTransaction(), oledb::XACT_E_XTIONEXISTS);
    ASSERT_EQ(saveCurrency(s, 0, "TX1").first, S_OK);
    s.connection().statement("SAVEPOINT zem_operation_save").run({});
    ASSERT_EQ(saveCurrency(s, 0, "TX2").first, S_OK);
    s.connection().statement("ROLLBACK TO SAVEPOINT zem_operation_save").run({});
    EXPECT_FALSE(currencies().contains("TX1")); // not committed yet
    ASSERT_EQ(s.Commit(), S_OK);
    EXPECT_TRUE(currencies().contains("TX1"));
    EXPECT_FALSE(currencies().contains("TX2"));
    // Nothing but the book's procedures and its savepoints runs through the server.
    EXPECT_THROW(s.connection().statement("DELETE FROM currencies").run({}), zdb::Error);
    EXPECT_THROW(s.connection().execDirect("DELETE FROM currencies"), zdb::Error);
    EXPECT_TRUE(currencies().contains("TX1"));
}

// The database drops the server's connection in the middle of a client's transaction (a restart
// of PostgreSQL): the client is told that its last action may not have been done, without the
// database's address, and believes in no transaction that the server no longer holds: the next
// unit begins and commits.
TEST_F(ServerTest, AClientWhoseTransactionTheDatabaseDroppedGoesOn)
{
    oledb::Session& s = served();
    ASSERT_EQ(s.StartTransaction(), S_OK);
    ASSERT_EQ(saveCurrency(s, 0, "DR1").first, S_OK);
    {
        auto owner = db_->connect();
        zdb::Statement q =
            owner->statement("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                             "AND pid <> pg_backend_pid() AND state LIKE 'idle in transaction%'");
        q.run({});
        ASSERT_TRUE(q.next());
    }
    const auto lost = saveCurrency(s, 0, "DR2");
    EXPECT_NE(lost.first, S_OK);
    EXPECT_FALSE(lost.second.contains(QLatin1String("127.0.0.1"))) << lost.second.toStdString();
    try {
        EXPECT_NE(s.Commit(), S_OK);
    } catch (const oledb::Exception& e) {
        EXPECT_FALSE(e.description().contains(QLatin1String("127.0.0.1"))) << e.description().toStdString();
    }
    EXPECT_FALSE(s.InTransaction());
    EXPECT_FALSE(currencies().contains("DR1"));
    ASSERT_EQ(s.StartTransaction(), S_OK);
    const auto again = saveCurrency(s, 0, "DR3");
    ASSERT_EQ(again.first, S_OK) << again.second.toStdString();
    ASSERT_EQ(s.Commit(), S_OK);
    EXPECT_TRUE(currencies().contains("DR3"));
}

TEST_F(ServerTest, ScriptSqlOnlyReads)
{
    oledb::Session& s = served();
    zdb::Statement q = s.connection().scriptStatement("SELECT 40 + ? AS answer");
    q.run({2});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 42);
    EXPECT_EQ(q.columnName(0), "answer");
    EXPECT_THROW(s.connection().scriptStatement("DELETE FROM currencies").run({}), zdb::Error);
}

TEST_F(ServerTest, LogonRefusalsAreLimited)
{
    zserver::Settings settings = TestServer::settingsFor(*db_);
    settings.logonFailures = 2;
    TestServer strict(*db_, settings);
    auto logon = [&](const QString& password, const QString& book = "book") {
        QString link = strict.initString(kUser, password);
        link.replace("Book=book", "Book=" + book);
        oledb::DataSource ds;
        try {
            ds.Initialize(link);
        } catch (const oledb::Exception& e) {
            return e.hr();
        }
        return S_OK;
    };
    // Held open: a session given back would be lent to the last logon below without one.
    oledb::DataSource first;
    first.Initialize(strict.initString(kUser, kPassword));
    EXPECT_EQ(logon(kPassword, "other"), E_FAIL); // no such book
    EXPECT_EQ(logon("wrong"), oledb::DB_SEC_E_AUTH_FAILED);
    EXPECT_EQ(logon("wrong again"), oledb::DB_SEC_E_AUTH_FAILED);
    // Two failures within the window: even the right password is refused now.
    EXPECT_EQ(logon(kPassword), oledb::DB_SEC_E_AUTH_FAILED);
}

TEST_F(ServerTest, AMessageOverTheLimitEndsTheSession)
{
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server_->port());
    ASSERT_TRUE(raw.waitForConnected(60000));
    namespace wire = oledb::wire;
    ASSERT_TRUE(wire::send(raw, wire::Writer(wire::Kind::Hello).u32(wire::kMagic).u32(wire::kVersion).frame()));
    QByteArray payload;
    ASSERT_EQ(wire::receive(raw, payload, 1024, 5000), wire::ReadResult::Message);
    // A length far past the limit: refused before any of it is read or kept.
    const char huge[] = {'\x7f', '\xff', '\xff', '\xff', 1};
    raw.write(huge, sizeof huge);
    raw.flush();
    ASSERT_EQ(wire::receive(raw, payload, 1024, 5000), wire::ReadResult::Message);
    EXPECT_EQ(wire::Reader(payload).kind(), wire::Kind::Failed);
    EXPECT_NE(wire::receive(raw, payload, 1024, 5000), wire::ReadResult::Message);
    EXPECT_NE(raw.state(), QAbstractSocket::ConnectedState);
}

TEST_F(ServerTest, ASessionsEndTakesItsTransactionAndLocks)
{
    auto lock = [](oledb::Session& s) {
        oledb::Command cmd(s, QStringLiteral("{? = call bp_applock} ?"));
        cmd.SetOutputI4(1, -1);
        cmd.SetWStr(2, QStringLiteral("the-lock"), 512);
        cmd.Execute();
        return cmd.GetOutputI4(1);
    };
    oledb::DataSource other;
    other.Initialize(ownerLink());
    oledb::Session b;
    b.Open(other);
    {
        // A client killed mid-save: it takes a lock, begins, writes, and its link goes without
        // another word (a raw session, so that nothing of ours rolls back politely).
        namespace wire = oledb::wire;
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, server_->port());
        ASSERT_TRUE(raw.waitForConnected(60000));
        auto ask = [&](const wire::Writer& w) {
            QByteArray payload;
            EXPECT_TRUE(wire::send(raw, w.frame()));
            EXPECT_EQ(wire::receive(raw, payload, wire::kDefaultLimit, 10000), wire::ReadResult::Message);
            return wire::Reader(payload).kind();
        };
        ASSERT_EQ(ask(wire::Writer(wire::Kind::Hello).u32(wire::kMagic).u32(wire::kVersion)), wire::Kind::Done);
        ASSERT_EQ(ask(wire::Writer(wire::Kind::Logon).text("book").text(kUser).text(kPassword)), wire::Kind::Done);
        ASSERT_EQ(ask(wire::Writer(wire::Kind::Call).bytes("t").text("bp_applock").values({"the-lock"})),
                  wire::Kind::Done);
        EXPECT_LT(lock(b), 0);
        ASSERT_EQ(ask(wire::Writer(wire::Kind::Transaction).text("BEGIN")), wire::Kind::Done);
        ASSERT_EQ(ask(wire::Writer(wire::Kind::Call)
                          .bytes("t")
                          .text("bp_crncy_update")
                          .values({0, QVariant(), "HALF", "half", QVariant(), 1, 0, QVariant()})),
                  wire::Kind::Done);
        raw.abort();
    }
    int got = -1;
    for (int i = 0; i < 1200 && got < 0; ++i) { // a minute at most: the release comes in the server's time
        got = lock(b);
        if (got < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(currencies().contains("HALF"));
}

TEST_F(ServerTest, ClientsAreToldOfAServerThatWentAndGoOnWhenItIsBack)
{
    oledb::Session& s = served();
    auto load = [&] {
        oledb::Command cmd(s, QStringLiteral("{call bp_crncy_load}"));
        cmd.Execute();
    };
    load();
    const quint16 port = server_->port();
    server_.reset();
    try {
        load();
        FAIL() << "a call went through a stopped server";
    } catch (const oledb::Exception& e) {
        EXPECT_EQ(e.hr(), oledb::DB_E_ERRORSINCOMMAND);
        ASSERT_TRUE(e.records());
    }
    server_ = std::make_unique<TestServer>(*db_, port);
    EXPECT_NO_THROW(load()); // a read outside a transaction is repeated on the new session
    EXPECT_EQ(saveCurrency(s, 0, "BACK").first, S_OK);
    EXPECT_TRUE(currencies().contains("BACK"));
}

// A client that saved before the server went saves after it is back, at its first try: the link
// went while it stood idle, so nothing was cut off, and it logs on again by itself.
TEST_F(ServerTest, AClientThatSavedBeforeTheServerWentSavesWhenItIsBack)
{
    oledb::Session& s = served();
    ASSERT_EQ(saveCurrency(s, 0, "BEF").first, S_OK);
    const quint16 port = server_->port();
    server_.reset();
    server_ = std::make_unique<TestServer>(*db_, port);
    const auto saved = saveCurrency(s, 0, "AFT");
    EXPECT_EQ(saved.first, S_OK) << saved.second.toStdString();
    ASSERT_EQ(s.StartTransaction(), S_OK);
    ASSERT_EQ(saveCurrency(s, 0, "AF2").first, S_OK);
    ASSERT_EQ(s.Commit(), S_OK);
    EXPECT_TRUE(currencies().contains("AFT"));
    EXPECT_TRUE(currencies().contains("AF2"));
}

// The versions a client loaded rows at hold whatever becomes of the server: after a restart a
// save of a copy that another client's save made stale is refused, and a client whose own save
// (committed in its transaction) left its copy current still saves.
TEST_F(ServerTest, RowVersionsOutliveARestartOfTheServer)
{
    const int agent = zdbtest::callProcedure(*db_->connect(), "bp_agent_createnew", {"Ромашка", 1, 0, QVariant()})
                          .returnValue()
                          .value_or(0);
    ASSERT_GT(agent, 0);
    auto save = [&](zdb::Connection& conn, const QString& name) {
        QVariantList args{agent, name};
        while (args.size() < 17)
            args << QVariant();
        zdbtest::callProcedure(conn, "bp_agent_save", args);
    };
    oledb::Session& a = served();
    oledb::DataSource otherSource;
    otherSource.Initialize(ownerLink());
    oledb::Session b;
    b.Open(otherSource);
    zdbtest::callProcedure(a.connection(), "bp_agent_load", {agent});
    zdbtest::callProcedure(b.connection(), "bp_agent_load", {agent});
    ASSERT_TRUE(a.connection().begin());
    save(a.connection(), "Первый");
    ASSERT_TRUE(a.connection().commit());

    const quint16 port = server_->port();
    server_.reset();
    server_ = std::make_unique<TestServer>(*db_, port);
    for (oledb::Session* s : {&a, &b}) // a read opens the session again
        zdbtest::callProcedure(s->connection(), "bp_crncy_load");
    try {
        save(b.connection(), "Второй");
        ADD_FAILURE() << "a stale copy was saved after the restart";
    } catch (const zdb::Error& e) {
        EXPECT_EQ(e.sqlState(), QLatin1String(zdb::kStaleSqlState)) << qPrintable(e.text());
    }
    EXPECT_NO_THROW(save(a.connection(), "Первый ещё раз"));
    auto direct = db_->connect();
    zdb::Statement q = direct->statement("SELECT ag_name FROM agents WHERE ag_id = ?");
    q.run({agent});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("Первый ещё раз"));
}

} // namespace

namespace {

TEST_F(ServerTest, TlsCarriesTheSessionAndAPlainClientIsTurnedAway)
{
    zserver::Settings settings = TestServer::settingsFor(*db_);
    settings.certificate = QStringLiteral(ZEM_SERVER_TEST_DIR "/tls-test.crt");
    settings.key = QStringLiteral(ZEM_SERVER_TEST_DIR "/tls-test.key");
    TestServer tls(*db_, settings);
    const QString link = tls.initString(kUser, kPassword);

    oledb::DataSource secure;
    secure.Initialize(link + QStringLiteral(";Encrypt=yes;Server Certificate=" ZEM_SERVER_TEST_DIR "/tls-test.crt"));
    oledb::Session s;
    s.Open(secure);
    oledb::Command admin(s, QStringLiteral("{? = call bp_user_isadmin}"));
    admin.Execute();
    EXPECT_EQ(admin.GetOutputI4(1), 1);

    oledb::DataSource plain;
    EXPECT_THROW(plain.Initialize(link), oledb::Exception);
    // A certificate nobody vouches for is not trusted.
    oledb::DataSource untrusting;
    EXPECT_THROW(untrusting.Initialize(link + QStringLiteral(";Encrypt=yes")), oledb::Exception);
}

} // namespace
