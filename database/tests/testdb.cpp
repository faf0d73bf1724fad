#include "database/tests/testdb.h"

#include "database/password.h"
#include "database/schema.h"
#include "database/schema_steps.h"
#include "database/server.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QMutex>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <unistd.h>

namespace zdbtest {

zdb::Call callProcedure(zdb::Connection& conn, const char* name, QVariantList args)
{
    const zdb::Procedure* procedure = zdb::findProcedure(QString::fromLatin1(name));
    if (!procedure)
        throw std::runtime_error(std::string("no procedure ") + name);
    zdb::Call c(conn, std::move(args));
    zdb::runProcedure(*procedure, c);
    return c;
}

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

void dropServerRoles(const QStringList& roles)
{
    if (!postgresAvailable())
        return;
    auto server = zdb::Connection::open(postgresServer());
    for (const QString& role : roles) {
        zdb::Statement q = server->statement("SELECT format('DROP ROLE IF EXISTS %I', CAST(? AS TEXT))");
        q.run({role});
        if (q.next())
            server->execDirect(q.value(0).toString());
    }
}

namespace {
QAtomicInteger<int> g_seq;

QString uniqueName(const char* prefix)
{
    // Several test programs share the server: pid, a counter and a random part keep names apart.
    return QStringLiteral("%1_%2_%3_%4")
        .arg(QLatin1String(prefix))
        .arg(::getpid())
        .arg(++g_seq)
        .arg(QRandomGenerator::global()->generate() % 100000);
}

// The name of the template for the schema as this build defines it: its statements, revisions and
// versions, so that a server kept between builds never hands out an older schema.
QString templateName()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(zdb::kSchemaVersion));
    hash.addData(QByteArray::number(zdb::kPayrollVersion));
    hash.addData(QByteArray::number(kTestPasswordIterations));
    for (const zdb::schema::Step& step : zdb::schema::steps()) {
        hash.addData(QByteArray::number(step.revision));
        hash.addData(QByteArray::number(step.build != nullptr));
        for (const zdb::schema::Ddl& ddl : step.statements) {
            hash.addData(QByteArray::number(int(ddl.only)));
            hash.addData(QByteArrayView(ddl.text));
        }
    }
    return QStringLiteral("zt_tpl_") + QString::fromLatin1(hash.result().toHex().left(24));
}

struct SchemaTemplate {
    QString name;
    // Copied file by file: on a server that does not sync to disk (as CI runs it) the checkpoints
    // of a file copy cost nothing and the copy takes half the time of one through the log, most
    // of a test's set-up when test programs run side by side; on one that syncs, twice as long.
    bool fileCopy = false;
};

// Building the schema is most of a PostgreSQL test's set-up, and CTest runs every test case as a
// process of its own: the schema is built once per server and build into a template database,
// which each test database copies. An advisory lock on the server keeps two processes from
// building it at once; it is built under a name of its own and renamed when whole, so a process
// that dies half-way leaves no broken template behind.
SchemaTemplate schemaTemplate(const zdb::ConnectionSettings& server)
{
    static QMutex mutex;
    static SchemaTemplate known;
    QMutexLocker locker(&mutex);
    if (!known.name.isEmpty())
        return known;
    const QString name = templateName();
    auto admin = zdb::Connection::open(server);
    {
        zdb::Statement q = admin->statement("SELECT current_setting('fsync') = 'off'");
        q.run({});
        known.fileCopy = q.next() && q.value(0).toBool();
    }
    admin->execDirect(QStringLiteral("SELECT pg_advisory_lock(740404)"));
    try {
        zdb::Statement q = admin->statement("SELECT 1 FROM pg_database WHERE datname = ?");
        q.run({name});
        if (!q.next()) {
            const QString building = uniqueName("zt_tplnew");
            zdb::createServerDatabase(server, building);
            try {
                zdb::ConnectionSettings settings = server;
                settings.database = building;
                auto conn = zdb::Connection::open(settings);
                zdb::createSchema(*conn);
                conn.reset();
                zdb::renameServerDatabase(server, building, name);
            } catch (...) {
                zdb::dropServerDatabase(server, building);
                throw;
            }
        }
    } catch (...) {
        admin->execDirect(QStringLiteral("SELECT pg_advisory_unlock(740404)"));
        throw;
    }
    admin->execDirect(QStringLiteral("SELECT pg_advisory_unlock(740404)"));
    known.name = name;
    return known;
}
} // namespace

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
    pgName_ = uniqueName("zt");
    if (withSchema) {
        const SchemaTemplate source = schemaTemplate(server);
        zdb::copyServerDatabase(server, pgName_, source.name, source.fileCopy);
    } else {
        zdb::createServerDatabase(server, pgName_);
    }
    settings_ = server;
    settings_.database = pgName_;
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

std::unique_ptr<zdb::Connection> TestDatabase::connectAs(const QString& user, const QString& password) const
{
    zdb::ConnectionSettings s = settings_;
    if (settings_.engine == zdb::Engine::SQLite) {
        s.user = user;
        s.password = password;
        return zdb::Connection::open(s);
    }
    auto conn = zdb::Connection::open(s);
    conn->authenticateBookUser(user, password);
    conn->setBookUser(user);
    return conn;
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
