#pragma once
// What the two script sites of the common library share: the script document and the lighter
// script runner create and close their engines, answer the global item, report script errors
// and give the engine its owner window in the same way.

#include "base/script/scriptdebugger.h"
#include "base/script/scripterror.h"
#include "platform/com/comptr.h"
#include "platform/script/activescript.h"

#include <QPoint>
#include <QStringList>

// Creates the engine on `site`, initialises it and adds the application's global item (global
// members). With `topLevel` not empty that item is added first, visible and a source of events.
// With `topLevelGlobal` the top-level item's members (and sub-items) are also global names, so
// its program reaches them without the item's name. A failure leaves both pointers empty and
// returns the failing step's status.
HRESULT CreateSiteEngine(IActiveScriptSite* site, const QString& topLevel, ComPtr<IActiveScript>& engine,
                         ComPtr<IActiveScriptParse>& parser, bool topLevelGlobal = false);
// Back to the started state, closed and released; the context names are emptied.
void ReleaseSiteEngine(ComPtr<IActiveScript>& engine, ComPtr<IActiveScriptParse>& parser, QStringList& contextNames);

// Checks and clears the out pointers of GetItemInfo: E_INVALIDARG for one wanted but not given.
HRESULT ClearItemInfoOut(DWORD mask, IUnknown** item, ITypeInfo** typeInfo);
// The application's global item: S_OK with its object (a reference added) when `name` is it.
HRESULT GlobalItemInfo(const QString& name, DWORD mask, IUnknown** item);

// Reads an error the engine reports. `scode` its status, `point` x the zero-based column and y
// the zero-based line; the source file is the context name of the failing text.
ScriptErrorReport ReadScriptError(IActiveScriptError* error, const QStringList& contextNames, HRESULT& scode,
                                  QPoint& point);

HRESULT ScriptSiteWindow(HWND* window);
HRESULT ScriptSiteEnableModeless(BOOL enable);

// Loads a module by name: a compound name "file#item", or a name the redirection resolves to a
// plain or packed file (or to an item of the project file). Sets `packed` and, for compound
// names, `storagePath`. False after reporting.
bool LoadCodeModule(const QString& name, QString& text, bool& packed, QString& storagePath);

inline LPCOLESTR ScriptOleText(const QString& s)
{
    return reinterpret_cast<LPCOLESTR>(s.utf16());
}

#include "platform/com/automationobject.h"

// The site interface of a script host: the fixed answers here, item information and errors
// from the owner (OnSiteItemInfo, OnSiteScriptError).
template <class Owner>
struct CScriptSiteOf final : CNestedInterface<IActiveScriptSite> {
    using CNestedInterface::CNestedInterface;
    HRESULT GetLCID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) override
    {
        if (HRESULT hr = ClearItemInfoOut(mask, item, typeInfo); FAILED(hr))
            return hr;
        return static_cast<Owner*>(owner())->OnSiteItemInfo(name, mask, item, typeInfo);
    }
    HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT OnScriptError(IActiveScriptError* error) override
    {
        return error ? static_cast<Owner*>(owner())->OnSiteScriptError(error) : S_OK;
    }
    HRESULT OnEnterScript() override
    {
        if (CScriptDebugSession* session = debugSession())
            session->EnterScript();
        return S_OK;
    }
    HRESULT OnLeaveScript() override
    {
        if (CScriptDebugSession* session = debugSession())
            session->LeaveScript();
        return S_OK;
    }

private:
    CScriptDebugSession* debugSession()
    {
        if constexpr (requires(Owner * o) { o->DebugSession(); })
            return static_cast<Owner*>(owner())->DebugSession();
        else
            return nullptr;
    }
};

// The owner window of the engine's own dialogs.
struct CScriptSiteWindow final : CNestedInterface<IActiveScriptSiteWindow> {
    using CNestedInterface::CNestedInterface;
    HRESULT GetWindow(HWND* window) override { return ScriptSiteWindow(window); }
    HRESULT EnableModeless(BOOL enable) override { return ScriptSiteEnableModeless(enable); }
};

// Shows the error and lets the host end its script or open it at the error, as the user chose.
template <class Host>
void ActOnScriptError(Host& host, int answer, const ScriptErrorReport& report, QPoint point)
{
    if (answer == CScriptErrorReporter::Stop)
        host.OnStopScriptError();
    else if (answer == CScriptErrorReporter::Program)
        host.OnGotoScriptError(report.sourceFile, point);
}

template <class Host>
void AnswerScriptError(Host& host, const ScriptErrorReport& report, QPoint point)
{
    ActOnScriptError(host, GetScriptErrorReporter().ShowScriptError(report), report, point);
}
