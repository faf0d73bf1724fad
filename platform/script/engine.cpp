/*
 * Wraps one Vm for a host: text, expressions and procedure calls run inside try blocks, and a
 * ScriptException becomes a false return after report has passed the error on. Outside callers
 * reach the globals through a dispatch object that turns a name into a number derived from its
 * slot, then takes that number back in Invoke. The engine holds one reference to that object,
 * which in turn refers to the Vm and so is usable only while the engine lives.
 */
#include "platform/script/engine.h"

#include "platform/script/dispatch.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

namespace vbs {

namespace {

// The script's global names as an object: procedures are methods, variables properties.
class ScriptDispatch final : public VbsObject {
public:
    explicit ScriptDispatch(Vm& vm) : m_vm(vm) {}
    QString typeName() const override { return QStringLiteral("Object"); }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids || count == 0)
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        int slot = m_vm.globalSlot(OleStrToQString(names[0]), false);
        if (slot < 0)
            return DISP_E_UNKNOWNNAME;
        const GlobalSlot& g = m_vm.global(slot);
        if ((g.kind != GlobalKind::Proc && g.kind != GlobalKind::Var && g.kind != GlobalKind::Const) || !g.isPublic)
            return DISP_E_UNKNOWNNAME;
        // A procedure must be public twice over: in its global slot and in its own record.
        if (g.kind == GlobalKind::Proc && !g.proc->isPublic)
            return DISP_E_UNKNOWNNAME;
        // Ids are the slot plus one, since 0 means the default member in COM: slot 0 becomes 1,
        // and Invoke subtracts the 1 again.
        ids[0] = slot + 1;
        // Further names would be named arguments; they keep DISPID_UNKNOWN, so the lookup fails as
        // a whole even though ids[0] is filled.
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT*) override
    {
        int slot = id - 1;
        if (slot < 0 || slot >= m_vm.globalCount())
            return DISP_E_MEMBERNOTFOUND;
        GlobalSlot& g = m_vm.global(slot);
        int argc = params ? static_cast<int>(params->cArgs) : 0;
        std::vector<VARIANT> args(argc);
        // COM passes arguments last first: with three, args[0] takes rgvarg[2]. The copies are
        // shallow and the caller still owns the contents, so they are not cleared here.
        for (int i = 0; i < argc; ++i)
            args[i] = params->rgvarg[argc - 1 - i];
        try {
            if (g.kind == GlobalKind::Proc) {
                VARIANT res;
                vinit(res);
                m_vm.callFunction(g.proc, nullptr, args.data(), argc, &res);
                // Ownership of the value moves to the caller with the copy, so res is cleared only
                // when nobody wants it.
                if (result)
                    *result = res;
                else
                    vclear(res);
                return S_OK;
            }
            if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
                if (g.kind != GlobalKind::Var || argc != 1)
                    return DISP_E_MEMBERNOTFOUND;
                vassign(g.value, args[0]);
                return S_OK;
            }
            if (result) {
                // COM callers may pass an uninitialized result, so it has to become a valid empty
                // VARIANT before vassign works on it.
                VariantInit(result);
                vassign(*result, g.value);
            }
            return S_OK;
        } catch (ScriptException& ex) {
            return fillException(ex.error, excep);
        }
    }

private:
    Vm& m_vm;
};

} // namespace

Engine::Engine() : m_vm(std::make_unique<Vm>())
{
    // Me outside a class is this object too.
    m_dispatch = new ScriptDispatch(*m_vm);
    m_vm->globalObject = m_dispatch;
}

Engine::~Engine()
{
    // Runs before m_vm is destroyed, as members go after this body, so the object's Vm reference
    // is still valid during Release.
    if (m_dispatch)
        m_dispatch->Release();
}

void Engine::setHost(ScriptHost* host)
{
    m_host = host;
    m_vm->host = host;
}

void Engine::addNamedItem(const QString& name, IDispatch* object, unsigned flags)
{
    m_vm->addNamedItem(name, object, (flags & ItemGlobalMembers) != 0);
}

bool Engine::report(const ScriptException& ex, ScriptError* error)
{
    if (error)
        *error = ex.error;
    if (m_host)
        m_host->onScriptError(ex.error);
    // The constant result lets each catch block report and return failure in one statement.
    return false;
}

bool Engine::parseScriptText(const QString& text, quint64 cookie, int startLine, ScriptError* error)
{
    try {
        m_vm->runText(text, cookie, startLine);
        return true;
    } catch (ScriptException& ex) {
        return report(ex, error);
    }
}

bool Engine::evaluate(const QString& expression, VARIANT* result, ScriptError* error)
{
    try {
        VARIANT r;
        vinit(r);
        m_vm->evalText(expression, r, false);
        if (result)
            vmove(*result, r);
        else
            vclear(r);
        return true;
    } catch (ScriptException& ex) {
        return report(ex, error);
    }
}

bool Engine::call(const QString& name, const VARIANT* args, int argc, VARIANT* result, ScriptError* error)
{
    try {
        int slot = m_vm->globalSlot(name, false);
        // The throw lands in this function's own catch, so an unknown name reaches the host like a
        // runtime error.
        if (slot < 0 || m_vm->global(slot).kind != GlobalKind::Proc)
            throwNamedError(ErrUndefinedProc, name);
        VARIANT r;
        vinit(r);
        m_vm->callFunction(m_vm->global(slot).proc, nullptr, args, argc, &r);
        if (result)
            vmove(*result, r);
        else
            vclear(r);
        return true;
    } catch (ScriptException& ex) {
        return report(ex, error);
    }
}

IDispatch* Engine::scriptDispatch()
{
    m_dispatch->AddRef();
    return m_dispatch;
}

void Engine::interrupt()
{
    m_vm->interrupt();
}

QString Engine::disassemble(const QString& name) const
{
    if (name.isEmpty()) {
        auto& mods = m_vm->modules();
        return mods.empty() || !mods.back()->main ? QString() : m_vm->disassemble(*mods.back()->main);
    }
    int slot = m_vm->globalSlot(name, false);
    if (slot < 0 || m_vm->global(slot).kind != GlobalKind::Proc)
        return QString();
    return m_vm->disassemble(*m_vm->global(slot).proc);
}

} // namespace vbs
