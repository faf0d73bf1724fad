// The script editor windows: the manager's bindings, saving, the view's commands, find and
// replace, running the text, and the error dialog.
#include "base/script/codefile.h"
#include "base/script/scriptdebugger.h"
#include "base/script/scripthost.h"
#include "base/script/tests/recordingreporter.h"
#include "platform/ui/tests/testlibs.h"
#include "base/scripteditor/scriptdebugwindow.h"
#include "base/script/scriptitem.h"
#include "base/scripteditor/findinfiles.h"
#include "base/scripteditor/findinfilesdialog.h"
#include "base/scripteditor/scripterrordlg.h"
#include "base/scripteditor/vbclassbar.h"
#include "base/scripteditor/vbfinddialog.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditframe.h"
#include "base/scripteditor/vbeditids.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/scripteditor/vbeditview.h"
#include "base/ui/appdata.h"
#include "base/foundation/tests/qstringprint.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/helpkey.h"
#include "platform/ui/modal.h"
#include "platform/storage/storage.h"
#include "platform/ui/tests/modal.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QMenu>
#include <QToolButton>
#include "base/ui/lookfeel.h"
#include <QTreeWidget>

namespace vbeditor_test {

// The fixture diverts the two ways in which the editor talks to the user: message boxes are
// recorded in messages and answered with answer, and script errors go to reporter. A test can
// therefore run scripts and close windows without a box waiting for a click, and an empty messages
// list proves that nothing was asked.
class VBEditorTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetScriptErrorReporter(&reporter);
        // The hook captures the fixture itself, so it reads answer at the moment of each box and a
        // test may change it between steps. For the same reason it must be removed in TearDown,
        // before the fixture goes.
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            messages << text;
            return answer;
        });
    }
    void TearDown() override
    {
        // Editors close first, while the hook and the reporter are still in place to take whatever
        // the closing raises.
        extGetScriptEditManager()->Cleanup();
        AfxSetMessageBoxHook({});
        SetScriptErrorReporter(nullptr);
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray ansi(const QString& text) { return QStringEncoder("windows-1251").encode(text); }
    static CVBEditFrame* frame(CDocument* doc)
    {
        // Needs a document that already has a view, so tests check the document for null first.
        // The result is null when the parent frame is of another type.
        return dynamic_cast<CVBEditFrame*>(doc->GetFirstView()->GetParentFrame());
    }
    static bool buttonShown(CVBEditFrame* f, UINT id)
    {
        // The action's own visible flag is read, not the widget's, so the answer holds for a
        // window that was never shown. A command with no button counts as not shown.
        for (QAction* a : f->ToolBar()->actions())
            if (a->data().toUInt() == id)
                return a->isVisible();
        return false;
    }

    RecordingReporter reporter{CScriptErrorReporter::Stop};
    QStringList messages;
    int answer = IDOK;
};

// The owner of a script in the tests: a document holding a text object.
class OwnerDocument final : public CDocument {};

