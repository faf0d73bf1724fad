#pragma once
// What differs between the two engines, kept small: DDL spelling, the connection's set-up, the
// application locks and the users and groups of the database. Everything else is common SQL.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace zdb {

class Connection;

enum class Engine { SQLite, PostgreSQL };

class Dialect {
public:
    virtual ~Dialect() = default;

    virtual Engine engine() const = 0;
    virtual QString engineName() const = 0;

    // Replaces the tokens of a schema statement: {ID} an integer key that numbers itself,
    // {REAL} a double, {BIG} a 64-bit integer, {BLOB} bytes, {TEXT} text.
    QString ddl(QString statement) const;

    // Per connection: pragmas and functions (SQLite), session settings (PostgreSQL).
    virtual void prepareConnection(Connection& conn) const = 0;
    // Text of the statements that start a read-committed transaction on this engine.
    virtual const char* beginSql() const = 0;
    // Brings the planner's statistics of the tables (a fixed list of the program's own) up to
    // the rows the open transaction has added; see Connection::noteGrowth.
    virtual void refreshStatistics(Connection& conn, const char* tables) const = 0;

    // Named application locks held for the life of the connection. 0 granted, -1 held by
    // another connection; unlock 0 released, -999 not held by this connection.
    virtual int takeLock(Connection& conn, const QString& name) const = 0;
    virtual int releaseLock(Connection& conn, const QString& name) const = 0;
    virtual void releaseAllLocks(Connection& conn) const = 0;

    // The logged-on user: administrator of this database? Names of the groups (roles) of a user.
    virtual bool isAdmin(Connection& conn) const = 0;
    virtual QStringList groupsOf(Connection& conn, const QString& user) const = 0;

    // What the logged-on user's rights rest on, asked in one round trip: every procedure that
    // checks rights needs it, and on a server each question would cost a round trip of its own.
    struct Standing {
        bool admin = false;
        std::vector<std::pair<QString, quint32>> restrictions; // the holders' restriction words (kind -5)
        QStringList groups; // the user's, by name
    };
    virtual Standing standing(Connection& conn) const = 0;

    // Size of the database in bytes.
    virtual qint64 databaseSize(Connection& conn) const = 0;

    static const Dialect& forEngine(Engine engine);

protected:
    virtual QString idType() const = 0;
    virtual QString realType() const = 0;
    virtual QString bigType() const = 0;
    virtual QString blobType() const = 0;
};

} // namespace zdb
