// The sheet frame: its bars and menus in both modes, the page tab commands, the formula bar
// that shows and edits the current cell, and scripts' popup menus.
#include "sheets/formulabar.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetmanager.h"
#include "sheets/sheetview.h"
#include "sheets/tests/sheetfixture.h"

#include "base/ui/appdata.h"
#include "platform/com/comptr.h"
#include "platform/core/bstr.h"
#include "platform/com/typeinfo.h"
#include "platform/script/value.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/modal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <vector>

TEST_F(SheetFrameTest, ModesSwitchBarsAndMenus)
{
    Open();
    EXPECT_FALSE(m_frame->RunBar()->isHidden());
    EXPECT_TRUE(m_frame->FormulaBar()->isHidden());
    EXPECT_TRUE(m_frame->EditBar()->isHidden());
    // With the designer at hand the run menu reaches the book's requery (a program without it
    // has the File menu alone).
    EXPECT_EQ(MenuTitles().size(), 2);
    QAction* requery = nullptr;
    for (QAction* a : m_frame->mainWindow()->menuBar()->findChildren<QAction*>())
        if (AfxActionId(a) == ID_SHEET_REQUERY)
            requery = a;
    EXPECT_NE(requery, nullptr);

    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    EXPECT_TRUE(m_frame->RunBar()->isHidden());
    EXPECT_FALSE(m_frame->EditZoomBar()->isHidden());
    EXPECT_FALSE(m_frame->FormulaBar()->isHidden());
    EXPECT_FALSE(m_frame->EditBar()->isHidden());
    EXPECT_EQ(MenuTitles().size(), 7);
    QApplication::processEvents();
    const QImage picture = m_frame->m_hWnd->grab().toImage();
    picture.save(Path(QStringLiteral("designer.png")));
    if (qEnvironmentVariableIsSet("ZEMVIK_SHEET_PICTURE"))
        picture.save(qEnvironmentVariable("ZEMVIK_SHEET_PICTURE") + QStringLiteral(".designer.png"));

    // A bar's command hides and shows it.
    EXPECT_TRUE(Enabled(59403));
    m_frame->SendMessage(WM_COMMAND, 59403, 0);
    EXPECT_TRUE(m_frame->FormulaBar()->isHidden());
    m_frame->SendMessage(WM_COMMAND, 59403, 0);
    EXPECT_FALSE(m_frame->FormulaBar()->isHidden());

    // The menu's Run leaves the designer.
    m_frame->SendMessage(WM_COMMAND, ID_SHEET_LEAVE_EDIT, 0);
    EXPECT_FALSE(m_book->m_bEditMode);
    EXPECT_FALSE(m_frame->RunBar()->isHidden());
    EXPECT_TRUE(m_frame->FormulaBar()->isHidden());
    EXPECT_EQ(MenuTitles().size(), 2);

    extGetAppData()->m_bDesignMode = false;
    m_frame->SendMessage(WM_COMMAND, ID_SHEET_ENTER_EDIT, 0);
    EXPECT_FALSE(m_book->m_bEditMode);
    m_frame->SetModeLayout(false);
    EXPECT_EQ(MenuTitles().size(), 1);
}

