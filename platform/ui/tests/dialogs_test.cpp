// Dialogs from templates in dialog units, data exchange, the enable bracket and message boxes.
#include "platform/core/context.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal.h"
#include "platform/ui/userwait.h"
#include "testlibs.h"
#include "platform/ui/tests/modal.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

DialogTemplate makeTemplate(int pointSize)
{
    auto t = CResources::ParseDialog(QStringLiteral("DIALOG 900 100 50\nFONT %1 \"MS Shell Dlg\"\nCAPTION \"T\"\n"
                                                    "EDITTEXT 10 10 10 40 12 \"TABSTOP\" \"\"\n"
                                                    "DEFPUSHBUTTON 1 46 32 50 14 \"\" \"OK\"\n"
                                                    "PUSHBUTTON 2 0 32 40 14 \"\" \"Cancel\"\n")
                                         .arg(pointSize));
    return *t;
}

class NumberDialog : public CDialog {
public:
    int value = 5;
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 10, value);
        DDV_MinMaxInt(pDX, value, 1, 99);
    }
};

} // namespace

TEST(DialogTemplates, DialogUnitsMapThroughTheTemplateFontsBaseUnits)
{
    for (int pt : {8, 12}) {
        SCOPED_TRACE(pt);
        DialogTemplate t = makeTemplate(pt);
        QFont font = AfxDialogFont(t);
        QFontMetrics fm(font);
        const int bx =
            (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
        const int by = fm.height();
        auto px = [](int dlu, int base, int div) { return (dlu * base + div / 2) / div; };

        CDialog dlg;
        dlg.InitModalIndirect(t);
        QRect expectedEdit(px(10, bx, 4), px(10, by, 8), px(50, bx, 4) - px(10, bx, 4), px(22, by, 8) - px(10, by, 8));
        whileModal([&] {
            EXPECT_EQ(dlg.m_hWnd->size(), QSize(px(100, bx, 4), px(50, by, 8)));
            EXPECT_EQ(dlg.GetDlgItemWidget(10)->geometry(), expectedEdit);
            QRect r(0, 0, 4, 8);
            dlg.MapDialogRect(r);
            EXPECT_EQ(r, QRect(0, 0, bx, by));
            dlg.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_hWnd, nullptr); // the window goes when the modal run ends
    }
}

// A dialog centred on the mouse stays whole on the screen when the mouse is near its edge.
TEST(DialogTemplates, ADialogCentredOnTheMouseStaysOnTheScreen)
{
    auto t = CResources::ParseDialog(QStringLiteral("DIALOG 901 186 57\nCAPTION \"T\"\nFONT 8 \"MS Shell Dlg\"\n"
                                                    "STYLE MODALFRAME CAPTION CENTERMOUSE\n"
                                                    "DEFPUSHBUTTON 1 76 38 50 14 \"\" \"OK\"\n"));
    ASSERT_TRUE(t);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint points[] = {area.topLeft() + QPoint(10, 10), area.bottomRight() - QPoint(10, 10), area.center()};
    for (const QPoint& mouse : points) {
        SCOPED_TRACE(mouse.x());
        QCursor::setPos(mouse);
        CDialog dlg;
        dlg.InitModalIndirect(*t);
        whileModal([&] {
            const QRect shown(dlg.m_hWnd->pos(), dlg.m_hWnd->size());
            EXPECT_TRUE(area.contains(shown)) << shown.x() << "," << shown.y();
            if (mouse == area.center()) {
                EXPECT_LE((shown.center() - mouse).manhattanLength(), 2) << "centred where there is room";
            }
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
}

TEST(DialogTemplates, ValidationKeepsTheDialogOpenUntilTheDataIsGood)
{
    ScopedContext context;
    std::vector<QString> shown;
    AfxSetMessageBoxHook([&](const QString& text, UINT, UINT) {
        shown.push_back(text);
        return IDOK;
    });
    ASSERT_TRUE(LoadTestLibraries("rus"));
    NumberDialog dlg;
    dlg.InitModalIndirect(makeTemplate(8));
    whileModal([&] {
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(10));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("5")); // OnInitDialog filled the controls
        edit->setText(QStringLiteral("abc"));
        dlg.GetDlgItemWidget(1)->findChild<QPushButton*>();
        qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(1))->click();
        edit->setText(QStringLiteral("150"));
        qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(1))->click();
        EXPECT_TRUE(dlg.m_hWnd->isVisible()); // both refused
        edit->setText(QStringLiteral("42"));
        qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(1))->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.value, 42);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], QStringLiteral("Введите целое число."));
    EXPECT_EQ(shown[1], QStringLiteral("Введите целое число от 1 до 99."));

    // Escape (the dialog's reject) cancels without reading the controls.
    NumberDialog dlg2;
    dlg2.InitModalIndirect(makeTemplate(8));
    whileModal([&] {
        qobject_cast<QLineEdit*>(dlg2.GetDlgItemWidget(10))->setText(QStringLiteral("7"));
        dlg2.dialogWidget()->reject();
    });
    EXPECT_EQ(dlg2.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg2.value, 5);
}

