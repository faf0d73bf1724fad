// Every key of every key table reaches its command with the focus where a user has it: on the
// deepest widget of a window that uses the table (the designer's drawing area, the tree, a list in
// a tab pane, the editor's text). A new table that no window here shows fails the check too.
#include "program/tests/programfixture.h"

#include "base/scripteditor/vbeditdoc.h"
#include "base/ui/appdata.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/scripteditor/vbeditview.h"
#include "dialogs/designer/dialogview.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialogmanager.h"
#include "platform/ui/docview.h"
#include "platform/ui/resources.h"
#include "program/documents/doclistctrl.h"
#include "program/items/elementsheet.h"
#include "program/shell/commandhooks.h"
#include "program/shell/defaultview.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "program/templates/projecttree.h"
#include "program/templates/projectwindow.h"
#include "program/workview/comtreeview.h"
#include "program/workview/tabview.h"
#include "program/workview/workpage.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetmanager.h"
#include "sheets/sheetview.h"

#include <QApplication>
#include <QDirIterator>
#include <QKeyEvent>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>

#include <set>

namespace {

// The ids of the key tables that the resource sources define, in every language.
std::set<UINT> definedTables()
{
    std::set<UINT> ids;
    static const QRegularExpression table(QStringLiteral("^ACCELERATORS\\s+(\\d+)"), QRegularExpression::MultilineOption);
    QDirIterator files(qEnvironmentVariable("ZEMVIK_SOURCE_DIR") + QStringLiteral("/resources"),
                       {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = table.globalMatch(text); m.hasNext();)
            ids.insert(m.next().captured(1).toUInt());
    }
    return ids;
}

class KeyTables : public WholeProgramTest {
protected:
    void RegisterAreas() override
    {
        WholeProgramTest::RegisterAreas();
        InstallWorkViews(); // as the program does
    }
    void TearDown() override
    {
        WholeProgramTest::TearDown();
        CDefaultView::WorkPageFactoryHook() = nullptr;
    }
    // With the focus on `focus`, each key of the table is taken by the frame before the widget
    // sees it, stands for its command in the table the frame picks there, and the frame's route
    // finds the command's handler.
    void expectRouted(UINT table, CFrameWnd* frame, QWidget* focus, const char* where)
    {
        ASSERT_TRUE(frame && focus) << where;
        frame->m_hWnd->show();
        frame->m_hWnd->activateWindow();
        focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([focus] { return QApplication::focusWidget() == focus; })) << where;
        const std::vector<ACCEL> keys = CResources::LoadAccelerators(table);
        ASSERT_FALSE(keys.empty()) << table;
        for (const ACCEL& a : keys) {
            const QString key = a.key.toString();
            QKeyEvent override(QEvent::ShortcutOverride, a.key[0].key(), a.key[0].keyboardModifiers());
            override.ignore();
            QApplication::sendEvent(focus, &override);
            EXPECT_TRUE(override.isAccepted()) << where << ": " << key.toStdString();
            const std::vector<ACCEL>* used = frame->GetDefaultAccelerator();
            const bool listed = used && std::any_of(used->begin(), used->end(), [&a](const ACCEL& e) {
                                    return e.key == a.key && e.cmd == a.cmd;
                                });
            EXPECT_TRUE(listed) << where << ": " << key.toStdString() << " is not the frame's key there";
            AFX_CMDHANDLERINFO handler;
            EXPECT_TRUE(frame->OnCmdMsg(a.cmd, CN_COMMAND, &handler))
                << where << ": " << key.toStdString() << " gives " << a.cmd << ", which nothing handles";
        }
        m_covered.insert(table);
    }

    CWorkViewPage* page() const
    {
        auto* view = dynamic_cast<CDefaultView*>(extGetMainFrame()->GetActiveView());
        return view ? dynamic_cast<CWorkViewPage*>(view->WorkPage()) : nullptr;
    }
    CProjectWindow* openProjectWindow()
    {
        const CShellCommand* command = extFindShellCommand(ID_PROJECT_WINDOW);
        if (!command)
            return nullptr;
        command->run();
        Pump();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = dynamic_cast<CProjectWindow*>(CWnd::FromHandlePermanent(w)); found && w->isVisible())
                return found;
        return nullptr;
    }

    std::set<UINT> m_covered;
};