// The book's own commands are offered in both modes; the designer saves a changed book to its
// file, and "save as" writes a copy while the book keeps its own file.
TEST_F(SheetFrameTest, BookCommandsAreOfferedAndSaveWritesTheFile)
{
    Open();
    const struct {
        UINT id;
        bool edit;
        bool modified;
        bool on;
    } cases[] = {
        {ID_SHEET_ENTER_EDIT, false, false, true}, {ID_FILE_SAVE, false, false, false},
        {ID_SHEET_LEAVE_EDIT, true, false, true},  {ID_SHEET_RECALC, true, false, true},
        {ID_SHEET_HEADINGS, true, false, true},    {ID_SHEET_REQUERY, true, false, false},
        {ID_FILE_SAVE, true, false, false},        {ID_FILE_SAVE, true, true, true},
        {ID_FILE_SAVE_AS, true, false, true},      {ID_EDIT_FIND, true, false, true},
    };
    for (const auto& c : cases) {
        if (c.edit != m_book->m_bEditMode)
            m_book->RunCommand(c.edit ? ID_SHEET_ENTER_EDIT : ID_SHEET_LEAVE_EDIT);
        m_book->SetModifiedFlag(c.modified);
        EXPECT_EQ(Enabled(c.id), c.on) << c.id << " edit " << c.edit << " modified " << c.modified;
    }

    const auto firstCell = [](const QString& path) {
        auto* book = new CSheetDoc;
        QString text = QStringLiteral("<unreadable>");
        if (book->OnOpenDocument(path)) {
            const CSheetPage* page = book->GetCurrentPage();
            const CCell6* cell = page ? page->GetCell(0, 0) : nullptr;
            text = cell ? cell->GetText() : QString();
        }
        book->DeleteContents();
        book->ExternalRelease();
        return text;
    };
    const QString own = m_book->GetPathName();
    CSheetPage* page = m_book->GetCurrentPage();
    page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("сохранено"));
    m_book->SetModifiedFlag(TRUE);
    m_frame->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    EXPECT_FALSE(m_book->IsModified());
    EXPECT_EQ(firstCell(own), QStringLiteral("сохранено"));

    const QString copy = Path(QStringLiteral("copy.zsh"));
    page->GetCell(0, 0)->SetText(QStringLiteral("копия"));
    whileModal([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(copy);
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept takes the name
    });
    m_frame->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    EXPECT_EQ(firstCell(copy), QStringLiteral("копия"));
    EXPECT_EQ(firstCell(own), QStringLiteral("сохранено"));
    EXPECT_EQ(m_book->GetPathName(), own);
}

// The run bar's save button stays hidden until the script lets the running book be modified.
TEST_F(SheetFrameTest, EnableButtonsFourShowsTheSaveButton)
{
    Open();
    const auto saveShown = [&] {
        for (QAction* a : m_frame->RunBar()->actions())
            if (AfxActionId(a) == ID_FILE_SAVE)
                return a->isVisible();
        return false;
    };
    EXPECT_FALSE(saveShown());
    ASSERT_EQ(m_book->CalcExpression(QStringLiteral("ShtBook.EnableButtons 1")), S_OK);
    EXPECT_FALSE(saveShown());
    ASSERT_EQ(m_book->CalcExpression(QStringLiteral("ShtBook.EnableButtons 4")), S_OK);
    EXPECT_TRUE(saveShown());
}

// A running book hears when its window is activated or left; the designer's window does not
// run the script.
TEST_F(SheetFrameTest, WindowActivationFiresOnActivateInRunMode)
{
    Open(QStringLiteral("Dim Heard\r\nSub ShtBook_OnActivate()\r\n  Heard = Heard & \"a\"\r\nEnd Sub\r\n"));
    const auto heard = [&] {
        COleVariant value;
        EXPECT_EQ(m_book->CalcFormula(QStringLiteral("Heard"), value), S_OK);
        return vbs::toStr(value);
    };
    const QString atOpen = heard();
    const auto send = [&](QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(m_frame->m_hWnd, &event);
    };
    send(QEvent::WindowActivate);
    send(QEvent::WindowDeactivate);
    EXPECT_EQ(heard(), atOpen + QStringLiteral("aa"));
}

TEST_F(SheetFrameTest, TabCommandsAddHideAndRemovePages)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    // With one visible tab hiding and removing are off.
    EXPECT_FALSE(Enabled(34030));
    EXPECT_FALSE(Enabled(34032));
    m_frame->SendMessage(WM_COMMAND, 34031, 0);
    m_frame->SendMessage(WM_COMMAND, 34031, 0);
    ASSERT_EQ(m_book->m_pages.size(), 3u);
    EXPECT_EQ(m_book->m_pages[2]->m_strCaption, m_book->PageCaption(3));
    EXPECT_EQ(m_frame->Tabs()->count(), 3);
    EXPECT_TRUE(Enabled(34032));

    m_book->SetCurrentPage(1);
    m_frame->SendMessage(WM_COMMAND, 34030, 0);
    EXPECT_FALSE(m_book->m_pages[1]->m_nFlags & CSheetPage::kFlagVisible);
    EXPECT_EQ(m_frame->VisibleTabCount(), 2);
    EXPECT_NE(m_book->m_nCurrentPage, 1);

    // A name of more than 50 characters is refused and the dialog stays for another.
    const QString fifty(50, u'я');
    whileModal([&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(fifty + u'!');
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(m_messages.size(), 1);
        dialog->setTextValue(fifty);
        dialog->accept();
    });
    m_frame->SendMessage(WM_COMMAND, 34057, 0);
    EXPECT_EQ(m_book->GetCurrentPage()->m_strCaption, fifty);
}

