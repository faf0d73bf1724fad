#pragma once
// Named application locks while the data source works with pooled sessions. A pooled unit of work
// has a connection of its own only while it runs, and a lock lives as long as the connection that
// took it; so the locks of pooled mode are taken on one connection kept for them alone, which
// holds them until they are released or the database is closed.

#include "platform/oledb/provider.h"

#include <QString>
#include <memory>

// The answer of a lock or unlock call that failed (reported to the user): the lock is not held,
// or was not released.
inline constexpr int kLockFailed = -999;

class CAppLockHolder {
public:
    // The procedure's answer (0 taken, negative when another session holds it); kLockFailed after
    // a reported failure.
    int Lock(const QString& initString, const QString& name);
    int Unlock(const QString& name);
    // Renews the kept connection when the server closed it (a restart) and takes its locks
    // again; the locks another session took meanwhile are told (once). A server that does not
    // answer yet is left to the next check, silently: the unit of work that checks fails itself.
    void CheckLink();
    // Releases every lock with the connection.
    void Close();
    bool IsOpen() const { return m_session != nullptr; }

private:
    int Call(const QString& command, const QString& name);
    std::unique_ptr<oledb::DataSource> m_source;
    std::unique_ptr<oledb::Session> m_session;
};

CAppLockHolder& extGetAppLockHolder();

// The logon name of whoever holds the named lock (the last session to take it); empty when the
// book cannot say (reported when the question fails).
QString extGetLockHolderName(const QString& name);

// A secret kept in memory only masked with a key of the process, so that the kept connection
// string and dumps of it never show it in the clear.
class CSealedSecret {
public:
    void Seal(const QString& secret);
    QString Open() const;
    void Clear() { m_data.clear(); }
    bool IsEmpty() const { return m_data.isEmpty(); }

private:
    QByteArray m_data;
};
