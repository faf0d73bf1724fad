#pragma once
// A test client of the intranet server, for the tests of every area that runs it: plain blocking
// sockets on a thread of their own, while the test's thread runs the event loop of the server.

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMap>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <future>
#include <thread>

struct HttpAnswer {
    bool ok = false; // something came back and the server closed the connection
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QByteArray raw;
};

inline HttpAnswer HttpParse(const QByteArray& raw)
{
    HttpAnswer a;
    a.raw = raw;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return a;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    a.status = status.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            a.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    a.body = raw.mid(end + 4);
    a.ok = true;
    return a;
}

// How the client behaves: whether it ends its side after sending (a half-close), and the
// loopback address it comes from (127.0.0.1 unless given).
struct HttpClientWay {
    bool halfClose = false;
    const char* from = nullptr;
};

// Sends the pieces in order (waiting pauseMs between them), then reads until the server closes.
inline HttpAnswer HttpExchange(int port, const QList<QByteArray>& pieces, int pauseMs = 0, HttpClientWay way = {})
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (way.from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, way.from, &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return {};
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return {};
    }
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0 && pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const QByteArray& p = pieces[i];
        if (::send(fd, p.constData(), size_t(p.size()), MSG_NOSIGNAL) < 0)
            break;
    }
    if (way.halfClose)
        ::shutdown(fd, SHUT_WR);
    QByteArray raw;
    char buf[8192];
    bool closed = false;
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            closed = n == 0 || errno == ECONNRESET;
            break;
        }
        raw.append(buf, qsizetype(n));
    }
    ::close(fd);
    HttpAnswer a = HttpParse(raw);
    a.ok = a.ok && closed;
    if (raw.isEmpty())
        a.ok = closed; // closed without an answer
    return a;
}

// Runs the work on another thread and serves the event loop until it is done.
template <class T>
T RunWithEvents(std::function<T()> work)
{
    auto future = std::async(std::launch::async, std::move(work));
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return future.get();
}

inline HttpAnswer Fetch(int port, const QByteArray& request, HttpClientWay way = {})
{
    return RunWithEvents<HttpAnswer>([=] { return HttpExchange(port, {request}, 0, way); });
}
