// The single-file engine through the sqlite3 C API: statements prepared once per connection and
// kept, values bound in SQLite's own types (64-bit integers, doubles, UTF-16 text, blobs).

#include "database/connection.h"
#include "database/error.h"
#include "database/link.h"

#include <array>
#include <atomic>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace zdb {

namespace {

// SQLite counts every allocation under a process-wide mutex unless told not to; nothing here reads
// the counts, and a save allocates and frees a few hundred times per document. The setting takes
// only before the library's first use, so it is made as the program loads (a later call would be
// refused, harmlessly).
[[maybe_unused]] const int kAllocationCountsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

Error failure(sqlite3* db)
{
    return Error(Error::Kind::Engine, QString::fromUtf8(sqlite3_errmsg(db)),
                 QString::number(sqlite3_extended_errcode(db)));
}

// SQLite's own declared-type rules, as the script's recordsets have always seen them.
QMetaType typeOfDeclared(const char* declared)
{
    const QByteArray t = QByteArray(declared).toLower();
    if (t == "integer" || t == "int")
        return QMetaType(QMetaType::Int);
    if (t == "double" || t == "float" || t == "real" || t.startsWith("numeric"))
        return QMetaType(QMetaType::Double);
    if (t == "blob")
        return QMetaType(QMetaType::QByteArray);
    if (t == "boolean" || t == "bool")
        return QMetaType(QMetaType::Bool);
    return QMetaType(QMetaType::QString);
}

// Which watched tables (WatchedTable bits) the statements of a connection write, as SQLite's
// authorizer reports it while it prepares them, and the count of the last statement that wrote
// each. A statement that rolls back, or changes the schema, counts as writing all of them.
class WriteLog {
public:
    // The bits of what the statements prepared since the last call write.
    unsigned takePrepared()
    {
        const unsigned bits = prepared_;
        prepared_ = 0;
        return bits;
    }
    void written(unsigned tables)
    {
        if (!tables)
            return;
        ++count_;
        for (int i = 0; i < kTables; ++i)
            if (tables & (1u << i))
                last_[i] = count_;
    }
    quint64 count() const { return count_; }
    quint64 lastWriteTo(unsigned tables) const
    {
        quint64 last = 0;
        for (int i = 0; i < kTables; ++i)
            if ((tables & (1u << i)) && last_[i] > last)
                last = last_[i];
        return last;
    }

    static int authorize(void* self, int action, const char* what, const char*, const char*, const char*)
    {
        static_cast<WriteLog*>(self)->prepared_ |= watchedBy(action, what);
        return SQLITE_OK;
    }

private:
    static constexpr int kTables = 4;
    static_assert(kAllWatched == (1u << kTables) - 1);

    static unsigned tableBit(const char* table)
    {
        static const std::pair<const char*, unsigned> kTablesWatched[] = {
            {"sys_params", kSettingsTable},    {"accounts", kElementTables},    {"agents", kElementTables},
            {"entities", kElementTables},      {"units", kElementTables},       {"series", kElementTables},
            {"bank_accounts", kElementTables}, {"operations", kOperationTable}, {"transactions", kTransactionTable},
        };
        if (!table)
            return 0;
        for (const auto& [name, bit] : kTablesWatched)
            if (sqlite3_stricmp(name, table) == 0)
                return bit;
        return 0;
    }

    static unsigned watchedBy(int action, const char* what)
    {
        switch (action) {
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE: return tableBit(what);
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT: return what && sqlite3_stricmp(what, "ROLLBACK") == 0 ? unsigned(kAllWatched) : 0u;
        case SQLITE_READ:
        case SQLITE_SELECT:
        case SQLITE_FUNCTION:
        case SQLITE_PRAGMA:
        case SQLITE_RECURSIVE: return 0;
        default: // the schema changes (or an action SQLite adds later): trust nothing kept
            return kAllWatched;
        }
    }

