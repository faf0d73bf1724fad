/*
 * Turns the selected block of a page into clipboard data and puts such data back into a page.
 * Copying writes complete cells followed by the styles they name, and beside them plain text;
 * pasting prefers the complete cells. WriteBlock and PasteCells must agree on the header, the
 * column by column order and the style tables at the end. A pasted block is read in full before
 * the page changes, then its style keys are translated to those of the receiving book. Every
 * change to cells is preceded by a record for undo.
 */
#include "sheets/sheetclip.h"

#include "platform/core/archive.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetold.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <map>
#include <optional>
#include <set>

namespace SheetClipboard {

// Copying and pasting programs find each other's data by this name alone, so both sides need the
// same string.
const QString kFormat = QStringLiteral("MORVAT_SHEET_RANGE_6_0");

namespace {

constexpr LONG kVersion = 2;
// The smallest cell record: three empty strings, four words, an empty value and five DWORDs.
constexpr UINT kMinCellBytes = 33;
// After the cells: the fonts and interiors they name, by value, so that another book maps them to
// its own tables. Readers that stop after the cells never see them.
constexpr DWORD kStylesTag = 0x53545953; // "STYS"

// The keys are those of the copying book and mean nothing in another book until mappedStyle has
// translated them.
struct BlockStyles {
    std::map<WORD, CCharFormat> fonts;
    std::map<WORD, CInterior> interiors;
};

void writeStyles(CArchive& ar, const CSheetDoc* doc, const std::set<WORD>& fonts, const std::set<WORD>& interiors)
{
    // Gathered first because each count precedes its entries. Keys the book does not have are
    // dropped, so the counts must come from these maps and not from the sets passed in; without a
    // book both counts are 0.
    BlockStyles styles;
    for (WORD key : fonts)
        if (doc && doc->m_fonts.count(key))
            styles.fonts.emplace(key, doc->m_fonts.at(key));
    for (WORD key : interiors)
        if (doc && doc->m_interiors.count(key))
            styles.interiors.emplace(key, doc->m_interiors.at(key));
    ar << kStylesTag << DWORD(styles.fonts.size());
    for (const auto& [key, font] : styles.fonts) {
        ar << key;
        WriteSheetFont(ar, font);
    }
    ar << DWORD(styles.interiors.size());
    for (const auto& [key, interior] : styles.interiors) {
        ar << key;
        WriteSheetInterior(ar, interior);
    }
}

// The styles after the cells; none from a writer that stored only the cells.
std::optional<BlockStyles> readStyles(CArchive& ar)
{
    DWORD tag = 0;
    // Data that ends after the cells is valid, so the end is tested here instead of letting the
    // read of the tag fail.
    if (ar.BytesRemaining() < 4)
        return std::nullopt;
    ar >> tag;
    if (tag != kStylesTag)
        return std::nullopt;
    BlockStyles styles;
    // Each entry is a key followed by its style; if a key occurs twice, the later style wins.
    for (DWORD n = ReadSheetTableCount(ar, kFontEntryBytes); n > 0; --n) {
        WORD key;
        ar >> key;
        styles.fonts[key] = ReadSheetFont(ar);
    }
    for (DWORD n = ReadSheetTableCount(ar, kInteriorEntryBytes); n > 0; --n) {
        WORD key;
        ar >> key;
        styles.interiors[key] = ReadSheetInterior(ar);
    }
    return styles;
}

// A style key of the copying book as the pasting book's key of the same style; a key the copying
// book did not have showed as no style.
template <class Table, class Add>
WORD mappedStyle(WORD key, const Table& copied, Add add)
{
    // Example: if key 7 was copied with a font that the pasting book files under 3, the result is
    // 3. If 7 is not among the copied styles, the result is kNoStyle.
    if (key == kNoStyle)
        return key;
    const auto it = copied.find(key);
    return it == copied.end() ? kNoStyle : add(it->second);
}

// Normalized so that left and top are the first column and row, as the loops and the paste
// position expect.
QRect selection(const CSheetPage& page)
{
    return page.GetSelRect().normalized();
}

void modified(CSheetPage& page)
{
    if (page.m_pDoc)
        page.m_pDoc->SetModifiedFlag(TRUE);
    page.Changed(kHintRedraw);
}

} // namespace

QByteArray WriteBlock(const CSheetPage& page, const QRect& block)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    // Right and bottom are written exclusive, unlike QRect's own: columns 2 to 4 and rows 5 to 6
    // give 2, 5, 5, 7 and a count of 6.
    ar << kVersion << LONG(block.left()) << LONG(block.top()) << LONG(block.left() + block.width())
       << LONG(block.top() + block.height());
    ar.WriteCount(DWORD(block.width()) * DWORD(block.height()));
    const CCell6 empty;
    std::set<WORD> fonts, interiors;
    for (int c = block.left(); c <= block.right(); ++c)
        for (int r = block.top(); r <= block.bottom(); ++r) {
            const CCell6* cell = page.GetCell(c, r);
            // Serialize also loads, so it cannot run on the page's const cell; a copy is written
            // instead.
            CCell6 copy(cell ? *cell : empty);
            copy.Serialize(ar);
            fonts.insert(copy.m_wFont);
            interiors.insert(copy.m_wInterior);
        }
    writeStyles(ar, page.m_pDoc, fonts, interiors);
    return bytes;
}