TEST_F(SheetFrameTest, FormulaBarShowsAndWritesTheCurrentCell)
{
    Open(QStringLiteral("Dim Changed\r\nSub Sheet1_OnCellChanged(Row, Column)\r\n"
                        "  Changed = Changed & Row & \",\" & Column & \";\"\r\nEnd Sub\r\n"));
    CSheetPage* page = m_book->GetCurrentPage();
    CFormulaBar* bar = m_frame->FormulaBar();
    page->GetCellGrow(QPoint(1, 2))->SetEditText(QStringLiteral("=B1*2"), page);
    m_view->MoveCurrentCell(1, 2);
    bar->OnIdleUpdate();
    EXPECT_EQ(bar->NameEdit()->text(), QStringLiteral("B3"));
    EXPECT_EQ(bar->FormulaEdit()->text(), QStringLiteral("=B1*2"));

    // Enter writes the text as input: a number is parsed; in run mode the script hears of it.
    bar->FormulaEdit()->selectAll();
    QTest::keyClicks(bar->FormulaEdit(), QStringLiteral("1234.5"));
    QTest::keyClick(bar->FormulaEdit(), Qt::Key_Return);
    ASSERT_NE(page->GetCell(1, 2), nullptr);
    EXPECT_NE(page->GetCell(1, 2)->m_value.vt, VT_BSTR);
    EXPECT_TRUE(page->GetCell(1, 2)->m_strFormula.isEmpty());
    COleVariant changed;
    ASSERT_EQ(m_book->CalcFormula(QStringLiteral("Changed"), changed), S_OK);
    EXPECT_EQ(BstrToQString(changed.bstrVal), QStringLiteral("3,2;"));

    // Esc restores the cell's own text and writes it again.
    const QString shown = page->GetCell(1, 2)->GetText();
    bar->FormulaEdit()->setText(QStringLiteral("abc"));
    QTest::keyClick(bar->FormulaEdit(), Qt::Key_Escape);
    EXPECT_EQ(page->GetCell(1, 2)->GetText(), shown);

    // An empty text clears an existing cell and makes none elsewhere.
    m_view->MoveCurrentCell(4, 4);
    bar->OnIdleUpdate();
    QTest::keyClick(bar->FormulaEdit(), Qt::Key_Return);
    EXPECT_EQ(page->GetCell(4, 4), nullptr);

    // The name edit moves the current cell; a bad name says so and moves nothing.
    bar->NameEdit()->setText(QStringLiteral("c5"));
    QTest::keyClick(bar->NameEdit(), Qt::Key_Return);
    EXPECT_EQ(QPoint(page->m_nCurColumn, page->m_nCurRow), QPoint(2, 4));
    bar->NameEdit()->setText(QStringLiteral("ABC1"));
    QTest::keyClick(bar->NameEdit(), Qt::Key_Return);
    EXPECT_EQ(QPoint(page->m_nCurColumn, page->m_nCurRow), QPoint(2, 4));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], AfxLoadString(IDS_SHEET_BAD_CELL));

    // Losing the focus writes the formula edit's text into the cell current then (in the
    // designer, where the book can be modified).
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    m_book->SetModifiedFlag(FALSE);
    bar->FormulaEdit()->setText(QStringLiteral("итог"));
    FormulaBarNotify lost{FBN_KILLFOCUS, ID_FORMULA_TEXT, bar->FormulaEdit()->text()};
    m_view->OnFormulaBarNotify(lost);
    EXPECT_EQ(page->GetCell(2, 4)->GetText(), QStringLiteral("итог"));
    EXPECT_TRUE(m_book->IsModified());
}

