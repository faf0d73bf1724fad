/*
 * Gives a user of the book a connection, rights and access lists apart from those in the program's
 * context, for work on other threads. Logon checks the password and reads everything at once, then
 * lets the link go; Program copies what is in memory and leaves connecting for later. A working
 * thread calls EnsureConnected first, may then ask LogonHolds, and ends with LeaveThread. Joining
 * and leaving matter only for a remote link; on a direct connection both do nothing.
 */
#include "data/access/bookuser.h"

#include "data/session/datasource.h"
#include "database/connection.h"
#include "database/error.h"
#include "database/remote.h"
#include "platform/oledb/command.h"
#include "platform/oledb/types.h"

#include <utility>

CBookUser::~CBookUser()
{
    // The last page's thread let the link go: the thread that ends the user closes it.
    const auto connection = m_source.connection();
    if (zdb::RemoteSession* remote = connection ? connection->remote() : nullptr)
        remote->joinThread();
    // The session was opened on the source, so it is closed before it.
    m_session.Close();
    m_source.Close();
}

bool CBookUser::Connect(const QString& link)
{
    if (link.isEmpty())
        return false;
    try {
        m_source.Initialize(link);
        m_session.Open(m_source);
    } catch (const oledb::Exception&) {
        return false;
    }
    return true;
}

std::shared_ptr<CBookUser> CBookUser::Logon(const QString& user, const QString& password)
{
    auto bookUser = std::make_shared<CBookUser>();
    if (!bookUser->Connect(extGetIDataSource()->UserLink(user, password)))
        return nullptr;
    const auto connection = bookUser->m_source.connection();
    // An open connection is not enough: one that was made without checking a password is refused
    // as well.
    if (!connection || !connection->passwordChecked())
        return nullptr;
    bookUser->Name = user;
    try {
        if (CIDataSource::IsLogonForbidden(bookUser->m_session))
            return nullptr;
        oledb::Command admin(bookUser->m_session, QStringLiteral("{? = call bp_user_isadmin}"));
        admin.Execute();
        bookUser->Admin = admin.GetOutputI4(1) == 1;
        bookUser->m_loggedOn = true;
        // Kept for LogonHolds, which compares it with the hash stored at the time of each
        // question.
        bookUser->m_hash = bookUser->storedHash();
    } catch (const oledb::Exception&) {
        return nullptr;
    } catch (const zdb::Error&) {
        return nullptr;
    }
    // The rights and lists are read as the program reads its own, on this user's connection.
    {
        // While the scope lives, extGetAcl on this thread gives this user's Acl, so LoadACL of the
        // shared data source fills that list and not the program's.
        CThreadUser::Scope scope(*bookUser);
        if (!bookUser->Rights.Load() || !extGetIDataSource()->LoadACL())
            return nullptr;
    }
    // The pages are built on other threads.
    bookUser->LeaveThread();
    return bookUser;
}

std::shared_ptr<CBookUser> CBookUser::Program()
{
    CIDataSource* ds = extGetIDataSource();
    auto bookUser = std::make_shared<CBookUser>();
    bookUser->m_link = ds->ProgramLink();
    if (bookUser->m_link.isEmpty())
        return nullptr;
    bookUser->Name = ds->UserName;
    bookUser->Admin = extIsAdminMode();
    // The entries are copied, so a later reload in the program does not alter what this user's
    // pages are filtered by.
    bookUser->Acl.Elements = extGetAcl().Elements;
    bookUser->Acl.Loaded = extGetAcl().Loaded;
    bookUser->Rights.UserFlags = extGetRights().UserFlags;
    bookUser->Rights.RightsWord = extGetRights().RightsWord;
    return bookUser;
}

bool CBookUser::EnsureConnected()
{
    if (m_session.IsOpen()) {
        const auto connection = m_source.connection();
        zdb::RemoteSession* remote = connection ? connection->remote() : nullptr;
        return !remote || remote->joinThread();
    }
    // The link is taken out of the member and used for one attempt. If that fails, the next call
    // finds it empty and Connect returns false without trying.
    const QString link = std::exchange(m_link, QString());
    return Connect(link);
}

QByteArray CBookUser::storedHash() const
{
    const auto connection = m_source.connection();
    // An empty result stands for a remote link, a missing connection or a user with no row.
    if (!connection || connection->remote())
        return {};
    zdb::Statement q = connection->statement("SELECT hash FROM users WHERE name = ?");
    q.run({Name});
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

bool CBookUser::LogonHolds()
{
    // Only Logon sets this flag, so a user made by Program always passes.
    if (!m_loggedOn)
        return true;
    const auto connection = m_source.connection();
    if (!connection)
        return false;
    try {
        // A changed password gives another hash, and a removed user gives an empty one; either
        // differs from the hash kept at logon.
        if (!connection->remote())
            return storedHash() == m_hash;
        // The book server checks the logon before each request it serves and refuses one that
        // no longer holds.
        oledb::Command ask(m_session, QStringLiteral("{? = call bp_user_isadmin}"));
        ask.Execute();
    } catch (const oledb::Exception& e) {
        return e.hr() != oledb::DB_SEC_E_AUTH_FAILED;
    } catch (const zdb::Error& e) {
        return e.kind() != zdb::Error::Kind::AuthFailed;
    }
    return true;
}

void CBookUser::LeaveThread()
{
    const auto connection = m_source.connection();
    if (zdb::RemoteSession* remote = connection ? connection->remote() : nullptr)
        remote->leaveThread();
}