QString WriteRangeText(const CSheetPage& page, const QRect& block)
{
    QString text;
    for (int r = block.top(); r <= block.bottom(); ++r) {
        // Hidden rows and columns have size 0 and leave no line or field in the text.
        if (page.RowHeight(r) == 0)
            continue;
        for (int c = block.left(); c <= block.right(); ++c) {
            if (page.ColWidth(c) == 0)
                continue;
            // A missing cell adds no text but keeps its tab, so later fields stay in their
            // columns: A, nothing, C becomes A, two tabs, C.
            if (const CCell6* cell = page.GetCell(c, r))
                text += cell->GetText();
            if (c != block.right())
                text += u'\t';
        }
        if (r != block.bottom())
            text += QStringLiteral("\r\n");
    }
    return text;
}

void CopyCells(const CSheetPage& page)
{
    const QRect block = selection(page);
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(kFormat, WriteBlock(page, block));
    data->setText(WriteRangeText(page, block));
    QGuiApplication::clipboard()->setMimeData(data);
}

namespace {
// Records nothing for undo; ClearCells and CutCells do that before they call it.
void clear(CSheetPage& page, const QRect& block)
{
    page.ClearCells(block);
    modified(page);
}
} // namespace

void ClearCells(CSheetPage& page)
{
    const QRect block = selection(page);
    page.RecordForUndo(block);
    clear(page, block);
}

void CutCells(CSheetPage& page)
{
    const QRect block = selection(page);
    page.RecordForUndo(block);
    // Copying must come before clearing, or the clipboard would receive the emptied cells.
    CopyCells(page);
    clear(page, block);
}

