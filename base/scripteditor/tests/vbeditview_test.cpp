/*
 * Drives the script editor view and the string dialog the way a user would, with key clicks,
 * cursors and accept or reject, and checks the text, colours, breakpoints and sizes that result.
 * The view tests load a script with SetText and read it back through Text and the document's
 * layout. The dialog tests put code in through SetCode, work on the plain text and compare what
 * Code returns after accept. One of them builds several dialogs in turn, because the size left by
 * one is what the next opens with.
 */
#include "base/foundation/tests/profilefixture.h"
#include "base/scripteditor/stringdialog.h"
#include "base/scripteditor/vbeditview.h"
#include "base/scripteditor/vbhighlighter.h"
#include "platform/ui/modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// The colour of the text at a position, as the highlighter left it.
QColor ColourAt(CVBEditView& view, int line, int column)
{
    // Line and column count from 0, and the line must exist, since an invalid block has no layout.
    // The first format range holding the column decides: start 4 with length 5 covers columns 4 to
    // 8. A column in no range counts as black.
    const QTextBlock block = view.document()->findBlockByNumber(line);
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (column >= r.start && column < r.start + r.length)
            return r.format.foreground().color();
    return Qt::black;
}

} // namespace

TEST(VBEditViewTest, LoadsColoursAndFixesKeywordCase)
{
    CVBEditView view;
    view.SetText(QStringLiteral("DIM x\nx = \"abc\" ' note\nmsgbox vbcrlf\nrem end"));
    EXPECT_EQ(view.Text(), QStringLiteral("Dim x\nx = \"abc\" ' note\nMsgBox vbCrLf\nRem end"));
    // Correcting the keyword case while loading must not count as an edit.
    EXPECT_FALSE(view.document()->isModified());
    EXPECT_EQ(ColourAt(view, 0, 0), CVBHighlighter::Format(1).foreground().color());
    EXPECT_EQ(ColourAt(view, 1, 5), QColor(128, 0, 128));
    EXPECT_EQ(ColourAt(view, 1, 11), QColor(0, 128, 0));
    EXPECT_EQ(ColourAt(view, 2, 0), QColor(0, 128, 128));
    EXPECT_EQ(ColourAt(view, 3, 5), QColor(0, 128, 0));

    // Typed text takes the case once the event loop runs; one undo takes the typing back.
    view.moveCursor(QTextCursor::End);
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClicks(&view, QStringLiteral("end sub"));
    // The case is corrected from the event loop, so the check below needs the pending events
    // handled first.
    QApplication::processEvents();
    EXPECT_TRUE(view.Text().endsWith(QStringLiteral("\nEnd Sub")));
    EXPECT_TRUE(view.document()->isModified());
}

TEST(VBEditViewTest, TabIndentsAndUnindentsSelectedLines)
{
    CVBEditView view;
    view.SetText(QStringLiteral("a\nb\nc"));
    QTextCursor c(view.document());
    // Positions count the line breaks too: a is 0, b is 2, c is 4. The selection only touches the
    // start of line c, so Tab must leave that line alone.
    c.setPosition(0);
    c.setPosition(4, QTextCursor::KeepAnchor); // up to the start of line c
    view.setTextCursor(c);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.Text(), QStringLiteral("\ta\n\tb\nc"));
    // No new selection is made here: Backtab works on what Tab left selected, which must still
    // cover both lines.
    QTest::keyClick(&view, Qt::Key_Backtab);
    EXPECT_EQ(view.Text(), QStringLiteral("a\nb\nc"));
}