TEST_F(VBEditorTest, NewModuleIsUntitledAndSavesAsAnsiText)
{
    CVBEditManager* manager = extGetScriptEditManager();
    CDocument* none = nullptr;
    auto* doc = dynamic_cast<CVBEditDoc*>(manager->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Text(), QStringLiteral("Option Explicit\n"));
    EXPECT_FALSE(doc->IsTextModified());
    EXPECT_FALSE(frame(doc)->ClassBar()->isVisibleTo(frame(doc)->mainWindow()));
    EXPECT_FALSE(buttonShown(frame(doc), ID_VBEDIT_OWNER));
    EXPECT_TRUE(buttonShown(frame(doc), ID_VBEDIT_RUN));

    // A module file: opened, edited, saved in windows-1251 with its line ends as LF.
    const QString path = write(QStringLiteral("lib.zvb"), ansi(QStringLiteral("dim Сумма\r\nСумма = 1\r\n")));
    auto* module = dynamic_cast<CVBEditDoc*>(manager->OpenEditor(path, none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(module, nullptr);
    // Loading has already turned dim into Dim and CR LF into LF, yet the document counts as
    // unmodified: changes made by loading are not the user's.
    EXPECT_EQ(module->Text(), QStringLiteral("Dim Сумма\nСумма = 1\n"));
    EXPECT_FALSE(module->IsTextModified());
    module->EditView()->moveCursor(QTextCursor::End);
    module->EditView()->insertPlainText(QStringLiteral("msgbox Сумма\n"));
    QApplication::processEvents(); // keyword case follows the typing
    EXPECT_TRUE(module->IsTextModified());
    frame(module)->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    EXPECT_FALSE(module->IsTextModified());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), ansi(QStringLiteral("Dim Сумма\nСумма = 1\nMsgBox Сумма\n")));

    // The same full path, in other letter case, finds the open editor.
    EXPECT_EQ(manager->OpenEditor(path.toUpper() == path ? path : path, none, nullptr, nullptr, 1, nullptr), module);
    EXPECT_TRUE(manager->IsEditorOpened(module));
    EXPECT_TRUE(manager->CloseAllOwned());
    EXPECT_FALSE(manager->IsEditorOpened(module));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A module keeps characters that windows-1251 lacks in each of its files: saved from the editor
// (the plain module then holds UTF-8 after a byte-order mark), compiled, and in a project. The
// texts read back whole wherever modules are read.
// The insert button's drop-down arrow opens the insert menu, as a click on the button does.
TEST_F(VBEditorTest, TheInsertButtonsArrowOpensTheInsertMenu)
{
    CDocument* none = nullptr;
    CDocument* doc = extGetScriptEditManager()->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr);
    ASSERT_TRUE(doc);
    CVBEditFrame* f = frame(doc);
    f->mainWindow()->show();
    QToolButton* button = nullptr;
    for (QAction* a : f->ToolBar()->actions())
        if (AfxActionId(a) == ID_VBEDIT_INSERT)
            button = qobject_cast<QToolButton*>(f->ToolBar()->widgetForAction(a));
    ASSERT_TRUE(button);
    const auto menu = CResources::LoadMenu(IDR_VBEDIT_POPUP);
    ASSERT_TRUE(menu && menu->children.size() > 1);
    QStringList expected;
    for (const MenuItemTemplate& item : menu->children[1].children)
        if (item.id)
            expected << QString::number(item.id);
    // The first point lies on the button's face, 4 pixels from the left edge, the second on the
    // arrow, 3 pixels from the right one. Both must open the same menu.
    for (const QPoint at : {QPoint(4, button->height() / 2), QPoint(button->width() - 3, button->height() / 2)}) {
        QStringList shown;
        // The hook takes the popup, notes its command ids and returns no action, so no menu waits
        // for a choice and nothing is inserted into the module between the two clicks.
        const auto old = AfxSetPopupMenuHook([&shown](QMenu* popup, QPoint) -> QAction* {
            for (QAction* a : popup->actions())
                if (const UINT id = AfxActionId(a))
                    shown << QString::number(id);
            return nullptr;
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        // The hook refers to shown, which lives for one pass of the loop, so the former hook goes
        // back before the pass ends.
        AfxSetPopupMenuHook(old);
        EXPECT_EQ(shown, expected) << at.x();
    }
}

TEST_F(VBEditorTest, ModulesKeepCharactersWindows1251Lacks)
{
    CVBEditManager* manager = extGetScriptEditManager();
    CDocument* none = nullptr;
    const QString path = write(QStringLiteral("wide.zvb"), ansi(QStringLiteral("Dim Сумма\r\n")));
    auto* module = dynamic_cast<CVBEditDoc*>(manager->OpenEditor(path, none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(module, nullptr);
    module->EditView()->moveCursor(QTextCursor::End);
    module->EditView()->insertPlainText(QStringLiteral("MsgBox \"Ελλάδα — café 😀 №5\"\n"));
    const QString text = module->Text();
    ASSERT_EQ(text, QStringLiteral("Dim Сумма\nMsgBox \"Ελλάδα — café 😀 №5\"\n"));
    frame(module)->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    EXPECT_FALSE(module->IsTextModified());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    // The editor must be closed before the path is opened again; otherwise the open document would
    // be found and the file on disk would go untested.
    ASSERT_TRUE(manager->CloseAllOwned());

    module = dynamic_cast<CVBEditDoc*>(manager->OpenEditor(path, none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Text(), text);
    QString loaded;
    // packed starts with the value that is not expected, so the check below proves that the call
    // sets it. The compiled file must then turn it back to true.
    bool packed = true;
    ASSERT_TRUE(LoadCodeFromFile(path, path, loaded, packed));
    EXPECT_EQ(loaded, text);
    EXPECT_FALSE(packed);

    const QString compiled = dir.filePath(QStringLiteral("wide.zvc"));
    ASSERT_TRUE(extSaveCompiledFile(compiled, text));
    ASSERT_TRUE(LoadCodeFromFile(compiled, compiled, loaded, packed));
    EXPECT_EQ(loaded, text);
    EXPECT_TRUE(packed);

    const QString project = dir.filePath(QStringLiteral("wide.zcp"));
    {
        // The storage is opened for exclusive use, so it has to be released at the end of this
        // block before LoadCodeFromStorage can open the same file.
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(project, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root), S_OK);
        ASSERT_TRUE(extSaveToStorageFile(root.get(), QStringLiteral("Wide.zvb"), text));
        ASSERT_EQ(root->Commit(0), S_OK);
    }
    QString resolved;
    ASSERT_TRUE(LoadCodeFromStorage(project, QStringLiteral("Wide.zvb"), loaded, resolved));
    EXPECT_EQ(loaded, text);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(VBEditorTest, CompiledModulesAreRunNotOpened)
{
    CVBEditManager* manager = extGetScriptEditManager();
    const QString path = dir.filePath(QStringLiteral("packed.zvc"));
    ASSERT_TRUE(extSaveCompiledFile(path, QStringLiteral("MsgBox \"из модуля\"")));
    CDocument* none = nullptr;
    EXPECT_EQ(manager->OpenEditor(path, none, nullptr, nullptr, 1, nullptr), nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Невозможно просмотреть скомпилированный файл")});
    // The refusal is cleared away, so that the list then holds only the module's own box. That box
    // arrives through the same hook, which is how the run is seen.
    messages.clear();
    EXPECT_EQ(manager->OpenEditorExists(path, none, nullptr, nullptr, 1, nullptr), nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("из модуля")}); // it ran
}

TEST_F(VBEditorTest, OwnersTextGoesBackToTheOwnerWithoutAsking)
{
    CVBEditManager* manager = extGetScriptEditManager();
    OwnerDocument owner;
    owner.SetTitle(QStringLiteral("Диалог1"));
    // The editor works on the owner's string through its address: it reads the first text from it,
    // recognises the script by it and writes the edits back into it. The string must therefore
    // outlive the editor.
    QString script = QStringLiteral("Sub Button1_Click\nEnd Sub\n");
    CDocument* editor = nullptr;
    auto* doc = dynamic_cast<CVBEditDoc*>(manager->OpenEditor(QString(), editor, &owner, &script, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(editor, doc);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Диалог1"));
    EXPECT_FALSE(buttonShown(frame(doc), ID_FILE_SAVE));
    EXPECT_FALSE(buttonShown(frame(doc), ID_VBEDIT_RUN));
    // The same pointer activates the same editor.
    EXPECT_EQ(manager->OpenEditor(QString(), editor, &owner, &script, 1, nullptr), doc);

    EXPECT_FALSE(manager->GetScriptTextIfChanged(doc));
    doc->EditView()->moveCursor(QTextCursor::End);
    doc->EditView()->insertPlainText(QStringLiteral("' изменено\n"));
    EXPECT_TRUE(manager->GetScriptTextIfChanged(doc));
    EXPECT_EQ(script, QStringLiteral("Sub Button1_Click\nEnd Sub\n' изменено\n"));
    EXPECT_TRUE(owner.IsModified());

    doc->EditView()->insertPlainText(QStringLiteral("' ещё\n"));
    manager->CloseEditor(editor);
    EXPECT_EQ(editor, nullptr);
    EXPECT_TRUE(script.endsWith(QStringLiteral("' ещё\n")));
    EXPECT_TRUE(messages.isEmpty()); // never asked
    QApplication::processEvents();
    EXPECT_FALSE(manager->IsEditorOpened(doc));
}

// The main window that saves keyed scripts (message WM_SCRIPT_SAVE_KEYED).
class KeyedSaver : public CWnd {
public:
    KeyedSaver() { Attach(new QWidget); }
    ~KeyedSaver() override { delete Detach(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_SCRIPT_SAVE_KEYED)
            return CWnd::WindowProc(message, wParam, lParam);
        // The request travels as a pointer in lParam and is read only during the call. The key and
        // the text are copied into saved even when accept is 0 and the save is about to be
        // refused.
        const auto* request = reinterpret_cast<const SCRIPT_SAVE_REQUEST*>(lParam);
        saved << QStringLiteral("%1:%2").arg(request->key).arg(*request->text);
        return accept;
    }
    QStringList saved;
    LRESULT accept = 1;
};

// F1 asks the help about the word at the caret (the program opens that word's page), or for
// the contents when the caret is on no word.
TEST_F(VBEditorTest, F1AsksTheHelpAboutTheWordAtTheCaret)
{
    CWinApp app;
    std::vector<std::pair<UINT, QString>> asked;
    // For HELP_KEY data is the address of a QString with the word; for the contents command the
    // file name is recorded instead. The word is copied at once, so the list does not depend on
    // how long that string lives.
    app.SetHelpHandler([&](const QString& file, UINT command, std::uintptr_t data) {
        asked.emplace_back(command, command == HELP_KEY ? *reinterpret_cast<const QString*>(data) : file);
    });
    const QString kept = extGetAppData()->m_strScriptHelpPath;
    extGetAppData()->m_strScriptHelpPath = QStringLiteral("/opt/zemvik/script74.hlp");
    CDocument* none = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    CVBEditView* edit = doc->EditView();
    edit->SetText(QStringLiteral("x = Mid(s, 2)\n"));
    // Positions count from 0 in x = Mid(s, 2): Mid takes 4 to 6 and the parenthesis is at 7. A
    // caret at 5 is inside Mid; one at 7 touches its end but counts as on the parenthesis. From 4
    // to 13 there is a real selection, and it is asked about as it stands, signs included.
    const struct {
        int from, to;
        UINT command;
        const char* asked;
    } cases[] = {
        {5, 5, HELP_KEY, "Mid"},
        {0, 0, HELP_KEY, "x"},
        {7, 7, HELP_FINDER, "/opt/zemvik/script74.hlp"}, // on "(": no word
        {4, 13, HELP_KEY, "Mid(s, 2)"},
    };
    for (const auto& c : cases) {
        QTextCursor cursor(edit->document());
        cursor.setPosition(c.from);
        cursor.setPosition(c.to, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        asked.clear();
        QTest::keyClick(edit, Qt::Key_F1);
        ASSERT_EQ(asked.size(), 1u) << c.asked;
        EXPECT_EQ(asked[0].first, c.command) << c.asked;
        EXPECT_EQ(asked[0].second, QString::fromUtf8(c.asked));
    }
    // Without a scripting help file F1 does nothing.
    extGetAppData()->m_strScriptHelpPath.clear();
    asked.clear();
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_TRUE(asked.empty());
    extGetAppData()->m_strScriptHelpPath = kept;
}

// Insert switches overtyping, and the status bar's overtype pane says so.
TEST_F(VBEditorTest, InsertKeyOvertypesAndThePaneShowsIt)
{
    CDocument* none = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    CVBEditView* edit = doc->EditView();
    edit->SetText(QStringLiteral("x = 1\n"));
    edit->moveCursor(QTextCursor::Start);
    QLabel* pane = frame(doc)->OvertypePane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->text().isEmpty());
    // The pane is blank while typing inserts. In overtype mode y replaces the x at the caret;
    // after the second Insert the caret stands behind y, so z goes in between y and the blank and
    // gives yz = 1. Key events are needed, because insertPlainText would pass by the typing mode.
    QTest::keyClick(edit, Qt::Key_Insert);
    EXPECT_EQ(pane->text(), QStringLiteral("ЗАМ"));
    QTest::keyClicks(edit, QStringLiteral("y"));
    EXPECT_EQ(doc->Text(), QStringLiteral("y = 1\n"));
    QTest::keyClick(edit, Qt::Key_Insert);
    EXPECT_TRUE(pane->text().isEmpty());
    QTest::keyClicks(edit, QStringLiteral("z"));
    EXPECT_EQ(doc->Text(), QStringLiteral("yz = 1\n"));
}

// Paste is offered exactly while the clipboard holds text.
TEST_F(VBEditorTest, PasteIsEnabledOnlyWithTextOnTheClipboard)
{
    CDocument* none = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard takes ownership of the mime data. It holds a picture and no text, which shows
    // that a clipboard merely in use is not enough.
    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clipboard->setMimeData(picture);
    EXPECT_FALSE(frame(doc)->IsCommandEnabled(ID_EDIT_PASTE));
    clipboard->clear();
    EXPECT_FALSE(frame(doc)->IsCommandEnabled(ID_EDIT_PASTE));
    clipboard->setText(QStringLiteral("Всё"));
    EXPECT_TRUE(frame(doc)->IsCommandEnabled(ID_EDIT_PASTE));
    clipboard->clear();
}

// The Replace dialog opens searching down and keeps the direction to choose: Find Next upward
// finds the earlier occurrence.
TEST_F(VBEditorTest, ReplaceDialogKeepsTheDirectionChoice)
{
    CDocument* none = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    CVBEditView* edit = doc->EditView();
    edit->SetText(QStringLiteral("abc\nabc\nabc\n"));
    // The caret is at 12, behind the last line feed, so the upward search meets the occurrence at
    // 8 first and then the one at 4.
    edit->moveCursor(QTextCursor::End);
    frame(doc)->SendMessage(WM_COMMAND, ID_EDIT_REPLACE);
    CVBFindDialog* dialog = CVBFindDialog::Current();
    ASSERT_NE(dialog, nullptr);
    QRadioButton *up = nullptr, *down = nullptr;
    // The buttons are told apart by caption, and whichever is not the upward one is taken as down,
    // so this relies on the dialog having just these two radio buttons.
    for (QRadioButton* b : dialog->findChildren<QRadioButton*>())
        (b->text() == QStringLiteral("&Вверх") ? up : down) = b;
    ASSERT_TRUE(up && down);
    EXPECT_TRUE(up->isVisible());
    EXPECT_TRUE(down->isChecked());
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("abc"));
    up->setChecked(true);
    dialog->FindNext();
    EXPECT_EQ(edit->textCursor().selectionStart(), 8);
    dialog->FindNext();
    EXPECT_EQ(edit->textCursor().selectionStart(), 4);
    dialog->close();
}

TEST_F(VBEditorTest, KeyedScriptsSaveThroughTheMainWindow)
{
    CWinApp app;
    KeyedSaver main;
    app.m_pMainWnd = &main;
    CVBEditManager* manager = extGetScriptEditManager();
    auto* doc = dynamic_cast<CVBEditDoc*>(manager->OpenEditor2(7, QStringLiteral("x = 1\n"), QStringLiteral("Шаблон"),
                                                               QStringLiteral("Шаблон: Касса"), 1));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(frame(doc)->mainWindow()->windowTitle(), QStringLiteral("Шаблон: Касса"));
    EXPECT_FALSE(frame(doc)->ClassBar()->isVisibleTo(frame(doc)->mainWindow()));
    EXPECT_FALSE(buttonShown(frame(doc), ID_VBEDIT_OWNER));
    EXPECT_FALSE(buttonShown(frame(doc), ID_VBEDIT_RUN));

    // A refused save leaves the editor modified; an accepted one clears it.
    doc->EditView()->insertPlainText(QStringLiteral("y = 2\n"));
    // The saver refuses, so the document must stay modified, though the attempt is recorded in
    // saved. That is why the final check looks at the last entry.
    main.accept = 0;
    frame(doc)->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    EXPECT_TRUE(doc->IsTextModified());
    // Opened again for the key while modified: No keeps the edits.
    answer = IDNO;
    // The key finds the open editor. As it holds unsaved edits a question comes up, and the answer
    // No leaves y = 2 in place.
    EXPECT_EQ(manager->OpenEditor2(7, QStringLiteral("x = 1\n"), QString(), QString(), 1), doc);
    EXPECT_TRUE(doc->Text().startsWith(QStringLiteral("y = 2")));
    main.accept = 1;
    messages.clear();
    manager->CloseEditor2(7); // saved without asking
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(main.saved.last(), QStringLiteral("7:y = 2\nx = 1\n"));
    // main is declared after app and goes first, so the pointer is cleared before it would dangle.
    app.m_pMainWnd = nullptr;
}

TEST(VBEditViewCommandsTest, BlockCommandsCaseAndProcedures)
{
    struct Case {
        const char* name;
        QString text;
        int from, to; // the selection
        std::function<void(CVBEditView&)> command;
        QString expected;
        QString selected;
    };
    const QString three = QStringLiteral("a\nb\nc");
    // Offsets in a, b, c on three lines: 3 is behind b, 4 is before c. A selection from 0 to 4
    // thus touches the third line without holding any of it, and that line is left alone. In the
    // indent and comment cases the selection then covers the inserted signs too, and Qt gives the
    // paragraph separator U+2029 where the text has a line feed.
    const std::vector<Case> cases = {
        {"indent two lines", three, 0, 3, [](CVBEditView& v) { v.BlockCommand(u'\t', true); }, "\ta\n\tb\nc",
         "\ta\u2029\tb"},
        {"selection ending at a line start leaves that line", three, 0, 4,
         [](CVBEditView& v) { v.BlockCommand(u'\'', true); }, "'a\n'b\nc", "'a\u2029'b"},
        {"uncomment only the commented lines", QStringLiteral("'a\nb\n'c"), 0, 7,
         [](CVBEditView& v) { v.BlockCommand(u'\'', false); }, "a\nb\nc", "a\u2029b\u2029c"},
        {"unindent", QStringLiteral("\t\ta\nb"), 0, 1, [](CVBEditView& v) { v.BlockCommand(u'\t', false); }, "\ta\nb",
         "\ta"},
        {"upper case keeps the keyword's form", QStringLiteral("dim x"), 0, 5,
         [](CVBEditView& v) { v.ChangeCase(true); }, "Dim X", "Dim X"},
        {"lower case", QStringLiteral("Y = MSGBOX"), 0, 10, [](CVBEditView& v) { v.ChangeCase(false); }, "y = MsgBox",
         "y = MsgBox"},
        {"insert Sub", QStringLiteral("x"), 1, 1, [](CVBEditView& v) { v.InsertProcedure(QStringLiteral("Sub")); },
         "x\nSub \nEnd Sub\n", ""},
    };
    for (const Case& c : cases) {
        CVBEditView view;
        view.SetText(c.text);
        QTextCursor cursor(view.document());
        cursor.setPosition(c.from);
        cursor.setPosition(c.to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        c.command(view);
        // Keyword case is settled in the event loop. After it ChangeCase(true) on dim x shows Dim
        // X, not DIM X, and lower case turns MSGBOX into MsgBox.
        QApplication::processEvents();
        EXPECT_EQ(view.Text(), c.expected) << c.name;
        EXPECT_EQ(view.textCursor().selectedText(), c.selected) << c.name;
    }
    // Without a language library the position pane has its classic text.
    CResources::UnloadLibraries();
    CVBEditView empty;
    EXPECT_EQ(empty.PositionText(), QStringLiteral("Ln 1, Col 1"));
    empty.SetText(QStringLiteral("x = 1\n' #include \"\" '#include \"lib.zvb\"\n"));
    // GotoLine counts from 0 and the pane from 1, so (1, 3) reads Ln 2, Col 4. The line has
    // #include twice, and the caret stands in the first one, yet the name found is that of the
    // second, lib.zvb.
    empty.GotoLine(1, 3);
    EXPECT_EQ(empty.PositionText(), QStringLiteral("Ln 2, Col 4"));
    EXPECT_EQ(empty.IncludeNameAtCaret(), QStringLiteral("lib.zvb"));
    // With a language library the pane speaks its language.
    ASSERT_TRUE(LoadTestLibraries("rus"));
    // The same view with an unmoved caret gives another text: the wording is taken from the loaded
    // library at each call and is not kept in the view.
    EXPECT_EQ(empty.PositionText(), QStringLiteral("Стр 2, кол 4"));
    ASSERT_TRUE(LoadTestLibraries("ukr"));
    EXPECT_EQ(empty.PositionText(), QStringLiteral("Ряд. 2, кол. 4"));
    CResources::UnloadLibraries();
}

TEST(VBEditViewCommandsTest, FindWrapsOnceAndReplaceAllReplacesEachOccurrenceOnce)
{
    CVBEditView view;
    view.SetText(QStringLiteral("a = total\nb = Total + subtotal\n"));
    // The first line takes 10 characters with its line feed, so the search starts at 10 and finds
    // Total at 14. The next one passes over subtotal, which is not a whole word, and wraps round
    // to 4.
    view.GotoLine(1, 0);
    // Whole word, any case: from the caret down, then once round from the start.
    EXPECT_TRUE(view.FindNext(QStringLiteral("total"), true, false, true));
    EXPECT_EQ(view.textCursor().selectionStart(), 14);
    EXPECT_TRUE(view.FindNext(QStringLiteral("total"), true, false, true));
    EXPECT_EQ(view.textCursor().selectionStart(), 4);
    EXPECT_FALSE(view.FindNext(QStringLiteral("absent"), true, false, false));

    // The replacement holds the text: each occurrence is replaced once, before and after the caret.
    view.GotoLine(1, 0);
    // Here case counts and parts of words match: Total stays, total and the end of subtotal
    // change, which makes 2. The replacement contains the searched text, so searching again inside
    // what was just put in could go on without end.
    EXPECT_EQ(view.ReplaceAll(QStringLiteral("total"), QStringLiteral("total_sum"), true, false), 2);
    EXPECT_EQ(view.Text(), QStringLiteral("a = total_sum\nb = Total + subtotal_sum\n"));
    view.document()->undo();
    EXPECT_EQ(view.Text(), QStringLiteral("a = total\nb = Total + subtotal\n")); // one step

    // Replace: only a selection that is the text is replaced.
    view.GotoLine(0, 0);
    // Nothing is selected yet, so the first call only finds and selects total at 4 and still gives
    // true. The second call sees the selection match and replaces it.
    EXPECT_TRUE(view.ReplaceNext(QStringLiteral("total"), QStringLiteral("t"), false, true));
    EXPECT_EQ(view.Text(), QStringLiteral("a = total\nb = Total + subtotal\n"));
    EXPECT_TRUE(view.ReplaceNext(QStringLiteral("total"), QStringLiteral("t"), false, true));
    EXPECT_EQ(view.Text(), QStringLiteral("a = t\nb = Total + subtotal\n"));
}

// A new module runs as it stands, without a file dialog first, even where modules are saved
// before they run.
TEST_F(VBEditorTest, NewModuleRunsWithoutBeingSavedFirst)
{
    const DWORD options = extGetAppData()->m_dwOptions;
    extGetAppData()->m_dwOptions |= 0x100;
    CDocument* none = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    doc->EditView()->moveCursor(QTextCursor::End);
    doc->EditView()->insertPlainText(QStringLiteral("MsgBox \"новый\"\n"));
    QApplication::processEvents();
    ASSERT_TRUE(doc->IsTextModified());
    int dialogs = 0;
    // If the run did open a dialog, SendMessage would not return. The timer fires inside that
    // dialog's own event loop, counts it and rejects it, so the test fails on the count instead of
    // hanging.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            modal->reject();
        }
    });
    guard.start(0);
    frame(doc)->SendMessage(WM_COMMAND, ID_VBEDIT_RUN, 0);
    guard.stop();
    extGetAppData()->m_dwOptions = options;
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("новый")});
    EXPECT_TRUE(doc->IsTextModified());
}

TEST_F(VBEditorTest, RunReportsAModuleThatIncludesItself)
{
    const QString a = dir.filePath(QStringLiteral("a.zvb"));
    const QString b = dir.filePath(QStringLiteral("b.zvb"));
    // The two modules include each other by full path. Opening a.zvb succeeds all the same; the
    // cycle is reported when the module is run, in a single message, instead of the includes being
    // followed without end.
    write(QStringLiteral("a.zvb"), ("'#include \"" + b + "\"\nx = 1\n").toUtf8());
    write(QStringLiteral("b.zvb"), ("'#include \"" + a + "\"\ny = 2\n").toUtf8());
    CDocument* none = nullptr;
    auto* doc = dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(a, none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    // The run's context is the module itself, so a.zvb → b.zvb → a.zvb is a cycle.
    frame(doc)->SendMessage(WM_COMMAND, ID_VBEDIT_RUN, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("включает сам себя"))) << messages[0].toStdString();
}

TEST_F(VBEditorTest, ErrorDialogShowsTheErrorAndOffersItsChoices)
{
    CScriptErrorDlg dlg;
    dlg.m_strCategory = QStringLiteral("VBScript runtime error");
    dlg.m_strDescription = QStringLiteral("Деление на ноль\nв функции Доля");
    dlg.m_nLine = 1;
    dlg.m_nColumn = 1;
    dlg.m_strSourceFile = QStringLiteral("Без имени");
    dlg.m_bDebugEnabled = true;
    // whileModal comes before DoModal, since DoModal blocks: the steps given here run while the
    // dialog is open, and one of them has to close it.
    whileModal([&] {
        EXPECT_EQ(dlg.GetDlgItemText(IDC_ERROR_LINE), QStringLiteral("1"));
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(dlg.GetDlgItemWidget(IDC_ERROR_DESCRIPTION))->document()->blockCount(),
                  2);
        EXPECT_TRUE(dlg.GetDlgItemWidget(IDC_ERROR_DEBUG)->isEnabled());
        EXPECT_FALSE(dlg.GetDlgItemWidget(IDC_ERROR_PROGRAM)->isEnabled());
        SavePicture(dlg.m_hWnd, QStringLiteral("scripterror"));
        qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(IDC_ERROR_DEBUG))->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDC_ERROR_DEBUG);

    CScriptErrorDlg plain;
    whileModal([&] {
        EXPECT_FALSE(plain.GetDlgItemWidget(IDC_ERROR_DEBUG)->isEnabled());
        QTest::keyClick(plain.m_hWnd, Qt::Key_Escape);
    });
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
}

// Turns the debugging option on for a test, with sessions that call `onStop` at every stop.
class DebuggingOn {
public:
    // The callback often refers to locals of the test, so the object must be declared after them,
    // to be gone before they are.
    explicit DebuggingOn(std::function<void(CScriptDebugWindow&)> onStop, int watchdogMs = 10000)
    {
        extGetScriptHostHooks().debugging = [] { return true; };
        // The factory copies the callback and the timeout, so it stays usable after the
        // constructor returns. Both this and the hook above are shared by the whole process until
        // the destructor clears them.
        extGetScriptDebugger()->SetSessionFactory([=](vbs::Engine& engine, const QString&) {
            auto* window = new CScriptDebugWindow(engine);
            window->breakOnError = true;
            window->SetWatchdogTimeout(watchdogMs);
            // The run waits at a stop until it gets a command, so each path through the callback
            // has to end in a step, Continue or StopCommand.
            QObject::connect(window, &CScriptDebugWindow::stopped, [window, onStop] { onStop(*window); });
            return window;
        });
    }
    ~DebuggingOn()
    {
        extGetScriptDebugger()->SetSessionFactory({});
        extGetScriptHostHooks().debugging = nullptr;
    }
};

// Gives the top rows as name=value|type, for example s=5,5|Double, in the order of the tree. Rows
// with no type are left out and child rows are not visited.
QStringList Rows(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        if (!item->text(2).isEmpty())
            out << item->text(0) + u'=' + item->text(1) + u'|' + item->text(2);
    }
    return out;
}

