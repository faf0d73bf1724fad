/*
 * Converts a sheet in the older format into a page of the current document. The stream is loaded
 * into temporary column and cell objects, each consuming its own record in stored order, so even
 * values nobody needs must be read to keep the position right. ReadOlderSheet drives this: header,
 * default font, embedded items, sizes, then the grid. Only after that does it add a page, enlarge
 * it to the cells found and copy sizes, text and formatting across.
 */
#include "sheets/sheetold.h"

#include "platform/core/archive.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"

#include <memory>
#include <vector>

// The classes of the older format, created by name from the archive. They live only while a
// file is read.
namespace oldsheet {

// The leading part of a cell's record, holding formatting only. CCell reads it through the base
// call before its own text.
class CDObj : public CObject {
    DECLARE_SERIAL(CDObj)
public:
    COLORREF m_back = 0xFFFFFF;
    DWORD m_style = 0;
    DWORD m_borders[4] = {};
    QString m_strTip;
    bool m_bHasFont = false;
    CCharFormat m_font;

    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            throw CArchiveException(CArchiveException::readOnly, QStringLiteral("the older sheet format is not written"));
        QString unused;
        DWORD back, style;
        WORD fontFlag;
        ar >> unused >> back >> style >> m_borders[0] >> m_borders[1] >> m_borders[2] >> m_borders[3] >> m_strTip
            >> fontFlag;
        m_back = back;
        m_style = style;
        // Only the value 1 means that a font record follows. Reading one in any other case would
        // take bytes belonging to the attached object.
        m_bHasFont = fontFlag == 1;
        if (m_bHasFont)
            m_font = ReadSheetFont(ar);
        // The attached object is not used.
        std::unique_ptr<CObject> attached(ar.ReadNewObject(nullptr));
    }
};

class CCell : public CDObj {
    DECLARE_SERIAL(CCell)
public:
    QString m_strText;

    void Serialize(CArchive& ar) override
    {
        CDObj::Serialize(ar);
        QString unused;
        COleVariant value;
        DWORD reserved;
        ar >> m_strText >> unused >> value >> reserved;
    }
};

// An object array of elements of class T (null for none), owned.
template <class T>
void readArray(CArchive& ar, std::vector<std::unique_ptr<T>>& items, const CRuntimeClass* elementClass)
{
    // The elements follow the count in order. An element stored as null keeps its slot, so
    // positions still give the row or column; users of the array must test for null.
    const DWORD count = ar.ReadCount(2);
    items.resize(count);
    for (auto& item : items)
        item.reset(static_cast<T*>(ar.ReadNewObject(elementClass)));
}

// The index in m_cells is the row number, as the index in m_columns is the column number.
class CColumn : public CObject {
    DECLARE_SERIAL(CColumn)
public:
    std::vector<std::unique_ptr<CCell>> m_cells;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            throw CArchiveException(CArchiveException::readOnly);
        readArray(ar, m_cells, RUNTIME_CLASS(CCell));
    }
};

class CGridCells4 : public CObject {
    DECLARE_SERIAL(CGridCells4)
public:
    std::vector<std::unique_ptr<CColumn>> m_columns;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            throw CArchiveException(CArchiveException::readOnly);
        readArray(ar, m_columns, RUNTIME_CLASS(CColumn));
    }
};

// The class names are part of the stored format, since objects are looked up by them and readGrid
// compares the grid's name with the bytes in the file. Renaming a class breaks reading.
IMPLEMENT_SERIAL(CDObj, CObject, 4)
IMPLEMENT_SERIAL(CCell, CDObj, 40)
IMPLEMENT_SERIAL(CColumn, CObject, 40)
IMPLEMENT_SERIAL(CGridCells4, CObject, 40)

} // namespace oldsheet

using namespace oldsheet;

