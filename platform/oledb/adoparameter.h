#pragma once
// The Parameters collection of a script's command and its Parameter objects.

#include "platform/com/automationobject.h"

#include <vector>

class CAdoParameter : public CAutomationObject {
public:
    CAdoParameter();
    static CAdoParameter* FromDispatch(IDispatch* dispatch);
    static const DispatchMap& dispatchMap();
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }

    QString GetName() { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    LONG GetType() { return m_type; }
    void SetType(LONG type) { m_type = type; }
    LONG GetDirection() { return m_direction; }
    void SetDirection(LONG direction);
    LONG GetSize() { return m_size; }
    void SetSize(LONG size);
    COleVariant GetValue() { return m_value; }
    void SetValue(const VARIANT& value);

    // The value as it is sent: converted to the parameter's type when it has one.
    COleVariant BoundValue() const;
    // Receives a value from the database (the return value of a procedure).
    void Receive(const COleVariant& value) { m_value = value; }
    bool ReceivesReturn() const;

private:
    QString m_name;
    LONG m_type = 0; // adEmpty: the value's own type
    LONG m_direction = 1;
    LONG m_size = 0;
    COleVariant m_value;
};

class CAdoParameters : public CAutomationObject {
public:
    CAdoParameters();
    static const DispatchMap& dispatchMap();
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }

    LONG GetCount() { return LONG(m_items.size()); }
    IDispatch* Item(const VARIANT& index);
    // cmd.Parameters(0) = x, cmd("name") = x: the parameter's value.
    void SetItem(const VARIANT& index, const VARIANT& value);
    void Append(IDispatch* parameter);
    void Delete(const VARIANT& index);
    void Refresh() {} // parameters are described by the script, not asked of the database
    IUnknown* NewEnum();

    const std::vector<ComPtr<IDispatch>>& items() const { return m_items; }

private:
    size_t position(const VARIANT& index);
    std::vector<ComPtr<IDispatch>> m_items;
};