TEST_F(SheetFrameTest, FormulaBarLeftWithItsTextUnchangedWritesNothing)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetPage* page = m_book->GetCurrentPage();
    CFormulaBar* bar = m_frame->FormulaBar();
    // The bar shows display forms: grouped money, and nothing for a zero amount.
    page->GetCellGrow(QPoint(0, 0))->m_value = COleVariant(COleCurrency(1234, 5000));
    page->GetCellGrow(QPoint(1, 0))->m_value = COleVariant(COleCurrency(0, 0));
    const auto leave = [&] {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(bar->FormulaEdit(), &out);
    };
    for (int column : {0, 1}) {
        const COleVariant before = page->GetCell(column, 0)->m_value;
        m_view->MoveCurrentCell(column, 0);
        bar->OnIdleUpdate();
        m_book->SetModifiedFlag(FALSE);
        leave();
        ASSERT_NE(page->GetCell(column, 0), nullptr) << column;
        EXPECT_EQ(page->GetCell(column, 0)->m_value, before) << column;
        EXPECT_FALSE(m_book->IsModified()) << column;
    }
    // Typed text is written when the edit is left, and only then.
    bar->FormulaEdit()->selectAll();
    QTest::keyClicks(bar->FormulaEdit(), QStringLiteral("7"));
    leave();
    EXPECT_FALSE(page->GetCell(1, 0)->m_value == COleVariant(COleCurrency(0, 0)));
    EXPECT_TRUE(m_book->IsModified());
    bar->OnIdleUpdate();
    m_book->SetModifiedFlag(FALSE);
    leave();
    EXPECT_FALSE(m_book->IsModified());
}

// Enter or Esc in the formula edit without typing leaves a number a number and the book
// unmodified; a typed text is written once, marks the book and goes with one Undo.
TEST_F(SheetFrameTest, FormulaBarKeysWriteOnlyTypedTextAsOneUndoStep)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetPage* page = m_book->GetCurrentPage();
    CFormulaBar* bar = m_frame->FormulaBar();
    const COleVariant money(COleCurrency(1234, 5000));
    page->GetCellGrow(QPoint(0, 0))->m_value = money;
    m_view->MoveCurrentCell(0, 0);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        bar->OnIdleUpdate();
        m_book->SetModifiedFlag(FALSE);
        bar->FormulaEdit()->setFocus();
        QTest::keyClick(bar->FormulaEdit(), key);
        EXPECT_EQ(page->GetCell(0, 0)->m_value, money) << key;
        EXPECT_FALSE(m_book->IsModified()) << key;
        EXPECT_FALSE(m_book->m_undo.CanUndo()) << key;
    }

    bar->OnIdleUpdate();
    bar->FormulaEdit()->setFocus();
    bar->FormulaEdit()->selectAll();
    QTest::keyClicks(bar->FormulaEdit(), QStringLiteral("77"));
    QTest::keyClick(bar->FormulaEdit(), Qt::Key_Return);
    EXPECT_EQ(page->GetCell(0, 0)->GetText(), QStringLiteral("77"));
    EXPECT_TRUE(m_book->IsModified());
    EXPECT_EQ(m_book->m_undo.UndoCount(), 1u);
    QTest::keyClick(m_view->Widget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page->GetCell(0, 0)->m_value, money);
}

TEST(SheetCellNames, ParseLettersAndDigits)
{
    struct Case {
        const char* name;
        bool valid;
        QPoint cell;
    } cases[] = {
        {"a1", true, {0, 0}},      {"A1", true, {0, 0}},
        {"A1x", true, {0, 0}},     {"b3", true, {1, 2}},
        {"A0", true, {0, -1}},     {"AA1", true, {26, 0}},
        {"CV100", true, {99, 99}}, {"A", false, {}},
        {"1A", false, {}},         {"ABC1", false, {}},
        {"CW1", false, {}},        {"A101", false, {}},
        {"", false, {}},           {"A000000000000000001", false, {}},
    };
    for (const Case& c : cases) {
        QPoint cell(-7, -7);
        EXPECT_EQ(CSheetView::ParseCellName(QString::fromLatin1(c.name), 100, 100, cell), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(cell, c.cell) << c.name;
        }
    }
}

