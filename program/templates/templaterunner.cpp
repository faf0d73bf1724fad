#include "program/templates/templaterunner.h"

#include "base/script/scriptdebugger.h"
#include "base/script/scripthost.h"
#include "data/templates/templates.h"
#include "platform/com/connpoint.h"
#include "platform/com/typeinfo.h"
#include "platform/core/bstr.h"
#include "platform/core/lcid.h"
#include "platform/core/oleexception.h"
#include "platform/ui/resources.h"
#include "program/operations/operation.h"

#include <QRegularExpression>

namespace {

// {B19EE604-C1EC-4C0C-92EF-E1CB247677D9}: the library of the template script classes
constexpr GUID LIBID_TemplateRunner{0xb19ee604, 0xc1ec, 0x4c0c, {0x92, 0xef, 0xe1, 0xcb, 0x24, 0x76, 0x77, 0xd9}};

const QString kItemName = QStringLiteral("Template");
// The source name of the template's own text, which its errors and the debugger show.
enum : UINT { IDS_TEMPLATE_SOURCE = 49427 };
const QString kIncludeDirective = QStringLiteral("'#include");

DispatchMap makeEventsMap()
{
    const DispParam op{QStringLiteral("op"), VT_DISPATCH, {}};
    DispatchMap m(QStringLiteral("ITemplateRunnerEvents"), IID_ITemplateRunnerEvents);
    m.addEvent(QStringLiteral("OnApply"), teOnApply, {op});
    m.addEvent(QStringLiteral("OnRecalc"), teOnRecalc, {op});
    m.addEvent(QStringLiteral("OnEdit"), teOnEdit, {op});
    m.addEvent(QStringLiteral("AfterSave"), teAfterSave, {op});
    m.addEvent(QStringLiteral("BeforeSave"), teBeforeSave,
               {op, DispParam{QStringLiteral("Cancel"), VT_VARIANT | VT_BYREF, {}}});
    return m;
}

VARIANT dispatchArg(IDispatch* object)
{
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

} // namespace

CTemplateRunner::CTemplateRunner()
{
    EnableAutomation();
    EnableConnections();
    AddConnectionPoint(IID_ITemplateRunnerEvents);
    EnableClassInfo(CLSID_TemplateRunner, IID_ITemplateRunnerEvents);
}

CTemplateRunner::~CTemplateRunner()
{
    Close();
}

const DispatchMap& CTemplateRunner::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITemplateRunner"), IID_ITemplateRunner);
        DispatchMapBuilder<CTemplateRunner>(m).readOnly(u"Operation", 1, &CTemplateRunner::GetOperation);
        return m;
    }();
    return map;
}

HRESULT CTemplateRunner::GetTypeLib(LCID, ITypeLib** pp)
{
    static ComPtr<ITypeLib> lib = [] {
        ComPtr<ICreateTypeLib2> create;
        CreateTypeLib2(SYS_WIN32, nullptr, &create);
        create->SetGuid(LIBID_TemplateRunner);
        create->SetName(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"ZemvikTemplates")));
        const DispatchMap events = makeEventsMap();
        ComPtr<ITypeInfo> runnerInfo, eventsInfo;
        events.AddToTypeLib(create.get(), &eventsInfo);
        dispatchMap().AddToTypeLib(create.get(), &runnerInfo);
        AddCoClassToTypeLib(create.get(), QStringLiteral("TemplateRunner"), CLSID_TemplateRunner, runnerInfo.get(),
                            eventsInfo.get(), QString(), TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN);
        ComPtr<ITypeLib> read;
        create.queryInterface(IID_ITypeLib, read);
        return read;
    }();
    if (!pp)
        return E_POINTER;
    *pp = lib.get();
    if (!lib)
        return E_FAIL;
    (*pp)->AddRef();
    return S_OK;
}

void* CTemplateRunner::GetInterface(REFIID iid)
{
    if (iid == IID_IActiveScriptSite)
        return static_cast<IActiveScriptSite*>(&m_xSite);
    if (iid == IID_IActiveScriptSiteWindow)
        return static_cast<IActiveScriptSiteWindow*>(&m_xSiteWindow);
    return CCmdTarget::GetInterface(iid);
}

