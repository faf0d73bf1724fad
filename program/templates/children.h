#pragma once
// The children of an element for scripts (an element's Children member): the level of its tree
// right below it, as a collection of its kind.

#include "platform/com/interfaces.h"

// A new collection of the children of the element `id` of ElementType `kind` (0-6); `flags` go to
// the tree query. Null for another kind or when the level cannot be read (already reported).
IDispatch* ElementChildren(long kind, long id, long flags);

// Makes the element objects answer Children with ElementChildren.
void RegisterElementChildren();
