// Reference fields and search fields: what typing, leaving the field and the button tell the
// parent; the dialog splitter; and the data exchange of check boxes, amounts and combo texts.
#include "base/controls/dlgsplit.h"
#include "base/controls/editdots.h"
#include "base/controls/tests/recorder.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Checks what a field with a dots button tells its parent, how the dialog splitter moves its
// controls, and how flags, amounts and combo texts travel between a dialog and its members. The
// fixture puts the field and a plain line edit in one active window with a recorder on it; tests
// type, press keys or move the focus and compare the notification codes. Codes() empties the
// recorder as it reads, so a check covers what happened since the one before. Setting focusOnTake
// makes the parent move the focus in the middle of a notification. The splitter and exchange tests
// create a SplitDialog of their own.
class EditTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        parent.Attach(&window);
        // The parent may move the focus when told to take a text, as a dialog that resolves
        // the name does.
        parent.onCommand = [this](const CommandRecorder::Command& c) {
            // focusOnTake is null unless a test sets it, and then the code is just recorded.
            if (c.code == EN_DOTS_TAKE && focusOnTake)
                focusOnTake->setFocus();
        };
        dots.Create(&window, QRect(5, 5, 150, 22), 1200);
        other = new QLineEdit(&window);
        other->setGeometry(5, 40, 150, 22);
        window.show();
        window.activateWindow();
        // A Qt widget has the focus only while its window is active. Without this wait the focus
        // changes the tests rely on might not happen.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        dots.edit()->setFocus();
    }
    void TearDown() override
    {
        parent.Detach();
        UiTest::TearDown();
    }
    std::vector<int> Codes()
    {
        // Some codes are posted. Without the pump they would be missing here and turn up in the
        // next check instead.
        AfxPumpPostedMessages();
        const std::vector<int> codes = parent.Codes();
        parent.commands.clear();
        return codes;
    }
    void Type(const QString& text)
    {
        dots.edit()->clear();
        // clear() is an edit too, so the flag is put down afterwards and the typed keys alone set
        // it.
        dots.edit()->setModified(false);
        QTest::keyClicks(dots.edit(), text);
    }
    QWidget window;
    CommandRecorder parent;
    QWidget* focusOnTake = nullptr;
    CEditWithDots dots;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(EditTest, TakingTypedTextIsToldOnce)
{
    // Tab with a typed name: code 5 once, and the parent's move of the focus adds nothing.
    Type(QStringLiteral("1010"));
    focusOnTake = other;
    // The parent moves the focus while it handles the code, so the field loses the focus with its
    // text already told. A second report from that loss would show up as two entries.
    QTest::keyClick(dots.edit(), Qt::Key_Tab);
    EXPECT_EQ(Codes(), std::vector<int>{EN_DOTS_TAKE});
    EXPECT_TRUE(other->hasFocus());

    // F3: code 5 and the focus loss that follows sends nothing.
    focusOnTake = nullptr;
    dots.edit()->setFocus();
    Type(QStringLiteral("bank"));
    QTest::keyClick(dots.edit(), Qt::Key_F3);
    EXPECT_EQ(Codes(), std::vector<int>{EN_DOTS_TAKE});
    other->setFocus();
    EXPECT_EQ(Codes(), std::vector<int>{});

    // Leaving a modified field by other means: code 5 posted.
    dots.edit()->setFocus();
    Type(QStringLiteral("41.1"));
    other->setFocus();
    EXPECT_EQ(Codes(), std::vector<int>{EN_DOTS_TAKE});

    // Tab without changes moves the focus on and tells nothing.
    dots.edit()->setFocus();
    dots.edit()->setModified(false);
    QTest::keyClick(dots.edit(), Qt::Key_Tab);
    EXPECT_EQ(Codes(), std::vector<int>{});
    EXPECT_FALSE(dots.edit()->hasFocus());
}

