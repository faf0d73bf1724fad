#pragma once
// One connection of the intranet server: reads one request, answers it and closes. It owns
// itself: it goes when its answer is sent and the peer has closed, on a send error, or when the
// peer stays silent past the read timeout.
//
// The connection works on the socket itself rather than through QTcpSocket, which closes the
// whole connection as soon as the peer ends its side: a client that half-closes after its
// request (as HTTP/1.0 clients may) still gets its answer.

#include "base/web/httprequest.h"
#include "platform/ui/wintypes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <list>
#include <memory>

class CHttpUser;

class CHttpSettings;

class CRequestSocket : public QObject {
public:
    // Takes over an accepted socket's descriptor.
    CRequestSocket(std::shared_ptr<CHttpSettings> settings, qintptr descriptor);
    ~CRequestSocket() override;

    // Closes a connection whose request has not come whole, to make room for a new one.
    void GiveWay() { Release(); }
    const QHostAddress& Peer() const { return m_peer; }

    // Status texts: the language library's string of the code, else the standard phrase.
    static QString StatusText(int code);
    // An HTTP date of a UTC time, by the language library's format.
    static QString HttpDate(const QDateTime& utc);

private:
    void OnReceive();
    void OnSend();
    void Write(const QByteArray& bytes);
    // Everything is sent: our side ends, and the connection goes once the peer has closed too.
    void Finish();
    void Release();
    // The request came whole (or the connection ends): it is no longer among the waiting ones.
    void StopWaiting();
    bool IsHead() const;

    void Answer();
    bool CheckLogin();
    // The answer to a logon once its check is done: the session's token, or empty when refused.
    void AnswerLogin(const QString& token);
    void SendLoginForm(const QString& message);
    void ResolveTarget();
    bool DefaultDocument(const QString& folder);
    void SendIntranetPage();
    // Sends the page the window built (its answer to message WM_ZEM_INTRANET).
    void SendBuiltPage(LRESULT built, const QString& page);
    void SendStaticFile();

    void StartHead(int code);
    void AddHeader(const QString& name, const QString& value);
    // The headers of the program's own pages: their content policy and no caching.
    void AddPageHeaders();
    void EndHead();
    void SendError(int code);
    void SendPage(int code, const QString& html, const QString& extraHeader = QString());
    // The Location of a redirect to a path of this server.
    QString Location(const QString& path) const;
    // The folder's start page (its path), or empty when it has none.
    static QString DefaultDocumentOf(const QString& folder);
    bool InsideWebDir(const QString& path) const;

    std::shared_ptr<CHttpSettings> m_settings;
    int m_fd;
    QHostAddress m_peer;
    QSocketNotifier m_readable;
    QSocketNotifier m_writable;
    QByteArray m_out; // bytes the peer has not taken yet
    CRequestReader m_reader;
    QByteArray m_head;
    QFile m_file;
    QTimer m_timeout;
    QTimer m_deadline; // until the request is whole
    QElapsedTimer m_started;
    QString m_root; // the web folder without links
    std::shared_ptr<CHttpUser> m_user; // the session's user, when one logged on
    QString m_token; // that session's token
    bool m_answered = false;
    bool m_finished = false; // our side is shut down
    bool m_peerDone = false; // the peer has ended its side
    bool m_released = false;
    bool m_placed = false; // counted among its address's connections
    bool m_counted = true; // counted among the server's connections (until answered or released)
    bool m_waiting = false; // in the settings' Waiting list, at m_waitingAt
    std::list<CRequestSocket*>::iterator m_waitingAt;
};
