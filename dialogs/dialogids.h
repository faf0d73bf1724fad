#pragma once
// Numbers the user-dialog library shares between its document, items and runners: the error
// numbers raised to scripts (each is also the id of the string that describes it), the window
// styles the item records keep, the commands and messages of a running dialog, and the
// library's type-library identity.

#include "base/foundation/messages.h"
#include "platform/core/guid.h"
#include "platform/core/types.h"
#include "base/foundation/commandids.h"

#include <QString>

// Dispatch exceptions of the library; the code is also the id of its text.
enum : WORD {
    DLG_E_RUNTIME_SET = 10600, // a design property set while running
    DLG_E_ALREADY_RUNNING = 10601,
    DLG_E_RUNTIME_UNAVAILABLE = 10602,
    DLG_E_NOT_CREATED = 10604, // a run-only member of an item without its window
    DLG_E_BAD_NODE = 10605, // a tree node id the tree did not hand out
    DLG_E_BAD_ARGUMENT = 10606,
    DLG_E_MENU_CREATE = 10607,
    DLG_E_MENU_VALUE = 10608,
    DLG_E_CELL_DATA_TYPE = 10609, // a data type or value that the grid cell's type refuses
    DLG_E_CELL_NOT_COMBO = 10610, // combo items on a cell that is no combo cell
    DLG_E_BIND_NEEDS_NAME = 10611,
    DLG_E_PAGE_MODE = 10612,
    DLG_E_TOO_MANY_PAGES = 10613,
    DLG_E_SHEET_NOT_RUNNING = 10614,
    DLG_E_GRID_GONE = 10616, // a grid range kept after its grid item was destroyed
    DLG_E_INVALID_VALUE = 10000, // the common library's "invalid argument value"
};
// "Элемент с именем %1 уже существует"
constexpr UINT IDS_DLG_DUPLICATE_NAME = 48000;
// Messages of the list view's find.
constexpr UINT IDS_DLG_TEXT_NOT_FOUND = 48002;
constexpr UINT IDS_DLG_FIND_EMPTY_LIST = 48003;
// A money edit refuses text that is no amount with IDS_ENTER_SUM (base/foundation/commandids.h).
// Title of a dialog run without a file.
constexpr UINT IDS_DLG_UNTITLED = 10615;
// The caption of a new dialog, which is also the help string of the dialog's type.
constexpr UINT IDS_DLG_NEW_CAPTION = 49822;
// The file filters of source and compiled dialogs.
constexpr UINT IDS_DLG_FILTER_COMPILED = 49820;
constexpr UINT IDS_DLG_FILTER = 49821;
// What an ActiveX item shows in place of a control that cannot be made (%1 the control's name).
constexpr UINT IDS_DLG_ACTIVEX_MISSING = 49823;
// The list view's find window.
constexpr UINT IDS_DLG_FIND_MATCH_CASE = 49824;
constexpr UINT IDS_DLG_FIND_UP = 49825;
constexpr UINT IDS_DLG_FIND_DOWN = 49826;
constexpr UINT IDS_DLG_FIND_NEXT = 49827;
// The help string of the grid cells' type constants.
constexpr UINT IDS_DLG_CELL_TYPE_CONSTANTS = 49828;

// Raises the library's dispatch exception `code` with its text.
[[noreturn]] void ThrowDialogError(WORD code);
// The library's text of `id` in the interface language.
QString DialogString(UINT id);

