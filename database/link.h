#pragma once
// The engine's side of a connection (internal to the database library): one link over the
// sqlite3 C API, one over libpq. Values cross as QVariant at the edge only; inside, integers,
// doubles and texts are bound and read in the engine's own types.

#include "database/dialect.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

namespace zdb {

struct ConnectionSettings;
class RemoteSession;

// One prepared statement of one engine, with the result of its last run.
class StatementLink {
public:
    virtual ~StatementLink() = default;
    // Binds the values in marker order and runs; the first row, if any, is ready for next().
    virtual void run(const QVariant* values, int count) = 0;
    virtual bool next() = 0;
    // Ends the read (SQLite may then checkpoint; PostgreSQL frees the rows).
    virtual void finish() = 0;

    virtual bool isNull(int column) const = 0;
    virtual QVariant value(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual QString text(int column) const = 0;
    // The bytes the engine holds for the column of the current row, read before any conversion;
    // -1 where the engine does not say.
    virtual qint64 rawSize(int /*column*/) const { return -1; }

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // The type the engine declares for the column (UnknownType when it declares none).
    virtual QMetaType columnType(int column) const = 0;
    virtual qint64 rowsAffected() const = 0;
    // The id the engine gave the row that the last run inserted; -1 where the engine gives none
    // that way (PostgreSQL: the statement returns it).
    virtual qint64 insertedId() const { return -1; }
};

class EngineLink {
public:
    virtual ~EngineLink() = default;
    // `kept`: the connection caches the statement for the rest of its life.
    virtual std::unique_ptr<StatementLink> prepare(const char* text, bool kept) = 0;
    // Runs statements without values; throws Error.
    virtual void exec(const QByteArray& text) = 0;
    // Runs a transaction control statement; false when the engine refuses or the transaction
    // ended other than asked (PostgreSQL answers COMMIT of a failed transaction with ROLLBACK).
    virtual bool control(const char* text) = 0;
    // Runs the statement, the transaction's last write, and commits, as run() then
    // control("COMMIT") do: in one round trip where the engine can. Throws Error when the
    // statement fails (the transaction stays open, to be rolled back).
    virtual bool commitAfter(StatementLink& last, const QVariant* values, int count)
    {
        last.run(values, count);
        last.finish();
        return control("COMMIT");
    }
    virtual void* handle() = 0;

    // True when the server's end of the link has gone (a restart, a dropped network): nothing
    // sent on it arrives until reconnect(). An embedded engine never loses its link.
    virtual bool lost() const { return false; }
    // Opens the link anew with the same settings; the statements prepared on it are prepared
    // again when next run. Throws Error when the server does not answer.
    virtual void reconnect() {}
    // Reads what the server sent while the link was idle, without waiting, so that lost() tells
    // a link the server closed meanwhile.
    virtual void probe() {}

    // A read transaction kept open across read-only calls, so that a burst of them pays for
    // taking the engine's read locks once. Opens one, or keeps the one open when nothing has been
    // committed to the database by any connection since it began; false when the engine keeps
    // none (then every read runs on its own).
    virtual bool holdReadSnapshot() { return false; }
    virtual void releaseReadSnapshot() {}
    // True when the open transaction has written.
    virtual bool hasWritten() const { return false; }

    // A count of this connection's statements that wrote one of the watched tables (WatchedTable
    // bits) or rolled work back: each such statement takes the next count when it runs.
    virtual quint64 writeCount() const { return 0; }
    // The count of the last such statement for any of the tables; kUntracked when the link
    // cannot tell, or when what was read may since have changed by other hands (no transaction is
    // open on the engine, or the engine reads afresh for each statement).
    virtual quint64 lastWriteTo(unsigned /*tables*/) const { return kUntracked; }
    static constexpr quint64 kUntracked = ~quint64(0);
};

// Throw Error (NotFound, AuthFailed, Refused) when the engine refuses.
std::unique_ptr<EngineLink> openSqliteLink(const ConnectionSettings& settings, bool create);
std::unique_ptr<EngineLink> openPostgresLink(const ConnectionSettings& settings);
// The link of a connection to a book server; `raw` is set to the session it keeps.
std::unique_ptr<EngineLink> openRemoteLink(std::unique_ptr<RemoteSession> session, RemoteSession*& raw);

} // namespace zdb
