// The grid item and its ranges as a script author meets them in a running dialog: the members'
// limits and errors, the range rules, and what the user's clicks and keys in the grid tell the
// script.
#include "dialogs/items/griditem.h"
#include "dialogs/tests/dialogtesting.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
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

TEST_F(GridScriptTest, MembersKeepTheirLimitsAndRefuseWhatIsOutOfRange)
{
    GridDialog d(
        QStringLiteral(
            "  Note \"new\", grd.Columns & \"/\" & grd.Rows & \"/\" & grd.Inherit & \"/\" & grd.DisplayRowNo & "
            "grd.DisplayGrid & grd.DisplayLeftHeader & grd.DisplayTopHeader & \"/\" & grd.Row & \"/\" & grd.Col\r\n"
            "  grd.FixColumns = 99\r\n  Note \"fix\", grd.FixColumns\r\n"
            "  grd.FixColumns = -3\r\n  Note \"fixlow\", grd.FixColumns\r\n"
            "  Note \"append\", grd.InsertRow() & \"/\" & grd.InsertRow(0) & \"/\" & grd.Rows\r\n"
            "  Note \"appendcol\", grd.InsertColumn() & \"/\" & grd.InsertColumn(3) & \"/\" & grd.Columns\r\n"
            "  grd.ColumnCaption(1) = \"Сумма к оплате\"\r\n"
            "  grd.ColumnWidth(2) = -7\r\n  Note \"w7\", grd.ColumnWidth(2)\r\n"
            "  grd.ColumnWidth(1) = -2\r\n  Note \"fitcaption\", (grd.ColumnWidth(1) > 50)\r\n"
            "  Err.Clear\r\n"
            "  x = grd.ColumnCaption(0)\r\n  Note \"cap0\", Err.Number\r\n  Err.Clear\r\n"
            "  x = grd.ColumnWidth(99)\r\n  Note \"width99\", Err.Number\r\n  Err.Clear\r\n"
            "  Set r = grd.Cell(13, 1)\r\n  Note \"cell13\", Err.Number\r\n  Err.Clear\r\n"
            "  Set r = grd.EntireRow(0)\r\n  Note \"row0\", Err.Number\r\n  Err.Clear\r\n"
            "  Set r = grd.EntireColumn(13)\r\n  Note \"col13\", Err.Number\r\n  Err.Clear\r\n"
            "  grd.SetPos 1, 0\r\n  Note \"setpos\", Err.Number\r\n  Err.Clear\r\n"
            "  grd.DeleteColumn 13\r\n  Note \"delcol\", Err.Number\r\n  Err.Clear\r\n"
            "  grd.Row = 3\r\n  Note \"readonly\", (Err.Number <> 0)\r\n  Err.Clear\r\n"
            "  Set r = grd.Cell(1, 1)\r\n"
            "  Note \"range\", r.TypeName & \"/\" & r.Parent.Name & \"/\" & (r.BackColor = &H80000005) & \"/\" & r.BackColor & \"/\" & r.ForeColor\r\n"
            "  r.Alignment = 3\r\n  Note \"align3\", Err.Number\r\n  Err.Clear\r\n"
            "  r.CellType = 9\r\n  Note \"type9\", Err.Number\r\n  Err.Clear\r\n"
            "  r.CellType = 0\r\n  Note \"type0\", Err.Number\r\n  Err.Clear\r\n"
            "  r.CellDataType = 4\r\n  Note \"vt4\", Err.Number\r\n  Err.Clear\r\n"
            "  r.BackColor = &H80000005\r\n  Note \"sysback\", r.BackColor\r\n"
            "  r.CustomBind = 5\r\n  Note \"custom\", r.CustomBind\r\n"
            "  Set old = grd.EntireColumn(1)\r\n  grd.Rows = grd.Rows + 2\r\n"
            "  old.CellType = 2\r\n  Note \"oldrange\", grd.Cell(grd.Rows - 2, 1).CellType & \"/\" & grd.Cell(grd.Rows, 1).CellType\r\n"
            "  grd.Cell(1, 2).CellType = 6\r\n"
            "  grd.Range(2, 1, 3, 1).CellDataType = 11\r\n"
            "  Note \"stopped\", Err.Number & \"/\" & grd.Cell(1, 2).CellDataType & \"/\" & grd.Cell(1, 3).CellDataType\r\n"
            "  Err.Clear\r\n"
            "  grd.Cell(1, 4).SetAttr 8, 3\r\n  grd.Cell(1, 4).ComboContents = \"a|b|c\"\r\n"
            "  grd.Cell(1, 4).Value = \"2\"\r\n  Note \"combo\", grd.Cell(1, 4).Value & \"/\" & TypeName(grd.Cell(1, 4).Value)\r\n"
            "  grd.Cell(1, 5).SetAttr 4\r\n  Note \"date\", TypeName(grd.Cell(1, 5).Value)\r\n"
            "  grd.Cell(1, 5).Value = \"abc\"\r\n  Note \"baddate\", Err.Number\r\n  Err.Clear\r\n"
            "  grd.Cell(1, 6).SetAttr 5\r\n  grd.Cell(1, 6).Value = 1\r\n  Note \"button\", Err.Number\r\n  Err.Clear\r\n"
            "  grd.Subrows = 9\r\n  Note \"subrows\", grd.Subrows\r\n"
            "  grd.EmptyString = \"Пусто\"\r\n  Note \"empty\", grd.EmptyString\r\n"),
        QString());
    playUser([&](QWidget* w) { GridDialog::clickOk(w); });
    EXPECT_EQ(d.doc->DoModal(), 1);
    const std::pair<const char*, const char16_t*> expected[] = {
        {"new", u"10/10/True/TrueTrueTrueTrue/0/0"},
        {"fix", u"9"},
        {"fixlow", u"0"},
        {"append", u"11/12/12"},
        {"appendcol", u"11/3/12"},
        {"w7", u"0"},
        {"fitcaption", u"True"},
        {"cap0", u"10000"},
        {"width99", u"10000"},
        {"cell13", u"10000"},
        {"row0", u"10000"},
        {"col13", u"10000"},
        {"setpos", u"10000"},
        {"delcol", u"10000"},
        {"readonly", u"True"},
        // The default colours read as the system's window and text colours.
        {"range", u"DlgGridRange/grd/False/16777215/0"},
        {"align3", u"10000"},
        {"type9", u"10000"},
        {"type0", u"10000"},
        {"vt4", u"10000"},
        {"sysback", u"16777215"}, // a system colour is stored as its colour
        {"custom", u"True"},
        {"oldrange", u"2/1"}, // a range keeps the rows of its making
        {"stopped", u"10609/11/0"}, // the check cell took it, the label refused it
        {"combo", u"2/Long"},
        {"date", u"Date"},
        {"baddate", u"10609"},
        {"button", u"10609"},
        {"subrows", u"5"},
        {"empty", u"Пусто"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(d.note(key), QString::fromUtf16(value)) << key;
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
}

// The user clicks a check cell, the button drawn in a button cell, opens a selector cell with
// Alt+Down, right-clicks, double-clicks (the script defers a move), types into a cell whose
// drop-down list the script fills and picks with Down, commits with Enter and scrolls down.
TEST_F(GridScriptTest, TheUsersClicksAndKeysReachTheScript)
{
    GridDialog d(QStringLiteral("  grd.Rows = 40\r\n  grd.Columns = 6\r\n"
                                "  grd.Cell(1, 1).CellType = 2\r\n"
                                "  grd.Cell(1, 2).CellType = 6\r\n"
                                "  grd.Cell(1, 3).CellType = 5\r\n"
                                "  grd.Cell(1, 4).CellType = 3\r\n"
                                "  grd.Cell(1, 5).CellType = 2\r\n  grd.Cell(1, 5).CustomBind = True\r\n"
                                "  grd.EntireColumn(6).CellType = 2\r\n"),
                 QStringLiteral(
                     "Sub Log2(text)\r\n  Log = Log & text & \";\"\r\nEnd Sub\r\n"
                     "Sub grd_OnCellClick(Row, Column)\r\n  Log2 \"click\" & Row & \",\" & Column\r\nEnd Sub\r\n"
                     "Sub grd_OnCellChanged(Row, Column)\r\n"
                     "  Log2 \"changed\" & Row & \",\" & Column & \"=\" & grd.Cell(Row, Column).Value\r\nEnd Sub\r\n"
                     "Sub grd_OnRClick\r\n  Log2 \"rclick\"\r\nEnd Sub\r\n"
                     "Sub grd_OnDblClick\r\n  Log2 \"dbl\" & grd.Row & \",\" & grd.Col\r\n  grd.DeferSetPos 3, 6\r\nEnd Sub\r\n"
                     "Sub grd_OnPosChanged\r\n  Log2 \"pos\" & grd.Row & \",\" & grd.Col\r\nEnd Sub\r\n"
                     "Sub grd_OnScroll(Dir, Pos)\r\n  Log2 \"scroll\" & Dir & \",\" & Pos\r\nEnd Sub\r\n"
                     "Sub grd_OnCustomBind(Command, Param, RetValue)\r\n"
                     "  Dim a(0, 2), i\r\n"
                     "  If Command = \"Size\" Then RetValue = \"200;100\"\r\n"
                     "  If Command = \"Columns\" Then RetValue = \"Код:50\"\r\n"
                     "  If Command = \"Data\" Then\r\n"
                     "    For i = 0 To 2\r\n      a(0, i) = Param & i\r\n    Next\r\n"
                     "    RetValue = a\r\n"
                     "  End If\r\n"
                     "End Sub\r\n"
                     "Sub cmdCancel_OnClick\r\n  Note \"check\", grd.Cell(1, 2).Value\r\nEnd Sub\r\n"));
    d.doc->m_size = QSize(420, 140);
    d.grid->m_rect = {5, 45, 410, 130};
    int listRows = -1;
    playUser([&](QWidget* w) {
        CDlgGridControl& g = d.grid->m_grid;
        QWidget* view = g.Viewport();
        QWidget* editor = g.Editor().widget();
        const auto at = [&](int col, int row) { return g.GetCellRect(QPoint(col, row)).center(); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(1, 0));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(2, 0));
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, editor->rect().center());
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(3, 0));
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at(0, 0));
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at(5, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return g.m_ptEdit == QPoint(5, 2); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(4, 0));
        // The keys go to the cell's editor, which keeps the focus while the list is shown
        // (the offscreen platform activates the list's window, a display does not).
        QTest::keyClicks(editor, QStringLiteral("x"));
        QTreeWidget* list = g.DropList();
        ASSERT_NE(list, nullptr);
        listRows = list->topLevelItemCount();
        // The offscreen platform activates the list's window (a display keeps the dialog active).
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::focusWidget() == editor || list->window()->isActiveWindow(); }));
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return g.DropList() == nullptr && g.m_ptEdit == QPoint(5, 0); }));
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }));
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(editor, Qt::Key_Down);
        QPushButton* cancel = nullptr;
        for (QPushButton* button : w->findChildren<QPushButton*>())
            if (button->text() == DialogString(IDS_BTN_CANCEL))
                cancel = button;
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        GridDialog::clickOk(w);
    });
    EXPECT_EQ(d.doc->DoModal(), 1);
    EXPECT_EQ(listRows, 3);
    const QString log = d.note("log");
    // The double click's script moves the current cell once the click is done.
    EXPECT_TRUE(log.startsWith(QStringLiteral("pos1,2;click1,2;pos1,3;click1,3;pos1,4;click1,4;rclick;"))
                && log.contains(QStringLiteral(";dbl"))
                && log.contains(QStringLiteral("pos3,6;pos1,5;changed1,5=x1;pos1,6;pos2,6;")))
        << log.toStdString();
    // Each new top row is told once.
    EXPECT_TRUE(log.contains(QStringLiteral("scroll1,2;")) && log.count(QStringLiteral("scroll1,2;")) == 1)
        << log.toStdString();
    EXPECT_EQ(d.note("check"), QStringLiteral("True"));
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
}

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

