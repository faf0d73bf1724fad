// The project window on the demo book: the command that opens it and its right, the tree built
// from the book's items, adding and deleting items, the project file written and read back, and
// the search through the items with its result lines.
#include "program/shell/tests/programtest.h"

#include "base/script/codefile.h"
#include "base/ui/appdata.h"
#include "data/session/sysparams.h"
#include "data/templates/forms.h"
#include "platform/storage/storage.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/mainapp.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "program/templates/collections.h"
#include "program/templates/formitem.h"
#include "program/templates/projectfile.h"
#include "program/templates/projectrecent.h"
#include "program/templates/projectwindow.h"
#include "base/ui/singleframe.h"

#include <QDir>
#include <QDockWidget>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

namespace {

// Stands in for the menu entry or button that a command's update handler works on. It stores the
// last state passed to Enable and starts out disabled, so a handler that never calls Enable reads
// as a refusal.
class CUpdateProbe : public CCmdUI {
public:
    bool enabled = false;
    void Enable(BOOL on) override { enabled = on; }
};

// Fixture for the window tests. The helpers write real files and registry rows, open() finds the
// window through the shell command, and TearDown takes back what they left. A test that creates
// items by another route must push their ids onto m_items itself.
class ProjectWindowTest : public ProgramTest {
protected:
    void RegisterAreas() override { RegisterElementCollections(); }
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function. The macro makes this
        // one return as well, before it touches the application data.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        m_folder = QDir(TestFolder()).absoluteFilePath(QStringLiteral("project"));
        QDir().mkpath(m_folder);
        extGetAppData()->m_bDesignMode = true;
    }
    void TearDown() override
    {
        // The window goes first, so that no open tree still shows items whose rows are deleted
        // below. A test that closed the window itself must have set m_window to null by now.
        if (m_window)
            m_window->mainWindow()->close();
        Pump();
        // The demo book is shared by the program's tests: it keeps none of ours.
        for (long id : m_items)
            DB_Form_Delete(id);
        // Id 0 names no item, so this clears whatever binding to a work-area module a test has
        // made.
        FORM_ITEM_INFO::SetWorkareaModule(0);
        // Writing a project file sets this name, as the project file test shows. The stored name
        // is blanked only when a test has got that far.
        if (!extGetAppData()->m_strProjectName.isEmpty())
            extGetSysParams()->WriteProjectName(QString());
        // The deletions above went straight to the registry, so the cache may still hold the
        // deleted items until it is emptied.
        ReleaseFormItems();
        ProgramTest::TearDown();
    }

    // A module file with the text, and the item that registers it under its full path.
    long module(const QString& name, const QString& text, short type = FORM_ITEM_INFO::kModule)
    {
        const QString path = file(name + QStringLiteral(".zvb"), text);
        return item(type, name, path);
    }
    // Writes the text as UTF-8 and returns the absolute path, replacing any earlier file of that
    // name. The file is not opened in text mode, so a "\r\n" in the text reaches the disk as
    // given. The QFile closes on return, before a caller uses the path.
    QString file(const QString& name, const QString& text)
    {
        const QString path = QDir(m_folder).absoluteFilePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    // Registers an item directly, past the window and its questions. The file name is stored
    // without a look at the disk, which lets tests register paths that do not exist. The id is
    // noted for TearDown.
    long item(short type, const QString& name, const QString& fileName)
    {
        FORM_ITEM_INFO info;
        info.Type = type;
        info.Name = name;
        info.FileName = fileName;
        EXPECT_TRUE(DB_Form_CreateNew(info));
        m_items.push_back(info.ID);
        ReleaseFormItems(); // the cache reads the registry again
        return info.ID;
    }
    // Runs the command without asking its update handler first, then looks for the window it
    // brought up. Returns null when there is none, so callers check the result before using it.
    CProjectWindow* open()
    {
        const CShellCommand* command = extFindShellCommand(ID_PROJECT_WINDOW);
        EXPECT_NE(command, nullptr);
        command->run();
        Pump();
        m_window = dynamic_cast<CProjectWindow*>(CWnd::FromHandlePermanent(QApplication::activeWindow()));
        // The active window may be none or another one, for which the cast gives null. The
        // top-level windows are then searched instead.
        if (!m_window)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* found = dynamic_cast<CProjectWindow*>(CWnd::FromHandlePermanent(w)))
                    m_window = found;
        return m_window;
    }
    // Texts of the direct children in tree order, first column only. Deeper levels are not
    // visited.
    static QStringList children(QTreeWidgetItem* node)
    {
        QStringList texts;
        for (int k = 0; k < node->childCount(); ++k)
            texts << node->child(k)->text(0);
        return texts;
    }

