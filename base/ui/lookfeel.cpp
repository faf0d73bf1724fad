/*
 * Supplies the colours, bold font, screen fitting and pop-up menus that windows share. The bold
 * font, custom colours, menu hook and themed flag live in zemState objects, while the background
 * brush is a function static. Pop-up calls that name a menu resource meet in choosePopup, which
 * builds the menu, applies the updates and shows it through extExecPopupMenu; trackPopup adds the
 * owner's updates and sends the chosen command. Custom colours reach the user profile only through
 * the explicit load and save calls.
 */
#include "base/ui/lookfeel.h"

#include "base/ui/appdata.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/resources.h"
#include "platform/ui/userwait.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QScreen>

#include <cstring>
#include <memory>

QColor AfxColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF AfxColorRef(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

namespace {
// The shared fonts of the process, made from the user-interface font on first use.
struct SharedFonts {
    std::unique_ptr<QFont> bold;
};
} // namespace

// The caller borrows the pointer: it stays valid until extDeleteSharedFonts, after which the next
// call makes a new font from the user-interface font of that moment.
QFont* extGetCyrillicFontBold()
{
    std::unique_ptr<QFont>& bold = zemState<SharedFonts>().bold;
    if (!bold) {
        bold = std::make_unique<QFont>(extGetAppData()->GetUIFont());
        bold->setWeight(QFont::Bold);
    }
    return bold.get();
}

void extDeleteSharedFonts()
{
    zemState<SharedFonts>().bold.reset();
}

void extSetCyrillicFontBold(CWnd* pWnd)
{
    if (pWnd && pWnd->m_hWnd)
        pWnd->SetFont(*extGetCyrillicFontBold(), TRUE);
}

void extSetCyrillicFont(CWnd*) {}

COLORREF LightenColor(COLORREF color, double factor)
{
    // Written as a negated range test so that NaN is refused too; 0, negative factors and those
    // above 1 return the colour unchanged.
    if (!(factor > 0 && factor <= 1))
        return color;
    // Moves a channel by the given share of its distance to 255, dropping the fraction: 100 with
    // factor 0.5 gives 100 + 77.5, so 177. Factor 1 gives white.
    auto up = [factor](int c) { return int(c + factor * (255 - c)); };
    return RGB(up(GetRValue(color)), up(GetGValue(color)), up(GetBValue(color)));
}

COLORREF DarkenColor(COLORREF color, double factor)
{
    if (!(factor > 0 && factor <= 1))
        return color;
    // Takes the given share off the channel itself: 200 with factor 0.25 gives 150, and factor 1
    // gives black.
    auto down = [factor](int c) { return int(c - factor * c); };
    return RGB(down(GetRValue(color)), down(GetGValue(color)), down(GetBValue(color)));
}

COLORREF extGetBackColor()
{
    return LightenColor(AfxColorRef(QApplication::palette().color(QPalette::Button)), 0.5);
}

const QBrush& extGetBackBrush()
{
    // The colour of the moment it is first asked for; later palette changes do not move it.
    static const QBrush brush(AfxColor(extGetBackColor()));
    return brush;
}

namespace {

// The colour dialog's custom colours: white until the user's are read or chosen.
struct CustomColours {
    CustomColours() { colours.fill(RGB(255, 255, 255)); }
    std::array<COLORREF, 16> colours;
};

} // namespace

std::array<COLORREF, 16>& AfxCustomColors()
{
    return zemState<CustomColours>().colours;
}

void extSaveCustomColors()
{
    const auto& c = AfxCustomColors();
    // The 64 bytes are the 16 COLORREF values of 4 bytes each, written as they lie in memory;
    // extLoadCustomColors accepts exactly that size.
    GetUserProfile().WriteProfileBinary(QStringLiteral("Options"), QStringLiteral("CustomColor"),
                                        QByteArray(reinterpret_cast<const char*>(c.data()), 64));
}

void extLoadCustomColors()
{
    QByteArray data;
    // A missing entry or one of another length leaves the current colours as they are, so the copy
    // cannot overrun the array or fill it partly.
    if (GetUserProfile().GetProfileBinary(QStringLiteral("Options"), QStringLiteral("CustomColor"), data)
        && data.size() == 64)
        std::memcpy(AfxCustomColors().data(), data.constData(), 64);
}

// Negative positions are moved to 0 first, then an oversized rectangle is cut to the area, and
// last it is shifted back from the right and bottom edges. Cutting before the last shift matters:
// a rectangle wider than the area would otherwise be pushed out on the left.
void extFitToScreen(QRect& r, const QRect& w)
{
    if (r.left() < 0)
        r.translate(-r.left(), 0);
    if (r.top() < 0)
        r.translate(0, -r.top());
    if (r.width() > w.width()) {
        r.setLeft(w.left());
        r.setWidth(w.width());
    }
    if (r.height() > w.height()) {
        r.setTop(w.top());
        r.setHeight(w.height());
    }
    // Edges are computed as left plus width because QRect::right() is one less. In an area 1024
    // wide from 0, a rectangle at 900 with width 300 ends at 1200 and moves left by 176, to 724.
    const int right = r.left() + r.width(), wRight = w.left() + w.width();
    if (right > wRight)
        r.translate(-(right - wRight), 0);
    const int bottom = r.top() + r.height(), wBottom = w.top() + w.height();
    if (bottom > wBottom)
        r.translate(0, -(bottom - wBottom));
}

void extFitToScreen(QRect& rect)
{
    // This size serves when there is no GUI application or no primary screen.
    QRect work(0, 0, 1024, 768);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = app->primaryScreen())
            work = s->availableGeometry();
    extFitToScreen(rect, work);
}

