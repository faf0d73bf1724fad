#pragma once
// The common library's cache of type libraries: a library its documents describe themselves
// with is looked up once per identifier and version and kept until the program frees the cache
// at exit (extCleanupTypeLibChache).

#include "platform/com/typeinfo.h"

// The registered library of that identifier and version (see LoadRegTypeLib), with a reference.
HRESULT extGetCachedTypeLib(REFGUID libid, WORD major, WORD minor, ITypeLib** typeLib);
// Releases every cached library.
void extCleanupTypeLibChache();
