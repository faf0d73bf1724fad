#include "base/web/requestsocket.h"

#include "base/web/httpsettings.h"
#include "platform/core/ansi.h"
#include "platform/ui/docview.h"
#include "platform/ui/resources.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

constexpr qint64 kChunk = 16 * 1024;          // file bytes read per write notification
constexpr qint64 kPendingLimit = 64 * 1024;   // unsent bytes before the next chunk waits
const QString kHostPath = QStringLiteral("/zemvik.host");
const QString kLoginPath = QStringLiteral("/zemvik.login");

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

}  // namespace

CRequestSocket::CRequestSocket(std::shared_ptr<CHttpSettings> settings, QTcpSocket* socket)
    : m_settings(std::move(settings)), m_socket(socket), m_reader(m_settings->Limits)
{
    m_socket->setParent(this);
    // The socket never holds more than one read chunk: a flood waits in the kernel, not here.
    m_socket->setReadBufferSize(kChunk);
    m_root = QFileInfo(m_settings->WebDir).canonicalFilePath();
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(m_settings->Limits.ReadTimeoutMs);
    m_started.start();
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // Silent for too long, while reading or while the peer does not take the answer.
        m_socket->abort();
        Release();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &CRequestSocket::OnReceive);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &CRequestSocket::OnSend);
    connect(m_socket, &QTcpSocket::disconnected, this, &CRequestSocket::OnClose);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            Release();
    });
    m_timeout.start();
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &CRequestSocket::OnReceive, Qt::QueuedConnection);
}

CRequestSocket::~CRequestSocket() = default;

void CRequestSocket::Release()
{
    if (m_released)
        return;
    m_released = true;
    m_timeout.stop();
    m_file.close();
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
    if (m_answered) {
        // What comes after the request is dropped, so that closing does not reset the
        // connection before the peer has read the answer.
        m_socket->read(m_socket->bytesAvailable());
        return;
    }
    m_timeout.start();
    while (m_socket->bytesAvailable() > 0 && !m_answered) {
        const QByteArray bytes = m_socket->read(kChunk);
        if (bytes.isEmpty())
            break;
        const auto state = m_reader.Feed(bytes);
        if (state == CRequestReader::Malformed) {
            m_answered = true;
            SendError(400);
        } else if (state == CRequestReader::Complete) {
            m_answered = true;
            Answer();
        }
    }
}

void CRequestSocket::OnClose()
{
    Release();
}

void CRequestSocket::OnSend()
{
    if (m_released)
        return;
    m_timeout.start();
    // Qt keeps what the peer has not taken yet; the next chunk of the file is read only when
    // little is left, so that a large file never sits in memory whole.
    while (m_file.isOpen() && m_socket->bytesToWrite() < kPendingLimit) {
        const QByteArray chunk = m_file.read(kChunk);
        if (chunk.isEmpty()) {
            m_file.close();
            break;
        }
        if (m_socket->write(chunk) < 0) {
            m_socket->abort();
            Release();
            return;
        }
    }
    if (!m_file.isOpen() && m_socket->bytesToWrite() == 0 && m_answered) {
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            Release();
    }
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
}

void CRequestSocket::AddHeader(const QString& name, const QString& value)
{
    m_head += name.toLatin1() + ": " + value.toLatin1() + "\r\n";
}