namespace {

// The stand-in for showing a pop-up menu that a test installed in the context.
struct PopupMenuStandIn {
    PopupMenuHook hook;
};

PopupMenuHook& popupHook()
{
    return zemState<PopupMenuStandIn>().hook;
}

// The chosen command of the sub-menu, 0 when none (or no such menu).
UINT choosePopup(UINT nIDMenu, int nSubMenu, QWidget* parent, QPoint point, UINT nFlags, int nDefault,
                 const std::function<void(QMenu*)>& update)
{
    auto bar = CResources::LoadMenu(nIDMenu);
    if (!bar || nSubMenu < 0 || nSubMenu >= int(bar->children.size()))
        return 0;
    QMenu menu(parent);
    AfxBuildMenu(&menu, bar->children[size_t(nSubMenu)]);
    const QList<QAction*> items = menu.actions();
    if (nDefault >= 0 && nDefault < items.size())
        menu.setDefaultAction(items[nDefault]);
    // The top level is updated once before it is shown, and each sub-menu again whenever it is
    // about to open. The lambda holds its own copy of the callback, and the connection ends with
    // the sub-menu.
    if (update) {
        update(&menu);
        for (QMenu* sub : menu.findChildren<QMenu*>())
            QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, update] { update(sub); });
    }
    // The point is then the menu's right edge: a menu 120 wide asked for at x 500 opens at 380.
    // The width is measured after the update, which may have removed items.
    if (nFlags & TPM_RIGHTALIGN)
        point.rx() -= menu.sizeHint().width();
    QAction* chosen = extExecPopupMenu(&menu, point);
    // A disabled item counts as no choice, so the caller gets 0 just as when the menu is
    // dismissed.
    return chosen && chosen->isEnabled() ? AfxActionId(chosen) : 0;
}

