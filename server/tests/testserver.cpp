#include "server/tests/testserver.h"

#include "database/tests/testdb.h"

namespace zservertest {

zserver::Settings TestServer::settingsFor(const zdbtest::TestDatabase& db, quint16 port)
{
    zserver::Settings s;
    s.listen = QHostAddress::LocalHost;
    s.port = port;
    s.owner = db.settings();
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
