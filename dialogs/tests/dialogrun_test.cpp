// A dialog made by code, saved, read back and run modally: its script handles OnLoad and
// OnClick, sets item values and reads what the user typed; a timer plays the user and a
// watchdog closes any dialog left open, whatever an assertion did.
#include "dialogs/dialogids.h"
#include "dialogs/dialogmanager.h"
#include "dialogs/dialogrunner.h"
#include "dialogs/propsheetrunner.h"
#include "dialogs/items/edititem.h"
#include "dialogs/items/listitems.h"
#include "dialogs/items/selectoritem.h"
#include "dialogs/items/staticitems.h"
#include "dialogs/items/tabitem.h"
#include "dialogs/items/treeitem.h"
#include "base/ui/tests/uitest.h"
#include "dialogs/tests/dialogtesting.h"
#include "platform/com/dispatchdriver.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/script/value.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Runs dialogs modally against their own VBScript and checks both sides: what the user sees in the
// widgets and what the script saw. A typical test builds a document with newDialog(), gives
// playUser a callback, then calls the blocking modal run; the callback works the real widgets
// until a button ends the run. Scripts leave their findings in Dialog.Map, which the test reads
// with mapText once the run is over and before it releases the document. The callback has to be
// handed over first, because control does not come back to the test until the dialog has closed.
class DialogRunTest : public DialogTest {
protected:
    // Searches the whole widget subtree for an exact text match and returns the first button
    // found, or null when there is none. Passing a nested dialog instead of the outer window
    // narrows the search, which matters when both have a button with the same text.
    static QPushButton* button(QWidget* dialog, const QString& text)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // The test dialog: a label bound to Total, an edit bound to Total, a list, a combo and the
    // two buttons of a new dialog.
    QString makeDialogFile()
    {
        // The document exists just long enough to be saved: the caller gets a path, so whatever it
        // runs afterwards has been read back from the file.
        CDialogDoc* doc = newDialog();
        doc->m_strCaption = QStringLiteral("Проверка");
        // InsertItem returns the base item pointer, and the cast is unchecked. The kind passed in
        // and the class cast to must stay a matching pair.
        auto* label = static_cast<CDlgStatic*>(doc->InsertItem(kindLabel, {5, 5, 120, 15}));
        label->m_strName = QStringLiteral("lblTotal");
        // A data source is a script expression. The label's is computed, so it can only be shown,
        // while the edit below is bound to the bare variable Total and can write the typed amount
        // back into it. That is how typing in the edit changes the label.
        label->m_strDataSource = QStringLiteral("\"Итого: \" & Total");
        auto* edit = static_cast<CDlgEdit*>(doc->InsertItem(kindEdit, {5, 20, 120, 32}));
        edit->m_strName = QStringLiteral("txtSum");
        edit->m_strDataSource = QStringLiteral("Total");
        edit->m_nDataType = VT_CY;
        doc->InsertItem(kindListBox, {5, 36, 120, 70})->m_strName = QStringLiteral("lstKinds");
        doc->InsertItem(kindComboBox, {5, 74, 120, 120})->m_strName = QStringLiteral("cboKinds");
        doc->InsertItem(kindMeter, {130, 80, 180, 88})->m_strName = QStringLiteral("mtrDone");
        // OnLoad provokes four errors under On Error Resume Next, storing Err.Number after each
        // and clearing it between them so that one error is not recorded as the next. Bound starts
        // Empty, so the first OnBound makes it 1. The second AddItem puts "Альфа" at position 1
        // and pushes "Бета" to 2. The meter is set to 150 and then moved by 25, both past its
        // upper end.
        doc->m_strScript = QStringLiteral(
            "Option Explicit\r\n"
            "Dim Total, Bound\r\n"
            "Total = CCur(5)\r\n"
            "Sub Dialog_OnLoad\r\n"
            "  lstKinds.AddItem \"Бета\"\r\n"
            "  lstKinds.AddItem \"Альфа\", 1\r\n"
            "  lstKinds.ItemParam(1) = 42\r\n"
            "  cboKinds.ComboContents = \"a|b||c\"\r\n"
            "  Dialog.Map.Add \"combo\", cboKinds.ComboContents & \"/\" & cboKinds.Count\r\n"
            "  On Error Resume Next\r\n"
            "  Dialog.FontName = \"Arial\"\r\n"
            "  Dialog.Map.Add \"font\", Err.Number\r\n"
            "  Err.Clear\r\n"
            "  Dialog.DoModal\r\n"
            "  Dialog.Map.Add \"nested\", Err.Number\r\n"
            "  Err.Clear\r\n"
            "  Unload 3\r\n"
            "  Dialog.Map.Add \"unload3\", Err.Number\r\n"
            "  Err.Clear\r\n"
            "  lstKinds.ItemText(7)\r\n"
            "  Dialog.Map.Add \"itemtext\", Err.Number\r\n"
            "  On Error GoTo 0\r\n"
            "  Dialog.Caption = \"Проверка идёт\"\r\n"
            "  mtrDone.Pos = 150\r\n"
            "  mtrDone.OffsetPos 25\r\n"
            "End Sub\r\n"
            "Sub txtSum_OnBound(Lock)\r\n"
            "  Bound = Bound + 1\r\n"
            "End Sub\r\n"
            "Sub cmdOk_OnClick\r\n"
            "  Dialog.Map.Add \"total\", Total\r\n"
            "  Dialog.Map.Add \"bound\", Bound\r\n"
            "  Dialog.Map.Add \"label\", lblTotal.Caption\r\n"
            "  Dialog.Map.Add \"list\", lstKinds.ItemText(1) & \"=\" & lstKinds.ItemParam(1) & \",\" & lstKinds.SelectedItem\r\n"
            "  Dialog.Map.Add \"doc\", Dialog.Map(1) & \" \" & Dialog.Map(4) & \" \" & Dialog.Map(5)\r\n"
            "  Dialog.Map.Add \"meter\", mtrDone.Pos\r\n"
            "  Unload vbOk\r\n"
            "End Sub\r\n");
        const QString file = path(QStringLiteral("test.zdg"));
        // An EXPECT and not an ASSERT, since a fatal assertion can only be used in a function
        // returning void and this one returns the path.
        EXPECT_TRUE(doc->OnSaveDocument(file));
        doc->ExternalRelease();
        return file;
    }
};

