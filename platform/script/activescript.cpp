/*
 * Puts the VBScript interpreter behind the Active Scripting COM interfaces. A host creates an
 * engine, gives it a site, adds named items and then has statements run or expressions evaluated;
 * the connected state hooks item events to Item_Event procedures. The objects of items are fetched
 * from the site when first needed, and script errors go back to it. Parsed text, dispatch calls
 * and event handlers each run inside a CallScope, which lets the host close the engine from within
 * running script. Dispatches handed out keep the engine object alive, while event sinks hold a
 * plain pointer that is cut on disconnecting.
 */
#include "platform/script/activescript.h"

#include "platform/com/classregistry.h"
#include "platform/com/comptr.h"
#include "platform/com/refcounted.h"
#include "platform/com/typeinfo.h"
#include "platform/core/lcid.h"
#include "platform/script/engine.h"
#include "platform/script/program.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

#include <QHash>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

const CLSID CLSID_VBScript = {0xB54F3741, 0x5B07, 0x11CF, {0xA4, 0xB0, 0x00, 0xAA, 0x00, 0x4A, 0x55, 0xE8}};
const IID IID_IActiveScript = {0xBB1A2AE1, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptParse = {0xBB1A2AE2, 0xA4F9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptSite = {0xDB01A1E3, 0xA42B, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptSiteWindow = {0xD10F6761, 0x83E9, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IActiveScriptError = {0xEAE1BA61, 0xA4ED, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

namespace {

// Shared by the engines of the process and not owned here: whoever installs an object keeps it
// alive while it is installed. It may be null, and the two dialog methods then answer by
// themselves.
ScriptDialogs* g_dialogs = nullptr;

// The error the site receives: a copy of the engine's error with positions made zero-based.
class ActiveScriptError final : public CRefCounted<IActiveScriptError> {
public:
    // The error is copied, so the object stays usable when the site keeps it beyond the callback
    // that delivered it.
    explicit ActiveScriptError(const vbs::ScriptError& e) : m_error(e) {}

    void* findInterface(REFIID iid) override
    {
        return (iid == IID_IUnknown || iid == IID_IActiveScriptError) ? static_cast<IActiveScriptError*>(this) : nullptr;
    }
    // Fills the structure from scratch without freeing what it held. The strings are fresh BSTRs
    // that the caller frees. An error without a source gets a default one, chosen by whether it
    // arose in compiling or in running.
    HRESULT GetExceptionInfo(EXCEPINFO* ei) override
    {
        if (!ei)
            return E_POINTER;
        *ei = EXCEPINFO{};
        ei->scode = static_cast<SCODE>(m_error.hresult());
        QString source = m_error.source;
        if (source.isEmpty())
            source = m_error.compile ? QStringLiteral("VBScript compilation error")
                                     : QStringLiteral("VBScript runtime error");
        ei->bstrSource = SysAllocString(reinterpret_cast<LPCOLESTR>(source.utf16()));
        ei->bstrDescription = SysAllocString(reinterpret_cast<LPCOLESTR>(m_error.reportedDescription().utf16()));
        return S_OK;
    }
    HRESULT GetSourcePosition(DWORD_PTR* context, ULONG* line, LONG* charPosition) override
    {
        if (context)
            *context = static_cast<DWORD_PTR>(m_error.cookie);
        if (line)
            *line = m_error.line > 0 ? static_cast<ULONG>(m_error.line - 1) : 0;
        if (charPosition)
            *charPosition = m_error.column > 0 ? m_error.column - 1 : 0;
        return S_OK;
    }
    HRESULT GetSourceLineText(BSTR* lineText) override
    {
        if (!lineText)
            return E_POINTER;
        *lineText = SysAllocString(reinterpret_cast<LPCOLESTR>(m_error.lineText.utf16()));
        return S_OK;
    }

private:
    vbs::ScriptError m_error;
};

class ScriptEngine;

// An IDispatch without type information, answering one more interface id when given one.
class PlainDispatch : public CRefCounted<IDispatch> {
public:
    // The default repeats IID_IDispatch and so adds nothing to what findInterface() answers.
    explicit PlainDispatch(const IID& also = IID_IDispatch) : m_also(also) {}
    void* findInterface(REFIID iid) override
    {
        return (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_also) ? static_cast<IDispatch*>(this) : nullptr;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** pp) override
    {
        if (pp)
            *pp = nullptr;
        return E_NOTIMPL;
    }

private:
    IID m_also;
};

// Receives the events of one source item and runs its Item_Event procedures. The names of the
// events come from the item's default source interface; a procedure is looked up when its
// event fires, so handlers added later by another parse are found too.
class EventSink final : public PlainDispatch {
public:
    EventSink(ScriptEngine* engine, QString prefix, IID iid, QHash<DISPID, QString> names)
        : PlainDispatch(iid), m_engine(engine), m_prefix(std::move(prefix)), m_names(std::move(names))
    {}
    // Has to happen before the engine goes away, since a connection point may hold the sink for
    // longer. From then on Invoke() answers S_OK without running anything.
    void detach() { m_engine = nullptr; }

    // Events arrive by id and Invoke() looks the id up in m_names, so there are no names to
    // resolve.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override;

private:
    // Not counted: a counted reference would keep the engine alive for as long as an event source
    // holds this sink.
    ScriptEngine* m_engine;
    QString m_prefix; // "Item_"
    QHash<DISPID, QString> m_names;
};

// The script's global namespace as the host sees it. Procedures are called through the engine so
// that their errors reach the site with their place, as those of parsed text do; the wrapper
// refuses every call once the engine is closed, since the namespace dies with it.
class ScriptDispatch final : public PlainDispatch {
public:
    ScriptDispatch(ScriptEngine* engine, IDispatch* inner);
    ~ScriptDispatch() override;

    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT* argErr) override;

private:
    // Keeps the engine object alive while a client holds this dispatch, so m_engine stays a valid
    // pointer even after Close(). Whether calls may still go through is then up to liveEngine().
    ComPtr<IActiveScript> m_owner;
    ScriptEngine* m_engine;
    ComPtr<IDispatch> m_inner;
};

class ScriptEngine final : public IActiveScript, public vbs::ScriptHost {
public:
    ScriptEngine() = default;

    // ---- IUnknown ----
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // The two interfaces share one reference count, and IUnknown gives the same pointer
        // whichever of them is asked, as COM identity demands; Parse forwards its queries here for
        // that reason.
        if (iid == IID_IUnknown || iid == IID_IActiveScript)
            *ppv = static_cast<IActiveScript*>(this);
        else if (iid == IID_IActiveScriptParse)
            *ppv = static_cast<IActiveScriptParse*>(&m_parse);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    // The last reference closes the engine before deleting it, so that events are unhooked and the
    // site hears of the closed state and is let go.
    ULONG Release() override
    {
        ULONG n = --m_refs;
        if (n == 0) {
            Close();
            delete this;
        }
        return n;
    }

    // ---- IActiveScript ----
    HRESULT SetScriptSite(IActiveScriptSite* site) override
    {
        if (!site)
            return E_POINTER;
        if (m_state == SCRIPTSTATE_CLOSED)
            return E_SCRIPT_UNEXPECTED;
        if (m_site)
            return E_SCRIPT_UNEXPECTED; // a site is given once
        // InitNew() may have made the interpreter already, so the two calls work in either order.
        // The site is stored first so that it receives the state change below.
        m_site = ComPtr<IActiveScriptSite>(site);
        ensureEngine();
        setState(SCRIPTSTATE_INITIALIZED);
        return S_OK;
    }
    HRESULT GetScriptSite(REFIID iid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (!m_site)
            return S_FALSE;
        return m_site->QueryInterface(iid, ppv);
    }
    HRESULT SetScriptState(SCRIPTSTATE state) override
    {
        if (m_state == SCRIPTSTATE_CLOSED)
            return E_SCRIPT_UNEXPECTED;
        switch (state) {
        case SCRIPTSTATE_CLOSED: return Close();
        case SCRIPTSTATE_STARTED:
        case SCRIPTSTATE_CONNECTED:
        case SCRIPTSTATE_DISCONNECTED:
        case SCRIPTSTATE_INITIALIZED:
            if (!m_site || !m_engine)
                return E_SCRIPT_UNEXPECTED;
            // Items come before events, because connectEvents() passes over an item that has no
            // object yet.
            fetchPendingItems();
            // Asking for the connected state again binds items added since. The other states
            // handled here unhook events, so going from connected back to started stops the
            // handlers.
            if (state == SCRIPTSTATE_CONNECTED)
                connectEvents();
            else
                disconnectEvents();
            setState(state);
            return S_OK;
        default: return E_INVALIDARG;
        }
    }
    HRESULT GetScriptState(SCRIPTSTATE* state) override
    {
        if (!state)
            return E_POINTER;
        *state = m_state;
        return S_OK;
    }
    // Ends the engine for good: InitNew() and SetScriptSite() refuse a closed one, so no new
    // interpreter is made. Events are unhooked first, the interpreter and the items go next, and
    // the site is released last so that setState() can still tell it.
    HRESULT Close() override
    {
        // Lets Release() call this on an engine that the host has closed already.
        if (m_state == SCRIPTSTATE_CLOSED)
            return S_OK;
        disconnectEvents();
        // During a run the interpreter is still on the call stack. It is told to stop and parked
        // in m_retired until the outermost CallScope ends, while m_engine becomes null at once so
        // that new calls are refused.
        if (m_depth > 0 && m_engine) {
            m_engine->interrupt();
            m_retired = std::move(m_engine);
        }
        m_engine.reset();
        m_items.clear();
        setState(SCRIPTSTATE_CLOSED);
        m_site.reset();
        return S_OK;
    }
    // Just records the item. Its object is asked for by fetchPendingItems() at the next parse,
    // dispatch request or state change. A name added twice makes two entries, of which findItem()
    // returns the first.
    HRESULT AddNamedItem(LPCOLESTR name, DWORD flags) override
    {
        if (!name || !*name)
            return E_INVALIDARG;
        if (!m_engine)
            return E_SCRIPT_UNEXPECTED;
        Item item;
        item.name = OleStrToQString(name);
        item.flags = flags;
        m_items.push_back(std::move(item));
        return S_OK;
    }
    HRESULT GetScriptDispatch(LPCOLESTR itemName, IDispatch** dispatch) override
    {
        if (!dispatch)
            return E_POINTER;
        *dispatch = nullptr;
        if (!m_engine)
            return E_SCRIPT_UNEXPECTED;
        // The name must be a known one but does not choose a namespace: a named item and a null or
        // empty name get a wrapper around the same global one.
        if (itemName && *itemName && !findItem(OleStrToQString(itemName)))
            return E_INVALIDARG;
        fetchPendingItems();
        ComPtr<IDispatch> inner;
        inner.attach(m_engine->scriptDispatch());
        if (!inner)
            return E_FAIL;
        *dispatch = new ScriptDispatch(this, inner.get());
        return S_OK;
    }
    HRESULT InterruptScriptThread() override
    {
        if (!m_engine)
            return E_SCRIPT_UNEXPECTED;
        m_engine->interrupt();
        return S_OK;
    }

    // ---- IActiveScriptParse ----
    HRESULT InitNew()
    {
        if (m_state == SCRIPTSTATE_CLOSED)
            return E_SCRIPT_UNEXPECTED;
        ensureEngine();
        return S_OK;
    }
    // Runs statements, or evaluates one expression when SCRIPTTEXT_ISEXPRESSION is set. Errors
    // travel to the site through onScriptError(), so excepInfo is merely zeroed and
    // SCRIPT_E_REPORTED tells the host that the error was handed over already.
    HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, DWORD_PTR cookie, ULONG startLine, DWORD flags,
                            VARIANT* result, EXCEPINFO* excepInfo)
    {
        if (result)
            VariantInit(result);
        if (excepInfo)
            *excepInfo = EXCEPINFO{};
        if (!m_engine || !m_site)
            return E_SCRIPT_UNEXPECTED;
        if (itemName && *itemName && !findItem(OleStrToQString(itemName)))
            return E_INVALIDARG;
        // Items added since the last fetch must be known to the interpreter before the text that
        // names them runs.
        fetchPendingItems();
        const QString text = OleStrToQString(code);
        vbs::ScriptError error;
        bool ok;
        CallScope scope(this);
        if (flags & SCRIPTTEXT_ISEXPRESSION) {
            // The engine places expression errors in no text; give them this text's place.
            m_exprCookie = cookie;
            m_exprStartLine = static_cast<int>(startLine);
            m_inExpression = true;
            VARIANT value;
            VariantInit(&value);
            ok = m_engine->evaluate(text, &value, &error);
            m_inExpression = false;
            // On success the value moves to the caller, who clears it. Otherwise it is cleared
            // here, also when the caller wants no result.
            if (ok && result)
                *result = value;
            else
                VariantClear(&value);
        } else {
            ok = m_engine->parseScriptText(text, static_cast<quint64>(cookie), static_cast<int>(startLine) + 1, &error);
        }
        return ok ? S_OK : SCRIPT_E_REPORTED;
    }

    // ---- what the engine asks of its host ----
    void onScriptError(const vbs::ScriptError& e) override
    {
        // Close() drops the site, so an error from a run that is still winding down is not
        // reported.
        if (!m_site)
            return;
        vbs::ScriptError error = e;
        if (m_inExpression) {
            error.cookie = m_exprCookie;
            // An error without a line counts as being on the first line of the expression.
            error.line = (error.line > 0 ? error.line : 1) + m_exprStartLine;
        }
        auto* object = new ActiveScriptError(error);
        m_site->OnScriptError(object);
        // A site that wants to keep the error takes a reference of its own during the call; this
        // gives up the one from creation.
        object->Release();
    }
    int msgBox(const QString& prompt, int buttons, const QString& title) override
    {
        ModelessBracket bracket(this);
        // With no dialogs installed the answer is 1 at once, so the script goes on without a user.
        return g_dialogs ? g_dialogs->msgBox(bracket.window, prompt, buttons, title) : 1;
    }
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* cancelled) override
    {
        ModelessBracket bracket(this);
        if (g_dialogs)
            return g_dialogs->inputBox(bracket.window, prompt, title, defaultText, cancelled);
        // With no dialogs installed the question counts as cancelled and the text is empty; the
        // flag is optional for the caller.
        if (cancelled)
            *cancelled = true;
        return {};
    }

    // The engine while it is open (null once closed).
    vbs::Engine* liveEngine() const { return m_state == SCRIPTSTATE_CLOSED ? nullptr : m_engine.get(); }

    // Calls a global procedure for the script's dispatch; args in the caller's order (last first).
    HRESULT callProcedure(int slot, DISPPARAMS* params, VARIANT* result)
    {
        // Stays usable through the call even if the script closes the engine, because the retired
        // interpreter lives until the run ends.
        vbs::Engine* engine = liveEngine();
        if (!engine)
            return E_SCRIPT_UNEXPECTED;
        int argc = params ? static_cast<int>(params->cArgs) : 0;
        std::vector<VARIANT> args(static_cast<size_t>(argc));
        // Turned into the script's order: {c, b, a} becomes {a, b, c}. These are plain copies of
        // variants that the caller still owns, so they are not cleared here.
        for (int i = 0; i < argc; ++i)
            args[static_cast<size_t>(i)] = params->rgvarg[argc - 1 - i];
        const QString name = engine->vm().global(slot).name;
        CallScope scope(this);
        return engine->call(name, args.data(), argc, result) ? S_OK : SCRIPT_E_REPORTED;
    }

    // Runs the handler of one event; the sink calls it. Nothing when the script has no handler.
    void runHandler(const QString& procedure, DISPPARAMS* params, VARIANT* result)
    {
        // Handlers run in the connected state only; an event fired in another state is dropped.
        if (!m_engine || m_state != SCRIPTSTATE_CONNECTED)
            return;
        int slot = m_engine->vm().globalSlot(procedure, false);
        // A global variable that happens to bear the handler's name is not called.
        if (slot < 0 || m_engine->vm().global(slot).kind != vbs::GlobalKind::Proc)
            return;
        int argc = params ? static_cast<int>(params->cArgs) : 0;
        std::vector<VARIANT> args(static_cast<size_t>(argc));
        // A typed by-reference argument (a VARIANT_BOOL* Cancel, say) reaches the handler as a
        // variant by reference; what the handler stores goes back to the firer in its type.
        std::vector<VARIANT> held(static_cast<size_t>(argc));
        for (int i = 0; i < argc; ++i) { // the firer's order is last first
            VARIANT& arg = params->rgvarg[argc - 1 - i];
            VARIANT& in = args[static_cast<size_t>(i)];
            VariantInit(&held[static_cast<size_t>(i)]);
            // A VARIANT_BOOL* holding False becomes a VT_BOOL copy in `held`, and the script gets
            // a VT_BYREF | VT_VARIANT pointing at it. If the copy fails, the argument goes through
            // unchanged. As `args` points into `held`, that vector must not be resized from here
            // on.
            if (isTypedRef(arg) && SUCCEEDED(VariantCopyInd(&held[static_cast<size_t>(i)], &arg))) {
                in.vt = VT_BYREF | VT_VARIANT;
                in.pvarVal = &held[static_cast<size_t>(i)];
            } else {
                in = arg;
            }
        }
        {
            // The inner block ends the run before anything is written back. Leaving it may drop
            // the last reference to this engine, so the code after it uses locals and static
            // functions but no members.
            CallScope scope(this);
            m_engine->call(procedure, args.data(), argc, result);
        }
        for (int i = 0; i < argc; ++i) {
            // Wrapped arguments are known by pointing at their own slot in `held`; the others are
            // the firer's variants and are left alone. The value is stored back even if the
            // handler did not change it.
            if (args[static_cast<size_t>(i)].pvarVal == &held[static_cast<size_t>(i)]
                && args[static_cast<size_t>(i)].vt == (VT_BYREF | VT_VARIANT))
                storeTypedRef(params->rgvarg[argc - 1 - i], held[static_cast<size_t>(i)]);
            VariantClear(&held[static_cast<size_t>(i)]);
        }
    }

    // True for a pointer to a plain type, such as VT_BYREF | VT_BOOL. A VT_BYREF | VT_VARIANT
    // needs no wrapping, since a script can store a value of another type through it. Arrays and
    // null pointers are passed on as they are.
    static bool isTypedRef(const VARIANT& arg)
    {
        return (arg.vt & VT_BYREF) && !(arg.vt & VT_ARRAY) && (arg.vt & ~VT_BYREF) != VT_VARIANT && arg.byref;
    }
    // Converts `value` to the target's type and stores it there; a value that does not convert
    // leaves the firer's variable as it was.
    static void storeTypedRef(VARIANT& target, const VARIANT& value)
    {
        const VARTYPE type = target.vt & ~VT_BYREF;
        VARIANT converted;
        VariantInit(&converted);
        if (FAILED(VariantChangeType(&converted, &value, 0, type)))
            return;
        size_t size = 0;
        // The sizes are those of the data behind the pointer, not of a VARIANT: a VARIANT_BOOL*
        // has room for 2 bytes, and copying 8 would overwrite whatever lies next to the firer's
        // variable.
        switch (type) {
        case VT_I1:
        case VT_UI1: size = 1; break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: size = 2; break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR: size = 4; break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE: size = 8; break;
        case VT_BSTR:
            // Ownership changes hands: the firer's old string is freed and the converted one takes
            // its place, so `converted` is not cleared.
            SysFreeString(*target.pbstrVal);
            *target.pbstrVal = converted.bstrVal;
            return;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            // The same exchange for objects; both the old and the new pointer may be null.
            if (*target.ppunkVal)
                (*target.ppunkVal)->Release();
            *target.ppunkVal = converted.punkVal;
            return;
        // A target of a type not listed, a decimal for instance, keeps its value.
        default: VariantClear(&converted); return;
        }
        // The members of a VARIANT's value union start at the same address, so copying from llVal
        // picks up whichever one was converted.
        memcpy(target.byref, &converted.llVal, size);
    }

private:
    // Brackets every run of script code. The host may close the engine, and drop its last
    // reference, from a callback of that code (an error it reports, a handler it runs): the
    // engine object and the interpreter must outlive the run, so Close only retires the
    // interpreter (stopping the script) while a run is in progress.
    struct CallScope {
        // Declared first and therefore released last: that release may delete the engine, and by
        // then the destructor's body has finished with it.
        ComPtr<IActiveScript> self;
        // A reference of its own, because Close() empties m_site: OnLeaveScript has to reach the
        // site that got OnEnterScript.
        ComPtr<IActiveScriptSite> site;
        ScriptEngine* engine;
        explicit CallScope(ScriptEngine* e) : self(static_cast<IActiveScript*>(e)), site(e->m_site), engine(e)
        {
            ++engine->m_depth;
            if (site)
                site->OnEnterScript();
        }
        ~CallScope()
        {
            if (site)
                site->OnLeaveScript();
            // Runs nest, as when parsed text sets off an event that has a handler. A retired
            // interpreter is freed when the outermost run ends, not by an inner one that still has
            // script below it on the stack.
            if (--engine->m_depth == 0)
                engine->m_retired.reset();
        }
    };

    // The parse interface as a member object. Its reference counting goes to the owner, so a host
    // that holds just this pointer keeps the whole engine alive.
    struct Parse final : IActiveScriptParse {
        ScriptEngine* owner;
        explicit Parse(ScriptEngine* o) : owner(o) {}
        HRESULT QueryInterface(REFIID iid, void** ppv) override { return owner->QueryInterface(iid, ppv); }
        ULONG AddRef() override { return owner->AddRef(); }
        ULONG Release() override { return owner->Release(); }
        HRESULT InitNew() override { return owner->InitNew(); }
        // The context object and the delimiter text, left unnamed here, are not used.
        HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, IUnknown*, LPCOLESTR, DWORD_PTR cookie,
                                ULONG startLine, DWORD flags, VARIANT* result, EXCEPINFO* excepInfo) override
        {
            return owner->ParseScriptText(code, itemName, cookie, startLine, flags, result, excepInfo);
        }
    };

    // One live subscription: Unadvise() needs the cookie that Advise() gave on the same point, and
    // the sink is kept so that it can be detached.
    struct Binding {
        ComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
        ComPtr<EventSink> sink;
    };
    struct Item {
        QString name;
        DWORD flags = 0;
        // Set once the site has been asked, even if it gave nothing, so a failed item is not asked
        // for again.
        bool fetched = false;
        ComPtr<IDispatch> object;
        std::vector<Binding> bindings; // the item's own events, then its sub-items'
        // Set when binding was tried, even if nothing could be bound, and cleared by
        // disconnectEvents().
        bool connected = false;
    };

    // Disables the application's windows while the engine shows a dialog of its own.
    struct ModelessBracket {
        // Held so that the destructor enables the windows through the same object, even if the
        // engine was closed while the dialog was up.
        ComPtr<IActiveScriptSiteWindow> siteWindow;
        HWND window = nullptr;
        explicit ModelessBracket(ScriptEngine* engine)
        {
            // The interface is optional for a site. Without it `window` stays null and nothing is
            // disabled.
            if (engine->m_site
                && SUCCEEDED(engine->m_site->QueryInterface(IID_IActiveScriptSiteWindow,
                                                            reinterpret_cast<void**>(siteWindow.put())))
                && siteWindow) {
                siteWindow->GetWindow(&window);
                siteWindow->EnableModeless(FALSE);
            }
        }
        ~ModelessBracket()
        {
            if (siteWindow)
                siteWindow->EnableModeless(TRUE);
        }
    };

    // Callers refuse a closed engine first; otherwise this would make a new interpreter in it.
    void ensureEngine()
    {
        if (!m_engine) {
            m_engine = std::make_unique<vbs::Engine>();
            m_engine->setHost(this);
        }
    }
    // The new state is stored before the site is told, so a site that asks for the state inside
    // the callback sees the new one. Setting the same state again sends no notice.
    void setState(SCRIPTSTATE state)
    {
        bool changed = m_state != state;
        m_state = state;
        if (changed && m_site)
            m_site->OnStateChange(state);
    }
    // Case is ignored, as in VBScript names. The pointer leads into m_items, so it must not be
    // kept across AddNamedItem() or Close().
    Item* findItem(const QString& name)
    {
        for (Item& item : m_items)
            if (item.name.compare(name, Qt::CaseInsensitive) == 0)
                return &item;
        return nullptr;
    }

    // Asks the site for the objects of items added since the last time. An item the site does
    // not give stays unknown to the script, which then reports its name as undefined where used.
    void fetchPendingItems()
    {
        if (!m_site || !m_engine)
            return;
        for (Item& item : m_items) {
            if (item.fetched)
                continue;
            item.fetched = true;
            ComPtr<IUnknown> unknown;
            if (FAILED(m_site->GetItemInfo(reinterpret_cast<LPCOLESTR>(item.name.utf16()), SCRIPTINFO_IUNKNOWN,
                                           unknown.put(), nullptr))
                || !unknown)
                continue;
            // Without IDispatch the object stays null: the script does not get the item, and
            // connectEvents() passes over it.
            if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(item.object.put())))
                || !item.object)
                continue;
            unsigned flags = 0;
            if (item.flags & SCRIPTITEM_ISVISIBLE)
                flags |= vbs::ItemIsVisible;
            if (item.flags & SCRIPTITEM_GLOBALMEMBERS)
                flags |= vbs::ItemGlobalMembers;
            m_engine->addNamedItem(item.name, item.object.get(), flags);
        }
    }

    void connectEvents()
    {
        for (Item& item : m_items) {
            // Skipping connected items matters when the host asks for the connected state twice: a
            // second sink would run each handler twice for one event.
            if (!(item.flags & SCRIPTITEM_ISSOURCE) || !item.object || item.connected)
                continue;
            item.connected = true;
            bind(item.object.get(), item.name, item.bindings);
            bindSubItems(item);
        }
    }
    void disconnectEvents()
    {
        for (Item& item : m_items) {
            for (Binding& b : item.bindings) {
                // Detached before Unadvise(), so that an event fired while disconnecting no longer
                // reaches the script.
                b.sink->detach();
                b.point->Unadvise(b.cookie);
            }
            item.bindings.clear();
            item.connected = false;
        }
    }

    // Connects the procedures `prefix`_Event to the default source interface of each class the
    // object describes.
    void bind(IDispatch* object, const QString& prefix, std::vector<Binding>& out)
    {
        ComPtr<IConnectionPointContainer> container;
        if (FAILED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())))
            || !container)
            return;
        for (const ComPtr<ITypeInfo>& events : sourceInterfaces(object)) {
            IID iid{};
            QHash<DISPID, QString> names;
            Binding b;
            // A class whose event interface cannot be read, or for which the container has no
            // connection point, is passed over; the remaining ones are still bound.
            if (!eventNames(events.get(), &iid, &names) || FAILED(container->FindConnectionPoint(iid, b.point.put()))
                || !b.point)
                continue;
            // For an item Button and an event Click the sink looks for Button_Click. It also
            // answers to the event interface's id, because a connection point commonly queries its
            // sink for that interface.
            b.sink.attach(new EventSink(this, prefix + u'_', iid, std::move(names)));
            if (SUCCEEDED(b.point->Advise(static_cast<IDispatch*>(b.sink.get()), &b.cookie)))
                out.push_back(std::move(b));
            else
                b.sink->detach();
        }
    }

    // The properties of the item's class flagged as sources lead to objects (the controls of a
    // dialog, the pages of a sheet) whose events the script handles as Property_Event.
    void bindSubItems(Item& item)
    {
        ComPtr<ITypeInfo> classInfo;
        if (FAILED(m_site->GetItemInfo(reinterpret_cast<LPCOLESTR>(item.name.utf16()), SCRIPTINFO_ITYPEINFO, nullptr,
                                       classInfo.put()))
            || !classInfo)
            return;
        // The default interface that is not an event interface: this is the one that lists the
        // class's own properties.
        ComPtr<ITypeInfo> iface = implementedType(classInfo.get(), IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FSOURCE);
        TYPEATTR* attr = nullptr;
        if (!iface || FAILED(iface->GetTypeAttr(&attr)) || !attr)
            return;
        for (UINT f = 0; f < attr->cFuncs; ++f) {
            FUNCDESC* fd = nullptr;
            if (FAILED(iface->GetFuncDesc(f, &fd)) || !fd)
                continue;
            const MEMBERID memid = fd->memid;
            // Testing for the getter keeps a property that also has a setter from being bound
            // twice, as both carry the same member id.
            const bool source = (fd->wFuncFlags & FUNCFLAG_FSOURCE) && fd->invkind == INVOKE_PROPERTYGET;
            iface->ReleaseFuncDesc(fd);
            BSTR name = nullptr;
            UINT got = 0;
            if (!source || FAILED(iface->GetNames(memid, &name, 1, &got)) || got != 1)
                continue;
            const QString subName = OleStrToQString(name);
            SysFreeString(name);
            VARIANT value;
            VariantInit(&value);
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            // Reads the property from the live object. The bindings go into the parent item's
            // list, so disconnectEvents() drops them together with its own, and the property name
            // alone serves as prefix, without the item's name.
            if (SUCCEEDED(item.object->Invoke(memid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                                              nullptr, nullptr))
                && value.vt == VT_DISPATCH && value.pdispVal)
                bind(value.pdispVal, subName, item.bindings);
            VariantClear(&value);
        }
        iface->ReleaseTypeAttr(attr);
    }

    // The first type a class implements with the wanted flags set and the unwanted clear.
    static ComPtr<ITypeInfo> implementedType(ITypeInfo* classInfo, INT wanted, INT unwanted)
    {
        TYPEATTR* attr = nullptr;
        if (FAILED(classInfo->GetTypeAttr(&attr)) || !attr)
            return {};
        const UINT implCount = attr->cImplTypes;
        classInfo->ReleaseTypeAttr(attr);
        for (UINT i = 0; i < implCount; ++i) {
            INT implFlags = 0;
            // For events `wanted` is default plus source and `unwanted` is 0; for a class's own
            // members `wanted` is default and `unwanted` is source.
            if (FAILED(classInfo->GetImplTypeFlags(i, &implFlags)) || (implFlags & wanted) != wanted
                || (implFlags & unwanted))
                continue;
            HREFTYPE ref = 0;
            ComPtr<ITypeInfo> type;
            if (SUCCEEDED(classInfo->GetRefTypeOfImplType(i, &ref))
                && SUCCEEDED(classInfo->GetRefTypeInfo(ref, type.put())))
                return type;
            // The first match decides: if its type cannot be loaded, later entries are not tried.
            return {};
        }
        return {};
    }

    // The default source interfaces of an object's classes: of every class it describes through
    // IProvideMultipleClassInfo, else of its one class (IProvideClassInfo).
    static std::vector<ComPtr<ITypeInfo>> sourceInterfaces(IDispatch* object)
    {
        std::vector<ComPtr<ITypeInfo>> out;
        auto add = [&out](ITypeInfo* classInfo) {
            // A class without a default source interface adds nothing to the list.
            if (ComPtr<ITypeInfo> events = implementedType(classInfo, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, 0))
                out.push_back(std::move(events));
        };
        ComPtr<IProvideMultipleClassInfo> multiple;
        if (SUCCEEDED(object->QueryInterface(IID_IProvideMultipleClassInfo, reinterpret_cast<void**>(multiple.put())))
            && multiple) {
            ULONG count = 0;
            if (FAILED(multiple->GetMultiTypeInfoCount(&count)))
                return out;
            for (ULONG i = 0; i < count; ++i) {
                ComPtr<ITypeInfo> classInfo;
                DWORD flags = 0;
                if (SUCCEEDED(multiple->GetInfoOfIndex(i, MULTICLASSINFO_GETTYPEINFO, classInfo.put(), &flags, nullptr,
                                                       nullptr, nullptr))
                    && classInfo)
                    add(classInfo.get());
            }
            // An object that offers the multiple form is judged by it alone, even when it yields
            // no interface.
            return out;
        }
        ComPtr<IProvideClassInfo> provide;
        ComPtr<ITypeInfo> classInfo;
        if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(provide.put()))) && provide
            && SUCCEEDED(provide->GetClassInfo(classInfo.put())) && classInfo)
            add(classInfo.get());
        return out;
    }

    // The identifier of an event interface and the names of its events.
    static bool eventNames(ITypeInfo* events, IID* iid, QHash<DISPID, QString>* names)
    {
        TYPEATTR* eventsAttr = nullptr;
        if (FAILED(events->GetTypeAttr(&eventsAttr)) || !eventsAttr)
            return false;
        *iid = eventsAttr->guid;
        for (UINT f = 0; f < eventsAttr->cFuncs; ++f) {
            FUNCDESC* fd = nullptr;
            if (FAILED(events->GetFuncDesc(f, &fd)) || !fd)
                continue;
            BSTR name = nullptr;
            UINT got = 0;
            // An event whose name cannot be read is left out, and EventSink::Invoke() then ignores
            // its id.
            if (SUCCEEDED(events->GetNames(fd->memid, &name, 1, &got)) && got == 1)
                names->insert(fd->memid, OleStrToQString(name));
            // SysFreeString() accepts null, so a failed GetNames() needs no case of its own.
            SysFreeString(name);
            events->ReleaseFuncDesc(fd);
        }
        events->ReleaseTypeAttr(eventsAttr);
        return true;
    }

    // Starts at 1 for the creator; CreateScriptEngine() hands that reference to its caller.
    std::atomic<ULONG> m_refs{1};
    Parse m_parse{this};
    ComPtr<IActiveScriptSite> m_site;
    std::unique_ptr<vbs::Engine> m_engine;
    std::unique_ptr<vbs::Engine> m_retired; // closed during a run; freed when the run ends
    // The number of script runs in progress, nested ones included; CallScope alone changes it.
    int m_depth = 0;
    std::vector<Item> m_items;
    SCRIPTSTATE m_state = SCRIPTSTATE_UNINITIALIZED;
    // Set around evaluate(), together with the two values below, so that onScriptError() can move
    // the error to the place of the expression's text.
    bool m_inExpression = false;
    DWORD_PTR m_exprCookie = 0;
    int m_exprStartLine = 0;
};