TEST(ModalBracket, NestedBracketsReEnableOnlyAtTheOutermostEnd)
{
    QWidget a, b;
    CEnableMap map;
    AfxRegisterWindow(&a);
    AfxRegisterWindow(&b);
    map.Add(&a);
    map.Add(&b);
    map.EnableAll(0);
    map.EnableAll(0);
    map.EnableAll(1);
    EXPECT_FALSE(a.isEnabled());
    EXPECT_EQ(map.Count(&a), 1);
    map.EnableAll(1);
    EXPECT_TRUE(a.isEnabled());
    EXPECT_TRUE(b.isEnabled());

    // An unmatched enable leaves the count at 0 rather than wrapping it to 65535, so the next
    // disable still disables.
    map.EnableAll(1);
    EXPECT_EQ(map.Count(&a), 0);
    map.EnableAll(0);
    EXPECT_FALSE(a.isEnabled());
    map.Remove(&a);
    map.EnableAll(1);
    EXPECT_FALSE(a.isEnabled()); // no longer taking part
    EXPECT_TRUE(b.isEnabled());
}

TEST(MessageBoxes, DefaultButtonHelpIdAndTheBracket)
{
    ScopedContext context;
    ASSERT_TRUE(LoadTestLibraries("rus"));
    QWidget frame;
    AfxRegisterWindow(&frame);
    AfxGetEnableMap().Add(&frame);
    UINT seenType = 0, seenHelp = 0;
    bool disabledInside = false;
    AfxSetMessageBoxHook([&](const QString& text, UINT type, UINT help) {
        seenType = type;
        seenHelp = help;
        disabledInside = !frame.isEnabled();
        return IDNO;
    });
    EXPECT_EQ(AfxMessageBox(45798, MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(seenHelp, 45798u); // a string's id is its help context
    EXPECT_EQ(seenType, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_TRUE(disabledInside);
    EXPECT_TRUE(frame.isEnabled());

    // The real box: Enter presses the default button.
    AfxSetMessageBoxHook(nullptr);
    whileModal([] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto buttons = box->findChildren<QPushButton*>();
        QPushButton* def = nullptr;
        for (QPushButton* b : buttons)
            if (b->isDefault())
                def = b;
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->text(), QStringLiteral("Нет"));
        def->click();
    });
    EXPECT_EQ(AfxMessageBox(QStringLiteral("?"), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, 77), IDNO);
    AfxGetEnableMap().Remove(&frame);
}

// Disabling a window for a box takes the keyboard from the widget that had it; once the box goes
// that widget takes the keys again (an editor that a message interrupted goes on with Escape).
TEST(MessageBoxes, TheWidgetThatHadTheKeysHasThemAfterTheBox)
{
    ScopedContext context;
    ASSERT_TRUE(LoadTestLibraries("rus"));
    QWidget frame;
    auto* first = new QLineEdit(&frame);
    auto* editor = new QLineEdit(&frame);
    editor->move(0, 40);
    AfxRegisterWindow(&frame);
    AfxGetEnableMap().Add(&frame);
    frame.show();
    QApplication::setActiveWindow(&frame);
    editor->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    AfxSetMessageBoxHook([&](const QString&, UINT, UINT) { return IDOK; });
    AfxMessageBox(QStringLiteral("!"), MB_OK);
    EXPECT_EQ(QApplication::focusWidget(), editor);

    // The real box too.
    AfxSetMessageBoxHook(nullptr);
    whileModal([] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        box->close();
    });
    AfxMessageBox(QStringLiteral("!"), MB_OK);
    QApplication::processEvents(); // the window system's answer to the activation
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_NE(first, editor);
    AfxGetEnableMap().Remove(&frame);
}

