#include "base/script/scriptrunner.h"

#include "base/script/scriptdocument.h"
#include "platform/ui/modal.h"

namespace {

const QString kUpdateModule = QStringLiteral("_update.zvb");

void reportGeneralError()
{
    AfxMessageBox(QStringLiteral("Общая ошибка VBScript."), MB_OK, IDS_SCRIPT_GENERAL_ERROR);
}

// A module's document: title "Module", path name the module's name.
class CModuleDocument final : public CNoNameScriptDocument {
public:
    explicit CModuleDocument(const QString& name)
    {
        SetTitle(QStringLiteral("Module"));
        SetPathName(name, FALSE);
    }
    ~CModuleDocument() override { ReleaseEngine(); }
};

HRESULT runAndCall(CModuleDocument& doc, const QString& text, const QString& context, const QString& procedure,
                   VARIANT* args, int count)
{
    HRESULT hr = doc.CreateNoNameScriptInterfaces();
    if (SUCCEEDED(hr))
        hr = doc.CreateDebugDocHelper();
    if (SUCCEEDED(hr))
        hr = doc.RunScript(text, context);
    if (SUCCEEDED(hr))
        hr = doc.CallScript(procedure, args, count, nullptr);
    doc.ReleaseEngine();
    return hr;
}

} // namespace

void extRunScriptFile(const QString& name)
{
    CModuleDocument doc(name);
    QString text;
    if (!doc.LoadCodeFile(name, text))
        return;   // the loader has shown why
    if (FAILED(doc.CreateNoNameScriptInterfaces()) || FAILED(doc.CreateDebugDocHelper())) {
        reportGeneralError();
        doc.ReleaseEngine();
        return;
    }
    doc.RunScript(text, name);   // script errors went to the error reporter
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
