// The small dialogs: the database information sheet, the menu actions, the own company and the
// book's users.
#include "program/shell/tests/shellfixture.h"

#include "base/ui/appdata.h"
#include "base/ui/tests/uitest.h"
#include "data/access/menuactions.h"
#include "data/reference/agents.h"
#include "platform/ui/tests/modal.h"
#include "platform/ui/tests/pictures.h"
#include "program/admin/commands.h"
#include "program/admin/dbinfo.h"
#include "program/admin/menuactionsdlg.h"
#include "program/admin/usersdlg.h"
#include "platform/ui/resources.h"
#include "data/session/datasource.h"
#include "program/shell/mainframe.h"
#include "program/shell/ids.h"
#include <QPushButton>
#include "base/foundation/commandids.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTreeWidget>

namespace {

using AdminDialogs = ShellTest;

// The image goes to a pictures directory under the current working directory. The result of save
// is ignored, so a picture that cannot be written does not fail a test.
void picture(QWidget* w, const QString& name)
{
    // QPixmap::save does not create directories, so the path has to exist first; mkpath also
    // succeeds when it is already there.
    QDir().mkpath(QStringLiteral("pictures"));
    w->grab().save(QStringLiteral("pictures/%1.png").arg(name));
}

TEST(ConnectionTime, WholeDaysAreShownBeforeTheTime)
{
    // This is a plain TEST without the fixture, so it loads the Russian resources itself. The
    // guard unloads them on every way out after a successful load.
    ASSERT_TRUE(LoadUiLibraries("rus"));
    const auto unload = qScopeGuard([] { CResources::UnloadLibraries(); });
    // The seconds are rounded to a whole number before they are split, so the carry reaches the
    // minutes: 59.5 becomes 60 and shows as 01 мин. 00 сек., while 3599.4 becomes 3599 and stays
    // at 59 мин. 59 сек. In the first case 93909 seconds less one day of 86400 leave 7509, which
    // is 2 hours, 5 minutes and 9 seconds. The day part is left out when it is zero.
    const std::pair<double, const char*> cases[] = {
        {26 * 3600 + 5 * 60 + 9, "1 дн. 02 ч. 05 мин. 09 сек."},
        {59.5, "00 ч. 01 мин. 00 сек."},
        {0, "00 ч. 00 мин. 00 сек."},
        {3 * 86400 + 3599.4, "3 дн. 00 ч. 59 мин. 59 сек."},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatConnectionTime(seconds), QString::fromUtf8(text)) << seconds;
}

TEST_F(AdminDialogs, InformationSheetShowsTheServerAndTheCounts)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    // The callback has to be set before ShowDatabaseInfo, which blocks in the sheet's modal loop;
    // the reject at its end lets that call return.
    whileModal([] {
        QWidget* sheet = QApplication::activeModalWidget();
        ASSERT_NE(sheet, nullptr);
        QStringList texts;
        for (QLineEdit* e : sheet->findChildren<QLineEdit*>())
            texts << e->text();
        // The fields are found by their text, not by control ids: exactly one edit holds a size
        // ending in " MB)" and exactly one a time with seconds.
        EXPECT_TRUE(texts.filter(QStringLiteral(" MB)")).size() == 1) << qPrintable(texts.join(" / "));
        EXPECT_TRUE(texts.filter(QStringLiteral(" сек.")).size() == 1);
        picture(sheet, QStringLiteral("db_info"));
        qobject_cast<QDialog*>(sheet)->reject();
    });
    ShowDatabaseInfo();
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join("\n"));
}