IDispatch* CTemplateRunner::GetOperation()
{
    return m_pOperation ? m_pOperation->GetIDispatch(true) : nullptr;
}

// ---- the engine ----------------------------------------------------------------------------------

bool CTemplateRunner::LoadTemplateScript(long templateId)
{
    FULL_TEMPLATE_INFO info;
    info.ID = templateId;
    return info.DB_LoadScript(m_strScript) && !m_strScript.isEmpty();
}

HRESULT CTemplateRunner::Init()
{
    if (m_engine)
        Close();
    const HRESULT hr = CreateEngine();
    if (FAILED(hr))
        return hr;
    const HRESULT attached = AttachDebugger();
    return FAILED(attached) ? attached : S_OK;
}

void CTemplateRunner::Close()
{
    m_debug.reset(); // the session goes before its engine
    ReleaseSiteEngine(m_engine, m_parser, m_modules);
    m_started = false;
    m_strScript.clear();
    m_modules.clear();
    m_included.clear();
}

HRESULT CTemplateRunner::CreateEngine()
{
    return CreateSiteEngine(&m_xSite, kItemName, m_engine, m_parser);
}

HRESULT CTemplateRunner::AttachDebugger()
{
    // Packed code is not shown in the debugger; without a debugger the run goes on without one.
    if (m_bPacked || !m_engine || m_debug)
        return S_FALSE;
    CScriptDebugger* debugger = extGetScriptDebugger();
    debugger->GetDebugApplication();
    m_debug = debugger->CreateSession(m_engine.get(), CResources::LoadString(IDS_TEMPLATE_SOURCE));
    return S_FALSE;
}

HRESULT CTemplateRunner::StartScript(const QString& text)
{
    if (!m_parser)
        return E_UNEXPECTED;
    const bool packed = m_bPacked;
    expandIncludes(text);
    m_bPacked = m_bPacked || packed;
    // The template's own text is the last source: errors in it name the template.
    HRESULT hr = parse(text, kItemName, CResources::LoadString(IDS_TEMPLATE_SOURCE));
    if (SUCCEEDED(hr))
        hr = m_engine->SetScriptState(SCRIPTSTATE_CONNECTED);
    m_started = SUCCEEDED(hr);
    return FAILED(hr) ? hr : S_OK;
}

// The directive is honoured wherever it stands (also inside a string or after code); its file
// name runs to the next double quote or the end of the text.
void CTemplateRunner::expandIncludes(const QString& text)
{
    qsizetype at = 0;
    while ((at = text.indexOf(kIncludeDirective, at, Qt::CaseInsensitive)) >= 0) {
        at += kIncludeDirective.size();
        while (at < text.size() && text.at(at).isSpace())
            ++at;
        if (at < text.size() && text.at(at) == u'"')
            ++at;
        qsizetype end = text.indexOf(u'"', at);
        if (end < 0)
            end = text.size();
        const QString name = text.mid(at, end - at);
        if (!name.isEmpty())
            addScriptFile(name);
        at = end;
    }
}

void CTemplateRunner::addScriptFile(const QString& name)
{
    const QString key = name.toLower();
    if (m_included.contains(key))
        return;
    m_included.insert(key);
    QString text;
    if (!loadScriptFile(name, text) || text.isEmpty())
        return;
    // A file's own includes come before it, so that what it uses is defined first.
    expandIncludes(text);
    // A failure was reported to the site; the run goes on without the file.
    parse(text, QString(), name);
}

// Parses a text as the next source: its index in m_modules is its context.
HRESULT CTemplateRunner::parse(const QString& text, const QString& item, const QString& source)
{
    m_modules.append(source);
    const DWORD_PTR context = DWORD_PTR(m_modules.size() - 1);
    if (m_debug)
        m_debug->AddSource(context, source, text);
    return m_parser->ParseScriptText(ScriptOleText(text), item.isEmpty() ? nullptr : ScriptOleText(item), nullptr,
                                     nullptr, context, 0, 0, nullptr, nullptr);
}

