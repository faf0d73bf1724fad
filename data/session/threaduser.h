#pragma once
// The user of the open book that a worker thread works for. The intranet builds its pages off
// the window's thread, each on a connection of the user who asked and with that user's rights:
// while a user is installed on a thread, the units of work of that thread (CPSession) run on the
// user's session, the administrator mode and the rights are the user's (data/access reads its
// own part of them), and what the data layer would show in a box, or as a wait cursor or status
// text, never reaches a window from that thread: messages are kept in `Messages` for the caller.

#include "platform/oledb/provider.h"

#include <QStringList>

class CThreadUser {
public:
    CThreadUser() = default;
    virtual ~CThreadUser();
    CThreadUser(const CThreadUser&) = delete;
    CThreadUser& operator=(const CThreadUser&) = delete;

    virtual oledb::Session& UserSession() = 0;

    bool Admin = false;
    QStringList Messages;

    // The user installed on the calling thread, or null (the program's own user).
    static CThreadUser* Current();

    // Installs a user on the calling thread for the guard's life.
    class Scope {
    public:
        explicit Scope(CThreadUser& user);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CThreadUser* m_previous;
    };
};
