#pragma once
// HTML pages in windows of their own: each page is a document (CAHtmlDoc) in a frame with a tool
// bar and a status bar (CAHtmlFrame), shown by a browser view (CAHtmlView); the one manager
// (extGetHtmlManager) opens them. A page name is an address (http, https, mk:@) or a document
// name that name redirection turns into a file. Trusted pages (webpage.h) that declare a global
// "Workarea" receive the open database's work-area object after every load.

#include "base/foundation/messages.h"
#include "base/ui/librarytemplate.h"
#include "base/ui/singleframe.h"
#include "base/web/browser.h"
#include "platform/ui/docview.h"

#include <QUrl>

enum : UINT {
    IDR_HTMLFRAME = 7008, // the tool bar (and menu images) of page windows
    ID_HTML_REFRESH = 33270,
    ID_HTML_BACK = 33271,
    ID_HTML_FORWARD = 33272,
    ID_HTML_STOP = 33273,
};

// Message WM_ZEM_GETOBJECT to the main window: GETOBJECT_REQUEST and the address of this record;
// kind 11 asks for the work area's automation object, which comes back as the result with a
// reference added.
class CLockKeyPanes;

struct HTML_OBJECT_REQUEST {
    long Kind = 11;
    long Id = 0;
    long Extra = 0;
};

// What a page name means: the address to open, or empty when the name is an address that does
// not parse as one. A name holding "http" or "mk:@" (in any case) is taken as an address only
// when it parses as an absolute URL; every other name goes through name redirection.
QUrl HtmlPageAddress(const QString& name, bool& isAddress);

class CAHtmlDoc : public CDocument {
public:
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString&) override { return TRUE; }
    const QString& Url() const { return m_strUrl; }

private:
    QString m_strUrl;
};

class CAHtmlFrame : public CSingleFrameWnd {
public:
    // The NUM and CAPS panes of the status bar.
    CLockKeyPanes* LockKeyPanes() const { return m_lockKeys; }

protected:
    void OnCreateFrame() override;

private:
    CLockKeyPanes* m_lockKeys = nullptr;
};

class CAHtmlView : public CView {
public:
    CAHtmlView() = default;
    ~CAHtmlView() override;

    void OnInitialUpdate() override;
    // Null when the web module cannot be loaded.
    IWebBrowser* Browser() const { return m_browser; }

protected:
    DECLARE_MESSAGE_MAP()
    QWidget* CreateViewWidget(QWidget* parent) override;
    void Trigger(IWebBrowser::Action action);
    void OnBack();
    void OnForward();
    void OnRefresh();
    void OnStop();
    void OnPrint();
    void OnUpdateBack(CCmdUI* pCmdUI);
    void OnUpdateForward(CCmdUI* pCmdUI);

private:
    IWebBrowser* m_browser = nullptr;
};

class CAHtmlManager {
public:
    CAHtmlManager();
    CAHtmlManager(const CAHtmlManager&) = delete;
    CAHtmlManager& operator=(const CAHtmlManager&) = delete;

    void Initialize() {}
    // Opens a window for the page; null when the name cannot be resolved (the resolver has said
    // so) or the page cannot be opened. The flag is not used.
    CDocument* Navigate(const QString& name, BOOL flag = FALSE);
    // Page documents keep nothing that could be saved: none of them asks.
    bool SaveAllModified() { return m_pages.SaveAllModified(); }
    bool CloseAllOwned() { return m_pages.CloseAllOwned(); }
    void Cleanup() { m_pages.Cleanup(); }
    CDocTemplate* Template() const { return m_pages.Find(); }

private:
    CLibraryTemplate m_pages;
};

CAHtmlManager* extGetHtmlManager();

// The work area's automation object from the main window, with a reference for the caller; null
// without a database or a main window.
IDispatch* AfxGetWorkareaObject();
