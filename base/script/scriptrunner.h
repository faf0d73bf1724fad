#pragma once
// Module runs: a module (a file the name redirection finds, or an item of a project file) or a
// text runs in an engine of its own that is released before the call returns.

#include "platform/core/variant.h"

#include <QString>

enum : UINT { IDS_SCRIPT_GENERAL_ERROR = 45002 }; // a failure the engine gives no account of

// Runs a module; reports every failure itself.
void extRunScriptFile(const QString& name);
// Runs a module, then calls one of its procedures (args in automation order: the last first).
// The status of the last step; name and file errors are reported by the loader.
HRESULT extRunScriptFileAndCall(const QString& name, const QString& procedure, VARIANT* args, int count);
// Runs a text as the module "_update.zvb", then calls one of its procedures.
HRESULT extRunScriptStringAndCall(const QString& text, const QString& procedure, VARIANT* args, int count);

#include "base/script/scriptsite.h"
#include "platform/ui/cmdtarget.h"

#include <QPoint>
#include <QStringList>

// A lighter script site for other modules to derive from: an engine with the application's
// global item only. It has no run operation of its own: a derived class parses through
// m_parser, registering each piece's context name (RegisterContext) so that errors name it.
class CScriptRunner : public CCmdTarget {
public:
    CScriptRunner() = default;
    ~CScriptRunner() override;

    HRESULT CreateScriptInterfaces();
    void ReleaseEngine();
    // S_FALSE: no script debugger is installed on this platform.
    HRESULT CreateDebugDocHelper();

    virtual bool LoadCodeFile(const QString& name, QString& text);
    virtual QString GetScriptTitle() { return QStringLiteral("Title"); }
    virtual QString GetScriptFileName() { return QStringLiteral("FileName"); }
    virtual void OnStopScriptError() {}
    // x: zero-based character position, y: zero-based line.
    virtual void OnGotoScriptError(const QString& contextName, QPoint point)
    {
        (void)contextName;
        (void)point;
    }

    bool m_bPackedCode = false;
    bool m_bErrorsOff = false;
    QString m_strStorageFilePath;
    const QStringList& ContextNames() const { return m_contextNames; }

protected:
    void* GetInterface(REFIID iid) override;
    // The index of the new entry is the source context to parse the piece with.
    DWORD_PTR RegisterContext(const QString& name);

    ComPtr<IActiveScript> m_engine;
    ComPtr<IActiveScriptParse> m_parser;
    QStringList m_contextNames;

private:
    friend struct CScriptSiteOf<CScriptRunner>;
    HRESULT OnSiteItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo);
    HRESULT OnSiteScriptError(IActiveScriptError* error);

    CScriptSiteOf<CScriptRunner> m_xSite{this};
    CScriptSiteWindow m_xSiteWindow{this};
};
