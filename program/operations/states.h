#pragma once
// Document states: the client's cache of the state definitions (read once per open book), the
// look-ups by id and by code, the refusal shown when a state forbids an action, and the StateSet
// script object that shows the states to scripts.

#include "data/session/conventions.h"

#include <QString>

struct IDispatch;

// State flags: what a document in a state allows the current user.
enum StateFlag : unsigned long {
    sfView = 1,
    sfEdit = 2,
    sfRows = 4,
    sfDelete = 8,
    sfDebit = 16,
    sfCredit = 32,
    sfAgents = 64,
    sfMisc = 128,
};

struct CachedState {
    long id = 0;
    QString name;
    QString code;
};

class CStaticStateHash {
public:
    // The state of the id, null for 0 or an id that names none.
    static const CachedState* Find(long id);
    // The state whose code equals the text exactly (case-sensitive), null when none.
    static const CachedState* FindByCode(const QString& code);
    // Forgets every state; the next look-up reads them again (a book closed).
    static void RemoveAll();
};

namespace CStateSet {
long GetStateIdByCode(const QString& code); // 0 for an empty or unknown code
QString GetStateCode(long id); // empty for 0 or an unknown id
QString GetStateName(long id);
// The states a document in the state of `code` may move to; empty for an empty or unknown code.
CSet<long> GetWalkSet(const QString& code);
// A new StateSet script object, one reference for the caller.
IDispatch* Create();
} // namespace CStateSet

// Shows why the state forbids the action of `flag` (nothing for state 0 or a flag without a
// message). Flags 16 and 32 name the side of the account.
void ShowStateRefusal(unsigned long flag, long stateId);
