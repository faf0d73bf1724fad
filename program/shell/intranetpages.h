#pragma once
// The intranet's pages as the main window makes them (message WM_ZEM_INTRANET): the page's head, the report
// library's body, the closing text. Each page is built for the user who asked: the user logged on
// to the server, with that user's own connection and rights, or, where nobody logs on (loopback),
// the program's own user on a connection of its own. Pages are built on worker threads, so that a
// long report never stops the window; the built page comes back to the window's thread.

#include "base/web/httpserver.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

class CBookUser;
struct CRepHTML;

// The pages' title in the interface's language.
enum : UINT { IDS_INTRANET_TITLE = 41096 };

// What the server keeps for a user who logged on: the user on the book.
class CIntranetUser : public CHttpUser {
public:
    explicit CIntranetUser(std::shared_ptr<CBookUser> user) : User(std::move(user)) {}
    std::shared_ptr<CBookUser> User;
};

// Logs a user of the open book on to the intranet (the server's login check).
std::shared_ptr<CHttpUser> IntranetLogon(const QString& user, const QString& password);

class CIntranetPages {
public:
    CIntranetPages();
    // Waits for the pages being built.
    ~CIntranetPages();
    CIntranetPages(const CIntranetPages&) = delete;
    CIntranetPages& operator=(const CIntranetPages&) = delete;

    // Answers message WM_ZEM_INTRANET: with the server's record (`forUser`, its `Done` set) the page is
    // built on a worker and HTTP_PAGE_PENDING answered; without it the page is built here, as
    // the program's own user.
    LRESULT Answer(const HTTP_INTRANET_REQUEST& request, const HTTP_INTRANET_USER_REQUEST* forUser);

    // Tests: runs on the worker before each page is built.
    void SetBeforeBuild(std::function<void()> hook) { m_beforeBuild = std::move(hook); }

    // The texts around a page's body, in the interface's language: read on the window's thread,
    // since the pages are built on workers.
    struct Frame {
        QString title; // the page's title
        QString program; // the program's name at the page's foot
        bool siteStyle = false; // the web folder has its own "base.css", which the page then links
    };
    static Frame PageFrame();
    // Writes the whole page into `out`: 1, the page's error status, or 0 when none was written.
    static LRESULT Write(CRepHTML& page, QString& out, const Frame& frame);

private:
    QThreadPool m_pool;
    QObject m_receiver; // on the window's thread: built pages come back through it
    std::function<void()> m_beforeBuild;
};