    QString m_folder;
    // Registry ids that TearDown deletes.
    std::vector<long> m_items;
    // The window TearDown has to close. Set it to null after closing the window in a test, or
    // TearDown would use a pointer to a window already closed.
    CProjectWindow* m_window = nullptr;
};

// The Tools menu offers the project window to whoever may design the book: the entry comes with
// a book opened in design mode and opens the window; a book opened without it has no entry.
TEST_F(ProjectWindowTest, TheToolsMenuOffersItToThoseWhoMayDesign)
{
    // Closes the book and opens it again, which is when the menu takes up the design mode set
    // beforehand. An ASSERT inside a lambda leaves only the lambda, hence the
    // ASSERT_NO_FATAL_FAILURE around the calls.
    const auto reopen = [&] {
        m_answers.push_back(IDOK); // the question before the book closes
        extGetMainFrame()->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
        ASSERT_NE(m_app->OpenDocumentFile(DemoUdl()), nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(reopen()); // now in design mode
    QAction* entry = MainMenuAction(ID_PROJECT_WINDOW);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    // Goes through the menu entry itself rather than open(), so the window has to be looked up by
    // hand afterwards.
    entry->trigger();
    Pump();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<CProjectWindow*>(CWnd::FromHandlePermanent(w)))
            m_window = found;
    ASSERT_NE(m_window, nullptr);
    // Closed before the second reopen, so that the window does not outlive the book it shows.
    m_window->mainWindow()->close();
    m_window = nullptr;
    Pump();

    extGetAppData()->m_bDesignMode = false;
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_NE(MainMenuAction(ID_CLOSE_DATABASE), nullptr); // the book's menu is up
    EXPECT_EQ(MainMenuAction(ID_PROJECT_WINDOW), nullptr);
}

TEST_F(ProjectWindowTest, TheCommandNeedsDesignRightsAndKeepsOneWindow)
{
    const CShellCommand* command = extFindShellCommand(ID_PROJECT_WINDOW);
    ASSERT_NE(command, nullptr);
    CUpdateProbe ui;
    extGetAppData()->m_bDesignMode = false;
    command->update(&ui);
    EXPECT_FALSE(ui.enabled);
    // The command is run although its update has just disabled it: run must check the right on its
    // own, since it can be called without the menu.
    command->run();
    Pump();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<CProjectWindow*>(CWnd::FromHandlePermanent(w)), nullptr);

    extGetAppData()->m_bDesignMode = true;
    command->update(&ui);
    EXPECT_TRUE(ui.enabled);
    CProjectWindow* first = open();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->mainWindow()->windowTitle().endsWith(QStringLiteral(" - Проект")));
    // Minimized so that the second open() has something to restore. It must bring back this same
    // window rather than make another.
    first->mainWindow()->showMinimized();
    EXPECT_EQ(open(), first);
    EXPECT_FALSE(first->mainWindow()->isMinimized());
    int windows = 0;
    // The comparison yields 0 or 1, so the sum is the number of project windows among the
    // top-level ones.
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += dynamic_cast<CProjectWindow*>(CWnd::FromHandlePermanent(w)) != nullptr;
    EXPECT_EQ(windows, 1);

    // Closed, it lets the next command make a new one and keeps its place.
    first->mainWindow()->setGeometry(40, 50, 300, 400);
    first->mainWindow()->close();
    m_window = nullptr;
    Pump();
    CProjectWindow* second = open();
    ASSERT_NE(second, nullptr);
    // Only the size is compared, 300 by 400 as set before the close. The position is left
    // unchecked.
    EXPECT_EQ(second->mainWindow()->geometry().size(), QSize(300, 400));
}

