#include "data/session/threaduser.h"

namespace {

// Which user a thread works for is the thread's own fact, not the process's: each worker
// installs it for the page it builds, and nothing outside that thread sees it.
thread_local CThreadUser* t_user = nullptr;

} // namespace

CThreadUser::~CThreadUser() = default;

CThreadUser* CThreadUser::Current()
{
    return t_user;
}

CThreadUser::Scope::Scope(CThreadUser& user) : m_previous(t_user)
{
    t_user = &user;
}

CThreadUser::Scope::~Scope()
{
    t_user = m_previous;
}