namespace {

CCharFormat readWideFont(CArchive& ar)
{
    // The fields are read one by one in stored order, with the face name as 16-bit units. The
    // leading size is read but not used.
    CCharFormat f;
    DWORD size, colour;
    ar >> size >> f.dwMask >> f.dwEffects >> f.yHeight >> f.yOffset >> colour >> f.bCharSet >> f.bPitchAndFamily;
    f.crTextColor = colour;
    for (char16_t& c : f.szFaceName) {
        WORD w;
        ar >> w;
        c = w;
    }
    // A stored name may fill the whole array, so the end is forced.
    f.szFaceName[31] = 0;
    // Two more bytes follow the name; without this read the item count would start too early.
    WORD pad;
    ar >> pad;
    return f;
}

void skipDwords(CArchive& ar, int n)
{
    DWORD unused;
    while (n-- > 0)
        ar >> unused;
}

std::vector<DWORD> readDwordArray(CArchive& ar)
{
    std::vector<DWORD> values(ar.ReadCount(4));
    for (DWORD& v : values)
        ar >> v;
    return values;
}

// The grid is stored as its record; a stream that tags it as an object is read the same way.
void readGrid(CArchive& ar, CGridCells4& grid)
{
    // Looks ahead for a new-class header: the tag 0xFFFF, a schema, a name length and the name.
    // For CGridCells4 that is 6 + 11 = 17 bytes. With fewer than 6 bytes left the tag stays 0 and
    // the plain record is read.
    const qint64 start = ar.GetPosition();
    WORD tag = 0, schema = 0, length = 0;
    if (ar.BytesRemaining() >= 6)
        ar >> tag >> schema >> length;
    ar.SetPosition(start);
    const QByteArray name = RUNTIME_CLASS(CGridCells4)->m_lpszClassName;
    if (tag == 0xFFFF && length == name.size() && ar.BytesRemaining() >= 6 + length) {
        QByteArray stored(length, 0);
        ar.SetPosition(start + 6);
        ar.EnsureRead(stored.data(), length);
        // ReadNewObject reads the header itself, so the position goes back to the start.
        ar.SetPosition(start);
        if (stored == name) {
            std::unique_ptr<CGridCells4> object(static_cast<CGridCells4*>(ar.ReadNewObject(RUNTIME_CLASS(CGridCells4))));
            if (object)
                grid.m_columns = std::move(object->m_columns);
            return;
        }
    }
    grid.Serialize(ar);
}

} // namespace

bool IsOlderSheetPath(const QString& path)
{
    // Case is ignored, so "Sheet.MSS" matches too.
    return path.right(3).compare(u"mss", Qt::CaseInsensitive) == 0;
}