// Окно → Окна… of the project window lists the windows; it closes none of them.
TEST_F(ProjectWindowTest, TheWindowsEntryListsTheWindows)
{
    ASSERT_TRUE(open());
    QAction* windows = nullptr;
    // findChildren goes through nested menus too, so the entry is found wherever it hangs. The
    // text is compared with its ampersand and dots, exactly as the menu stores it.
    for (QMenu* menu : m_window->mainWindow()->menuBar()->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("&Окна..."))
                windows = a;
    ASSERT_TRUE(windows);
    // The watch has to be in place before the trigger, because a modal dialog holds up the call
    // that opens it.
    ModalWatch watch(
        [](QWidget* modal) { EXPECT_TRUE(dynamic_cast<CWindowListDialog*>(CWnd::FromHandlePermanent(modal))); });
    windows->trigger();
    Pump();
    // Without this count the test would pass even if no dialog came up, since the check in the
    // watch would simply never run.
    EXPECT_EQ(watch.m_titles.size(), 1);
    EXPECT_TRUE(m_window->mainWindow()->isVisible());
}

// The menu of the bar that holds the placeholder of no action shows without it and without the
// separator before it.
TEST_F(ProjectWindowTest, TheMenuBarShowsNoPlaceholderOfNoAction)
{
    ASSERT_TRUE(open());
    QMenuBar* bar = m_window->mainWindow()->menuBar();
    // This becomes the entry of the bar whose menu holds the placeholder, not the placeholder
    // itself.
    QAction* title = nullptr;
    for (QAction* entry : bar->actions())
        if (QMenu* menu = entry->menu())
            for (QAction* a : menu->actions())
                if (AfxActionId(a) == ID_PROJECT_NO_ACTION)
                    title = entry;
    ASSERT_NE(title, nullptr);
    QMenu* menu = title->menu();
    m_window->mainWindow()->activateWindow();
    // The loop above found the placeholder in this menu before it was shown. A real click opens
    // it, because what counts is the list of entries while it is on screen.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QTRY_VERIFY(menu->isVisible());
    // The list is copied while the menu is open, so that hiding the menu cannot change what is
    // checked.
    const QList<QAction*> shown = menu->actions();
    menu->hide();
    ASSERT_FALSE(shown.isEmpty());
    for (QAction* a : shown)
        EXPECT_NE(AfxActionId(a), UINT(ID_PROJECT_NO_ACTION));
    EXPECT_FALSE(shown.last()->isSeparator());
}