    unsigned prepared_ = 0;
    quint64 count_ = 0;
    std::array<quint64, kTables> last_{};
};

class SqliteStatement final : public StatementLink {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, WriteLog& log, unsigned writes)
        : db_(db), stmt_(stmt), log_(log), writes_(writes)
    {
        markers_ = sqlite3_bind_parameter_count(stmt_);
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    void run(const QVariant* values, int count) override
    {
        sqlite3_reset(stmt_);
        pending_ = false;
        changes_ = 0;
        inserted_ = -1;
        if (count != markers_)
            throw Error(Error::Kind::Engine, QStringLiteral("Parameter count mismatch: the statement takes %1, "
                                                            "%2 were given.")
                                                 .arg(markers_)
                                                 .arg(count));
        // Texts are bound without a copy: the values stay here until the next run.
        bound_.assign(values, values + count);
        for (int i = 0; i < count; ++i)
            bind(i + 1, bound_[size_t(i)]);
        log_.written(writes_); // before the step: a write that fails part way counts too
        pending_ = step();
        if (!pending_) {
            changes_ = sqlite3_changes64(db_);
            inserted_ = changes_ == 1 ? sqlite3_last_insert_rowid(db_) : -1;
        }
    }

    bool next() override
    {
        if (pending_) {
            pending_ = false;
            return true;
        }
        if (done_)
            return false;
        return step();
    }

    void finish() override
    {
        sqlite3_reset(stmt_);
        pending_ = false;
        done_ = true;
    }

    bool isNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt_, column)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, column));
        case SQLITE_TEXT: {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
            return QVariant(QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column)));
        }
        case SQLITE_BLOB: {
            const void* data = sqlite3_column_blob(stmt_, column);
            return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt_, column)));
        }
        default: return QVariant();
        }
    }

    qint64 rawSize(int column) const override { return sqlite3_column_bytes(stmt_, column); }

    // As value() converted: a double rounds, a text converts as QVariant converts it.
    qint64 integer(int column) const override
    {
        switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER: return sqlite3_column_int64(stmt_, column);
        case SQLITE_FLOAT: return qRound64(sqlite3_column_double(stmt_, column));
        case SQLITE_NULL: return 0;
        default: return value(column).toLongLong();
        }
    }
    double real(int column) const override { return sqlite3_column_double(stmt_, column); }

    QString text(int column) const override
    {
        const int type = sqlite3_column_type(stmt_, column);
        if (type == SQLITE_NULL)
            return QString();
        if (type != SQLITE_TEXT)
            return value(column).toString();
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
    }

    int columnCount() const override { return sqlite3_column_count(stmt_); }
    QString columnName(int column) const override { return QString::fromUtf8(sqlite3_column_name(stmt_, column)); }

    QMetaType columnType(int column) const override
    {
        if (const char* declared = sqlite3_column_decltype(stmt_, column))
            return typeOfDeclared(declared);
        if (!pending_)
            return QMetaType(); // no row to tell from
        switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER: return QMetaType(QMetaType::Int);
        case SQLITE_FLOAT: return QMetaType(QMetaType::Double);
        case SQLITE_BLOB: return QMetaType(QMetaType::QByteArray);
        case SQLITE_TEXT: return QMetaType(QMetaType::QString);
        default: return QMetaType();
        }
    }

    qint64 rowsAffected() const override { return changes_; }
    qint64 insertedId() const override { return inserted_; }

