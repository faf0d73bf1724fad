#include "server/tests/testserver.h"

#include "database/server.h"
#include "database/tests/testdb.h"

namespace zservertest {

namespace {

// The role is one for the whole test server, shared by every test program at once: each sets the
// same password, one at a time (an advisory lock of the server's own database).
void enableTestScriptLogin(const zdbtest::TestDatabase& db)
{
    auto server = zdb::Connection::open(zdbtest::postgresServer());
    server->execDirect(QStringLiteral("SELECT pg_advisory_lock(740405)"));
    try {
        zdb::enableScriptLogin(*db.connect(), QString::fromLatin1(TestServer::kScriptPassword));
    } catch (...) {
        server->execDirect(QStringLiteral("SELECT pg_advisory_unlock(740405)"));
        throw;
    }
    server->execDirect(QStringLiteral("SELECT pg_advisory_unlock(740405)"));
}

} // namespace

zserver::Settings TestServer::settingsFor(const zdbtest::TestDatabase& db, quint16 port)
{
    enableTestScriptLogin(db);
    zserver::Settings s;
    s.listen = QHostAddress::LocalHost;
    s.port = port;
    s.owner = db.settings();
    s.script = db.settings();
    s.script.user = QStringLiteral("zemvik_script");
    s.script.password = QString::fromLatin1(kScriptPassword);
    s.books[QStringLiteral("book")] = db.settings().database;
    s.pool = 8;
    s.logonDelayMs = 0;
    return s;
}

TestServer::TestServer(const zdbtest::TestDatabase& db, quint16 port) : TestServer(db, settingsFor(db, port)) {}

TestServer::TestServer(const zdbtest::TestDatabase&, zserver::Settings settings)
    : server_(std::make_unique<zserver::BookServer>(std::move(settings)))
{
    server_->start();
}

TestServer::~TestServer() = default;

QString TestServer::initString(const QString& user, const QString& password) const
{
    const QString link = QStringLiteral("Provider=Zemvik Server;Host=127.0.0.1;Port=%1;Book=book").arg(server_->port());
    return user.isEmpty() ? link : link + QStringLiteral(";User ID=%1;Password=%2").arg(user, password);
}

} // namespace zservertest