TEST_F(ProjectWindowTest, TheTreeHoldsTheGroupsAndTheirItemsByName)
{
    // Registered before "Абрикос" although it comes after it by name, so the order of registration
    // would fail the check below.
    item(FORM_ITEM_INFO::kForm, QStringLiteral("Яблоко"), file(QStringLiteral("b.zfm"), QString()));
    const long missing = item(FORM_ITEM_INFO::kForm, QStringLiteral("Абрикос"), QStringLiteral("/nowhere/a.zfm"));
    const long plain = module(QStringLiteral("Общий"), QStringLiteral("' common"));
    const long bound = module(QStringLiteral("Яхта"), QStringLiteral("' work area"));
    // The binding is written to the registry, so the cache is emptied next and the window reads
    // the module's new type.
    ASSERT_TRUE(FORM_ITEM_INFO::SetWorkareaModule(bound));
    ReleaseFormItems();
    CProjectWindow* window = open();
    ASSERT_NE(window, nullptr);
    CProjectTree& tree = window->Tree();

    QTreeWidgetItem* root = tree.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), extGetWorkArea()->GetTitle() + QStringLiteral(" (Проект)"));
    EXPECT_EQ(children(root), (QStringList{QStringLiteral("Формы"), QStringLiteral("Диалоги"),
                                           QStringLiteral("Таблицы"), QStringLiteral("Модули")}));
    // Forms by name.
    const QStringList forms = children(tree.GroupNode(0));
    // indexOf gives -1 for a text that is not there, and -1 would pass the "less than" check
    // below. The first form is therefore required to be present. Positions are compared only with
    // each other, as the demo book may have forms of its own.
    EXPECT_GE(forms.indexOf(QStringLiteral("Абрикос (/nowhere/a.zfm)")), 0);
    EXPECT_LT(forms.indexOf(QStringLiteral("Абрикос (/nowhere/a.zfm)")),
              forms.indexOf(QRegularExpression(QStringLiteral("^Яблоко .*"))));
    // The work-area module stands first among the modules and is bold; plain modules are not.
    QTreeWidgetItem* first = tree.GroupNode(3)->child(0);
    // By name "Яхта" would come after "Общий", so its first place can come only from the binding.
    EXPECT_EQ(CProjectTree::ItemId(first), bound);
    EXPECT_TRUE(first->font(0).bold());
    EXPECT_FALSE(tree.FindItem(plain)->font(0).bold());
    // A missing file is drawn dark red; an existing one in the tree's colour.
    EXPECT_EQ(tree.FindItem(missing)->foreground(0).color(), QColor(192, 0, 0));
    // The role is read directly because an unset colour has no data at all, while foreground()
    // would return a default brush.
    EXPECT_FALSE(tree.FindItem(plain)->data(0, Qt::ForegroundRole).isValid());

    // Editing a label shows the name alone and renames the item.
    tree.tree()->setCurrentItem(tree.FindItem(plain));
    window->SendMessage(WM_COMMAND, ID_RENAME, 0);
    // The item view creates its label editor as a child of the viewport, and only while editing is
    // under way.
    auto* edit = tree.tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Общий"));
    EXPECT_TRUE(tree.IsEditingLabel());
    edit->setText(QStringLiteral("Общий модуль"));
    // Return commits the edit. The new name must then reach the cached item, and the label must
    // get its file name in brackets back, which the editor had left out.
    QTest::keyClick(edit, Qt::Key_Return);
    Pump();
    EXPECT_FALSE(tree.IsEditingLabel());
    EXPECT_EQ(GetFormItem(plain)->m_name, QStringLiteral("Общий модуль"));
    EXPECT_TRUE(tree.FindItem(plain)->text(0).startsWith(QStringLiteral("Общий модуль (")));
}

TEST_F(ProjectWindowTest, TheTreeSpeaksTheInterfacesLanguage)
{
    const QString dir = QStringLiteral(ZEM_RLL_DIR);
    // Declared before the English strings are loaded, so that Russian comes back even when an
    // ASSERT leaves the test early. Other tests compare Russian texts.
    const auto russian = qScopeGuard([&] {
        CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngrus74.rll"));
    });
    // The language is switched before the window opens, so that the tree is built with the English
    // strings.
    ASSERT_TRUE(CResources::LoadLibraries(dir + QStringLiteral("/lngneu74.rll"), dir + QStringLiteral("/lngeng74.rll")));
    CProjectWindow* window = open();
    ASSERT_NE(window, nullptr);
    QTreeWidgetItem* root = window->Tree().Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), extGetWorkArea()->GetTitle() + QStringLiteral(" (Project)"));
    EXPECT_EQ(children(root), (QStringList{QStringLiteral("Forms"), QStringLiteral("Dialogs"), QStringLiteral("Sheets"),
                                           QStringLiteral("Modules")}));
}

