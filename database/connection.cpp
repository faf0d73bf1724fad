#include "database/connection.h"

#include "database/error.h"
#include "database/link.h"
#include "database/password.h"
#include "database/registry.h"
#include "database/remote.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QStringList>
#include <QUuid>
#include <utility>

namespace zdb {

struct Statement::Slot {
    std::unique_ptr<StatementLink> link;
    bool busy = false;
};

Statement::Statement(Slot* slot, std::unique_ptr<Slot> owned) : slot_(slot), owned_(std::move(owned)) {}

Statement::Statement(Statement&& other) noexcept : slot_(other.slot_), owned_(std::move(other.owned_))
{
    other.slot_ = nullptr;
}

Statement::~Statement()
{
    if (slot_) {
        slot_->link->finish(); // ends the read so that SQLite may checkpoint
        slot_->busy = false;
    }
}

Statement& Statement::run(std::initializer_list<QVariant> values)
{
    slot_->link->run(values.begin(), int(values.size()));
    return *this;
}

Statement& Statement::run(const QVariantList& values)
{
    slot_->link->run(values.constData(), int(values.size()));
    return *this;
}

bool Statement::next()
{
    return slot_->link->next();
}
QVariant Statement::value(int column) const
{
    return slot_->link->value(column);
}
qint64 Statement::rawSize(int column) const
{
    return slot_->link->rawSize(column);
}
bool Statement::isNull(int column) const
{
    return slot_->link->isNull(column);
}
qint64 Statement::integer(int column) const
{
    return slot_->link->integer(column);
}
double Statement::real(int column) const
{
    return slot_->link->real(column);
}
QString Statement::text(int column) const
{
    return slot_->link->text(column);
}
int Statement::columnCount() const
{
    return slot_->link->columnCount();
}
QString Statement::columnName(int column) const
{
    return slot_->link->columnName(column);
}
QMetaType Statement::columnType(int column) const
{
    return slot_->link->columnType(column);
}
int Statement::rowsAffected() const
{
    return int(slot_->link->rowsAffected());
}

namespace {
QAtomicInteger<quint64> g_connectionSeq;
}

VersionNotes::VersionNotes() : token(QUuid::createUuid().toRfc4122()) {}

Connection::Connection(const ConnectionSettings& settings, const Dialect& dialect)
    : settings_(settings), dialect_(dialect)
{
    ++g_connectionSeq;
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
    std::unique_ptr<Connection> conn(new Connection(settings, Dialect::forEngine(settings.engine)));
    conn->connect(false);
    conn->checkLogon();
    return conn;
}

std::unique_ptr<Connection> Connection::attach(std::unique_ptr<RemoteSession> session, const ConnectionSettings& settings)
{
    // The book on the server is PostgreSQL's; the dialect only names the statements of the
    // transaction control that the session is asked for.
    ConnectionSettings s = settings;
    s.engine = Engine::PostgreSQL;
    s.password.clear(); // the session keeps what it needs to log on again
    std::unique_ptr<Connection> conn(new Connection(s, Dialect::forEngine(Engine::PostgreSQL)));
    conn->link_ = openRemoteLink(std::move(session), conn->remote_);
    conn->user_ = s.user;
    conn->passwordChecked_ = true; // the server has checked them
    return conn;
}

std::unique_ptr<Connection> Connection::createFile(const ConnectionSettings& settings)
{
    if (settings.engine != Engine::SQLite)
        throw Error(Error::Kind::BadInput, QStringLiteral("Only a single-file database is created as a file."));
    if (settings.file.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("No database file is named."));
    if (QFileInfo::exists(settings.file))
        throw Error(Error::Kind::Refused, QStringLiteral("The file '%1' already exists.").arg(settings.file));
    std::unique_ptr<Connection> conn(new Connection(settings, Dialect::forEngine(settings.engine)));
    conn->connect(true);
    conn->user_ = settings.user;
    return conn;
}

void Connection::connect(bool create)
{
    link_ = settings_.engine == Engine::SQLite ? openSqliteLink(settings_, create) : openPostgresLink(settings_);
    user_ = settings_.user;
    dialect_.prepareConnection(*this);
}

void Connection::checkLogon()
{
    if (settings_.engine != Engine::SQLite) {
        passwordChecked_ = true; // the server itself has checked them
        return;
    }
    // A single-file book keeps its own users; while it has none it is open to whoever has the file.
    try {
        Statement probe = statement("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='users'");
        probe.run({});
        if (!probe.next() || probe.integer(0) == 0)
            return;
    } catch (const Error& e) {
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The file '%1' is not a database: %2").arg(settings_.file, e.text()));
    }
    {
        Statement count = statement("SELECT count(*) FROM users");
        count.run({});
        if (!count.next() || count.integer(0) == 0)
            return;
    } // the read ends before a rehash writes
    authenticateBookUser(settings_.user, settings_.password);
}

void Connection::authenticateBookUser(const QString& user, const QString& password)
{
    // No name (the owner's link of a book that has users since) is refused at once: no user has
    // an empty name, so the time of the refusal tells nothing, and the program, which tries the
    // link before it asks for a logon, does not spend a whole derivation before the dialog.
    if (user.isEmpty())
        throw Error(Error::Kind::AuthFailed, QStringLiteral("Login failed for user ''."));
    QByteArray salt, stored;
    bool known = false;
    {
        // Scoped so that the read is over before the rehash below writes.
        Statement q = statement("SELECT salt, hash FROM users WHERE name = ?");
        q.run({user});
        if (q.next()) {
            known = true;
            salt = q.value(0).toByteArray();
            stored = q.value(1).toByteArray();
        }
    }
    // An unknown name, a user without a password yet (moved from a server login) and a wrong
    // password all take one derivation of the full count, so that the time tells nobody which
    // user names exist.
    const bool ok =
        known && !stored.isEmpty() ? verifyPassword(password, salt, stored) : (void(hashPassword(password)), false);
    if (!ok)
        throw Error(Error::Kind::AuthFailed, QStringLiteral("Login failed for user '%1'.").arg(user));
    passwordChecked_ = true;
    if (passwordNeedsRehash(stored)) {
        // Only now is the password at hand to hash anew. A book that cannot be written (read-only,
        // busy) keeps the old hash until a later logon; the logon itself stands.
        const PasswordHash h = hashPassword(password);
        try {
            statement("UPDATE users SET salt = ?, hash = ? WHERE name = ? AND hash = ?").run({h.salt, h.hash, user, stored});
        } catch (const Error&) {
        }
    }
}

void Connection::setBookUser(const QString& user)
{
    user_ = user;
    bookUser_ = true;
    memos_.clear(); // what was kept about the previous user (the gate's answers) is not this one's
}

Connection::~Connection()
{
    if (link_) {
        try {
            reading_ = false;
            releaseSnapshot();
            if (inTransaction_)
                rollback();
            if (!remote_) // a server session lets its locks go as it ends
                dialect_.releaseAllLocks(*this);
        } catch (...) {
            // closing anyway; the engine drops what the connection held
        }
    }
    cache_.clear(); // statements go before the link they were prepared on
    link_.reset();
}

Statement Connection::statement(Sql sql)
{
    leaveSnapshot();
    if (atCommit_)
        runWriteAtCommit();
    auto& pool = cache_[sql.text];
    for (auto& slot : pool) {
        if (!slot->busy) {
            slot->busy = true;
            return Statement(slot.get());
        }
    }
    auto slot = std::make_unique<Statement::Slot>();
    slot->link = link_->prepare(sql.text, true);
    slot->busy = true;
    pool.push_back(std::move(slot));
    return Statement(pool.back().get());
}

qint64 Connection::insertRow(const InsertSql& sql, const QVariantList& values)
{
    if (settings_.engine == Engine::SQLite) {
        Statement q = statement(sql.plain);
        q.run(values);
        const qint64 id = q.slot_->link->insertedId();
        if (id < 0)
            throw Error(Error::Kind::Engine, QStringLiteral("The new row got no id."));
        return id;
    }
    Statement q = statement(sql.returning);
    q.run(values);
    if (!q.next())
        throw Error(Error::Kind::Engine, QStringLiteral("The new row got no id."));
    return q.integer(0);
}

Statement Connection::scriptStatement(const QString& sql)
{
    leaveSnapshot();
    auto slot = std::make_unique<Statement::Slot>();
    slot->link = link_->prepare(sql.toUtf8().constData(), false);
    slot->busy = true;
    Statement::Slot* raw = slot.get();
    return Statement(raw, std::move(slot));
}

void* Connection::nativeHandle()
{
    leaveSnapshot();
    return link_->handle();
}

void Connection::execDirect(const QString& sql)
{
    leaveSnapshot();
    link_->exec(sql.toUtf8());
}

bool Connection::lost() const
{
    return link_ && link_->lost();
}

void Connection::dropLinkState()
{
    inTransaction_ = false;
    atCommit_.reset();
    work_.clear();
    pendingVersions_.clear();
    memos_.clear();
    snapshot_ = false;
}

void Connection::recover()
{
    dropLinkState();
    link_->reconnect();
    if (!remote_)
        dialect_.prepareConnection(*this);
    // The server let the locks go with the old link; another session may have taken one since.
    const std::map<QString, int> held = std::exchange(locks_, {});
    QStringList gone;
    for (const auto& [name, count] : held) {
        for (int i = 0; i < count; ++i) {
            if (takeLockAgain(name) < 0) {
                gone << name;
                break;
            }
        }
    }
    if (!gone.isEmpty())
        throw Error(Error::Kind::Lost, gone.join(QLatin1Char('\n')), QString::fromLatin1(kLocksLostSqlState));
}

int Connection::takeLockAgain(const QString& name)
{
    if (!remote_)
        return dialect_.takeLock(*this, name);
    static const Procedure* const lock = findProcedure(u"bp_applock");
    Call call(*this, {name});
    remote_->call(*lock, call, *versions_);
    const int result = call.returnValue().value_or(-1);
    if (result >= 0)
        noteLock(name, 1);
    return result;
}

void Connection::checkLink()
{
    if (!link_)
        return;
    link_->probe();
    if (lost())
        recover();
}

void Connection::noteLock(const QString& name, int delta)
{
    if ((locks_[name] += delta) <= 0)
        locks_.erase(name);
}

bool Connection::begin()
{
    if (inTransaction_)
        return false;
    releaseSnapshot();
    if (!link_->control(dialect_.beginSql())) {
        // Nothing has been sent since the link went: open it again and begin once more.
        if (!lost())
            return false;
        recover();
        if (!link_->control(dialect_.beginSql()))
            return false;
    }
    inTransaction_ = true;
    ++transactionSerial_;
    memos_.clear();
    work_.clear();
    growth_ = 0;
    nextRefresh_ = kFirstGrowthRefresh;
    return true;
}

void Connection::noteGrowth(const char* tables)
{
    if (!inTransaction_ || ++growth_ < nextRefresh_)
        return;
    nextRefresh_ *= 2;
    dialect_.refreshStatistics(*this, tables);
}

bool Connection::commit()
{
    if (!inTransaction_)
        return false;
    bool ok = false;
    try {
        for (auto& [key, work] : work_) {
            if (atCommit_)
                runWriteAtCommit();
            work->finish(*this);
        }
        work_.clear();
        if (atCommit_) {
            const auto last = std::exchange(atCommit_, std::nullopt);
            ok = link_->commitAfter(*last->first.slot_->link, last->second.constData(), int(last->second.size()));
        } else {
            ok = link_->control("COMMIT");
        }
    } catch (const Error&) {
        // The transaction's work failed: on a lost link that is the loss, told as below.
        if (!lost())
            throw;
    }
    if (ok) {
        inTransaction_ = false;
        for (auto& [key, version] : pendingVersions_)
            versions_->set(key, version);
        pendingVersions_.clear();
    } else if (lost()) {
        // Whether the server committed before the link went cannot be told: never repeated.
        // Every Lost error tells the user that the last action may not have been done.
        recover();
        throw Error(Error::Kind::Lost,
                    QStringLiteral("The connection to the server was lost while the "
                                   "transaction was committed."),
                    QString::fromLatin1(kNotRepeatedSqlState));
    }
    return ok;
}

void Connection::writeAtCommit(Sql sql, QVariantList values)
{
    if (atCommit_)
        runWriteAtCommit();
    atCommit_.emplace(statement(sql), std::move(values));
}

void Connection::runWriteAtCommit()
{
    const auto last = std::exchange(atCommit_, std::nullopt);
    last->first.slot_->link->run(last->second.constData(), int(last->second.size()));
}

TransactionWork* Connection::findTransactionWork(const void* key) const
{
    for (const auto& [k, work] : work_)
        if (k == key)
            return work.get();
    return nullptr;
}

bool Connection::rollback()
{
    if (!inTransaction_)
        return false;
    bool ok = false;
    try {
        ok = link_->control("ROLLBACK") || lost(); // a lost link's transaction is gone
    } catch (const Error&) {
        // The rollback did not reach the engine (a book server that cannot reach its database):
        // the transaction is given up all the same, and the server rolls back what it kept of it
        // when the connection begins anew. A connection that still believed in it would refuse
        // every later unit of work.
    }
    inTransaction_ = false; // a failed rollback leaves nothing the engine still counts as open
    pendingVersions_.clear();
    atCommit_.reset();
    work_.clear();
    return ok;
}

void Connection::noteVersion(const char* table, qint64 id, qint64 version)
{
    pendingVersions_.erase({table, id});
    versions_->set({table, id}, version);
}

void Connection::noteSavedVersion(const char* table, qint64 id, qint64 version)
{
    if (inTransaction_)
        pendingVersions_[{table, id}] = version;
    else
        versions_->set({table, id}, version);
}

std::optional<qint64> Connection::loadedVersion(const char* table, qint64 id) const
{
    const std::pair<std::string, qint64> key{table, id};
    if (inTransaction_)
        if (const auto it = pendingVersions_.find(key); it != pendingVersions_.end())
            return it->second;
    if (const auto it = versions_->loaded.find(key); it != versions_->loaded.end())
        return it->second;
    return std::nullopt;
}

bool Connection::memoHolds(const Memo& m) const
{
    return inTransaction_ && m.transaction == transactionSerial_ && link_->lastWriteTo(m.tables) <= m.stamp;
}

bool Connection::canKeepMemo(unsigned tables) const
{
    return inTransaction_ && link_->lastWriteTo(tables) != EngineLink::kUntracked;
}

quint64 Connection::memoStamp() const
{
    return link_->writeCount();
}

Connection::ReadScope::ReadScope(Connection& conn) : conn_(conn), outer_(!conn.reading_)
{
    if (!outer_ || conn_.inTransaction_)
        return;
    conn_.reading_ = true;
    const bool held = conn_.snapshot_;
    conn_.snapshot_ = conn_.link_->holdReadSnapshot();
    if (conn_.snapshot_ && !held)
        conn_.releaseWhenIdle();
}

Connection::ReadScope::~ReadScope()
{
    if (!outer_)
        return;
    conn_.reading_ = false;
    // A procedure declared to read that wrote after all: its work is committed now, not held
    // back in the snapshot.
    if (conn_.snapshot_ && conn_.link_->hasWritten())
        conn_.releaseSnapshot();
}

void Connection::releaseSnapshot()
{
    if (!snapshot_)
        return;
    snapshot_ = false;
    link_->releaseReadSnapshot();
}

void Connection::releaseWhenIdle()
{
    // Without an event loop (a command-line run) the snapshot lasts to the next write, commit
    // or close, as each call still checks that nothing was committed meanwhile.
    if (!QCoreApplication::instance())
        return;
    if (!idle_ || idle_->thread() != QThread::currentThread())
        idle_ = std::make_unique<QObject>();
    QMetaObject::invokeMethod(
        idle_.get(),
        [this] {
            if (reading_)
                releaseWhenIdle(); // the loop was entered from inside a call: try again later
            else
                releaseSnapshot();
        },
        Qt::QueuedConnection);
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

bool hasTable(Connection& conn, const QString& name)
{
    Statement q = conn.dialect().engine() == Engine::SQLite
                      ? conn.statement("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?")
                      : conn.statement("SELECT 1 FROM information_schema.tables WHERE "
                                       "table_schema = current_schema() AND table_name = ?");
    q.run({name});
    return q.next();
}

} // namespace zdb
