#pragma once
// The standard commands that windows of every library share, each defined here once under one
// name: the buttons of list dialogs and pages with a button bar, an item's properties, the
// refresh of what a window shows, the edit commands and the file commands of a window with its
// own document. A window that handles one of them uses this name, whatever the command does
// there (the delete of a list, the reload of a grid). Then the strings those windows share.

#include "platform/core/types.h"

enum : UINT {
    // The button bar of a list: add an item, change (edit, rename) the selected one, delete it.
    ID_LIST_ADD = 30110,
    ID_LIST_CHANGE = 30111,
    ID_LIST_DELETE = 30112,
    // Move the selected item one place up or down in its list (the order is kept).
    ID_LIST_UP = 33236,
    ID_LIST_DOWN = 33237,
    ID_PROPERTIES = 33014,
    // Reads again what the window shows; posted to the main window when the book's data changed.
    ID_REFRESH = 33117,
    ID_EDIT_CLEAR = 57632, // delete the selection
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    // The file commands of a window that keeps or prints its own document.
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    // Status-bar panes of a designer's frame, with an icon each (CStatusBarEx): the position and
    // the size of the selection.
    ID_INDICATOR_DESIGN_POS = 52200,
    ID_INDICATOR_DESIGN_SIZE = 52201,
    // The script help of the script editor and of a window that runs scripts.
    ID_SCRIPT_HELP = 33254,
    // Shows or hides the property pane of the window that has one.
    ID_PROPERTY_PANE = 33257,
    // The status bar's pane that shows the work period.
    ID_INDICATOR_PERIOD = 52202,
};

// Strings that windows of every library share.
enum : UINT {
    IDS_SAVE_CHANGES_TO = 45806, // "Save changes to %1?": a window closing its changed document
    IDS_INVALID_ARGUMENT = 10000, // an automation argument outside its range
    // The find of a list or grid by a sum or a text.
    IDS_ENTER_SUM = 28085,
    IDS_SUM_NOT_FOUND = 28086,
    IDS_TEXT_NOT_FOUND = 28087,
    // The print preview's buttons and its page numbers (one page "\n" several pages).
    IDS_PREVIEW_PRINT = 49060,
    IDS_PREVIEW_NEXT = 49061,
    IDS_PREVIEW_PREV = 49062,
    IDS_PREVIEW_TWO_PAGES = 49063,
    IDS_PREVIEW_ZOOM_IN = 49064,
    IDS_PREVIEW_ZOOM_OUT = 49065,
    IDS_PREVIEW_CLOSE = 49066,
    IDS_PREVIEW_PAGES = 49067,
    // The name a new tab of a tab splitter starts with, before its number.
    IDS_TAB_PREFIX = 49068,
    // Help strings of the constants that the dialogs' and the sheets' type information share.
    IDS_ALIGN_CONSTANTS = 49829,
    IDS_TABLE_CONSTANTS = 49830,
};