ScriptDispatch::ScriptDispatch(ScriptEngine* engine, IDispatch* inner)
    : m_owner(static_cast<IActiveScript*>(engine)), m_engine(engine), m_inner(inner)
{}

ScriptDispatch::~ScriptDispatch() = default;

HRESULT ScriptDispatch::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!m_engine->liveEngine())
        return E_SCRIPT_UNEXPECTED;
    return m_inner->GetIDsOfNames(iid, names, count, lcid, ids);
}

HRESULT ScriptDispatch::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excep, UINT* argErr)
{
    vbs::Engine* engine = m_engine->liveEngine();
    if (!engine)
        return E_SCRIPT_UNEXPECTED;
    // The namespace numbers its members by global slot, from 1.
    const int slot = id - 1;
    // Id 1 is slot 0, while id 0, the default member, gives -1 and goes to the inner dispatch.
    // Variables and property puts go there too; calls of procedures take the engine's way.
    if (slot >= 0 && slot < engine->vm().globalCount() && engine->vm().global(slot).kind == vbs::GlobalKind::Proc
        && !(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) {
        if (result)
            VariantInit(result);
        return m_engine->callProcedure(slot, params, result);
    }
    return m_inner->Invoke(id, iid, lcid, flags, params, result, excep, argErr);
}

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*)
{
    if (result)
        VariantInit(result);
    auto it = m_names.constFind(id);
    if (!m_engine || it == m_names.constEnd())
        return S_OK; // an event the script does not handle is no error for the firer
    // The handler may disconnect or close the engine, which drops the binding's reference to this
    // sink; this one keeps the object alive until the return.
    ComPtr<IDispatch> self(static_cast<IDispatch*>(this));
    m_engine->runHandler(m_prefix + it.value(), params, result);
    return S_OK;
}

} // namespace

