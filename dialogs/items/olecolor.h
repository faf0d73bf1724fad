#pragma once
// Colours as scripts pass them: a plain RGB value, or a system colour (0x80000000 plus the
// colour's index) that stands for what the desktop's palette gives at the moment.

#include "platform/ui/wintypes.h"

constexpr int COLOR_WINDOW_ = 5;
constexpr int COLOR_WINDOWTEXT_ = 8;

// The RGB value of an OLE colour; false for a value that is neither (nothing is written).
bool TranslateOleColor(LONG color, COLORREF& rgb);
// The current RGB value of a system colour index.
COLORREF SystemColor(int index);
