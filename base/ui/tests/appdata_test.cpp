// The application state: options, the Windows menu, the enable bracket, requests to the main
// window.
#include "base/ui/appdata.h"
#include "base/ui/charformat.h"
#include "base/ui/libraryexit.h"
#include "platform/core/profilestore.h"
#include "platform/ui/docview.h"
#include "uitest.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

using AppDataTest = UiTest;

// Covers three sources of the options in turn: an empty profile, values written straight into it,
// and values saved by ExitInstance.
TEST_F(AppDataTest, FreshProfileGivesDefaultsAndAStoredZeroPatternReadsAsDefault)
{
    CAppData app;
    app.InitInstance();
    EXPECT_EQ(app.m_dwOptions, 0x212180u);
    EXPECT_EQ(app.m_sumPattern.GetCode(), 98u);
    EXPECT_EQ(app.m_crFill, 0xFFFFFFFFu);

    // A stored 0 is treated as no pattern and gives 98 again, while the 3 beside it is taken as it
    // stands.
    GetUserProfile().WriteProfileInt(QStringLiteral("Options"), QStringLiteral("FormatSum"), 0);
    GetUserProfile().WriteProfileInt(QStringLiteral("Options"), QStringLiteral("FormatQty"), 3);
    app.InitInstance();
    EXPECT_EQ(app.m_sumPattern.GetCode(), 98u);
    EXPECT_EQ(app.m_qtyPattern.GetCode(), 3u);

    app.m_dwOptions = 0x800000;
    app.m_pricePattern = CCrcPattern(DWORD(5));
    app.ExitInstance();
    // A second object has only the profile to read from, so equal values prove that ExitInstance
    // wrote them.
    CAppData again;
    again.InitInstance();
    EXPECT_EQ(again.m_dwOptions, 0x800000u);
    EXPECT_EQ(again.m_pricePattern.GetCode(), 5u);
}

