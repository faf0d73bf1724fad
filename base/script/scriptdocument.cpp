/*
 * Runs script text for a document and acts as the engine's site. CreateEngine builds the type
 * information, then the engine, then an optional debug session; RunScript then parses the included
 * modules, the text itself, and connects the engine. All text reaches the parser through Parse,
 * which registers a context name whose index later lets an error be traced to its source. Errors
 * come back through OnSiteScriptError, and the engine's questions about named items through
 * OnSiteItemInfo. The functions that run code answer E_FAIL while no engine exists.
 */
#include "base/script/scriptdocument.h"

#include "base/foundation/messages.h"
#include "base/script/codefile.h"
#include "base/script/eventlist.h"
#include "base/script/scriptdebugger.h"
#include "base/script/scriptsite.h"
#include "base/storage/redirect.h"
#include "platform/com/connpoint.h"
#include "platform/com/dispatchdriver.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/userwait.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QWidget>

namespace {

enum : UINT {
    IDS_EXPRESSION_CONTEXT = 49811, // the source an error names for an expression evaluated alone
    IDS_FRAGMENT_CONTEXT = 49812, // ... and for a fragment of code run alone
    IDS_SCRIPT_ERROR_REPORT = 49813,
    IDS_MODULE_INCLUDES_ITSELF = 49814,
    IDS_UNKNOWN_SCRIPT_SOURCE = 49815,
};
const QString kIncludeMarker = QStringLiteral("'#include");
constexpr LCID kLocale = 0x400;

// In use while no reporter is installed; it offers the user no choice and answers Stop.
class DefaultReporter final : public CScriptErrorReporter {
public:
    int ShowScriptError(const ScriptErrorReport& r) override
    {
        AfxMessageBox(CResources::LoadString(IDS_SCRIPT_ERROR_REPORT)
                          .arg(r.category, r.description, r.sourceFile)
                          .arg(r.line)
                          .arg(r.column),
                      MB_OK | MB_ICONERROR);
        return Stop;
    }
};

DefaultReporter g_defaultReporter;

// MsgBox and InputBox of scripts: the application's message box and a text prompt. The
// button and icon codes of MsgBox are those of the message box.
class ApplicationDialogs final : public ScriptDialogs {
public:
    int msgBox(HWND, const QString& prompt, int buttons, const QString& title) override
    {
        return AfxMessageBoxTitled(prompt, title, static_cast<UINT>(buttons));
    }
    QString inputBox(HWND owner, const QString& prompt, const QString& title, const QString& defaultText,
                     bool* cancelled) override
    {
        // When waiting for a user is not allowed, the script gets the same result as after a
        // cancelled prompt.
        if (!AfxMayWaitForUser(prompt)) {
            if (cancelled)
                *cancelled = true;
            return QString();
        }
        bool ok = false;
        QString text = QInputDialog::getText(owner, title, prompt, QLineEdit::Normal, defaultText, &ok);
        if (cancelled)
            *cancelled = !ok;
        // An empty text that was confirmed and a cancelled prompt both look empty to the caller;
        // only `cancelled` tells them apart.
        return ok ? text : QString();
    }
};

// Installed with the first script document unless the application has its own.
void installApplicationDialogs()
{
    static ApplicationDialogs dialogs;
    // The static initialiser runs once per process, however many documents are made. Installing
    // returns the earlier dialogs, and if there were some they are put straight back.
    static const bool done = [] {
        if (ScriptDialogs* own = SetScriptDialogs(&dialogs))
            SetScriptDialogs(own);
        return true;
    }();
    (void)done;
}
// The reporter the application installed; none for the default one.
struct InstalledReporter {
    CScriptErrorReporter* reporter = nullptr;
};

LPCOLESTR ole(const QString& s)
{
    return reinterpret_cast<LPCOLESTR>(s.utf16());
}

} // namespace

