#pragma once
// Element parameters as scripts see them: Params, the typed parameters that one element carries
// (read once, then kept), and Param, one of them with its value. A change is written at once,
// except on a transaction row, whose changes wait in memory for the operation's save.

#include "data/session/conventions.h"
#include "data/values/params.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CParamCollection;

class CParam : public CCmdTarget {
public:
    enum : long { Stored = 1, Modified = 2 };

    // Finds the element of a reference parameter (kinds 1-7) that a script named by a text in
    // the field (searched as the kind's bindings search), or asks the user through the selector
    // for the VoidValue; the area of the searches sets it (in the context). True with the id
    // found or chosen.
    using ElementResolver =
        std::function<bool(long refKind, const COleVariant& value, long root, const QString& field, long like, long& id)>;
    static ElementResolver& ResolveElementHook();

    CParam();
    const DispatchMap* GetDispatchMap() const override;

    CParamCollection* m_collection = nullptr; // the owner; cleared when the owner lets it go
    QString m_name;
    COleVariant m_value = COleVariant::Null();
    long m_id = 0;
    short m_type = 0;
    long m_refKind = 0;
    long m_refId = 0;
    long m_flags = 0;

    QString GetValueText() const;
    // Sets the referenced id (references resolved by Value3); written at once off a row.
    void SetReferenceId(long id);
    void MarkModified();

    // Members.
    COleVariant GetValue() { return m_value; }
    void SetValue(const COleVariant& value) { writeValue(value); }
    QString GetName() { return m_name; }
    SHORT GetType() { return m_type; }
    IDispatch* GetParent();
    bool GetIsNull() { return m_value.vt == VT_NULL; }
    QString GetTypeName() { return QStringLiteral("Param"); }
    LONG GetID() { return m_id; }
    COleVariant GetValue2();
    void SetValue2(const COleVariant& value) { writeValue(value); }
    SHORT GetRefKind() { return SHORT(m_refKind); }
    LONG GetRefID() { return m_refId; }
    QString GetValueString() { return GetValueText(); }
    void SetNull();
    COleVariant GetValue3(const COleVariant& field, const COleVariant& root, const COleVariant& like);
    void SetValue3(const COleVariant& field, const COleVariant& root, const COleVariant& like, const COleVariant& value);

private:
    void writeValue(const COleVariant& value);
    bool onRow() const;
    bool save(const COleVariant& value);
};

class CParamCollection : public CCmdTarget {
public:
    explicit CParamCollection(CCmdTarget* owner);
    ~CParamCollection() override;
    const DispatchMap* GetDispatchMap() const override;

    CCmdTarget* m_owner;
    FullElementType m_key{ElementType(-1), 0, 0};
    bool m_loaded = false;
    bool m_transactionRow = false;
    // Marks the owning row and its operation changed (set by the transaction row).
    std::function<void()> m_markRowChanged;
    std::vector<CParam*> m_params;

    void Load();
    CParam* FindByName(const QString& name);
    QString GetParamString(const QString& name);
    COleVariant GetParamValue(const QString& name);
    bool IsUnchanged() const;
    void CommitEdits();
    void MarkEditsModified() { CommitEdits(); }
    CParamCollection* CopyFrom(const CParamCollection& source);
    // The modified parameters as the operation's save writes them: id, value, whether stored.
    struct TransParam {
        long id;
        COleVariant value;
        bool stored;
    };
    void SaveToTransInfo(std::vector<TransParam>& into) const;
    void ReleaseAll();

    // Members.
    LONG GetCount();
    bool GetIsEmpty() { return GetCount() == 0; }
    IDispatch* GetParent();
    QString GetTypeName() { return QStringLiteral("Params"); }
    void Remove(const QString& name);
    IDispatch* Create(SHORT type, const QString& name);
    bool Exists(const QString& name) { return FindByName(name) != nullptr; }
    void Refresh();
    IDispatch* CreateRef(const QString& name, LONG kind, const COleVariant& root);
    IDispatch* GetItem(const COleVariant& index);

    // The right a change of these parameters needs (the database's own parameters: the right of
    // the database properties page); false has shown the refusal.
    bool MayChange() const;

private:
    IDispatch* define(short type, const QString& name, long refKind, long refId);
};

// Gives the data layer the names of referenced elements, enumerations, units and currencies for the
// display texts of parameters and facts.
void InstallParamElementNamer();

// Raised when a parameter or fact is not found: the message with the name in it.
[[noreturn]] void ThrowNamedError(unsigned id, const QString& name);
// The display text of a typed value as the script objects give it (ValueString).
QString ValueTextOf(const COleVariant& value, short type, long refKind, long refId);
// The type's zero for a missing value (Value2); a missing yes/no stays Null.
COleVariant ZeroOfType(const COleVariant& value, short type);
