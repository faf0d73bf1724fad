// The sheet clipboard: blocks travel whole between books through the system clipboard, as text
// to other programs; pasted text is typed input; damaged blocks paste nothing.
#include "platform/core/archive.h"
#include "sheets/sheetclip.h"
#include "sheets/tests/sheetfixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QByteArray serialized(const CCell6* cell)
{
    if (!cell)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    CCell6 copy(*cell);
    copy.Serialize(ar);
    return bytes;
}

void select(CSheetPage* page, int column, int row, int columns = 1, int rows = 1)
{
    page->SelectBlock(QRect(column, row, columns, rows));
}

} // namespace

TEST_F(SheetTest, CopiedBlocksPasteWholeIntoAnotherBookAndAsTextElsewhere)
{
    CSheetDoc* source = NewBook();
    CSheetPage* from = source->GetCurrentPage();
    from->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("1234,5"));
    from->GetCellGrow(QPoint(1, 0))->SetEditText(QStringLiteral("=A1*2"), nullptr);
    from->GetCellGrow(QPoint(1, 0))->m_value = COleVariant(2469.0);
    from->GetCellGrow(QPoint(0, 1))->SetText(QStringLiteral("текст"));
    from->GetCellGrow(QPoint(0, 1))->SetTextColor(0xFF, source);
    from->GetCellGrow(QPoint(0, 0))->SetBkColor(0xE0FFFF, source);
    from->MergeCells(1, 1, 2, 1);
    from->GetCellGrow(QPoint(1, 1))->SetString(QStringLiteral("merged"));
    from->GetCellGrow(QPoint(2, 2))->SetText(QStringLiteral("hidden"));
    from->SetRowHeight(2, 0, false);
    select(from, 0, 0, 3, 3);
    SheetClipboard::CopyCells(*from);

    // Other programs get the display texts of the shown cells, tab-separated; a hidden row is
    // left out (here the last: the line before it keeps its line end), and a line ends with a
    // tab only when its block's last column is hidden.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(SheetClipboard::kFormat));
    EXPECT_EQ(data->text(), QStringLiteral("1 234.50\t2 469.00\t\r\nтекст\tmerged\t\r\n"));
    from->HideColumn(2);
    EXPECT_EQ(SheetClipboard::WriteRangeText(*from, QRect(0, 0, 3, 2)),
              QStringLiteral("1 234.50\t2 469.00\t\r\nтекст\tmerged\t"));
    EXPECT_EQ(SheetClipboard::WriteRangeText(*from, QRect(1, 0, 1, 2)), QStringLiteral("2 469.00\r\nmerged"));

    auto* target = new CSheetDoc;
    ASSERT_TRUE(target->OnNewDocument());
    CSheetPage* to = target->GetCurrentPage();
    to->GetCellGrow(QPoint(6, 4))->SetText(QStringLiteral("goes")); // under a blank source cell
    // The target's own styles take the keys the source's styles have there.
    to->GetCellGrow(QPoint(9, 9))->SetTextColor(0x00FF00, target);
    to->GetCellGrow(QPoint(9, 9))->SetBkColor(0x00FF00, target);
    select(to, 4, 4, 1, 1); // the selection's size does not matter
    SheetClipboard::Paste(*to);
    // Cells arrive whole, their fonts and interiors by value under the target's own keys.
    const auto withoutStyles = [](const CCell6* cell) {
        if (!cell)
            return QByteArray();
        CCell6 copy(*cell);
        copy.m_wFont = copy.m_wInterior = kNoStyle;
        return serialized(&copy);
    };
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            const CCell6* pasted = to->GetCell(4 + c, 4 + r);
            const CCell6* copied = from->GetCell(c, r);
            EXPECT_EQ(withoutStyles(pasted), withoutStyles(copied)) << c << "," << r;
            if (!pasted || !copied)
                continue;
            EXPECT_TRUE(target->GetFontFormat(pasted->m_wFont) == source->GetFontFormat(copied->m_wFont))
                << c << "," << r;
            const CInterior* a = target->GetInterior(pasted->m_wInterior);
            const CInterior* b = source->GetInterior(copied->m_wInterior);
            ASSERT_EQ(!a, !b) << c << "," << r;
            if (a) {
                EXPECT_TRUE(*a == *b) << c << "," << r;
            }
        }
    EXPECT_EQ(target->GetFontFormat(to->GetCell(4, 5)->m_wFont).crTextColor, COLORREF(0xFF)); // red stays red
    EXPECT_EQ(target->GetInterior(to->GetCell(4, 4)->m_wInterior)->back, COLORREF(0xE0FFFF));
    // Pasted in its own book a block keeps its keys.
    select(from, 0, 5);
    SheetClipboard::Paste(*from);
    EXPECT_EQ(from->GetCell(0, 6)->m_wFont, from->GetCell(0, 1)->m_wFont);
    EXPECT_EQ(from->GetCell(0, 5)->m_wInterior, from->GetCell(0, 0)->m_wInterior);
    EXPECT_EQ(to->GetCell(5, 4)->m_strFormula, QStringLiteral("=A1*2")); // references unchanged
    EXPECT_EQ(to->GetCell(6, 4), nullptr);
    EXPECT_TRUE(to->GetCell(5, 5)->IsMaster());

    // Over a merged area the pasted cells lose their merges.
    to->MergeCells(0, 10, 2, 2);
    select(to, 0, 9);
    SheetClipboard::Paste(*to);
    EXPECT_EQ(to->GetCell(1, 10)->m_wMerge, 0);
    EXPECT_EQ(to->GetCell(2, 10)->m_wMerge, 0);
    target->DeleteContents();
    target->ExternalRelease();
}