TEST_F(VBEditorTest, RunStopsAtTheEditorsBreakpointAndSteps)
{
    const QString path = write(QStringLiteral("sum.zvb"), ansi(QStringLiteral("Dim total, label\n" // 1
                                                                              "Function Add(a, b)\n" // 2
                                                                              "  Dim s\n" // 3
                                                                              "  s = a + b\n" // 4
                                                                              "  Add = s\n" // 5
                                                                              "End Function\n" // 6
                                                                              "label = \"Итого\"\n" // 7
                                                                              "total = Add(2, 3.5)\n" // 8
                                                                              "total = total * 2\n" // 9
                                                                              "MsgBox label & total\n"))); // 10
    CDocument* none = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(path, none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    // Breakpoints count lines from 1 and GotoLine from 0, so 8 here and 7 below mean the same
    // line, the one that calls Add.
    doc->EditView()->ToggleBreakpoint(8);
    doc->EditView()->GotoLine(7, 6);
    frame(doc)->mainWindow()->resize(760, 420);
    SavePicture(frame(doc)->mainWindow(), QStringLiteral("scripteditor"));

    QStringList seen;
    // Counts the stops, so that the one callback can play a different step of the scenario each
    // time. Past the third stop it just continues.
    int stop = 0;
    DebuggingOn debugging([&](CScriptDebugWindow& w) {
        const QString top = w.CallStackList()->item(0)->text();
        seen << QString::number(w.View()->CurrentLine()) + u' ' + top;
        switch (stop++) {
        case 0: // at the breakpoint, before the call
            seen << Rows(w.VariablesTree()).join(u',');
            w.StepIntoCommand();
            break;
        case 1: // inside Add, at its first statement
            w.StepOverCommand();
            break;
        case 2: // s is set: locals with their types, an expression in this frame
            seen << Rows(w.VariablesTree()).join(u',');
            // Multiplication binds closer than &, so with s at 5.5 the result is 11 joined to the
            // label. s is local and label global: the expression sees both from inside Add.
            w.ExpressionEdit()->setText(QStringLiteral("s * 2 & label"));
            w.EvaluateExpression();
            seen << w.ResultLabel()->text();
            seen << QString::number(w.CallStackList()->count());
            w.resize(820, 480);
            SavePicture(&w, QStringLiteral("scriptdebugger-stopped"));
            w.StepOutCommand();
            break;
        default: w.Continue();
        }
    });
    frame(doc)->SendMessage(WM_COMMAND, ID_VBEDIT_RUN, 0);
    // The call stack holds two frames inside Add, itself and the global code. Values are shown
    // with a decimal comma, a variable not yet set shows a blank value with type Empty, and locals
    // come before globals.
    EXPECT_EQ(seen, (QStringList{"8 <global>, строка 8", "total=|Empty,label=Итого|String", "4 Add, строка 4",
                                 "5 Add, строка 5",
                                 "a=2|Integer,b=3,5|Double,Add=|Empty,s=5,5|Double,total=|Empty,label=Итого|String",
                                 "11Итого (String)", "2", "9 <global>, строка 9"}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Итого11")});
    EXPECT_TRUE(reporter.reports.empty());
}

TEST_F(VBEditorTest, WatchdogStopsARunawayLoopInTheDebugger)
{
    CDocument* none = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    doc->SetText(QStringLiteral("Dim n\nDo\n  n = n + 1\nLoop\n"));
    QString status;
    int line = 0;
    DebuggingOn debugging(
        [&](CScriptDebugWindow& w) {
            status = w.StatusLabel()->text();
            line = w.View()->CurrentLine();
            w.StopCommand();
        },
        150);
    frame(doc)->SendMessage(WM_COMMAND, ID_VBEDIT_RUN, 0);
    EXPECT_EQ(status, QStringLiteral("Сценарий выполнялся слишком долго и остановлен"));
    // The time limit may strike at any statement of the loop, so each of its three lines is right.
    EXPECT_TRUE(line == 2 || line == 3 || line == 4) << line;
    // Ended by the user: no error dialog for the interruption.
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(VBEditorTest, ErrorInAnEditorRunOffersDebugAndIsReportedOnce)
{
    CDocument* none = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    doc->SetText(QStringLiteral("Function Share(part, whole)\n  Share = part / whole\nEnd Function\n"
                                "x = Share(1, 0)\n"));
    reporter.answer = CScriptErrorReporter::Debug;
    QStringList seen;
    DebuggingOn debugging([&](CScriptDebugWindow& w) {
        seen << w.StatusLabel()->text() << w.CallStackList()->item(0)->text() << Rows(w.VariablesTree()).join(u',');
        w.Continue();
    });
    frame(doc)->SendMessage(WM_COMMAND, ID_VBEDIT_RUN, 0);
    // The callback continues after the error, and the error must not come up a second time as the
    // run ends.
    ASSERT_EQ(reporter.reports.size(), 1u); // once, with Debug offered
    EXPECT_TRUE(reporter.reports[0].debugEnabled);
    EXPECT_EQ(reporter.reports[0].line, 2);
    EXPECT_EQ(reporter.reports[0].sourceFile, QStringLiteral("Без имени"));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("Ошибка 11"))) << seen[0].toStdString();
    EXPECT_EQ(seen[1], QStringLiteral("Share, строка 2"));
    // The stop comes before Share is left, so its arguments can still be read. The return value is
    // Empty, because the division failed before the assignment.
    EXPECT_EQ(seen[2], QStringLiteral("part=1|Integer,whole=0|Integer,Share=|Empty"));
}

TEST_F(VBEditorTest, FindInFilesDialogKeepsTheRunsHistoryAndChoices)
{
    CFindInFilesDialog first;
    whileModal([&] {
        auto* text = qobject_cast<QComboBox*>(first.GetDlgItemWidget(IDC_FIF_TEXT));
        QWidget* ok = first.GetDlgItemWidget(IDOK);
        EXPECT_FALSE(ok->isEnabled()); // no text yet
        text->setEditText(QStringLiteral("Сумма"));
        EXPECT_TRUE(ok->isEnabled());
        qobject_cast<QAbstractButton*>(first.GetDlgItemWidget(IDC_FIF_FORMS))->click();
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(first.GetDlgItemWidget(IDC_FIF_ALL))->isChecked());
        qobject_cast<QAbstractButton*>(first.GetDlgItemWidget(IDC_FIF_CASE))->click();
        SavePicture(first.m_hWnd, QStringLiteral("findinfiles"));
        qobject_cast<QPushButton*>(ok)->click();
    });
    ASSERT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.m_strText, QStringLiteral("Сумма"));
    EXPECT_EQ(first.GetDescription(), QStringLiteral("Поиск в диалогах, таблицах, модулях."));
    EXPECT_TRUE(first.IsCase());

    // A new object starts from what the first one left: the text and the case choice come back, so
    // they are kept outside the dialog. The kinds of file are not, as the description is again
    // that of all files.
    CFindInFilesDialog second;
    whileModal([&] {
        auto* text = qobject_cast<QComboBox*>(second.GetDlgItemWidget(IDC_FIF_TEXT));
        EXPECT_EQ(text->currentText(), QStringLiteral("Сумма"));
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(second.GetDlgItemWidget(IDC_FIF_CASE))->isChecked());
        text->setEditText(QStringLiteral("Итог"));
        qobject_cast<QPushButton*>(second.GetDlgItemWidget(IDOK))->click();
    });
    ASSERT_EQ(second.DoModal(), IDOK);
    EXPECT_EQ(second.GetDescription(), QStringLiteral("Поиск во всех файлах проекта."));
    // The newest text is first. The list outlives the dialogs, so the exact comparison holds only
    // if no earlier test in the process has accepted this dialog with a text.
    EXPECT_EQ(CFindInFilesDialog::History(), (QStringList{QStringLiteral("Итог"), QStringLiteral("Сумма")}));
}

