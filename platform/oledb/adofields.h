#pragma once
// The Fields collection of a script's recordset and its Field objects. A field reads the
// recordset's current row whenever it is asked, so one taken before a move shows the new row.

#include "platform/com/automationobject.h"

class CAdoRecordset;

class CAdoFields : public CAutomationObject {
public:
    // A new collection (one reference for the caller) over an open recordset.
    static IDispatch* Create(CAdoRecordset* recordset);

    static const DispatchMap& dispatchMap();
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }

    LONG GetCount();
    IDispatch* Item(const VARIANT& index);
    IUnknown* NewEnum();

private:
    explicit CAdoFields(CAdoRecordset* recordset);
    ComPtr<IDispatch> m_keep; // the recordset, alive while the collection is
    CAdoRecordset* m_recordset;
};

class CAdoField : public CAutomationObject {
public:
    static IDispatch* Create(CAdoRecordset* recordset, int index);

    static const DispatchMap& dispatchMap();
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }

    COleVariant GetValue();
    QString GetName();
    LONG GetType();
    LONG GetDefinedSize();
    LONG GetActualSize();

private:
    CAdoField(CAdoRecordset* recordset, int index);
    // The field's column; a field left from an earlier opening of the recordset is not found.
    int checked() const;
    ComPtr<IDispatch> m_keep;
    CAdoRecordset* m_recordset;
    int m_index;
};