// A stored font of the wrong length is ignored as a whole, and the application font is used in its
// place.
TEST_F(AppDataTest, FontDescriptionOnlyFromExactly92Bytes)
{
    CAppData app;
    GetUserProfile().WriteProfileBinary(QStringLiteral("Options"), QStringLiteral("UIFont"), QByteArray(60, 'x'));
    QFont fallback = app.GetUIFont(); // the default GUI font
    EXPECT_EQ(fallback.family(), QApplication::font().family());

    LOGFONT lf;
    // A negative height in a LOGFONT is the character height without leading, so -17 becomes a
    // pixel size of 17.
    lf.lfHeight = -17;
    lf.lfWeight = FW_BOLD;
    lf.SetFaceName(QStringLiteral("DejaVu Serif"));
    app.SetUIFont(lf);
    QByteArray stored;
    ASSERT_TRUE(GetUserProfile().GetProfileBinary(QStringLiteral("Options"), QStringLiteral("UIFont"), stored));
    EXPECT_EQ(stored.size(), 92);
    // The font is read through a new object, so it must come from the 92 stored bytes and not from
    // one kept in app.
    CAppData reread;
    QFont f = reread.GetUIFont();
    EXPECT_EQ(f.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(f.pixelSize(), 17);
    EXPECT_TRUE(f.bold());
}

TEST_F(AppDataTest, PropertiesSignatureAndImages)
{
    CAppData app;
    EXPECT_TRUE(app.GetProperty(QStringLiteral("never")).isEmpty());
    app.SetProperty(QStringLiteral("Key"), QStringLiteral("v"));
    EXPECT_EQ(app.GetProperty(QStringLiteral("Key")), QStringLiteral("v"));
    EXPECT_TRUE(app.GetProperty(QStringLiteral("key")).isEmpty()); // names compare exactly

    // Trailing spaces and the line break are cut off, and the shortened text is visible to another
    // CAppData.
    app.SetReportSign(QStringLiteral("Главный бухгалтер  \n"));
    EXPECT_EQ(CAppData().GetReportSign(), QStringLiteral("Главный бухгалтер"));

    // The company is set on the shared object because the free functions below take no CAppData.
    // With the same second argument, the company's own id gives one picture, another id a second
    // and id 0 a third.
    extGetAppData()->SetMyCompanyID(42);
    EXPECT_EQ(extGetAgentImage(42, 5), 94);
    EXPECT_EQ(extGetAgentImage(43, 5), 36);
    EXPECT_EQ(extGetAgentImage(0, 5), 2);
    EXPECT_EQ(extGetAccountImage(7, 2, 9), 34);
    // The shared object outlives this test, so the company is put back to none.
    extGetAppData()->SetMyCompanyID(0);

    EXPECT_EQ(app.GetTreeImageList().GetImageCount(), 98);
    EXPECT_EQ(app.GetTreeImageList().GetOverlayImage(1), 69);
    EXPECT_TRUE(app.GetCommonCursor(0).has_value());
    EXPECT_FALSE(app.GetCommonCursor(6).has_value());
}

namespace {

// Passes the whole range of window commands to the shared state. The update handler sits on the
// first id alone, and from there the application state rebuilds all the window items.
class Frame : public CFrameWnd {
public:
    void OnWindow(UINT id) { extGetAppData()->DoMenuCommand(id); }
    void OnUpdateWindows(CCmdUI* ui) { extGetAppData()->OnUpdateWindowsMenu(ui); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Frame, CFrameWnd)
ON_COMMAND_RANGE(ID_WINDOW_FIRST, ID_WINDOW_LAST, OnWindow)
ON_UPDATE_COMMAND_UI(ID_WINDOW_FIRST, OnUpdateWindows)
END_MESSAGE_MAP()

QMenu* windowMenu(Frame& f)
{
    // The menu is recognised by the command it holds, not by its caption, which depends on the
    // language.
    for (QMenu* m : f.m_hWnd->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (AfxActionId(a) == ID_WINDOW_LIST)
                return m;
    return nullptr;
}

QStringList itemTexts(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        if (AfxActionId(a) >= ID_WINDOW_FIRST && AfxActionId(a) <= ID_WINDOW_LAST)
            out << a->text();
    return out;
}

} // namespace

TEST_F(AppDataTest, WindowsMenuListsVisibleWindowsAndActivatesThePickedOne)
{
    CAppData* app = extGetAppData();
    Frame frame;
    ASSERT_TRUE(frame.LoadFrame(17000));
    std::vector<std::unique_ptr<QWidget>> windows;
    // Each widget is registered as a window before it enters the list. The vector owns it, so its
    // index there is its place in the order of adding.
    auto add = [&](const QString& title, bool visible) {
        auto w = std::make_unique<QWidget>();
        w->setWindowTitle(title);
        AfxRegisterWindow(w.get());
        if (visible)
            w->show();
        app->AddToWindowList(w.get());
        windows.push_back(std::move(w));
    };
    add(QStringLiteral("Скрытое"), false);
    add(QStringLiteral("Журнал - Земвик 7.4"), true);
    add(QStringLiteral("A&B"), true);
    for (int k = 0; k < 10; ++k)
        add(QStringLiteral("W%1").arg(k), true);

    QMenu* menu = windowMenu(frame);
    ASSERT_NE(menu, nullptr);
    frame.UpdateMenu(menu);
    QStringList texts = itemTexts(menu);
    ASSERT_EQ(texts.size(), 9); // thirteen registered, twelve visible, nine listed
    // The program's name is cut from the end of the title, and an ampersand within a title is
    // doubled so that the menu shows it instead of taking it as a shortcut mark.
    EXPECT_EQ(texts[0], QStringLiteral("&1 Журнал"));
    EXPECT_EQ(texts[1], QStringLiteral("&2 A&&B"));
    // Two named windows come first, so the ninth item is the seventh of the W series, W6.
    EXPECT_EQ(texts[8], QStringLiteral("&9 W6"));
    frame.UpdateMenu(menu); // a second update replaces the items, never adds to them
    EXPECT_EQ(itemTexts(menu).size(), 9);

    // The first item is the first visible window, not the hidden first entry of the list.
    for (QAction* a : menu->actions())
        if (AfxActionId(a) == ID_WINDOW_FIRST + 1)
            a->trigger();
    QApplication::processEvents();
    // Index 2 is "A&B": the hidden window has index 0 and the journal index 1, while the menu's
    // second item leaves the hidden one out.
    EXPECT_EQ(QApplication::activeWindow(), windows[2].get());

    CCmdUI ui;
    QAction listAction;
    ui.m_pAction = &listAction;
    app->OnUpdateMenuCommand(ID_WINDOW_LIST, &ui);
    EXPECT_TRUE(listAction.isEnabled());
    // The shared list holds bare handles, so they are taken out before the vector destroys the
    // widgets. The emptied list then disables the command.
    for (auto& w : windows)
        app->RemoveFromWindowList(w.get());
    app->OnUpdateMenuCommand(ID_WINDOW_LIST, &ui);
    EXPECT_FALSE(listAction.isEnabled());
}

namespace {
class MainWindow : public CWnd {
public:
    LRESULT OnRequest(WPARAM w, LPARAM l)
    {
        // The message carries a pointer to the caller's record: the answer is written into its
        // text, and a result of 1 says that there is one.
        auto* r = reinterpret_cast<CMainWndRequest*>(l);
        if (w == 100) {
            r->text = QStringLiteral("ООО Ромашка");
            return 1;
        }
        return 0; // no database open
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainWindow, CWnd)
ON_MESSAGE(WM_ZEM_MAINREQUEST, OnRequest)
END_MESSAGE_MAP()
} // namespace

TEST_F(AppDataTest, RequestsToTheMainWindowAndTheBracket)
{
    EXPECT_TRUE(extGetMyCompanyName().isEmpty()); // no main window
    CWinApp winApp;
    QWidget mainWidget;
    MainWindow main;
    main.Attach(&mainWidget);
    winApp.m_pMainWnd = &main;
    EXPECT_EQ(extGetMyCompanyName(), QStringLiteral("ООО Ромашка"));
    // This request has a code other than 100, so the window returns 0 and the caller gets an empty
    // string.
    EXPECT_TRUE(extGetUserName().isEmpty());
    winApp.m_pMainWnd = nullptr;
    main.Detach();

    QWidget a;
    AfxRegisterWindow(&a);
    CAppData* app = extGetAppData();
    app->EnableMap().Add(&a);
    app->EnableAll(0);
    // The bracket nests: after two disabling calls the first enabling one changes nothing, and
    // only the second gives the window back.
    app->EnableAll(0);
    app->EnableAll(1);
    EXPECT_FALSE(a.isEnabled());
    app->EnableAll(1);
    EXPECT_TRUE(a.isEnabled());
    app->EnableMap().Remove(&a);
}

namespace {
// Kept outside the class because the templates create the frames and the test holds no pointer to
// them.
int g_fontChanges = 0;
class FontFrame : public CFrameWnd {
public:
    LRESULT OnSetting(WPARAM w, LPARAM)
    {
        if (w == 3)
            ++g_fontChanges;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FontFrame, CFrameWnd)
ON_MESSAGE(WM_ZEM_SETTINGCHANGE, OnSetting)
END_MESSAGE_MAP()
} // namespace

TEST_F(AppDataTest, NewFontIsBroadcastToTheFramesOfOpenDocuments)
{
    CAppData app;
    CDocTemplate withView(
        0, [] { return new CDocument; }, [] { return new FontFrame; }, [] { return new CView; });
    CDocTemplate withoutView(
        0, [] { return new CDocument; }, [] { return new FontFrame; }, nullptr);
    app.AddTemplate(&withView);
    app.AddTemplate(&withoutView);
    withView.OpenDocumentFile(QString(), FALSE);
    withView.OpenDocumentFile(QString(), FALSE);
    withoutView.OpenDocumentFile(QString(), FALSE); // no view: skipped
    // Reset after the documents are opened, so only messages sent by SetUIFont are counted.
    g_fontChanges = 0;
    LOGFONT lf = AfxLogFontFromFont(QApplication::font());
    app.SetUIFont(lf);
    EXPECT_EQ(g_fontChanges, 2);
    // Documents are reached through the registered templates: with this one removed its two frames
    // hear nothing more, and the count stays at 2.
    app.RemoveTemplate(&withView);
    app.SetUIFont(lf);
    EXPECT_EQ(g_fontChanges, 2);
}

TEST_F(AppDataTest, DefaultSheetFormatKeepsItsBytesInTheProfile)
{
    CCharFormat fresh;
    EXPECT_EQ(fresh.dwMask, 0xE800000Fu);
    EXPECT_EQ(fresh.yHeight, 160);
    EXPECT_EQ(fresh.bCharSet, 204);
    EXPECT_EQ(fresh.FaceName(), QStringLiteral("Arial"));

    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfCharSet = RUSSIAN_CHARSET;
    lf.SetFaceName(QStringLiteral("Liberation Serif"));
    CCharFormat cf;
    cf.SetLogfont(lf, 96);
    EXPECT_EQ(cf.yHeight, 195); // 13 x 1440 / 96
    EXPECT_EQ(cf.dwEffects, CCharFormat::CFE_BOLD | CCharFormat::CFE_ITALIC);

    CAppData app;
    app.SetDefaultSheetCharFormat(lf);
    CAppData again;
    EXPECT_EQ(again.GetDefaultSheetCharFormat().FaceName(), QStringLiteral("Liberation Serif"));
    // A record of 91 bytes has the wrong size and is dropped whole, which brings back the Arial
    // default.
    GetUserProfile().WriteProfileBinary(QStringLiteral("DefaultSheetFont"), QStringLiteral("Font"), QByteArray(91, 1));
    CAppData wrongSize;
    EXPECT_EQ(wrongSize.GetDefaultSheetCharFormat().FaceName(), QStringLiteral("Arial"));
}

TEST_F(AppDataTest, LibraryWindowsCloseLatestMadeFirstWhileTheirManagerLives)
{
    std::vector<int> closed;
    CLibraryExit first([&] { closed.push_back(1); });
    {
        // This object ends with its block, before the windows are closed, so its 0 must not appear
        // in the result.
        CLibraryExit ended([&] { closed.push_back(0); });
    }
    CLibraryExit second([&] { closed.push_back(2); });
    CloseLibraryWindows();
    EXPECT_EQ(closed, (std::vector<int>{2, 1}));
}
