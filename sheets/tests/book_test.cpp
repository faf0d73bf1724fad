// Books driven by their own script: cells, values, formulas and rows made through the book, sheet
// and range objects, the members' argument errors, and the book's events.
#include "sheets/range.h"
#include "sheets/sheetprint.h"
#include "sheets/tests/sheetfixture.h"

#include "platform/script/value.h"

namespace {

// Runs script statements against a fresh book in each test and checks the outcome both through
// script expressions and on the page's own cells. The two sides count differently: a script's Cell
// takes row then column from 1, its Range takes column, row, column, row from 1, and the page's
// GetCell takes column then row from 0. Statements within a test build on what earlier ones left
// in the book, so their order matters. Errors expected from a statement are read as numbers, while
// m_errors gathers those that were reported.
const char kBuilder[] = R"vb(
Dim Log
Sub Build()
  Dim s
  Set s = ShtBook.ActiveSheet
  s.Cell(1, 1).Value = 10
  s.Cell(1, 2).Value = 2.5
  s.Cell(2, 1).Formula = "=A1*B1"
  s.Cell(3, 1).Formula = "=SUM(A1:B2)"
  s.Cell(4, 1).Formula = "=A1/0"
  s.Cell(5, 1).Formula = "=Data!B2 & ""!"""
  s.Cell(6, 1).Formula = "=Mid(""a"", 0)"
  Dim d
  Set d = ShtBook.AddSheet("Data")
  d.Cell(2, 2).Value = "tail"
End Sub
Sub ShtBook_BeforeRecalc(Cancel)
  Log = Log & "before;"
  Cancel = (ShtBook.PeriodText = "stop")
End Sub
Sub ShtBook_AfterRecalc()
  Log = Log & "after;"
End Sub
Sub Sheet1_OnActivate()
  Log = Log & "activate Sheet1;"
End Sub
)vb";

} // namespace

// Follows one book through building, recalculating, a row insert, a sum and a refused
// recalculation. The later steps reuse the cells and the log of the earlier ones.
TEST_F(SheetTest, AScriptBuildsABookWhoseFormulasRecalculate)
{
    NewBook(QString::fromLatin1(kBuilder));
    // Starting the book activates its sheet first and then recalculates once. PeriodText is not
    // "stop" yet, so the handler leaves Cancel False and AfterRecalc follows.
    EXPECT_EQ(Text(QStringLiteral("Log")), QStringLiteral("activate Sheet1;before;after;"));
    ASSERT_TRUE(Run(QStringLiteral("Log = \"\"\nBuild\nShtBook.Recalc")));
    // Build adds a sheet and writes formulas without firing any of the logged events; the single
    // pair comes from the explicit Recalc.
    EXPECT_EQ(Text(QStringLiteral("Log")), QStringLiteral("before;after;"));
    // One pass, row by row: A3 sees the new value of A2.
    const CSheetPage* page = m_doc->GetCurrentPage();
    // GetCell(0, 1) is the script's Cell(2, 1), or A2: 10 * 2.5 = 25.
    EXPECT_EQ(page->GetCell(0, 1)->GetText(), QStringLiteral("25.00"));
    // A1, B1 and the fresh A2 add up to 10 + 2.5 + 25 = 37.5; B2 has no value to add. With the old
    // A2 the sum would be 12.5.
    EXPECT_EQ(page->GetCell(0, 2)->GetText(), QStringLiteral("37.50"));
    EXPECT_EQ(page->GetCell(0, 3)->GetText(), QStringLiteral("#DIV/0!"));
    // Build writes this formula before it adds the sheet Data, so the sheet's name has to be found
    // when the formula is calculated.
    EXPECT_EQ(page->GetCell(0, 4)->GetText(), QStringLiteral("tail!"));
    // Mid counts characters from 1, so a start of 0 fails. Such a failure has its own text, apart
    // from that of a division by zero.
    EXPECT_EQ(page->GetCell(0, 5)->GetText(), QStringLiteral("#ERR!"));
    // An inserted first row moves the cells down; formula texts keep their references.
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.InsertRow 1")));
    // The inserted row starts without cells, so a lookup there gives null rather than an empty
    // cell.
    EXPECT_EQ(page->GetCell(0, 0), nullptr);
    // The formula was in row 3 and is now in row 4, still naming A1:B2.
    EXPECT_EQ(Text(QStringLiteral("ShtBook.Sheet(1).Cell(4, 1).Formula")), QStringLiteral("=SUM(A1:B2)"));
    // Formulas that fail show it in their cells and do not count as script errors.
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

    // Sums are money over the rectangle; text is skipped.
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(1, 1, 2, 3).Clear\nSheet1.Cell(1, 1).Value = 10\n"
                                   "Sheet1.Cell(2, 1).Value = \"x\"\nSheet1.Cell(3, 1).Formula = \"=SUM(A1:A2)+A1\"\n"
                                   "ShtBook.Recalc")));
    // SUM(A1:A2) skips the text "x" and gives 10 as currency; adding A1 makes 20 and keeps the
    // currency type.
    EXPECT_EQ(Eval(QStringLiteral("Sheet1.Cell(3, 1).Value")).vt, VT_CY);
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Cell(3, 1).Value")), QStringLiteral("20"));

    // A cancelled recalculation leaves the values and skips AfterRecalc; a locked one fires nothing.
    ASSERT_TRUE(
        Run(QStringLiteral("Log = \"\"\nShtBook.PeriodText = \"stop\"\nSheet1.Cell(1, 1).Value = 1\nShtBook.Recalc")));
    // A1 is now 1, so a recalculation that ran would have left 2 in A3. The 20 shows that the
    // formula was not calculated.
    EXPECT_EQ(Text(QStringLiteral("Log & Sheet1.Cell(3, 1).Value")), QStringLiteral("before;20"));
    ASSERT_TRUE(Run(QStringLiteral("Log = \"\"\nShtBook.LockRecalc = True\nShtBook.Recalc")));
    // PeriodText is still "stop", but a locked book does not even ask BeforeRecalc, so the log
    // stays empty.
    EXPECT_EQ(Text(QStringLiteral("Log")), QString());
}

