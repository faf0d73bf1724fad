#pragma once
// The current user's rights words and document-state rights, loaded when a database is opened and
// then tested from memory by every window.

#include "data/session/conventions.h"
#include "platform/core/types.h"

#include <map>
#include <memory>

// The kind of a rights test: -6 the rights word; -5 the restriction word (never a right).
enum USR_RIGHT : long { urUserFlags = -5, urRightsWord = -6 };

class CDBRights {
public:
    struct STATE_RIGHT {
        DWORD Flags = 0;
        CSet<long> Next;
    };

    DWORD UserFlags = 0;
    DWORD RightsWord = 0;
    std::map<long, std::unique_ptr<STATE_RIGHT>> States;
    bool StatesLoaded = false;

    // Reloads the two words and forgets the state rights; false after a reported failure.
    bool Load();
    // Reads the state rights when they are not loaded yet; false after a reported failure.
    bool EnsureStates();
    // Whether any user or group has a restriction word ("{call bp_right_cntusr}").
    static bool HasUserFlags();
};

// The current user's rights, in the process's context; on a thread that works for a user of the
// book (bookuser.h), that user's.
CDBRights& extGetRights();

bool extIsRightEnabled(USR_RIGHT kind, unsigned long mask, bool show);
bool extIsRightForUserDisabled(unsigned long mask, bool show);
bool extIsStateFlagSet(long state, unsigned long bits);
void extGetWalkSet(long state, CSet<long>& set);