// Window styles kept in item records (the numbers the files store).
enum : DWORD {
    WS_TABSTOP_ = 0x00010000,
    WS_GROUP_ = 0x00020000,
    WS_VSCROLL_ = 0x00200000,
    WS_BORDER_ = 0x00800000,
    WS_DISABLED_ = 0x08000000,
    WS_VISIBLE_ = 0x10000000,
    WS_CHILD_ = 0x40000000,
    WS_EX_CLIENTEDGE_ = 0x00000200,
    WS_EX_TRANSPARENT_ = 0x00000020,
    SS_CENTER_ = 0x1,
    SS_RIGHT_ = 0x2,
    SS_BLACKFRAME_ = 0x7,
    SS_ETCHEDHORZ_ = 0x10,
    SS_ETCHEDVERT_ = 0x11,
    SS_ETCHEDFRAME_ = 0x12,
    SS_NOPREFIX_ = 0x80,
    SS_NOTIFY_ = 0x100,
    SS_CENTERIMAGE_ = 0x200,
    BS_DEFPUSHBUTTON_ = 0x1,
    BS_AUTOCHECKBOX_ = 0x3,
    BS_GROUPBOX_ = 0x7,
    BS_AUTORADIOBUTTON_ = 0x9,
    BS_TOP_ = 0x400,
    BS_MULTILINE_ = 0x2000,
    ES_CENTER_ = 0x1,
    ES_RIGHT_ = 0x2,
    ES_MULTILINE_ = 0x4,
    ES_PASSWORD_ = 0x20,
    ES_AUTOHSCROLL_ = 0x80,
    ES_READONLY_ = 0x800,
    ES_WANTRETURN_ = 0x1000,
    LBS_NOTIFY_ = 0x1,
    LBS_SORT_ = 0x2,
    LBS_HASSTRINGS_ = 0x40,
    LBS_NOINTEGRALHEIGHT_ = 0x100,
    CBS_DROPDOWN_ = 0x2,
    CBS_DROPDOWNLIST_ = 0x3,
    CBS_AUTOHSCROLL_ = 0x40,
    CBS_SORT_ = 0x100,
};

// Notification codes an item window reports to its dialog (high word of WM_COMMAND's wParam).
enum : WORD {
    NC_CLICKED = 0, // BN_CLICKED
    NC_SELCHANGE = 1, // LBN_SELCHANGE; also the date item's "date changed"
    NC_DBLCLK = 2, // LBN_DBLCLK
    NC_SELENDOK = 9, // CBN_SELENDOK
    NC_SETFOCUS = 0x100, // EN_SETFOCUS
    NC_KILLFOCUS = 0x200, // EN_KILLFOCUS
    NC_CHANGE = 0x300, // EN_CHANGE
};

// Commands and messages of a running dialog.
enum : UINT {
    ID_DLG_PRESS_CANCEL = 14009,
    ID_DLG_FIRE_FNKEY = 14010,
    ID_DLG_COMMIT_ITEM = 33282,
    ID_DLG_POPUP_FIRST = 3000,
    ID_DLG_POPUP_LAST = 3999,
    ID_DLG_RUN_DEFERRED = 36126,
};

// Item design flags (what the designer and the runner may do with an item).
enum : DWORD {
    DF_SIZE_TO_CONTENT = 0x1,
    DF_INPLACE_CAPTION = 0x2,
    DF_BORDER_ONLY = 0x4,
    DF_DEFAULT_BUTTON = 0x8,
    DF_CANCEL_BUTTON = 0x10,
    DF_MULTILINE_CAPTION = 0x20,
    DF_CONTAINER = 0x40,
    DF_ACTIVEX = 0x100,
};

// Document flags.
enum : DWORD {
    DOC_SHOW_GRID = 0x1,
    DOC_SNAP = 0x2,
    DOC_LOCKED = 0x4,
    DOC_LOCK_RECALC = 0x8,
    DOC_RESIZABLE = 0x10,
    DOC_DISABLED = 0x08000000,
};

// Item flags.
enum : DWORD {
    IF_AUTOSIZE = 0x1,
    IF_PAGE_HIDDEN = 0x2,
    IF_ENTER_AS_TAB = 0x4,
    IF_SNAP_MASK = 0xF0,
};

// The library's type library "MorvatDialog7".
inline constexpr GUID LIBID_MorvatDialog7{0x56cf5ef5, 0x4501, 0x11d2, {0x95, 0xe1, 0xe6, 0xad, 0x8b, 0xdf, 0xec, 0x49}};