// With PreTranslate on, each formula goes to OnTranslate before the book evaluates it. A handler
// that sets Skip supplies the value itself through Result; otherwise the book calculates as usual.
TEST_F(SheetTest, FormulasOfferedToTheScriptFirst)
{
    NewBook(QStringLiteral("Sub ShtBook_OnTranslate(Formula, Result, Skip)\n"
                           "  If Formula = \"=own\" Then Result = \"mine\": Skip = True\n"
                           "End Sub\n"));
    ASSERT_TRUE(Run(QStringLiteral("ShtBook.PreTranslate = True\nSheet1.Cell(1, 1).Formula = \"=own\"\n"
                                   "Sheet1.Cell(1, 2).Formula = \"=2*3\"\nShtBook.Recalc")));
    // The first cell takes the handler's "mine"; the handler leaves "=2*3" alone, so the book
    // makes it 6.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Cell(1, 1).Value & Sheet1.Cell(1, 2).Value")), QStringLiteral("mine6"));
    EXPECT_EQ(Text(QStringLiteral("ShtBook.CalcFormula(\"=1+2\")")), QStringLiteral("3"));
    // A broken formula comes back as the error text and raises nothing in the calling script.
    EXPECT_EQ(Text(QStringLiteral("ShtBook.CalcFormula(\"=1+\")")), QStringLiteral("#ERR!"));
    EXPECT_EQ(Text(QStringLiteral("ShtBook.CalcFormula(\"=A0\")")), QStringLiteral("#ERR!")); // row -1 is refused
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// Runs a table of statements against one book and compares the error number of each. It pins both
// sides of several limits, so a changed limit shows up here.
TEST_F(SheetTest, BookMembersCheckTheirArguments)
{
    NewBook();
    // Zero means that the statement must succeed. The new book has one sheet, Sheet1, which is why
    // Sheet(2) is out of range, RemoveSheet 1 would take the last page, and "sheet1" is a name
    // already in use, whatever its case. The succeeding cases stand last because one of them
    // changes the sheet's size for whatever follows.
    const struct {
        const char* statement;
        long error;
    } cases[] = {
        {"Set x = ShtBook.Sheet(0)", 10000},
        {"Set x = ShtBook.Sheet(2)", 10000},
        {"Set x = ShtBook.Sheet(\"nothing\")", 10203},
        {"ShtBook.RemoveSheet 1", 10000},
        {"ShtBook.AddSheet \"sheet1\"", 10000},
        {"x = ShtBook.StdBackColor(0)", 10000},
        {"x = ShtBook.StdBackColor(5)", 10000},
        {"ShtBook.ExecProc \"NoSuchSub\"", 10206},
        {"x = ShtBook.C_V_(-1, 0)", 10000},
        {"Set x = Sheet1.Cell(0, 1)", 10000},
        {"Set x = Sheet1.Range(1, 0, 2, 2)", 10000},
        {"Set x = Sheet1.EntireRow(101)", 10000},
        {"Sheet1.Rows = 0", 10000},
        {"Sheet1.Columns = 16385", 10000},
        {"Sheet1.DeleteRow 0", 10000},
        {"Sheet1.Name = \"Other\"", 10201}, // only in edit mode
        {"Sheet1.Cell(1, 1).Alignment = 3", 10000},
        {"Sheet1.Cell(1, 1).DataType = 2", 10000},
        {"Sheet1.Cell(1, 1).SetPrecision 9", 10000},
        {"Sheet1.Range(1, 1, 128, 1).MergeCells = True", 10000},
        {"Sheet1.Cell(1, 1).BackColor = &H7F000000", 10000},
        {"Set x = Sheet1.Cell(70000, 1)", 0},
        {"Sheet1.Columns = 16384", 0},
        {"Set x = ShtBook.Sheet(\"SHEET1\")", 0},
        {"x = ShtBook.StdBackColor(4)", 0},
    };
    ASSERT_TRUE(Run(QStringLiteral("Dim x")));
    // The statement is printed with a mismatch, since the cases share this one check.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromLatin1(c.statement)), c.error) << c.statement;
    // Indexes 1 to 4 are accepted, 0 and 5 refused. The colour arrives as a decimal number, so
    // 0xFFFFE0 is compared as "16777184".
    EXPECT_EQ(Text(QStringLiteral("ShtBook.StdBackColor(4)")), QString::number(0xFFFFE0));
}

// Takes pages through adding, naming, removing and activating, then checks how a procedure is
// called by name and when a running book may become modified.
TEST_F(SheetTest, PagesAddRemoveAndNameThemselves)
{
    NewBook(QStringLiteral("Sub Hello(x)\n  ShtBook.PeriodText = \"hello \" & x\nEnd Sub\n"));
    // Without a name the second page of the book is called Sheet2.
    EXPECT_EQ(Text(QStringLiteral("ShtBook.AddSheet().Name")), QStringLiteral("Sheet2"));
    ASSERT_TRUE(Run(QStringLiteral("ShtBook.AddSheet(\"Data\").Caption = \"Данные\"")));
    // The joined text reads as 3 sheets, index 3 and the caption. Looking up "data" finds the page
    // named Data, so case does not matter.
    EXPECT_EQ(Text(QStringLiteral("ShtBook.SheetCount & ShtBook.Sheet(3).Index & ShtBook.Sheet(\"data\").Caption")),
              QStringLiteral("33Данные"));
    // A range on a removed page refuses its members; the page object itself lives on.
    ASSERT_TRUE(Run(QStringLiteral("Dim kept, cell\nSet kept = ShtBook.Sheet(3)\nSet cell = kept.Cell(1, 1)\n"
                                   "ShtBook.RemoveSheet \"Data\"")));
    // The cell object was taken while its page was in the book; once the page is removed, using it
    // is the argument error.
    EXPECT_EQ(ErrorOf(QStringLiteral("cell.Value = 1")), 10000);
    // Reads as the name Data followed by a count of 2: the removed page still answers, though the
    // book no longer counts it.
    EXPECT_EQ(Text(QStringLiteral("kept.Name & ShtBook.SheetCount")), QStringLiteral("Data2"));
    // The current page stays within the book after the last page goes.
    ASSERT_TRUE(Run(QStringLiteral("ShtBook.Sheet(2).Activate\nShtBook.RemoveSheet 2")));
    // Sheet2 was both the active and the last page, so the active index has to move back to
    // Sheet1.
    EXPECT_EQ(Text(QStringLiteral("ShtBook.ActiveSheet.Name")), QStringLiteral("Sheet1"));
    // Adding at the end after Sheet1 and Sheet3 names the new page Sheet4.
    m_doc->GetCurrentPage()->m_strName = QStringLiteral("Sheet1");
    m_doc->AddPage(-1, QString())->m_strName = QStringLiteral("Sheet3");
    // The book has two pages here, so a name made from the count alone would be Sheet3, which is
    // taken.
    EXPECT_EQ(m_doc->AddPage(-1, QString())->m_strName, QStringLiteral("Sheet4"));
    // What follows the procedure's name is passed on as its arguments.
    ASSERT_TRUE(Run(QStringLiteral("ShtBook.ExecProc \"Hello\", 5")));
    EXPECT_EQ(m_doc->m_strPeriodText, QStringLiteral("hello 5"));
    // In run mode the book is not made modified unless the script enabled it.
    m_doc->SetModified(true);
    // The call is made without effect rather than refused with an error.
    EXPECT_FALSE(m_doc->IsModified());
    // After EnableButtons 4 the same request takes hold.
    ASSERT_TRUE(Run(QStringLiteral("ShtBook.EnableButtons 4\nShtBook.Modified = True")));
    EXPECT_TRUE(m_doc->IsModified());
}

// Covers row inserts, print titles, scrolling past fixed rows, trimming the sheet and the
// selection. The sheet shrinks on the way, so the later numbers depend on the earlier statements.
TEST_F(SheetTest, SheetMembers)
{
    NewBook();
    // Without a row the insert goes to the end. InsertRow answers from 0, so the row added to a
    // sheet of 100 is 100.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.InsertRow()")), QStringLiteral("100"));
    // InsertRow2 answers from 1: the sheet has 101 rows by now, and the new one is the 102nd.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.InsertRow2()")), QStringLiteral("102"));
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Rows")), QStringLiteral("102"));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(1, 1, 2, 2).MergeCells = True\nSheet1.InsertRow 1")));
    // The cell looked at was A1, the corner of the merged block, before the insert moved it to the
    // second row.
    EXPECT_EQ(m_doc->GetCurrentPage()->GetCell(0, 1)->m_wMerge, 0); // unmerged before the insert
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.SetPrintTitleRows 0, 2\nSheet1.FixRows = 2\nSheet1.VScroll = 1")));
    const CSheetPage* page = m_doc->GetCurrentPage();
    EXPECT_EQ(page->m_rcPrintTitles.top(), 0);
    // The print titles cover rows 0 and 1; top plus height is the first row past them.
    EXPECT_EQ(page->m_rcPrintTitles.top() + page->m_rcPrintTitles.height(), 2);
    // Two fixed rows make row 3 the first that can scroll, so asking for 1 gives 3. No column is
    // fixed, so HScroll stays at 1.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.VScroll & \" \" & Sheet1.HScroll")), QStringLiteral("3 1"));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Rows = 5\nSheet1.Cell(4, 2).Value = 1\nSheet1.SetRealSize")));
    // SetRealSize cuts the sheet back to its last cell in use, here row 4, column 2.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Rows & \"x\" & Sheet1.Columns")), QStringLiteral("4x2"));
    // Whole rows and columns, and the selection.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.EntireRow(2).Width & \" \" & Sheet1.EntireColumn(2).Height")),
              QStringLiteral("2 4"));
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(2, 2, 3, 4).Select")));
    // Range takes column before row, so 2, 2, 3, 4 is columns 2 to 3 and rows 2 to 4: left 2, top
    // 2, width 2, height 3.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Selection.Left & Sheet1.Selection.Top & Sheet1.Selection.Width & "
                                  "Sheet1.Selection.Height")),
              QStringLiteral("2223"));
}

