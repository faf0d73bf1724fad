#pragma once
// What the items area gives the shell: the work area's members of units, enumerations and norms,
// the units' GUID finder, the element texts of units and series, the units, series and recipes of
// an entity's object, and the emptying of every item cache when a book closes.

void RegisterUnitObjects();

// Forgets what the cached entity keeps for scripts (its parameters, facts, units, recipes and
// series, not its asset card), so that the next use reads them again after a window wrote them.
void ReleaseEntityCollections(long entityId);
