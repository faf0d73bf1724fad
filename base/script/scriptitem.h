#pragma once
// CScriptItem: the base of the objects a script document shows its script below the top-level
// item (the controls of a user dialog, the pages of a sheet). It describes its class for event
// binding, fires its events to the connected script and answers property editors.

#include "base/script/scriptdocument.h"
#include "platform/com/classinfo.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CScriptItem : public CCmdTarget, public PerPropertyBrowsingHooks {
public:
    // With automation and connection points.
    CScriptItem();
    // Without automation and connection points (the value is not used).
    explicit CScriptItem(DWORD unused);

    // The index the owning document gave the item while building its type information; -1 before.
    LONG m_nDispIndex = -1;

    // The item's class description (GetGUID kind 1) from its type library.
    virtual HRESULT GetClassTypeInfo(ITypeInfo** typeInfo);
    // The item's dispatch with a reference added; null without automation.
    virtual IDispatch* GetItemDispatch();
    // Kind 0: the automation interface, 1: the class, 2: the event interface.
    virtual void GetGUID(CScriptDocument::GuidType kind, GUID& guid)
    {
        (void)kind;
        guid = GUID_NULL;
    }

    // Calls the event on every connected sink; by-reference arguments (DispRef) bring the
    // handlers' assignments back. A failing sink does not keep the others from being called.
    void FireEvent(DISPID id, const std::vector<VARIANT>& args = {});
    // The script editor's event list: the item's events (GetGUID kind 2), the first selected.
    virtual void EnumEvents(QComboBox* combo);

protected:
    ~CScriptItem() override = default;
    void* GetInterface(REFIID iid) override;

private:
    struct XProvideClassInfo final : CNestedInterface<IProvideClassInfo> {
        using CNestedInterface::CNestedInterface;
        HRESULT GetClassInfo(ITypeInfo** typeInfo) override;
    };
    XProvideClassInfo m_xClassInfo{this};
    XPerPropertyBrowsing m_xPerPropertyBrowsing{this, this};
};
