#pragma once
// One connection to one database of either engine, with the prepared statements it keeps and the
// transaction it may hold. Values only ever reach SQL as bound parameters (see sql.h).

#include "database/dialect.h"
#include "database/sql.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <any>
#include <initializer_list>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zdb {

struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString file; // SQLite: the .zdb file
    QString host; // PostgreSQL
    int port = 5432;
    QString database;
    QString user; // logon name (SQLite: checked against the database's own users)
    QString password;
};

// An INSERT of one row whose new id the caller needs (ZDB_INSERT_ID). SQLite reads the id it
// assigned from the engine: a RETURNING clause would make it keep a statement journal and a
// result table for each row, which an import of many rows pays for on every one. PostgreSQL
// returns the id.
struct InsertSql {
    Sql plain;
    Sql returning;
};
#define ZDB_INSERT_ID(text, idColumn)                                                                                  \
    ::zdb::InsertSql                                                                                                   \
    {                                                                                                                  \
        text, text " RETURNING " idColumn                                                                              \
    }

// The tables whose rows a procedure may keep in memory for the rest of a transaction
// (Connection::memo), as bits.
enum WatchedTable : unsigned {
    kSettingsTable = 1u << 0, // sys_params
    kElementTables = 1u << 1, // accounts, agents, entities, units, series, bank_accounts
    kOperationTable = 1u << 2, // operations
    kTransactionTable = 1u << 3, // transactions
    kAllWatched = (1u << 4) - 1,
};

// The row versions a client noted as it loaded rows (Connection::noteVersion), by table and id.
// One client's connections share them: a client that opens a connection per call (a pool) still
// saves what it loaded on another.
// A book server keeps a client's notes in its memory; the client keeps a copy of them, which the
// server's answers bring up to date, and gives it back to a server that no longer has them (one
// started again, or one that forgot notes unused for hours), so that a save is checked against
// what was loaded whatever became of the server in between.
struct VersionNotes {
    using Key = std::pair<std::string, qint64>;
    VersionNotes();
    // Names the notes to a book server, which keeps them for the client's calls.
    QByteArray token;
    std::map<Key, qint64> loaded;
    // The server's side: which keeping of the notes this is (a client that names another has
    // notes the server lost), and, when `telling`, the notes changed since the client last heard.
    // The client's side: the keeping it last heard of.
    QByteArray keeping;
    bool telling = false;
    std::vector<std::pair<Key, qint64>> changed;
    // The client's copy is brought up to date by the answers of its connections' calls.
    std::mutex copyMutex;

    void set(const Key& key, qint64 version)
    {
        std::lock_guard lock(copyMutex);
        loaded[key] = version;
        if (telling)
            changed.emplace_back(key, version);
    }
};

class Connection;
class EngineLink;
class RemoteSession;
class StatementLink;

// Work that belongs to the open transaction and finishes with it: finish() runs just before the
// COMMIT (what it writes is part of the transaction; a throw fails the commit, which the caller
// then rolls back). Dropped unrun at a rollback or a lost link.
class TransactionWork {
public:
    virtual ~TransactionWork() = default;
    virtual void finish(Connection& conn) = 0;
};

// A prepared statement lent from the connection's cache; goes back when the lease ends.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    // Binds the values in marker order (a null QString or QByteArray binds NULL), runs the
    // statement and throws Error on failure. Writes are done when run() returns.
    Statement& run(std::initializer_list<QVariant> values);
    Statement& run(const QVariantList& values);
    bool next(); // throws Error when the engine fails while moving

    // The current row's columns, 0-based. value() gives integers as qlonglong (int on
    // PostgreSQL's 32-bit columns), doubles, texts and bytes; NULL as a null QVariant. The typed
    // readers skip the QVariant: NULL reads as 0 or a null text.
    QVariant value(int column) const;
    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // The bytes the engine holds for the column before value() converts them (UTF-8 for a text);
    // -1 when the engine does not say. Lets a reader refuse a huge value before it is copied.
    qint64 rawSize(int column) const;

    int columnCount() const;
    QString columnName(int column) const;
    // The column's declared type (UnknownType when the engine declares none).
    QMetaType columnType(int column) const;
    int rowsAffected() const;

private:
    friend class Connection;
    struct Slot;
    Statement(Slot* slot, std::unique_ptr<Slot> owned = {});
    Slot* slot_;
    std::unique_ptr<Slot> owned_;
};

