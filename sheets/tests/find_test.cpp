// Find and replace in cells: the search order with wrap-around, case, what is replaced, and the
// one modeless dialog the commands open.
#include "sheets/sheetfind.h"
#include "platform/core/context.h"
#include "platform/ui/tests/testlibs.h"
#include "sheets/tests/sheetfixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {

struct Search {
    QPoint start;
    const char16_t* text;
    bool matchCase;
    bool down;
    bool found;
    QPoint at;
};

// The dialogs' templates for one test; the dialog is closed whatever the test's outcome.
struct DialogGuard {
    DialogGuard() { EXPECT_TRUE(LoadTestLibraries()); }
    ~DialogGuard()
    {
        CSheetFind::Instance().DestroyDialog();
        CResources::UnloadLibraries();
    }
};

} // namespace

TEST_F(SheetTest, SearchesStepThroughTheDataAndWrapAround)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    EXPECT_FALSE([&] {
        QPoint p(0, 0);
        return CSheetFind::Search(*page, p, QStringLiteral("a"), false, true);
    }());
    page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("abc"));
    page->GetCellGrow(QPoint(1, 0))->SetText(QStringLiteral("xABCx"));
    page->GetCellGrow(QPoint(2, 1))->SetText(QStringLiteral("zzz"));
    page->GetCellGrow(QPoint(1, 2))->SetText(QStringLiteral("1234,5")); // shows 1 234.50
    const Search cases[] = {
        {{0, 0}, u"abc", false, true, true, {1, 0}},
        {{0, 0}, u"abc", true, true, false, {}}, // only the start matches: never a hit
        {{2, 2}, u"abc", true, true, true, {0, 0}}, // forward from the last cell wraps
        {{0, 0}, u"zzz", false, false, true, {2, 1}}, // backward from the first cell wraps
        {{2, 1}, u"zzz", false, true, false, {}},
        {{1, 0}, u"234.5", false, true, true, {1, 2}}, // the display text is searched
        {{10, 10}, u"zzz", false, true, true, {2, 1}}, // a start beyond the data
        {{10, 10}, u"nowhere", false, false, false, {}},
    };
    for (const Search& c : cases) {
        QPoint p = c.start;
        const bool found = CSheetFind::Search(*page, p, QString::fromUtf16(c.text), c.matchCase, c.down);
        EXPECT_EQ(found, c.found) << QString::fromUtf16(c.text).toStdString() << " from " << c.start.x() << ","
                                  << c.start.y();
        if (c.found) {
            EXPECT_EQ(p, c.at) << QString::fromUtf16(c.text).toStdString();
        }
    }
}

TEST_F(SheetTest, ReplacingChangesTheFirstOccurrenceOfTextCellsOnlyInEditMode)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("aa"));
    page->GetCellGrow(QPoint(1, 0))->SetText(QStringLiteral("12"));
    page->GetCellGrow(QPoint(2, 0))->SetEditText(QStringLiteral("=\"a\""), nullptr);
    page->GetCellGrow(QPoint(2, 0))->m_value = COleVariant(QStringLiteral("a"));
    page->GetCellGrow(QPoint(0, 1))->SetText(QStringLiteral("xAx"));

    CSheetFind& find = CSheetFind::Instance();
    find.m_strFind = QStringLiteral("a");
    find.m_strReplace = QStringLiteral("b");
    find.m_bMatchCase = true;
    find.ReplaceAll(m_doc); // a running book is not changed
    EXPECT_EQ(page->GetCell(0, 0)->GetText(), QStringLiteral("aa"));

    m_doc->RunCommand(ID_SHEET_ENTER_EDIT);
    find.ReplaceAll(m_doc);
    EXPECT_EQ(page->GetCell(0, 0)->GetText(), QStringLiteral("ba"));
    EXPECT_EQ(page->GetCell(2, 0)->GetText(), QStringLiteral("a")); // formulas are found, never replaced
    EXPECT_EQ(page->GetCell(0, 1)->GetText(), QStringLiteral("xAx")); // case mattered
    find.m_bMatchCase = false;
    find.m_strFind = QStringLiteral("1");
    find.m_strReplace = QStringLiteral("5");
    find.m_current = QPoint(1, 0);
    find.Replace(m_doc);
    EXPECT_EQ(page->GetCell(1, 0)->m_value.vt, VT_I4); // parsed again as typed input
    EXPECT_EQ(page->GetCell(1, 0)->m_value.lVal, 52);
    find.m_bMatchCase = false;
}