// Takes the dialog through the automation interface from creation to release, so the file format,
// the parameters, the data binding, the script events and the member numbers are exercised
// together.
TEST_F(DialogRunTest, AScriptedDialogRunsReadsTheUserAndClosesThroughItsScript)
{
    const QString file = makeDialogFile();
    FORM_PARAMS_INFO params;
    // These three values are what the script reads back as Dialog.Map(1), Dialog.Map(4) and
    // Dialog.Map(5), giving "77 3 4012" below.
    params.DocumentID = 77;
    params.ElemType = 3;
    params.ElemRef = 4012;
    IDispatch* dialog = extGetDialogManager()->CreateDialogWithParams(file, params);
    ASSERT_NE(dialog, nullptr);

    QString shownCaption, shownLabel;
    // The locals are captured by reference, which holds because the modal call below finishes
    // before they go out of scope. An ASSERT in the callback leaves just the callback; the checks
    // after the run are still made.
    playUser([&](QWidget* w) {
        shownCaption = w->windowTitle();
        // Setting this environment variable to a file name saves a picture of the running dialog.
        // Unset or empty, it changes nothing.
        if (const QByteArray shot = qgetenv("ZEMVIK_DIALOG_SHOT"); !shot.isEmpty())
            w->grab().save(QString::fromLocal8Bit(shot));
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Lets pending focus handling finish before the text is selected, so that it cannot
        // disturb the selection the typing is meant to replace.
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("1 234,50"));
        QPushButton* ok = button(w, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        if (auto* label = w->findChild<QLabel*>())
            shownLabel = label->text();
    });
    // The driver is told not to release the pointer, so the reference stays with the test and is
    // given up by the Release at the end.
    COleDispatchDriver d(dialog, false);
    LONG result = 0;
    // Member 15 is the modal run. It blocks until the script's Unload vbOk, whose value 1 becomes
    // the result.
    d.InvokeHelper(15, DISPATCH_METHOD, VT_I4, &result, reinterpret_cast<const BYTE*>(VTS_NONE));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shownCaption, QStringLiteral("Проверка идёт"));
    // The contents string reads back unchanged and counts 4 entries: a, b, the empty one between
    // the two bars, and c.
    EXPECT_EQ(mapText(dialog, QStringLiteral("combo")), QStringLiteral("a|b||c/4"));
    // Changing the font of a running dialog, running it a second time from inside, unloading with
    // 3 and asking for list row 7 of 2 are refused with catchable error numbers. As the script
    // caught them, none reaches the reporter, which is checked to be empty below.
    EXPECT_EQ(mapText(dialog, QStringLiteral("font")), QStringLiteral("10600"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("nested")), QStringLiteral("10601"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("unload3")), QStringLiteral("10606"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("itemtext")), QStringLiteral("10606"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("doc")), QStringLiteral("77 3 4012"));
    // The typed amount reached Total through the binding before the click, once.
    EXPECT_EQ(mapText(dialog, QStringLiteral("total")), QStringLiteral("1234,5"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("bound")), QStringLiteral("1"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("label")), QStringLiteral("Итого: 1234,5"));
    // Row 1 is "Альфа", inserted at the front, and carries the parameter 42. The selected row is
    // 2, where "Бета" stands after that insertion.
    EXPECT_EQ(mapText(dialog, QStringLiteral("list")), QStringLiteral("Альфа=42,2"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("meter")), QStringLiteral("100")); // held within 0..100
    // Run-time changes leave the design as it was.
    COleDispatchDriver again(dialog, false);
    QString caption;
    // -518 is the standard automation number of the Caption property. The script changed the
    // caption during the run, so reading the first one here shows that the run did not write into
    // the design.
    again.InvokeHelper(-518, DISPATCH_PROPERTYGET, VT_BSTR, &caption, reinterpret_cast<const BYTE*>(VTS_NONE));
    EXPECT_EQ(caption, QStringLiteral("Проверка"));
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
    dialog->Release();
}

// Covers the order of events around closing: a function key, a refused close, an accepted one, and
// calls put off with DeferExec.
TEST_F(DialogRunTest, EscapeClicksTheCancelButtonAndCanCloseMayRefuse)
{
    CDialogDoc* doc = newDialog();
    // Appended, not assigned, so whatever script the new dialog already has stays in place. Asked
    // goes from Empty to 1 on the first close, which makes Cancel True and refuses it; on the
    // second it is 2, Cancel is False and the dialog closes. OnLoad sets Log after queuing its two
    // calls, so a call run at once would have its text overwritten.
    doc->m_strScript += QStringLiteral(
        "Dim Asked\r\n"
        "Sub Dialog_CanClose(Cancel)\r\n  Asked = Asked + 1\r\n  Cancel = (Asked = 1)\r\nEnd Sub\r\n"
        "Sub Dialog_OnFnKey(Code, Shift)\r\n  Dialog.Map.Add \"key\", Code & \"/\" & Shift\r\nEnd Sub\r\n"
        "Dim Log\r\n"
        "Sub Dialog_OnLoad\r\n  DeferExec \"Note\", \"a\"\r\n  DeferExec \"NoteEnd\"\r\n  Log = \"load;\"\r\nEnd Sub\r\n"
        "Sub Note(x)\r\n  Log = Log & x\r\nEnd Sub\r\n"
        "Sub NoteEnd\r\n  Dialog.Map.Add \"log\", Log & \"b\"\r\nEnd Sub\r\n");
    playUser([](QWidget* w) {
        QTest::keyClick(w, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::processEvents();
        QTest::keyClick(w, Qt::Key_Escape); // the first CanClose refuses
        QApplication::processEvents();
        // The second Escape is sent just when the first was refused. Had the dialog closed
        // already, the key would go to a window that is no longer running.
        if (w->isVisible())
            QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(doc->DoModal(), 2);
    // 116 is the virtual key code of F5, and 3 adds 1 for Shift and 2 for Ctrl.
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("key")), QStringLiteral("116/3"));
    // Deferred calls ran after the handler that queued them, in their order.
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("log")), QStringLiteral("load;ab"));
    EXPECT_FALSE(doc->IsRunning());
    doc->ExternalRelease();
}

// A CanClose that fails, answered Stop, ends the run: the stopped script is not asked again,
// as it was once round a loop that ran until the stack gave out.
TEST_F(DialogRunTest, AFailingCanCloseAnsweredStopClosesTheDialog)
{
    CDialogDoc* doc = newDialog();
    doc->m_strScript += QStringLiteral("Sub Dialog_CanClose(Cancel)\r\n  Err.Raise 5\r\nEnd Sub\r\n");
    // One Escape has to be enough here: the script's error leaves Cancel unset, and the Stop
    // answer lets the close go through.
    playUser([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(doc->DoModal(), IDCANCEL);
    // Exactly one report shows that CanClose was asked once; asking again would raise error 5 and
    // report it a second time.
    EXPECT_EQ(reporter.reports.size(), 1u);
    EXPECT_FALSE(doc->IsRunning());
    doc->ExternalRelease();
}

// Two saved dialogs become pages of one property sheet, and their scripts reach the sheet through
// Parent. The sheet is driven by member number, as an outside automation client would do it.
TEST_F(DialogRunTest, DialogsRunAsPagesOfASheetThatTheirScriptsDrive)
{
    QStringList files;
    for (int i = 1; i <= 2; ++i) {
        CDialogDoc* doc = newDialog();
        doc->m_strCaption = QStringLiteral("Страница %1").arg(i);
        // The marker %1 occurs twice in the text, and a single arg call fills both, so page 1
        // writes the keys "load1" and "apply1". OnApply stores the number of entries the sheet's
        // map holds at that moment.
        doc->m_strScript =
            QStringLiteral("Sub Dialog_OnLoad\r\n  Parent.Map.Add \"load%1\", Dialog.Caption\r\nEnd Sub\r\n"
                           "Sub Dialog_OnApply\r\n  Parent.Map.Add \"apply%1\", Parent.Map.Count\r\nEnd Sub\r\n")
                .arg(i);
        files << path(QStringLiteral("page%1.zdg").arg(i));
        ASSERT_TRUE(doc->OnSaveDocument(files.back()));
        doc->ExternalRelease();
    }
    IDispatch* sheet = extGetDialogManager()->CreatePropertySheet();
    ASSERT_NE(sheet, nullptr);
    COleDispatchDriver d(sheet, false);
    LONG result = 0;
    // InvokeHelper takes the parameter types as a byte string. Each array must match the arguments
    // passed with it, because nothing checks the variable arguments against it.
    static const BYTE none[] = VTS_NONE;
    static const BYTE text[] = VTS_BSTR;
    static const BYTE number[] = VTS_I4;
    d.InvokeHelper(1, DISPATCH_METHOD, VT_I4, &result, none);
    EXPECT_EQ(result, 2); // no pages: nothing shown
    // The sheet-driving members need a running sheet.
    EXPECT_THROW(d.InvokeHelper(5, DISPATCH_METHOD, VT_EMPTY, nullptr, number, LONG(3)), COleDispatchException);
    for (const QString& f : files) {
        BOOL added = FALSE;
        // The argument is a pointer into the string's own buffer, so the string has to outlive the
        // call. The temporary in the caption assignment below also lasts until its full expression
        // ends.
        d.InvokeHelper(3, DISPATCH_METHOD, VT_BOOL, &added, text, f.utf16());
        EXPECT_TRUE(added);
    }
    d.SetProperty(2, VT_BSTR, QStringLiteral("Листы").utf16());
    QString shown;
    playUser([&](QWidget* w) {
        shown = w->windowTitle();
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->property("zemCtrlId").toInt() == IDOK) {
                b->click();
                // Leaves at once: the click may end the run, and the remaining pointers in the
                // list need not outlive it.
                return;
            }
    });
    d.InvokeHelper(1, DISPATCH_METHOD, VT_I4, &result, none);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown, QStringLiteral("Листы"));
    IDispatch* map = nullptr;
    d.InvokeHelper(7, DISPATCH_PROPERTYGET, VT_DISPATCH, &map, none);
    ASSERT_NE(map, nullptr);
    // This driver is told to release the pointer, so the map, unlike the sheet, has no Release of
    // its own at the end.
    COleDispatchDriver m(map, true);
    VARIANT value;
    // Member 0 is the default property, looked up here by a text key. The variant is cleared after
    // its contents are taken into a COleVariant, so that it can receive the next result without
    // leaking this one.
    m.InvokeHelper(0, DISPATCH_PROPERTYGET, VT_VARIANT, &value, text, u"load1");
    COleVariant load(value);
    VariantClear(&value);
    EXPECT_EQ(vbs::toStr(load), QStringLiteral("Страница 1"));
    m.InvokeHelper(0, DISPATCH_PROPERTYGET, VT_VARIANT, &value, text, u"apply1");
    COleVariant apply(value);
    VariantClear(&value);
    // The count was 1 when page 1 was applied: its own "load1" was there, but nothing from page 2.
    // The second page, which was not turned to, had therefore not run its OnLoad.
    EXPECT_EQ(vbs::toStr(apply), QStringLiteral("1"));
    sheet->Release();
}