class Connection {
public:
    // Opens an existing database; throws Error (NotFound, AuthFailed, Refused, Engine).
    static std::unique_ptr<Connection> open(const ConnectionSettings& settings);
    // A connection to a book on a book server, through the client's session there; `settings`
    // name the server's book and the user logged on.
    static std::unique_ptr<Connection> attach(std::unique_ptr<RemoteSession> session, const ConnectionSettings& settings);
    // The server session every procedure call goes to; null for a connection to an engine.
    RemoteSession* remote() const { return remote_; }
    // SQLite only: makes a new empty file (refuses an existing one) and opens it.
    static std::unique_ptr<Connection> createFile(const ConnectionSettings& settings);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const Dialect& dialect() const { return dialect_; }
    const ConnectionSettings& settings() const { return settings_; }
    // The user the procedures act for: the name logged on with (the engine's login on PostgreSQL),
    // or the book user named by setBookUser.
    const QString& user() const { return user_; }
    // True when the logon checked a user name and password: always on PostgreSQL; on SQLite once
    // the book has users of its own (before that it is open to whoever holds the file).
    bool passwordChecked() const { return passwordChecked_; }

    // Checks name and password against the book's own users (PBKDF2); throws Error AuthFailed.
    void authenticateBookUser(const QString& user, const QString& password);
    // From now on procedures check rights for this book user (user() answers it), not for the
    // database login the connection was opened with.
    void setBookUser(const QString& user);
    // True once setBookUser named the book user the procedures act for.
    bool actsForBookUser() const { return bookUser_; }
    // Unique for this connection in this process; owner of SQLite application locks.
    const QString& ownerToken() const { return owner_; }

    Statement statement(Sql sql);
    // Runs the INSERT with the values; the new row's id. Throws Error when no row was inserted.
    qint64 insertRow(const InsertSql& sql, const QVariantList& values);
    // Statements without values (schema, pragmas); text comes from the dialect or the schema.
    void execDirect(const QString& sql);
    // A statement whose text a script wrote: prepared for this one use, values still bound.
    Statement scriptStatement(const QString& sql);
    // The engine's own handle (sqlite3* or PGconn*), for the dialect's set-up.
    void* nativeHandle();

    bool inTransaction() const { return inTransaction_; }
    // The work of the open transaction under the key (TransactionWork), made on first use; null
    // from find when none is open.
    template <class T>
    T& transactionWork(const void* key)
    {
        if (TransactionWork* w = findTransactionWork(key))
            return static_cast<T&>(*w);
        auto made = std::make_unique<T>();
        T& ref = *made;
        work_.emplace_back(key, std::move(made));
        return ref;
    }
    TransactionWork* findTransactionWork(const void* key) const;
    // The last write of a transaction's work, from TransactionWork::finish: sent with the COMMIT
    // in one round trip where the engine can (PostgreSQL pipelines the two). Anything that the
    // connection runs before the COMMIT runs it first. Its failure fails the commit, which the
    // caller then rolls back, as any failure of finish() does.
    void writeAtCommit(Sql sql, QVariantList values);
    // What a part of the data layer keeps for this connection across its transactions (a count,
    // a setting) under the key, made on first use.
    template <class T>
    T& kept(const void* key)
    {
        std::any& value = kept_[key];
        if (!value.has_value())
            value = T{};
        return std::any_cast<T&>(value);
    }

    // A lost link to the server (PostgreSQL; a file never loses its link). The runner notices it
    // when a call fails and recovers: it opens the link again once and repeats the call only where
    // it cannot have written (a read outside any transaction).
    bool lost() const;
    // Opens the lost link again with the same settings and takes the named locks the session held
    // again. Throws Error::Kind::Lost: kServerDownSqlState when the server does not answer (the
    // link stays lost for the next call to try), kLocksLostSqlState when some lock went to another
    // session meanwhile (the link is open; the error lists the locks, which this session no longer
    // holds). A transaction open before the loss is gone: the server rolled it back.
    void recover();
    // Notices a link that the server closed while it stood idle and recovers it (as recover()
    // does, throwing what it throws); nothing when the link is sound. For a connection kept only
    // for its locks, which runs no call for a long while.
    void checkLink();
    // The named locks (application locks) this session holds, counted per take; the dialect notes
    // each take and release that the engine ties to the connection.
    void noteLock(const QString& name, int delta);
    void forgetLocks() { locks_.clear(); }
    bool holdsLocks() const { return !locks_.empty(); }

    // The row versions this session loaded rows at, by table and id. A save of such a row names
    // the version it was loaded at through this note and is refused when the row has moved on
    // (another session saved it). A load's note holds at once (what was read was shown, whatever
    // becomes of the transaction); the note of a save holds once its transaction commits, so a
    // save rolled back leaves the note of the version loaded.
    void noteVersion(const char* table, qint64 id, qint64 version);
    void noteSavedVersion(const char* table, qint64 id, qint64 version);
    std::optional<qint64> loadedVersion(const char* table, qint64 id) const;
    // The notes of saves in the open transaction, which hold once it commits.
    const std::map<VersionNotes::Key, qint64>& savedInTransaction() const { return pendingVersions_; }
    // The notes of the client this connection serves (each connection has its own until then).
    void shareVersionNotes(std::shared_ptr<VersionNotes> notes) { versions_ = std::move(notes); }
    const VersionNotes& versionNotes() const { return *versions_; }
    VersionNotes& versionNotes() { return *versions_; }

