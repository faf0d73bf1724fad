#pragma once
// One connection to one database of either engine, with the prepared statements it keeps and the
// transaction it may hold. Values only ever reach SQL as bound parameters (see sql.h).

#include "database/dialect.h"
#include "database/sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zdb {

struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString file;      // SQLite: the .zdb file
    QString host;      // PostgreSQL
    int port = 5432;
    QString database;
    QString user;      // logon name (SQLite: checked against the database's own users)
    QString password;
};

class Connection;

// A prepared statement lent from the connection's cache; goes back when the lease ends.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    // Binds the values in marker order, runs the statement and throws Error on failure.
    Statement& run(std::initializer_list<QVariant> values);
    Statement& run(const QVariantList& values);
    bool next();                       // throws Error when the engine fails while moving
    QVariant value(int column) const;
    QSqlQuery& query();
    int rowsAffected() const;

private:
    friend class Connection;
    struct Slot;
    Statement(Connection* conn, Slot* slot);
    Connection* conn_;
    Slot* slot_;
};

class Connection {
public:
    // Opens an existing database; throws Error (NotFound, AuthFailed, Refused, Engine).
    static std::unique_ptr<Connection> open(const ConnectionSettings& settings);
    // SQLite only: makes a new empty file (refuses an existing one) and opens it.
    static std::unique_ptr<Connection> createFile(const ConnectionSettings& settings);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase& db() { return db_; }
    const Dialect& dialect() const { return dialect_; }
    const ConnectionSettings& settings() const { return settings_; }
    // The name the user logged on with (the engine's user on PostgreSQL).
    const QString& user() const { return user_; }
    // Unique for this connection in this process; owner of SQLite application locks.
    const QString& ownerToken() const { return owner_; }

    Statement statement(Sql sql);
    // Statements without values (schema, pragmas); text comes from the dialect or the schema.
    void execDirect(const QString& sql);

    bool inTransaction() const { return inTransaction_; }
    // Refused (false) when a transaction is already open or the engine declines.
    bool begin();
    bool commit();
    bool rollback();

private:
    Connection(const ConnectionSettings& settings, const Dialect& dialect);
    void connect();
    void checkLogon();

    friend class Statement;
    ConnectionSettings settings_;
    const Dialect& dialect_;
    QString name_;
    QString owner_;
    QString user_;
    QSqlDatabase db_;
    bool inTransaction_ = false;
    std::unordered_map<const char*, std::vector<std::unique_ptr<Statement::Slot>>> cache_;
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

} // namespace zdb
