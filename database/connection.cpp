#include "database/connection.h"

#include "database/error.h"
#include "database/password.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

namespace zdb {

struct Statement::Slot {
    QSqlQuery query;
    bool busy = false;
    explicit Slot(const QSqlDatabase& db) : query(db) {}
};

Statement::Statement(Connection* conn, Slot* slot) : conn_(conn), slot_(slot) {}

Statement::Statement(Statement&& other) noexcept : conn_(other.conn_), slot_(other.slot_)
{
    other.slot_ = nullptr;
}

Statement::~Statement()
{
    if (slot_) {
        slot_->query.finish(); // ends the read so that SQLite may checkpoint
        slot_->busy = false;
    }
}

Statement& Statement::run(std::initializer_list<QVariant> values)
{
    QSqlQuery& q = slot_->query;
    q.finish();
    int i = 0;
    for (const QVariant& v : values)
        q.bindValue(i++, v);
    if (!q.exec())
        throw Error::fromSql(q.lastError());
    return *this;
}

Statement& Statement::run(const QVariantList& values)
{
    QSqlQuery& q = slot_->query;
    q.finish();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw Error::fromSql(q.lastError());
    return *this;
}

bool Statement::next()
{
    QSqlQuery& q = slot_->query;
    if (q.next())
        return true;
    // The end of the rows and a failure look alike from next(); the error tells them apart.
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        throw Error::fromSql(q.lastError());
    return false;
}

QVariant Statement::value(int column) const { return slot_->query.value(column); }
QSqlQuery& Statement::query() { return slot_->query; }
int Statement::rowsAffected() const { return slot_->query.numRowsAffected(); }

namespace {
QAtomicInteger<quint64> g_connectionSeq;
}

Connection::Connection(const ConnectionSettings& settings, const Dialect& dialect)
    : settings_(settings), dialect_(dialect)
{
    const quint64 seq = ++g_connectionSeq;
    name_ = QStringLiteral("zdb-%1").arg(seq);
    owner_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::unique_ptr<Connection> Connection::open(const ConnectionSettings& settings)
{
    if (settings.engine == Engine::SQLite) {
        if (settings.file.isEmpty())
            throw Error(Error::Kind::BadInput, QStringLiteral("No database file is named."));
        if (!QFileInfo(settings.file).isFile())
            throw Error(Error::Kind::NotFound,
                        QStringLiteral("The database file '%1' does not exist.").arg(settings.file));
    }
    std::unique_ptr<Connection> conn(
        new Connection(settings, Dialect::forEngine(settings.engine)));
    conn->connect();
    conn->checkLogon();
    return conn;
}

std::unique_ptr<Connection> Connection::createFile(const ConnectionSettings& settings)
{
    if (settings.engine != Engine::SQLite)
        throw Error(Error::Kind::BadInput, QStringLiteral("Only a single-file database is created as a file."));
    if (settings.file.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("No database file is named."));
    if (QFileInfo::exists(settings.file))
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The file '%1' already exists.").arg(settings.file));
    std::unique_ptr<Connection> conn(new Connection(settings, Dialect::forEngine(settings.engine)));
    conn->connect();
    conn->user_ = settings.user;
    return conn;
}

void Connection::connect()
{
    if (settings_.engine == Engine::SQLite) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(settings_.file);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(settings_.host);
        db_.setPort(settings_.port);
        db_.setDatabaseName(settings_.database);
        db_.setUserName(settings_.user);
        db_.setPassword(settings_.password);
        db_.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!db_.isValid())
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The database driver for %1 is not available.").arg(dialect_.engineName()));
    if (!db_.open()) {
        const QSqlError err = db_.lastError();
        const QString text = err.text();
        if (text.contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("no password supplied"), Qt::CaseInsensitive))
            throw Error(Error::Kind::AuthFailed, err.databaseText().isEmpty() ? text : err.databaseText());
        if (text.contains(QLatin1String("does not exist"), Qt::CaseInsensitive))
            throw Error(Error::Kind::NotFound, err.databaseText().isEmpty() ? text : err.databaseText());
        throw Error(Error::Kind::Refused, text.trimmed());
    }
    user_ = settings_.user;
    dialect_.prepareConnection(*this);
}