// A dialog made below a registered window before the bracket opens is disabled with its owner;
// run through AfxExecModal it can still be answered, and the owner comes back enabled.
TEST(EnableBracket, ADialogMadeBeforeTheBracketCanBeAnswered)
{
    ScopedContext context;
    QWidget frame;
    AfxRegisterWindow(&frame);
    AfxGetEnableMap().Add(&frame);
    QWidget inner(&frame);
    QDialog dialog(&inner);
    bool frameDisabled = false, dialogEnabled = false;
    whileModal([&] {
        frameDisabled = !frame.isEnabled();
        dialogEnabled = dialog.isEnabled();
        dialog.accept();
    });
    EXPECT_EQ(AfxExecModal(dialog), QDialog::Accepted);
    EXPECT_TRUE(frameDisabled);
    EXPECT_TRUE(dialogEnabled);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_TRUE(inner.isEnabled());
    AfxGetEnableMap().Remove(&frame);
}

TEST(WaitCursor, ShownWhileItLivesAndRestoredEarlyOnRequest)
{
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        wait.Restore();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Where nobody could answer (the hook refuses, as with no window of the program shown), no modal
// run waits: the program's own answer Cancel before anything is shown, and one that Qt runs
// itself is closed as cancelled at once. Each asks with its title, which the caller keeps.
TEST(UnansweredModals, EveryModalRunAsksFirstAndAnswersCancel)
{
    ScopedContext context;
    ASSERT_TRUE(LoadTestLibraries("eng"));
    QStringList asked;
    AfxSetUserWaitHook([&](const QString& what) {
        asked << what;
        return false;
    });
    // A dialog that does wait is recorded and cancelled, so that the test fails rather than hangs.
    QStringList shown;
    QTimer net;
    net.setInterval(20);
    QObject::connect(&net, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            shown << d->windowTitle();
            d->reject();
        }
    });
    net.start();

    NumberDialog dlg;
    dlg.InitModalIndirect(makeTemplate(8));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the refused dialog's window is gone";
    QDialog plain;
    plain.setWindowTitle(QStringLiteral("Plain"));
    EXPECT_EQ(AfxExecModal(plain), QDialog::Rejected);
    EXPECT_FALSE(plain.isVisible());
    EXPECT_EQ(asked, QStringList({QStringLiteral("T"), QStringLiteral("Plain")}));

    // Qt's own runs: only under the guard, which the automation server keeps while it serves.
    {
        CModalGuard guard;
        QMessageBox box(QMessageBox::Question, QStringLiteral("Box"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        box.exec();
        EXPECT_NE(box.clickedButton(), box.button(QMessageBox::Yes));
        QDialog untitled;
        EXPECT_EQ(untitled.exec(), QDialog::Rejected);
    }
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[2], QStringLiteral("Box"));
    EXPECT_EQ(asked[3], AfxLoadString(47700)) << "a dialog without a title is named by the general text";
    EXPECT_FALSE(asked[3].isEmpty());
    EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join(u'|'));
    AfxSetUserWaitHook({});
}
