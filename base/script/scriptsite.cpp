/*
 * Builds a script engine step by step, takes it down again, and supplies what a script site must
 * answer while the engine runs: named items, error positions and an owner window. What belongs to
 * the application comes through one set of hooks, and a hook left unset counts as an absent
 * feature. CreateSiteEngine registers the global item's name from those hooks, and GlobalItemInfo
 * later answers the engine's question about that name from the same hooks. The context names link
 * running and reporting: ReadScriptError uses the engine's source context as an index into them.
 * Module loading stands apart and turns a name into text.
 */
#include "base/script/scriptsite.h"

#include "base/script/codefile.h"
#include "base/storage/redirect.h"
#include "base/script/scripthost.h"
#include "platform/core/bstr.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/docview.h"
#include "platform/ui/wnd.h"

HRESULT CreateSiteEngine(IActiveScriptSite* site, const QString& topLevel, ComPtr<IActiveScript>& engine,
                         ComPtr<IActiveScriptParse>& parser, bool topLevelGlobal)
{
    HRESULT hr = CreateScriptEngine(engine.put());
    if (SUCCEEDED(hr))
        hr = engine.queryInterface(IID_IActiveScriptParse, parser);
    if (SUCCEEDED(hr))
        hr = engine->SetScriptSite(site);
    // The engine has to be initialised before named items are added; until then it refuses
    // AddNamedItem.
    if (SUCCEEDED(hr))
        hr = parser->InitNew();
    if (SUCCEEDED(hr) && !topLevel.isEmpty())
        hr = engine->AddNamedItem(ScriptOleText(topLevel), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE
                                                               | (topLevelGlobal ? SCRIPTITEM_GLOBALMEMBERS : 0));
    const CScriptHostHooks& host = extGetScriptHostHooks();
    const QString globalName = host.globalName ? host.globalName() : QString();
    if (SUCCEEDED(hr) && !globalName.isEmpty())
        hr = engine->AddNamedItem(ScriptOleText(globalName), SCRIPTITEM_GLOBALMEMBERS);
    // The engine may already hold the site when a later step fails, so the half-built one is
    // closed like a finished one.
    if (FAILED(hr)) {
        QStringList none;
        ReleaseSiteEngine(engine, parser, none);
    }
    return hr;
}

void ReleaseSiteEngine(ComPtr<IActiveScript>& engine, ComPtr<IActiveScriptParse>& parser, QStringList& contextNames)
{
    if (engine) {
        // Leaving the connected state unhooks the script's event handlers. Close then makes the
        // engine give up the interface pointers it holds, the site among them, which a plain
        // release would not ensure.
        engine->SetScriptState(SCRIPTSTATE_STARTED);
        engine->Close();
        engine.reset();
    }
    parser.reset();
    contextNames.clear();
}

HRESULT ClearItemInfoOut(DWORD mask, IUnknown** item, ITypeInfo** typeInfo)
{
    if (mask & SCRIPTINFO_ITYPEINFO) {
        if (!typeInfo)
            return E_INVALIDARG;
        *typeInfo = nullptr;
    }
    if (mask & SCRIPTINFO_IUNKNOWN) {
        if (!item)
            return E_INVALIDARG;
        *item = nullptr;
    }
    return S_OK;
}

// `item` is written without a check, so ClearItemInfoOut must have passed the same mask and
// pointers first.
HRESULT GlobalItemInfo(const QString& name, DWORD mask, IUnknown** item)
{
    const CScriptHostHooks& host = extGetScriptHostHooks();
    IUnknown* global = host.globalObject ? host.globalObject() : nullptr;
    const QString globalName = host.globalName ? host.globalName() : QString();
    if (!global || globalName.isEmpty() || name.compare(globalName, Qt::CaseInsensitive) != 0)
        return E_FAIL;
    if (mask & SCRIPTINFO_IUNKNOWN) {
        *item = global;
        (*item)->AddRef();
    }
    return S_OK;
}

ScriptErrorReport ReadScriptError(IActiveScriptError* error, const QStringList& contextNames, HRESULT& scode,
                                  QPoint& point)
{
    EXCEPINFO info{};
    error->GetExceptionInfo(&info);
    DWORD_PTR context = 0;
    ULONG line = 0;
    LONG column = 0;
    error->GetSourcePosition(&context, &line, &column);
    scode = info.scode;
    point = QPoint(static_cast<int>(column), static_cast<int>(line));

    ScriptErrorReport report;
    report.category = OleStrToQString(info.bstrSource);
    report.description = OleStrToQString(info.bstrDescription);
    // The engine hands these strings over to the caller. They are freed after the copies above are
    // made; a null one is allowed.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    report.line = static_cast<int>(line) + 1;
    report.column = static_cast<int>(column) + 1;
    // With three names, contexts 0 to 2 find their name and 3 or more gives the unknown source.
    report.sourceFile = context < static_cast<DWORD_PTR>(contextNames.size())
                            ? contextNames.at(static_cast<qsizetype>(context))
                            : UnknownScriptSource();
    return report;
}

HRESULT ScriptSiteWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    const CScriptHostHooks& host = extGetScriptHostHooks();
    if (HWND active = host.activeWindow ? host.activeWindow() : nullptr)
        *window = active;
    else if (CWnd* main = AfxGetMainWnd())
        *window = main->GetSafeHwnd();
    return *window ? S_OK : E_FAIL;
}

HRESULT ScriptSiteEnableModeless(BOOL enable)
{
    const CScriptHostHooks& host = extGetScriptHostHooks();
    if (host.enableModeless)
        host.enableModeless(enable);
    return S_OK;
}

CScriptHostHooks& extGetScriptHostHooks()
{
    return zemState<CScriptHostHooks>();
}

bool LoadCodeModule(const QString& name, QString& text, bool& packed, QString& storagePath)
{
    QString file, item;
    QString resolved = name;
    // A name that is already compound skips the redirection. Otherwise the resolved name is split
    // again, since it may itself point into a project file.
    if (!SplitCompoundName(name, file, item)) {
        CRedirect redirect;
        if (!redirect.GetFullName(name, resolved, true))
            return false;
        if (!SplitCompoundName(resolved, file, item))
            return LoadCodeFromFile(resolved, name, text, packed);
    }
    if (!LoadCodeFromStorage(file, item, text, storagePath))
        return false;
    packed = true;
    return true;
}