void ReadOlderSheet(CArchive& ar, CSheetDoc& doc)
{
    // Everything is read first: a damaged file changes nothing.
    DWORD columns, rows;
    skipDwords(ar, 1);
    ar >> columns >> rows;
    skipDwords(ar, 4);
    WORD unusedWord;
    ar >> unusedWord;
    const CCharFormat defaultFont = readWideFont(ar);
    DWORD items;
    ar >> items;
    // An item takes at least two bytes, which bounds a damaged count before the loop starts: with
    // 10 bytes left, 5 items pass and 6 throw. The 64-bit product cannot overflow.
    if (qint64(items) * 2 > ar.BytesRemaining())
        throw CArchiveException(CArchiveException::badIndex, QStringLiteral("%1 embedded items").arg(items));
    // The items are created only to move past them and are destroyed at once.
    for (; items > 0; --items)
        std::unique_ptr<CObject> item(ar.ReadNewObject(nullptr));
    const std::vector<DWORD> widths = readDwordArray(ar);
    const std::vector<DWORD> heights = readDwordArray(ar);
    QString unusedText;
    for (int i = 0; i < 4; ++i)
        ar >> unusedText;
    skipDwords(ar, 5);
    CGridCells4 grid;
    readGrid(ar, grid);

    // The first change to the document; the archive is not read after this point.
    CSheetPage* page = doc.AddPage(0, doc.PageCaption(1));
    doc.m_nCurrentPage = 0;
    doc.RefreshTabs();
    doc.m_defaultFont = defaultFont;

    // The page grows to hold every converted cell, so none lies beyond its edges.
    const int usedColumns = int(std::min<size_t>({grid.m_columns.size(), columns, size_t(CSheetPage::kMaxColumns)}));
    // The longest column decides, each capped by the declared row count and the page limit. With
    // 50 declared rows, columns of 20 and 60 cells give 50, if the limit allows it.
    int usedRows = 0;
    for (int i = 0; i < usedColumns; ++i)
        if (const CColumn* column = grid.m_columns[size_t(i)].get())
            usedRows =
                std::max(usedRows, int(std::min<size_t>({column->m_cells.size(), rows, size_t(CSheetPage::kMaxRows)})));
    // The page is only enlarged, never cut below the size it was created with.
    page->m_nColumns = std::max(page->m_nColumns, usedColumns);
    page->m_nRows = std::max(page->m_nRows, usedRows);

    // The low 16 bits hold the width, so 0x00010040 gives 64. Entries beyond the page's columns
    // are ignored and default widths are left unset.
    for (size_t i = 0; i < widths.size() && i < size_t(page->m_nColumns); ++i)
        if (const int w = int(widths[i] & 0xFFFF); w != CSheetPage::kDefColumnWidth)
            page->SetColWidth(int(i), w, false);
    for (size_t i = 0; i < heights.size() && i < size_t(page->m_nRows); ++i)
        if (const int h = int(heights[i] & 0xFFFF); h != CSheetPage::kDefRowHeight)
            page->SetRowHeight(int(i), h, false);

    for (int i = 0; i < usedColumns; ++i) {
        const CColumn* column = grid.m_columns[size_t(i)].get();
        if (!column)
            continue;
        // Columns can differ in length, so the column's own size is tested as well as usedRows.
        for (int j = 0; j < usedRows && j < int(column->m_cells.size()); ++j) {
            const oldsheet::CCell* old = column->m_cells[size_t(j)].get();
            if (!old)
                continue;
            CCell6* cell = page->GetCellGrow(QPoint(i, j));
            cell->SetString(old->m_strText);
            // 0xFFFFFF is also the initial value of m_back; such cells get no colour of their own.
            if (old->m_back != 0xFFFFFF)
                cell->SetBkColor(old->m_back, &doc);
            CELL_SET_BORDER border;
            border.flags = 0xF00;
            // Each side with a positive value sets its bit: borders 1, 0, 2, 0 give 0xF05. The
            // signed comparison makes values with the top bit set count as no line. The stored
            // number does not choose the style, which is 1 for every side.
            for (int side = 0; side < 4; ++side)
                if (LONG(old->m_borders[side]) > 0)
                    border.flags |= DWORD(1) << side;
            border.styles.fill(1);
            // A request without lines would only add an empty style entry.
            if (border.flags & 0xF)
                cell->SetBorder(border, &doc);
            cell->m_strTip = old->m_strTip;
            // If both bits are set, the call with 2 comes last.
            if (old->m_style & 0x1)
                cell->SetAlign(3);
            if (old->m_style & 0x2)
                cell->SetAlign(2);
            if (old->m_style & 0x10)
                cell->SetMultiline(true);
            if (old->m_bHasFont) {
                CCharFormat font = old->m_font;
                // The stored mask is replaced by one common to all converted cells. The text
                // colour is applied separately below, and only when it is not 0.
                font.dwMask = 0xA0000007;
                cell->SetFont(font, &doc);
                if (font.crTextColor != 0)
                    cell->SetTextColor(font.crTextColor, &doc);
            }
        }
    }
    page->RecalcTotals();
    // Cleared after the conversion, so that filling the page does not leave the document marked as
    // changed. The qualified name calls the base version directly, even if CSheetDoc overrides it.
    doc.CDocument::SetModifiedFlag(FALSE);
    doc.UpdateAllViews(nullptr, kHintSizes);
}