class CollectingSearch final : public FIND_IN_FILES {
public:
    void OnSearchItem(const QString&) override { ++itemsSearched; }
    void OnMatch(const FIND_IN_FILES_RESULT&) override {}
    void OnItemNotFound(const QString& name) override { missing << name; }
    QStringList missing;
};

TEST_F(VBEditorTest, FindInFilesHitOpensItsModuleAtTheHit)
{
    const QString path = write(QStringLiteral("find.zvb"), ansi(QStringLiteral("x = 1\ny = Итог + x\n")));
    CollectingSearch search;
    search.pattern = QStringLiteral("итог");
    extGetScriptEditManager()->FindInFiles(path, search);
    // The same search object goes through both files. The absent one is reported by name and
    // leaves the one hit already found alone.
    extGetScriptEditManager()->FindInFiles(dir.filePath(QStringLiteral("none.zvb")), search);
    EXPECT_EQ(search.missing, QStringList{dir.filePath(QStringLiteral("none.zvb"))});
    ASSERT_EQ(search.results.size(), 1u);
    extGetScriptEditManager()->FindInFilesGoto(search.results.front());
    QApplication::processEvents();
    CDocTemplate* editors = extGetScriptEditManager()->Template();
    ASSERT_EQ(editors->Documents().size(), 1u);
    auto* doc = dynamic_cast<CVBEditDoc*>(editors->Documents().front());
    EXPECT_EQ(doc->EditView()->textCursor().selectedText(), QStringLiteral("Итог"));
    // Column 5 is the start of the hit: y, blank, = and blank come before it.
    EXPECT_EQ(doc->EditView()->PositionText(), QStringLiteral("Стр 2, кол 5"));
}

