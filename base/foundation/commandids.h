#pragma once
// The standard commands that windows of every library share, each defined here once under one
// name: the buttons of list dialogs and pages with a button bar, an item's properties, the
// refresh of what a window shows, and the edit commands. A window that handles one of them uses
// this name, whatever the command does there (the delete of a list, the reload of a grid).

#include "platform/core/types.h"

enum : UINT {
    // The button bar of a list: add an item, change (edit, rename) the selected one, delete it.
    ID_LIST_ADD = 30110,
    ID_LIST_CHANGE = 30111,
    ID_LIST_DELETE = 30112,
    ID_PROPERTIES = 33014,
    // Reads again what the window shows; posted to the main window when the book's data changed.
    ID_REFRESH = 33117,
    ID_EDIT_CLEAR = 57632, // delete the selection
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
};