TEST_F(ProjectWindowTest, AddedFilesJoinTheGroupOfTheirExtension)
{
    CProjectWindow* window = open();
    ASSERT_NE(window, nullptr);
    // The demo book may already hold forms and modules, so the test compares with the count before
    // rather than with a fixed number.
    const int before = window->Tree().GroupNode(0)->childCount() + window->Tree().GroupNode(3)->childCount();
    const QString form = file(QStringLiteral("Отчёт.ZFM"), QString());
    // This local name hides the fixture's module() for the rest of the test.
    const QString module = file(QStringLiteral("calc.inc"), QString());
    // An extension that belongs to no group adds nothing, and the return value is the number of
    // items added.
    EXPECT_EQ(window->AddFiles({file(QStringLiteral("notes.txt"), QString())}, false), 0);
    // With false the items store the bare file name, with true the full path. Adding calc.inc both
    // ways gives two items named "calc", so three are added in all. The upper-case ".ZFM" still
    // counts as a form and keeps its spelling.
    EXPECT_EQ(window->AddFiles({form, module}, false), 2);
    EXPECT_EQ(window->AddFiles({module}, true), 1);
    EXPECT_EQ(window->Tree().GroupNode(0)->childCount() + window->Tree().GroupNode(3)->childCount(), before + 3);

    std::vector<long> forms, modules;
    CollectFormItemsByType(FORM_ITEM_INFO::kForm, forms);
    CollectFormItemsByType(FORM_ITEM_INFO::kModule, modules);
    QStringList files;
    for (long id : forms)
        if (GetFormItem(id)->m_name == QStringLiteral("Отчёт"))
            files << GetFormItem(id)->m_fileName;
    for (long id : modules)
        if (GetFormItem(id)->m_name == QStringLiteral("calc")) {
            files << GetFormItem(id)->m_fileName;
            // AddFiles created these items, not the fixture's item(), so their ids are handed to
            // TearDown here.
            m_items.push_back(id);
        }
    for (long id : forms)
        if (GetFormItem(id)->m_name == QStringLiteral("Отчёт"))
            m_items.push_back(id);
    EXPECT_EQ(files, (QStringList{QStringLiteral("Отчёт.ZFM"), QStringLiteral("calc.inc"), module}));
    // The last one added is selected, under its group.
    EXPECT_EQ(window->Tree().SelectedItem()->m_fileName, module);
}

TEST_F(ProjectWindowTest, DeletingAnItemAsksAndTheWorkAreaModuleAsksTwice)
{
    const long plain = module(QStringLiteral("Удаляемый"), QString());
    const long bound = module(QStringLiteral("Рабочий"), QString());
    ASSERT_TRUE(FORM_ITEM_INFO::SetWorkareaModule(bound));
    ReleaseFormItems();
    CProjectWindow* window = open();
    ASSERT_NE(window, nullptr);
    CProjectTree& tree = window->Tree();

    // Cancelled, the item stays.
    tree.tree()->setCurrentItem(tree.FindItem(plain));
    // Answers are queued before the call, because the question is asked and answered inside it.
    m_answers = {IDCANCEL};
    window->DeleteSelected();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Вы действительно хотите удалить\n\"Удаляемый\" из проекта?")});
    EXPECT_NE(tree.FindItem(plain), nullptr);
    m_answers = {IDOK};
    window->DeleteSelected();
    EXPECT_EQ(tree.FindItem(plain), nullptr);
    EXPECT_EQ(GetFormItem(plain), nullptr);
    // The check above saw only the cache. Emptying it forces a read of the registry, which tells a
    // deleted row from an item dropped from memory alone.
    ReleaseFormItems();
    EXPECT_EQ(GetFormItem(plain), nullptr) << "the registry row is gone";
    EXPECT_TRUE(QFile::exists(QDir(m_folder).absoluteFilePath(QStringLiteral("Удаляемый.zvb")))) << "the file stays";

    // The work-area module: the second question refused keeps it.
    window->SendMessage(WM_COMMAND, ID_REFRESH, 0);
    // The node is looked up by id after the refresh rather than kept from before it, since a
    // rebuilt tree may have new nodes.
    tree.tree()->setCurrentItem(tree.FindItem(bound));
    m_messages.clear();
    // One answer for each question, in order: the first agrees to the deletion, the second refuses
    // it for the work-area module.
    m_answers = {IDOK, IDCANCEL};
    window->DeleteSelected();
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_EQ(m_messages[1], QStringLiteral("Модуль \"Рабочий\" является модулем рабочей области.\n"
                                            "Вы действительно хотите удалить eго из проекта?"));
    EXPECT_NE(GetFormItem(bound), nullptr);
}

