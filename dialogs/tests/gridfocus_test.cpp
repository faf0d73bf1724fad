// A dialog whose first item is a grid: run alone or shown as a page of a sheet, the focus lands
// in the grid's first cell that can be edited once the script has typed the cells, and what the
// user types there reaches the script.
#include "dialogs/dialogmanager.h"
#include "dialogs/items/griditem.h"
#include "dialogs/propsheetrunner.h"
#include "dialogs/tests/dialogtesting.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

class GridFocusTest : public DialogTest {
protected:
    // A dialog named `caption` whose first item is the grid "grd" (OK and Cancel come after it).
    // Its OnLoad makes row 1, column 3 an editor: the cells before it stay labels, so the grid
    // has to look for it; so are row 1, column 4. The user's value is reported under "typed" and
    // the column in the map `map` (the dialog's own, or its sheet's).
    QString gridDialog(const QString& file, const QString& caption, const QString& map)
    {
        CDialogDoc* doc = newDialog();
        doc->m_strCaption = caption;
        CDialogItem* grid = doc->InsertItem(kindGrid, {5, 5, 120, 80});
        grid->m_strName = QStringLiteral("grd");
        doc->SetTabPosition(grid, 0);
        doc->m_strScript =
            QStringLiteral("Sub Dialog_OnLoad\r\n"
                           "  grd.Cell(1, 3).CellType = 2\r\n"
                           "  grd.Cell(1, 4).CellType = 2\r\n"
                           "End Sub\r\n"
                           "Sub cmdCancel_OnClick\r\n"
                           "  Unload vbCancel\r\n"
                           "End Sub\r\n"
                           "Sub grd_OnCellChanged(Row, Column)\r\n"
                           "  %1.Add \"typed\" & Column, Row & \",\" & Column & \"=\" & grd.Cell(Row, Column).Value\r\n"
                           "End Sub\r\n")
                .arg(map);
        const QString name = path(file);
        EXPECT_TRUE(doc->OnSaveDocument(name));
        doc->ExternalRelease();
        return name;
    }

    // The grid item whose window holds the focus, or null.
    static CDlgGrid* focusedGrid()
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto* grid = dynamic_cast<CDlgGrid*>(CDialogItem::FromWidget(w)))
                return grid;
        return nullptr;
    }

    // Waits for the focus to reach a grid's editor, shown on the current cell; then the user
    // types into that cell and presses Enter. Answers the grid's current row and column as
    // "row,col".
    static QString typeIntoFocusedGrid(const QString& text)
    {
        const auto editorOf = [](CDlgGrid* grid) { return grid ? grid->m_grid.Editor().widget() : nullptr; };
        const bool editing = QTest::qWaitFor([&] {
            QWidget* editor = editorOf(focusedGrid());
            return editor && QApplication::focusWidget() == editor && editor->isVisible();
        });
        if (!editing)
            return QStringLiteral("no grid's editor is shown with the focus");
        CDlgGrid* grid = focusedGrid();
        QWidget* editor = editorOf(grid);
        const QString where = QStringLiteral("%1,%2").arg(grid->GetRow()).arg(grid->GetCol());
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return where;
    }
};

TEST_F(GridFocusTest, TheRunnerGivesTheFocusToTheGridsFirstEditableCell)
{
    const QString file = gridDialog(QStringLiteral("grid.zdg"), QStringLiteral("Таблица"), QStringLiteral("Dialog.Map"));
    IDispatch* dialog = extGetDialogManager()->CreateDialogWithParams(file, FORM_PARAMS_INFO());
    ASSERT_NE(dialog, nullptr);
    QString where;
    playUser([&](QWidget*) {
        where = typeIntoFocusedGrid(QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    COleDispatchDriver d(dialog, false);
    LONG result = 0;
    d.InvokeHelper(15, DISPATCH_METHOD, VT_I4, &result, reinterpret_cast<const BYTE*>(VTS_NONE));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(where, QStringLiteral("1,3"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("typed3")), QStringLiteral("1,3=7"));
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
    dialog->Release();
}

// The sheet opens on another page; the user turns to the grid's page: the focus is in the grid.
// The user types, turns to the other page and back: the focus is in the grid again, on the cell
// that Enter moved to.
TEST_F(GridFocusTest, APageWhoseFirstItemIsAGridGivesItTheFocusWhenTheUserTurnsToIt)
{
    IDispatch* dispatch = extGetDialogManager()->CreatePropertySheet();
    ASSERT_NE(dispatch, nullptr);
    auto* sheet = static_cast<CDlgPropertySheet*>(CAutomationObject::FromIDispatch(dispatch));
    ASSERT_NE(sheet, nullptr);
    CDialogDoc* other = newDialog();
    other->m_strCaption = QStringLiteral("Общие");
    ASSERT_TRUE(other->OnSaveDocument(path(QStringLiteral("other.zdg"))));
    other->ExternalRelease();
    ASSERT_TRUE(sheet->AddPage(path(QStringLiteral("other.zdg"))));
    ASSERT_TRUE(
        sheet->AddPage(gridDialog(QStringLiteral("grid.zdg"), QStringLiteral("Таблица"), QStringLiteral("Parent.Map"))));
    QString first, back;
    playUser([&](QWidget* w) {
        auto* tabs = w->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        first = typeIntoFocusedGrid(QStringLiteral("42"));
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
        ASSERT_TRUE(QTest::qWaitFor([] { return focusedGrid() == nullptr; }));
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        back = typeIntoFocusedGrid(QStringLiteral("5"));
        sheet->m_pRunningSheet->PressButton(IDCANCEL);
    });
    EXPECT_EQ(sheet->DoModal(), 2);
    EXPECT_EQ(first, QStringLiteral("1,3"));
    EXPECT_EQ(back, QStringLiteral("1,4"));
    // The sheet's Map (DISPID 7) holds what the page's script saw.
    COleDispatchDriver d(dispatch, false);
    IDispatch* map = nullptr;
    d.InvokeHelper(7, DISPATCH_PROPERTYGET, VT_DISPATCH, &map, reinterpret_cast<const BYTE*>(VTS_NONE));
    ASSERT_NE(map, nullptr);
    COleDispatchDriver m(map, true);
    for (const auto& [key, expected] : {std::pair{u"typed3", u"1,3=42"}, std::pair{u"typed4", u"1,4=5"}}) {
        VARIANT value;
        static const BYTE keyType[] = VTS_BSTR;
        m.InvokeHelper(0, DISPATCH_PROPERTYGET, VT_VARIANT, &value, keyType, key);
        COleVariant typed;
        typed.Attach(value);
        EXPECT_EQ(vbs::toStr(typed), QString::fromUtf16(expected));
    }
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
    dispatch->Release();
}

} // namespace