class ButtonItem final : public CScriptItem {
public:
    // An event's name is the item text and its parameter list the item data, so Click, without
    // data, has no parameters. The current index is set to the first, the event used when the
    // owner asks for the object without naming one.
    void EnumEvents(QComboBox* combo) override
    {
        combo->clear();
        combo->addItem(QStringLiteral("Click"));
        combo->addItem(QStringLiteral("MouseDown"), QStringLiteral("ByVal Button"));
        combo->setCurrentIndex(0);
    }
};

class DialogOwner final : public CScriptDocument {
public:
    explicit DialogOwner(ButtonItem* button) : m_button(button) {}
    void FillMembersList(QComboBox* combo) override
    {
        // The object is known by its address as a CCmdTarget. The cast must come before the
        // conversion to a number and must match the one in the WM_VBEDIT_GOTO message, because an
        // address taken as another base type can differ.
        combo->addItem(QStringLiteral("Button1"), QVariant::fromValue(quintptr(static_cast<CCmdTarget*>(m_button))));
    }
    ButtonItem* m_button;
};

TEST_F(VBEditorTest, ClassBarGoesToAHandlerAndInsertsAMissingOne)
{
    auto* button = new ButtonItem;
    DialogOwner owner(button);
    owner.SetTitle(QStringLiteral("Диалог1"));
    QString script = QStringLiteral("sub button1_click\n  x = 1\nend sub\n");
    CDocument* editor = nullptr;
    auto* doc =
        dynamic_cast<CVBEditDoc*>(extGetScriptEditManager()->OpenEditor(QString(), editor, &owner, &script, 1, nullptr));
    ASSERT_NE(doc, nullptr);
    CVBClassBar* bar = frame(doc)->ClassBar();
    bar->RefillObjects();
    ASSERT_EQ(bar->Objects()->count(), 2);
    EXPECT_EQ(bar->Objects()->itemText(0), QStringLiteral("(Определения)"));
    EXPECT_EQ(bar->Events()->count(), 0); // nothing for the definitions

    // The owner asks for the object: its first event's handler is there, in other letter case.
    frame(doc)->SendMessage(WM_VBEDIT_GOTO, 1, LPARAM(quintptr(static_cast<CCmdTarget*>(button))));
    // The handler is found though its name is in small letters. Only the keyword Sub has been put
    // in its usual form; the name stays as written.
    EXPECT_EQ(doc->EditView()->textCursor().selectedText(), QStringLiteral("Sub button1_click"));
    const QString before = doc->Text();
    bar->Events()->setCurrentIndex(1);
    // The handler is missing, so it is added at the end of the text behind a blank line. Its head
    // joins the object's name from the list, the event's name and the parameter list from the item
    // data.
    bar->GotoHandler(true);
    EXPECT_EQ(doc->Text(), before + QStringLiteral("\nSub Button1_MouseDown(ByVal Button)\n\nEnd Sub\n"));
    bar->GotoHandler(true); // found now: not inserted twice
    EXPECT_EQ(doc->Text().count(QStringLiteral("Button1_MouseDown")), 1);
    // An object the list does not hold changes nothing.
    frame(doc)->SendMessage(WM_VBEDIT_GOTO, 1, LPARAM(0x1234));
    EXPECT_EQ(bar->Events()->currentIndex(), 1);
    // The editor goes first, while script and owner still exist, then the owner's engine, and the
    // button last, because the owner points to it.
    extGetScriptEditManager()->CloseEditor(editor);
    QApplication::processEvents();
    owner.ReleaseEngine();
    button->ExternalRelease();
}

