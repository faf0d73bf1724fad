#pragma once
// A user of the open book on a connection of its own, with the rights and access lists read for
// that user: what the intranet builds a page with, on a worker thread (data/session/threaduser.h).
// While it is installed on a thread, extGetAcl and extGetRights of that thread are its own, so
// that every filter of the program applies to this user and not to the one at the window.

#include "data/access/acl.h"
#include "data/access/rights.h"
#include "data/session/threaduser.h"

#include <memory>
#include <mutex>

class CBookUser : public CThreadUser {
public:
    CBookUser() = default;
    ~CBookUser() override;

    // Logs on to the open book as `user`, as the program's logon does: null when the password is
    // wrong, the book keeps no users of its own, the user's logon is forbidden, or the user's
    // rights cannot be read. Nothing is shown.
    static std::shared_ptr<CBookUser> Logon(const QString& user, const QString& password);
    // The program's own user, with the program's rights as they are now (call on the window's
    // thread); its connection is opened by EnsureConnected, where the page is built. Null when no
    // book is open.
    static std::shared_ptr<CBookUser> Program();
    // Opens the connection when it is not open yet, and takes it to this thread; false when the
    // book cannot be reached. The thread lets it go with LeaveThread when its work is done, so
    // that the next page's thread can take it (a link through a book server is bound to one
    // thread at a time).
    bool EnsureConnected();
    void LeaveThread();
    // Whether the logon still holds, on the thread that took the connection: false once the
    // user's password was changed or the user removed since Logon. The program's own user
    // always holds. A failure to ask (a lost link) is no answer that the logon ended.
    bool LogonHolds();

    oledb::Session& UserSession() override { return m_session; }

    QString Name;
    CDBAcl Acl;
    CDBRights Rights;
    // One page at a time works on the connection.
    std::mutex Busy;

private:
    bool Connect(const QString& link);

    // Read again on each request: the user's stored password hash at logon. A link through a
    // book server needs none, since the server itself refuses a logon that no longer holds.
    QByteArray storedHash() const;

    QString m_link; // the program's own link, until its connection is opened
    bool m_loggedOn = false; // by Logon, with a user's own password
    QByteArray m_hash; // the stored hash at logon (direct links)
    oledb::DataSource m_source;
    oledb::Session m_session;
};