CScriptErrorReporter* SetScriptErrorReporter(CScriptErrorReporter* reporter)
{
    // A reference to the stored pointer, so the assignment below changes the application state
    // itself. A null result means that the default reporter was in force.
    CScriptErrorReporter*& installed = zemState<InstalledReporter>().reporter;
    CScriptErrorReporter* previous = installed;
    installed = reporter;
    return previous;
}

QString UnknownScriptSource()
{
    return CResources::LoadString(IDS_UNKNOWN_SCRIPT_SOURCE);
}

CScriptErrorReporter& GetScriptErrorReporter()
{
    CScriptErrorReporter* installed = zemState<InstalledReporter>().reporter;
    return installed ? *installed : g_defaultReporter;
}

CScriptDocument::CScriptDocument()
{
    EnableAutomation();
    EnableConnections();
    CoCreateGuid(&m_subItemGuid);
    installApplicationDialogs();
}

CScriptDocument::~CScriptDocument()
{
    // The engine goes first, since OnSiteItemInfo may have handed it the type information released
    // next.
    ReleaseEngine();
    ReleaseTypeInfo();
}

void* CScriptDocument::GetInterface(REFIID iid)
{
    if (iid == IID_IActiveScriptSite)
        return static_cast<IActiveScriptSite*>(&m_xSite);
    if (iid == IID_IActiveScriptSiteWindow)
        return static_cast<IActiveScriptSiteWindow*>(&m_xSiteWindow);
    // With automation disabled the answer is null at once, without asking the base class.
    if (iid == IID_IDispatch)
        return IsAutomationEnabled() ? static_cast<IDispatch*>(&m_xDispatch2) : nullptr;
    // One pointer serves all three, because each of these interfaces extends the next simpler one.
    if (iid == IID_IProvideMultipleClassInfo || iid == IID_IProvideClassInfo2 || iid == IID_IProvideClassInfo)
        return static_cast<IProvideMultipleClassInfo*>(&m_xClassInfo);
    return CDocument::GetInterface(iid);
}

// ---------------------------------------------------------------------------------------
// The engine

HRESULT CScriptDocument::CreateEngineWith(bool topLevel)
{
    if (m_engine)
        ReleaseEngine();
    // Without a top-level name the engine knows neither the document nor its named sub-items.
    HRESULT hr = CreateSiteEngine(&m_xSite, topLevel ? GetTopLevelName() : QString(), m_engine, m_parser,
                                  TopLevelMembersAreGlobal());
    if (SUCCEEDED(hr) && topLevel)
        AddNamedSubItems();
    return hr;
}

