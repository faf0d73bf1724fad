#pragma once
// The numbers the element tree's files share: the texts and images of its own items, the work
// area script's menu entries, and the option and limit of renaming.

#include "platform/ui/resources.h"
#include "platform/ui/wintypes.h"

#include <QString>

namespace comtreeview {

enum : UINT {
    IDS_ALL_DOCUMENTS = 22258,
    IDS_TRASH = 22259,
    IDS_UNTEMPLATED = 22260,
    IDS_INCOMPLETE = 22261,
    IDS_NEW_FOLDER = 22262,
    IDS_COPY_OF = 22266,
    IDS_EMPTY_NAME = 28099,
    IDS_INTO_CHILD = 28252,
    IDS_ALREADY_THERE = 28258,
    IDS_SHORTCUT_IN_SHORTCUT = 28259,
    IDS_TARGET_SHORTCUTS_LINK = 28260,
    IDS_TARGET_SHORTCUTS_MOVE = 28261,
    IDS_TOP_LEVEL_ADMIN = 28264,
    IDS_SOURCE_SHORTCUTS = 28266,
    IDS_SHORTCUT_OF_SHORTCUT = 28267,
    IDS_NEW_MENU = 46401,
    IDS_UNKNOWN = 46402,
    IDS_SCRIPT_MENU_FAULT = 48200,
    // The work area script's entries: 3001-3998 its items, 3999 the entry of a faulty menu.
    ID_SCRIPT_MENU_BASE = 3000,
    ID_SCRIPT_MENU = 3999,
};

constexpr DWORD kOptRenameInDialog = 0x2;
constexpr int kMaxName = 260;

// Images of the virtual items and the favourites groups.
enum : int {
    IMG_TRASH_FULL = 40,
    IMG_MISSING = 42,
    IMG_ALL_DOCUMENTS = 43,
    IMG_INCOMPLETE = 45,
    IMG_TRASH_EMPTY = 47,
    IMG_UNTEMPLATED = 81,
    IMG_FAVORITES_0 = 12,
    IMG_FAVORITES_1 = 97
};

inline QString loadText(UINT id)
{
    return CResources::LoadString(id).section(QLatin1Char('\n'), -1);
}

} // namespace comtreeview
