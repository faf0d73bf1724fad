#pragma once
// CTemplateRunner: the script host of one template run. It gives its own engine the item
// "Template" (itself, the source of the template events) and the application's global item,
// loads the template's script with the files it includes, and fires OnApply, OnRecalc, OnEdit,
// AfterSave and BeforeSave with the operation as their argument. The operation stores the
// runner while it is open, so that its own saves reach the same script.

#include "base/script/scriptsite.h"
#include "program/operations/templatescript.h"
#include "platform/ui/cmdtarget.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

class COperation;

inline constexpr GUID IID_ITemplateRunner{0x730d29f0, 0xb5eb, 0x11d2, {0x96, 0xca, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
inline constexpr GUID CLSID_TemplateRunner{0x730d29f1, 0xb5eb, 0x11d2, {0x96, 0xca, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
inline constexpr GUID IID_ITemplateRunnerEvents{0x730d29f2,
                                                0xb5eb,
                                                0x11d2,
                                                {0x96, 0xca, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

class CTemplateRunner : public CCmdTarget, public CTemplateScript {
public:
    CTemplateRunner();
    ~CTemplateRunner() override;

    // The template's script into m_strScript: false for a template without one (or a failed read).
    bool LoadTemplateScript(long templateId);
    // Close, CreateEngine and AttachDebugger.
    HRESULT Init();
    // Back to no engine; the text and the included files are forgotten, the packed flag and the
    // operation kept.
    void Close();
    HRESULT CreateEngine();
    // S_FALSE both when it attached and when there was nothing to attach.
    HRESULT AttachDebugger();
    // Parses the included files, then the text within the item "Template", and connects the
    // handlers. Needs an engine; a parse failure of the text is returned (and was shown).
    HRESULT StartScript(const QString& text);
    bool IsStarted() const { return m_started; }
    // Script errors that reached this runner (shown to the user or to the debugger).
    int ErrorCount() const { return m_errors; }
    // The debugger's session on the engine; null unless script debugging is on.
    CScriptDebugSession* DebugSession() const { return m_debug.get(); }

    void FireEvent(TemplateEvent event, IDispatch* operation) override;
    bool FireBeforeSave(IDispatch* operation) override;
    bool HasEngine() const override { return m_engine && m_parser; }
    // The expression is evaluated within the item "Template", as the formulas of the script's
    // CalcSum and CalcQty calls.
    bool Evaluate(const QString& expression, COleVariant& result) override;
    void FireOnApply(IDispatch* op) { FireEvent(teOnApply, op); }
    void FireOnEdit(IDispatch* op) { FireEvent(teOnEdit, op); }
    void FireOnRecalc(IDispatch* op) { FireEvent(teOnRecalc, op); }
    void FireAll(IDispatch* op);
    // Fires an event with its arguments in natural order to every connected handler.
    void FireEventV(DISPID id, const std::vector<VARIANT>& args);

    bool m_bPacked = false;
    QStringList m_modules; // the included files in parse order; a file's index is its source context
    COperation* m_pOperation = nullptr;
    QString m_strScript;

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    HRESULT GetTypeLib(LCID lcid, ITypeLib** pp) override;

protected:
    void* GetInterface(REFIID iid) override;

private:
    friend struct CScriptSiteOf<CTemplateRunner>;
    HRESULT OnSiteItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo);
    HRESULT OnSiteScriptError(IActiveScriptError* error);

    HRESULT parse(const QString& text, const QString& item, const QString& source);
    void expandIncludes(const QString& text);
    void addScriptFile(const QString& name);
    bool loadScriptFile(const QString& name, QString& text);
    IDispatch* GetOperation();

    ComPtr<IActiveScript> m_engine;
    ComPtr<IActiveScriptParse> m_parser;
    std::unique_ptr<CScriptDebugSession> m_debug;
    bool m_started = false;
    int m_errors = 0;
    QSet<QString> m_included; // files parsed in this run: each once, which also cuts include cycles
    CScriptSiteOf<CTemplateRunner> m_xSite{this};
    CScriptSiteWindow m_xSiteWindow{this};
};