TEST_F(SheetFrameTest, ScriptPopupMenusTellTheChoice)
{
    Open(QStringLiteral(
        "Dim Chosen\r\nSub ShtBook_OnPopup(Command)\r\n  Chosen = Chosen & Command & \";\"\r\nEnd Sub\r\n"));
    // The popup is modal: a watch picks its second item once it is up (and closes a popup still
    // open after a minute, which only a hang leaves).
    auto* watch = new QTimer(qApp);
    watch->setInterval(10);
    QObject::connect(watch, &QTimer::timeout, watch, [watch] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        watch->stop();
        watch->deleteLater();
        const auto actions = menu->actions();
        if (actions.size() > 1)
            menu->setActiveAction(actions[1]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    watch->start();
    QTimer::singleShot(60000, watch, [watch] {
        watch->deleteLater();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    ASSERT_EQ(m_book->CalcExpression(QStringLiteral("ShtBook.ShowPopup \"1:Первый:1|1:Второй:2\", 10, 10")), S_OK);
    QApplication::processEvents();
    COleVariant chosen;
    ASSERT_EQ(m_book->CalcFormula(QStringLiteral("Chosen"), chosen), S_OK);
    EXPECT_EQ(BstrToQString(chosen.bstrVal), QStringLiteral("2;"));

    // An empty menu is an error of the sheet objects.
    ASSERT_EQ(m_book->CalcExpression(
                  QStringLiteral("On Error Resume Next\r\nShtBook.ShowPopup \"\"\r\nChosen = Err.Number")),
              S_OK);
    ASSERT_EQ(m_book->CalcFormula(QStringLiteral("Chosen"), chosen), S_OK);
    COleVariant number = chosen;
    ASSERT_EQ(VariantChangeType(&number, &number, 0, VT_I4), S_OK);
    EXPECT_EQ(number.lVal, 10205);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(SheetFrameTest, BookMembersRunTheFrameCommandsAndButtonTags)
{
    Open(QStringLiteral("Dim Log\r\nSub ShtBook_BeforePrint()\r\n  Log = Log & \"before;\"\r\nEnd Sub\r\n"
                        "Sub ShtBook_AfterPrint()\r\n  Log = Log & \"after;\"\r\nEnd Sub\r\n"));
    const auto log = [&] {
        COleVariant value;
        return SUCCEEDED(m_book->CalcFormula(QStringLiteral("Log"), value)) ? vbs::toStr(value)
                                                                            : QStringLiteral("<failed>");
    };
    CSheetPage* page = m_book->GetCurrentPage();
    page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("один"));
    const auto firstRow = [&] {
        QStringList texts;
        for (int c = 0; c < 3; ++c)
            texts << (page->GetCell(c, 0) ? page->GetCell(c, 0)->GetText() : QString());
        return texts.join(u'|');
    };

    // The clipboard members are done when they return: nothing is processed in between.
    const struct {
        int column;
        const char* statement;
        const char* row;
    } edits[] = {
        {0, "ShtBook.Copy", "один||"},
        {1, "ShtBook.Paste", "один|один|"},
        {1, "ShtBook.Cut", "один||"},
        {2, "ShtBook.Paste", "один||один"},
    };
    for (const auto& e : edits) {
        page->SelectBlock(QRect(e.column, 0, 1, 1));
        ASSERT_EQ(m_book->CalcExpression(QString::fromUtf8(e.statement)), S_OK) << e.statement;
        EXPECT_EQ(firstRow(), QString::fromUtf8(e.row)) << e.statement;
    }

    // The print members post their command: its dialog opens once the script has returned. The
    // frame takes part in the modal bracket as the program's windows do.
    AfxGetEnableMap().Add(m_frame->m_hWnd);
    struct Print {
        const char* statement;
        const char* dialog;
    };
    std::vector<Print> prints{
        {"ShtBook.Print True", "QPrintDialog"},
    };
    // Printing without the dialog goes to the default printer; where there is none the print
    // dialog lets the user choose. Tried only there, so that no test ever prints on paper.
    if (QPrinterInfo::defaultPrinter().isNull())
        prints.push_back({"ShtBook.Print", "QPrintDialog"});
    for (const Print& p : prints) {
        ASSERT_EQ(m_book->CalcExpression(QStringLiteral("Log = Empty\n") + QString::fromUtf8(p.statement)), S_OK)
            << p.statement;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << p.statement;
        QString shown;
        bool enabled = false; // the user can answer it: the modal bracket leaves it enabled
        QTimer::singleShot(0, [&shown, &enabled] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = QString::fromUtf8(dialog->metaObject()->className());
                enabled = dialog->isEnabled();
                dialog->reject();
            }
        });
        QApplication::processEvents();
        EXPECT_EQ(shown, QString::fromUtf8(p.dialog)) << p.statement;
        EXPECT_TRUE(enabled) << p.statement;
    }
    AfxGetEnableMap().Remove(m_frame->m_hWnd);
    // The print dialog cancelled: nothing printed, no print event, no message.
    EXPECT_EQ(log(), QString());
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();

    // A button's tag runs in run mode, found by the button's command id (4000 + its number).
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    for (const char* tag : {"Log = \"tagged\"", "", "Err.Raise 5"}) {
        CUserButton b = m_book->m_buttonBar.AddButton(QStringLiteral("Кнопка"));
        b.tag = QString::fromUtf8(tag);
        m_book->m_buttonBar.ChangeButton(b);
    }
    m_book->RunCommand(ID_SHEET_LEAVE_EDIT);
    QApplication::processEvents(); // the script's restart
    const struct {
        const char* statement;
        const char* log;
        const char* errorSource;
    } tags[] = {
        {"ShtBook.ExecBarTag 4000", "tagged", ""},
        {"Log = Empty\nShtBook.ExecBarTag 4001", "", ""}, // an empty tag
        {"ShtBook.ExecBarTag 0", "", ""}, // no button has that id
        {"ShtBook.ExecBarTag 4002", "", "ExecBarTag: command=4002 source=\"Err.Raise 5\""},
    };
    for (const auto& t : tags) {
        m_errorSources.clear();
        m_book->CalcExpression(QString::fromUtf8(t.statement));
        EXPECT_EQ(log(), QString::fromUtf8(t.log)) << t.statement;
        EXPECT_EQ(m_errorSources.value(0), QString::fromUtf8(t.errorSource)) << t.statement;
    }

    // Without a frame the frame's commands do nothing.
    NewBook();
    ASSERT_TRUE(Run(QStringLiteral("ShtBook.Copy\nShtBook.Paste\nShtBook.Cut\nShtBook.Preview\nShtBook.Print True")));
    QTimer::singleShot(0, [] { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); });
    QApplication::processEvents();
}

// The preview is a window of its own beside the book: it tells its pages in the book's frame, and
// its Print closes it and prints through that frame.
TEST_F(SheetFrameTest, PreviewTellsItsPagesInTheFrameAndPrintsThroughIt)
{
    Open();
    AfxGetEnableMap().Add(m_frame->m_hWnd);
    ASSERT_EQ(m_book->CalcExpression(QStringLiteral("ShtBook.Preview")), S_OK);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The preview's own window: the book's frame holds it too, as its owner.
    QPointer<QWidget> window;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = w->findChild<QPrintPreviewWidget*>(); preview && preview->window() == w && w->isVisible())
            window = w;
    ASSERT_FALSE(window.isNull());
    EXPECT_NE(window.data(), m_frame->m_hWnd->window());
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("Страница 1"));

    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = QString::fromUtf8(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    QAction* print = window->findChild<QAction*>(QStringLiteral("preview58116"));
    ASSERT_NE(print, nullptr);
    print->trigger();
    EXPECT_EQ(shown, QStringLiteral("QPrintDialog"));
    // The window is closed at once and goes at the next turn of the loop.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.isNull(); }, 60000));
    AfxGetEnableMap().Remove(m_frame->m_hWnd);
}