TEST_F(ProjectWindowTest, BindingTheWorkAreaModuleFollowsTheAnswer)
{
    const long first = module(QStringLiteral("Первый"), QString());
    CProjectWindow* window = open();
    ASSERT_NE(window, nullptr);
    window->Tree().tree()->setCurrentItem(window->Tree().FindItem(first));
    m_answers = {IDCANCEL};
    window->ToggleWorkareaModule();
    EXPECT_EQ(GetFormItem(first)->m_type, FORM_ITEM_INFO::kModule);
    m_answers = {IDOK};
    // The same call binds and unbinds, depending on the item's present type. Each time the
    // question must be answered with OK before anything changes.
    window->ToggleWorkareaModule();
    EXPECT_EQ(GetFormItem(first)->m_type, FORM_ITEM_INFO::kWorkareaModule);
    EXPECT_TRUE(window->Tree().FindItem(first)->font(0).bold());
    // The left side comes from the registry and the right side from the cache, so this shows that
    // the binding reached both.
    EXPECT_EQ(FORM_ITEM_INFO::GetWorkareaModule(), GetFormItem(first)->m_fileName);
    m_answers = {IDOK};
    window->ToggleWorkareaModule();
    EXPECT_EQ(GetFormItem(first)->m_type, FORM_ITEM_INFO::kModule);
    EXPECT_TRUE(m_messages.last().startsWith(QStringLiteral("Отменить связывание модуля")));
}

TEST_F(ProjectWindowTest, RecentProjectFilesKeepTheLatestTenOnceEach)
{
    const auto path = [this](int k) { return QDir(m_folder).absoluteFilePath(QStringLiteral("f%1.zfm").arg(k)); };
    // Eleven files go into a list of ten: f11 to f2 remain and f1 drops out.
    for (int k = 1; k <= 11; ++k)
        CProjectRecentFiles::Add(path(k));
    // f5 is already listed, so it moves to the front instead of appearing twice. The order becomes
    // f5, f11, f10 and so on down to f2, still ten entries.
    CProjectRecentFiles::Add(path(5));
    QStringList entries = CProjectRecentFiles::Load();
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.front(), path(5));
    EXPECT_EQ(entries.count(path(5)), 1);
    EXPECT_EQ(entries[1], path(11));
    EXPECT_FALSE(entries.contains(path(1)));
    CProjectRecentFiles::Remove(path(5));
    EXPECT_FALSE(CProjectRecentFiles::Load().contains(path(5)));
    // TearDown has no step for this list, so the test takes its entries out itself.
    for (const QString& entry : CProjectRecentFiles::Load())
        CProjectRecentFiles::Remove(entry);

    // Shown with its number, the end of a long path kept, an ampersand not taken as a mnemonic.
    EXPECT_EQ(CProjectRecentFiles::MenuText(0, QStringLiteral("/a&b.zfm")), QStringLiteral("&1 /a&&b.zfm"));
    // Index 9 is shown as 10 with the mnemonic on the 0. The path has 37 characters, of which the
    // last 27 stay behind three dots, 30 in all.
    EXPECT_EQ(CProjectRecentFiles::MenuText(9, QStringLiteral("/home/someone/books/forms/invoice.zfm")),
              QStringLiteral("1&0 ...one/books/forms/invoice.zfm"));
}

