#pragma once
// The cell-format pages of a sheet: borders (preset buttons, a preview whose sides are clicked
// and the line type and colour) and alignment. On Apply each page tells its notify window with
// WM_FORMAT_PAGE_APPLY (wParam 2 borders, 3 alignment, lParam the page) while its changed flag is
// still up; the receiver reads the flag to know whether there is anything to apply.

#include "base/controls/border.h"
#include "base/controls/colorpicker.h"
#include "base/foundation/messages.h"
#include "base/ui/hcdialog.h"

enum : UINT {
    IDD_BORDER_PAGE = 5501,
    IDC_BORDER_PAGE_PREVIEW = 11035, // the square whose sides are clicked
    IDC_BORDER_PAGE_LINE_STYLES = 11036,
    IDC_BORDER_PAGE_COLOUR = 11037,
    IDD_ALIGN_PAGE = 5507,
    IDC_ALIGN_PAGE_LEFT = 11008, // the radio buttons, in a row: left, centre, right; top, centre, bottom
    IDC_ALIGN_PAGE_TOP = 11011,
    IDC_ALIGN_PAGE_BOTTOM = 11013,
    IDC_ALIGN_PAGE_WRAP = 11040,
    IDC_ALIGN_PAGE_MERGE = 11041,
};

class CBorderPage : public CHCPropertyPage {
public:
    CBorderPage();

    CPickerCombo m_colour;
    CPenStyleCtrl m_styles;
    CBorderCtrl m_preview{&m_styles};
    CWnd* m_pNotifyWnd = nullptr;

    // Before the page is shown: no inner lines; In and All set top and bottom, left and right.
    void LockInside() { m_preview.m_bLockInside = true; }
    bool Changed() const { return m_preview.m_bChanged; }
    // The six borders: left, top, right, bottom, inner horizontal, inner vertical.
    const CBorder* Borders() const { return m_preview.m_borders; }

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnPreset(UINT id);
    void OnColourChange();
};

class CAlignPage : public CHCPropertyPage {
public:
    CAlignPage();

    int m_nHorizontal = 0; // 0 left, 1 centre, 2 right
    int m_nVertical = 0; // 0 top, 1 centre, 2 bottom
    bool m_bWrap = false;
    bool m_bMerge = false;
    CWnd* m_pNotifyWnd = nullptr;
    bool m_bChanged = false;

    BOOL OnApply() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnChoice(UINT id);
};
