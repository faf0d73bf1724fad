#include "base/web/requestsocket.h"

#include "base/foundation/messages.h"
#include "base/web/httpsettings.h"
#include "platform/core/ansi.h"
#include "platform/ui/docview.h"
#include "platform/ui/resources.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QUrlQuery>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

constexpr qint64 kChunk = 16 * 1024; // file bytes read per write notification
// How long an answered connection waits for its peer to close before it is closed.
constexpr int kLingerMs = 2000;
const QString kHostPath = QStringLiteral("/zemvik.host");
const QString kLoginPath = QStringLiteral("/zemvik.login");
// The program's own pages (the book's pages, the logon form) load nothing from elsewhere and run
// no script; their forms post only here.
const QString kPagePolicy =
    QStringLiteral("default-src 'self'; script-src 'none'; object-src 'none'; style-src 'self' 'unsafe-inline'; "
                   "img-src 'self' data:; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");

const char* standardPhrase(int code)
{
    switch (code) {
    case 200: return "OK";
    case 302: return "Moved Temporarily";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

QString stringOr(UINT id, const char* fallback)
{
    const QString text = CResources::LoadString(id);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

} // namespace

CRequestSocket::CRequestSocket(std::shared_ptr<CHttpSettings> settings, qintptr descriptor)
    : m_settings(std::move(settings)), m_fd(int(descriptor)), m_readable(descriptor, QSocketNotifier::Read),
      m_writable(descriptor, QSocketNotifier::Write), m_reader(m_settings->Limits)
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_peer.setAddress(reinterpret_cast<const sockaddr*>(&address));
    m_root = QFileInfo(m_settings->WebDir).canonicalFilePath();
    ++m_settings->Connections;
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(m_settings->Limits.ReadTimeoutMs);
    m_started.start();
    // The whole request within its deadline, however slowly its bytes come: a peer that sends a
    // byte now and then holds no connection for long.
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(m_settings->Limits.RequestDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (!m_answered)
            Release();
    });
    m_deadline.start();
    // Silent for too long, while reading or while the peer does not take the answer.
    connect(&m_timeout, &QTimer::timeout, this, &CRequestSocket::Release);
    connect(&m_readable, &QSocketNotifier::activated, this, &CRequestSocket::OnReceive);
    connect(&m_writable, &QSocketNotifier::activated, this, &CRequestSocket::OnSend);
    m_writable.setEnabled(false);
    m_timeout.start();
    // Past its address's share the connection is closed at once, as past the server's cap.
    m_placed = m_settings->TakePlace(m_peer);
    if (!m_placed) {
        Release();
        return;
    }
    m_waitingAt = m_settings->Waiting.insert(m_settings->Waiting.end(), this);
    m_waiting = true;
}

CRequestSocket::~CRequestSocket()
{
    StopWaiting();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_counted)
        --m_settings->Connections;
    if (m_placed)
        m_settings->LeavePlace(m_peer);
}

void CRequestSocket::StopWaiting()
{
    if (std::exchange(m_waiting, false))
        m_settings->Waiting.erase(m_waitingAt);
}

void CRequestSocket::Release()
{
    if (m_released)
        return;
    m_released = true;
    StopWaiting();
    if (std::exchange(m_counted, false))
        --m_settings->Connections;
    if (std::exchange(m_placed, false))
        m_settings->LeavePlace(m_peer);
    m_deadline.stop();
    m_readable.setEnabled(false);
    m_writable.setEnabled(false);
    m_timeout.stop();
    m_file.close();
    ::close(m_fd);
    m_fd = -1;
    deleteLater();
}

QString CRequestSocket::StatusText(int code)
{
    const QString text = CResources::LoadString(UINT(code));
    return text.isEmpty() ? QStringLiteral("%1 %2").arg(code).arg(QLatin1String(standardPhrase(code))) : text;
}