// Covers what a range writes, what it answers for cells that do not exist, and how formats,
// borders and fonts spread over its cells. The array written first leaves the values that the
// table of reads relies on.
TEST_F(SheetTest, RangeMembers)
{
    NewBook();
    // Arrays run past the range: one dimension along the row, two with the first along the columns.
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Cell(1, 1).Value = Array(1, \"b\", 3)\n"
                                   "Dim a(3, 2)\n"
                                   "a(1, 1) = 11: a(2, 1) = 21: a(3, 1) = 31: a(1, 2) = 12: a(3, 2) = 32\n"
                                   "Sheet1.Cell(2, 2).Value = a")));
    const CSheetPage* page = m_doc->GetCurrentPage();
    // The target is a single cell, yet the array's later elements fill the cells to its right.
    EXPECT_EQ(page->GetCell(1, 0)->GetText(), QStringLiteral("b"));
    EXPECT_EQ(page->GetCell(2, 0)->GetText(), QStringLiteral("3"));
    // Dim a(3, 2) has lower bounds 0: element (i, j) lands at column 1 + i, row 1 + j.
    EXPECT_EQ(page->GetCell(2, 2)->GetText(), QStringLiteral("11"));
    EXPECT_EQ(page->GetCell(4, 2)->GetText(), QStringLiteral("31"));
    EXPECT_EQ(page->GetCell(2, 3)->GetText(), QStringLiteral("12"));

    // Cell(50, 50) was never written, so its answers are the defaults for a missing cell. DataType
    // is the variant type: 8, a string, where there is no cell, and 2, a short integer, for the 1
    // taken from the array.
    const struct {
        const char* expression;
        const char* value;
    } reads[] = {
        {"Sheet1.Range(1, 1, 3, 3).Width & Sheet1.Range(1, 1, 3, 3).Height", "33"},
        {"Sheet1.Range(3, 3, 1, 1).Left & Sheet1.Range(3, 3, 1, 1).Top & Sheet1.Range(3, 3, 1, 1).Width", "221"},
        {"Sheet1.Cell(50, 50).BackColor", "16777215"}, // no cell: the window colour
        {"Sheet1.Cell(1, 1).BackColor", "-1"}, // a cell without fill
        {"Sheet1.Cell(50, 50).DataType", "8"},
        {"Sheet1.Cell(1, 1).DataType", "2"},
        {"Sheet1.Cell(50, 50).Alignment", "0"},
        {"Sheet1.Cell(1, 1).IsFormula", "False"},
    };
    for (const auto& r : reads)
        EXPECT_EQ(Text(QString::fromLatin1(r.expression)), QString::fromLatin1(r.value)) << r.expression;

    // The first range is columns 1 to 2 and rows 5 to 6, so the checks below look at both Cell(5,
    // 1) and Cell(6, 2) to see that the whole range was reached.
    ASSERT_TRUE(Run(QStringLiteral("With Sheet1.Range(1, 5, 2, 6)\n"
                                   "  .VAlignment = 1: .Alignment = 2: .BackColor = &HFF: .ToolTip = \"tip\": .CellParam = 7\n"
                                   "  .ColumnWidth = 100: .RowHeight = -5: .HLink = True: .Value = 1.23456\n"
                                   "  .SetNumFormat 3, False, \",\"\n"
                                   "End With\n"
                                   "Sheet1.Cell(7, 1).Value = \"text\"\n"
                                   "Sheet1.Range(1, 7, 1, 8).SetNumFormat 5\n"
                                   "Sheet1.Range(1, 9, 2, 10).MergeCells = True\n"
                                   "Sheet1.Range(1, 11, 127, 11).MergeCells = True\n"
                                   "Sheet1.Cell(12, 1).Value = \"2026-12-25\"\n"
                                   "Sheet1.Cell(12, 1).DataType = 7\n"
                                   "Sheet1.Range(1, 13, 2, 13).SetBorder 15, 3, &HFF0000")));
    // Two answers side by side: vertical alignment 1 from the first cell and alignment 2 from the
    // last.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Cell(5, 1).VAlignment & Sheet1.Cell(6, 2).Alignment")), QStringLiteral("12"));
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Cell(6, 2).BackColor & Sheet1.Cell(6, 2).ToolTip & Sheet1.Cell(6, 2).CellParam")),
              QStringLiteral("255tip7"));
    // A row height of -5 is stored as 0, without an error.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Cell(1, 2).ColumnWidth & \" \" & Sheet1.Cell(5, 1).RowHeight")),
              QStringLiteral("100 0"));
    // 1.23456 rounded to three decimals, with the comma given to SetNumFormat as the decimal sign.
    EXPECT_EQ(page->GetCell(0, 4)->GetText(), QStringLiteral("1,235"));
    EXPECT_EQ(page->GetCell(0, 6)->m_pattern.GetCode(), CPattern::NewNumberPattern); // text keeps its pattern
    // Cell(10, 2) is the far corner of its block, so MergeCells holds beyond the first cell. The
    // second block is 127 columns wide, the most allowed: 128 is refused in
    // BookMembersCheckTheirArguments.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Cell(10, 2).MergeCells & Sheet1.Cell(11, 1).MergeCells")),
              QStringLiteral("TrueTrue"));
    // Setting DataType to 7 converts the stored text into a real date value and does not merely
    // change how it is shown.
    EXPECT_EQ(page->GetCell(0, 11)->m_value.vt, VT_DATE);
    EXPECT_EQ(page->GetCell(0, 11)->m_pattern.GetCode(), 130u);
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Cell(5, 1).HLink")), QStringLiteral("True"));
    // Stops the test here if the cell has no interior, since the next line reads through the
    // pointer.
    ASSERT_NE(m_doc->GetInterior(page->GetCell(1, 12)->m_wInterior), nullptr);
    // The border goes round the range, not round each cell: the side between the two cells has no
    // line, while the same side of the last cell has style 3.
    EXPECT_EQ(m_doc->GetInterior(page->GetCell(1, 12)->m_wInterior)->sides[2].style, 3);
    EXPECT_EQ(m_doc->GetInterior(page->GetCell(0, 12)->m_wInterior)->sides[2].style, 0); // inside: no line

    // The font handed out restyles the range when it changes, without being assigned again.
    ASSERT_TRUE(Run(QStringLiteral("Dim f\nSet f = Sheet1.Range(1, 14, 2, 14).Font\nf.Bold = True\nf.Size = 14")));
    const CCharFormat& bold = m_doc->GetFontFormat(page->GetCell(1, 13)->m_wFont);
    EXPECT_TRUE(bold.dwEffects & CCharFormat::CFE_BOLD);
    // Heights are kept in twentieths of a point, so size 14 is 14 * 20 = 280.
    EXPECT_EQ(bold.yHeight, 280);
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Cell(14, 2).Font.Bold")), QStringLiteral("True"));
    ASSERT_TRUE(Run(QStringLiteral("Set Sheet1.Cell(14, 1).Font = Nothing")));
    // Assigning Nothing takes the font off this cell and leaves it with no style, not with a copy
    // of some default.
    EXPECT_EQ(page->GetCell(0, 13)->m_wFont, kNoStyle);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(SheetTest, StartParamAndUserEvents)
{
    // Built by hand because the start parameter has to be in place before the script runs: its
    // top-level code reads StartParam at once.
    m_doc = new CSheetDoc;
    ASSERT_TRUE(m_doc->OnNewDocument());
    m_doc->m_startParam = COleVariant(QStringLiteral("from the opener"));
    m_doc->m_strScript = QStringLiteral("Dim First, Got\nFirst = ShtBook.StartParam\n"
                                        "Sub ShtBook_OnUser(Kind, Param)\n  Got = Kind & \"/\" & Param\nEnd Sub\n");
    m_doc->OnRunScript(false, false);
    EXPECT_EQ(Text(QStringLiteral("First")), QStringLiteral("from the opener"));
    ASSERT_TRUE(Run(QStringLiteral("ShtBook.FireUserEvent 1, \"two\"")));
    // Both arguments reach the handler in order and keep their types well enough to join as text.
    EXPECT_EQ(Text(QStringLiteral("Got")), QStringLiteral("1/two"));
    // The type name is followed by the whole script text, so the comparison stops after the seven
    // letters of the name.
    EXPECT_EQ(Text(QStringLiteral("ShtBook.TypeName & ShtBook.GetScript()")).left(7), QStringLiteral("ShtBook"));
}