    // What a procedure read from the watched tables and may use again, rather than read again,
    // for the rest of the open transaction: a long import asks the same questions (the open
    // period, the same accounts) for every one of its documents. A memo holds while no statement
    // of this connection has written those tables, or rolled anything back, since it was kept,
    // and only where the engine can tell: on SQLite, whose transaction reads one snapshot that
    // other connections' commits do not change. Elsewhere (PostgreSQL reads afresh for each
    // statement) memo() finds nothing and every question is asked of the book.
    template <class T>
    T* memo(const void* key)
    {
        const auto it = memos_.find(key);
        if (it == memos_.end() || !memoHolds(it->second))
            return nullptr;
        return std::any_cast<T>(&it->second.value);
    }
    // Keeps the value, read just now from the tables, under the key; null where no memo holds.
    template <class T>
    T* keepMemo(const void* key, unsigned tables, T value)
    {
        if (!canKeepMemo(tables))
            return nullptr;
        Memo& m = memos_[key];
        m = {std::any(std::move(value)), tables, memoStamp(), transactionSerial_};
        return std::any_cast<T>(&m.value);
    }

    // Marks the run of a procedure that only reads. Outside a transaction, the reads of a burst
    // of such calls share one read snapshot, kept only while nothing is committed to the database:
    // a commit by any connection, anything else run on this one, or the thread's return to its
    // event loop ends it, so no call ever reads older data than a read of its own would.
    class ReadScope {
    public:
        explicit ReadScope(Connection& conn);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Connection& conn_;
        bool outer_;
    };
    // Ends the kept read snapshot, if any.
    void releaseSnapshot();
    // One row added to the tables (a fixed list of the program's own, the same on every call)
    // in the open transaction. A long transaction such as an import outgrows the statistics its
    // statements were planned on: PostgreSQL keeps generic plans made while the tables were
    // (nearly) empty, which scan the whole table, the transaction's own rows included, for every
    // lookup by key. Each time the rows added double, from kFirstGrowthRefresh on, the tables'
    // statistics are refreshed, which also replans those statements.
    void noteGrowth(const char* tables);
    static constexpr qint64 kFirstGrowthRefresh = 1000;
    // Refused (false) when a transaction is already open or the engine declines.
    bool begin();
    bool commit();
    bool rollback();

private:
    Connection(const ConnectionSettings& settings, const Dialect& dialect);
    void connect(bool create);
    void checkLogon();
    int takeLockAgain(const QString& name);
    // After a lost link: forgets what belonged to the old one.
    void dropLinkState();
    void leaveSnapshot()
    {
        if (snapshot_ && !reading_)
            releaseSnapshot();
    }
    void releaseWhenIdle();
    struct Memo {
        std::any value;
        unsigned tables = 0;
        quint64 stamp = 0;
        quint64 transaction = 0;
    };
    bool memoHolds(const Memo& m) const;
    bool canKeepMemo(unsigned tables) const;
    quint64 memoStamp() const;

    ConnectionSettings settings_;
    const Dialect& dialect_;
    QString owner_;
    QString user_;
    bool passwordChecked_ = false;
    bool bookUser_ = false;
    std::unique_ptr<EngineLink> link_;
    RemoteSession* remote_ = nullptr; // owned by link_
    bool inTransaction_ = false;
    quint64 transactionSerial_ = 0; // counts the transactions begun, for the memos
    std::unordered_map<const void*, Memo> memos_;
    std::unordered_map<const void*, std::any> kept_;
    std::shared_ptr<VersionNotes> versions_ = std::make_shared<VersionNotes>();
    std::map<std::pair<std::string, qint64>, qint64> pendingVersions_; // noted in the open transaction
    std::map<QString, int> locks_; // named locks held, with their counts
    std::vector<std::pair<const void*, std::unique_ptr<TransactionWork>>> work_; // of the open transaction
    qint64 growth_ = 0; // rows noted by noteGrowth in the open transaction
    qint64 nextRefresh_ = kFirstGrowthRefresh;
    bool snapshot_ = false; // a read snapshot is kept open
    bool reading_ = false; // inside a ReadScope
    std::unique_ptr<QObject> idle_; // posts the snapshot's release to the thread's event loop
    std::unordered_map<const char*, std::vector<std::unique_ptr<Statement::Slot>>> cache_;
    std::optional<std::pair<Statement, QVariantList>> atCommit_; // see writeAtCommit; leases from cache_
    void runWriteAtCommit();
};

// Runs its body in a transaction unless the connection already holds one; rolls back when the
// body throws or finishes without commit().
class WriteGuard {
public:
    explicit WriteGuard(Connection& conn);
    ~WriteGuard();
    void commit();

private:
    Connection& conn_;
    bool own_ = false;
};

// The book has a table of this name (in its own schema on PostgreSQL).
bool hasTable(Connection& conn, const QString& name);

} // namespace zdb