QString CRequestSocket::HttpDate(const QDateTime& utc)
{
    const QString format = stringOr(IDS_HTTP_DATE_FORMAT, "ddd, dd MMM yyyy HH:mm:ss 'GMT'");
    return QLocale::c().toString(utc.toUTC(), format);
}

void CRequestSocket::OnReceive()
{
    if (m_released)
        return;
    char buffer[kChunk];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            Release();
        return;
    }
    if (n == 0) {
        // The peer has ended its side. An answer on its way still goes out; a request that
        // never completed gets none.
        m_peerDone = true;
        m_readable.setEnabled(false);
        if (!m_answered || m_finished)
            Release();
        return;
    }
    if (m_answered)
        return; // what comes after the request is dropped
    m_timeout.start();
    const auto state = m_reader.Feed(buffer, qsizetype(n));
    if (state == CRequestReader::Malformed) {
        m_answered = true;
        StopWaiting();
        SendError(400);
    } else if (state == CRequestReader::Complete) {
        m_answered = true;
        StopWaiting();
        Answer();
    }
}

void CRequestSocket::Write(const QByteArray& bytes)
{
    m_out += bytes;
}

void CRequestSocket::OnSend()
{
    if (m_released)
        return;
    m_timeout.start();
    for (;;) {
        while (!m_out.isEmpty()) {
            const ssize_t n = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                    m_writable.setEnabled(true); // the rest when the peer has taken some
                    return;
                }
                Release();
                return;
            }
            m_out.remove(0, qsizetype(n));
        }
        // The next chunk of the file only when the last one has gone, so that a large file
        // never sits in memory whole.
        if (!m_file.isOpen())
            break;
        m_out = m_file.read(kChunk);
        if (m_out.isEmpty()) {
            m_file.close();
            break;
        }
    }
    m_writable.setEnabled(false);
    if (m_answered)
        Finish();
}

void CRequestSocket::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    ::shutdown(m_fd, SHUT_WR);
    // Closing at once could reset the connection before the peer has read the answer: the
    // connection goes when the peer closes, or after a short linger. Answered, it no longer takes
    // a place from those still waiting for their answer.
    if (m_peerDone) {
        Release();
        return;
    }
    if (std::exchange(m_counted, false))
        --m_settings->Connections;
    if (std::exchange(m_placed, false))
        m_settings->LeavePlace(m_peer);
    m_timeout.setInterval(std::min(m_settings->Limits.ReadTimeoutMs, kLingerMs));
    m_timeout.start();
}

bool CRequestSocket::IsHead() const
{
    return m_reader.Request().m_strMethod.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0;
}

// -- the head

void CRequestSocket::StartHead(int code)
{
    m_reader.Request().m_cd = code;
    m_head = "HTTP/1.0 " + StatusText(code).toLatin1() + "\r\n";
    const QString server = CResources::LoadString(IDS_HTTP_SERVER_NAME);
    if (!server.isEmpty())
        AddHeader(QStringLiteral("Server"), server);
    AddHeader(QStringLiteral("Date"), HttpDate(QDateTime::currentDateTimeUtc()));
    // Browsers take a file for what its type says, never for what its bytes look like.
    AddHeader(QStringLiteral("X-Content-Type-Options"), QStringLiteral("nosniff"));
}

void CRequestSocket::AddPageHeaders()
{
    AddHeader(QStringLiteral("Content-Security-Policy"), kPagePolicy);
    // Pages show the book's figures: no cache, shared or private, is to keep them.
    AddHeader(QStringLiteral("Cache-Control"), QStringLiteral("no-store"));
    AddHeader(QStringLiteral("Pragma"), QStringLiteral("no-cache"));
}

void CRequestSocket::AddHeader(const QString& name, const QString& value)
{
    m_head += name.toLatin1() + ": " + value.toLatin1() + "\r\n";
}

void CRequestSocket::EndHead()
{
    m_head += "\r\n";
    Write(m_head);
    m_head.clear();
}

void CRequestSocket::SendError(int code)
{
    StartHead(code);
    EndHead();
    OnSend();
}