void Connection::checkLogon()
{
    if (settings_.engine != Engine::SQLite)
        return;
    // A single-file book keeps its own users; while it has none it is open to whoever has the file.
    QSqlQuery probe(db_);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='users'")))
        throw Error(Error::Kind::Refused, QStringLiteral("The file '%1' is not a database: %2")
                                              .arg(settings_.file, probe.lastError().text()));
    if (!probe.next() || probe.value(0).toInt() == 0)
        return;
    QSqlQuery count(db_);
    if (!count.exec(QStringLiteral("SELECT count(*) FROM users")) || !count.next())
        throw Error::fromSql(count.lastError());
    if (count.value(0).toInt() == 0)
        return;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT salt, hash FROM users WHERE name = ?"));
    q.bindValue(0, settings_.user);
    if (!q.exec())
        throw Error::fromSql(q.lastError());
    if (!q.next())
        throw Error(Error::Kind::AuthFailed, QStringLiteral("Login failed for user '%1'.").arg(settings_.user));
    const QByteArray stored = q.value(1).toByteArray();
    if (!verifyPassword(settings_.password, q.value(0).toByteArray(), stored))
        throw Error(Error::Kind::AuthFailed, QStringLiteral("Login failed for user '%1'.").arg(settings_.user));
    q.finish();
    if (passwordNeedsRehash(stored)) {
        // Only now is the password at hand to hash anew. A book that cannot be written (read-only,
        // busy) keeps the old hash until a later logon; the logon itself stands.
        const PasswordHash h = hashPassword(settings_.password);
        QSqlQuery update(db_);
        update.prepare(QStringLiteral("UPDATE users SET salt = ?, hash = ? WHERE name = ? AND hash = ?"));
        update.addBindValue(h.salt);
        update.addBindValue(h.hash);
        update.addBindValue(settings_.user);
        update.addBindValue(stored);
        update.exec();
    }
}

Connection::~Connection()
{
    if (db_.isOpen()) {
        try {
            if (inTransaction_)
                rollback();
            dialect_.releaseAllLocks(*this);
        } catch (...) {
            // closing anyway; the engine drops what the connection held
        }
    }
    cache_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

Statement Connection::statement(Sql sql)
{
    auto& pool = cache_[sql.text];
    for (auto& slot : pool) {
        if (!slot->busy) {
            slot->busy = true;
            return Statement(this, slot.get());
        }
    }
    auto slot = std::make_unique<Statement::Slot>(db_);
    slot->query.setForwardOnly(true);
    if (!slot->query.prepare(QString::fromUtf8(sql.text)))
        throw Error::fromSql(slot->query.lastError());
    slot->busy = true;
    pool.push_back(std::move(slot));
    return Statement(this, pool.back().get());
}

void Connection::execDirect(const QString& sql)
{
    QSqlQuery q(db_);
    if (!q.exec(sql))
        throw Error::fromSql(q.lastError());
}

bool Connection::begin()
{
    if (inTransaction_)
        return false;
    QSqlQuery q(db_);
    if (!q.exec(QString::fromLatin1(dialect_.beginSql())))
        return false;
    inTransaction_ = true;
    return true;
}

bool Connection::commit()
{
    if (!inTransaction_)
        return false;
    QSqlQuery q(db_);
    const bool ok = q.exec(QStringLiteral("COMMIT"));
    if (ok)
        inTransaction_ = false;
    return ok;
}

bool Connection::rollback()
{
    if (!inTransaction_)
        return false;
    // Open statements hold the SQLite transaction; they are finished first.
    for (auto& [text, pool] : cache_)
        for (auto& slot : pool)
            if (!slot->busy)
                slot->query.finish();
    QSqlQuery q(db_);
    const bool ok = q.exec(QStringLiteral("ROLLBACK"));
    inTransaction_ = false; // a failed rollback leaves nothing the engine still counts as open
    return ok;
}

WriteGuard::WriteGuard(Connection& conn) : conn_(conn)
{
    if (!conn_.inTransaction()) {
        if (!conn_.begin())
            throw Error(Error::Kind::Engine, QStringLiteral("The transaction could not be started."));
        own_ = true;
    }
}

WriteGuard::~WriteGuard()
{
    if (own_)
        conn_.rollback();
}

void WriteGuard::commit()
{
    if (!own_)
        return;
    own_ = false;
    if (!conn_.commit()) {
        conn_.rollback();
        throw Error(Error::Kind::Engine, QStringLiteral("The transaction could not be committed."));
    }
}

} // namespace zdb