TEST_F(EditTest, ButtonKeysAndReadOnlyFields)
{
    dots.edit()->setModified(false);
    // F4 and Alt+Down both act as the button. The field is not modified, so no code for a taken
    // text comes with them.
    QTest::keyClick(dots.edit(), Qt::Key_F4);
    QTest::keyClick(dots.edit(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Codes(), (std::vector<int>{EN_DOTS_BUTTON, EN_DOTS_BUTTON}));
    // The dots are an action of the line edit, and Qt shows such an action as a QToolButton child.
    // That child is what the mouse can click.
    auto* button = dots.edit()->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Codes(), std::vector<int>{EN_DOTS_BUTTON});
    // Pressed, dragged off and released: nothing.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_EQ(Codes(), std::vector<int>{});

    // A read-only field ignores the button unless told otherwise, but clears on Delete.
    dots.edit()->setReadOnly(true);
    // Sends nothing: the check after the two keys finds their two clear codes and no button code.
    dots.OnDotsButton();
    QTest::keyClick(dots.edit(), Qt::Key_Delete);
    QTest::keyClick(dots.edit(), Qt::Key_Backspace);
    EXPECT_EQ(Codes(), (std::vector<int>{EN_DOTS_CLEAR, EN_DOTS_CLEAR}));
    // The field is still read-only here; the flag alone lets the button through.
    dots.m_nFlags |= CEditWithDots::kDotsWhenReadOnly;
    dots.OnDotsButton();
    EXPECT_EQ(Codes(), std::vector<int>{EN_DOTS_BUTTON});
    SavePicture(dots.edit(), QStringLiteral("editdots"));
}

TEST_F(EditTest, WithoutTheButtonTheFieldIsPlain)
{
    // This switches off more than the button: in the steps below neither F4 nor leaving a modified
    // field sends a code.
    dots.DisableDot();
    EXPECT_FALSE(dots.DotsAction()->isVisible());
    Type(QStringLiteral("1010"));
    QTest::keyClick(dots.edit(), Qt::Key_F4);
    other->setFocus();
    EXPECT_EQ(Codes(), std::vector<int>{});
    dots.EnableDot();
    EXPECT_TRUE(dots.DotsAction()->isVisible());
}

TEST_F(EditTest, ImageFieldAndFinder)
{
    CEditWithDotsImage image;
    image.Create(&window, QRect(5, 70, 150, 22), 1201);
    // -1 stands for no image. The action stays, so the strip keeps its room, and the middle pixel
    // of the 16 by 16 icon is transparent.
    image.SetImage(-1);
    ASSERT_NE(image.ImageAction(), nullptr);
    EXPECT_TRUE(image.ImageAction()->icon().pixmap(16, 16).toImage().pixelColor(8, 8).alpha() == 0)
        << "no image: an empty strip";

    CEditFinder finder;
    finder.Create(&window, QRect(5, 100, 150, 22), 1202);
    finder.edit()->setFocus();
    QTest::keyClicks(finder.edit(), QStringLiteral("60.2"));
    QTest::keyClick(finder.edit(), Qt::Key_Return);
    EXPECT_EQ(Codes(), std::vector<int>{EN_DOTS_TAKE});
    // The modified flag goes down with the text; in a field with dots that flag marks typed text
    // still to be told on leaving.
    finder.ClearFind();
    EXPECT_TRUE(finder.edit()->text().isEmpty());
    EXPECT_FALSE(finder.edit()->isModified());
}

namespace {
class SplitDialog : public CDialog {
public:
    // List 10 with its caption 20 and list 11 serve the splitter; controls 12 to 14 serve the
    // exchange. The combo's two entries differ in case alone, to show that the lookup is exact.
    // The controls exist after Create, not yet here.
    SplitDialog()
    {
        InitModalIndirect(
            *CResources::ParseDialog(QStringLiteral("DIALOG 0 200 100\nFONT 8 \"MS Shell Dlg\"\nSTYLE CAPTION\n"
                                                    "LTEXT 20 5 2 90 8 \"\" \"Слева\"\n"
                                                    "LISTBOX 10 5 12 90 80 \"BORDER\" \"\"\n"
                                                    "LISTBOX 11 100 12 95 80 \"BORDER\" \"\"\n"
                                                    "AUTOCHECKBOX 12 5 92 60 8 \"AUTO3STATE\" \"Флаг\"\n"
                                                    "EDITTEXT 13 70 92 50 8 \"\" \"\"\n"
                                                    "COMBOBOX 14 130 92 60 50 \"DROPDOWNLIST\" \"ABC|abc\"\n")));
    }
    bool flag = false;
    COleCurrency amount;
    QString text;
    // Runs in both directions: the members are shown by UpdateData(FALSE) and filled by
    // UpdateData(TRUE).
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_CheckBool(pDX, 12, flag);
        DDX_TextOrNull(pDX, 13, amount);
        DDX_CBStringCase(pDX, 14, text);
    }
};
} // namespace