// A dialog with a tab strip run as a page of a sheet starts on the strip's first page: the
// items of the second page stay hidden until the user turns to it.
TEST_F(DialogRunTest, ATabStripOnASheetPageShowsOnlyItsFirstPage)
{
    CDialogDoc* doc = newDialog();
    doc->m_size = QSize(200, 120);
    auto* tabs = static_cast<CDlgTab*>(doc->InsertItem(kindTab, {5, 5, 120, 100}));
    // The strip needs a second page for the loop below, which places one edit on each.
    tabs->AddPage();
    tabs->m_strName = QStringLiteral("tabs");
    for (int page = 1; page <= 2; ++page) {
        CDialogItem* edit = doc->InsertItem(kindEdit, {10, 25, 80, 37});
        edit->m_strName = QStringLiteral("txtPage%1").arg(page);
        // An item is tied to its page by the strip's name and a page number counted from 1. The
        // name before the colon must be the one given to the strip above.
        edit->m_strParentTab = QStringLiteral("tabs:%1").arg(page);
    }
    const QString file = path(QStringLiteral("tabs.zdg"));
    ASSERT_TRUE(doc->OnSaveDocument(file));
    doc->ExternalRelease();

    IDispatch* dispatch = extGetDialogManager()->CreatePropertySheet();
    ASSERT_NE(dispatch, nullptr);
    // Gets the object behind the interface so that the test can use its C++ members. No reference
    // is added for it here; the object is given up through the interface pointer at the end.
    auto* sheet = static_cast<CDlgPropertySheet*>(CAutomationObject::FromIDispatch(dispatch));
    ASSERT_TRUE(sheet->AddPage(file));
    QStringList shown;
    playUser([&](QWidget* w) {
        for (QLineEdit* edit : w->findChildren<QLineEdit*>())
            if (edit->isVisible())
                shown << CDialogItem::FromWidget(edit)->m_strName;
        // Takes just the tab widgets that belong to a dialog item, so that one the sheet might use
        // for its own pages is not turned by mistake.
        for (QTabWidget* strip : w->findChildren<QTabWidget*>())
            if (CDialogItem::FromWidget(strip)) {
                // Qt counts tabs from 0, so index 1 is the page the items call "tabs:2".
                strip->setCurrentIndex(1);
                for (QLineEdit* edit : w->findChildren<QLineEdit*>())
                    if (edit->isVisible())
                        shown << CDialogItem::FromWidget(edit)->m_strName;
            }
        sheet->m_pRunningSheet->PressButton(IDCANCEL);
    });
    EXPECT_EQ(sheet->DoModal(), 2);
    // One name from before the turn and one from after it: had both edits been visible at either
    // moment, the list would be longer.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("txtPage1"), QStringLiteral("txtPage2")}));
    dispatch->Release();
}

// F1 in a text box is a function key; F1 on an entry of the dialog's popup menu asks for help on
// that entry, and F1 in a text box's own editing menu asks for help on the text box.
TEST_F(DialogRunTest, F1InAnOpenMenuAsksTheScriptForHelp)
{
    CDialogDoc* doc = newDialog();
    doc->InsertItem(kindEdit, {5, 5, 100, 17})->m_strName = QStringLiteral("txtNote");
    CDialogItem* menuButton = doc->InsertItem(kindButton, {5, 25, 60, 39});
    menuButton->m_strName = QStringLiteral("cmdMenu");
    menuButton->m_strCaption = QStringLiteral("Меню");
    // The handlers write to one log, so the test sees their order as well as their arguments. The
    // last number of a popup entry is its command: the second entry, "Удалить", has 2. OnPopup is
    // logged too, so that a choice made by accident would show.
    doc->m_strScript =
        QStringLiteral("Dim Log\r\n"
                       "Sub Dialog_OnHelp(Mode, Command, Control)\r\n"
                       "  Log = Log & \"help \" & TypeName(Mode) & Mode & \"/\" & Command & \"/\" & Control & \";\"\r\n"
                       "End Sub\r\n"
                       "Sub Dialog_OnFnKey(Code, Shift)\r\n  Log = Log & \"key\" & Code & \";\"\r\nEnd Sub\r\n"
                       "Sub Dialog_OnPopup(Command)\r\n  Log = Log & \"popup\" & Command & \";\"\r\nEnd Sub\r\n"
                       "Sub cmdMenu_OnClick\r\n  Dialog.ShowPopup \"1:Открыть:1|1:Удалить:2\"\r\nEnd Sub\r\n"
                       "Sub cmdOk_OnClick\r\n  Dialog.Map.Add \"log\", Log\r\n  Unload vbOk\r\nEnd Sub\r\n");
    // Presses F1 on the popup menu that opens next, with its `entry`-th entry highlighted.
    const auto f1InNextMenu = [](int entry) {
        auto* poll = new QTimer(qApp);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll->deleteLater();
            // Stopped before the key is sent, as the key can set off further event handling in
            // which another tick would press F1 again.
            poll->stop();
            menu->setActiveAction(menu->actions().value(entry));
            QTest::keyClick(menu, Qt::Key_F1);
        });
        poll->start();
    };
    bool menusClosed = false;
    playUser([&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        QApplication::processEvents();
        // Entries are counted from 0, so this highlights "Удалить". It must be called before the
        // click, which blocks in the menu.
        f1InNextMenu(1);
        QTest::mouseClick(button(w, QStringLiteral("Меню")), Qt::LeftButton);
        QApplication::processEvents();
        // The text box's own menu opens without waiting for a choice.
        QContextMenuEvent ask(QContextMenuEvent::Keyboard, QPoint(4, 4), edit->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(edit, &ask);
        auto* own = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(own, nullptr);
        QTest::keyClick(own, Qt::Key_F1);
        QApplication::processEvents();
        // Asking for help must also close the menu. This is noted inside the callback, while the
        // dialog is still running.
        menusClosed = QApplication::activePopupWidget() == nullptr;
        QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    EXPECT_TRUE(menusClosed);
    // 112 is the virtual key code of F1 in the text box. The popup entry reports mode 3 with
    // command 2 and no control; the text box's own menu reports mode 1, no command and the
    // control's name. There is no "popup" part, so F1 did not choose the entry.
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("log")),
              QStringLiteral("key112;help Integer3/2/;help Integer1/0/txtNote;"));
    EXPECT_TRUE(reporter.reports.empty());
    doc->ExternalRelease();
}

