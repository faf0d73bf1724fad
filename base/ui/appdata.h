#pragma once
// CAppData: the one process-wide application state that every deliverable shares: options,
// patterns, colours, the user-interface font, shared image lists and cursors, document
// templates, the registered top-level windows with their enable counts, the active window and the
// modal owner, the global automation object, modes, help paths and named properties.

#include "base/foundation/messages.h"
#include "base/foundation/patterns.h"
#include "base/foundation/viewinfo.h"
#include "base/ui/charformat.h"
#include "platform/core/unknown.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/logfont.h"
#include "platform/ui/modal.h"
#include "platform/ui/wnd.h"

#include <QCursor>
#include <QFont>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

class CCmdUI;
class CDocTemplate;

// The request record of message WM_ZEM_MAINREQUEST: the main window fills the text.
struct CMainWndRequest {
    LONG id = 0;
    LONG word = 0;
    QString text;
};

// The Windows menu and the window-list dialog.
constexpr UINT ID_WINDOW_LIST = 33328;
constexpr UINT ID_WINDOW_FIRST = 33330;
constexpr UINT ID_WINDOW_LAST = 33338;

enum CommonCursorType {
    CursorSplitH = 0,
    CursorSplitV = 1,
    CursorHand = 2,
    CursorDrag = 3,
    CursorMove = 4,
    CursorCell = 5
};

constexpr DWORD kDefaultOptionFlags = 0x212180;

class CAppData : public CAppPatternSource {
public:
    CAppData();
    ~CAppData() override;
    CAppData(const CAppData&) = delete;
    CAppData& operator=(const CAppData&) = delete;

    IUnknown* m_pGlobal = nullptr;
    QString m_strGlobalName;
    void* m_pWorkArea = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    CWnd* m_pModalOwner = nullptr;
    std::vector<HWND> m_windowList;
    std::map<QString, QString> m_properties;
    COLORREF m_crText;
    COLORREF m_crBorder;
    COLORREF m_crFill = 0xFFFFFFFF;
    QString m_strMainHelpPath;
    QString m_strScriptHelpPath;
    QString m_strRedirectPath;
    QString m_strProjectName;
    CCrcPattern m_sumPattern{98};
    CCrcPattern m_qtyPattern{98};
    CCrcPattern m_pricePattern{98};
    DWORD m_dwMode = 0;
    LONG m_nMyCompanyID = 0;
    bool m_bDesignMode = false;
    bool m_bSimpleCurrency = false;
    std::vector<CDocTemplate*> m_templates;
    DWORD m_dwOptions = kDefaultOptionFlags;
    LOGFONT m_logFont;

    // Options.
    void InitInstance();
    void ExitInstance();
    void SaveOptions();

    QFont GetUIFont();
    void SetUIFont(const LOGFONT& lf);
    CCharFormat& GetDefaultSheetCharFormat();
    void SetDefaultSheetCharFormat(const LOGFONT& lf);

    CImageList& GetTreeImageList();
    CImageList& GetTreeStateImageList();
    CImageList& GetScriptImageList();
    CImageList& GetSys16ImageList();
    std::optional<QCursor> GetCommonCursor(int type);
    CViewInfo& GetViewInfo(ElementType type) { return m_viewInfo.GetViewInfo(type); }
    CViewInfoTable& ViewInfoTable() { return m_viewInfo; }

    void SetGlobal(IUnknown* pGlobal, const QString& name);
    void ReleaseGlobal();
    void AddTemplate(CDocTemplate* pTemplate);
    void RemoveTemplate(CDocTemplate* pTemplate);
    LRESULT BroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The modal bracket over every registered window (the process's enable map).
    void EnableAll(int bEnable);
    CEnableMap& EnableMap() { return AfxGetEnableMap(); }

    void AddToWindowList(HWND hWnd);
    void RemoveFromWindowList(HWND hWnd);
    void OnUpdateWindowsMenu(CCmdUI* pCmdUI);
    void DoMenuCommand(UINT nID);
    void OnUpdateMenuCommand(UINT nID, CCmdUI* pCmdUI);
    void DoWindowList();

    void ActivateView(CWnd* pWnd, int bActivate);
    void SetMyCompanyID(LONG id) { m_nMyCompanyID = id; }
    void SetMainHelpFile(const QString& name);
    void SetScriptHelpFile(const QString& name);
    QString GetProperty(const QString& name) const;
    void SetProperty(const QString& name, const QString& value);
    QString GetReportSign();
    void SetReportSign(const QString& text);

    CCrcPattern GetAppPattern(AppPatternKind kind) const override;

private:
    CViewInfoTable m_viewInfo;
    std::optional<QFont> m_uiFont;
    std::optional<CCharFormat> m_sheetFormat;
    QString m_strReportSign;
    bool m_bReportSignRead = false;
    std::array<std::optional<QCursor>, 6> m_cursors;
    std::array<bool, 6> m_cursorsLoaded{};
    CImageList m_treeImages, m_treeStateImages, m_scriptImages, m_sysImages;
    // The windows listed by the last update of the Windows menu, by item.
    std::vector<HWND> m_menuWindows;

    void installScriptHost();
};

CAppData* extGetAppData();
bool extIsReadOnly();
bool extIsSimpleCurrencyMode();
LONG extGetMyCompanyID();
QString extGetMyCompanyName();
QString extGetUserName();
CWnd* extGetActiveWnd();
COLORREF extGetCaptionColor();
int extGetAccountImage(LONG id, SHORT type, SHORT subType);
int extGetAgentImage(LONG id, SHORT type, LONG unused = 0);
LONG extGetDefaultAccountPlan();
QString extFormatSum(const COleCurrency& amount, bool forEditor);
QString extFormatQuant(const COleCurrency& amount, bool forEditor);
QString extFormatPrice(const COleCurrency& amount, bool forEditor);
// The title of a window as the Windows menu and the window list show it: without the program's
// name and the blanks around it.
QString extWindowListTitle(const QString& windowText);
