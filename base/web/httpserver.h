#pragma once
// The intranet HTTP/1.0 server: the files of a web folder and the pages that the main window
// builds from the open database (the reserved path "/zemvik.host", message WM_ZEM_INTRANET). The work area
// starts it when a database is open and stops it when the database closes. The sockets run on the
// user-interface thread and report through the Qt event loop; the window may build a page on
// another thread and hand it back later (HTTP_PAGE_PENDING), so that a long report does not stop
// the window.
//
// Machine settings, section "Http" of the machine profile:
//   "Enabled"  the server starts only when this is the number 1
//   "Port"     listening port, 80 by default
//   "WebDir"   the web folder, by default the program's folder + "WebPages"
//   "Address"  the address to listen on, 127.0.0.1 by default. Any other address serves only
//              users who have logged on with a user name and password of the open book.

#include "base/foundation/messages.h"
#include "base/web/httprequest.h"
#include "platform/ui/wintypes.h"

#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTimer;
class CHttpSettings;

// Message WM_ZEM_INTRANET to the main window: wParam 2, lParam the address of this record. The handler
// fills Page and answers 1, or 0 when the page could not be built. A page that tells why a
// request was refused or failed is answered with that HTTP status (400-599) instead of 1, and
// is sent with it.
//
// The server itself sends wParam 3 with the longer record below (the three fields, then the
// session's user and `Done`): the handler may then answer HTTP_PAGE_PENDING and build the page
// elsewhere, fill Page and call Done once, on the window's thread, with what it would have
// answered. Page stays valid until Done has been called.
constexpr LRESULT HTTP_PAGE_PENDING = -1;
// What Done is given when the session's logon no longer holds (its user's password was changed
// or the user removed since): the server ends the session and answers with the logon form.
constexpr LRESULT HTTP_SESSION_ENDED = -2;

// What the program keeps for a user who logged on to the server (a connection of the user's own,
// the user's rights): the server holds it for the session and hands it to every page of it.
class CHttpUser {
public:
    virtual ~CHttpUser() = default;
};

struct HTTP_INTRANET_REQUEST {
    const QString* Query = nullptr; // the URL's text after "?", not decoded
    const QString* PostData = nullptr; // the body of a POST, one character per byte
    QString* Page = nullptr;
};
struct HTTP_INTRANET_USER_REQUEST : HTTP_INTRANET_REQUEST {
    // The session's user; null where nobody logs on (loopback): the program's own user.
    CHttpUser* User = nullptr;
    std::function<void(LRESULT)> Done;
};

// String resources of the server (texts in the language library).
enum : UINT {
    IDS_HTTP_DEFAULT_DOCS = 41087, // default documents of a folder, LF-separated
    IDS_HTTP_SERVER_NAME = 41088,
    IDS_HTTP_DATE_FORMAT = 41089, // a date format of QDateTime, in the C locale
    IDS_HTTP_LOGIN_TITLE = 41090,
    IDS_HTTP_LOGIN_USER = 41091,
    IDS_HTTP_LOGIN_PASSWORD = 41092,
    IDS_HTTP_LOGIN_BUTTON = 41093,
    IDS_HTTP_LOGIN_FAILED = 41094,
    IDS_HTTP_LOGIN_LOCKED = 41095,
    IDS_HTTP_NO_MEMORY = 45794,
    IDS_HTTP_PORT_IN_USE = 45795, // %1: the port
    IDS_HTTP_CANNOT_LISTEN = 45796, // %1: the port
    IDS_HTTP_NO_SOCKETS = 45797,
};

class CHttpServer {
public:
    // Logs a user of the open book on, as the program's logon does: what the program keeps for
    // the user, null when refused.
    using LoginCheck = std::function<std::shared_ptr<CHttpUser>(const QString& user, const QString& password)>;

    CHttpServer();
    ~CHttpServer();
    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    static CHttpServer& Instance();
    static bool Start();
    // Stops listening and ends every session: logins belong to the book that was open.
    static void Stop();

    bool IsListening() const;
    // The settings, read from the profile at their first use and kept afterwards.
    QString WebDir();
    int Port(); // the port listened on (the one the system chose when "Port" is 0)
    QString HostName();
    QHostAddress Address();
    bool LoginRequired();

    // The program installs the check of the book's users; without one nobody can log on.
    void SetLoginCheck(LoginCheck check);
    // Limits of requests and the read timeout (tests shorten them).
    void SetLimits(const HTTP_LIMITS& limits);
    // Tests: the settings are read from the profile again at their next use.
    void ForgetSettings();

private:
    bool DoStart();
    CHttpSettings& Settings();

    std::shared_ptr<CHttpSettings> m_settings;
    std::unique_ptr<QTcpServer> m_listen;
    std::unique_ptr<QTimer> m_sweep;
};
