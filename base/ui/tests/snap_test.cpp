// Control snapping, kept sizes, the shared look and the dialog base classes' operations.
#include "base/ui/appdata.h"
#include "base/ui/hcdialog.h"
#include "base/ui/lookfeel.h"
#include "platform/core/profilestore.h"
#include "platform/ui/docview.h"
#include "uitest.h"
#include "platform/ui/tests/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Acts as the owner window of the snapped controls. Its children carry no window handle, only the
// zemCtrlId property, so that property must hold the id later passed to Add. The destructor
// detaches wnd while the widget still exists.
struct Container {
    QWidget w;
    CWnd wnd;
    Container(int cx, int cy)
    {
        w.resize(cx, cy);
        wnd.Attach(&w);
    }
    ~Container() { wnd.Detach(); }
    QWidget* child(int id, QRect r)
    {
        auto* c = new QWidget(&w);
        c->setGeometry(r);
        c->setProperty("zemCtrlId", id);
        return c;
    }
};

} // namespace

// The second argument of Add selects which owner edges a control follows, as the expected
// rectangles show: 15 stretches it both ways, 12 moves it with the right and bottom edges, 4 moves
// it sideways only, and 0 leaves it alone.
TEST(ControlSnapping, FollowsTheWorkedExampleWhenGrowingAndShrinking)
{
    Container box(300, 200);
    QWidget* list = box.child(1, QRect(7, 7, 286, 153));
    QWidget* button = box.child(2, QRect(218, 167, 75, 23));
    QWidget* right = box.child(3, QRect(100, 30, 40, 10));
    QWidget* fixed = box.child(4, QRect(5, 5, 5, 5));
    CSnapManager snap;
    snap.m_pOwner = &box.wnd;
    snap.OnSize(400, 300);
    EXPECT_EQ(snap.BatchesRun(), 0); // nothing registered: no batch
    snap.Add(1, 15);
    snap.Add(2, 12);
    snap.Add(3, 4);
    snap.Add(4, 0);
    // Margins are taken from the position at registration: 300 - (218 + 75) = 7 on the right and
    // 200 - (167 + 23) = 10 at the bottom.
    EXPECT_EQ(snap.Items()[1]->m_right, 7);
    EXPECT_EQ(snap.Items()[1]->m_bottom, 10);

    struct Case {
        int cx, cy;
        QRect list, button, right;
    };
    // At 400x300 the button's left edge is 400 - 7 - 75 = 318 and its top 300 - 10 - 23 = 267,
    // while the list gains 100 each way. The second size is below the starting 300x200, so the
    // list loses 50 each way: 286x153 becomes 236x103.
    const Case cases[] = {
        {400, 300, QRect(7, 7, 386, 253), QRect(318, 267, 75, 23), QRect(200, 30, 40, 10)},
        {250, 150, QRect(7, 7, 236, 103), QRect(168, 117, 75, 23), QRect(50, 30, 40, 10)},
    };
    for (const Case& c : cases) {
        // The widget itself stays at 300x200; the new client size reaches the manager only through
        // these arguments.
        snap.OnSize(c.cx, c.cy);
        EXPECT_EQ(list->geometry(), c.list);
        EXPECT_EQ(button->geometry(), c.button);
        EXPECT_EQ(right->geometry(), c.right); // moves, keeps its width and top
        EXPECT_EQ(fixed->geometry(), QRect(5, 5, 5, 5));
    }
    // Registered against a given client size before the owner has it.
    CSnapManager early;
    early.m_pOwner = &box.wnd;
    // The size passed in is used instead of the owner's real one. The last case left the button at
    // x 168, so its right margin is 500 - 243 = 257; measured against the real width of 300 it
    // would be 57.
    early.Add(2, 12, QSize(500, 400));
    EXPECT_EQ(early.Items()[0]->m_right, 500 - (168 + 75));
}