namespace {

// A module's own book and view, as one that derives its report sheets registers them.
class DerivedBook : public CSheetDoc {
    DECLARE_DYNCREATE(DerivedBook)
};
IMPLEMENT_DYNCREATE(DerivedBook, CSheetDoc)

class DerivedView : public CSheetView {
    DECLARE_DYNCREATE(DerivedView)
};
IMPLEMENT_DYNCREATE(DerivedView, CSheetView)

} // namespace

// CreateTemplate2 names the classes of the books and views the manager opens, once, until
// Cleanup; the library's own are used otherwise. Classes of another kind are refused.
TEST_F(SheetFrameTest, DerivedBooksAndViewsOpenThroughTheirTemplate)
{
    m_manager.Initialize();
    m_manager.Initialize(); // harmless
    EXPECT_FALSE(m_manager.CreateTemplate2(RUNTIME_CLASS(CSheetView), RUNTIME_CLASS(DerivedView)));
    ASSERT_TRUE(m_manager.CreateTemplate2(RUNTIME_CLASS(DerivedBook), RUNTIME_CLASS(DerivedView)));
    EXPECT_FALSE(m_manager.CreateTemplate2(RUNTIME_CLASS(CSheetDoc), RUNTIME_CLASS(CSheetView)));
    auto* book = dynamic_cast<CSheetDoc*>(m_manager.OpenSheet(QString(), 1, 0));
    ASSERT_NE(book, nullptr);
    EXPECT_NE(dynamic_cast<DerivedBook*>(book), nullptr);
    ASSERT_NE(book->GetSheetFrame(), nullptr);
    EXPECT_NE(dynamic_cast<DerivedView*>(book->GetSheetFrame()->View()), nullptr);
    EXPECT_TRUE(book->m_bEditMode);

    m_manager.Cleanup();
    EXPECT_FALSE(m_manager.HasTemplate());
    book = dynamic_cast<CSheetDoc*>(m_manager.OpenSheet(QString(), 1, 0));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(dynamic_cast<DerivedBook*>(book), nullptr);
    EXPECT_EQ(dynamic_cast<DerivedView*>(book->GetSheetFrame()->View()), nullptr);
}