private:
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        done_ = rc != SQLITE_ROW;
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return rc == SQLITE_ROW;
        const Error e = failure(db_);
        sqlite3_reset(stmt_);
        throw e;
    }

    void bind(int at, const QVariant& v)
    {
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr: rc = sqlite3_bind_null(stmt_, at); break;
        // The common kinds read in place, without a conversion.
        case QMetaType::Int: rc = sqlite3_bind_int64(stmt_, at, *static_cast<const int*>(v.constData())); break;
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(stmt_, at, *static_cast<const qlonglong*>(v.constData()));
            break;
        case QMetaType::Double: rc = sqlite3_bind_double(stmt_, at, *static_cast<const double*>(v.constData())); break;
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: rc = sqlite3_bind_int64(stmt_, at, v.toLongLong()); break;
        case QMetaType::Float: rc = sqlite3_bind_double(stmt_, at, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
            rc = b.isNull() ? sqlite3_bind_null(stmt_, at)
                            : sqlite3_bind_blob64(stmt_, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_STATIC);
            break;
        }
        case QMetaType::QString: {
            const QString& s = *static_cast<const QString*>(v.constData());
            // A null text is NULL; an empty one is ''.
            rc = s.isNull() ? sqlite3_bind_null(stmt_, at)
                            : sqlite3_bind_text16(stmt_, at, s.utf16(), int(s.size() * 2), SQLITE_STATIC);
            break;
        }
        default: {
            const QString s = v.toString();
            rc = sqlite3_bind_text16(stmt_, at, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            throw failure(db_);
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_;
    WriteLog& log_;
    unsigned writes_; // the watched tables the statement writes
    int markers_ = 0;
    std::vector<QVariant> bound_;
    bool pending_ = false; // run() stepped onto the first row; next() hands it out
    bool done_ = true;
    qint64 changes_ = 0;
    qint64 inserted_ = -1;
};

// The first copy of the log index's header, at the start of the shared-memory index that every
// connection to a book in WAL mode maps: each commit of any connection, in any process, rewrites
// it (its change counter and last frame move), so an unchanged header means nothing was committed.
constexpr size_t kWalHeaderBytes = 48;
using WalHeader = std::array<unsigned char, kWalHeaderBytes>;

class SqliteLink final : public EngineLink {
public:
    explicit SqliteLink(sqlite3* db) : db_(db) { sqlite3_set_authorizer(db_, &WriteLog::authorize, &log_); }
    ~SqliteLink() override
    {
        for (auto& [text, stmt] : controls_)
            sqlite3_finalize(stmt);
        sqlite3_close_v2(db_);
    }

    std::unique_ptr<StatementLink> prepare(const char* text, bool kept) override
    {
        sqlite3_stmt* stmt = nullptr;
        log_.takePrepared();
        if (sqlite3_prepare_v3(db_, text, -1, kept ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr) != SQLITE_OK)
            throw failure(db_);
        if (!stmt)
            throw Error(Error::Kind::Engine, QStringLiteral("The statement is empty."));
        return std::make_unique<SqliteStatement>(db_, stmt, log_, log_.takePrepared());
    }

    void exec(const QByteArray& text) override
    {
        if (sqlite3_strlike("%journal_mode%", text.constData(), 0) == 0)
            walMode_ = WalMode::Unknown;
        log_.takePrepared();
        const int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, nullptr);
        log_.written(log_.takePrepared());
        if (rc != SQLITE_OK)
            throw failure(db_);
    }

    // Transaction control runs on statements prepared once: these run around every write.
    bool control(const char* text) override
    {
        sqlite3_stmt* stmt = controlStatement(text);
        if (!stmt)
            return false;
        if (sqlite3_stricmp(text, "ROLLBACK") == 0)
            log_.written(kAllWatched);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    }

    void* handle() override { return db_; }

    bool holdReadSnapshot() override
    {
        WalHeader now;
        const bool known = walHeader(now);
        if (held_) {
            if (known && now == seen_)
                return true;
            releaseReadSnapshot();
        }
        // A result still being read holds an older read transaction that a new one would go on
        // using; reads run on their own until it is done.
        if (!known || sqlite3_txn_state(db_, nullptr) != SQLITE_TXN_NONE)
            return false;
        // The header was read before the transaction takes its snapshot: a commit landing in
        // between makes the next call start afresh rather than keep an older snapshot.
        if (!control("BEGIN"))
            return false;
        seen_ = now;
        held_ = true;
        return true;
    }

    void releaseReadSnapshot() override
    {
        if (!held_)
            return;
        held_ = false;
        if (sqlite3_get_autocommit(db_))
            return; // the engine ended it already (a failed statement rolled it back)
        if (!control("COMMIT"))
            control("ROLLBACK");
    }

    bool hasWritten() const override { return sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE; }

    quint64 writeCount() const override { return log_.count(); }
    quint64 lastWriteTo(unsigned tables) const override
    {
        // Outside a transaction (or once the engine has ended it on an error) another
        // connection may commit between two statements.
        return sqlite3_get_autocommit(db_) ? kUntracked : log_.lastWriteTo(tables);
    }

private:
    enum class WalMode { Unknown, On, Off };

    sqlite3_stmt* controlStatement(const char* text)
    {
        for (auto& [known, stmt] : controls_)
            if (known == text)
                return stmt;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, text, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        controls_.emplace_back(text, stmt);
        return stmt;
    }

    bool walOn()
    {
        if (walMode_ == WalMode::Unknown) {
            walMode_ = WalMode::Off;
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW
                && sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal") == 0)
                walMode_ = WalMode::On;
            sqlite3_finalize(stmt);
        }
        return walMode_ == WalMode::On;
    }

    // The header as it stands now; false outside WAL mode or before the index is mapped.
    bool walHeader(WalHeader& out)
    {
        if (!walOn())
            return false;
        if (!file_ && (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK || !file_))
            return false;
        if (!file_->pMethods || file_->pMethods->iVersion < 2 || !file_->pMethods->xShmMap)
            return false;
        void volatile* region = nullptr;
        if (file_->pMethods->xShmMap(file_, 0, 32768, 0, &region) != SQLITE_OK || !region)
            return false;
        std::atomic_thread_fence(std::memory_order_acquire);
        const auto volatile* bytes = static_cast<const unsigned char volatile*>(region);
        for (size_t i = 0; i < kWalHeaderBytes; ++i)
            out[i] = bytes[i];
        return true;
    }

    sqlite3* db_;
    WriteLog log_;
    std::vector<std::pair<std::string, sqlite3_stmt*>> controls_;
    WalMode walMode_ = WalMode::Unknown;
    sqlite3_file* file_ = nullptr; // the book's file, open for the life of the connection
    bool held_ = false;
    WalHeader seen_{};
};

} // namespace

std::unique_ptr<EngineLink> openSqliteLink(const ConnectionSettings& settings, bool create)
{
    sqlite3* db = nullptr;
    // One thread uses a connection at a time: SQLite's own per-connection mutex is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(settings.file.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(rc == SQLITE_CANTOPEN ? Error::Kind::NotFound : Error::Kind::Refused,
                    QStringLiteral("The database file '%1' cannot be opened: %2").arg(settings.file, text));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 10000);
    return std::make_unique<SqliteLink>(db);
}

} // namespace zdb
