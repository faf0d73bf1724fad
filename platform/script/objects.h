// Objects the engine makes: instances of script classes, Err, GetRef's function objects.
#pragma once

#include "platform/script/dispatch.h"
#include "platform/script/program.h"

namespace vbs {

class Vm;

// An instance of a Class of the script. DISPIDs are member indexes + 1; DISPID_VALUE is the
// default member.
class ScriptObject final : public VbsObject {
public:
    ScriptObject(Vm& vm, ClassInfo* cls);
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT* argErr) override;
    QString typeName() const override { return m_cls->name; }
    ScriptObject* asScriptObject() override { return this; }
    static ScriptObject* from(IDispatch* d);

    ClassInfo* cls() const { return m_cls; }
    VARIANT* fields() { return m_fields.data(); }
    Vm& vm() { return m_vm; }

protected:
    ~ScriptObject() override;
    void finalRelease() override;

private:
    friend class Vm; // deletes it (destroyObject)
    Vm& m_vm;
    ClassInfo* m_cls;
    std::vector<VARIANT> m_fields;
    bool m_terminating = false;
};

class ErrObject final : public NativeObject {
public:
    explicit ErrObject(Vm& vm) : m_vm(vm) {}
    QString typeName() const override { return QStringLiteral("ErrObject"); }

protected:
    const std::vector<Member>& memberTable() const override;
    void invokeMember(DISPID id, WORD flags, VARIANT* args, int argc, VARIANT& result) override;

private:
    Vm& m_vm;
};

// GetRef: calling its default member calls the procedure.
class FunctionRef final : public NativeObject {
public:
    FunctionRef(Vm& vm, Function* fn) : m_vm(vm), m_fn(fn) {}
    QString typeName() const override { return QStringLiteral("Object"); }

protected:
    const std::vector<Member>& memberTable() const override;
    void invokeMember(DISPID id, WORD flags, VARIANT* args, int argc, VARIANT& result) override;

private:
    Vm& m_vm;
    Function* m_fn;
};

} // namespace vbs
