// Property sheets of the system, frames with their menus, tool bars and accelerators, and menu
// images.
#include "base/ui/appdata.h"
#include "base/ui/controls.h"
#include "base/ui/hcsheet.h"
#include "base/ui/inputdialog.h"
#include "base/ui/menumanager.h"
#include "base/ui/singleframe.h"
#include "platform/core/profilestore.h"
#include "uitest.h"
#include "platform/ui/tests/modal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

namespace sheets_test {

class SnapPage : public CHCPropertyPage {
public:
    // Builds the page from dialog text instead of a resource, with the caption filled in for %1.
    // Edits 10 and 11 are the two controls the tests later read, write and measure.
    explicit SnapPage(const QString& caption)
    {
        InitModalIndirect(*CResources::ParseDialog(
            QStringLiteral("DIALOG 0 220 120\nCAPTION \"%1\"\nFONT 8 \"MS Shell Dlg\"\nSTYLE CHILD\n"
                           "LTEXT -1 7 9 60 8 \"\" \"&Наименование:\"\n"
                           "EDITTEXT 10 70 7 143 12 \"TABSTOP\" \"\"\n"
                           "LTEXT -1 7 27 60 8 \"\" \"&Примечание:\"\n"
                           "EDITTEXT 11 70 25 143 88 \"MULTILINE TABSTOP\" \"\"\n")
                .arg(caption)));
    }
    const DWORD* GetHelpIDs() override { return nullptr; }
    int inits = 0;
    // Runs once for each page whose window is made, so two pages in one sheet both call
    // EnableSnap2 and RestoreSize on that same sheet.
    BOOL OnInitDialog() override
    {
        CHCPropertyPage::OnInitDialog();
        ++inits;
        // The cast is unchecked: a SnapPage may only be added to a CHCPropertySheetSnap or a class
        // derived from it.
        auto* sheet = static_cast<CHCPropertySheetSnap*>(m_pSheet);
        sheet->EnableSnap2(QStringLiteral("TemplateEditSize"));
        m_bSnap = true;
        AddSnap(10, 5);
        AddSnap(11, 15);
        // Comes after the snap calls, so both edits are already registered when the stored size is
        // applied.
        sheet->RestoreSize();
        return TRUE;
    }
};

// Reads the value back from the profile under the key that OnInitDialog gives to EnableSnap2; the
// two names must stay the same.
QString stored()
{
    return GetUserProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("TemplateEditSize"));
}

using SheetTest = UiTest;

