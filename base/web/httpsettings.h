#pragma once
// What the server's connections share: the settings read from the machine profile, the limits,
// and the logins of users who reach the server from another machine. Connections hold it by a
// shared pointer, so that a connection still sending after the server stopped finds it alive.

#include "base/web/httpserver.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QThreadPool>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <memory>

class CRequestSocket;

class CHttpSettings {
public:
    CHttpSettings();
    ~CHttpSettings();
    CHttpSettings(const CHttpSettings&) = delete;
    CHttpSettings& operator=(const CHttpSettings&) = delete;

    // Read once from the profile.
    bool Loaded = false;
    int Port = 80;
    QString WebDir;
    QString HostName;
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);

    HTTP_LIMITS Limits;
    CHttpServer::LoginCheck Check;
    int Connections = 0; // open now (the window's thread counts them)
    // Counts a connection of the peer's; false (nothing counted) when the peer has its share open.
    bool TakePlace(const QHostAddress& peer);
    void LeavePlace(const QHostAddress& peer);
    // Connections whose request has not come whole yet, oldest first. Past the cap the oldest of
    // them gives way to the new connection: peers that connect and stay silent (or trickle)
    // cannot keep out a user whose request comes whole at once, a logged-on one among them.
    std::list<CRequestSocket*> Waiting;

    // Logins. A session is a random token sent as a cookie; tries are counted per address and
    // per user name.
    static constexpr int MaxFailedTries = 5;
    static constexpr qint64 LockSeconds = 300;
    // No user's name is longer: a longer one is tried as no name, and not remembered.
    static constexpr qsizetype LongestUserName = 256;
    // The most names and addresses whose failed tries are remembered at once.
    static constexpr size_t MostRemembered = 10000;
    static constexpr qint64 SessionSeconds = 12 * 3600;
    static constexpr int MaxSessions = 200; // past it, the session unused longest ends
    static inline const QString CookieName = QStringLiteral("zemvik_session");

    bool LoginRequired() const { return !Address.isLoopback(); }
    // The user of a valid session token, or null; the session counts as used.
    std::shared_ptr<CHttpUser> SessionUser(const QString& token);
    void EndSession(const QString& token) { m_sessions.remove(token); }
    void EndSessions()
    {
        m_sessions.clear();
        ++m_generation;
    }
    // Ends the sessions past their time or unused for too long.
    void Sweep();
    // Counts a logon try of the address and the user before its password is checked, so that
    // tries sent at once get no more than tries sent one by one; false when either has used up
    // its tries (nothing is checked then).
    bool BeginLogin(const QHostAddress& peer, const QString& user);
    // Checks the password on a worker thread and then, on the window's thread, hands `done` the
    // new session's token (empty when refused).
    void CheckLogin(const QHostAddress& peer, const QString& user, const QString& password,
                    std::function<void(const QString&)> done);
    // Waits for the checks under way.
    void WaitForChecks() { m_checks.waitForDone(); }
    void Load();

private:
    struct Session {
        std::shared_ptr<CHttpUser> User;
        QString Name; // the user name, case-folded
        QDateTime Expires;
        QDateTime LastUsed;
    };
    struct Failures {
        int Count = 0;
        QDateTime Since;
    };
    // What a check ended with, on the window's thread.
    QString EndLogin(const QString& user, std::shared_ptr<CHttpUser> loggedOn);
    bool Idle(const Session& session, const QDateTime& now) const;

    QHash<QString, Session> m_sessions;
    std::map<QString, int> m_places; // connections open, per address
    std::map<QString, Failures> m_failures; // nodes stay put while others are added
    quint64 m_generation = 0; // counts the ends of every session
    QObject m_receiver; // on the window's thread: the checks' results come back through it
    QThreadPool m_checks; // declared last: it ends first, waiting for its checks
};