// What the user types into a date box becomes its value: a date, 0 for text that is no date, and
// -1 for a date past the calendar's end.
TEST_F(DialogRunTest, ADateBoxTakesWhatTheUserTypes)
{
    // Values are day counts with 30.12.1899 as day 0, which makes 31.12.2024 day 45657. The
    // calendar ends with the year 9999, so the year 10000 gives -1, while a word or 31 February is
    // no date at all and gives 0.
    const struct {
        const char16_t* typed;
        const char* value;
    } cases[] = {
        {u"31.12.2024", "45657"},
        {u"tomorrow", "0"},
        {u"01.01.10000", "-1"},
        {u"31.02.2024", "0"},
    };
    for (const auto& c : cases) {
        CDialogDoc* doc = newDialog();
        auto* day = static_cast<CDlgEdit*>(doc->InsertItem(kindEdit, {5, 5, 100, 17}));
        day->m_strName = QStringLiteral("txtDay");
        day->SetDataType(VT_DATE);
        // CDbl turns the date into its day number, so the comparison does not depend on how a date
        // is written as text.
        doc->m_strScript = QStringLiteral(
            "Sub cmdOk_OnClick\r\n  Dialog.Map.Add \"day\", CDbl(txtDay.Value)\r\n  Unload vbOk\r\nEnd Sub\r\n");
        playUser([&](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QApplication::processEvents();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf16(c.typed));
            // Leaving the field is what takes the typed text as the value, before the OK handler
            // reads it.
            QTest::keyClick(edit, Qt::Key_Tab);
            QApplication::processEvents();
            QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
        });
        EXPECT_EQ(doc->DoModal(), 1);
        EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("day")), QString::fromLatin1(c.value))
            << QString::fromUtf16(c.typed).toStdString();
        doc->ExternalRelease();
    }
}

// The element images reach the tree's nodes and the list's rows that the script inserted before
// it asked for them.
TEST_F(DialogRunTest, ElementImagesReachNodesInsertedBefore)
{
    ASSERT_TRUE(LoadUiLibraries()); // the element images are a resource
    // In both scripts SetSysImageList stands between the insertions, so rows from before and after
    // it are covered. The list's row "Без" is given no image number and must stay without an icon,
    // which shows that images are not handed out to rows at random.
    const struct {
        int kind;
        const char16_t* fill;
        std::vector<bool> withIcon; // the rows in order, children after their parent
    } cases[] = {
        {kindTree,
         u"  Dim a\r\n  a = lst.InsertNode(\"Счета\", 2)\r\n  lst.InsertNode \"Касса\", 3, a\r\n"
         u"  lst.SetSysImageList\r\n  lst.InsertNode \"Банк\", 3, a\r\n",
         {true, true, true}},
        {kindListView,
         u"  lst.View = 3\r\n  lst.InsertColumn 1, \"Имя\", , 80\r\n"
         u"  lst.InsertItem \"Касса\", 2\r\n  lst.InsertItem \"Без\"\r\n"
         u"  lst.SetSysImageList\r\n  lst.InsertItem \"Банк\", 3\r\n",
         {true, false, true}},
    };
    for (const auto& c : cases) {
        CDialogDoc* doc = newDialog();
        doc->InsertItem(c.kind, {5, 5, 120, 80})->m_strName = QStringLiteral("lst");
        doc->m_strScript = QStringLiteral("Sub Dialog_OnLoad\r\n") + QString::fromUtf16(c.fill)
                           + QStringLiteral("End Sub\r\nSub cmdOk_OnClick\r\n  Unload vbOk\r\nEnd Sub\r\n");
        std::vector<bool> withIcon;
        playUser([&](QWidget* w) {
            // The tree and the list view both run as a QTreeWidget, so one lookup and one loop
            // serve both cases.
            auto* view = w->findChild<QTreeWidget*>();
            ASSERT_NE(view, nullptr);
            // The iterator goes depth first and gives a parent before its children, the order in
            // which the expected flags are written.
            for (QTreeWidgetItemIterator it(view); *it; ++it)
                withIcon.push_back(!(*it)->icon(0).isNull());
            QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
        });
        EXPECT_EQ(doc->DoModal(), 1);
        EXPECT_EQ(withIcon, c.withIcon) << c.kind;
        EXPECT_TRUE(reporter.reports.empty());
        doc->ExternalRelease();
    }
}