// The library's types are among the program's libraries once cached, for the object browser.
TEST_F(SheetFrameTest, ForceCacheTypeLibListsTheLibrary)
{
    const auto listed = [] {
        for (const ComPtr<ITypeLib>& lib : LoadedTypeLibs()) {
            BSTR name = nullptr;
            if (FAILED(lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr)))
                continue;
            const QString text = OleStrToQString(name);
            SysFreeString(name);
            if (text == QStringLiteral("MorvatSheet7"))
                return true;
        }
        return false;
    };
    m_manager.ForceCacheTypeLib();
    EXPECT_TRUE(listed());
}

// A click on another page's tab first ends the typing into the page it was typed on, then
// recalculates the page that comes, so a formula there reads what was just typed.
TEST_F(SheetFrameTest, ClickingAPageTabCommitsTheTypingAndRecalculates)
{
    Open();
    CSheetPage* first = m_book->GetCurrentPage();
    CSheetPage* second = m_book->AddPage(-1, m_book->PageCaption(2));
    second->GetCellGrow(QPoint(0, 0))->SetEditText(QStringLiteral("=Sheet1!A2"), second);
    m_book->RefreshTabs();
    m_book->SetReadOnly(false); // a running book whose cells the user may type into
    QApplication::processEvents();
    ASSERT_EQ(m_frame->Tabs()->count(), 2);

    m_view->MoveCurrentCell(0, 1);
    QTest::keyClick(m_view->Widget(), Qt::Key_A);
    ASSERT_TRUE(m_view->IsEditing());
    QTest::keyClicks(m_view->Editor(), QStringLiteral("bc"));
    QTest::mouseClick(m_frame->Tabs(), Qt::LeftButton, {}, m_frame->Tabs()->tabRect(1).center());
    ASSERT_EQ(m_book->GetCurrentPage(), second);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : m_view->Widget(), Qt::Key_Return);

    ASSERT_NE(first->GetCell(0, 1), nullptr);
    EXPECT_EQ(first->GetCell(0, 1)->GetText(), QStringLiteral("abc"));
    const CCell6* copied = second->GetCell(0, 0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetText(), QStringLiteral("abc"));
    EXPECT_EQ(second->GetCell(0, 1), nullptr);
}

// The zoom combos: Down opens the list (the zoom stays until a step is chosen from it), Escape
// shows the view's zoom again and hands the focus back, and the other mode's bar follows.
TEST_F(SheetFrameTest, ZoomCombosOpenOnDownAndRestoreOnEscape)
{
    Open();
    m_frame->m_hWnd->activateWindow();
    auto* zoom = m_frame->RunBar()->findChild<QComboBox*>();
    ASSERT_NE(zoom, nullptr);
    zoom->setFocus();
    QTRY_VERIFY(zoom->hasFocus());
    QTest::keyClick(zoom, Qt::Key_Down);
    ASSERT_TRUE(zoom->view()->isVisible());
    EXPECT_EQ(m_view->m_nZoom, CSheetView::kNaturalZoom);
    QTest::keyClick(zoom->view(), Qt::Key_Down);
    QTest::keyClick(zoom->view(), Qt::Key_Return);
    QTRY_VERIFY(!zoom->view()->isVisible());
    EXPECT_EQ(m_view->m_nZoom, 4);

    // A step shown but never applied gives way to the view's own.
    zoom->setFocus();
    zoom->setCurrentIndex(0);
    QTest::keyClick(zoom, Qt::Key_Escape);
    EXPECT_EQ(zoom->currentIndex(), 4);
    EXPECT_EQ(m_view->m_nZoom, 4);
    EXPECT_TRUE(m_view->Widget()->hasFocus());

    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    auto* editZoom = m_frame->EditZoomBar()->findChild<QComboBox*>();
    ASSERT_NE(editZoom, nullptr);
    QTRY_COMPARE(editZoom->currentIndex(), 4);
}