TEST_F(EditTest, DialogSplitterMovesTheControlsOnlyWhenTheLayoutIsTaken)
{
    SplitDialog dlg;
    ASSERT_TRUE(dlg.Create(0));
    QWidget* left = dlg.GetDlgItemWidget(10);
    QWidget* right = dlg.GetDlgItemWidget(11);
    const QRect leftWas = left->geometry();
    // The splitter keeps this pointer and writes the new place through it after a drag, so the
    // variable has to live as long as the splitter is used.
    int position = -1;
    CDlgSplitCtrl split;
    ASSERT_TRUE(split.Create(10, 11, &dlg, &position));
    // Ties the caption to the left side, so that it takes the left list's new width after a drag.
    split.AddStatic(20, 0);
    // Create replaces -1 with the place found in the template. QRect::right() is the last column
    // inside, hence the + 1.
    EXPECT_EQ(position, leftWas.right() + 1);
    EXPECT_EQ(left->geometry(), leftWas) << "-1 keeps the template's places";
    EXPECT_EQ(split.widget()->geometry().left(), position);

    split.SetMinWidth(20, 20);
    const int target = leftWas.left() + 60;
    QTest::mousePress(split.widget(), Qt::LeftButton, {}, QPoint(2, 10));
    // Mouse positions are relative to the bar. The new place is the bar's old place plus the
    // pointer's x, position + (target - position) = target; the 2 pixels at which it was grabbed
    // are not taken off.
    QTest::mouseMove(split.widget(), QPoint(target - position, 10));
    QTest::mouseRelease(split.widget(), Qt::LeftButton, {}, QPoint(target - position, 10));
    EXPECT_EQ(position, target);
    EXPECT_EQ(left->geometry().right() + 1, target);
    // The bar itself fills the kWidth pixels between the two controls.
    EXPECT_EQ(right->geometry().left(), target + CDlgSplitCtrl::kWidth);
    EXPECT_EQ(dlg.GetDlgItemWidget(20)->width(), left->width());

    // A drag that would leave the right control under 10 pixels changes nothing, not even the
    // stored position.
    split.SetMinWidth(5, 5);
    const int tooFar = right->geometry().right() + 1 - 7;
    const QRect before = right->geometry();
    QTest::mousePress(split.widget(), Qt::LeftButton, {}, QPoint(2, 10));
    QTest::mouseRelease(split.widget(), Qt::LeftButton, {}, QPoint(tooFar - position, 10));
    EXPECT_EQ(position, target);
    EXPECT_EQ(right->geometry(), before);
    dlg.DestroyWindow();
}

