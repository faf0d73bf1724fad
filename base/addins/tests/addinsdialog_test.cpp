// The add-ins dialog and the about box's list with real add-ins (pictures/addins.png for a look).

#include "addintest.h"

#include "base/addins/addinsdialog.h"
#include "base/addins/aboutbox.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/modal.h"
#include "platform/ui/tests/modal.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Runs the add-ins fixture with the interface loaded and no user at the screen: message boxes are
// answered by a hook, and their texts are kept in order so that a test can compare the whole
// sequence at its end.
class AddInsDialogTest : public AddInsTest {
protected:
    void SetUp() override
    {
        AddInsTest::SetUp();
        ASSERT_TRUE(LoadUiLibraries("rus"));
        // IDOK is the answer to questions as well as notices, so the question before a removal
        // counts as agreed.
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_shown << text;
            return IDOK;
        });
    }

    QStringList m_shown;
};

QPushButton* button(CWnd& dlg, int id)
{
    return qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(id));
}

// Clicks "add" and picks the file in the file dialog that it opens.
void addThroughFileDialog(CWnd& dlg, const QString& path)
{
    // The callback is set up before the click because the click opens a modal dialog and returns
    // only when that has closed.
    whileModal([path] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(files, nullptr);
        // The dialog leaves its name box alone while the box has the focus.
        if (QWidget* focused = files->focusWidget())
            focused->clearFocus();
        files->selectFile(path);
        // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // cast changes only the access.
        static_cast<QDialog*>(files)->accept(); // the file dialog's own accept, checks included
    });
    button(dlg, IDC_ADDINS_ADD)->click();
}

QStringList names(QTreeWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result << list->topLevelItem(i)->text(0);
    return result;
}

} // namespace

TEST_F(AddInsDialogTest, ListsAddsAndRemovesAddIns)
{
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('A')), ADDIN_REGISTERED);
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('B')), ADDIN_REGISTERED);

    CAddInsDialog dlg;
    QString calls;
    whileModal([&] {
        QTreeWidget* list = dlg.List();
        ASSERT_NE(list, nullptr);
        // Rows follow the order of registration, and each add-in's "name|description" text is
        // split at the bar into the two columns.
        EXPECT_EQ(names(list), (QStringList{QStringLiteral("Банк-клиент"), QStringLiteral("Склад")}));
        EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Остатки товаров по местам хранения"));
        EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Описание"));
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
        EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
        EXPECT_TRUE(button(dlg, IDC_ADDINS_REMOVE)->isEnabled());
        SavePicture(dlg.m_hWnd, QStringLiteral("addins"));

        // Clearing the selection leaves the current item in place, so the buttons must follow the
        // selection and not the current row.
        list->clearSelection();
        EXPECT_FALSE(button(dlg, IDC_ADDINS_REMOVE)->isEnabled());
        EXPECT_FALSE(button(dlg, IDC_ADDINS_PROPERTIES)->isEnabled());

        addThroughFileDialog(dlg, TestAddInPath('A')); // listed already
        addThroughFileDialog(dlg, TestAddInPath('C')); // flags of another program
        addThroughFileDialog(dlg, TestAddInPath('D')); // its own registration fails
        // None of the three refusals may add a row; their messages are compared after the dialog
        // has ended.
        EXPECT_EQ(names(list).size(), 2);

        list->setCurrentItem(list->topLevelItem(0));
        list->topLevelItem(0)->setSelected(true);
        button(dlg, IDC_ADDINS_REMOVE)->click(); // asks, then removes A
        EXPECT_EQ(names(list), QStringList{QStringLiteral("Склад")});
        // B moves up from row 1 to row 0 and takes over the selection.
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());

        // A again: listed last and selected; B asks to end the dialog, and the add-ins hear it.
        addThroughFileDialog(dlg, TestAddInPath('A'));
        EXPECT_EQ(names(list), (QStringList{QStringLiteral("Склад"), QStringLiteral("Банк-клиент")}));
        EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
        // Index 0 is B by now, since A was removed and then listed again behind it.
        calls = Calls(0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCLOSE);
    // Three refusals, then the question before the removal; adding A again succeeds and shows
    // nothing.
    EXPECT_EQ(m_shown, (QStringList{QStringLiteral("Расширение уже зарегистрировано."),
                                    QStringLiteral("Выбранное расширение предназначено для другого\n"
                                                   " приложения или для другого варианта базы данных."),
                                    QStringLiteral("Ошибка регистрации OLE-сервера для расширения"),
                                    QStringLiteral("Вы действительно хотите удалить расширение?")}));
    // B is first asked through member 18 and then receives DoCommand (member 16) with
    // ADDIN_CMD_AFTER_REGISTER, 56100. Only the end is compared, so earlier calls do not matter.
    EXPECT_TRUE(calls.endsWith(QStringLiteral("18();16(56100);"))) << calls.toStdString();
}

TEST_F(AddInsDialogTest, AboutBoxListsTheManagersAddInsLastFirst)
{
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('A')), ADDIN_REGISTERED);
    ASSERT_EQ(manager().RegisterAddIn(TestAddInPath('B')), ADDIN_REGISTERED);
    CAboutBox box;
    whileModal([&] {
        ASSERT_NE(box.m_list, nullptr);
        // Registered as A, B, the add-ins appear here as B, A, the reverse of the add-ins dialog.
        EXPECT_EQ(names(box.m_list), (QStringList{QStringLiteral("Склад"), QStringLiteral("Банк-клиент")}));
        box.EndDialog(IDOK);
    });
    EXPECT_EQ(box.DoModal(), IDOK);
}
