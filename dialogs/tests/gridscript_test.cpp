// The grid item and its ranges as a script author meets them in a running dialog.
#include "dialogs/items/griditem.h"
#include "dialogs/tests/dialogtesting.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

using GridScriptTest = DialogTest;

// A running dialog with the grid "grd" as its first item; `onLoad` runs in its OnLoad with
// Note(key, value) at hand, and `more` adds procedures. The user's part plays once the dialog
// is up and ends with OK.
struct GridDialog {
    CDialogDoc* doc = nullptr;
    CDlgGrid* grid = nullptr;
    GridDialog(const QString& onLoad, const QString& more)
    {
        doc = new CDialogDoc;
        doc->OnNewDocument();
        doc->m_size = QSize(260, 140);
        grid = static_cast<CDlgGrid*>(doc->InsertItem(kindGrid, {5, 45, 250, 130}));
        grid->m_strName = QStringLiteral("grd");
        doc->m_strScript = QStringLiteral("Dim Log\r\n"
                                          "Sub Note(k, v)\r\n  Dialog.Map.Add k, v\r\nEnd Sub\r\n"
                                          "Sub Dialog_OnLoad\r\n  On Error Resume Next\r\n")
                           + onLoad
                           + QStringLiteral("End Sub\r\n"
                                            "Sub cmdOk_OnClick\r\n  Note \"log\", Log\r\n  Unload vbOk\r\nEnd Sub\r\n")
                           + more;
    }
    ~GridDialog() { doc->ExternalRelease(); }
    QString note(const char* key) const { return mapText(doc->GetIDispatch(false), QString::fromLatin1(key)); }
    static void clickOk(QWidget* dialog)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                QTest::mouseClick(button, Qt::LeftButton);
    }
};

// A bound cell that cannot be written back (the grid has no name) or that its data source gives
// a value it refuses: the error is shown once, as the error box shows a failing window's
// message, and the dialog goes on; a refused value stops the recalculation there.
TEST_F(GridScriptTest, AWriteBackOrSourceTheCellRefusesIsShownAndTheDialogGoesOn)
{
    {
        GridDialog d(QStringLiteral("  grd.Cell(1, 1).SetAttr 2, 3\r\n  grd.Cell(1, 1).DataSource = \"\"\"abc\"\"\"\r\n"
                                    "  grd.Cell(1, 2).SetAttr 2, 3\r\n  grd.Cell(1, 2).DataSource = \"7\"\r\n"),
                     QString());
        playUser([&](QWidget* w) { GridDialog::clickOk(w); });
        EXPECT_EQ(d.doc->DoModal(), 1);
        EXPECT_EQ(messages, std::vector<QString>{DialogString(DLG_E_CELL_DATA_TYPE)});
        EXPECT_EQ(d.grid->m_grid.GetCellText(QPoint(1, 0)), QStringLiteral("0"));
    }
    messages.clear();
    GridDialog d(QString(), QStringLiteral("Dim Total\r\n"));
    d.grid->m_strName.clear();
    CDlgGridCell* cell = d.grid->m_grid.GetCell(0, 0);
    cell->SetType(gctEditor);
    cell->m_strDataSource = QStringLiteral("Total");
    playUser([&](QWidget* w) {
        QWidget* editor = d.grid->m_grid.Editor().widget();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }));
        QTest::keyClicks(editor, QStringLiteral("5"));
        GridDialog::clickOk(w); // the editor loses the focus: the cell is committed
    });
    EXPECT_EQ(d.doc->DoModal(), 1);
    EXPECT_EQ(messages, std::vector<QString>{DialogString(DLG_E_BIND_NEEDS_NAME)});
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
}

} // namespace