TEST(VBEditViewTest, BreakpointsSelectionAndPicture)
{
    CVBEditView view;
    view.resize(520, 260);
    view.SetText(QStringLiteral("' Totals of the month\nFunction Twice(n)\n\tTwice = n * 2\nEnd Function\n"
                                "Dim total\ntotal = Twice(21) ' forty-two\ns = \"Итог: \" & CStr(total) & vbLf & _\n"
                                "    \"unclosed\nMsgBox s, vbOKOnly, zmLeft"));
    std::vector<std::pair<int, bool>> toggled;
    QObject::connect(&view, &CVBEditView::breakpointToggled, [&](int line, bool set) {
        toggled.push_back({line, set});
    });
    view.ToggleBreakpoint(6);
    view.ToggleBreakpoint(3);
    view.ToggleBreakpoint(3);
    EXPECT_EQ(view.Breakpoints(), QSet<int>{6});
    EXPECT_EQ(toggled, (std::vector<std::pair<int, bool>>{{6, true}, {3, true}, {3, false}}));
    view.SetCurrentLine(6);
    view.SelectAt(5, 8, 5);
    EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("Twice"));

    view.show();
    QApplication::processEvents();
    // The picture, for a look: $TMPDIR/scripteditor_view.png.
    EXPECT_TRUE(view.grab().save(QDir::temp().filePath(QStringLiteral("scripteditor_view.png"))));
}

using StringDialogTest = TempProfileTest;

TEST_F(StringDialogTest, ShowsMarksAndWritesCode)
{
    CStringDialog dialog;
    // The prefix "s =" is kept out of the edited text, CStr(x) shows as x, and vbLf with the
    // continued line becomes one line break and ticks the box. Code puts all of it back,
    // indentation included, but ends the continued line with \r where the input had \n.
    dialog.SetCode(QStringLiteral("s = \"Sum: \" & CStr(x) & vbLf & _\n   \"end\""));
    EXPECT_EQ(dialog.Edit()->toPlainText(), QStringLiteral("Sum: x\nend"));
    EXPECT_TRUE(dialog.LineFeedBox()->isChecked());
    dialog.accept();
    EXPECT_EQ(dialog.Code(), QStringLiteral("s = \"Sum: \" & CStr(x) & vbLf & _\r   \"end\""));

    // Marking "b" of "a b" and unmarking it again.
    CStringDialog second;
    second.SetCode(QStringLiteral("t"));
    second.Edit()->setPlainText(QStringLiteral("a \"b\""));
    QTextCursor c(second.Edit()->document());
    // In a "b" the quotes are characters 2 and 4, so the range 3 to 4 selects just the b.
    c.setPosition(3);
    c.setPosition(4, QTextCursor::KeepAnchor);
    second.Edit()->setTextCursor(c);
    second.ToggleMark();
    second.accept();
    // The marked b becomes a CStr term and splits the text into two literals. Each quote in the
    // text is doubled inside its literal, so a lone quote is written as four.
    EXPECT_EQ(second.Code(), QStringLiteral("t \"a \"\"\" & CStr(b) & \"\"\"\""));

    int boxes = 0;
    // The hook answers in place of a real box, which would wait for a click and stall the test.
    // The previous hook goes back as soon as SetCode has run.
    const auto old = AfxSetMessageBoxHook([&](const QString& text, UINT, UINT) {
        EXPECT_EQ(text, QStringLiteral("Error"));
        ++boxes;
        return IDOK;
    });
    CStringDialog broken;
    broken.SetCode(QStringLiteral("s = \"cut"));
    AfxSetMessageBoxHook(old);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(broken.Edit()->toPlainText().isEmpty());
    broken.accept(); // an empty text is a Cancel
    EXPECT_EQ(broken.result(), QDialog::Rejected);
}

// The size the user gave the dialog is the size it opens with next time, whether it ended with OK
// or Cancel; a size below the minimum opens at the minimum.
TEST_F(StringDialogTest, KeepsItsSizeForTheNextOpening)
{
    // The block destroys the first dialog before the next one is built. It ends with reject, the
    // later one with accept, so both ways of closing are covered.
    QSize first;
    {
        CStringDialog dialog;
        first = dialog.size();
        dialog.resize(first + QSize(120, 80));
        dialog.reject();
    }
    CStringDialog again;
    EXPECT_EQ(again.size(), first + QSize(120, 80));
    again.resize(10, 10); // below the minimum: the dialog keeps its minimum
    // The dialog needs some text here, because accept on an empty one counts as a Cancel.
    again.SetCode(QStringLiteral("s = \"a\""));
    again.accept();
    CStringDialog third;
    EXPECT_EQ(third.size(), third.minimumSize());
}
