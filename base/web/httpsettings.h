#pragma once
// What the server's connections share: the settings read from the machine profile, the limits,
// and the logins of users who reach the server from another machine. Connections hold it by a
// shared pointer, so that a connection still sending after the server stopped finds it alive.

#include "base/web/httpserver.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QString>

#include <map>
#include <memory>

class CHttpSettings {
public:
    // Read once from the profile.
    bool Loaded = false;
    int Port = 80;
    QString WebDir;
    QString HostName;
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);

    HTTP_LIMITS Limits;
    CHttpServer::LoginCheck Check;

    // Logins. A session is a random token sent as a cookie; tries are counted per address and
    // per user name.
    static constexpr int MaxFailedTries = 5;
    static constexpr qint64 LockSeconds = 300;
    static constexpr qint64 SessionSeconds = 12 * 3600;
    static inline const QString CookieName = QStringLiteral("zemvik_session");

    bool LoginRequired() const { return !Address.isLoopback(); }
    // The user of a valid session token, or null.
    std::shared_ptr<CHttpUser> SessionUser(const QString& token);
    void EndSessions() { m_sessions.clear(); }
    // Checks a login; on success answers a new session token. Locked tells that the address or
    // the user has used up its tries (no check was made).
    QString Login(const QHostAddress& peer, const QString& user, const QString& password, bool& locked);
    void Load();

private:
    struct Session {
        std::shared_ptr<CHttpUser> User;
        QDateTime Expires;
    };
    struct Failures {
        int Count = 0;
        QDateTime Since;
    };
    QHash<QString, Session> m_sessions;
    std::map<QString, Failures> m_failures; // nodes stay put while others are added
};
