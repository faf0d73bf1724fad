#pragma once
// ADODB.Command for scripts: a statement with parameters on an active connection.

#include "platform/com/automationobject.h"
#include "platform/oledb/adoconnection.h"

class CAdoParameters;

class CAdoCommand : public CAutomationObject {
public:
    CAdoCommand();
    ~CAdoCommand() override;
    static CAdoCommand* FromDispatch(IDispatch* dispatch);
    static const DispatchMap& dispatchMap();
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }

    COleVariant GetActiveConnection();
    void SetActiveConnection(const VARIANT& connection);
    QString GetCommandText() { return m_text; }
    void SetCommandText(const QString& text) { m_text = text; }
    LONG GetCommandType() { return m_type; }
    void SetCommandType(LONG type);
    LONG GetCommandTimeout() { return m_timeout; }
    void SetCommandTimeout(LONG seconds);
    IDispatch* GetParameters();
    IDispatch* CreateParameter(const VARIANT& name, const VARIANT& type, const VARIANT& direction, const VARIANT& size,
                               const VARIANT& value);
    IDispatch* Execute(VARIANT* recordsAffected, const VARIANT& parameters, const VARIANT& options);

    // ---- for the recordset ----
    // The statement with the values of the parameters, or of `values` (an array) when given.
    CAdoConnection::Statement MakeStatement(const VARIANT* values);
    IDispatch* Connection() const { return m_connection.get(); }

private:
    // The parameter that receives the return value of a call, or null.
    IDispatch* returnSlot() const;

    ComPtr<IDispatch> m_connection;
    QString m_text;
    LONG m_type = 8; // unknown: taken as text
    LONG m_timeout = 30;
    CAdoParameters* m_parameters;
    ComPtr<IDispatch> m_parametersKeep;
};
