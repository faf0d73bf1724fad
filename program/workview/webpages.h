#pragma once
// The program's own HTML pages (the start page, the favourites page) are served from its
// resources under the scheme "zemvik:"; only such pages get the program's objects through the
// web channel. Also here: what the web tab shows for an address that a script gives.

#include "base/web/browser.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

// The scheme of the program's own pages; declared before the first browser (browser.h).
inline constexpr char kPageScheme[] = "zemvik";
void RegisterPageScheme();
// A page of the program's resources ("res1.htm") as an address of the scheme.
QUrl OwnPageUrl(const QString& name);
bool IsOwnPage(const QUrl& url);

// The address the web tab shows for a script's text: lower-cased; "res:NAME" is a page of the
// program's own; an address with "http:" or "https:" is shown as it is; anything else is a file
// found through the name redirection; a help file's page is our help's page of that name;
// what cannot be resolved shows "about:blank". `findFile` answers the full name of a file, or empty.
QUrl ResolveWebAddress(const QString& text, const std::function<QString(const QString&)>& findFile);

// A browser pane that hands the named object to the program's own pages only.
class CTabWebPane : public QWidget {
public:
    explicit CTabWebPane(QWidget* parent = nullptr);
    ~CTabWebPane() override;
    void Load(const QUrl& url);
    QUrl Url() const;
    // The browser, made on first use; null when the web module cannot be loaded.
    IWebBrowser* View();
    // Whether the view has finished loading a page: only then has it a history to walk.
    bool HasLoaded() const { return m_loaded; }
    // The object that the program's own pages reach as `name` (null: none).
    void SetPageObject(const QString& name, QObject* object);
    // Calls a function of the page's script with one text argument; ignored when the page has none.
    void CallScript(const QString& function, const QString& argument);
    std::function<void(bool ok)> onLoaded;

protected:
    void showEvent(QShowEvent* event) override;

private:
    IWebBrowser* m_view = nullptr;
    bool m_made = false;
    bool m_loaded = false;
    QUrl m_pending; // the address to show, kept until the view exists
    QString m_objectName;
    QObject* m_object = nullptr;
};