TEST(ProjectFileName, TheBooksDataLinkNameBecomesTheProjectsName)
{
    // The whole name is turned to lower case, and an upper-case extension is recognized too.
    EXPECT_EQ(ProposedProjectFileName(QStringLiteral("Base.UDL")), QStringLiteral("base.zcp"));
    // Both places where "udl" stands are replaced, at the start of the name as well as in the
    // extension.
    EXPECT_EQ(ProposedProjectFileName(QStringLiteral("udl-book.udl")), QStringLiteral("zcp-book.zcp"));
}

TEST_F(ProjectWindowTest, TheProjectFileHoldsOneSubStorageForEachFileName)
{
    // Two items of one file name, and a dialog stored under its full path.
    item(FORM_ITEM_INFO::kDialog, QStringLiteral("Диалог"), QStringLiteral("/home/books/pko.zdg"));
    const long first = item(FORM_ITEM_INFO::kModule, QStringLiteral("Первый"), QStringLiteral("shared.zvb"));
    item(FORM_ITEM_INFO::kModule, QStringLiteral("Второй"), QStringLiteral("shared.zvb"));
    const long other = item(FORM_ITEM_INFO::kSheet, QStringLiteral("Ведомость"), QStringLiteral("sheet.zsh"));
    std::vector<long> ids;
    GetAllFormItemIDs(ids);
    QStringList written;
    // WriteProjectFile calls this for the items it accepts. Noting the names shows which ones got
    // through, and the saved text gives each its own sub-storage to look for below.
    const ProjectItemWriter writer = [&](IStorage* root, const CFormItem& item) {
        written << item.m_name;
        return extSaveToStorageFile(root, item.m_fileName, QStringLiteral("' ") + item.m_name);
    };
    const QString path = QDir(m_folder).absoluteFilePath(QStringLiteral("book.zcp"));
    // The result is S_OK even though one item is refused and another skipped: neither stops the
    // rest from being written.
    ASSERT_EQ(WriteProjectFile(path, ids, writer), S_OK);

    EXPECT_TRUE(written.contains(GetFormItemName(first)));
    EXPECT_FALSE(written.contains(QStringLiteral("Второй"))) << "a second item of one name is skipped";
    EXPECT_TRUE(written.contains(GetFormItemName(other)));
    // Only the dialog stored under a full path is reported. The second "shared.zvb" is passed over
    // without a message.
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], QStringLiteral("Ошибка в имени файла:\n\"/home/books/pko.zdg\""));

    IStorage* root = nullptr;
    ASSERT_EQ(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    for (const QString& name : {QStringLiteral("shared.zvb"), QStringLiteral("sheet.zsh")}) {
        IStorage* sub = nullptr;
        // Structured storage requires exclusive sharing for elements opened inside a storage,
        // unlike the root, which is opened with deny-write.
        EXPECT_EQ(root->OpenStorage(name, STGM_READ | STGM_SHARE_EXCLUSIVE, &sub), S_OK) << name.toStdString();
        IStream* contents = nullptr;
        // The pointer stays null when opening fails, and EXPECT does not stop the test, so both
        // levels are tested before use and released from the inside out.
        if (sub) {
            EXPECT_EQ(sub->OpenStream(QStringLiteral("Contents"), STGM_READ | STGM_SHARE_EXCLUSIVE, &contents), S_OK);
            if (contents)
                contents->Release();
            sub->Release();
        }
    }
    root->Release();
    // The book runs from its project file now.
    EXPECT_EQ(extGetAppData()->m_strProjectName, QStringLiteral("book.zcp"));
}

