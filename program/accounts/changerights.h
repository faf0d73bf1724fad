#pragma once
// Whether the user may change a kind of reference data through a script: the same test that
// enables the program's own dialog for it (the database's common rights, group 2), and never in
// a book opened read-only. A refusal shows the access message and answers false.

#include "platform/core/types.h"

enum : DWORD {
    kRightCurrencies = 0x1,   // currencies, their rates and the rate kinds
    kRightBanks = 0x10,
};

bool CanChangeReference(DWORD right);

// Whether the user may change the agent's own data (its bank accounts): the right to edit the
// agent, as its property pages ask it, in a book that is not read-only.
bool CanChangeAgent(long agentId);
