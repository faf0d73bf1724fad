#pragma once
// Command ids, messages and resources of the script editor.

#include "base/foundation/commandids.h"
#include "base/foundation/messages.h"
#include "platform/ui/wintypes.h"

class QString;

enum : UINT {
    IDR_VBEDIT = 7002, // menu, accelerators and caption of an editor window
    IDR_VBEDIT_POPUP = 7100, // context menus: 0 the text, 1 the insert button, 2 the include line
    IDR_VBEDIT_TOOLBAR = 17064,
    IDR_VBEDIT_CLASSBAR = 17066,

    ID_VBEDIT_INDENT = 33250,
    ID_VBEDIT_UNINDENT = 33251,
    ID_VBEDIT_COMMENT = 33252,
    ID_VBEDIT_UNCOMMENT = 33253,
    ID_VBEDIT_OWNER = 33255,
    ID_VBEDIT_BROWSER = 33258,
    ID_VBEDIT_OBJECTS = 33259,
    ID_VBEDIT_EVENTS = 33260,
    ID_VBEDIT_CLASSBAR = 33261,
    ID_VBEDIT_RUN = 33263,
    ID_VBEDIT_SUB = 33265,
    ID_VBEDIT_FUNCTION = 33266,
    ID_VBEDIT_INSERT = 33267,
    ID_VBEDIT_STRING = 33268,
    ID_VBEDIT_LOWER = 33277,
    ID_VBEDIT_UPPER = 33278,
    ID_VBEDIT_MODULE_SAVED = 33279,
    ID_VBEDIT_OPEN_INCLUDE = 33293,
    ID_VBEDIT_SAVE_COMPILED = 33294,

    ID_VBEDIT_POSITION = 52203,

    IDS_VBEDIT_POSITION = 52203, // the position pane: %1 line, %2 column
    IDS_VBEDIT_OVERTYPE = 59140, // the overtype pane's text
    IDS_VBEDIT_COMPILED = 45003, // "Невозможно просмотреть скомпилированный файл"
    IDS_VBEDIT_REVERT = 45100, // "Программа была изменена. \nВернуться к ..."
    IDS_VBEDIT_SAVE_CHANGES = 45101, // "Программа была изменена. Сохранить изменения?"
    IDS_VBEDIT_STRING_EDITOR = 49050,
    IDS_VBEDIT_STRING_LINE_FEED = 49051,
    IDS_VBEDIT_CLASS_BAR = 49052,
    IDS_VBEDIT_PROGRAM = 49053,
    IDS_VBEDIT_OPEN_INCLUDE = 49054,
    IDS_VBEDIT_MODULE_FILES = 49055,
    IDS_VBEDIT_COMPILED_FILES = 49056,
    IDS_VBEDIT_UNTITLED = 49069,
    IDS_VBEDIT_DEFINITIONS = 49070,
    // The find and replace dialog.
    IDS_VBFIND_CASE = 49090,
    IDS_VBFIND_WORD = 49091,
    IDS_VBFIND_UP = 49092,
    IDS_VBFIND_DOWN = 49093,
    IDS_VBFIND_REPLACE_TITLE = 49094,
    IDS_VBFIND_FIND_TITLE = 49095,
    IDS_VBFIND_WHAT = 49096,
    IDS_VBFIND_WITH = 49097,
    IDS_VBFIND_DIRECTION = 49098,
    IDS_VBFIND_NEXT = 49099,
    IDS_VBFIND_REPLACE = 49100,
    IDS_VBFIND_REPLACE_ALL = 49101,
    IDS_VBFIND_NOT_FOUND = 49102,
    IDS_VBFIND_REPLACED = 49103,
    // The description of where find in files searches.
    IDS_FIF_ALL_FILES = 49104,
    IDS_FIF_SEARCH_IN = 49105,
    IDS_FIF_IN_FORMS = 49106,
    IDS_FIF_IN_DIALOGS = 49107,
    IDS_FIF_IN_SHEETS = 49108,
    IDS_FIF_IN_MODULES = 49109,
    // The script debugger's window.
    IDS_DEBUG_TITLE_OF = 49110,
    IDS_DEBUG_TITLE = 49111,
    IDS_DEBUG_NAME = 49112,
    IDS_DEBUG_VALUE = 49113,
    IDS_DEBUG_TYPE = 49114,
    IDS_DEBUG_EXPRESSION = 49115,
    IDS_DEBUG_CONTINUE = 49116,
    IDS_DEBUG_STEP_INTO = 49117,
    IDS_DEBUG_STEP_OVER = 49118,
    IDS_DEBUG_STEP_OUT = 49119,
    IDS_DEBUG_STOP = 49120,
    IDS_DEBUG_CALL_STACK = 49121,
    IDS_DEBUG_VARIABLES = 49122,
    IDS_DEBUG_FRAME = 49123,
    IDS_DEBUG_ERROR = 49124,
    IDS_DEBUG_BREAKPOINT = 49125,
    IDS_DEBUG_PAUSED = 49126,
    IDS_DEBUG_STOPPED = 49127,
    IDS_DEBUG_RUNNING = 49128,
    IDS_DEBUG_LOCALS = 49129,
    IDS_DEBUG_GLOBALS = 49130,
};

struct SCRIPT_SAVE_REQUEST {
    LONG kind = 0; // 0: the script of an operation template
    LONG key = 0;
    const QString* text = nullptr;
};