TEST_F(AdminDialogs, MenuActionsAreEditedInTheBook)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    QStringList menuText;
    // Every run builds a new dialog, so the second one can show only what the first left in the
    // book. Closing with IDCANCEL does not undo the edits.
    const auto run = [&](const std::function<void(CMenuActionsDlg&)>& fn) {
        CMenuActionsDlg dlg;
        std::deque<std::pair<QString, QString>> answers = {{"Отчеты", "reports.zvb"},
                                                           {"Баланс", "balance.zsh"},
                                                           {"Касса", "cash.zfm"}};
        // Stands in for the item dialog: successive calls take the prepared pairs in order, and
        // false, as from a cancelled dialog, is returned once they run out.
        dlg.editItem = [&](QString& name, QString& command) {
            if (answers.empty())
                return false;
            name = answers.front().first;
            command = answers.front().second;
            answers.pop_front();
            return true;
        };
        whileModal([&] {
            fn(dlg);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    };
    run([&](CMenuActionsDlg& dlg) {
        for (int k = 0; k < 3; ++k)
            dlg.OnNew();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 3);
        // "Баланс" under "Отчеты", then "Касса" first.
        dlg.list()->setCurrentItem(dlg.list()->topLevelItem(1));
        // The level is a property of the row, not a nesting in the tree widget: "Баланс" stays a
        // top-level item, so "Касса" is still found at index 2 afterwards.
        dlg.OnLevel(ID_ACTION_RIGHT);
        dlg.list()->setCurrentItem(dlg.list()->topLevelItem(2));
        // Two steps take "Касса" from index 2 to 0: Отчеты, Баланс, Касса becomes Отчеты, Касса,
        // Баланс and then Касса, Отчеты, Баланс. The current item has to follow the moved row, or
        // the second step would move another one.
        dlg.OnMove(ID_LIST_UP);
        dlg.OnMove(ID_LIST_UP);
        EXPECT_EQ(dlg.list()->currentItem(), dlg.list()->topLevelItem(0));
        EXPECT_TRUE(ShowsPicture(dlg.list()->topLevelItem(0)->icon(0)));
        for (UINT cmd : {UINT(ID_LIST_ADD), UINT(ID_LIST_CHANGE), UINT(ID_LIST_DELETE), UINT(ID_LIST_UP),
                         UINT(ID_LIST_DOWN), UINT(ID_ACTION_LEFT), UINT(ID_ACTION_RIGHT), UINT(ID_ACTION_CHECK_MENU)})
            EXPECT_TRUE(ShowsPicture(qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(int(cmd)))->icon())) << cmd;
        picture(dlg.m_hWnd, QStringLiteral("menu_actions"));
    });
    run([&](CMenuActionsDlg& dlg) {
        // Read back from the book in its order, with its levels.
        const QStringList rows = dlg.MenuText().split(QLatin1Char('|'));
        // MenuText joins the rows with '|', each starting with its level and name. Levels are
        // written from 1 here, so the leftmost rows show 1 and "Баланс", moved right once, shows
        // 2.
        ASSERT_EQ(rows.size(), 3);
        EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1:Касса:")));
        EXPECT_TRUE(rows[1].startsWith(QStringLiteral("1:Отчеты:")));
        EXPECT_TRUE(rows[2].startsWith(QStringLiteral("2:Баланс:")));
        // Level 0 cannot go further left.
        dlg.list()->setCurrentItem(dlg.list()->topLevelItem(0));
        dlg.UpdateButtons();
        EXPECT_FALSE(dlg.GetDlgItem(ID_ACTION_LEFT)->IsWindowEnabled());
        // Deleting the first of several rows leaves no row selected.
        m_answers = {IDOK};
        dlg.OnDelete();
        EXPECT_EQ(dlg.list()->topLevelItemCount(), 2);
        EXPECT_TRUE(dlg.list()->selectedItems().isEmpty());
    });
    // One action's browse button shows its picture.
    CMenuActionItemDialog item;
    whileModal([&] {
        auto* browse = qobject_cast<QPushButton*>(item.GetDlgItemWidget(IDC_MENU_ACTION_BROWSE));
        ASSERT_TRUE(browse);
        EXPECT_TRUE(ShowsPicture(browse->icon()));
        item.EndDialog(IDCANCEL);
    });
    item.DoModal();
    // Counts the stored rows by a query of its own, past the dialog: three were added and one
    // deleted, so two must be left in the book.
    struct Count : DBC_MENU_ACTIONS {
        int n = 0;
        void OnRow(MENU_ACTION_INFO&) override { ++n; }
    } count;
    ASSERT_TRUE(count.QueryAll());
    EXPECT_EQ(count.n, 2);
}

TEST_F(AdminDialogs, OwnCompanyIsChosenFromTheVisibleOnes)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CMyCompanyDialog dlg;
    dlg.m_id = -1; // not among them: nothing selected, OK disabled
    whileModal([&] {
        QTreeWidget* list = dlg.list();
        ASSERT_GE(list->topLevelItemCount(), 1);
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        list->setCurrentItem(list->topLevelItem(0));
        EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_TRUE(ShowsPicture(list->topLevelItem(0)->icon(0)));
        // The mask drops the vertical flags, so the check holds whatever vertical alignment the
        // item has.
        EXPECT_EQ(list->topLevelItem(0)->textAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        picture(dlg.m_hWnd, QStringLiteral("my_company"));
        dlg.OnOK();
    });
    // DoModal runs the callback above, whose OnOK ends the loop with IDOK and puts the chosen
    // row's id in place of the -1.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_GT(dlg.m_id, 0);
}

