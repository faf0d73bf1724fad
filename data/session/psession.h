#pragma once
// The session of one unit of work. Shared mode: the global session of the data source. Pooled
// mode: a connection of its own, opened on the first GetSession and closed with the object. On a
// thread that works for a user of its own (threaduser.h): that user's session.
//
// A transaction begun through a CPSession and neither committed nor rolled back is rolled back
// when the object goes, in both modes: a failed unit never leaves work for a later commit.

#include "platform/oledb/provider.h"

#include <memory>

class CPSession {
public:
    CPSession() = default;
    virtual ~CPSession();
    CPSession(const CPSession&) = delete;
    CPSession& operator=(const CPSession&) = delete;

    // Throws oledb::Exception when the pooled connection cannot be opened.
    oledb::Session& GetSession();

    // False when refused - a transaction is open already on this session (nested begin) or the
    // engine declined; the unit must then not go on as if it had one.
    [[nodiscard]] bool BeginTransaction();
    bool CommitTransaction();
    bool Rollback();

    int nesting() const { return m_nesting; }

private:
    std::unique_ptr<oledb::DataSource> m_source; // pooled mode only
    std::unique_ptr<oledb::Session> m_session; // pooled mode only
    oledb::Session* m_used = nullptr;
    bool m_userSession = false; // m_used is the thread's user's
    int m_nesting = 0;
};
