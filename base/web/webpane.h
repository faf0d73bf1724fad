#pragma once
// Browser windows inside other windows: CWebPane, a child window that the browser fills (the
// main program's views hold such panes), and CDynamicHelpBar, a docking bar with a small tool
// bar above the browser. Derived windows change the answers of the virtual operations; the one
// that matters most is OnGetExternal, whose object becomes the external object of trusted pages
// (webpage.h). Both remember the address last given to NavigateTo and go there only when another
// one (compared without regard to case) is given.

#include "base/controls/sizingbar.h"
#include "base/web/browser.h"
#include "base/foundation/commandids.h"
#include "platform/core/unknown.h"
#include "platform/ui/wnd.h"

#include <QString>
#include <QUrl>
#include <QVariant>

class QToolBar;
class CCmdUI;

enum : UINT {
    IDW_BROWSER = 59648, // child id of the browser in panes and help bars
    ID_PANE_BACK = 33290,
    ID_PANE_FORWARD = 33291,
    IDR_HELPBAR = 7010,
    ID_HELPBAR_BACK = 33054,
    ID_HELPBAR_FORWARD = 33055,
    ID_HELPBAR_HIDE = 33056,
    ID_HELPBAR_REFRESH = 33057,
};

// The browser and what both windows keep of it: the current address and the history flags.
class CWebHost {
public:
    CWebHost() = default;
    // Makes the browser inside `parent` (an empty widget when the web module cannot be loaded);
    // `owner` receives the browser's events.
    QWidget* Create(QWidget* parent, class CWebHostEvents* owner);
    void NavigateTo(const QString& url);
    int LoadFromResource(const QString& name);
    // HTML text of the program's own (IWebBrowser::ShowOwnHtml); NavigateTo goes anywhere after it.
    void ShowHtml(const QString& html);
    const QString& CurrentUrl() const { return m_strUrl; }
    // Null until made, and when the web module cannot be loaded.
    IWebBrowser* Browser() const { return m_browser; }
    // Does nothing without a browser.
    void Trigger(IWebBrowser::Action action);
    bool m_bBack = false;
    bool m_bForward = false;

private:
    IWebBrowser* m_browser = nullptr;
    QString m_strUrl;
};

// The browser's questions and events, answered by the window that holds it. S_OK is 0, S_FALSE 1.
class CWebHostEvents {
public:
    virtual ~CWebHostEvents() = default;
    // An object for the page's "external", with a reference for the caller; S_FALSE: none.
    virtual HRESULT OnGetExternal(IDispatch** ppDispatch);
    // S_FALSE: the browser shows its own context menu; S_OK: the window has handled it.
    virtual HRESULT OnShowContextMenu(const QPoint& pt) { return S_FALSE; }
    virtual void OnNavigateComplete2(const QString& url) {}
    virtual void OnDocumentComplete(const QString& url) {}
    virtual void OnDownloadComplete2() {}
    // Before the main frame goes to a new address; setting cancel keeps the page.
    virtual void OnBeforeNavigate2(const QString& url, bool& cancel) {}
    virtual void OnCommandStateChange() {}
};

class CWebPane : public CWnd, public CWebHostEvents {
public:
    CWebPane() = default;
    ~CWebPane() override;

    // Makes the pane as a child of `parent` with the browser filling it.
    BOOL Create(QWidget* parent, bool visible = true);
    void NavigateTo(const QString& url) { m_host.NavigateTo(url); }
    int LoadFromResource2(const QString& name) { return m_host.LoadFromResource(name); }
    const QString& CurrentUrl() const { return m_host.CurrentUrl(); }
    IWebBrowser* Browser() const { return m_host.Browser(); }

    virtual void OnIdleUpdate() {}
    virtual void OnChildSetFocus() {}
    virtual bool GetIsVisible() { return false; }
    virtual void SetIsVisible(bool visible) {}

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnBack();
    void OnForward();
    void OnRefresh();
    void OnUpdateBack(CCmdUI* pCmdUI);
    void OnUpdateForward(CCmdUI* pCmdUI);

    CWebHost m_host;
};

class CDynamicHelpBar : public CSizingControlBar, public CWebHostEvents {
public:
    CDynamicHelpBar() = default;
    ~CDynamicHelpBar() override;

    void NavigateTo(const QString& url) { m_host.NavigateTo(url); }
    int LoadFromResource(const QString& name) { return m_host.LoadFromResource(name); }
    void ShowHtml(const QString& html) { m_host.ShowHtml(html); }
    const QString& CurrentUrl() const { return m_host.CurrentUrl(); }
    // Assigns the value to the global of that name of the loaded page, when the page has one.
    void SetArgument(const QString& name, const QVariant& value);
    IWebBrowser* Browser() const { return m_host.Browser(); }
    QToolBar* ToolBar() const { return m_toolBar; }

    // Derived bars hand their objects to the page here; called after every completed load.
    virtual void SetWorkareaObject() {}
    void OnDocumentComplete(const QString& url) override { SetWorkareaObject(); }
    void OnCommandStateChange() override;

protected:
    DECLARE_MESSAGE_MAP()
    QWidget* CreateContent(QWidget* parent) override;
    void OnBack();
    void OnForward();
    void OnRefresh();
    void OnHide();

    CWebHost m_host;
    QToolBar* m_toolBar = nullptr;
};