// Rows inserted before any column: the list has no columns yet, and the first column the script
// inserts heads the rows' own texts.
TEST_F(DialogRunTest, AListsFirstColumnHeadsTheRowsInsertedBefore)
{
    CDialogDoc* doc = newDialog();
    doc->InsertItem(kindListView, {5, 5, 120, 80})->m_strName = QStringLiteral("lst");
    // In OnLoad the width of column 1 is asked for while there is none, and the error number is
    // kept in Err because execution goes on. The OK handler then inserts the column and records
    // its number, the column count and the text of row 1, giving "1/1/Касса".
    doc->m_strScript = QStringLiteral("Sub Dialog_OnLoad\r\n"
                                      "  On Error Resume Next\r\n"
                                      "  lst.View = 3\r\n  lst.InsertItem \"Касса\"\r\n"
                                      "  Dialog.Map.Add \"before\", lst.Columns\r\n"
                                      "  Dim w\r\n  w = lst.ColumnWidth(1)\r\n"
                                      "  Dialog.Map.Add \"error\", Err.Number\r\n"
                                      "End Sub\r\n"
                                      "Sub cmdOk_OnClick\r\n"
                                      "  Dim c\r\n  c = lst.InsertColumn(1, \"Имя\", , 80)\r\n"
                                      "  Dialog.Map.Add \"after\", c & \"/\" & lst.Columns & \"/\" & lst.ItemText(1)\r\n"
                                      "  Unload vbOk\r\n"
                                      "End Sub\r\n");
    QString header;
    playUser([&](QWidget* w) {
        // The click runs the handler that inserts the column, so the header text has to be read
        // after it and not before.
        QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
        if (auto* list = w->findChild<QTreeWidget*>())
            header = list->headerItem()->text(0) + u'/' + list->topLevelItem(0)->text(0);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    IDispatch* d = doc->GetIDispatch(false);
    EXPECT_EQ(mapText(d, QStringLiteral("before")), QStringLiteral("0"));
    EXPECT_EQ(mapText(d, QStringLiteral("after")), QStringLiteral("1/1/Касса"));
    EXPECT_EQ(header, QStringLiteral("Имя/Касса"));
    EXPECT_EQ(mapText(d, QStringLiteral("error")), QStringLiteral("10606")); // no column 1 yet
    EXPECT_TRUE(reporter.reports.empty());
    doc->ExternalRelease();
}

// Deleting the selected row of a list view leaves no row selected and tells the script nothing:
// the row the user chose is gone, and no other one was chosen.
TEST_F(DialogRunTest, DeletingTheSelectedRowSelectsNoOther)
{
    CDialogDoc* doc = newDialog();
    doc->InsertItem(kindListView, {5, 5, 120, 80})->m_strName = QStringLiteral("lst");
    // OnSelChanged and the OK handler write to the same log. If deleting the row raised a
    // selection event, its "sel" text would land between "sel 2;" and "after".
    doc->m_strScript =
        QStringLiteral("Dim Log\r\n"
                       "Sub Dialog_OnLoad\r\n"
                       "  lst.View = 3\r\n  lst.InsertColumn 1, \"Код\"\r\n"
                       "  lst.InsertItem \"1\"\r\n  lst.InsertItem \"2\"\r\n  lst.InsertItem \"3\"\r\n"
                       "End Sub\r\n"
                       "Sub lst_OnSelChanged\r\n  Log = Log & \"sel \" & lst.SelectedItem & \";\"\r\nEnd Sub\r\n"
                       "Sub cmdOk_OnClick\r\n"
                       "  lst.DeleteItem 2\r\n"
                       "  Log = Log & \"after \" & lst.SelectedItem & \"/\" & lst.Count\r\n"
                       "  Dialog.Map.Add \"log\", Log\r\n  Unload vbOk\r\n"
                       "End Sub\r\n");
    playUser([&](QWidget* w) {
        auto* list = w->findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself. Item 1 in Qt's count is row 2 in the script's.
        const QRect row = list->visualItemRect(list->topLevelItem(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    // After the deletion SelectedItem is -1, the value for no selection, and two of the three rows
    // are left.
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("log")), QStringLiteral("sel 2;after -1/2"));
    EXPECT_TRUE(reporter.reports.empty());
    doc->ExternalRelease();
}

// A column width the script sets is the width the column keeps, the last column's as well; -2
// fits the column to its header text.
TEST_F(DialogRunTest, AListColumnKeepsTheWidthTheScriptSets)
{
    CDialogDoc* doc = newDialog();
    doc->InsertItem(kindListView, {5, 5, 150, 80})->m_strName = QStringLiteral("lst");
    // Column 2 is the last one, which a Qt tree header by default stretches over the free space;
    // reading back 50 shows that it does not here. Column 1 is read at 40 first and then fitted to
    // its header with -2.
    doc->m_strScript = QStringLiteral("Sub Dialog_OnLoad\r\n"
                                      "  lst.View = 3\r\n  lst.InsertColumn 1, \"Код\", , 40\r\n"
                                      "  lst.InsertColumn 2, \"Наименование\", , 40\r\n"
                                      "  lst.ColumnWidth(2) = 50\r\n"
                                      "  Dialog.Map.Add \"set\", lst.ColumnWidth(1) & \"/\" & lst.ColumnWidth(2)\r\n"
                                      "  lst.ColumnWidth(1) = -2\r\n"
                                      "  Dialog.Map.Add \"fit\", lst.ColumnWidth(1)\r\n"
                                      "End Sub\r\n"
                                      "Sub cmdOk_OnClick\r\n  Unload vbOk\r\nEnd Sub\r\n");
    int header = 0;
    playUser([&](QWidget* w) {
        auto* list = w->findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        // Measured inside the callback because the header, and so its font, exists while the
        // dialog runs.
        header = QFontMetrics(list->header()->font()).horizontalAdvance(QStringLiteral("Код"));
        QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    IDispatch* d = doc->GetIDispatch(false);
    EXPECT_EQ(mapText(d, QStringLiteral("set")), QStringLiteral("40/50"));
    const int fit = mapText(d, QStringLiteral("fit")).toInt();
    // The fitted width must exceed the bare text, since a header has margins, but by less than 30
    // pixels. An exact number would depend on the style and the font.
    EXPECT_GT(fit, header);
    EXPECT_LT(fit, header + 30);
    EXPECT_TRUE(reporter.reports.empty());
    doc->ExternalRelease();
}

// A double click in a list view or a tree is reported wherever it lands: on a row, a node or the
// empty space beside them; the list's icon views report it as well.
TEST_F(DialogRunTest, DoubleClicksAnywhereInListsAndTreesReachTheScript)
{
    CDialogDoc* doc = newDialog();
    doc->InsertItem(kindListView, {5, 5, 120, 60})->m_strName = QStringLiteral("lst");
    doc->InsertItem(kindTree, {5, 65, 120, 120})->m_strName = QStringLiteral("tre");
    doc->m_strScript =
        QStringLiteral("Dim Log\r\n"
                       "Sub Dialog_OnLoad\r\n"
                       "  lst.InsertColumn 1, \"Код\", , 60\r\n  lst.InsertItem \"1\"\r\n"
                       "  tre.InsertNode \"Счета\"\r\n"
                       "End Sub\r\n"
                       "Sub lst_OnDblClick\r\n  Log = Log & \"list \" & lst.View & \";\"\r\nEnd Sub\r\n"
                       "Sub tre_OnDblClick\r\n  Log = Log & \"tree;\"\r\nEnd Sub\r\n"
                       "Sub cmdOk_OnClick\r\n  Dialog.Map.Add \"log\", Log\r\n  Unload vbOk\r\nEnd Sub\r\n");
    playUser([&](QWidget* w) {
        // Both controls are QTreeWidgets, so a search by type could return either. They are found
        // by item name, and m_hWnd is read during the run, when it points to the live widget.
        auto* list = qobject_cast<QTreeWidget*>(doc->FindItemByName(QStringLiteral("lst"))->m_hWnd);
        auto* tree = qobject_cast<QTreeWidget*>(doc->FindItemByName(QStringLiteral("tre"))->m_hWnd);
        ASSERT_TRUE(list && tree);
        // The list starts in the icons view: its rows are arranged over the report.
        auto* icons = list->findChild<QListView*>();
        ASSERT_TRUE(icons && icons->isVisible());
        QTest::mouseDClick(icons->viewport(), Qt::LeftButton, {},
                           icons->visualRect(icons->model()->index(0, 0)).center());
        // Five pixels in from the lower right corner is empty space, as the list and the tree hold
        // one entry each at the top.
        QTest::mouseDClick(icons->viewport(), Qt::LeftButton, {}, icons->viewport()->rect().bottomRight() - QPoint(5, 5));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->viewport()->rect().bottomRight() - QPoint(5, 5));
        QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    // Two entries for each control, one for the hit and one for the empty space; the 0 is the view
    // the list starts in, the icons view.
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("log")), QStringLiteral("list 0;list 0;tree;tree;"));
    EXPECT_TRUE(reporter.reports.empty());
    doc->ExternalRelease();
}

// The user sorts a list view by clicking its header and searches it with the find dialog the
// script opened: the search goes on from the selected row and reports a text it cannot find.
TEST_F(DialogRunTest, TheUserSortsAndSearchesAListView)
{
    CDialogDoc* doc = newDialog();
    doc->m_size = QSize(220, 120);
    doc->InsertItem(kindListView, {5, 5, 150, 90})->m_strName = QStringLiteral("lst");
    CDialogItem* find = doc->InsertItem(kindButton, {160, 45, 210, 59});
    find->m_strName = QStringLiteral("cmdFind");
    find->m_strCaption = QStringLiteral("Найти");
    // The find text "КАС" is in capitals and the name it should match is "Касса" in column 2, so
    // the search has to ignore case and look beyond the first column.
    doc->m_strScript =
        QStringLiteral("Dim Log\r\n"
                       "Sub Dialog_OnLoad\r\n"
                       "  lst.View = 3\r\n  lst.InsertColumn 1, \"Код\", , 60\r\n"
                       "  lst.InsertColumn 2, \"Имя\", , 60\r\n"
                       "  lst.InsertItem \"9\"\r\n  lst.SubItemText(1, 2) = \"Склад\"\r\n"
                       "  lst.InsertItem \"10\"\r\n  lst.SubItemText(2, 2) = \"Касса\"\r\n"
                       "  lst.InsertItem \"1\"\r\n  lst.SubItemText(3, 2) = \"Банк\"\r\n"
                       "End Sub\r\n"
                       "Sub cmdFind_OnClick\r\n  lst.ShowFind \"КАС\"\r\nEnd Sub\r\n"
                       "Sub lst_OnSelChanged\r\n  Log = Log & lst.SelectedItem & \";\"\r\nEnd Sub\r\n"
                       "Sub cmdOk_OnClick\r\n  Dialog.Map.Add \"log\", Log\r\n  Unload vbOk\r\nEnd Sub\r\n");
    QStringList orders;
    bool findShown = false, findClosed = false;
    playUser([&](QWidget* w) {
        auto* list = w->findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        QHeaderView* header = list->header();
        // Reads the first column from top to bottom, so the result is the order the user sees
        // after a click on the header.
        const auto texts = [&] {
            QString text;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                text += list->topLevelItem(i)->text(0) + u' ';
            return text.trimmed();
        };
        for (int click = 0; click < 3; ++click) {
            // Ten pixels into the first section keeps the click clear of the section's edge, where
            // it could be taken as the start of a resize.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
            orders << texts();
        }
        QTest::mouseClick(button(w, QStringLiteral("Найти")), Qt::LeftButton);
        // The find dialog is a child of the list and does not block: the click that opened it has
        // returned, so the callback can go on working both windows.
        auto* dialog = list->findChild<QDialog*>();
        ASSERT_NE(dialog, nullptr);
        findShown = dialog->isVisible() && !dialog->windowTitle().isEmpty();
        QPushButton* next = button(dialog, DialogString(IDS_DLG_FIND_NEXT));
        ASSERT_NE(next, nullptr);
        QTest::mouseClick(next, Qt::LeftButton); // finds Касса in the second column
        QTest::mouseClick(next, Qt::LeftButton); // the selected row is not found again
        QPointer<QDialog> closing(dialog);
        QTest::mouseClick(button(dialog, DialogString(IDS_BTN_CANCEL)), Qt::LeftButton);
        // Closing may delete the dialog later and not at once. The QPointer turns null when that
        // happens, and qWaitFor keeps events running until then or until its time is up.
        findClosed = QTest::qWaitFor([&] { return closing.isNull(); });
        QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    // One header alternates ascending and descending; texts compare exactly, so 10 before 9.
    EXPECT_EQ(orders, (QStringList{QStringLiteral("1 10 9"), QStringLiteral("9 10 1"), QStringLiteral("1 10 9")}));
    EXPECT_TRUE(findShown);
    EXPECT_TRUE(findClosed);
    // The third header click left the order 1, 10, 9, so "Касса", the name beside 10, is row 2.
    // The second search selects nothing new, hence the single entry and the single message checked
    // below.
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("log")), QStringLiteral("2;"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], DialogString(IDS_DLG_TEXT_NOT_FOUND));
    EXPECT_TRUE(reporter.reports.empty());
    doc->ExternalRelease();
}

// A selector designed with several lines runs as a box of several lines: Enter starts a new
// line, Tab leaves the box with the text taken, and the dots button still answers.
TEST_F(DialogRunTest, AMultilineSelectorTakesSeveralLines)
{
    CDialogDoc* doc = newDialog();
    auto* selector = static_cast<CDlgSelector*>(doc->InsertItem(kindSelector, {5, 5, 120, 40}));
    selector->m_strName = QStringLiteral("selNote");
    selector->SetMultiline(true);
    // Replace turns the line feed into a bar so that the line break is visible in the log.
    doc->m_strScript = QStringLiteral(
        "Dim Log\r\n"
        "Sub selNote_OnTextChanged\r\n  Log = Log & \"text \" & Replace(selNote.Text, vbLf, \"|\") & \";\"\r\nEnd Sub\r\n"
        "Sub selNote_OnClick\r\n  Log = Log & \"dots;\"\r\nEnd Sub\r\n"
        "Sub cmdOk_OnClick\r\n  Dialog.Map.Add \"log\", Log\r\n  Unload vbOk\r\nEnd Sub\r\n");
    playUser([&](QWidget* w) {
        auto* box = w->findChild<QPlainTextEdit*>();
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(box, QStringLiteral("first"));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, QStringLiteral("second"));
        // A plain QPlainTextEdit would insert a tab character here. The test needs the key to
        // leave the box, as that is when the text is taken.
        QTest::keyClick(box, Qt::Key_Tab);
        QApplication::processEvents();
        auto* dots = box->findChild<QToolButton*>();
        ASSERT_NE(dots, nullptr);
        QTest::mouseClick(dots, Qt::LeftButton);
        QApplication::processEvents();
        QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    // A single "text" entry for eleven typed letters and one Enter: the event comes when the box
    // is left, not with each key. It also comes before the click on the dots button.
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("log")), QStringLiteral("text first|second;dots;"));
    EXPECT_TRUE(reporter.reports.empty());
    doc->ExternalRelease();
}

// A multi-line selector shows its text as the item's Alignment says.
TEST_F(DialogRunTest, AMultilineSelectorTakesItsAlignment)
{
    for (const long alignment : {0L, 1L, 2L}) {
        SCOPED_TRACE(alignment);
        CDialogDoc* doc = newDialog();
        auto* selector = static_cast<CDlgSelector*>(doc->InsertItem(kindSelector, {5, 5, 120, 40}));
        selector->SetMultiline(true);
        selector->SetAlignmentMember(alignment);
        int cursorAt = -1, width = 0;
        playUser([&](QWidget* w) {
            auto* box = w->findChild<QPlainTextEdit*>();
            ASSERT_NE(box, nullptr);
            box->setFocus();
            QApplication::processEvents();
            QTest::keyClicks(box, QStringLiteral("ab"));
            // The cursor stands behind the two letters just typed, so its position shows where the
            // short line was placed in the box.
            cursorAt = box->cursorRect().center().x();
            width = box->viewport()->width();
            QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
        });
        doc->DoModal();
        // Alignment 0 must put the cursor in the left third of the box, 1 in the right third and 2
        // in the middle one. Thirds leave room for the width of the letters and the margins.
        const int third = width / 3;
        EXPECT_TRUE(alignment == 0   ? cursorAt < third
                    : alignment == 1 ? cursorAt > 2 * third
                                     : cursorAt > third && cursorAt < 2 * third)
            << cursorAt << " of " << width;
        doc->ExternalRelease();
    }
}

// A script's MsgBox shows the title it was given, over the application's message box.
TEST_F(DialogRunTest, ScriptMessageBoxesShowTheirTitle)
{
    CDialogDoc* doc = newDialog();
    // With the tests' hook taken off, MsgBox opens a real QMessageBox whose title can be read. The
    // former hook is kept and put back after the script has run, so that messages are caught for
    // the tests again.
    const MessageBoxHook tests = AfxSetMessageBoxHook(nullptr);
    QString title, text;
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    // RunScript does not return while the box is open, so a timer started beforehand has to find
    // it, copy its texts and close it. The texts are captured by reference and the timer pointer
    // by value.
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->deleteLater();
        poll->stop();
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    poll->start();
    // No dialog is shown in this test, so the engine is created directly and the script is run as
    // a separate piece of text.
    ASSERT_EQ(doc->CreateEngine(), S_OK);
    EXPECT_EQ(doc->RunScript(QStringLiteral("MsgBox \"Сумма не указана\", vbExclamation, \"Приходный ордер\"\r\n"),
                             QStringLiteral("Box")),
              S_OK);
    AfxSetMessageBoxHook(tests);
    EXPECT_EQ(text, QStringLiteral("Сумма не указана"));
    EXPECT_EQ(title, QStringLiteral("Приходный ордер"));
    doc->ExternalRelease();
}

// A receipt-like dialog: labels before the fields, an empty money field and a text field, then
// the buttons. The user types into the money field as it comes and tabs on.
class MoneyEditTest : public DialogRunTest {
protected:
    // The caller owns the returned document and ends it with ExternalRelease.
    CDialogDoc* makeReceipt()
    {
        CDialogDoc* doc = newDialog();
        doc->InsertItem(kindLabel, {5, 5, 60, 15})->m_strCaption = QStringLiteral("Сумма:");
        auto* sum = static_cast<CDlgEdit*>(doc->InsertItem(kindEdit, {65, 5, 130, 17}));
        sum->m_strName = QStringLiteral("txtSum");
        sum->m_nDataType = VT_CY;
        sum->m_strFormat = QStringLiteral("(&s)");
        doc->InsertItem(kindLabel, {5, 22, 60, 32})->m_strCaption = QStringLiteral("Основание:");
        doc->InsertItem(kindEdit, {65, 22, 130, 34})->m_strName = QStringLiteral("txtBasis");
        int n = 0;
        // The two buttons come from newDialog and so are older than the fields. The positions 0 to
        // 3 put the fields first and the buttons after them.
        for (const char* name : {"txtSum", "txtBasis", "cmdOk", "cmdCancel"})
            doc->SetTabPosition(doc->FindItemByName(QString::fromLatin1(name)), n++);
        // TypeName is stored with the value, so the tests notice an amount that was kept as text:
        // "Currency:15000" and not "String:15000".
        doc->m_strScript = QStringLiteral("Sub cmdOk_OnClick\r\n"
                                          "  Dialog.Map.Add \"sum\", TypeName(txtSum.Value) & \":\" & txtSum.Value\r\n"
                                          "  Unload vbOk\r\n"
                                          "End Sub\r\n");
        return doc;
    }
    // Gives "?" for a widget that belongs to no dialog item, so that unexpected focus shows up as
    // a readable difference in the comparison.
    static QString nameOf(QWidget* w)
    {
        CDialogItem* item = CDialogItem::FromWidget(w);
        return item ? item->m_strName : QStringLiteral("?");
    }
};

// The callback sets no focus itself: the first name recorded is where the dialog put it. Four Tabs
// then go through the other three controls and back to the start.
TEST_F(MoneyEditTest, FocusStartsOnTheFirstFieldTabFollowsTheFieldsAndTypingReplacesTheValue)
{
    CDialogDoc* doc = makeReceipt();
    QStringList order;
    playUser([&](QWidget* w) {
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        order << nameOf(focus);
        // The empty amount is all selected: typing replaces it.
        QTest::keyClicks(focus, QStringLiteral("15000"));
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            order << nameOf(QApplication::focusWidget());
        }
        QPushButton* ok = button(w, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    EXPECT_EQ(order.join(u' '), QStringLiteral("txtSum txtBasis cmdOk cmdCancel txtSum"));
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("sum")), QStringLiteral("Currency:15000"));
    EXPECT_TRUE(messages.empty());
    doc->ExternalRelease();
}

// Complements the keyboard test: a mouse click places the cursor and normally drops a selection,
// so the shown text of the empty amount could get mixed with the digits typed.
TEST_F(MoneyEditTest, AClickIntoTheEmptyAmountTypesTheAmountAlone)
{
    CDialogDoc* doc = makeReceipt();
    playUser([&](QWidget* w) {
        QApplication::processEvents();
        const QList<QLineEdit*> edits = w->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        // The amount has the focus when the dialog opens. Moving it away first makes the click a
        // real entry into the field by mouse.
        edits[1]->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        QLineEdit* sum = edits[0];
        // Three pixels from the right edge is behind the short text of the empty amount, where a
        // cursor would leave that text in front of the digits.
        QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(sum->width() - 3, sum->height() / 2));
        QApplication::processEvents();
        QTest::keyClicks(sum, QStringLiteral("15000"));
        QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("sum")), QStringLiteral("Currency:15000"));
    doc->ExternalRelease();
}

// Goes through accepted and refused texts. Spaces between digits and either a comma or a point
// before the decimals are taken; letters, or a point and a comma together, are not.
TEST_F(MoneyEditTest, TextThatIsNoAmountIsRefusedWithAMessageAndTheValueKept)
{
    const struct {
        const char* typed;
        const char* value; // the value once the field is left; empty when the text is refused
    } cases[] = {
        {"1 234,5", "1234,5"}, {"1234.50", "1234,5"}, {"", "0"}, {"15 OOO", ""}, {"1.234,56", ""}, {"12abc", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The list of messages is shared by the cases, so each case starts with an empty one and
        // counts only its own.
        messages.clear();
        CDialogDoc* doc = makeReceipt();
        QString shown, focused;
        playUser([&](QWidget* w) {
            QApplication::processEvents();
            QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typed));
            // Typing an empty string sends no key at all. Delete removes the selected text
            // instead, so that this case really empties the field.
            if (!*c.typed)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            focused = nameOf(QApplication::focusWidget());
            shown = w->findChildren<QLineEdit*>().value(0)->text();
            // click() runs the handler without moving the focus, so a refused field is not left a
            // second time on the way to the button.
            button(w, QStringLiteral("OK"))->click();
        });
        EXPECT_EQ(doc->DoModal(), 1);
        // An empty expected value marks a refusal, and the amount then stays at the 0 it had. The
        // case with nothing typed is different: it is accepted and has "0" as its value.
        const bool refused = !*c.value;
        EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("sum")),
                  QStringLiteral("Currency:") + (refused ? QStringLiteral("0") : QString::fromUtf8(c.value)));
        if (refused) {
            EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Введите сумму")});
            EXPECT_EQ(focused, QStringLiteral("txtSum")); // back to be typed again
            EXPECT_NE(shown, QString::fromUtf8(c.typed));
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(focused, QStringLiteral("txtBasis"));
        }
        doc->ExternalRelease();
    }
}

} // namespace