TEST(SharedLook, ColourArithmeticAndScreenFitting)
{
    // Each channel moves towards 255 by the given share and the fraction is dropped: 192 + 63 *
    // 0.5 = 223.5 gives 223.
    EXPECT_EQ(LightenColor(RGB(192, 192, 192), 0.5), RGB(223, 223, 223));
    EXPECT_EQ(LightenColor(RGB(10, 20, 30), 0), RGB(10, 20, 30));
    // A share above 1 returns the colour unchanged, while exactly 1 still gives white.
    EXPECT_EQ(LightenColor(RGB(10, 20, 30), 1.5), RGB(10, 20, 30));
    EXPECT_EQ(LightenColor(RGB(10, 20, 30), 1), RGB(255, 255, 255));
    // Darkening scales towards 0: 255 * 0.95 = 242.25 gives 242.
    EXPECT_EQ(DarkenColor(RGB(255, 255, 255), 0.05), RGB(242, 242, 242));

    const QRect work(0, 0, 1024, 738);
    struct Case {
        QRect in, out;
    };
    // The first two rectangles fit the work area and are only shifted. The second ends at x 1299
    // where the last pixel is 1023, so it moves left by 276, from 900 to 624, and up by 162, from
    // 600 to 438. The third is wider than the area, so its width is cut to 1024; its top and
    // height already fit and stay.
    const Case cases[] = {
        {QRect(QPoint(-50, -20), QPoint(349, 279)), QRect(0, 0, 400, 300)},
        {QRect(QPoint(900, 600), QPoint(1299, 899)), QRect(QPoint(624, 438), QPoint(1023, 737))},
        {QRect(10, 10, 2000, 100), QRect(0, 10, 1024, 100)},
    };
    for (const Case& c : cases) {
        QRect r = c.in;
        extFitToScreen(r, work);
        EXPECT_EQ(r, c.out);
    }
}

TEST_F(UiTest, CustomColoursRoundTripAndIgnoreOtherSizes)
{
    AfxCustomColors()[3] = RGB(1, 2, 3);
    extSaveCustomColors();
    // Cleared so that the value checked below can only have come back from the profile.
    AfxCustomColors()[3] = 0;
    extLoadCustomColors();
    EXPECT_EQ(AfxCustomColors()[3], RGB(1, 2, 3));
    // Sixty zero bytes would cover entry 3, which lies in bytes 12 to 15. If the loader accepted a
    // block of this length, the entry would turn to 0, so an unchanged colour shows that the whole
    // value was rejected.
    GetUserProfile().WriteProfileBinary(QStringLiteral("Options"), QStringLiteral("CustomColor"), QByteArray(60, 0));
    extLoadCustomColors();
    EXPECT_EQ(AfxCustomColors()[3], RGB(1, 2, 3));
}

namespace {

// Positions are in dialog units. The OK button ends at 89 + 50 = 139 of the 200 units, and the
// resize test computes its expected pixels from these two numbers, so change them together.
DialogTemplate resizableTemplate()
{
    return *CResources::ParseDialog(
        QStringLiteral("DIALOG 0 200 120\nCAPTION \"Resizable\"\nFONT 8 \"MS Shell Dlg\"\nSTYLE THICKFRAME\n"
                       "LISTVIEW 10 7 7 186 84 \"BORDER\" \"\"\n"
                       "EDITTEXT 11 7 98 60 12 \"\" \"\"\n"
                       "AUTOCHECKBOX 12 70 98 40 10 \"\" \"Check\"\n"
                       "COMBOBOX 13 7 112 40 40 \"DROPDOWNLIST\" \"a|b\"\n"
                       "DEFPUSHBUTTON 1 89 99 50 14 \"\" \"OK\"\n"
                       "PUSHBUTTON 2 143 99 50 14 \"\" \"Cancel\"\n"));
}

// A modal dialog whose size is kept in the profile under TestSize. The list stretches and both
// buttons keep to the lower right corner. The cancels counter tells a close that ran OnCancel from
// one that went round it, though both return IDCANCEL.
class Resizable : public CHCDialog {
public:
    Resizable()
    {
        InitModalIndirect(resizableTemplate());
        EnableSnap(QStringLiteral("TestSize"), QSize(150, 100));
    }
    void OnAddSnapControls() override
    {
        AddSnap(10, 15);
        AddSnap(1, 12);
        AddSnap(2, 12);
    }
    int cancels = 0;
    void OnCancel() override
    {
        ++cancels;
        CHCDialog::OnCancel();
    }
};

QString storedSize()
{
    return GetUserProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("TestSize"));
}

} // namespace

