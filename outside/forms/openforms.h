#pragma once
// COpenForms: the collection of the forms open when a script asked for it (Application's
// OpenForms): Count, Item(1-based) and For Each. It holds a reference on each form.

#include "platform/ui/cmdtarget.h"

#include <vector>

class COpenForms : public CCmdTarget {
public:
    // Takes a reference on each form. One reference for the caller.
    explicit COpenForms(const std::vector<IDispatch*>& forms);
    ~COpenForms() override;

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    IUnknown* NewEnum();
    LONG GetCount() { return LONG(m_forms.size()); }
    IDispatch* Item(LONG index);
    QString GetTypeName() { return QStringLiteral("OpenForms"); }

private:
    std::vector<IDispatch*> m_forms;
};