// An administrator's own company, chosen with the command of the tool bar's company link, is the
// book's: the next open starts from it.
TEST_F(AdminDialogs, AnAdministratorsOwnCompanyIsKeptByTheBook)
{
    RegisterAdminCommands();
    ASSERT_TRUE(Start({DemoUdl()}));
    const long other = SHORT_AGENT_INFO::DB_CreateNew(0, 5, QStringLiteral("Вторая фирма"), GUID_NULL);
    ASSERT_GT(other, 0);
    // Without this the later checks could pass though the command had changed nothing.
    ASSERT_NE(extGetMyCompanyID(), other);
    whileModal([&] {
        // The command creates the dialog itself, so its object is recovered from the active modal
        // widget; the cast gives null if some other dialog is open.
        auto* dlg = dynamic_cast<CMyCompanyDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_TRUE(dlg);
        QTreeWidget* list = dlg->list();
        // Rows are matched by the agent id kept in the first column's user data, which does not
        // depend on their order or names.
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            if (list->topLevelItem(k)->data(0, Qt::UserRole).toInt() == other)
                list->setCurrentItem(list->topLevelItem(k));
        dlg->OnOK();
    });
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_MY_COMPANY);
    EXPECT_EQ(extGetMyCompanyID(), other);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
    // The session is closed and the book opened again so that the company is read from the book
    // and not from what the first session still held in memory.
    Stop();
    m_messages.clear();
    ASSERT_TRUE(Start({DemoUdl()}));
    EXPECT_EQ(extGetMyCompanyID(), other);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

// The administrator gives the book its first user through the users dialog; that user then logs on
// and administers the book. Passwords that differ are refused and make nobody.
TEST_F(AdminDialogs, UsersDialogMakesTheBooksFirstUser)
{
    // The program's areas register their commands as it starts; the menus reach the dialog
    // through the main window, the project window's menu too.
    RegisterAdminCommands();
    ASSERT_TRUE(Start({DemoUdl()}));
    // A book without users opens with administrator rights, which is what lets its first user be
    // made here.
    ASSERT_TRUE(extIsAdminMode());
    // Finds a button by the control id stored as a property on the widget, since the dialog is
    // reached here as a plain QWidget.
    const auto button = [](QWidget* dialog, int id) -> QPushButton* {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->property("zemCtrlId").toInt() == id)
                return b;
        return nullptr;
    };
    const auto fillCard = [](const char* name, const char* password, const char* again) {
        auto* card = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(card, nullptr);
        qobject_cast<QLineEdit*>(card->GetDlgItemWidget(IDC_USER_NAME))->setText(QString::fromUtf8(name));
        qobject_cast<QLineEdit*>(card->GetDlgItemWidget(IDC_USER_PASSWORD))->setText(QString::fromUtf8(password));
        qobject_cast<QLineEdit*>(card->GetDlgItemWidget(IDC_USER_CONFIRM))->setText(QString::fromUtf8(again));
        card->OnOK();
        // A refused card is still open, and the click that opened it would not return until its
        // modal loop is ended.
        if (card->widget()->isVisible()) // refused: the user gives up
            card->EndDialog(IDCANCEL);
    };
    QStringList listed;
    whileModal([&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->topLevelItemCount(), 0);
        ASSERT_NE(button(dialog, ID_LIST_ADD), nullptr);
        // The callback for the nested card is set before the click, because the click blocks until
        // the card closes.
        whileModal([&] { fillCard("anna", "anna-pass", "anna-typo"); });
        button(dialog, ID_LIST_ADD)->click();
        EXPECT_EQ(list->topLevelItemCount(), 0);
        whileModal([&] { fillCard("anna", "anna-pass", "anna-pass"); });
        button(dialog, ID_LIST_ADD)->click();
        // The names are copied out while the dialog is open, as the check runs after it has
        // closed.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(0);
        qobject_cast<QDialog*>(dialog)->reject();
    });
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_USERS_DIALOG, 0);
    EXPECT_EQ(listed, QStringList{QStringLiteral("anna")});
    // Exactly one message is expected for the whole session: the mismatched passwords give it and
    // the accepted card adds none.
    EXPECT_EQ(m_messages, QStringList{AfxLoadString(IDS_USER_PASSWORDS_DIFFER)}) << qPrintable(m_messages.join("\n"));
    Stop();

    m_messages.clear();
    ASSERT_TRUE(StartAs(DemoUdl(), QStringLiteral("anna"))) << qPrintable(m_messages.join("\n"));
    EXPECT_EQ(extGetIDataSource()->UserName, QStringLiteral("anna")) << qPrintable(m_messages.join("\n"));
    // No rights were granted to anna explicitly; the book's first user administers it all the
    // same.
    EXPECT_TRUE(extIsAdminMode());
    // The status bar names the user who logged on.
    EXPECT_EQ(extGetMainFrame()->m_paneDatabase->text(), QStringLiteral("demo \u2014 anna (администратор)"));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join("\n"));
}

} // namespace
