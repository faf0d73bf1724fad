// The service menu's dialogs are the users' who hold their rights: enabled in the menu for them,
// and run neither from the menu nor by their command for anyone else.
#include "program/tests/programfixture.h"

#include "base/foundation/elementtype.h"
#include "data/access/acl.h"
#include "program/shell/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace {

using ServiceMenu = WholeProgramTest;

// Currencies, banks, price lists, price kinds, tax reports, units, enumerations, autonumbering,
// with the masks of their rights in the service menu's area.
constexpr std::pair<UINT, DWORD> kEntries[] = {{30805, 0x1},  {30807, 0x10}, {30806, 0x4},  {31062, 0x8},
                                               {30810, 0x40}, {30804, 0x2},  {31068, 0x20}, {31052, 0x80}};

// The entry as the open menu shows it.
bool shownEnabled(UINT id)
{
    QAction* entry = MainMenuAction(id);
    auto* menu = entry ? qobject_cast<QMenu*>(entry->parent()) : nullptr;
    if (!menu)
        return false;
    emit menu->aboutToShow();
    return entry->isEnabled();
}

// Whether the command, sent as a key or a script sends it, opens a dialog.
bool opensADialog(UINT id)
{
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    extGetMainFrame()->SendMessage(WM_COMMAND, id);
    QApplication::processEvents();
    return opened;
}

TEST_F(ServiceMenu, EntriesNeedTheirRights)
{
    // The demo book's owner administers it: every entry is there for her.
    for (auto [id, right] : kEntries)
        EXPECT_TRUE(shownEnabled(id)) << id;
    Stop();

    // A clerk holds none of the rights until her administrator gives her the currencies.
    const QString udl = SecuredDemoBook(m_messages);
    ASSERT_FALSE(udl.isEmpty());
    ASSERT_TRUE(AsSecuredBookAdministrator(udl, [] {
        return ACL_INFO::SetFlags(QStringLiteral("clerk"), ElementType(etDatabase), 2, 0x1, 0);
    }));
    ASSERT_TRUE(StartAs(udl, QStringLiteral("clerk"))) << qPrintable(m_messages.join(u'\n'));
    for (auto [id, right] : kEntries) {
        EXPECT_EQ(shownEnabled(id), right == 0x1) << id;
        if (right != 0x1) {
            EXPECT_FALSE(opensADialog(id)) << id;
        }
    }
    EXPECT_TRUE(opensADialog(30805));
}

} // namespace
