#pragma once
// The shared look: the bold font, the background colour and brush, colour arithmetic, the
// desktop's theme as the platform's theme functions describe it, the colour dialog's custom
// colours, fitting a rectangle onto the screen, and popup menus from menu resources.

#include "platform/ui/wnd.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>

#include <array>

class QMenu;

QFont* extGetCyrillicFontBold();
// Drops the shared fonts (when the application's settings end); a later call makes them again from
// the user-interface font of that time.
void extDeleteSharedFonts();
void extSetCyrillicFontBold(CWnd* pWnd);
void extSetCyrillicFont(CWnd* pWnd);

COLORREF LightenColor(COLORREF color, double factor);
COLORREF DarkenColor(COLORREF color, double factor);
COLORREF extGetBackColor();
const QBrush& extGetBackBrush();
QColor AfxColor(COLORREF c);
COLORREF AfxColorRef(const QColor& c);

// The sixteen custom colours of the colour dialog, kept in "Options"/"CustomColor" (64 bytes).
std::array<COLORREF, 16>& AfxCustomColors();
void extSaveCustomColors();
void extLoadCustomColors();

// Moves and cuts the rectangle so that it lies on the screen's work area.
void extFitToScreen(QRect& rect);
void extFitToScreen(QRect& rect, const QRect& workArea);

// Popup menus from a menu resource; the chosen command is sent to the owner as WM_COMMAND.
// With flags TPM_RETURNCMD the command is returned instead. The menu is shown through the hook
// below when one is installed (tests and programs without a user).
constexpr UINT TPM_RETURNCMD = 0x0100;
BOOL extTrackPopupMenu(UINT nIDMenu, int nSubMenu, CWnd* pOwner, QPoint point, UINT nFlags, bool bFirstDefault);
BOOL extTrackPopupMenu2(UINT nIDMenu, int nSubMenu, CWnd* pOwner, QPoint point, UINT nFlags, int nDefaultItem);
// TPM_RIGHTALIGN puts the menu's right edge at the point.
constexpr UINT TPM_RIGHTALIGN = 0x0008;
// The same for an owner that brings the items up to date first (enabling, check marks) and
// carries out the choice itself: the chosen command, 0 when none.
UINT extTrackPopupMenuUpdated(UINT nIDMenu, int nSubMenu, QWidget* parent, QPoint point, UINT nFlags,
                              const std::function<void(QMenu*)>& update);
using PopupMenuHook = std::function<class QAction*(QMenu* menu, QPoint point)>;
PopupMenuHook AfxSetPopupMenuHook(PopupMenuHook hook);
// Brings a popup's items up to date through the owner's command-state updates: items with id 0
// are skipped, an item that opens a submenu is updated by the submenu's first item without being
// disabled for want of a handler, and other items with no handler are disabled when their id is
// below 0xF000.
void extUpdatePopupMenu(QMenu* menu, class CCmdTarget* owner);
// Shows a menu built by the caller at the point (through the hook when one is installed); the
// item chosen, null when none.
class QAction* extExecPopupMenu(QMenu* menu, QPoint point);

// The desktop's visual theme seen through the platform's theme functions. On Linux the theme is
// always the desktop's own: the themed look is what Qt draws.
class CThemeHelper {
public:
    static BOOL IsAppThemed();
    // For tests and for users who want the classic flat look: overrides the answer.
    static void SetAppThemed(BOOL themed);
};