// A wizard of five pages moves by what each page's OnWizardNext answers: 0 the next page, a
// page number jumps there, -1 stays, a number past the pages is the next page again. A sheet
// takes at most 16 pages.
TEST_F(DialogRunTest, AWizardMovesByWhatItsPagesAnswer)
{
    // One answer for each page, written into that page's script as RetVal. Pages are counted from
    // 1 in the answers but from 0 by GetActiveIndex, so the answer 3 leads to index 2.
    const int answers[5] = {3, 0, 9, -1, 0};
    IDispatch* dispatch = extGetDialogManager()->CreatePropertySheet();
    ASSERT_NE(dispatch, nullptr);
    auto* sheet = static_cast<CDlgPropertySheet*>(CAutomationObject::FromIDispatch(dispatch));
    ASSERT_NE(sheet, nullptr);
    for (int i = 0; i < 5; ++i) {
        CDialogDoc* doc = newDialog();
        doc->m_strCaption = QStringLiteral("Шаг %1").arg(i + 1);
        doc->m_strScript = QStringLiteral("Sub Dialog_OnSetActive\r\n  Dialog.Parent.SetWizardButtons 3\r\nEnd Sub\r\n"
                                          "Sub Dialog_OnWizardNext(RetVal)\r\n  RetVal = %1\r\nEnd Sub\r\n")
                               .arg(answers[i]);
        const QString file = path(QStringLiteral("step%1.zdg").arg(i + 1));
        ASSERT_TRUE(doc->OnSaveDocument(file));
        doc->ExternalRelease();
        ASSERT_TRUE(sheet->AddPage(file));
    }
    sheet->SetWizardMode(true);
    std::vector<int> shown;
    playUser([&](QWidget*) {
        // Read inside the callback because there is a running sheet just during DoModal.
        CRunPropertySheet* running = sheet->m_pRunningSheet;
        ASSERT_NE(running, nullptr);
        shown.push_back(running->GetActiveIndex());
        // From index 0 the answer 3 leads to index 2; there 9 is past the five pages and leads to
        // 3; there -1 stays at 3. Back then goes to index 2, which gives the five recorded values.
        for (int press = 0; press < 3; ++press) {
            running->PressButton(ID_WIZNEXT);
            QApplication::processEvents();
            shown.push_back(running->GetActiveIndex());
        }
        running->PressButton(ID_WIZBACK); // no OnWizardBack: the page before
        QApplication::processEvents();
        shown.push_back(running->GetActiveIndex());
        running->PressButton(IDCANCEL);
    });
    EXPECT_EQ(sheet->DoModal(), 2);
    // Page 1 jumps to page 3, page 3's 9 is past the pages and moves on, page 4 stays.
    EXPECT_EQ(shown, (std::vector<int>{0, 2, 3, 3, 2}));
    EXPECT_TRUE(reporter.reports.empty());

    // Five pages are in the sheet already, so these eleven fill it to 16. The same file is added
    // again and again, which the sheet accepts.
    for (int i = 5; i < 16; ++i)
        EXPECT_TRUE(sheet->AddPage(path(QStringLiteral("step1.zdg"))));
    // Written as try and catch, not EXPECT_THROW, because the error code in the exception is
    // checked as well.
    try {
        sheet->AddPage(path(QStringLiteral("step1.zdg")));
        ADD_FAILURE() << "a 17th page was taken";
    } catch (const COleDispatchException& e) {
        EXPECT_EQ(e.m_wCode, 10613);
    }
    // The refused page must not have been added before the limit was noticed.
    EXPECT_EQ(sheet->m_arrFiles.size(), 16);
    dispatch->Release();
}