// The book's Map is one dictionary for the book's life; a sheet's PageSetup reads and writes the
// set-up that printing uses.
TEST_F(SheetTest, MapAndPageSetupObjects)
{
    NewBook();
    ASSERT_TRUE(Run(QStringLiteral("ShtBook.Map.Add \"Ключ\", 42")));
    // Added as "Ключ" and found as "ключ", so keys ignore case, in Cyrillic too. The entry was
    // made by an earlier statement, which shows that ShtBook.Map gives the same dictionary again.
    EXPECT_EQ(Text(QStringLiteral("ShtBook.Map.Item(\"ключ\")")), QStringLiteral("42"));
    EXPECT_EQ(Text(QStringLiteral("ShtBook.Map.Count")), QStringLiteral("1"));

    // The values are pieces of script source, so the texts carry their own quotation marks.
    const struct {
        const char* property;
        const char* value;
    } cases[] = {{"LeftMargin", "250"},  {"TopMargin", "120"},   {"RightMargin", "90"},  {"BottomMargin", "110"},
                 {"HeaderMargin", "60"}, {"FooterMargin", "70"}, {"Header", "\"|&A|\""}, {"Footer", "\"&P из &N\""},
                 {"Orientation", "2"},   {"FitToPage", "True"}};
    // The values are decoded as UTF-8 because the footer holds Cyrillic letters; the property
    // names are plain ASCII.
    for (const auto& c : cases)
        ASSERT_TRUE(
            Run(QStringLiteral("Sheet1.PageSetup.%1 = %2").arg(QLatin1String(c.property), QString::fromUtf8(c.value))))
            << c.property;
    // Read on the C++ side to show that the script's numbers arrive in the set-up unscaled.
    const CSheetPageSetup& setup = SheetPageSetup(*m_doc->GetCurrentPage());
    EXPECT_EQ(setup.left, 250);
    EXPECT_EQ(setup.top, 120);
    EXPECT_EQ(setup.right, 90);
    EXPECT_EQ(setup.bottom, 110);
    EXPECT_EQ(setup.headerDistance, 60);
    EXPECT_EQ(setup.footerDistance, 70);
    EXPECT_EQ(setup.header, QStringLiteral("|&A|"));
    EXPECT_EQ(setup.footer, QStringLiteral("&P из &N"));
    EXPECT_EQ(setup.orientation, 2);
    EXPECT_TRUE(setup.fitToPage);
    EXPECT_EQ(Text(QStringLiteral("Sheet1.PageSetup.LeftMargin")), QStringLiteral("250"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// A column inserted right of the columns in use answers its own index, as a row does, and a
// script writes where it means to.
TEST_F(SheetTest, InsertColumnAnswersTheNewColumnsIndex)
{
    NewBook();
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Columns = 10")));
    // InsertColumn2 answers from 1, as InsertRow2 does.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.InsertColumn2(1)")), QStringLiteral("1"));
    // Sets the width back to 10 after the insert above, so that the counts in the table start from
    // a known size.
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Columns = 10\nSheet1.Cell(1, 1).Value = 1\nSheet1.Cell(1, 2).Value = 2")));
    // The cases run on one sheet, each adding a column, which is why the expected widths climb
    // from 11 to 14. InsertColumn answers from 0 and InsertColumn2 from 1; without an argument the
    // column goes to the end, index 13 of 14.
    const struct {
        const char* call;
        const char* answer;
        int columns;
    } cases[] = {{"Sheet1.InsertColumn(3)", "2", 11},
                 {"Sheet1.InsertColumn2(5)", "5", 12},
                 {"Sheet1.InsertColumn(1)", "0", 13},
                 {"Sheet1.InsertColumn()", "13", 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(Text(QString::fromLatin1(c.call)), QString::fromLatin1(c.answer)) << c.call;
        EXPECT_EQ(Text(QStringLiteral("Sheet1.Columns")), QString::number(c.columns)) << c.call;
    }
    // The inserts at 3 and 5 lie right of the two values and leave them alone. The one at column 1
    // moves them from columns 1 and 2 to 2 and 3.
    EXPECT_EQ(Text(QStringLiteral("Sheet1.Cell(1, 2).Value & Sheet1.Cell(1, 3).Value")), QStringLiteral("12"));
}

// Column widths and row heights from a script stay within the sizes a page can add up: a huge
// width is cut to the most the width dialog takes, so the page's extent never wraps round.
TEST_F(SheetTest, ScriptSizesStayWithinWhatThePageAddsUp)
{
    NewBook();
    // Two such widths already add up to 4000000000, past what a signed 32-bit number holds.
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Range(1, 1, 3, 3).ColumnWidth = 2000000000\n"
                                   "Sheet1.Range(1, 1, 3, 3).RowHeight = 2000000000")));
    CSheetPage* page = m_doc->GetCurrentPage();
    // The totals are worked out anew before they are compared below.
    page->RecalcTotals();
    // Index 2 is the last of the three columns set, so the limit is seen to apply across the
    // range.
    EXPECT_EQ(page->ColWidth(2), CSheetPage::kMaxSize);
    EXPECT_EQ(page->RowHeight(2), CSheetPage::kMaxSize);
    // A new sheet has 100 columns: the header's width, three at the limit and 97 at the default
    // width. The height below adds up in the same way.
    EXPECT_EQ(page->m_nTotalWidth,
              CSheetPage::kRowHeaderWidth + 3 * CSheetPage::kMaxSize + 97 * CSheetPage::kDefColumnWidth);
    EXPECT_EQ(page->m_nTotalHeight,
              CSheetPage::kColumnHeaderHeight + 3 * CSheetPage::kMaxSize + 97 * CSheetPage::kDefRowHeight);
}
