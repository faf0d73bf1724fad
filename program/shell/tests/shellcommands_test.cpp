// The shell's own commands as a user reaches them: files opened by their kind from the command
// line, the recent list and a drop on the main window; the open dialog's read-only box; the
// add-ins dialog, the maker's site and support address, the help pages; the Windows menu and
// the window list.
#include "program/shell/tests/shellfixture.h"

#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "base/web/htmlview.h"
#include "base/web/browser.h"
#include "data/session/datasource.h"
#include "platform/ui/docview.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetmanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <typeinfo>

namespace {

using ShellCommands = ShellTest;

// The menu that holds the command, brought up to date as when the user opens it.
QMenu* updatedMenuOf(UINT id)
{
    QAction* a = MainMenuAction(id);
    auto* menu = a ? qobject_cast<QMenu*>(a->parent()) : nullptr;
    if (menu)
        extGetMainFrame()->UpdateMenu(menu);
    return menu;
}

// A book of one sheet saved at the path, and closed again.
void makeBook(const QString& path)
{
    QFile::remove(path);
    auto* book = static_cast<CSheetDoc*>(extGetSheetManager()->OpenSheet(QString(), 1, 0));
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->OnSaveDocument(path));
    ASSERT_TRUE(extGetSheetManager()->CloseAllOwned());
}

QStringList openBooks()
{
    QStringList paths;
    for (CSheetDoc* book : extGetSheetManager()->OpenBooks())
        paths << book->GetPathName();
    return paths;
}

// Drags the files over the main window and drops them there, as the desktop's file manager does.
void dropOnMainWindow(const QStringList& files)
{
    QWidget* target = extGetMainFrame()->mainWindow();
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
}

// The class of the program's window behind a widget, for the test to tell which dialog came up.
QString classOf(QWidget* w)
{
    CWnd* wnd = CWnd::FromHandlePermanent(w);
    return wnd ? QString::fromLatin1(typeid(*wnd).name()) : QString();
}

// Records the addresses handed to the desktop instead of opening them.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened << url.toString(); }

public:
    QStringList opened;
};

} // namespace

// A book opens in the sheet manager whichever way it comes, beside the open database (or with none
// open), and enters the project list; a dropped data link opens as the book of the work area.
TEST_F(ShellCommands, SheetFilesOpenInTheSheetManagerEveryWay)
{
    const QString book = TestFolder() + QStringLiteral("/shell-book.zsh");
    ASSERT_TRUE(Start({DemoUdl()}));
    CWorkArea* area = m_app->m_pWorkArea;
    ASSERT_TRUE(area && area->m_bOpen);
    makeBook(book);

    dropOnMainWindow({book});
    Pump();
    EXPECT_EQ(openBooks(), QStringList{book});
    EXPECT_TRUE(area->m_bOpen);
    EXPECT_EQ(area->GetPathName(), DemoUdl());
    EXPECT_EQ(m_app->m_projectRecent.value(0), book);
    EXPECT_EQ(m_app->m_recent.value(0), DemoUdl()) << "the books' list keeps data links only";
    ASSERT_TRUE(extGetSheetManager()->CloseAllOwned());

    m_app->m_recent.prepend(book);
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FIRST);
    Pump();
    EXPECT_EQ(openBooks(), QStringList{book});
    EXPECT_TRUE(area->m_bOpen);
    EXPECT_EQ(m_app->m_recent.value(0), book) << "an entry that opened stays";
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    Stop();
    m_messages.clear();

    ASSERT_TRUE(Start({book}));
    area = m_app->m_pWorkArea;
    EXPECT_EQ(openBooks(), QStringList{book});
    EXPECT_FALSE(area->m_bOpen) << "a book on the command line is no database";
    dropOnMainWindow({DemoUdl()});
    Pump();
    EXPECT_TRUE(area->m_bOpen);
    EXPECT_EQ(area->GetPathName(), DemoUdl());
    EXPECT_EQ(openBooks(), QStringList{book});
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The open dialog's read-only box makes the chosen book read-only until it is closed; a program
// started read-only opens every book read-only, the box left clear or not.
TEST_F(ShellCommands, OpenDialogReadOnlyBoxOpensTheBookReadOnly)
{
    const auto tick = [](bool on) {
        return [on](QFileDialog* dialog) {
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("readOnly"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), CResources::LoadString(IDS_OPEN_READ_ONLY));
            box->setChecked(on);
        };
    };
    CAppData* state = extGetAppData();
    ASSERT_TRUE(Start({}));
    QAction* open = MainMenuAction(ID_OPEN_DATABASE);
    ASSERT_NE(open, nullptr);
    auto answered = answerFileDialog(DemoUdl(), tick(true));
    open->trigger();
    Pump();
    EXPECT_TRUE(*answered);
    ASSERT_TRUE(m_app->m_pWorkArea->m_bOpen) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(state->m_dwMode & 1, 1u);

    m_answers = {IDOK}; // the question before the open book is closed
    answered = answerFileDialog(DemoUdl(), tick(false));
    open->trigger();
    Pump();
    EXPECT_TRUE(*answered);
    ASSERT_TRUE(m_app->m_pWorkArea->m_bOpen);
    EXPECT_EQ(state->m_dwMode & 1, 0u);
    Stop();

    ASSERT_TRUE(Start({QStringLiteral("-ro")}));
    answered = answerFileDialog(DemoUdl(), tick(false));
    MainMenuAction(ID_OPEN_DATABASE)->trigger();
    Pump();
    EXPECT_TRUE(*answered);
    ASSERT_TRUE(m_app->m_pWorkArea->m_bOpen);
    EXPECT_EQ(state->m_dwMode & 1, 1u);
}