void CRequestSocket::SendPage(int code, const QString& html, const QString& extraHeader)
{
    const QByteArray body = html.toUtf8();
    StartHead(code);
    AddHeader(QStringLiteral("Content-type"), QStringLiteral("text/html; charset=utf-8"));
    AddHeader(QStringLiteral("Content-length"), QString::number(body.size()));
    AddPageHeaders();
    if (!extraHeader.isEmpty())
        m_head += extraHeader.toLatin1() + "\r\n";
    EndHead();
    if (!IsHead())
        Write(body);
    OnSend();
}

// -- answering

void CRequestSocket::Answer()
{
    CRequest& r = m_reader.Request();
    if (!CheckLogin())
        return;
    const QString method = r.m_strMethod.toUpper();
    const bool head = method == QLatin1String("HEAD");
    if ((method == QLatin1String("GET") || head) && r.m_dwContentLength == 0) {
        ResolveTarget();
    } else if (method == QLatin1String("POST") && r.m_dwContentLength > 0) {
        r.m_dwExecute = HTTP_QUERY;
        ResolveTarget();
    } else {
        SendError(501);
        return;
    }
    if (r.m_cd != 0)
        return;
    if (r.m_dwExecute == HTTP_HOST)
        SendIntranetPage();
    else if (r.m_dwExecute != HTTP_STATIC)
        SendError(501); // programs of the web folder are recognised, never run
    else
        SendStaticFile();
}

bool CRequestSocket::InsideWebDir(const QString& path) const
{
    return !m_root.isEmpty() && (path == m_root || path.startsWith(m_root + QLatin1Char('/')));
}

void CRequestSocket::ResolveTarget()
{
    CRequest& r = m_reader.Request();
    // The server's root without a start page of the web folder is the report list.
    const bool root = r.m_strURL == QLatin1String("/") && (m_root.isEmpty() || DefaultDocumentOf(m_root).isEmpty());
    if (root || r.m_strURL.compare(kHostPath, Qt::CaseInsensitive) == 0) {
        r.m_dwExecute = HTTP_HOST;
        return;
    }
    if (m_root.isEmpty()) {
        SendError(404); // no web folder
        return;
    }
    // Both separators count, as in the names of the system's pages; "." and ".." are resolved
    // before the check, so that a path climbing out in any spelling is refused.
    QString url = r.m_strURL;
    url.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString mapped = QDir::cleanPath(m_root + QLatin1Char('/') + url);
    if (!InsideWebDir(mapped) || mapped.size() > 4096) {
        SendError(400);
        return;
    }
    QString target = mapped, pathInfo;
    while (!QFileInfo::exists(target)) {
        const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
        if (slash < 0 || target.size() <= m_root.size()) {
            SendError(404);
            return;
        }
        pathInfo.prepend(target.mid(slash));
        target.truncate(slash);
    }
    const QFileInfo info(target);
    if (!pathInfo.isEmpty() && info.isDir()) {
        SendError(404);
        return;
    }
    // A symbolic link may lead out of the web folder: what it leads to must stay inside.
    if (!InsideWebDir(info.canonicalFilePath())) {
        SendError(400);
        return;
    }
    r.m_strFullPath = target;
    r.m_bFolder = info.isDir();
    r.m_strPathInfo = pathInfo;
    if (!pathInfo.isEmpty()) {
        const QString translated = QDir::cleanPath(m_root + pathInfo);
        if (InsideWebDir(translated))
            r.m_strPathTranslated = translated;
    }
    if (r.m_bFolder) {
        if (DefaultDocument(target))
            return;
        if (r.m_dwExecute == HTTP_STATIC)
            SendError(403);
        else
            SendError(501);
        return;
    }
    if (r.m_dwExecute != HTTP_STATIC) {
        const QString ext = info.suffix().toLower();
        if (ext == QLatin1String("exe") || ext == QLatin1String("bat"))
            r.m_dwExecute = HTTP_EXE;
        else if (ext == QLatin1String("dll"))
            r.m_dwExecute = HTTP_DLL;
        else
            SendError(400);
    }
}

