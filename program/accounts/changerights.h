#pragma once
// Whether the user may change a kind of reference data through a script: the same test that
// enables the program's own dialog for it (the database's common rights, group 2), and never in
// a book opened read-only. A refusal shows the access message and answers false.

#include "base/foundation/elementtype.h"
#include "data/access/acl.h"
#include "platform/core/types.h"

// The book is open for writing (a read-only book refuses every change).
bool CanChangeBook();
// A right of the database's access list (group 2: the reference dialogs; group 4: the database
// properties), as the work area's commands test it, in a book open for writing.
bool HasDatabaseRight(long group, ACL_COMMON_FLAGS flag);

enum : DWORD {
    kRightCurrencies = 0x1, // currencies, their rates and the rate kinds
    kRightUnits = 0x2, // units of measure
    kRightBanks = 0x10,
    kRightEnums = 0x20, // enumerations
};

bool CanChangeReference(DWORD right);

// A right on one element (its access list, as its property sheet asks it: 4 edit, 512 the series
// page, 1024 the recipes, 2048 the units page ...), in a book open for writing.
bool HasElementRight(ElementType kind, long id, ACL_COMMON_FLAGS flag);

// Whether the user may change the agent's own data (its bank accounts): the right to edit the
// agent, as its property pages ask it, in a book that is not read-only.
bool CanChangeAgent(long agentId);
