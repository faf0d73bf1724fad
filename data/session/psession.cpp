#include "data/session/psession.h"

#include "data/session/datasource.h"
#include "data/session/threaduser.h"
#include "database/connection.h"

CPSession::~CPSession()
{
    if (m_userSession) {
        while (m_nesting > 0) {
            m_used->Abort();
            --m_nesting;
        }
        return;
    }
    CIDataSource* ds = extGetIDataSource();
    if (!m_session) {
        // Shared mode: only a transaction that this unit began and did not end is undone.
        while (m_nesting > 0) {
            ds->Rollback();
            --m_nesting;
        }
        return;
    }
    while (m_nesting > 0) {
        m_session->Abort();
        --m_nesting;
    }
    m_session->Close();
    m_source->Close();
}

oledb::Session& CPSession::GetSession()
{
    if (m_used)
        return *m_used;
    // A thread that works for a user of its own works on that user's session.
    if (CThreadUser* user = CThreadUser::Current()) {
        m_used = &user->UserSession();
        m_userSession = true;
        return *m_used;
    }
    CIDataSource* ds = extGetIDataSource();
    if (!ds->Pooled) {
        m_used = &ds->Session;
        return *m_used;
    }
    auto source = std::make_unique<oledb::DataSource>();
    source->Initialize(ds->PooledInitString()); // throws through IID_IDBInitialize
    auto session = std::make_unique<oledb::Session>();
    session->Open(*source);
    if (ds->VersionNotes)
        session->connection().shareVersionNotes(ds->VersionNotes);
    // The locks of pooled mode live on a connection that runs no unit of work: a restarted
    // server is noticed here, and it is renewed with its locks.
    extGetAppLockHolder().CheckLink();
    m_source = std::move(source);
    m_session = std::move(session);
    m_used = m_session.get();
    return *m_used;
}

bool CPSession::BeginTransaction()
{
    bool ok = false;
    if (m_session || m_userSession)
        ok = m_used->StartTransaction() == S_OK;
    else if (m_used)
        ok = extGetIDataSource()->BeginTransaction();
    if (ok)
        ++m_nesting;
    return ok;
}

bool CPSession::CommitTransaction()
{
    if (m_nesting == 0)
        return false;
    --m_nesting;
    if (m_session || m_userSession)
        return m_used->Commit() == S_OK;
    return extGetIDataSource()->CommitTransaction();
}

bool CPSession::Rollback()
{
    if (m_nesting == 0)
        return false;
    --m_nesting;
    if (m_session || m_userSession)
        return m_used->Abort() == S_OK;
    return extGetIDataSource()->Rollback();
}