vbs::Engine* ScriptEngineOf(IActiveScript* engine)
{
    // Gives null for a null pointer, for another implementation of the interface and for a closed
    // engine. The pointer is borrowed and must not be used after Close().
    auto* ours = dynamic_cast<ScriptEngine*>(engine);
    return ours ? ours->liveEngine() : nullptr;
}

HRESULT CreateScriptEngine(IActiveScript** engine)
{
    if (!engine)
        return E_POINTER;
    *engine = new ScriptEngine;
    return S_OK;
}

void RegisterScriptEngineClass()
{
    CoRegisterClass(CLSID_VBScript, QStringLiteral("VBScript"), QString(), [](REFIID iid, void** ppv) {
        IActiveScript* engine = nullptr;
        CreateScriptEngine(&engine);
        // The query adds the caller's reference and the release drops the creator's. If the
        // interface is not offered, that was the last one and the engine is deleted.
        HRESULT hr = engine->QueryInterface(iid, ppv);
        engine->Release();
        return hr;
    });
}

// Hands back the former object, so that a caller can restore it later; null takes the dialogs
// away.
ScriptDialogs* SetScriptDialogs(ScriptDialogs* dialogs)
{
    ScriptDialogs* previous = g_dialogs;
    g_dialogs = dialogs;
    return previous;
}
