#pragma once
// ADODB.Connection for scripts: a connection of its own to a database of our providers, opened
// from a connection string, running the script's SQL or our stored procedures and handing back
// recordsets.

#include "platform/com/automationobject.h"
#include "platform/oledb/adorowsource.h"
#include "platform/oledb/provider.h"

#include <memory>
#include <optional>
#include <vector>

class CAdoRecordset;

class CAdoConnection : public CAutomationObject {
public:
    CAdoConnection();
    ~CAdoConnection() override;

    static const DispatchMap& dispatchMap();
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    // Our connection behind a script's object; null for anything else.
    static CAdoConnection* FromDispatch(IDispatch* dispatch);
    // What a script gives as an active connection: a connection object, or a connection string
    // that opens a new one. Null when it gives nothing (empty, Nothing, left out).
    static ComPtr<IDispatch> Resolve(const VARIANT& value, const QString& source);

    // ---- members ----
    void Open(const VARIANT& connectionString, const VARIANT& userId, const VARIANT& password, const VARIANT& options);
    void Close();
    IDispatch* Execute(const QString& commandText, VARIANT* recordsAffected, const VARIANT& options);
    LONG BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    LONG GetState() { return IsOpen() ? 1 : 0; }
    QString GetConnectionString();
    void SetConnectionString(const QString& text);
    LONG GetCommandTimeout() { return m_commandTimeout; }
    void SetCommandTimeout(LONG seconds);
    LONG GetConnectionTimeout() { return m_connectionTimeout; }
    void SetConnectionTimeout(LONG seconds);
    LONG GetCursorLocation() { return m_cursorLocation; }
    void SetCursorLocation(LONG location);
    QString GetProvider();
    void SetProvider(const QString& provider);
    QString GetVersion() { return QStringLiteral("2.8"); }

    // ---- for recordsets and commands ----
    struct Statement {
        QString text; // SQL of the engine, a call-escape text, or a procedure's name
        bool procedureName = false; // `text` names a procedure: the call text is made from it
        bool returnValue = false; // with a procedure's name: its return value is asked for
        std::vector<COleVariant> values; // for the markers, in order (not the return value)
    };
    struct Result {
        std::unique_ptr<ado::RowSource> rows; // null: the statement gave no rows
        LONG affected = -1;
        std::optional<LONG> returnValue;
    };
    bool IsOpen() const { return m_session.IsOpen(); }
    // Runs a statement; a failure is raised to the script as the provider's error.
    Result Run(const Statement& statement);
    // The recordsets open on this connection are closed with it.
    void Attach(CAdoRecordset* recordset);
    void Detach(CAdoRecordset* recordset);
    // The name errors of the provider are raised under.
    QString ProviderSource() const;

private:
    Result runProcedure(const QString& text, const std::vector<COleVariant>& values);
    Result runSql(const QString& text, const std::vector<COleVariant>& values);
    void closeAll();
    // Makes the connection free for another statement (see runSql).
    void makeRoom();
    void drainForTransaction();
    // Raises a refused transaction call (or a closed connection) to the script.
    void checkTransaction(HRESULT hr, const QString& refusal);
    // Drains the open streams and runs the session's begin or commit (S_OK when closed).
    HRESULT transactionStep(HRESULT (oledb::Session::*step)());

    oledb::DataSource m_dataSource;
    oledb::Session m_session;
    QString m_connectionString; // never holds the password
    QString m_password; // kept apart, in memory only, until the connection closes
    LONG m_commandTimeout = 30;
    LONG m_connectionTimeout = 15;
    LONG m_cursorLocation = 2;
    std::vector<CAdoRecordset*> m_recordsets;
};