// Opens a sheet twice: first with an unusable stored size, to learn the initial size and store a
// larger one, then with a stored size below the initial one.
TEST_F(SheetTest, ResizableSheetRegistersOnceAndKeepsItsSizeWithCommas)
{
    // A dialog's semicolon form has no second comma-separated part: ignored.
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TemplateEditSize"),
                                        QStringLiteral("700;500"));
    // The pages are declared before the sheet, so they are destroyed after it and the sheet never
    // holds a page that is gone.
    SnapPage a(QStringLiteral("Общие")), b(QStringLiteral("Сценарий"));
    CHCPropertySheetSnap sheet(QStringLiteral("Свойства шаблона"));
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    // Filled inside the callback, as the window exists only during DoModal; the second half of the
    // test still needs it.
    QSize initial;
    whileModal([&] {
        initial = sheet.m_hWnd->frameGeometry().size();
        EXPECT_EQ(sheet.m_snap.Items().size(), 5u); // the tab control and four buttons
        sheet.SetActivePage(1);
        EXPECT_EQ(sheet.m_snap.Items().size(), 5u); // the second page changes nothing
        SavePicture(sheet.m_hWnd, QStringLiteral("sheet"));
        sheet.m_hWnd->resize(sheet.m_hWnd->width() + 100, sheet.m_hWnd->height() + 60);
        // Lets the resize reach the layout and the snapping before any geometry is read.
        QApplication::processEvents();
        QWidget* ok = sheet.GetDlgItemWidget(IDOK);
        QWidget* tabs = sheet.GetDlgItemWidget(AFX_IDC_TAB_CONTROL);
        EXPECT_EQ(sheet.m_hWnd->width() - ok->geometry().right(), tabs->parentWidget()->width() - ok->geometry().right());
        EXPECT_GT(b.GetDlgItemWidget(11)->width(), 300); // the page's own snapping followed
        SavePicture(sheet.m_hWnd, QStringLiteral("sheet-wider"));
        sheet.PressButton(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // One initialisation for each page: going to the second tab must not initialise a page again.
    EXPECT_EQ(a.inits + b.inits, 2);
    const QStringList parts = stored().split(QLatin1Char(','));
    // The text written at the start, "700;500", splits at commas into one part, so two parts also
    // prove that closing with OK replaced it.
    ASSERT_EQ(parts.size(), 2);
    // The window was widened by 100 inside the callback, so an initial width of 400 would be
    // stored as 500.
    EXPECT_EQ(parts[0].toInt(), initial.width() + 100);

    // A stored size smaller than the initial one is applied as stored.
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TemplateEditSize"),
                                        QStringLiteral("%1,%2").arg(initial.width() - 40).arg(initial.height() - 20));
    SnapPage c(QStringLiteral("Общие"));
    CHCPropertySheetSnap again(QStringLiteral("Свойства шаблона"));
    again.AddPage(&c);
    whileModal([&] {
        const QSize small = initial - QSize(40, 20);
        EXPECT_EQ(again.m_hWnd->frameGeometry().size(), small);
        // The user drags the border: the sheet stops at its tracking minimum (no larger than the
        // stored size), and once grown, at the tracking minimum again; its controls never
        // collapse.
        again.m_hWnd->resize(60, 40);
        QApplication::processEvents();
        const QSize held = again.m_hWnd->frameGeometry().size();
        // boundedTo takes the smaller value for width and height separately: a minimum of 300x200
        // with a stored 280x220 would hold the sheet at 280x200.
        EXPECT_EQ(held, again.m_minTrackSize.boundedTo(small));
        EXPECT_GT(held.width(), 60);
        again.m_hWnd->resize(initial + QSize(50, 50));
        QApplication::processEvents();
        again.m_hWnd->resize(60, 40);
        QApplication::processEvents();
        // Once the sheet has been larger than the minimum, the smaller stored size no longer
        // lowers the limit, so the plain minimum is expected.
        EXPECT_EQ(again.m_hWnd->frameGeometry().size(), again.m_minTrackSize);
        again.PressButton(IDCANCEL);
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
}

// The active page and the OK button follow the application's idle pass, which each change asks
// for (the sheet shown, a page's control changed, another page made active): one turn of the
// event loop after the change, one pass however many changes came, and no clock.
TEST_F(SheetTest, PagesAndOkFollowEachChangeOnTheNextIdlePass)
{
    class KickedPage : public SnapPage {
    public:
        using SnapPage::SnapPage;
        int kicks = 0;
        // Counts the idle message and still passes it on, so the page behaves as it would without
        // the counter.
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == WM_KICKIDLE)
                ++kicks;
            return SnapPage::WindowProc(m, w, l);
        }
    };
    class NamedSheet : public CHCPropertySheetSnap {
    public:
        using CHCPropertySheetSnap::CHCPropertySheetSnap;
        // Must be set before DoModal, because IsOKEnabled uses it without a null check.
        KickedPage* named = nullptr;
        // The window is tested first, since the sheet may ask before the page has one; OK then
        // depends on edit 10 having text, whichever page is active.
        bool IsOKEnabled() override { return named->m_hWnd && !named->GetDlgItemText(10).isEmpty(); }
    };
    CWinApp app;
    KickedPage a(QStringLiteral("Общие")), b(QStringLiteral("Сценарий"));
    NamedSheet sheet(QStringLiteral("Свойства шаблона"));
    sheet.named = &a;
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    whileModal([&] {
        QWidget* ok = sheet.GetDlgItemWidget(IDOK);
        // The pass the sheet asked for as it was shown was posted before this turn of the loop,
        // which a nested processEvents leaves for the outer one.
        QCoreApplication::sendPostedEvents();
        EXPECT_GT(a.kicks, 0) << "shown";
        EXPECT_FALSE(ok->isEnabled()) << "no name yet";

        // Showing the sheet may bring more than one pass, so the count starts again here to make
        // the exact checks below possible.
        a.kicks = 0;
        a.SetDlgItemText(10, QStringLiteral("Шаблон"));
        a.SetDlgItemText(11, QStringLiteral("Примечание"));
        EXPECT_FALSE(ok->isEnabled()) << "the pass comes when the change is handled";
        QApplication::processEvents();
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(a.kicks, 1) << "two changes, one pass";

        sheet.SetActivePage(1);
        QApplication::processEvents();
        EXPECT_EQ(b.kicks, 1) << "the page made active";
        // Still the 1 from the earlier pass: activating the other page added nothing here.
        EXPECT_EQ(a.kicks, 1) << "a page not shown is left alone";

        // Page b is the active one now, yet emptying the field on a must still disable OK.
        a.SetDlgItemText(10, QString());
        QApplication::processEvents();
        EXPECT_FALSE(ok->isEnabled());
        sheet.PressButton(IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(SheetTest, HelpButtonAsksThePageForItsContext)
{
    class HelpPage : public CHCPropertyPage {
    public:
        HelpPage()
        {
            InitModalIndirect(*CResources::ParseDialog(
                QStringLiteral("DIALOG 0 150 60\nCAPTION \"Стр\"\nSTYLE CHILD\nLTEXT -1 7 7 100 8 \"\" \"Текст\"\n")));
        }
        const DWORD* GetHelpIDs() override { return nullptr; }
        LRESULT context = 0;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            // Answers with the current value of context, so the test can change the reply between
            // two presses while the sheet stays open.
            return m == WM_HELPHITTEST ? context : CHCPropertyPage::WindowProc(m, w, l);
        }
    };
    CWinApp app;
    std::vector<std::uintptr_t> opened;
    // Records context requests only; help calls with another command do not enter the list.
    app.SetHelpHandler([&](const QString&, UINT cmd, std::uintptr_t data) {
        if (cmd == HELP_CONTEXT)
            opened.push_back(data);
    });
    extGetAppData()->m_strMainHelpPath = QStringLiteral("/usr/share/doc/guide74.chm");
    HelpPage page;
    CHCPropertySheet sheet(QStringLiteral("Справка"));
    // Added before DoModal, while the sheet's window does not exist yet, and with |= so that the
    // other flags stay.
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    sheet.AddPage(&page);
    whileModal([&] {
        sheet.PressButton(IDHELP); // 0: no help
        page.context = 4711;
        sheet.PressButton(IDHELP);
        sheet.PressButton(IDCANCEL);
    });
    sheet.DoModal();
    // Two presses but one entry: the press answered with 0 must not reach the handler.
    EXPECT_EQ(opened, (std::vector<std::uintptr_t>{4711}));
    // The application data outlives this test, so the path is cleared for those that follow.
    extGetAppData()->m_strMainHelpPath.clear();
}

class Doc : public CDocument {
public:
    std::vector<ACCEL> own;
    // Returns null for an empty table instead of a pointer to an empty one; otherwise the pointer
    // is good only as long as the document lives.
    const std::vector<ACCEL>* GetDefaultAccelerator() override { return own.empty() ? nullptr : &own; }
};

class Frame : public CSingleFrameWnd {
public:
    std::vector<UINT> commands;
    void OnAny(UINT id) { commands.push_back(id); }
    void OnUpdatePaste(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
// The range includes both its ends and sends each id in it to OnAny. 57637 lies inside it, but its
// update handler keeps the item disabled.
BEGIN_MESSAGE_MAP(Frame, CSingleFrameWnd)
ON_COMMAND_RANGE(57600, 57700, OnAny)
ON_UPDATE_COMMAND_UI(57637, OnUpdatePaste)
END_MESSAGE_MAP()

class EditView : public CView {
protected:
    // The edit box sits inside a plain container and is found later by its object name, so the
    // test can put the focus on a child of the view and not on the view itself.
    QWidget* CreateViewWidget(QWidget* parent) override
    {
        auto* w = new QWidget(parent);
        auto* inner = new QLineEdit(w);
        inner->setObjectName(QStringLiteral("inner"));
        return w;
    }
};

TEST_F(SheetTest, FramesRegisterTranslateKeysByFocusAndDrawMenuImages)
{
    CAppData* app = extGetAppData();
    CDocTemplate tmpl(
        17000, [] { return new Doc; }, [] { return new Frame; }, [] { return new EditView; });
    CDocument* doc = tmpl.OpenDocumentFile(QString());
    ASSERT_NE(doc, nullptr);
    // The cast holds because the template's second factory makes a Frame.
    auto* frame = static_cast<Frame*>(doc->GetFirstView()->GetParentFrame());
    frame->m_hWnd->setWindowTitle(QStringLiteral("Журнал операций - Земвик 7.4"));
    frame->LoadToolBar(7001);
    frame->CreateStatusBar();
    frame->m_hWnd->resize(520, 300);
    EXPECT_TRUE(app->EnableMap().Contains(frame->m_hWnd));
    ASSERT_FALSE(app->m_windowList.empty());
    EXPECT_EQ(app->m_windowList.back(), frame->m_hWnd);

    // Keys: translated while the focus is in the view; a docked bar's edit box gets them raw.
    auto* docked = new QLineEdit;
    frame->mainWindow()->addToolBar(QStringLiteral("bar"))->addWidget(docked);
    frame->m_hWnd->show();
    QApplication::processEvents();
    frame->m_hWnd->findChild<QLineEdit*>(QStringLiteral("inner"))->setFocus();
    EXPECT_TRUE(frame->TranslateAccelerator(QKeySequence(QStringLiteral("Ctrl+N"))));
    docked->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(frame->GetDefaultAccelerator(), nullptr);
    // Exactly one command, from the Ctrl+N above: it was translated although the default
    // accelerator table is null.
    EXPECT_EQ(frame->commands, (std::vector<UINT>{57600}));

    // The tool bar's buttons follow the update handlers; the menu shows the tool bar's images.
    frame->UpdateToolBars();
    QToolBar* bar = frame->m_hWnd->findChild<QToolBar*>(QStringLiteral("toolbar7001"));
    ASSERT_NE(bar, nullptr);
    for (QAction* a : bar->actions())
        if (AfxActionId(a) == 57637) {
            EXPECT_FALSE(a->isEnabled());
        }
    CMenuManager menus;
    EXPECT_TRUE(menus.Install(frame));
    EXPECT_FALSE(menus.Install(frame)); // a second install fails
    EXPECT_TRUE(menus.LoadToolbar(7001));
    // Image indexes start at 0, and an id without an image gives -1, as the last of these checks
    // shows.
    EXPECT_EQ(menus.ImageOf(57600), 0);
    EXPECT_EQ(menus.ImageOf(57635), 3); // separators do not count
    EXPECT_EQ(menus.ImageOf(1), -1);
    // Bars put off until first use give the same images, in the order they were named, before
    // a bar loaded at once after them.
    CMenuManager later;
    const UINT putOff[] = {7001};
    EXPECT_TRUE(later.LoadToolbars(putOff, 1));
    EXPECT_TRUE(later.LoadToolbar(7001));
    // The same bar is loaded twice. If it had 8 images, the second copy of this one would have
    // index 11; 3 shows that the bar put off comes first.
    EXPECT_EQ(later.ImageOf(57635), 3);
    EXPECT_EQ(later.Images().GetImageCount(), 2 * menus.Images().GetImageCount());
    // value(0) gives null when the menu bar has no menus, so the assertion below fails cleanly
    // instead of reading past the list.
    QMenu* file = frame->mainWindow()->menuBar()->findChildren<QMenu*>().value(0);
    ASSERT_NE(file, nullptr);
    menus.PrepareMenu(file);
    EXPECT_FALSE(file->actions().front()->icon().isNull());
    {
        // The message lasts as long as this object; the closing brace ends it and the ready text
        // returns.
        CStatusMessage busy(57603);
        EXPECT_EQ(frame->GetMessageText(), QStringLiteral("Сохранить документ\nСохранить"));
    }
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("Готово"));
    SavePicture(frame->m_hWnd, QStringLiteral("frame"));
    // Done while the frame still exists, before the documents are closed.
    menus.UnInstall();

    // Kept because the frame is gone after CloseAllDocuments; from then on the handle is only
    // compared, never used as a window.
    HWND h = frame->m_hWnd;
    tmpl.CloseAllDocuments();
    EXPECT_FALSE(app->EnableMap().Contains(h));
    EXPECT_TRUE(std::find(app->m_windowList.begin(), app->m_windowList.end(), h) == app->m_windowList.end());
}

TEST_F(SheetTest, MeterShowsInTheMainFramesStatusBarOnly)
{
    {
        CMeter none(QStringLiteral("Загрузка"), 0, 10);
        EXPECT_EQ(none.SetPos(3), -1); // no main window
    }
    CWinApp app;
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(17000));
    // The meter finds its status bar through the application's main window, so this must be set
    // before a meter is made.
    app.m_pMainWnd = &frame;
    {
        CMeter plain(QStringLiteral("Загрузка"), 0, 10);
        EXPECT_FALSE(plain.HasWindow()); // no status bar
    }
    frame.CreateStatusBar();
    {
        CMeter meter(QStringLiteral("Загрузка"), 0, 10);
        EXPECT_EQ(meter.SetPos(4), 0);
        // SetPos returns the position before the call: 0 for the first, then the 4 set by it.
        EXPECT_EQ(meter.SetPos(7), 4);
        EXPECT_EQ(frame.m_hWnd->findChildren<QProgressBar*>().size(), 1);
    }
    {
        // A range past 16 bits is kept whole.
        CMeter big(QStringLiteral("Загрузка"), 0, 200000);
        EXPECT_EQ(big.SetPos(150000), 0);
        // Cut to 16 bits, 150000 would come back as 18928.
        EXPECT_EQ(big.SetPos(199999), 150000);
        QProgressBar* bar = frame.m_hWnd->findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 200000);
        EXPECT_LE(bar->maximumWidth(), 250);
    }
    {
        CMeter none;
        // A meter made without arguments has no bar even though the status bar now exists.
        EXPECT_EQ(none.SetPos(1), -1);
    }
    // Each meter takes its bar away when its scope ends.
    EXPECT_TRUE(frame.m_hWnd->findChildren<QProgressBar*>().isEmpty());
    // The frame is declared after the application and so destroyed first; without this the
    // application would be left pointing at a dead frame.
    app.m_pMainWnd = nullptr;
}

TEST_F(SheetTest, DisabledFramesStayBehindTheModalDialog)
{
    CAppData* app = extGetAppData();
    CSingleFrameWnd a, b;
    ASSERT_TRUE(a.LoadFrame(0));
    ASSERT_TRUE(b.LoadFrame(0));
    a.m_hWnd->show();
    b.m_hWnd->show();
    QEvent activate(QEvent::WindowActivate);
    // The activation is sent as an event, so the result does not depend on a window manager moving
    // the focus.
    QApplication::sendEvent(a.m_hWnd, &activate);
    EXPECT_EQ(app->m_pActiveWnd, &a);

    CInputDialog dlg;
    // Both start at the opposite of what is expected, so the test fails if the callback never
    // runs.
    bool bStayedInactive = false, aEnabledInside = true;
    whileModal([&] {
        aEnabledInside = a.m_hWnd->isEnabled();
        QEvent again(QEvent::WindowActivate);
        QApplication::sendEvent(b.m_hWnd, &again); // a click on B while the dialog runs
        bStayedInactive = app->m_pActiveWnd == &a;
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_FALSE(aEnabledInside);
    EXPECT_TRUE(bStayedInactive);
    QApplication::sendEvent(b.m_hWnd, &activate); // enabled again: B may become active
    EXPECT_EQ(app->m_pActiveWnd, &b);
    a.DestroyWindow();
    b.DestroyWindow();
    // B was active when it was destroyed, so the pointer must be reset and not left on a dead
    // frame.
    EXPECT_EQ(app->m_pActiveWnd, nullptr);
}

} // namespace sheets_test