// DoModal blocks, so each check is handed to whileModal beforehand and runs while the dialog is
// up. Such a callback has to end the dialog itself, or DoModal would not return.
TEST_F(UiTest, KeptSizeIsHeldAtTheMinimumAndWrittenHoweverTheDialogEnds)
{
    // The kept size is text in the form width;height. Both numbers here are under the minimum
    // given to EnableSnap, so the dialog must open at its smallest tracking size.
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TestSize"), QStringLiteral("50;60"));
    Resizable small;
    QSize frameSize;
    whileModal([&] {
        EXPECT_EQ(small.m_hWnd->frameGeometry().size(), small.m_minTrackSize);
        small.m_hWnd->resize(600, 400);
        QApplication::processEvents();
        QWidget* ok = small.GetDlgItemWidget(1);
        // The 1 is there because QRect::right() is the last pixel inside the rectangle. The margin
        // is the difference of two converted positions, as converting 61 units in one go could
        // round differently.
        EXPECT_EQ(ok->geometry().right(),
                  600 - 1 - (small.BaseUnits().toPixelsX(200) - small.BaseUnits().toPixelsX(139)));
        frameSize = small.m_hWnd->frameGeometry().size();
        EXPECT_TRUE(small.HasSizeGrip());
        // Ends the run through Qt's reject and not through EndDialog; the size has to be stored on
        // this path as well.
        small.dialogWidget()->reject();
    });
    small.DoModal();
    const QStringList parts = storedSize().split(QLatin1Char(';'));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].toInt(), frameSize.width()); // the whole window, frame included
    EXPECT_EQ(parts[1].toInt(), frameSize.height());

    // Larger than the screen's work area: cut down to it.
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TestSize"),
                                        QStringLiteral("9000;9000"));
    Resizable big;
    whileModal([&] {
        QRect work = QApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(big.m_hWnd->frameGeometry().width(), work.width());
        SavePicture(big.m_hWnd, QStringLiteral("resizable-big"));
        big.EndDialog(IDOK);
    });
    big.DoModal();
    // Opened again with its kept size, it comes up where it does without one, not at the
    // screen's corner.
    QPoint unsized, sized;
    for (const char* kept : {"", "300;200"}) {
        GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TestSize"),
                                            QString::fromLatin1(kept));
        Resizable again;
        whileModal([&] {
            (*kept ? sized : unsized) = again.m_hWnd->frameGeometry().center();
            again.EndDialog(IDOK);
        });
        again.DoModal();
    }
    // Centres are compared because the top left corner of a centred window shifts with its size.
    // Four pixels leave room for rounding and the window frame.
    EXPECT_LE((sized - unsized).manhattanLength(), 4) << sized.x() << "," << sized.y();
}

TEST_F(UiTest, CancelToCloseAndDisableControls)
{
    Resizable dlg;
    whileModal([&] {
        // Hides OK and turns the cancel button into a close button, which is then found under
        // IDCLOSE and no longer under its old id.
        dlg.CancelToClose();
        EXPECT_FALSE(dlg.GetDlgItemWidget(IDOK)->isVisible());
        auto* former = qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(IDCLOSE));
        ASSERT_NE(former, nullptr);
        EXPECT_EQ(former->text(), QStringLiteral("Закрыть"));
        former->click(); // ends with IDCANCEL, OnCancel is not run
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.cancels, 0);

    // The second way out of the same state: Enter passes through OnCancel, so an override still
    // gets its say, unlike a click on the close button.
    Resizable enter;
    whileModal([&] {
        enter.CancelToClose();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(enter.m_hWnd, &key);
    });
    EXPECT_EQ(enter.DoModal(), IDCANCEL);
    EXPECT_EQ(enter.cancels, 1); // Enter runs OnCancel

    Resizable ro;
    whileModal([&] {
        AfxDisableControls(&ro);
        auto* edit = qobject_cast<QLineEdit*>(ro.GetDlgItemWidget(11));
        // An edit box is made read-only and not disabled, so its text can still be selected and
        // copied. The check box is disabled, while the combo box and OK stay usable.
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_FALSE(ro.GetDlgItemWidget(12)->isEnabled());
        EXPECT_TRUE(ro.GetDlgItemWidget(13)->isEnabled());
        EXPECT_TRUE(ro.GetDlgItemWidget(IDOK)->isEnabled());
        ro.EndDialog(IDOK);
    });
    ro.DoModal();
}