TEST_F(SheetTest, TheFindCommandsShareOneDialogAndMoveTheCurrentCell)
{
    DialogGuard guard;
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    page->GetCellGrow(QPoint(3, 4))->SetText(QStringLiteral("Итого"));
    CSheetFind& find = CSheetFind::Instance();
    find.m_strFind.clear();

    // Repeating with nothing remembered opens the find dialog.
    m_doc->OnCmdMsg(ID_EDIT_REPEAT, CN_COMMAND, nullptr);
    CSheetFindDialog* dialog = find.Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(find.IsDialogOpen());
    CSheetFindDialog* base = dialog;
    ASSERT_NE(base->GetDlgItemWidget(1056), nullptr); // the find dialog has a direction
    EXPECT_FALSE(base->GetDlgItemWidget(1040)->isVisibleTo(base->m_hWnd)); // no whole words
    m_doc->OnCmdMsg(ID_EDIT_FIND, CN_COMMAND, nullptr);
    EXPECT_EQ(find.Dialog(), dialog); // the same kind is only brought forward

    qobject_cast<QLineEdit*>(base->GetDlgItemWidget(1152))->setText(QStringLiteral("итог"));
    QTest::mouseClick(qobject_cast<QAbstractButton*>(base->GetDlgItemWidget(IDOK)), Qt::LeftButton);
    EXPECT_EQ(find.m_strFind, QStringLiteral("итог"));
    EXPECT_EQ(QPoint(page->m_nCurColumn, page->m_nCurRow), QPoint(3, 4));
    // The only hit is now where the search starts: not found, said once.
    m_messages.clear();
    m_doc->OnCmdMsg(ID_EDIT_REPEAT, CN_COMMAND, nullptr);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Текст не найден.")});
    EXPECT_EQ(QPoint(page->m_nCurColumn, page->m_nCurRow), QPoint(3, 4));

    // The replace dialog takes the find dialog's place; a closing book closes it.
    m_doc->OnCmdMsg(ID_EDIT_REPLACE, CN_COMMAND, nullptr);
    EXPECT_NE(find.Dialog(), nullptr);
    EXPECT_TRUE(find.IsDialogOpen());
    EXPECT_NE(find.Dialog()->GetDlgItemWidget(1153), nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(find.Dialog()->GetDlgItemWidget(1152))->text(), QStringLiteral("итог"));
    m_doc->CanCloseFrame();
    EXPECT_FALSE(find.IsDialogOpen());
}

// The remembered search is the context's: a second context starts with none, and the first keeps
// its own through the second's life and end.
TEST(SheetFindContexts, EachContextRemembersItsOwnSearch)
{
    ScopedContext first;
    CSheetFind& remembered = CSheetFind::Instance();
    remembered.m_strFind = QStringLiteral("Итого");
    remembered.m_bMatchCase = true;
    remembered.m_bDown = false;
    {
        ScopedContext second;
        const CSheetFind& fresh = CSheetFind::Instance();
        EXPECT_NE(&fresh, &remembered);
        EXPECT_TRUE(fresh.m_strFind.isEmpty());
        EXPECT_FALSE(fresh.m_bMatchCase);
        EXPECT_TRUE(fresh.m_bDown);
        EXPECT_FALSE(fresh.IsDialogOpen());
        CSheetFind::Instance().m_strFind = QStringLiteral("другое");
    }
    EXPECT_EQ(&CSheetFind::Instance(), &remembered);
    EXPECT_EQ(remembered.m_strFind, QStringLiteral("Итого"));
    EXPECT_TRUE(remembered.m_bMatchCase);
    EXPECT_FALSE(remembered.m_bDown);
}
