// The Active Scripting contract between a host and our VBScript engine: the engine object
// (IActiveScript + IActiveScriptParse), the site the host gives it (IActiveScriptSite, with
// IActiveScriptSiteWindow for the engine's own dialogs) and the error object the site receives.
//
// How a host uses it:
//   ComPtr<IActiveScript> engine;  CreateScriptEngine(&engine);        // or CoCreateInstance(CLSID_VBScript ...)
//   engine->SetScriptSite(site);   parse->InitNew();
//   engine->AddNamedItem(u"Book", SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE);
//   parse->ParseScriptText(text, u"Book", nullptr, nullptr, cookie, 0, 0, nullptr, nullptr);
//   engine->SetScriptState(SCRIPTSTATE_CONNECTED);   // Book_OnOpen ... now handle Book's events
//   ...
//   engine->Close();
//
// Departures from the classic engine, all invisible to the hosts of this system:
//   - script text runs when it is parsed, whatever the state (the hosts parse only to run);
//   - code parsed for a named item lands in the global namespace, so GetScriptDispatch answers the
//     same object for every item name;
//   - the objects of named items are fetched from the site before the next parse, dispatch
//     request or state change after AddNamedItem, not at the first reference in the code.
#pragma once

#include "platform/com/interfaces.h"
#include "platform/core/types.h"
#include "platform/core/unknown.h"

#include <QString>

class QWidget;
using HWND = QWidget*; // the same alias as the user interface's
using DWORD_PTR = ULONG_PTR;

enum SCRIPTSTATE : int {
    SCRIPTSTATE_UNINITIALIZED = 0,
    SCRIPTSTATE_STARTED = 1,
    SCRIPTSTATE_CONNECTED = 2,
    SCRIPTSTATE_DISCONNECTED = 3,
    SCRIPTSTATE_CLOSED = 4,
    SCRIPTSTATE_INITIALIZED = 5,
};

inline constexpr DWORD SCRIPTITEM_ISVISIBLE = 0x2;
inline constexpr DWORD SCRIPTITEM_ISSOURCE = 0x4;
inline constexpr DWORD SCRIPTITEM_GLOBALMEMBERS = 0x8;
inline constexpr DWORD SCRIPTITEM_ISPERSISTENT = 0x40;

inline constexpr DWORD SCRIPTINFO_IUNKNOWN = 0x1;
inline constexpr DWORD SCRIPTINFO_ITYPEINFO = 0x2;

inline constexpr DWORD SCRIPTTEXT_ISVISIBLE = 0x2;
inline constexpr DWORD SCRIPTTEXT_ISEXPRESSION = 0x20;
inline constexpr DWORD SCRIPTTEXT_ISPERSISTENT = 0x40;

// What a parse or call answers when its error has already gone to the site.
inline constexpr HRESULT SCRIPT_E_REPORTED = static_cast<HRESULT>(0x80020101);
// A call in a state that does not allow it (no site, closed).
inline constexpr HRESULT E_SCRIPT_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);

extern const CLSID CLSID_VBScript; // {B54F3741-5B07-11CF-A4B0-00AA004A55E8}
extern const IID IID_IActiveScript;
extern const IID IID_IActiveScriptParse;
extern const IID IID_IActiveScriptSite;
extern const IID IID_IActiveScriptSiteWindow;
extern const IID IID_IActiveScriptError;

struct IActiveScriptError : IUnknown {
    // The error's status code (scode), description and source (the error's category).
    virtual HRESULT GetExceptionInfo(EXCEPINFO* excepInfo) = 0;
    // Source-context cookie of the parsed text, zero-based line and character position.
    virtual HRESULT GetSourcePosition(DWORD_PTR* context, ULONG* line, LONG* charPosition) = 0;
    virtual HRESULT GetSourceLineText(BSTR* lineText) = 0;
};

struct IActiveScriptSite : IUnknown {
    virtual HRESULT GetLCID(LCID* lcid) = 0;
    // mask: SCRIPTINFO_IUNKNOWN and/or SCRIPTINFO_ITYPEINFO.
    virtual HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetDocVersionString(BSTR* version) = 0;
    virtual HRESULT OnScriptTerminate(const VARIANT* result, const EXCEPINFO* excepInfo) = 0;
    virtual HRESULT OnStateChange(SCRIPTSTATE state) = 0;
    virtual HRESULT OnScriptError(IActiveScriptError* error) = 0;
    virtual HRESULT OnEnterScript() = 0;
    virtual HRESULT OnLeaveScript() = 0;
};

struct IActiveScriptSiteWindow : IUnknown {
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT EnableModeless(BOOL enable) = 0;
};

struct IActiveScript : IUnknown {
    virtual HRESULT SetScriptSite(IActiveScriptSite* site) = 0;
    virtual HRESULT GetScriptSite(REFIID iid, void** ppv) = 0;
    virtual HRESULT SetScriptState(SCRIPTSTATE state) = 0;
    virtual HRESULT GetScriptState(SCRIPTSTATE* state) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT AddNamedItem(LPCOLESTR name, DWORD flags) = 0;
    // The script's procedures and variables as an object; name may be null (the global namespace).
    virtual HRESULT GetScriptDispatch(LPCOLESTR itemName, IDispatch** dispatch) = 0;
    // Stops a runaway script at its next loop turn or call; callable from another thread.
    virtual HRESULT InterruptScriptThread() = 0;
};

struct IActiveScriptParse : IUnknown {
    virtual HRESULT InitNew() = 0;
    // startLine is zero-based; with SCRIPTTEXT_ISEXPRESSION the value goes to *result.
    virtual HRESULT ParseScriptText(LPCOLESTR code, LPCOLESTR itemName, IUnknown* context, LPCOLESTR delimiter,
                                    DWORD_PTR cookie, ULONG startLine, DWORD flags, VARIANT* result,
                                    EXCEPINFO* excepInfo) = 0;
};

// A new engine (one reference for the caller).
HRESULT CreateScriptEngine(IActiveScript** engine);
namespace vbs {
class Engine;
}
// The interpreter behind an engine of ours, for a debugger to attach to; null for another
// object or once the engine is closed.
vbs::Engine* ScriptEngineOf(IActiveScript* engine);
// Makes CoCreateInstance(CLSID_VBScript) and the ProgID "VBScript" give our engine.
void RegisterScriptEngineClass();

// What MsgBox and InputBox show. The engine brackets each call with the site window's
// EnableModeless(FALSE/TRUE). The user interface installs its dialogs; without them MsgBox
// answers vbOK and InputBox is cancelled.
struct ScriptDialogs {
    virtual ~ScriptDialogs() = default;
    virtual int msgBox(HWND owner, const QString& prompt, int buttons, const QString& title) = 0;
    virtual QString inputBox(HWND owner, const QString& prompt, const QString& title, const QString& defaultText,
                             bool* cancelled) = 0;
};
// Not owned; null restores the default. Returns the previous one.
ScriptDialogs* SetScriptDialogs(ScriptDialogs* dialogs);