// What the user types into an editor cell is read by the cell's data type, as the cell takes the
// focus when the dialog opens; the script is told in every case.
TEST_F(GridScriptTest, TypedTextIsReadByTheCellsDataType)
{
    const struct {
        int dataType;
        const char16_t* typed;
        const char16_t* seen; // what OnCellChanged read: value / its type / shown text
    } cases[] = {
        {6, u"1,5", u"1,5/Currency/1.50"},
        {3, u"-5a", u"-5/Long/-5"}, // letters do not go into a number
        {7, u"99/99/9999", u"0:00:00/Date/"}, // no date: date 0, shown empty
        {8, u"Ivanov", u"Ivanov/String/Ivanov"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataType);
        messages.clear();
        GridDialog d(QStringLiteral("  grd.Cell(1, 1).SetAttr 2, %1\r\n").arg(c.dataType),
                     QStringLiteral("Sub grd_OnCellChanged(Row, Column)\r\n"
                                    "  Set r = grd.Cell(Row, Column)\r\n"
                                    "  Log = r.Value & \"/\" & TypeName(r.Value) & \"/\" & r.Parent.Name\r\n"
                                    "End Sub\r\n"));
        playUser([&](QWidget* w) {
            CDlgGridControl& g = d.grid->m_grid;
            QWidget* editor = g.Editor().widget();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }));
            QTest::keyClicks(editor, QString::fromUtf16(c.typed));
            QTest::keyClick(editor, Qt::Key_Return);
            GridDialog::clickOk(w);
        });
        EXPECT_EQ(d.doc->DoModal(), 1);
        const QString shown = d.grid->m_grid.GetCellText(QPoint(0, 0));
        const QString seen = QString::fromUtf16(c.seen);
        EXPECT_EQ(d.note("log"), seen.section(u'/', 0, 1) + QStringLiteral("/grd"));
        EXPECT_EQ(shown, seen.section(u'/', 2));
    }
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
}

} // namespace