TEST_F(ProjectWindowTest, AProjectFileThatCannotBeMadeLeavesNothing)
{
    std::vector<long> ids;
    GetAllFormItemIDs(ids);
    int calls = 0;
    // The comma operator counts the call and returns true, so a failure below cannot come from the
    // writer.
    const ProjectItemWriter writer = [&](IStorage*, const CFormItem&) { return ++calls, true; };
    // A folder in place of the file, and a folder that is not there.
    const QString folder = QDir(m_folder).absoluteFilePath(QStringLiteral("taken.zcp"));
    QDir().mkpath(folder);
    for (const QString& path : {folder, QDir(m_folder).absoluteFilePath(QStringLiteral("none/book.zcp"))}) {
        m_messages.clear();
        EXPECT_TRUE(FAILED(WriteProjectFile(path, ids, writer))) << path.toStdString();
        EXPECT_EQ(m_messages.size(), 1) << "reported once";
        EXPECT_EQ(extGetAppData()->m_strProjectName, QString());
    }
    // The folder that stood in the way must survive: failing to create the file may not remove
    // what was there.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFile::exists(QDir(m_folder).absoluteFilePath(QStringLiteral("none/book.zcp"))));
    // Both paths fail before the first item is handed to the writer.
    EXPECT_EQ(calls, 0);
}

TEST_F(ProjectWindowTest, FindInFilesWritesAHeaderAHitLineForEachMatchAndASummary)
{
    // The second line starts with two blanks, so "Total" begins at column 7. The result line drops
    // the blanks but still gives the position in the file, (2:7).
    const long first = module(QStringLiteral("Альфа"), QStringLiteral("Total = 1\r\n  x = Total + 2"));
    module(QStringLiteral("Бета"), QStringLiteral("' nothing here"));
    item(FORM_ITEM_INFO::kModule, QStringLiteral("Гамма"), QStringLiteral("/nowhere/gone.zvb"));
    CProjectWindow* window = open();
    ASSERT_NE(window, nullptr);
    QListWidget* lines = window->Results().list();
    const auto texts = [lines] {
        QStringList all;
        for (int k = 0; k < lines->count(); ++k)
            all << lines->item(k)->text();
        return all;
    };

    // The two flags are letter case and whole word, so "total" finds "Total". The four ticks
    // follow the order of the tree's groups, and only the last, modules, is set.
    window->RunSearch(QStringLiteral("Поиск в модулях."), QStringLiteral("total"), false, true,
                      {false, false, false, true});
    const QString path = GetFormItem(first)->m_fileName;
    // The summary counts two matches in one file, with three files looked at: the one with hits,
    // the one without, and the one that was not found.
    EXPECT_EQ(texts(), (QStringList{
                           QStringLiteral("Поиск в модулях. Образец: \"total\", Регистр: Нет, Слово целиком: Да"),
                           path + QStringLiteral(" (1:1) : Total = 1 "),
                           path + QStringLiteral(" (2:7) : x = Total + 2 "),
                           QStringLiteral("Файл /nowhere/gone.zvb не найден."),
                           QStringLiteral("Совпадений: 2.  Файлов: 1.  Просмотрено файлов: 3"),
                       }));
    EXPECT_TRUE(window->Results().dock()->isVisible());
    // A hit line leads to its hit; the header and the missing file lead nowhere.
    lines->setCurrentRow(1);
    ASSERT_NE(window->Search().Hit(window->Results().GetData()), nullptr);
    EXPECT_EQ(window->Search().Hit(window->Results().GetData())->line, 0);
    lines->setCurrentRow(3);
    EXPECT_EQ(window->Search().Hit(window->Results().GetData()), nullptr);

    // No kind ticked: the header and a summary of zeros.
    window->RunSearch(QStringLiteral("Поиск в"), QStringLiteral("x"), true, false, {});
    // The new search replaces the old lines. "x" does occur in the first module, so the zeros come
    // from the kinds left unticked and not from the pattern.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Поиск в Образец: \"x\", Регистр: Да, Слово целиком: Нет"),
                                    QStringLiteral("Совпадений: 0.  Файлов: 0.  Просмотрено файлов: 0")}));
}

} // namespace
