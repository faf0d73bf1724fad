#pragma once
// CTemplateInvoker: the script object that fires a template's events on an operation as if the
// operation were open with that template. Its runner is started on first use and keeps the
// script's global state between calls; while an event runs, the operation's runner is the
// invoker's, so that the operation's own saves inside a handler reach the same script.

#include "platform/core/olevariant.h"
#include "platform/ui/cmdtarget.h"

class COperation;
class CTemplateRunner;

inline constexpr GUID IID_ITemplateInvoker{0xa3aa4bce, 0x2b65, 0x11d4, {0xa1, 0xf6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

class CTemplateInvoker : public CCmdTarget {
public:
    explicit CTemplateInvoker(long templateId);
    ~CTemplateInvoker() override;

    long m_nTemplateID;
    CTemplateRunner* m_pRunner = nullptr; // one reference owned
    COperation* m_pOperation = nullptr; // one reference owned, so that the parent outlives it

    void SetParent(COperation* operation);
    // Starts the template's script on first use; false while there is none or it cannot start
    // (each later call tries again).
    bool EnsureRunner();

    IDispatch* GetParent();
    IDispatch* GetTemplate();
    void FireOnRecalc();
    void FireOnApply();
    void FireOnEdit();
    void FireAll();
    void FireAfterSave();
    void FireBeforeSave(VARIANT* cancel);

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

private:
    void closeRunner();
    // Fires one event on the parent with the invoker's runner as the parent's for the call.
    void fire(DISPID event, VARIANT* cancel = nullptr);
};

// Fills the operations' hook that makes invokers.
void RegisterTemplateInvoker();