BOOL trackPopup(UINT nIDMenu, int nSubMenu, CWnd* pOwner, QPoint point, UINT nFlags, int nDefault)
{
    auto bar = CResources::LoadMenu(nIDMenu);
    if (!bar || nSubMenu < 0 || nSubMenu >= int(bar->children.size()))
        return FALSE;
    // A frame's or a dialog's command-state updates decide what is enabled and checked, as on its
    // menus; a plain window leaves the items as the resource has them.
    const bool updates = dynamic_cast<CFrameWnd*>(pOwner) || dynamic_cast<CDialog*>(pOwner);
    const auto update = [pOwner](QMenu* menu) { extUpdatePopupMenu(menu, pOwner); };
    const UINT id = choosePopup(nIDMenu, nSubMenu, pOwner ? pOwner->m_hWnd : nullptr, point, nFlags, nDefault,
                                updates ? std::function<void(QMenu*)>(update) : std::function<void(QMenu*)>());
    // With this flag the caller gets the command id, or 0, and no message is sent. Without it the
    // result is TRUE once the menu exists in the resources, even if nothing was chosen.
    if (nFlags & TPM_RETURNCMD)
        return BOOL(id);
    if (id && pOwner)
        pOwner->SendMessage(WM_COMMAND, id, 0);
    return TRUE;
}

} // namespace

QAction* extExecPopupMenu(QMenu* menu, QPoint point)
{
    // An installed hook replaces the real menu display and its returned action is treated as the
    // user's choice.
    return popupHook() ? popupHook()(menu, point) : AfxExecPopupMenu(*menu, point);
}

// Returns the hook that was in place, so the caller can put it back afterwards; an empty hook
// restores the normal display.
PopupMenuHook AfxSetPopupMenuHook(PopupMenuHook hook)
{
    PopupMenuHook old = std::move(popupHook());
    popupHook() = std::move(hook);
    return old;
}

void extUpdatePopupMenu(QMenu* menu, CCmdTarget* owner)
{
    if (!menu || !owner)
        return;
    // A copy: an update may remove items, and the walk goes on with the ones left.
    const QList<QAction*> items = menu->actions();
    for (QAction* a : items) {
        if (a->isSeparator() || !menu->actions().contains(a))
            continue;
        CCmdUI ui;
        ui.m_pAction = a;
        if (QMenu* sub = a->menu()) {
            // A sub-menu entry is updated under the id of its first item, whose handler thus
            // decides the state of the whole entry. An empty sub-menu, or a first item with id 0,
            // gets no update.
            ui.m_nID = sub->actions().isEmpty() ? 0 : AfxActionId(sub->actions().front());
            if (ui.m_nID)
                ui.DoUpdate(owner, FALSE);
            continue;
        }
        ui.m_nID = AfxActionId(a);
        // As in MFC, the second argument asks for an item without a handler to be disabled. It is
        // FALSE for ids from 0xF000 up, as for the sub-menu entries above.
        if (ui.m_nID)
            ui.DoUpdate(owner, ui.m_nID < 0xF000);
    }
}

UINT extTrackPopupMenuUpdated(UINT nIDMenu, int nSubMenu, QWidget* parent, QPoint point, UINT nFlags,
                              const std::function<void(QMenu*)>& update)
{
    // The -1 means no default item; the result is the chosen id, and no command is sent.
    return choosePopup(nIDMenu, nSubMenu, parent, point, nFlags, -1, update);
}

BOOL extTrackPopupMenu(UINT nIDMenu, int nSubMenu, CWnd* pOwner, QPoint point, UINT nFlags, bool bFirstDefault)
{
    return trackPopup(nIDMenu, nSubMenu, pOwner, point, nFlags, bFirstDefault ? 0 : -1);
}

BOOL extTrackPopupMenu2(UINT nIDMenu, int nSubMenu, CWnd* pOwner, QPoint point, UINT nFlags, int nDefaultItem)
{
    return trackPopup(nIDMenu, nSubMenu, pOwner, point, nFlags, nDefaultItem);
}

namespace {
// The user's (or a test's) override of the themed look; themed until set.
struct ThemedLook {
    bool themed = true;
};
} // namespace

BOOL CThemeHelper::IsAppThemed()
{
    return zemState<ThemedLook>().themed;
}

void CThemeHelper::SetAppThemed(BOOL themed)
{
    zemState<ThemedLook>().themed = themed != FALSE;
}