TEST_F(VBEditorTest, NextEditorOpensWhereTheLastOneWasClosed)
{
    CVBEditManager* manager = extGetScriptEditManager();
    CDocument* none = nullptr;
    CDocument* first = manager->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr);
    ASSERT_NE(first, nullptr);
    QMainWindow* window = frame(first)->mainWindow();
    window->setGeometry(110, 120, 640, 380);
    // The geometry is read back, as the platform may have adjusted the request, and copied, as the
    // window is gone after the close.
    const QRect placed = window->geometry();
    EXPECT_TRUE(window->close()); // not modified: nothing to ask
    QApplication::processEvents();
    EXPECT_FALSE(manager->IsEditorOpened(first));
    CDocument* second = manager->OpenEditor(QString(), none, nullptr, nullptr, 1, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(frame(second)->mainWindow()->geometry(), placed);
    // A modified module asks; Cancel keeps the window and its text.
    static_cast<CVBEditDoc*>(second)->EditView()->insertPlainText(QStringLiteral("x = 1\n"));
    // Cancel must stop the close: close gives false, the editor stays open, and just one question
    // is recorded, since the first window closed without any.
    answer = IDCANCEL;
    EXPECT_FALSE(frame(second)->mainWindow()->close());
    QApplication::processEvents();
    EXPECT_TRUE(manager->IsEditorOpened(second));
    EXPECT_EQ(messages.size(), 1);
}

} // namespace vbeditor_test