void CRequestSocket::EndHead()
{
    m_head += "\r\n";
    m_socket->write(m_head);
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
    if (!extraHeader.isEmpty())
        m_head += extraHeader.toLatin1() + "\r\n";
    EndHead();
    if (m_reader.Request().m_strMethod != QLatin1String("HEAD"))
        m_socket->write(body);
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
        SendError(501);   // programs of the web folder are recognised, never run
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
    if (r.m_strURL.compare(kHostPath, Qt::CaseInsensitive) == 0) {
        r.m_dwExecute = HTTP_HOST;
        return;
    }
    if (m_root.isEmpty()) {
        SendError(404);   // no web folder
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

bool CRequestSocket::DefaultDocument(const QString& folder)
{
    const QStringList names = stringOr(IDS_HTTP_DEFAULT_DOCS, "default.htm\nindex.htm\nindex.html")
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name.trimmed();
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            continue;
        StartHead(302);
        AddHeader(QStringLiteral("Location"), AbsoluteUrl(path.mid(m_root.size())));
        EndHead();
        OnSend();
        return true;
    }
    return false;
}

QString CRequestSocket::AbsoluteUrl(const QString& relative) const
{
    // The name the client asked for, so that the address works from where the client stands;
    // the machine's name only when the request gave none that can be trusted in a header.
    static const QRegularExpression hostPattern(QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
    QString host = m_reader.Request().Header(QStringLiteral("host")).trimmed();
    if (host.isEmpty() || !hostPattern.match(host).hasMatch()) {
        host = m_settings->HostName;
        if (m_settings->Port != 80)
            host += QLatin1Char(':') + QString::number(m_settings->Port);
    }
    QString path = relative;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QStringLiteral("http://") + host + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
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
    QString page;
    HTTP_INTRANET_REQUEST request{&query, &post, &page};
    CWnd* main = AfxGetMainWnd();
    const LRESULT built =
        main ? main->SendMessage(WM_HTTP_INTRANET, 2, reinterpret_cast<LPARAM>(&request)) : 0;
    if (m_released)
        return;
    if (!built) {
        SendError(500);   // a page that could not be built is no success
        return;
    }
    StartHead(built >= 400 && built <= 599 ? int(built) : 200);
    AddHeader(QStringLiteral("Content-type"), QStringLiteral("text/html"));
    EndHead();
    if (r.m_strMethod != QLatin1String("HEAD"))
        m_socket->write(QStringToAnsi(page));   // the page declares windows-1251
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
    if (r.m_strMethod.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0)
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
        if (c.startsWith(CHttpSettings::CookieName + QLatin1Char('=')) &&
            !m_settings->SessionUser(c.mid(CHttpSettings::CookieName.size() + 1)).isEmpty())
            return true;
    }
    QString message;
    if (r.m_strURL == kLoginPath && r.m_strMethod == QLatin1String("POST")) {
        QString body = QString::fromUtf8(r.m_baBody);
        body.replace(QLatin1Char('+'), QLatin1Char(' '));
        const QUrlQuery form(body);
        bool locked = false;
        const QString token = m_settings->Login(m_socket->peerAddress(),
                                                form.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded),
                                                form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded),
                                                locked);
        if (!token.isEmpty()) {
            StartHead(302);
            AddHeader(QStringLiteral("Location"), AbsoluteUrl(QStringLiteral("/")));
            AddHeader(QStringLiteral("Set-Cookie"), CHttpSettings::CookieName + QLatin1Char('=') + token +
                                                        QStringLiteral("; Path=/; HttpOnly; SameSite=Strict"));
            EndHead();
            OnSend();
            return false;
        }
        message = locked ? stringOr(IDS_HTTP_LOGIN_LOCKED, "Too many failed attempts. Try again later.")
                         : stringOr(IDS_HTTP_LOGIN_FAILED, "Wrong user name or password.");
        if (locked) {
            SendPage(429, QStringLiteral("<!DOCTYPE html><html><body><p>%1</p></body></html>").arg(message.toHtmlEscaped()));
            return false;
        }
    }
    const QString title = stringOr(IDS_HTTP_LOGIN_TITLE, "Log on").toHtmlEscaped();
    const QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                       "<h1>%1</h1>%2<form method=\"post\" action=\"%3\">"
                       "<p><label>%4 <input name=\"user\" autocomplete=\"username\"></label></p>"
                       "<p><label>%5 <input name=\"password\" type=\"password\" autocomplete=\"current-password\"></label></p>"
                       "<p><button type=\"submit\">%6</button></p></form></body></html>")
            .arg(title, message.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(message.toHtmlEscaped()),
                 kLoginPath, stringOr(IDS_HTTP_LOGIN_USER, "User").toHtmlEscaped(),
                 stringOr(IDS_HTTP_LOGIN_PASSWORD, "Password").toHtmlEscaped(),
                 stringOr(IDS_HTTP_LOGIN_BUTTON, "Log on").toHtmlEscaped());
    SendPage(401, html);
    return false;
}