// The add-ins dialog is for the book's administrator only; the Help menu reaches the maker's site
// and writes to its support address through the desktop.
TEST_F(ShellCommands, AddInsDialogAndTheMakersAddresses)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    CIDataSource* ds = extGetIDataSource();
    ASSERT_TRUE(extIsAdminMode());
    updatedMenuOf(ID_ADDINS_DIALOG);
    QAction* addIns = MainMenuAction(ID_ADDINS_DIALOG);
    ASSERT_NE(addIns, nullptr);
    EXPECT_TRUE(addIns->isEnabled());
    QString shownClass;
    {
        ModalWatch watch([&shownClass](QWidget* w) { shownClass = classOf(w); });
        addIns->trigger();
        EXPECT_EQ(watch.m_titles.size(), 1);
    }
    EXPECT_TRUE(shownClass.contains(QLatin1String("CAddInsDialog"))) << qPrintable(shownClass);

    const DWORD mode = ds->Mode;
    ds->Mode &= ~CIDataSource::ModeAdmin;
    updatedMenuOf(ID_ADDINS_DIALOG);
    EXPECT_FALSE(addIns->isEnabled());
    {
        ModalWatch watch;
        extGetMainFrame()->SendMessage(WM_COMMAND, ID_ADDINS_DIALOG);
        Pump();
        EXPECT_TRUE(watch.m_titles.isEmpty());
    }
    ds->Mode = mode;

    UrlCatcher catcher;
    for (const char* scheme : {"https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    for (UINT id : {ID_MAKER_SITE, ID_SUPPORT_MAIL}) {
        QAction* a = MainMenuAction(id);
        ASSERT_NE(a, nullptr) << id;
        a->trigger();
    }
    for (const char* scheme : {"https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_TRUE(catcher.opened[0].startsWith(QLatin1String("https://"))) << qPrintable(catcher.opened[0]);
    EXPECT_TRUE(catcher.opened[1].startsWith(QLatin1String("mailto:"))) << qPrintable(catcher.opened[1]);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The Help menu opens our HTML help in an HTML window: the contents, and the news page that
// stands for the news help file (33121).
TEST_F(ShellCommands, HelpMenuOpensOurHelpPages)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    const struct {
        UINT id;
        const char* url;
        const char* title;
    } cases[] = {
        {ID_NEWS_HELP, "zemhelp:/news.htm", "Что нового"},
        {ID_HELP_FINDER, "zemhelp:/index.htm", "Справка Земвик"},
    };
    for (const auto& c : cases) {
        QAction* a = MainMenuAction(c.id);
        ASSERT_NE(a, nullptr) << c.id;
        a->trigger();
        Pump();
        CDocTemplate* pages = extGetHtmlManager()->Template();
        ASSERT_TRUE(pages && !pages->Documents().empty()) << c.id;
        auto* doc = dynamic_cast<CAHtmlDoc*>(pages->Documents().back());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->Url(), QLatin1String(c.url));
        auto* view = dynamic_cast<CAHtmlView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
        QElapsedTimer waited;
        waited.start();
        ASSERT_NE(view->Browser(), nullptr);
        while (view->Browser()->Title() != QString::fromUtf8(c.title) && waited.elapsed() < 60000)
            QTest::qWait(50);
        EXPECT_EQ(view->Browser()->Title(), QString::fromUtf8(c.title));
    }
    EXPECT_TRUE(extGetHtmlManager()->CloseAllOwned());
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

// The Windows menu lists the program's open windows after its window-list item and brings the one
// picked to the front; the window-list item shows the list; closing all is offered once there is
// more than the main window.
TEST_F(ShellCommands, WindowsMenuListsAndActivatesTheOpenWindows)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    QMenu* menu = updatedMenuOf(ID_WINDOW_LIST_DIALOG);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(MainMenuAction(ID_WINDOW_LIST)->isEnabled()) << "the main window alone";

    // Two new modules in the script editor, each in a window of its own.
    QAction* newModule = MainMenuAction(ID_NEW_MODULE);
    ASSERT_NE(newModule, nullptr);
    newModule->trigger();
    newModule->trigger();
    Pump();
    QList<QWidget*> editors;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != extGetMainFrame()->mainWindow() && CWnd::FromHandlePermanent(w))
            editors << w;
    ASSERT_EQ(editors.size(), 2);
    extGetMainFrame()->UpdateMenu(menu);
    extGetMainFrame()->UpdateMenu(menu); // a second look rebuilds the list, never adds to it
    QStringList items;
    QList<QAction*> windowItems;
    for (QAction* a : menu->actions()) {
        const UINT id = AfxActionId(a);
        if (id < ID_WINDOWS_MENU_FIRST || id > ID_WINDOWS_MENU_LAST)
            continue;
        items << a->text();
        windowItems << a;
    }
    ASSERT_EQ(items.size(), 3) << qPrintable(items.join(u'|')); // the main window and two modules
    EXPECT_TRUE(MainMenuAction(ID_WINDOW_LIST)->isEnabled());
    // Each module's item brings its own window to the front.
    QList<QWidget*> activated;
    for (int k : {1, 2, 1}) {
        windowItems[k]->trigger();
        QApplication::processEvents();
        activated << QApplication::activeWindow();
    }
    EXPECT_TRUE(editors.contains(activated[0]));
    EXPECT_TRUE(editors.contains(activated[1]));
    EXPECT_NE(activated[0], activated[1]);
    EXPECT_EQ(activated[2], activated[0]);

    QString shownClass;
    {
        ModalWatch watch([&shownClass](QWidget* w) { shownClass = classOf(w); });
        MainMenuAction(ID_WINDOW_LIST_DIALOG)->trigger();
        EXPECT_EQ(watch.m_titles.size(), 1);
    }
    EXPECT_TRUE(shownClass.contains(QLatin1String("CWindowListDialog"))) << qPrintable(shownClass);

    MainMenuAction(ID_WINDOW_LIST)->trigger();
    Pump();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w != extGetMainFrame()->mainWindow() && CWnd::FromHandlePermanent(w))
            << qPrintable(w->windowTitle());
}

