/*
 * Reduces a script's colour value to plain RGB, looking system colours up in the application's
 * palette on each call so that the result follows the current palette.
 */
#include "dialogs/items/olecolor.h"

#include "platform/ui/wintypes.h"

#include <QApplication>
#include <QPalette>

COLORREF SystemColor(int index)
{
    const QPalette palette = QApplication::palette();
    QColor c;
    switch (index) {
    case COLOR_WINDOW_: c = palette.color(QPalette::Base); break;
    case COLOR_WINDOWTEXT_: c = palette.color(QPalette::Text); break;
    case 2: c = palette.color(QPalette::Highlight); break; // active caption
    case 13: c = palette.color(QPalette::Highlight); break; // highlight
    case 14: c = palette.color(QPalette::HighlightedText); break;
    case 15: c = palette.color(QPalette::Button); break; // button face
    case 16: c = palette.color(QPalette::Dark); break; // button shadow
    case 17: c = palette.color(QPalette::Disabled, QPalette::Text); break;
    case 18: c = palette.color(QPalette::ButtonText); break;
    case 20: c = palette.color(QPalette::Light); break; // button highlight
    // An index without a counterpart above, such as 0, gets the window background.
    default: c = palette.color(QPalette::Window); break;
    }
    return RGB(c.red(), c.green(), c.blue());
}

bool TranslateOleColor(LONG color, COLORREF& rgb)
{
    // Unsigned, because a system colour is a negative LONG and its shifted top byte must come out
    // as 0x80.
    const DWORD value = DWORD(color);
    switch (value >> 24) {
    case 0x00:
    case 0x01: // a palette entry: its RGB part
        rgb = value & 0x00FFFFFF;
        return true;
    case 0x80:
        // Only indexes 0 to 30 pass: 0x8000000F is the button face, while 0x8000001F and
        // 0x80000100 are refused.
        if ((value & 0x00FFFF00) != 0 || (value & 0xFF) > 30)
            return false;
        rgb = SystemColor(int(value & 0xFF));
        return true;
    default: return false;
    }
}
