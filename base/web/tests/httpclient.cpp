/*
 * Sends a request to a loopback port in pieces over one blocking socket, reads until the stream
 * ends, and splits the collected bytes into status, headers and body. The exchange passes what it
 * read to the parser, then narrows the parser's ok by how the connection ended.
 */
#include "base/web/tests/httpclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

HttpAnswer HttpParse(const QByteArray& raw)
{
    HttpAnswer a;
    a.raw = raw;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return a;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    // "HTTP/1.0 200 OK" gives 200; a missing or non-numeric second word gives 0.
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

HttpAnswer HttpExchange(int port, const QList<QByteArray>& pieces, int pauseMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    // A server that stays silent for ten seconds makes recv fail, which leaves closed false and
    // therefore ok false.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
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
    // The parser leaves ok false for empty input, so a close without a word is told apart from a
    // timeout here.
    if (raw.isEmpty())
        a.ok = closed;   // closed without an answer
    return a;
}