// A book's window is listed with the other windows while it is open.
TEST_F(ShellCommands, SheetWindowsJoinTheWindowsMenu)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    auto* book = static_cast<CSheetDoc*>(extGetSheetManager()->OpenSheet(QString(), 1, 0));
    ASSERT_NE(book, nullptr);
    Pump();
    const auto listed = [] {
        QMenu* menu = updatedMenuOf(ID_WINDOW_LIST_DIALOG);
        QStringList items;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (const UINT id = AfxActionId(a); id >= ID_WINDOWS_MENU_FIRST && id <= ID_WINDOWS_MENU_LAST)
                items << a->text();
        return items;
    };
    const QStringList open = listed();
    ASSERT_EQ(open.size(), 2) << qPrintable(open.join(u'|')); // the main window and the book
    EXPECT_TRUE(open[1].contains(book->GetTitle())) << qPrintable(open[1]);
    ASSERT_TRUE(extGetSheetManager()->CloseAllOwned());
    Pump();
    EXPECT_EQ(listed().size(), 1);
}

// The menu's items as text: sub-menus in brackets, separators as "-".
QString menuText(QMenu* menu)
{
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-")
                  : a->menu()      ? a->text() + QLatin1Char('[') + menuText(a->menu()) + QLatin1Char(']')
                                   : a->text());
    return items.join(QLatin1Char('|'));
}

// The gear button shows the book's menu actions nested by their levels and opens the file of
// the one chosen; levels that do not make a menu are said once and show nothing.
TEST_F(ShellCommands, GearButtonShowsAndRunsTheMenuActions)
{
    const QString book = TestFolder() + QStringLiteral("/action-book.zsh");
    ASSERT_TRUE(Start({DemoUdl()}));
    makeBook(book);
    CWorkArea* area = m_app->m_pWorkArea;
    area->m_actions = {{QStringLiteral("Книга"), book, 0},
                       {QStringLiteral("Разное"), QString(), 0},
                       {QStringLiteral("Отчет^Ctrl+R"), QString(), 1},
                       {QStringLiteral("-"), QString(), 1},
                       {QStringLiteral("Таблица"), book, 1},
                       {QString(), QString(), 0}};
    QString shown;
    UINT choose = 5004;
    const PopupMenuHook old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) -> QAction* {
        shown = menuText(menu);
        return FindMenuAction(menu->actions(), choose);
    });
    QAction* gear = extGetMainFrame()->m_mainToolBar.FindAction(ID_MENU_ACTIONS);
    ASSERT_NE(gear, nullptr);
    gear->trigger();
    Pump();
    EXPECT_EQ(shown, QStringLiteral("Книга|Разное[Отчет\tCtrl+R|-|Таблица]| "));
    EXPECT_EQ(openBooks(), QStringList{book});
    ASSERT_TRUE(extGetSheetManager()->CloseAllOwned());

    choose = 5002; // an action without a file does nothing
    gear->trigger();
    Pump();
    EXPECT_TRUE(openBooks().isEmpty());
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));

    shown.clear();
    area->m_actions = {{QStringLiteral("Книга"), book, 0}, {QStringLiteral("Глубже"), book, 2}};
    gear->trigger();
    Pump();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(m_messages, QStringList{CResources::LoadString(IDS_MENU_ERROR)});
    AfxSetPopupMenuHook(old);
}

#include "shellcommands_test.moc"