namespace {

// The script sizes its running dialog, with or without a sizing border, and hears of each new
// size once. A resizable dialog with a snap name comes back at the size the user left it at,
// while its first OnResize still tells the design size; Alt+F2 is a function key and Alt+F4 the
// cancel button.
TEST_F(DialogRunTest, TheScriptSizesItsDialogAndASnappedOneKeepsTheUsersSize)
{
    ScopedContext context; // the saved sizes go into this test's own profile
    SetProfileFolders(path(QStringLiteral("user")), path(QStringLiteral("machine")));
    ASSERT_TRUE(LoadUiLibraries("rus"));
    CDialogDoc* doc = newDialog();
    // OnResize logs each size it is told, and the OK handler adds the size the dialog has at the
    // end, so the last part of the text is a reading and not an event. The cancel handler only
    // logs and does not unload, which is why the dialog survives Alt+F4 below.
    doc->m_strScript =
        QStringLiteral("Dim Log\r\n"
                       "Sub Dialog_OnLoad\r\n  Dialog.Width = 250\r\n  Dialog.Height = 120\r\nEnd Sub\r\n"
                       "Sub Dialog_OnResize(w, h)\r\n  Log = Log & w & \"x\" & h & \";\"\r\nEnd Sub\r\n"
                       "Sub Dialog_OnFnKey(c, s)\r\n  Log = Log & \"key\" & c & \"/\" & s & \";\"\r\nEnd Sub\r\n"
                       "Sub cmdCancel_OnClick\r\n  Log = Log & \"cancel;\"\r\nEnd Sub\r\n"
                       "Sub cmdOk_OnClick\r\n  Dialog.Map.Add \"log\", Log & Dialog.Width & \"x\" & Dialog.Height\r\n"
                       "  Log = Empty\r\n  Unload vbOk\r\nEnd Sub\r\n");
    IDispatch* d = doc->GetIDispatch(false);
    // Runs the same document once more with a given user action, ends it through OK and returns
    // the log. Events are processed first, so that the sizes set while opening have been reported
    // before the action begins.
    const auto run = [&](std::function<void(QWidget*)> user) {
        playUser([user](QWidget* w) {
            QApplication::processEvents();
            user(w);
            QTest::mouseClick(button(w, QStringLiteral("OK")), Qt::LeftButton);
        });
        EXPECT_EQ(doc->DoModal(), 1);
        return mapText(d, QStringLiteral("log"));
    };
    // Without a sizing border: the user cannot size it, its script can.
    EXPECT_EQ(run([](QWidget*) {}), QStringLiteral("187x98;250x120;250x120"));

    // Removes the two sizing lines so that the user's size alone counts in the next runs. The text
    // must match the script above exactly, as replace changes nothing when it finds no match.
    doc->m_strScript.replace(QStringLiteral("  Dialog.Width = 250\r\n  Dialog.Height = 120\r\n"), QString());
    doc->SetResizable(true);
    doc->m_strSnapName = QStringLiteral("Main");
    QSize left;
    const QString first = run([&](QWidget* w) {
        w->resize(w->width() + 100, w->height() + 50);
        QApplication::processEvents();
        left = w->size();
        QTest::keyClick(w, Qt::Key_F2, Qt::AltModifier);
        QTest::keyClick(w, Qt::Key_F4, Qt::AltModifier);
        QApplication::processEvents();
    });
    const QStringList sizes = first.split(u';');
    // The parts are the design size, the user's size, "cancel", the function key and the size read
    // by the OK handler.
    ASSERT_EQ(sizes.size(), 5) << qPrintable(first);
    EXPECT_EQ(sizes[0], QStringLiteral("187x98"));
    // 113 is the virtual key code of F2 and 4 stands for Alt. F2 was pressed first but is logged
    // last: the cancel click reaches the script before the function key does.
    EXPECT_EQ(sizes[2] + u';' + sizes[3], QStringLiteral("cancel;key113/4"));
    EXPECT_EQ(sizes[4], sizes[1]) << "the size the user left it at";
    QSize again;
    const QString second = run([&](QWidget* w) { again = w->size(); });
    // The second run changes no size itself, so finding the first run's size shows that it was
    // stored under the snap name and used on opening.
    EXPECT_EQ(again, left);
    EXPECT_TRUE(second.startsWith(QStringLiteral("187x98;"))) << qPrintable(second);
    doc->ExternalRelease();
}

} // namespace

