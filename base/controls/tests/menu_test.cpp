// Menus built from their one-line descriptions.
#include "base/controls/bmenu.h"
#include "platform/ui/wnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace {

// Lists one level of a menu, with separators as "-". Sub-menus are not entered; callers pass those
// in separately.
QStringList Captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Gives the code Create throws for a description, or -1 if it succeeds. The base of 100 also shows
// that the limit applies to the written number before the base is added: 999 passes although its
// command becomes 1099.
int ErrorOf(const QString& text)
{
    CBMenu menu(text, 100);
    try {
        menu.Create();
    } catch (const CBMenu::Error& e) {
        return e.code;
    }
    return -1;
}

} // namespace

TEST(TextMenu, BuildsLevelsSeparatorsAcceleratorsAndDisabledItems)
{
    // Items are split by "|" and their fields by ":", as level, caption and number. "^" introduces
    // the accelerator, "~" disables the item, and blanks around a field are dropped, as " Печать :
    // 4 " shows. The base is added to each number, so 1 becomes command 501.
    CBMenu menu(QStringLiteral("1:Открыть:1|1:-|1:Экспорт|2:В файл^Ctrl+E:2|2:~В почту:3|1: Печать : 4 "), 500);
    menu.Create();
    const QMenu* top = menu.menu();
    ASSERT_EQ(Captions(top), (QStringList{"Открыть", "-", "Экспорт", "Печать"}));
    EXPECT_EQ(top->actions()[0]->data().toUInt(), 501u);
    EXPECT_EQ(top->actions()[3]->data().toUInt(), 504u);
    // "Экспорт" has no number; the level 2 lines after it turn it into a sub-menu, and the return
    // to level 1 closes that.
    const QMenu* sub = top->actions()[2]->menu();
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(Captions(sub), (QStringList{"В файл\tCtrl+E", "В почту"}));
    EXPECT_EQ(sub->actions()[0]->data().toUInt(), 502u);
    EXPECT_TRUE(sub->actions()[0]->isEnabled());
    EXPECT_FALSE(sub->actions()[1]->isEnabled());
    EXPECT_EQ(menu.DisabledIds(), (CBMenu::IdMap{{503, 0}}));
}

TEST(TextMenu, EmptyCaptionsEndOfTextAndLevelsBelowOne)
{
    // The third line is empty, so "В" after it is never read.
    CBMenu menu(QStringLiteral("1::7|1:Б:8||1:В:9"), 0);
    menu.Create();
    // An empty caption is one space; the empty line ends the description.
    EXPECT_EQ(Captions(menu.menu()), (QStringList{" ", "Б"}));

    // A closing "|" leaves an empty last line, which ends the text in the same way and adds no
    // item.
    CBMenu trailing(QStringLiteral("1:А:1|"), 0);
    trailing.Create();
    EXPECT_EQ(Captions(trailing.menu()), QStringList{"А"});

    // A first line below level 1 leaves the menu empty, which Track refuses.
    CBMenu empty(QStringLiteral("0:А:1"), 0);
    empty.Create();
    EXPECT_TRUE(empty.menu()->actions().isEmpty());
    try {
        // Track throws before it waits for a choice, so no timer is needed to close anything.
        // ADD_FAILURE catches the case where it returns normally.
        empty.Track(nullptr, QPoint(0, 0));
        ADD_FAILURE() << "an empty menu was tracked";
    } catch (const CBMenu::Error& e) {
        EXPECT_EQ(e.code, 1);
    }
}

TEST(TextMenu, ErrorsCarryTheirCodes)
{
    const struct {
        const char16_t* text;
        int code;
    } cases[] = {
        {u"", 1}, // no description
        {u"1:А:1|3:Б:2", 2}, // a level jumps by two
        {u"2:А:1", 2}, // a sub-menu before any item
        {u"1:А:1000", 3}, // above the highest number
        {u"1:А:-1", 3}, // negative: out of range as an unsigned number
        {u"1:А:999", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromUtf16(c.text)), c.code) << QString::fromUtf16(c.text).toStdString();
}

TEST(TextMenu, SetTextRestartsAndNumberOutOfRangeAddsNothing)
{
    CBMenu menu(QStringLiteral("1:А:1|1:Б:1000"), 0);
    EXPECT_THROW(menu.Create(), CBMenu::Error);
    // Create builds as it reads: the item ahead of the bad number stays in the menu after the
    // throw. SetText then makes the next Create start from an empty menu, so "А" does not
    // reappear.
    EXPECT_EQ(Captions(menu.menu()), QStringList{"А"});
    menu.SetText(QStringLiteral("1:В:2"));
    menu.Create();
    EXPECT_EQ(Captions(menu.menu()), QStringList{"В"});
}

namespace {
// Records the tracking messages a menu sends its owner: 12 before it opens, with the map of
// disabled commands, and 14 after it closes, with no lParam. The map is kept as a pointer, not
// copied, so it may be read only while the menu object lives.
class Owner : public CWnd {
public:
    std::vector<std::pair<WPARAM, bool>> tracking; // wParam, whether lParam was given
    const CBMenu::IdMap* disabled = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_BMENU_TRACKING) {
            tracking.emplace_back(wParam, lParam != 0);
            if (wParam == 12)
                disabled = reinterpret_cast<const CBMenu::IdMap*>(lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
} // namespace

TEST(TextMenu, TrackTellsTheOwnerAroundTheMenu)
{
    QWidget window;
    Owner owner;
    owner.Attach(&window);
    CBMenu menu(QStringLiteral("1:~А:5|1:Б:6"), 10);
    menu.Create();
    // Track blocks until the menu closes, so the closing is queued beforehand and runs inside the
    // menu's own loop.
    QTimer::singleShot(0, [&menu] { menu.menu()->close(); });
    menu.Track(&owner, QPoint(-1, -1));
    ASSERT_EQ(owner.tracking.size(), 2u);
    EXPECT_EQ(owner.tracking[0], std::make_pair(WPARAM(12), true));
    EXPECT_EQ(owner.tracking[1], std::make_pair(WPARAM(14), false));
    ASSERT_NE(owner.disabled, nullptr);
    // Command 15 is the base 10 plus the item's number 5, marked disabled by its "~".
    EXPECT_EQ(owner.disabled->count(15), 1u);
    // The owner is destroyed before the window it is attached to, so it lets go here first.
    owner.Detach();
}