TEST_F(KeyTables, EveryKeyReachesItsCommandFromTheDeepestFocus)
{
    CMainFrame* main = extGetMainFrame();
    main->widget()->resize(1000, 700);
    main->widget()->show();
    Pump();

    // The main window with a book: the tree and the list of the documents tab.
    main->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS, 0);
    Pump();
    ASSERT_TRUE(page());
    expectRouted(IDR_WORKAREA, main, page()->Tree(), "the folder tree");
    page()->Tabs()->SelectTab(CTabView74::TabDocuments);
    Pump();
    auto* documents = dynamic_cast<CDocListCtrl*>(page()->Tabs()->DocumentList());
    expectRouted(IDR_WORKAREA, main, documents ? documents->ReportView() : nullptr, "the documents list");

    // The dialog designer's drawing area.
    CDialogDoc* dialog = extGetDialogManager()->OpenDialog(QString(), 1);
    ASSERT_TRUE(dialog);
    auto* design = dynamic_cast<CDialogView*>(dialog->GetFirstView());
    ASSERT_TRUE(design);
    expectRouted(6001, design->GetParentFrame(), design->Canvas(), "the dialog designer");

    // The script editor's text.
    CDocument* editor = nullptr;
    CDocument* module = extGetScriptEditManager()->OpenEditor(QString(), editor, nullptr, nullptr, 1, nullptr);
    auto* script = dynamic_cast<CVBEditDoc*>(module);
    ASSERT_TRUE(script && script->EditView());
    expectRouted(7002, script->GetFirstView()->GetParentFrame(), script->EditView(), "the script editor");

    // A sheet book in the designer.
    extGetAppData()->m_bDesignMode = true;
    auto* book = dynamic_cast<CSheetDoc*>(extGetSheetManager()->OpenSheet(QString(), 1, 0));
    ASSERT_TRUE(book);
    book->EnterEditMode();
    CSheetFrame* sheet = book->GetSheetFrame();
    ASSERT_TRUE(sheet && sheet->View());
    expectRouted(8001, sheet, sheet->View()->Widget(), "the sheet designer");

    // The project window's tree, without the rights commands and with them.
    auto& access = CElementSheet::AccessPageHook();
    const auto kept = access;
    access = nullptr;
    CProjectWindow* project = openProjectWindow();
    expectRouted(163, project, project ? project->Tree().tree() : nullptr, "the project window");
    if (project)
        project->mainWindow()->close();
    Pump();
    access = [](ElementType, long, const QString&, const CAclCheckRights&) { return std::unique_ptr<CPropertyPage>(); };
    project = openProjectWindow();
    expectRouted(165, project, project ? project->Tree().tree() : nullptr, "the project window with rights");
    if (project)
        project->mainWindow()->close();
    access = kept;
    extGetAppData()->m_bDesignMode = false;
    Pump();

    // The main window without a book: the start page.
    m_answers = {IDOK};
    main->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
    Pump();
    ASSERT_FALSE(extGetWorkArea()->m_bOpen);
    expectRouted(IDR_MAINFRAME, main, main->GetActiveView()->m_hWnd, "the main window without a book");

    // The web layout of the book.
    Stop();
    ASSERT_TRUE(Start({QStringLiteral("/WEBUI"), DemoUdl()}));
    ASSERT_EQ(extGetMainFrame()->GetLayoutMode(), CMainFrame::LayoutWeb);
    QWidget* web = extGetMainFrame()->GetActiveView()->m_hWnd;
    expectRouted(IDR_WEBINTERFACE, extGetMainFrame(), web->focusProxy() ? web->focusProxy() : web, "the web layout");

    // Every table has been tried; the main tool bar's table is no window's.
    std::set<UINT> untried = definedTables();
    for (UINT id : m_covered)
        untried.erase(id);
    untried.erase(IDR_MAINBAR);
    EXPECT_TRUE(untried.empty()) << "a key table no window here shows: " << *untried.begin();
}

} // namespace