TEST_F(SheetTest, CutThenPasteMovesCellsAndPasteAlwaysRecalculates)
{
    NewBook(QStringLiteral(
        "Dim Recalcs\nRecalcs = 0\nSub ShtBook_BeforeRecalc(Cancel)\n  Recalcs = Recalcs + 1\nEnd Sub\n"));
    CSheetPage* page = m_doc->GetCurrentPage();
    page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("3"));
    page->GetCellGrow(QPoint(0, 1))->SetEditText(QStringLiteral("=A1+1"), page);
    page->GetCellGrow(QPoint(0, 1))->SetBkColor(0xABCDEF, m_doc);
    const QByteArray moved = serialized(page->GetCell(0, 1));
    select(page, 0, 1);
    SheetClipboard::CutCells(*page);
    EXPECT_EQ(page->GetCell(0, 1), nullptr);
    select(page, 3, 3);
    SheetClipboard::Paste(*page);
    EXPECT_EQ(serialized(page->GetCell(3, 3)), moved);
    // One undo step for the cut, one for the paste.
    m_doc->m_undo.Undo(m_doc);
    m_doc->m_undo.Undo(m_doc);
    EXPECT_EQ(serialized(page->GetCell(0, 1)), moved);

    const long before = Eval(QStringLiteral("Recalcs")).lVal;
    QGuiApplication::clipboard()->clear();
    SheetClipboard::Paste(*page);
    EXPECT_EQ(Eval(QStringLiteral("Recalcs")).lVal, before + 1);
}

TEST_F(SheetTest, PastedTextIsTypedInputFromTheSelectionsCorner)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    page->GetCellGrow(QPoint(2, 1))->SetText(QStringLiteral("kept"));
    page->GetCellGrow(QPoint(1, 2))->SetEditText(QStringLiteral("=1"), nullptr);
    select(page, 1, 1, 5, 5);
    SheetClipboard::PasteText(*page, QStringLiteral("12\t\t=A1\r\n3,5\n'007\r\rlast"));
    EXPECT_EQ(page->GetCell(1, 1)->m_value.vt, VT_I4);
    EXPECT_EQ(page->GetCell(2, 1)->GetText(), QStringLiteral("kept")); // an empty field
    EXPECT_EQ(page->GetCell(3, 1)->m_value.vt, VT_BSTR); // "=" starts no formula
    EXPECT_EQ(page->GetCell(3, 1)->m_strFormula, QString());
    EXPECT_EQ(page->GetCell(1, 2)->m_value.vt, VT_CY);
    EXPECT_EQ(page->GetCell(1, 2)->m_strFormula, QString()); // typed over a formula
    EXPECT_EQ(page->GetCell(1, 3)->GetText(), QStringLiteral("'007"));
    EXPECT_EQ(page->GetCell(1, 4), nullptr); // a lone CR is a line end
    EXPECT_EQ(page->GetCell(1, 5)->GetText(), QStringLiteral("last"));
}

TEST_F(SheetTest, DamagedBlocksPasteNothing)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    page->GetCellGrow(QPoint(0, 0))->SetText(QStringLiteral("1"));
    page->GetCellGrow(QPoint(1, 0))->SetText(QStringLiteral("2"));
    const QByteArray good = SheetClipboard::WriteBlock(*page, QRect(0, 0, 2, 1));
    const auto block = [](LONG l, LONG t, LONG r, LONG b, QByteArray rest) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        ar << LONG(2) << l << t << r << b;
        ar.Write(rest.constData(), UINT(rest.size()));
        return bytes;
    };
    const QByteArray cells = good.mid(20); // the count and the two cells
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"short rectangle", good.left(14)},
        {"truncated cells", good.left(good.size() - 3)},
        {"rectangle larger than its cells", block(0, 0, 3, 1, cells)},
        {"reversed rectangle", block(2, 0, 0, 1, cells)},
        {"huge rectangle without cells", block(0, 0, 0x7FFFFFFF, 0x7FFFFFFF, QByteArray(1, '\0') + QByteArray(1, '\0'))},
        {"count beyond the data", block(0, 0, 2, 1, QByteArray::fromHex("ffffffffff7f"))},
    };
    const QByteArray before = serialized(page->GetCell(0, 0)) + serialized(page->GetCell(1, 0));
    for (const auto& [name, bytes] : cases) {
        select(page, 5, 5);
        EXPECT_FALSE(SheetClipboard::PasteCells(*page, bytes)) << name;
        EXPECT_EQ(page->m_rows.size(), 1u) << name;
        EXPECT_EQ(serialized(page->GetCell(0, 0)) + serialized(page->GetCell(1, 0)), before) << name;
    }
    select(page, 5, 5);
    EXPECT_TRUE(SheetClipboard::PasteCells(*page, good));
    EXPECT_EQ(page->GetCell(6, 5)->GetText(), QStringLiteral("2"));
}
