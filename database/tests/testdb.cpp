#include "database/tests/testdb.h"

#include "database/password.h"
#include "database/schema.h"
#include "database/server.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <unistd.h>

namespace zdbtest {

bool postgresAvailable()
{
    return !qEnvironmentVariableIsEmpty("ZEMVIK_TEST_PG");
}

zdb::ConnectionSettings postgresServer()
{
    return zdb::parseLibpqSettings(qEnvironmentVariable("ZEMVIK_TEST_PG"));
}

std::string engineName(zdb::Engine engine)
{
    return engine == zdb::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

namespace {
QAtomicInteger<int> g_seq;
}

TestDatabase::TestDatabase(zdb::Engine engine, bool withSchema)
{
    // A logon to a book with users hashes its password; at the full count each costs a good part
    // of a second, so the tests' users get few iterations.
    zdb::setPasswordIterationsForTesting(kTestPasswordIterations);
    if (engine == zdb::Engine::SQLite) {
        settings_.engine = engine;
        settings_.file = dir_.filePath(QStringLiteral("book.zdb"));
        auto conn = zdb::Connection::createFile(settings_);
        if (withSchema)
            zdb::createSchema(*conn);
        return;
    }
    const zdb::ConnectionSettings server = postgresServer();
    // Several test programs share the server: pid, a counter and a random part keep names apart.
    pgName_ = QStringLiteral("zt_%1_%2_%3")
                  .arg(::getpid())
                  .arg(++g_seq)
                  .arg(QRandomGenerator::global()->generate() % 100000);
    zdb::createServerDatabase(server, pgName_);
    settings_ = server;
    settings_.database = pgName_;
    if (withSchema) {
        auto conn = zdb::Connection::open(settings_);
        zdb::createSchema(*conn);
    }
}

TestDatabase::~TestDatabase()
{
    if (!pgName_.isEmpty()) {
        try {
            zdb::dropServerDatabase(postgresServer(), pgName_);
        } catch (...) {
        }
    }
}

std::unique_ptr<zdb::Connection> TestDatabase::connect() const
{
    return zdb::Connection::open(settings_);
}

QString TestDatabase::initString(bool withPassword) const
{
    if (settings_.engine == zdb::Engine::SQLite)
        return QStringLiteral("Provider=SQLite;Data Source=%1").arg(settings_.file);
    QString s = QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%4")
                    .arg(settings_.host)
                    .arg(settings_.port)
                    .arg(settings_.database, settings_.user);
    if (withPassword)
        s += QStringLiteral(";Password=%1").arg(settings_.password);
    return s;
}

} // namespace zdbtest
