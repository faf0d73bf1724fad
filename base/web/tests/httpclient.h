#pragma once
// A test client of the intranet server: plain blocking sockets on a thread of their own, while
// the test's thread runs the event loop that the server works in.

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMap>

#include <functional>
#include <future>

struct HttpAnswer {
    bool ok = false;              // something came back and the server closed the connection
    int status = 0;
    QMap<QByteArray, QByteArray> headers;   // lower-case names
    QByteArray body;
    QByteArray raw;
};

// Sends the pieces in order (waiting pauseMs between them), then reads until the server closes.
HttpAnswer HttpExchange(int port, const QList<QByteArray>& pieces, int pauseMs = 0);
HttpAnswer HttpParse(const QByteArray& raw);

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

inline HttpAnswer Fetch(int port, const QByteArray& request)
{
    return RunWithEvents<HttpAnswer>([=] { return HttpExchange(port, {request}); });
}