HRESULT CScriptDocument::CreateEngine()
{
    if (m_engine) {
        ReleaseEngine();
        ClearTypeInfo();
    }
    // Must precede the engine, whose questions in OnSiteItemInfo are answered from this type
    // information.
    HRESULT hr = BuildTypeInfo();
    if (FAILED(hr))
        return hr;
    hr = CreateEngineWith(true);
    if (FAILED(hr))
        return hr;
    hr = CreateDebugDocHelper();
    // S_FALSE, meaning that there is no debug session, is turned into S_OK: a script runs without
    // one.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CScriptDocument::CreateNoNameScriptInterfaces()
{
    return CreateEngineWith(false);
}

HRESULT CScriptDocument::CreateDebugDocHelper()
{
    // A packed (compiled) text is not shown in a debugger.
    if (m_bPackedCode || !m_engine)
        return S_FALSE;
    CScriptDebugger* debugger = extGetScriptDebugger();
    // The result is not needed; the call records the attempt when debugging is on.
    debugger->GetDebugApplication();
    // A session that already exists is kept, so calling again does not lose its sources.
    if (!m_debug)
        m_debug = debugger->CreateSession(m_engine.get(), GetTitle());
    return m_debug ? S_OK : S_FALSE;
}

void CScriptDocument::ReleaseEngine()
{
    // The session works on the interpreter inside the engine and has to end while that still
    // exists.
    m_debug.reset();
    ReleaseSiteEngine(m_engine, m_parser, m_contextNames);
}

void CScriptDocument::OnCloseDocument()
{
    ReleaseEngine();
    ReleaseTypeInfo();
    CDocument::OnCloseDocument();
}

DWORD_PTR CScriptDocument::RegisterContext(const QString& name)
{
    m_contextNames.append(name);
    // The cookie is the name's position: the first text gets 0, the next 1. Entries must not be
    // removed or reordered while the engine can still report errors with these numbers.
    return static_cast<DWORD_PTR>(m_contextNames.size() - 1);
}

HRESULT CScriptDocument::Parse(const QString& text, bool forTopLevel, DWORD flags, VARIANT* result,
                               const QString& contextName)
{
    if (!m_parser)
        return E_FAIL;
    const DWORD_PTR cookie = RegisterContext(contextName);
    // Expressions are not given to the debugger as sources, though they have a cookie like other
    // texts.
    if (m_debug && !(flags & SCRIPTTEXT_ISEXPRESSION))
        m_debug->AddSource(cookie, contextName, text);
    // Kept in a local variable because the parser receives a pointer into it. An empty name is
    // passed as null, which means the engine's global scope.
    const QString item = forTopLevel ? GetTopLevelName() : QString();
    return m_parser->ParseScriptText(ole(text), item.isEmpty() ? nullptr : ole(item), nullptr, nullptr, cookie, 0,
                                     flags, result, nullptr);
}

HRESULT CScriptDocument::RunScript(const QString& text, const QString& contextName)
{
    if (!m_engine)
        return E_FAIL;
    // Loading an include overwrites the flag with that module's form; it is put back so that it
    // describes the main text again, also when the includes fail.
    const bool packed = m_bPackedCode;
    QStringList chain{contextName};
    const bool includesOk = ResolveIncludes(text, chain);
    m_bPackedCode = packed;
    if (!includesOk)
        return E_FAIL;
    // Parsed after the includes, so their procedures are already known, and before the engine is
    // connected to events.
    HRESULT hr = Parse(text, true, 0, nullptr, contextName);
    if (FAILED(hr))
        return hr;
    hr = m_engine->SetScriptState(SCRIPTSTATE_CONNECTED);
    return FAILED(hr) ? hr : S_OK;
}

// Works depth first: if A includes B and B includes C, C is parsed first, then B, and A is left to
// RunScript. `chain` holds the modules open at the moment, outermost first. False means a circular
// include, already reported.
bool CScriptDocument::ResolveIncludes(const QString& text, QStringList& chain)
{
    qsizetype from = 0;
    for (;;) {
        qsizetype at = text.indexOf(kIncludeMarker, from, Qt::CaseInsensitive);
        if (at < 0)
            return true;
        // For '#include "lib.zvb" at position 0 the marker ends at 9, the blank and the quote move
        // pos to 11, the closing quote is at 18, and the 7 characters between are the name. The
        // search goes on from 18.
        qsizetype pos = at + kIncludeMarker.size();
        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
        if (pos < text.size() && text.at(pos) == u'"')
            ++pos;
        qsizetype end = text.indexOf(u'"', pos);
        if (end < 0)
            end = text.size();
        QString name = text.mid(pos, end - pos);
        from = end;
        if (name.isEmpty())
            continue;
        // Inside a project the include is looked up in the same project: path P and name Lib
        // become P#Lib. The chain holds this full form, so the comparison below needs it too.
        if (!m_strStorageFilePath.isEmpty())
            name = m_strStorageFilePath + u'#' + name;
        // A module that includes itself, directly or through others, would never end.
        for (const QString& open : std::as_const(chain)) {
            if (open.compare(name, Qt::CaseInsensitive) == 0) {
                AfxMessageBox(CResources::LoadString(IDS_MODULE_INCLUDES_ITSELF)
                                  .arg(name, chain.join(QStringLiteral(" → ")) + QStringLiteral(" → ") + name),
                              MB_OK | MB_ICONERROR);
                return false;
            }
        }
        QString included;
        // A module that does not load or is empty is passed over, and the rest of the text is
        // still searched.
        if (!LoadCodeFile(name, included) || included.isEmpty())
            continue;
        chain.append(name);
        const bool ok = ResolveIncludes(included, chain);
        // Only open modules stay in the chain, so two modules may include the same third one; it
        // is then loaded and parsed each time.
        chain.removeLast();
        if (!ok)
            return false;
        Parse(included, false, 0, nullptr, name); // its errors went to the site
    }
}

HRESULT CScriptDocument::CalcExpression(const QString& text, const QString& contextName)
{
    if (!m_engine)
        return E_FAIL;
    // Flags 0 make the engine run the text as statements, so no value comes back; CalcFormula is
    // the one that returns a value.
    return Parse(text, true, 0, nullptr,
                 contextName.isEmpty() ? CResources::LoadString(IDS_EXPRESSION_CONTEXT) : contextName);
}

HRESULT CScriptDocument::CalcFormula(const QString& expression, COleVariant& value, const QString& contextName)
{
    if (!m_engine)
        return E_FAIL;
    // An empty expression succeeds and leaves `value` as it was.
    if (expression.isEmpty())
        return S_OK;
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = Parse(expression, true, SCRIPTTEXT_ISEXPRESSION, &result,
                       contextName.isEmpty() ? CResources::LoadString(IDS_EXPRESSION_CONTEXT) : contextName);
    if (SUCCEEDED(hr)) {
        // The old content is freed, then the result is taken over bit by bit. Ownership passes to
        // `value`, so `result` must not be cleared on this path. After a failure `value` is
        // unchanged.
        value.Clear();
        static_cast<VARIANT&>(value) = result;
    } else {
        VariantClear(&result);
    }
    return hr;
}

HRESULT CScriptDocument::AddScriptFragment(const QString& text)
{
    if (!m_engine)
        return E_FAIL;
    // Event handling is suspended while the fragment is parsed; connecting again below makes its
    // handlers take part.
    HRESULT hr = m_engine->SetScriptState(SCRIPTSTATE_DISCONNECTED);
    if (FAILED(hr))
        return hr;
    hr = Parse(text, true, 0, nullptr, CResources::LoadString(IDS_FRAGMENT_CONTEXT));
    if (FAILED(hr))
        return hr;
    hr = m_engine->SetScriptState(SCRIPTSTATE_CONNECTED);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CScriptDocument::CallScript(const QString& name, VARIANT* args, int count, VARIANT* result)
{
    if (!m_engine)
        return E_FAIL;
    ComPtr<IDispatch> script;
    const QString top = GetTopLevelName();
    HRESULT hr = m_engine->GetScriptDispatch(top.isEmpty() ? nullptr : ole(top), script.put());
    if (FAILED(hr))
        return hr;
    // GetIDsOfNames takes non-const strings, hence the cast; it does not write to them.
    LPOLESTR names[] = {const_cast<LPOLESTR>(ole(name))};
    DISPID id = DISPID_UNKNOWN;
    hr = script->GetIDsOfNames(IID_NULL, names, 1, kLocale, &id);
    if (FAILED(hr))
        return hr;
    // The array is passed on as it stands, and automation expects the last argument first: f(1, 2)
    // needs {2, 1}. The arguments stay the caller's to clear.
    DISPPARAMS params{args, nullptr, static_cast<UINT>(count), 0};
    return script->Invoke(id, IID_NULL, kLocale, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

void CScriptDocument::InvokeMethod(const QString& name, VARIANT* args, int count)
{
    // Both the script's result and a failure code are dropped; use CallScript where they matter.
    CallScript(name, args, count, nullptr);
}

void CScriptDocument::FireEvent(DISPID id, const std::vector<VARIANT>& args)
{
    if (m_bEventsStopped)
        return;
    GUID events = GUID_NULL;
    GetGUID(guidEvents, events);
    // An object without an event interface has no connection point, and the event then goes
    // nowhere.
    if (CConnectionPoint* point = FindConnectionPoint(events))
        point->Fire(id, args);
}

void CScriptDocument::FireEvent(DISPID id, const BYTE* paramTypes, ...)
{
    if (m_bEventsStopped)
        return;
    GUID events = GUID_NULL;
    GetGUID(guidEvents, events);
    CConnectionPoint* point = FindConnectionPoint(events);
    if (!point)
        return;
    va_list values;
    va_start(values, paramTypes);
    // va_end has to run on both ways out, so an exception is caught just for that and passed on.
    try {
        DispArgs args(paramTypes, values);
        point->Fire(id, args.values()); // a failing sink does not keep the others from the event
    } catch (...) {
        va_end(values);
        throw;
    }
    va_end(values);
}

void CScriptDocument::EnumEvents(QComboBox* combo)
{
    GUID events = GUID_NULL;
    GetGUID(guidEvents, events);
    FillEventList(*this, events, combo);
}

void CScriptDocument::FillMembersList(QComboBox* combo)
{
    if (CView* view = GetFirstView())
        view->SendMessage(WM_PROPPANE_FILLOBJECTS, reinterpret_cast<WPARAM>(combo), 1);
}

CFrameWnd* CScriptDocument::GetParentFrame() const
{
    CView* view = GetFirstView();
    return view ? view->GetParentFrame() : nullptr;
}

BOOL CScriptDocument::GetSubItemTypeInfo(const QString&, DWORD, IUnknown**, ITypeInfo**)
{
    // No sub-items at this level: OnSiteItemInfo goes on to the top-level name and then to the
    // global items.
    return FALSE;
}

// ---------------------------------------------------------------------------------------
// Code files

bool CScriptDocument::LoadCodeFile(const QString& name, QString& text)
{
    // The document's own flag and storage path are handed over, which is why RunScript restores
    // the flag after resolving includes.
    return LoadCodeModule(name, text, m_bPackedCode, m_strStorageFilePath);
}

bool CScriptDocument::SaveCodeFile(const QString& path, const QString& text)
{
    return SaveCodeToFile(path, text);
}

// ---------------------------------------------------------------------------------------
// The site

HRESULT CScriptDocument::OnSiteItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo)
{
    const QString itemName = OleStrToQString(name);
    // Sub-items are asked first, so one that bears the top-level name takes precedence over the
    // document.
    if (GetSubItemTypeInfo(itemName, mask, item, typeInfo))
        return S_OK;
    const QString top = GetTopLevelName();
    if (!top.isEmpty() && itemName.compare(top, Qt::CaseInsensitive) == 0) {
        // The engine receives its own reference and releases it later. Only the outputs named in
        // the mask are written, as the other pointer may be null.
        if (mask & SCRIPTINFO_IUNKNOWN) {
            *item = GetControllingUnknown();
            (*item)->AddRef();
        }
        if ((mask & SCRIPTINFO_ITYPEINFO) && m_classTypeInfo) {
            *typeInfo = m_classTypeInfo.get();
            (*typeInfo)->AddRef();
        }
        return S_OK;
    }
    return GlobalItemInfo(itemName, mask, item);
}

HRESULT CScriptDocument::OnSiteScriptError(IActiveScriptError* error)
{
    // The debugger showed the error where it was raised: act on that answer, asking nothing.
    const int answer = m_debug ? m_debug->TakeErrorAnswer() : 0;
    // Comes after the debugger's answer was taken, so that an old answer is not left over for a
    // later error.
    if (m_bEventsStopped)
        return S_OK;
    HRESULT scode = S_OK;
    QPoint point;
    ScriptErrorReport report = ReadScriptError(error, m_contextNames, scode, point);
    // Recorded even for quiet errors, which are otherwise passed over without a message unless the
    // debugger already has an answer.
    m_hrLastError = scode;
    // Set to false for a packed module, whose text is not shown in the debugger either.
    report.programEnabled = !m_bPackedCode;
    if (answer)
        ActOnScriptError(*this, answer, report, point);
    else if (!m_bQuietErrors)
        AnswerScriptError(*this, report, point);
    return S_OK;
}