// While a modal dialog runs, the windows in the enable map are disabled and the active window is
// recorded as the modal owner. Both must be undone once DoModal returns. The values are copied out
// inside the callback because they hold only during the run.
TEST_F(UiTest, ModalRunsDisableRegisteredWindowsAndRecordTheOwner)
{
    QWidget frame;
    AfxRegisterWindow(&frame);
    extGetAppData()->EnableMap().Add(&frame);
    CWnd active;
    extGetAppData()->m_pActiveWnd = &active;
    Resizable dlg;
    bool disabledInside = false;
    CWnd* ownerInside = nullptr;
    whileModal([&] {
        disabledInside = !frame.isEnabled();
        ownerInside = extGetAppData()->m_pModalOwner;
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_TRUE(disabledInside);
    EXPECT_EQ(ownerInside, &active);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_EQ(extGetAppData()->m_pModalOwner, nullptr);
    // The application data outlives this test, so its pointers to the local window and frame are
    // taken out before those are destroyed.
    extGetAppData()->m_pActiveWnd = nullptr;
    extGetAppData()->EnableMap().Remove(&frame);
}

namespace {

class HelpDialog : public Resizable {
public:
    // The table holds pairs of control id and help context, closed by a pair of zeros. It is
    // static because the caller gets a bare pointer to it.
    const DWORD* GetHelpIDs() override
    {
        static const DWORD table[] = {10, 500, 11, 501, 0, 0};
        return table;
    }
};

} // namespace

TEST_F(UiTest, ContextHelpFollowsTheTableTheLockListAndThePromptContext)
{
    CWinApp app;
    std::vector<std::pair<UINT, std::uintptr_t>> asked;
    app.SetHelpHandler([&](const QString&, UINT cmd, std::uintptr_t data) { asked.emplace_back(cmd, data); });
    HelpDialog dlg;
    whileModal([&] {
        QWidget* list = dlg.GetDlgItemWidget(10);
        QWidget* check = dlg.GetDlgItemWidget(12);
        // The lock covers only the right-click help; the table entry for control 10 stays in force
        // for F1.
        dlg.LockWhatThis(CWnd::FromHandle(list));
        auto rightClick = [](QWidget* w) {
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(w, &e);
        };
        rightClick(list); // locked: no help menu
        rightClick(check); // asks, with the control's context (none in the table)
        dlg.m_hWnd->activateWindow();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F1); // F1 still asks for the locked control
        // The message returns the address of the dialog's own prompt context, so writing through
        // it changes what the next F1 asks for.
        auto* prompt = reinterpret_cast<DWORD*>(dlg.SendMessage(WM_HELPPROMPTADDR, 0, 0));
        *prompt = 77;
        QTest::keyClick(list, Qt::Key_F1); // the prompt context wins
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    // Three requests for four actions: the locked click leaves no entry. Control 12 is not in the
    // table and is asked for with context 0, the list gives its 500, and the last F1 gives 77 in
    // place of 500.
    const std::vector<std::pair<UINT, std::uintptr_t>> expected = {{HELP_CONTEXTMENU, 0},
                                                                   {HELP_WM_HELP, 500},
                                                                   {HELP_CONTEXT, 77}};
    EXPECT_EQ(asked, expected);
}

TEST_F(UiTest, PopupMenusYesNoButtonsAndClassicColours)
{
    bool seen = false;
    UINT defaultId = 0; // 0: no default item
    // The hook answers in place of the user by choosing the first item, or nothing if the menu is
    // empty. It captures locals by reference, so the former hook must be put back before they go
    // out of scope.
    auto old = AfxSetPopupMenuHook([&](QMenu* menu, QPoint) {
        seen = true;
        defaultId = menu->defaultAction() ? AfxActionId(menu->defaultAction()) : 0;
        return menu->actions().value(0);
    });
    CWnd owner;
    // With TPM_RETURNCMD the result is the id of the chosen command, here that of the first item.
    // The default is given as a position counted from 0, so 5 lies just past a popup of five
    // items.
    EXPECT_EQ(extTrackPopupMenu2(17000, 1, &owner, QPoint(), TPM_RETURNCMD, 5), BOOL(57643));
    EXPECT_TRUE(seen);
    EXPECT_EQ(defaultId, 0u); // item 5 of a five-item popup: no default
    extTrackPopupMenu(17000, 3, &owner, QPoint(), TPM_RETURNCMD, true);
    EXPECT_EQ(defaultId, 57664u);
    AfxSetPopupMenuHook(old);

    // The button ids 6 and 7 are IDYES and IDNO, the values DoModal is expected to return after a
    // click on them.
    class Answer : public CHCDialogYesNo {
    public:
        Answer()
        {
            InitModalIndirect(*CResources::ParseDialog(
                QStringLiteral("DIALOG 0 160 40\nCAPTION \"?\"\nPUSHBUTTON 6 7 20 40 14 \"\" \"Да\"\n"
                               "PUSHBUTTON 7 50 20 40 14 \"\" \"Нет\"\nLTEXT 20 7 7 100 8 \"\" \"Сохранить?\"\n")));
        }
    };
    class Keeper : public CWnd {
    public:
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            return m == WM_ZEM_KEEPCOLOURS ? LRESULT(WM_ZEM_KEEPCOLOURS) : CWnd::WindowProc(m, w, l);
        }
    };
    // The setting belongs to the application and not to one dialog, so it is switched before each
    // run. Unthemed dialogs paint the shared back colour themselves; themed ones leave their
    // background unfilled.
    CThemeHelper::SetAppThemed(FALSE);
    Answer dlg;
    Keeper keeper;
    whileModal([&] {
        EXPECT_EQ(dlg.m_hWnd->palette().color(QPalette::Window), AfxColor(extGetBackColor()));
        EXPECT_TRUE(dlg.m_hWnd->autoFillBackground());
        qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(IDNO))->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDNO);
    CThemeHelper::SetAppThemed(TRUE);
    Answer themed;
    whileModal([&] {
        EXPECT_FALSE(themed.m_hWnd->autoFillBackground());
        qobject_cast<QPushButton*>(themed.GetDlgItemWidget(IDYES))->click();
    });
    EXPECT_EQ(themed.DoModal(), IDYES);
}

TEST_F(UiTest, ToolTipsComeFromTheSecondLineOfTheControlsString)
{
    class Tips : public CHCDialog {
    public:
        Tips()
        {
            m_bToolTips = true;
            InitModalIndirect(*CResources::ParseDialog(QStringLiteral(
                "DIALOG 0 120 40\nPUSHBUTTON 57600 7 7 50 14 \"\" \"+\"\nPUSHBUTTON 3 60 7 50 14 \"\" \"?\"\n")));
        }
    };
    Tips dlg;
    whileModal([&] {
        // The template gives this button only the caption "+", so the tip text must come from the
        // resource strings. Button 3 shows that a control may end up without a tip.
        EXPECT_EQ(dlg.GetDlgItemWidget(57600)->toolTip(), QStringLiteral("Создать"));
        EXPECT_TRUE(dlg.GetDlgItemWidget(3)->toolTip().isEmpty());
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();

    // The file dialog's extra check box comes from its template, in the library's language.
    CFileDialogExWithFullPath files(TRUE);
    whileModal([] {
        // The dialog's window is reached through Qt as the active modal widget, and the check box
        // by its control id.
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        QCheckBox* box = nullptr;
        for (QCheckBox* b : d->findChildren<QCheckBox*>())
            if (b->property("zemCtrlId").toInt() == 11039)
                box = b;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("&Сохранить полный путь к файлу"));
        SavePicture(d, QStringLiteral("filedialog"));
        qobject_cast<QDialog*>(d)->reject();
    });
    EXPECT_EQ(files.DoModal(), IDCANCEL);
}
