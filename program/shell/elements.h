#pragma once
// The element classes of each kind, as far as the shell needs them: each loads its record
// through the data-access library and builds its label. Their dialogs, rules and automation
// members come with the windows of their kinds.

#include "program/shell/node.h"

// A new object of the kind's class, with one reference for the caller.
CNode* CreateElementNode(long kind);

// How many records the element objects have read from the database (for the tests of the
// registry's caching).
long ElementLoadCount();
