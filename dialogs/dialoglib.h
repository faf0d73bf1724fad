#pragma once
// The library's type library (the dialog, its events and every item kind with its events), made
// once from the classes' dispatch tables.

#include "platform/com/dispatchmap.h"

#include <QString>

// The library with a reference for the caller.
HRESULT GetDialogTypeLib(ITypeLib** lib);

// What the type library says about one item kind: its dispatch table, its events (or none) and
// its class.
struct DialogKindInfo {
    const char16_t* coclass;
    CLSID clsid;
    const DispatchMap& (*dispatch)();
    const DispatchMap* (*events)();
};
