#pragma once
// Data sources and sessions of our providers: "SQLite" (a single-file database named by
// "Data Source"), "PostgreSQL" ("Host", "Port", "Database", "User ID", "Password") and
// "Zemvik Server" ("Host", "Port", "Book", "User ID", "Password": a book served by zemvik-server,
// where every procedure runs). A session is the data source's connection; its transactions are
// read committed.

#include "platform/oledb/error.h"

#include <QString>
#include <memory>

namespace zdb {
class Connection;
}

namespace oledb {

class DataSource {
public:
    DataSource();
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    // Connects. Throws Exception through IID_IDBInitialize: REGDB_E_CLASSNOTREG for an unknown
    // provider, STG_E_FILENOTFOUND for a missing database, DB_SEC_E_AUTH_FAILED for a refused
    // name or password, E_FAIL for every other refusal. Nothing is created on the way.
    void Initialize(const QString& initString);
    // "SQLite", "PostgreSQL" or "Zemvik Server", without regard to case.
    static bool IsKnownProvider(const QString& provider);
    void Close();
    bool IsOpen() const { return conn_ != nullptr; }
    // The connection string it was opened with; the password only when asked for.
    QString GetInitializationString(bool includePassword) const;

    std::shared_ptr<zdb::Connection> connection() const { return conn_; }

private:
    std::shared_ptr<zdb::Connection> conn_;
    QString initString_;
};

class Session {
public:
    Session() = default;
    ~Session();
    // Throws Exception through IID_IOpenRowset when the data source is not open.
    void Open(const DataSource& source);
    void Close();
    bool IsOpen() const { return conn_ != nullptr; }

    // S_OK; XACT_E_XTIONEXISTS when a transaction is open already; E_FAIL when refused. A lost
    // link to the server that cannot be opened again, or that went during a commit, is thrown
    // (Exception through IID_ITransaction, with the SQL state of the loss).
    HRESULT StartTransaction();
    HRESULT Commit(); // XACT_E_NOTRANSACTION when none is open
    HRESULT Abort();
    bool InTransaction() const;

    zdb::Connection& connection() const;
    // Kept by the rowsets of the session's commands, so that a rowset never outlives its connection.
    std::shared_ptr<zdb::Connection> sharedConnection() const { return conn_; }

private:
    std::shared_ptr<zdb::Connection> conn_;
    bool began_ = false; // this session started the open transaction
};

} // namespace oledb