// A drag ends with the left button's release or with a press of the right one, and either takes
// the line's place. Escape is no cancel: it reaches the dialog as any key would outside a drag,
// and the drag ends as the dialog goes; other keys are swallowed while the bar is dragged.
TEST_F(EditTest, DialogSplitterDragEndsWithTheRightButtonAndLetsEscapeThrough)
{
    SplitDialog dlg;
    ASSERT_TRUE(dlg.Create(0));
    // Shown because the checks below read the dialog's visibility to learn whether a key reached
    // it.
    dlg.GetSafeHwnd()->show();
    QWidget* left = dlg.GetDlgItemWidget(10);
    int position = -1;
    CDlgSplitCtrl split;
    ASSERT_TRUE(split.Create(10, 11, &dlg, &position));
    split.SetMinWidth(20, 20);
    const int start = position;

    QTest::mousePress(split.widget(), Qt::LeftButton, {}, QPoint(2, 10));
    QTest::mouseMove(split.widget(), QPoint(-30, 10), 0);
    // Pressed while the left button is still down. The bar has not moved yet, so x = -30 is
    // counted from the place where the drag began.
    QTest::mousePress(split.widget(), Qt::RightButton, {}, QPoint(-30, 10));
    EXPECT_EQ(position, start - 30) << "the right button ends the drag and takes the place";
    EXPECT_EQ(left->geometry().right() + 1, start - 30);
    // Lets both buttons go, so that the second drag starts with none held.
    QTest::mouseRelease(split.widget(), Qt::RightButton, {}, QPoint(-30, 10));
    QTest::mouseRelease(split.widget(), Qt::LeftButton, {}, QPoint(-30, 10));

    const int second = position;
    QTest::mousePress(split.widget(), Qt::LeftButton, {}, QPoint(2, 10));
    QTest::mouseMove(split.widget(), QPoint(25, 10), 0);
    QTest::keyClick(split.widget(), Qt::Key_Return);
    EXPECT_TRUE(dlg.GetSafeHwnd()->isVisible()) << "Enter is swallowed during a drag";
    // The pointer is already 25 pixels on, but the stored position changes only when a drag ends.
    EXPECT_EQ(position, second);
    // No button is released after this: hiding the dialog is what ends the drag, at the last
    // pointer place, x = 25.
    QTest::keyClick(split.widget(), Qt::Key_Escape);
    EXPECT_FALSE(dlg.GetSafeHwnd()->isVisible()) << "Escape goes on to the dialog";
    EXPECT_EQ(position, second + 25) << "the drag ended as the dialog went, not cancelled";
    dlg.DestroyWindow();
}

TEST_F(EditTest, ExchangeOfFlagsAmountsAndExactTexts)
{
    SplitDialog dlg;
    ASSERT_TRUE(dlg.Create(0));
    // The second argument is in ten-thousandths, so this is 1234.5, and the field shows it without
    // trailing zeros.
    dlg.amount = COleCurrency(1234, 5000);
    dlg.text = QStringLiteral("abc");
    dlg.flag = true;
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(dlg.GetDlgItemText(13), QStringLiteral("1234.5"));
    // Entry 1 is "abc"; a lookup that ignored case would have stopped at "ABC", entry 0.
    EXPECT_EQ(qobject_cast<QComboBox*>(dlg.GetDlgItemWidget(14))->currentIndex(), 1);
    EXPECT_EQ(qobject_cast<QCheckBox*>(dlg.GetDlgItemWidget(12))->checkState(), Qt::Checked);

    qobject_cast<QCheckBox*>(dlg.GetDlgItemWidget(12))->setCheckState(Qt::PartiallyChecked);
    // The same amount in another spelling: a space between the thousands and a comma for the
    // decimals are both accepted.
    dlg.SetDlgItemText(13, QStringLiteral("1 234,50"));
    // Set to the opposite first, so that true after the read can only come from the check box.
    dlg.flag = false;
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_TRUE(dlg.flag) << "indeterminate counts as checked";
    EXPECT_EQ(dlg.amount, COleCurrency(1234, 5000));
    EXPECT_EQ(dlg.text, QStringLiteral("abc"));

    dlg.SetDlgItemText(13, QString());
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    // An empty field means no amount, which is kept apart from an amount of zero.
    EXPECT_EQ(dlg.amount.GetStatus(), COleCurrency::null);

    QStringList shown;
    AfxSetMessageBoxHook([&shown](const QString& t, UINT, UINT) {
        shown << t;
        return IDOK;
    });
    dlg.SetDlgItemText(13, QStringLiteral("12x"));
    // Text left over after the digits makes the whole text invalid: it is not read as 12, and the
    // exchange fails with one message.
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(shown, QStringList{AfxLoadString(AFX_IDP_PARSE_CURRENCY)});
    dlg.DestroyWindow();
}