QString CRequestSocket::DefaultDocumentOf(const QString& folder)
{
    const QStringList names =
        stringOr(IDS_HTTP_DEFAULT_DOCS, "default.htm\nindex.htm\nindex.html").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name.trimmed();
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            return path;
    }
    return QString();
}

bool CRequestSocket::DefaultDocument(const QString& folder)
{
    const QString path = DefaultDocumentOf(folder);
    if (path.isEmpty())
        return false;
    StartHead(302);
    AddHeader(QStringLiteral("Location"), Location(path.mid(m_root.size())));
    EndHead();
    OnSend();
    return true;
}

QString CRequestSocket::Location(const QString& path) const
{
    // A path on the server the browser reached, by whatever name and port it reached it: the
    // machine's own name may not lead there from another machine, and the pages' rules let a
    // form lead only to their own server. What a client puts in "Host" is never sent back.
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QString::fromLatin1(QUrl::toPercentEncoding(out, "/"));
}

void CRequestSocket::SendIntranetPage()
{
    CRequest& r = m_reader.Request();
    // The query reaches the page's builder as the text it is; the builder takes it apart into
    // named parameters. The body is passed one character per byte.
    const QString query = r.m_strArgs;
    const QString post = r.m_strMethod.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0
                             ? QString::fromLatin1(r.m_baBody)
                             : QString();
    // The page lives as long as the window may still write it, even when this connection is
    // gone by then.
    auto page = std::make_shared<QString>();
    HTTP_INTRANET_USER_REQUEST request;
    request.Query = &query;
    request.PostData = &post;
    request.Page = page.get();
    request.User = m_user.get();
    request.Done = [self = QPointer<CRequestSocket>(this), page](LRESULT built) {
        if (self)
            self->SendBuiltPage(built, *page);
    };
    CWnd* main = AfxGetMainWnd();
    const LRESULT built =
        main ? main->SendMessage(WM_ZEM_INTRANET, HTTP_INTRANET_FOR_USER, reinterpret_cast<LPARAM>(&request)) : 0;
    if (built == HTTP_PAGE_PENDING) {
        // The page is being built: the silence is ours, not the peer's.
        m_timeout.stop();
        return;
    }
    SendBuiltPage(built, *page);
}

void CRequestSocket::SendBuiltPage(LRESULT built, const QString& page)
{
    if (m_released)
        return;
    m_timeout.start();
    if (built == HTTP_SESSION_ENDED) {
        // The session outlived its logon: it ends here, and the browser is asked to log on again.
        m_settings->EndSession(m_token);
        m_user.reset();
        SendLoginForm(QString());
        return;
    }
    if (!built) {
        SendError(500); // a page that could not be built is no success
        return;
    }
    StartHead(built >= 400 && built <= 599 ? int(built) : 200);
    AddHeader(QStringLiteral("Content-type"), QStringLiteral("text/html"));
    AddPageHeaders();
    EndHead();
    if (!IsHead())
        Write(QStringToAnsi(page)); // the page declares windows-1251
    OnSend();
}

