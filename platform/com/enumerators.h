#pragma once
// Ready-made enumerators over a fixed list of items. Each returns a new object with one reference
// for the caller; clones share the list and copy the position. All follow the enumerator
// contract: Next fills up to the count asked, answers S_FALSE when fewer were left (the unused
// slots of a VARIANT array are left empty); Skip answers S_FALSE when it reached the end first;
// Reset goes back to the start.

#include <vector>

#include "platform/com/interfaces.h"
#include "platform/core/olevariant.h"

// For Each over a list of values (copied into the caller's array with VariantCopy).
IEnumVARIANT* CreateVariantEnumerator(std::vector<COleVariant> items);
IEnumConnections* CreateConnectionsEnumerator(const std::vector<CONNECTDATA>& items);
IEnumConnectionPoints* CreateConnectionPointsEnumerator(const std::vector<IConnectionPoint*>& items);