namespace {
QAction* MenuEntry(QMainWindow* window, UINT id)
{
    for (QAction* a : window->menuBar()->findChildren<QAction*>())
        if (AfxActionId(a) == id)
            return a;
    return nullptr;
}
} // namespace

// The designer's View menu shows and hides the zoom and run bars, its Format menu opens the
// font dialog for the selection.
TEST_F(SheetFrameTest, DesignerMenusReachTheBarsAndTheFontDialog)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    QMainWindow* window = m_frame->mainWindow();
    const struct {
        UINT id;
        QToolBar* bar;
    } bars[] = {{59417, m_frame->EditZoomBar()}, {59416, m_frame->RunBar()}};
    for (const auto& c : bars) {
        SCOPED_TRACE(c.id);
        QAction* entry = MenuEntry(window, c.id);
        ASSERT_NE(entry, nullptr);
        const bool hidden = c.bar->isHidden();
        entry->trigger();
        EXPECT_EQ(c.bar->isHidden(), !hidden);
        entry->trigger();
        EXPECT_EQ(c.bar->isHidden(), hidden);
    }

    m_view->MoveCurrentCell(1, 1);
    QAction* font = MenuEntry(window, ID_FONT_DIALOG);
    ASSERT_NE(font, nullptr);
    bool shown = false;
    whileModal([&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        dialog->reject();
    });
    font->trigger();
    EXPECT_TRUE(shown);
}

// The formula bar's buttons: commit writes the typed text into the cell, cancel brings the
// cell's text back; both work only while the formula is being typed.
TEST_F(SheetFrameTest, FormulaBarButtonsCommitAndCancel)
{
    Open();
    m_book->RunCommand(ID_SHEET_ENTER_EDIT);
    CSheetPage* page = m_book->GetCurrentPage();
    CFormulaBar* bar = m_frame->FormulaBar();
    QWidget* commit = nullptr;
    QWidget* cancel = nullptr;
    for (QAction* a : bar->actions()) {
        if (AfxActionId(a) == ID_FORMULA_COMMIT)
            commit = bar->widgetForAction(a);
        if (AfxActionId(a) == ID_FORMULA_CANCEL)
            cancel = bar->widgetForAction(a);
    }
    ASSERT_NE(commit, nullptr);
    ASSERT_NE(cancel, nullptr);
    m_view->MoveCurrentCell(1, 2);
    m_frame->m_hWnd->show();
    m_frame->m_hWnd->activateWindow();
    QTRY_VERIFY(m_frame->m_hWnd->isActiveWindow());
    m_view->Widget()->setFocus();
    QTRY_VERIFY(!bar->HasFormulaFocus());
    m_frame->UpdateToolBars(); // the idle update
    EXPECT_FALSE(commit->isEnabled());

    bar->FormulaEdit()->setFocus();
    QTRY_VERIFY(bar->HasFormulaFocus());
    m_frame->UpdateToolBars();
    ASSERT_TRUE(commit->isEnabled());
    QTest::keyClicks(bar->FormulaEdit(), QStringLiteral("total"));
    QTest::mouseClick(commit, Qt::LeftButton);
    ASSERT_NE(page->GetCell(1, 2), nullptr);
    EXPECT_EQ(page->GetCell(1, 2)->GetText(), QStringLiteral("total"));

    bar->FormulaEdit()->setFocus();
    QTRY_VERIFY(bar->HasFormulaFocus());
    m_frame->UpdateToolBars();
    bar->FormulaEdit()->selectAll();
    QTest::keyClicks(bar->FormulaEdit(), QStringLiteral("abc"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(bar->FormulaEdit()->text(), QStringLiteral("total"));
    EXPECT_EQ(page->GetCell(1, 2)->GetText(), QStringLiteral("total"));
}