void CRequestSocket::SendStaticFile()
{
    CRequest& r = m_reader.Request();
    const QFileInfo info(r.m_strFullPath);
    if (info.isHidden()) {
        SendError(403);
        return;
    }
    m_file.setFileName(r.m_strFullPath);
    if (!m_file.open(QIODevice::ReadOnly)) {
        SendError(503);
        return;
    }
    const QDateTime modified = info.lastModified().toUTC();
    const QString since = r.Header(QStringLiteral("if-modified-since"));
    HTTP_TIME t;
    if (!since.isEmpty() && modified.isValid() && ParseHttpTime(since, t)) {
        const QDate d = modified.date();
        const QTime h = modified.time();
        const auto fileKey = std::make_tuple(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
        const auto sinceKey = std::make_tuple(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
        if (fileKey <= sinceKey) {
            m_file.close();
            SendError(304);
            return;
        }
    }
    StartHead(200);
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(r.m_strFullPath, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault())
        AddHeader(QStringLiteral("Content-type"), type.name());
    AddHeader(QStringLiteral("Content-length"), QString::number(m_file.size()));
    if (modified.isValid())
        AddHeader(QStringLiteral("Last-Modified"), HttpDate(modified));
    EndHead();
    if (IsHead())
        m_file.close();
    OnSend();
}

// -- logins for users on other machines

bool CRequestSocket::CheckLogin()
{
    if (!m_settings->LoginRequired())
        return true;
    CRequest& r = m_reader.Request();
    const QString cookies = r.Header(QStringLiteral("cookie"));
    for (const QString& part : cookies.split(QLatin1Char(';'))) {
        const QString c = part.trimmed();
        if (!c.startsWith(CHttpSettings::CookieName + QLatin1Char('=')))
            continue;
        m_token = c.mid(CHttpSettings::CookieName.size() + 1);
        m_user = m_settings->SessionUser(m_token);
        if (m_user)
            return true;
    }
    if (r.m_strURL == kLoginPath && r.m_strMethod == QLatin1String("POST")) {
        QString body = QString::fromUtf8(r.m_baBody);
        body.replace(QLatin1Char('+'), QLatin1Char(' '));
        const QUrlQuery form(body);
        const QString user = form.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
        const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        if (!m_settings->BeginLogin(m_peer, user)) {
            const QString message = stringOr(IDS_HTTP_LOGIN_LOCKED, "Too many failed attempts. Try again later.");
            SendPage(429,
                     QStringLiteral("<!DOCTYPE html><html><body><p>%1</p></body></html>").arg(message.toHtmlEscaped()));
            return false;
        }
        // The check hashes the password and reaches the book: off the window's thread, and the
        // silence meanwhile is ours, not the peer's.
        m_timeout.stop();
        m_settings->CheckLogin(m_peer, user, password, [self = QPointer<CRequestSocket>(this)](const QString& token) {
            if (self)
                self->AnswerLogin(token);
        });
        return false;
    }
    SendLoginForm(QString());
    return false;
}

void CRequestSocket::AnswerLogin(const QString& token)
{
    if (m_released)
        return;
    m_timeout.start();
    if (token.isEmpty()) {
        SendLoginForm(stringOr(IDS_HTTP_LOGIN_FAILED, "Wrong user name or password."));
        return;
    }
    // The report list, on the server the browser reached.
    StartHead(302);
    AddHeader(QStringLiteral("Location"), kHostPath);
    AddHeader(QStringLiteral("Set-Cookie"), CHttpSettings::CookieName + QLatin1Char('=') + token
                                                + QStringLiteral("; Path=/; HttpOnly; SameSite=Strict"));
    EndHead();
    OnSend();
}

void CRequestSocket::SendLoginForm(const QString& message)
{
    const QString title = stringOr(IDS_HTTP_LOGIN_TITLE, "Log on").toHtmlEscaped();
    const QString html =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
            "<h1>%1</h1>%2<form method=\"post\" action=\"%3\">"
            "<p><label>%4 <input name=\"user\" autocomplete=\"username\"></label></p>"
            "<p><label>%5 <input name=\"password\" type=\"password\" autocomplete=\"current-password\"></label></p>"
            "<p><button type=\"submit\">%6</button></p></form></body></html>")
            .arg(title, message.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(message.toHtmlEscaped()),
                 kLoginPath, stringOr(IDS_HTTP_LOGIN_USER, "User").toHtmlEscaped(),
                 stringOr(IDS_HTTP_LOGIN_PASSWORD, "Password").toHtmlEscaped(),
                 stringOr(IDS_HTTP_LOGIN_BUTTON, "Log on").toHtmlEscaped());
    SendPage(401, html);
}
