#pragma once
// The help's keyword search (WinHelp's HELP_KEY), beside the help commands of docview.h: the
// data of the request is a pointer to the QString of the word.

#include "platform/ui/wintypes.h"

constexpr UINT HELP_KEY = 0x0101;