namespace {

// Enter in an edit that moves on with Enter takes the focus to the next field; Enter in another
// field clicks the default button, the field binding what was typed first. The field is bound to
// a variable not yet set (Empty): what the user typed is taken, not thrown away.
TEST_F(DialogRunTest, EnterMovesOnFromAnEnterAsTabFieldAndElseClicksTheDefaultButton)
{
    CDialogDoc* doc = newDialog();
    auto* second = static_cast<CDlgEdit*>(doc->InsertItem(kindEdit, {5, 20, 100, 32}));
    second->m_strName = QStringLiteral("txtSecond");
    second->m_strDataSource = QStringLiteral("Typed");
    auto* first = static_cast<CDlgEdit*>(doc->InsertItem(kindEdit, {5, 5, 100, 17}));
    first->m_strName = QStringLiteral("txtFirst");
    first->m_dwItemFlags |= 0x4; // EnterAsTab
    // Three handlers log the value of Typed at their own moment: when the field is bound, when the
    // default button is clicked and when the dialog asks whether it may close. The map is filled
    // in CanClose, the last of them.
    doc->m_strScript = QStringLiteral(
        "Dim Typed, Log\r\n"
        "Sub cmdOk_OnClick\r\n  Log = Log & \"ok:\" & Typed & \";\"\r\n  Unload vbOk\r\nEnd Sub\r\n"
        "Sub txtSecond_OnBound(Lock)\r\n  Log = Log & \"bound:\" & Typed & \";\"\r\nEnd Sub\r\n"
        "Sub Dialog_CanClose(Cancel)\r\n  Dialog.Map.Add \"log\", Log & \"close:\" & Typed\r\nEnd Sub\r\n");
    QString focusAfterEnter;
    playUser([&](QWidget*) {
        QApplication::processEvents();
        // The focus is put on the first field explicitly, so the test does not depend on where the
        // dialog starts.
        first->m_hWnd->setFocus();
        QTest::keyClick(first->m_hWnd, Qt::Key_Return); // moves on, clicks nothing
        QApplication::processEvents();
        if (CDialogItem* focused = CDialogItem::FromWidget(QApplication::focusWidget()))
            focusAfterEnter = focused->m_strName;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        // This field lacks the flag set on the first one, so the same key goes to the default
        // button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    EXPECT_EQ(focusAfterEnter, QStringLiteral("txtSecond"));
    // The value is already there at the first entry, so binding precedes the click, and "bound"
    // appears once although the dialog goes on to close.
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("log")), QStringLiteral("bound:abc;ok:abc;close:abc"));
    doc->ExternalRelease();
}

} // namespace