bool CTemplateRunner::loadScriptFile(const QString& name, QString& text)
{
    bool packed = m_bPacked;
    QString projectPath;
    if (!LoadCodeModule(name, text, packed, projectPath))
        return false; // the loader said why
    // A module of a project file leaves the flag as it was; a file on disk sets or clears it.
    if (projectPath.isEmpty())
        m_bPacked = packed;
    return true;
}

// ---- the site ------------------------------------------------------------------------------------

HRESULT CTemplateRunner::OnSiteItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo)
{
    const QString itemName = OleStrToQString(name);
    if (itemName.compare(kItemName, Qt::CaseInsensitive) != 0)
        return GlobalItemInfo(itemName, mask, item);
    if (mask & SCRIPTINFO_ITYPEINFO) {
        if (FAILED(GetTypeInfoOfGuid(LOCALE_USER_DEFAULT, CLSID_TemplateRunner, typeInfo)))
            return E_NOINTERFACE;
    }
    if (mask & SCRIPTINFO_IUNKNOWN)
        *item = GetIDispatch(true);
    return S_OK;
}

namespace {

// Formulas name the operation being filled `operation`. The engine evaluates expressions at the
// script's level, where that operation is the member Operation of the item "Template": the name
// is qualified outside string literals.
QString qualifyOperation(const QString& expression)
{
    static const QRegularExpression word(QStringLiteral("(?<![\\w.])operation\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    const QStringList parts = expression.split(QLatin1Char('"'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            out += QLatin1Char('"');
        out += i % 2 ? parts[i] : QString(parts[i]).replace(word, QStringLiteral("Template.Operation"));
    }
    return out;
}

} // namespace

bool CTemplateRunner::Evaluate(const QString& formulaExpression, COleVariant& result)
{
    if (!HasEngine())
        return false;
    const QString expression = qualifyOperation(formulaExpression);
    // Errors point at no module of the script: the context past the modules names none.
    const DWORD_PTR context = DWORD_PTR(m_modules.size());
    return SUCCEEDED(m_parser->ParseScriptText(ScriptOleText(expression), ScriptOleText(QStringLiteral("Template")),
                                               nullptr, nullptr, context, 0, SCRIPTTEXT_ISEXPRESSION, &result, nullptr));
}

HRESULT CTemplateRunner::OnSiteScriptError(IActiveScriptError* error)
{
    ++m_errors;
    // The debugger has shown the error where it was raised: it is not shown twice.
    if (m_debug && m_debug->TakeErrorAnswer())
        return S_OK;
    HRESULT scode = S_OK;
    QPoint point;
    ScriptErrorReport report = ReadScriptError(error, m_modules, scode, point);
    report.programEnabled = !m_bPacked;
    GetScriptErrorReporter().ShowScriptError(report);
    return S_OK;
}

// ---- events --------------------------------------------------------------------------------------

void CTemplateRunner::FireEventV(DISPID id, const std::vector<VARIANT>& args)
{
    if (CConnectionPoint* point = FindConnectionPoint(IID_ITemplateRunnerEvents))
        point->Fire(id, args);
}

void CTemplateRunner::FireEvent(TemplateEvent event, IDispatch* operation)
{
    FireEventV(event, {dispatchArg(operation)});
}

void CTemplateRunner::FireAll(IDispatch* op)
{
    FireOnApply(op);
    FireOnEdit(op);
    FireOnRecalc(op);
}

bool CTemplateRunner::FireBeforeSave(IDispatch* operation)
{
    COleVariant cancel;
    cancel.vt = VT_BOOL;
    cancel.boolVal = VARIANT_FALSE;
    FireEventV(teBeforeSave, {dispatchArg(operation), DispRef(&cancel)});
    // Cancel may hold anything the script assigned: what does not convert is the script's error.
    if (const HRESULT hr = VariantChangeType(&cancel, &cancel, 0, VT_BOOL); FAILED(hr))
        AfxThrowOleException(hr);
    return cancel.boolVal != VARIANT_FALSE;
}
