#include "data/access/bookuser.h"

#include "data/session/datasource.h"
#include "database/connection.h"
#include "database/remote.h"
#include "platform/oledb/command.h"

#include <utility>

CBookUser::~CBookUser()
{
    // The last page's thread let the link go: the thread that ends the user closes it.
    const auto connection = m_source.connection();
    if (zdb::RemoteSession* remote = connection ? connection->remote() : nullptr)
        remote->joinThread();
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
    if (!connection || !connection->passwordChecked())
        return nullptr;
    bookUser->Name = user;
    try {
        if (CIDataSource::IsLogonForbidden(bookUser->m_session))
            return nullptr;
        oledb::Command admin(bookUser->m_session, QStringLiteral("{? = call bp_user_isadmin}"));
        admin.Execute();
        bookUser->Admin = admin.GetOutputI4(1) == 1;
    } catch (const oledb::Exception&) {
        return nullptr;
    }
    // The rights and lists are read as the program reads its own, on this user's connection.
    {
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
    const QString link = std::exchange(m_link, QString());
    return Connect(link);
}

void CBookUser::LeaveThread()
{
    const auto connection = m_source.connection();
    if (zdb::RemoteSession* remote = connection ? connection->remote() : nullptr)
        remote->leaveThread();
}
