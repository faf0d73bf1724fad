#pragma once
// Helpers for objects that describe themselves to property editors.

#include <QStringList>
#include <vector>

#include "platform/com/automationobject.h"
#include "platform/com/interfaces.h"

// Fills the out lists of IPerPropertyBrowsing::GetPredefinedStrings: n texts and n cookies (n =
// the number of texts; `cookies` must hold at least that many), each text and both arrays
// allocated with CoTaskMemAlloc for the caller to free. Both out pointers must be given
// (E_POINTER). When an allocation fails everything made so far is freed, both lists are left
// empty and E_OUTOFMEMORY is returned.
HRESULT MakePredefinedStrings(const QStringList& texts, const std::vector<DWORD>& cookies, CALPOLESTR* strings,
                              CADWORD* cookiesOut);

// Frees what MakePredefinedStrings handed out (for callers; safe on empty lists).
void FreePredefinedStrings(CALPOLESTR* strings, CADWORD* cookies);

// The three questions a property editor asks an object about its properties. An object that
// offers per-property browsing implements those it can answer; the others say "not handled".
class PerPropertyBrowsingHooks {
public:
    virtual ~PerPropertyBrowsingHooks() = default;
    // The text to show for the property's value.
    virtual bool PerProperty_GetDisplayString(DISPID dispid, QString& text) { return false; }
    // The values a user may choose from: their texts and a cookie for each (at least as many).
    virtual bool PerProperty_GetPredefinedStrings(DISPID dispid, QStringList& texts, std::vector<DWORD>& cookies)
    {
        return false;
    }
    // The value behind a cookie of GetPredefinedStrings.
    virtual bool PerProperty_GetPredefinedValue(DISPID dispid, DWORD cookie, VARIANT* value) { return false; }
};

// IPerPropertyBrowsing over the hooks, embedded in the object it describes:
//   XPerPropertyBrowsing m_xPerPropertyBrowsing{this, this};
// and answered from GetInterface. Null out pointers give E_POINTER, a question the hooks do not
// handle E_NOTIMPL; property pages are not used (MapPropertyToPage: E_NOTIMPL).
class XPerPropertyBrowsing final : public CNestedInterface<IPerPropertyBrowsing> {
public:
    XPerPropertyBrowsing(CAutomationObject* owner, PerPropertyBrowsingHooks* hooks)
        : CNestedInterface<IPerPropertyBrowsing>(owner), m_hooks(hooks)
    {}
    HRESULT GetDisplayString(DISPID dispID, BSTR* pBstr) override;
    HRESULT MapPropertyToPage(DISPID dispID, CLSID* pClsid) override;
    HRESULT GetPredefinedStrings(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) override;
    HRESULT GetPredefinedValue(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) override;

private:
    PerPropertyBrowsingHooks* m_hooks;
};
