#pragma once
// The help bar of a book's window: the book is the external object of the pages it shows (of
// those pages that may reach the program at all, webpage.h).

#include "base/web/webpane.h"
#include "sheets/sheetdoc.h"

class CSheetHelpBar : public CDynamicHelpBar {
public:
    ~CSheetHelpBar() override
    {
        // The window goes with the bar: its browser asks the bar for the external object.
        if (QWidget* w = widget()) {
            Detach();
            delete w;
        }
    }

    HRESULT OnGetExternal(IDispatch** ppDispatch) override
    {
        if (!ppDispatch)
            return E_POINTER;
        *ppDispatch = m_pDoc ? m_pDoc->GetIDispatch(true) : nullptr;
        return *ppDispatch ? S_OK : S_FALSE;
    }

    CSheetDoc* m_pDoc = nullptr;
};
