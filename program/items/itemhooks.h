#pragma once
// What the items area gives the shell: the work area's members of units, enumerations and norms,
// the units' GUID finder, the element texts of units and series, the units, series and recipes of
// an entity's object, and the emptying of every item cache when a book closes.

void RegisterUnitObjects();
