/*
 * Runs script modules in short-lived engines and implements the lighter site that other classes
 * derive from. The ext functions build a CModuleDocument on the stack, take the text from the
 * loader or the caller, and go through engine creation, debugger attachment and RunScript; two of
 * them then call a procedure. CScriptRunner keeps its engine until ReleaseEngine, a new
 * CreateScriptInterfaces or destruction, and the engine calls back into it for the global item and
 * for errors.
 */
#include "base/script/scriptrunner.h"

#include "base/script/scriptdebugger.h"
#include "base/script/scriptdocument.h"
#include "base/script/scriptsite.h"
#include "platform/core/bstr.h"
#include "platform/ui/modal.h"

namespace {

const QString kUpdateModule = QStringLiteral("_update.zvb");

void reportGeneralError()
{
    AfxMessageBox(IDS_SCRIPT_GENERAL_ERROR, MB_OK);
}

// A module's document: title "Module", path name the module's name.
class CModuleDocument final : public CNoNameScriptDocument {
public:
    explicit CModuleDocument(const QString& name)
    {
        SetTitle(QStringLiteral("Module"));
        SetPathName(name, FALSE);
    }
    // Runs after the explicit releases below as well, so ReleaseEngine has to tolerate a second
    // call.
    ~CModuleDocument() override { ReleaseEngine(); }
};

HRESULT runAndCall(CModuleDocument& doc, const QString& text, const QString& context, const QString& procedure,
                   VARIANT* args, int count)
{
    HRESULT hr = doc.CreateNoNameScriptInterfaces();
    if (SUCCEEDED(hr))
        hr = doc.CreateDebugDocHelper();
    // S_FALSE, the answer when no debugger is attached, passes SUCCEEDED, so the script still
    // runs.
    if (SUCCEEDED(hr))
        hr = doc.RunScript(text, context);
    if (SUCCEEDED(hr))
        hr = doc.CallScript(procedure, args, count, nullptr);
    // Reached after a failure too; hr keeps the status of the first failed step, or else that of
    // CallScript.
    doc.ReleaseEngine();
    return hr;
}

} // namespace

void extRunScriptFile(const QString& name)
{
    CModuleDocument doc(name);
    QString text;
    if (!doc.LoadCodeFile(name, text))
        return; // the loader has shown why
    if (FAILED(doc.CreateNoNameScriptInterfaces()) || FAILED(doc.CreateDebugDocHelper())) {
        reportGeneralError();
        doc.ReleaseEngine();
        return;
    }
    doc.RunScript(text, name); // script errors went to the error reporter
    doc.ReleaseEngine();
}

HRESULT extRunScriptFileAndCall(const QString& name, const QString& procedure, VARIANT* args, int count)
{
    CModuleDocument doc(name);
    QString text;
    if (!doc.LoadCodeFile(name, text))
        return E_FAIL;
    return runAndCall(doc, text, name, procedure, args, count);
}

HRESULT extRunScriptStringAndCall(const QString& text, const QString& procedure, VARIANT* args, int count)
{
    CModuleDocument doc(kUpdateModule);
    return runAndCall(doc, text, kUpdateModule, procedure, args, count);
}

// ---------------------------------------------------------------------------------------
// CScriptRunner

CScriptRunner::~CScriptRunner()
{
    // Members are destroyed in reverse order, m_xSite before m_engine, so without this call the
    // engine would outlive its site.
    ReleaseEngine();
}

void* CScriptRunner::GetInterface(REFIID iid)
{
    if (iid == IID_IActiveScriptSiteWindow)
        return static_cast<IActiveScriptSiteWindow*>(&m_xSiteWindow);
    if (iid == IID_IActiveScriptSite)
        return static_cast<IActiveScriptSite*>(&m_xSite);
    return CCmdTarget::GetInterface(iid);
}

HRESULT CScriptRunner::CreateScriptInterfaces()
{
    if (m_engine)
        ReleaseEngine();
    return CreateSiteEngine(&m_xSite, QString(), m_engine, m_parser);
}

void CScriptRunner::ReleaseEngine()
{
    ReleaseSiteEngine(m_engine, m_parser, m_contextNames);
}

HRESULT CScriptRunner::CreateDebugDocHelper()
{
    if (!m_bPackedCode)
        extGetScriptDebugger()->GetDebugApplication();
    return S_FALSE;
}

bool CScriptRunner::LoadCodeFile(const QString& name, QString& text)
{
    return LoadCodeModule(name, text, m_bPackedCode, m_strStorageFilePath);
}

DWORD_PTR CScriptRunner::RegisterContext(const QString& name)
{
    m_contextNames.append(name);
    // The first name gets 0, the third 2. Removing or reordering entries would make contexts
    // already handed out name the wrong text.
    return static_cast<DWORD_PTR>(m_contextNames.size() - 1);
}

HRESULT CScriptRunner::OnSiteItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo**)
{
    return GlobalItemInfo(OleStrToQString(name), mask, item);
}

HRESULT CScriptRunner::OnSiteScriptError(IActiveScriptError* error)
{
    // S_OK tells the engine the error is handled; nothing is reported and AnswerScriptError isn't
    // reached.
    if (m_bErrorsOff)
        return S_OK;
    HRESULT scode = S_OK;
    QPoint point;
    ScriptErrorReport report = ReadScriptError(error, m_contextNames, scode, point);
    report.programEnabled = !m_bPackedCode;
    AnswerScriptError(*this, report, point);
    return S_OK;
}