// Both returns of false come before the first change, so refused data leaves the page as it was.
// Only the selection's top-left cell matters; its size does not limit the block.
bool PasteCells(CSheetPage& page, const QByteArray& data)
{
    const QRect sel = selection(page);
    const int left = sel.left(), top = sel.top();
    std::vector<CCell6> cells;
    std::optional<BlockStyles> styles;
    LONG source[4] = {};
    try {
        // QBuffer needs a byte array it may modify, and the parameter is const.
        QByteArray copy(data);
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        LONG version;
        ar >> version;
        ar >> source[0] >> source[1] >> source[2] >> source[3];
        const DWORD count = ar.ReadCount(kMinCellBytes);
        cells.resize(count);
        for (CCell6& cell : cells)
            cell.Serialize(ar);
        styles = readStyles(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    // Widened before subtracting: limits of 2147483647 and -1 lie further apart than a 32-bit LONG
    // can hold.
    const qint64 columns = qint64(source[2]) - source[0];
    const qint64 rows = qint64(source[3]) - source[1];
    // Data from another program may claim any rectangle: only a block that its cells fill and
    // that fits the page is pasted, so a damaged one cannot make cells without end.
    if (columns <= 0 || rows <= 0 || columns * rows > qint64(cells.size()) || left + columns > CSheetPage::kMaxColumns
        || top + rows > CSheetPage::kMaxRows)
        return false;

    // Opened only after the checks, so refused data starts no undo step; the cells recorded below
    // belong to this step.
    if (page.m_pDoc)
        page.m_pDoc->m_undo.BeginCellStep(&page);
    // The whole target is searched before any cell is replaced. One merged cell in it is enough to
    // drop the merge marks of all pasted cells.
    bool merged = false;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            const CCell6* cell = page.GetCell(left + c, top + r);
            merged = merged || (cell && (cell->IsMaster() || cell->IsCovered()));
        }
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            // Same order as in WriteBlock, rows running fastest: with 3 rows, column 2 and row 1
            // is cell 7.
            const CCell6& from = cells[size_t(c * rows + r)];
            const QPoint at(left + c, top + r);
            if (page.m_pDoc)
                page.m_pDoc->m_undo.RecordCell(page.GetCell(at.x(), at.y()), at.x(), at.y());
            // A covered cell holds nothing but keeps its block whole: it is pasted, not removed.
            if (from.IsBlank() && from.m_wMerge == 0) {
                // A blank source cell still counts: it removes what the target held.
                page.ReplaceCell(at.x(), at.y(), nullptr);
                continue;
            }
            CCell6* to = page.GetCellGrow(at);
            to->Copy(from);
            if (merged)
                to->m_wMerge = 0;
            // Copy has brought over the source's keys. Data without styles keeps them unchanged,
            // to be looked up in this book's tables.
            if (styles && page.m_pDoc) {
                CSheetDoc* doc = page.m_pDoc;
                to->m_wFont = mappedStyle(from.m_wFont, styles->fonts,
                                          [doc](const CCharFormat& f) { return doc->AddFontFormat(f); });
                to->m_wInterior = mappedStyle(from.m_wInterior, styles->interiors,
                                              [doc](const CInterior& i) { return doc->AddInterior(i); });
            }
        }
    page.Changed(kHintRedraw);
    return true;
}

void PasteText(CSheetPage& page, const QString& text)
{
    const QRect sel = selection(page);
    int column = sel.left(), row = sel.top();
    if (page.m_pDoc)
        page.m_pDoc->m_undo.BeginCellStep(&page);
    qsizetype i = 0;
    // A null character ends the text even if more follows.
    while (i < text.size() && text.at(i) != QChar(0)) {
        const QChar ch = text.at(i);
        // Only moves on: an empty field leaves the cell it passes unchanged.
        if (ch == u'\t') {
            ++column;
            ++i;
        } else if (ch == u'\r' || ch == u'\n') {
            // CR LF is one line break, as is a lone CR or LF.
            i += ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
            ++row;
            column = sel.left();
        } else {
            qsizetype end = i;
            while (end < text.size() && !QStringView(u"\t\r\n").contains(text.at(end)) && text.at(end) != QChar(0))
                ++end;
            // Text outside the page is skipped, not the end of the paste: after a line that is too
            // wide, the next starts again at the left column.
            if (column < CSheetPage::kMaxColumns && row < CSheetPage::kMaxRows) {
                if (page.m_pDoc)
                    page.m_pDoc->m_undo.RecordCell(page.GetCell(column, row), column, row);
                // Typed input, except that "=" starts no formula here; a formula the cell had
                // would otherwise overwrite the pasted value at the next recalculation.
                CCell6* cell = page.GetCellGrow(QPoint(column, row));
                cell->m_strFormula.clear();
                cell->SetText(text.mid(i, end - i));
            }
            i = end;
        }
    }
    page.Changed(kHintRedraw);
}

// Accepts the same two forms as Paste, so the two must change together.
bool CanPaste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasText() || data->hasFormat(kFormat));
}

void Paste(CSheetPage& page)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The text is used only when the own format is absent, not when PasteCells refuses the block.
    if (data && data->hasFormat(kFormat))
        PasteCells(page, data->data(kFormat));
    else if (data && data->hasText())
        PasteText(page, data->text());
    if (CSheetDoc* doc = page.m_pDoc) {
        doc->RunCommand(ID_SHEET_RECALC);
        doc->SetModifiedFlag(TRUE);
    }
}

} // namespace SheetClipboard
