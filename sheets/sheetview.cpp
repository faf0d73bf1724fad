/*
 * Creates the view's widget and in-place editor, carries text between the editor, the formula bar
 * and the current page's cells, and draws those cells on screen or paper. EndEdit and
 * CommitCellText both record undo first, write through GetCellGrow, then mark the document
 * modified and call UpdateAllViews, which comes back to this view through OnUpdate. Painting
 * starts in PaintPage or PrintCellBlock, and both hand over to DrawCells, which takes the scroll
 * position, fixed parts and flags from the page. PrintCellBlock changes those page fields while it
 * draws and then puts them back. Painting uses logical units, whereas the editor's rectangle is in
 * window pixels and so is multiplied by Scale().
 */
#include "sheets/sheetview.h"

#include "sheets/barbutton.h"

#include "sheets/formulabar.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetwidget.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

#include "platform/ui/modal.h"

namespace {

// A COLORREF keeps red in its lowest byte, so 0x0000FF gives pure red here.
QColor rgb(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

const QColor kGridColour(0xC0, 0xC0, 0xC0);
const QColor kPageBreakColour(0x00, 0x00, 0xFF);

// Tells whether a neighbour's text may run over this cell. A formula with an empty result still
// blocks the run, and so does any part of a merged block; a cell that was never made does not.
bool showsNothing(const CCell6* cell)
{
    return !cell
           || (!cell->IsCovered() && !cell->IsMaster() && cell->GetText().isEmpty() && cell->m_strFormula.isEmpty());
}

} // namespace

// The in-place editor: Enter commits and Esc discards by giving the focus back to the view,
// whose loss of the editor's focus ends the edit.
class SheetEdit : public QLineEdit {
public:
    // The parent has to be the scroll widget's viewport, because the key handler finds the scroll
    // widget as the parent's parent.
    SheetEdit(CSheetView* view, QWidget* parent) : QLineEdit(parent), m_view(view) { setFrame(true); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            parentWidget()->parentWidget()->setFocus();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            // Must come before the focus moves: setFocus leads to EndEdit, which writes the text
            // only if it is still marked modified.
            setModified(false);
            parentWidget()->parentWidget()->setFocus();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    // Any loss of focus ends the edit, so a click elsewhere commits just as Enter does.
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        m_view->EndEdit();
    }

private:
    // Not owned; the view has to outlive the editor's last focus event.
    CSheetView* m_view;
};

IMPLEMENT_DYNCREATE(CSheetView, CObject)

CSheetView::CSheetView() = default;

// Defined here, where barbutton.h is included, because the unique_ptr to CBarButton in the header
// needs the complete type to delete it.
CSheetView::~CSheetView() = default;

// Null until CreateViewWidget has run.
QWidget* CSheetView::Widget() const
{
    return m_widget;
}

// The cast is unchecked, so this view may only be attached to a CSheetDoc; a null document stays
// null.
CSheetDoc* CSheetView::GetDocument() const
{
    return static_cast<CSheetDoc*>(CView::GetDocument());
}

// Asks the document on each call, since the current page can change between calls. Null without a
// document.
CSheetPage* CSheetView::GetPage() const
{
    CSheetDoc* doc = GetDocument();
    return doc ? doc->GetCurrentPage() : nullptr;
}

// The editor is a child of the viewport, so Qt deletes it with the widget and its geometry is in
// viewport pixels. Giving the editor as the context of the connection also ends the connection
// with it.
QWidget* CSheetView::CreateViewWidget(QWidget* parent)
{
    m_widget = new SheetWidget(this, parent);
    m_edit = new SheetEdit(this, m_widget->viewport());
    m_edit->hide();
    // The editor grows by whole columns while the user types; it never shrinks.
    QObject::connect(m_edit, &QLineEdit::textChanged, m_edit, [this] {
        QRect pixels = m_edit->geometry();
        if (m_editActive && FitToText(pixels))
            m_edit->setGeometry(pixels);
    });
    return m_widget;
}

// Edit mode overrides the read-only setting: cells are closed to typing only when the book is
// read-only and not in edit mode.
bool CSheetView::IsEditingAllowed() const
{
    const CSheetDoc* doc = GetDocument();
    return doc && (doc->m_bEditMode || !doc->m_bReadOnlyCells);
}

void CSheetView::BeginEdit(QChar character)
{
    CSheetPage* page = GetPage();
    if (!page || !m_edit || m_editActive)
        return;
    QPoint cell(page->m_nCurColumn, page->m_nCurRow);
    // GetMasterCell also moves the point to the master when the current cell lies inside a merged
    // block, so it must run before CellRect and before the point is stored in m_editCell.
    const CCell6* current = page->GetMasterCell(cell);
    const QRect r = page->CellRect(cell);
    // A cell in a hidden row or column has no area to put an editor on.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Set before FitToText is called below, which refuses to work while the column is negative.
    m_editCell = cell;
    if (character.isNull()) {
        m_edit->setText(current ? current->GetEditText() : QString());
        // Opening a cell and leaving it without typing then writes nothing and adds no undo step.
        m_edit->setModified(false);
        m_edit->selectAll();
    } else {
        m_edit->setText(QString(character));
        // setText clears the modified mark, so it is set afterwards; otherwise a single typed
        // character would be lost on Enter.
        m_edit->setModified(true);
        m_edit->setCursorPosition(1);
    }
    // The book's default font, whatever the cell's own; the rectangle follows the zoom.
    const CCharFormat& format = GetDocument()->m_defaultFont;
    QFont font(format.FaceName().isEmpty() ? QStringLiteral("Arial") : format.FaceName());
    // The height is in twentieths of a point, so 200 gives 10 pt; the floor of 20 keeps the size
    // at 1 pt or more.
    font.setPointSizeF(std::max<LONG>(format.yHeight, 20) / 20.0);
    m_edit->setFont(font);
    m_edit->setTextMargins(2, 0, 2, 0);
    const double scale = Scale();
    // One unit further left and up, and one larger, so that the frame lies on the grid lines
    // around the cell. At 3/2, a cell at left 65 with width 64 gives left 96 and width 97.
    QRect pixels(int((r.left() - 1) * scale), int((r.top() - 1) * scale), int((r.width() + 1) * scale),
                 int((r.height() + 1) * scale));
    FitToText(pixels);
    m_edit->setGeometry(pixels);
    m_edit->show();
    m_edit->setFocus();
    // Set last: setText above already fired textChanged, and the handler must not resize the
    // editor before its first geometry is in place.
    m_editActive = true;
}

// Adds columns until the text fits, then limits the result to the visible area. `pixels` is
// changed only when the result is true, so the caller can skip setGeometry otherwise.
bool CSheetView::FitToText(QRect& pixels) const
{
    const CSheetPage* page = GetPage();
    if (!page || !m_edit || m_editCell.x() < 0)
        return false;
    const double scale = Scale();
    // Each column is scaled and truncated on its own, so a sum of widths can be a few pixels short
    // of the scaled total.
    const auto width = [&](int column) { return int(page->ColWidth(column) * scale); };
    // The text on one line with the editor's margins and frame.
    const int needed = m_edit->fontMetrics().horizontalAdvance(m_edit->text()) + 2 + 2 + 2 + 1;
    const CCell6* cell = page->GetCell(m_editCell.x(), m_editCell.y());
    // A merged block counts as its full span, so growth starts beyond its last column and not
    // inside it.
    const int span = cell && cell->IsMaster() ? std::max(cell->MergeColumns(), 1) : 1;
    int covered = int(page->CellRect(m_editCell).width() * scale);
    int first = m_editCell.x(), last = m_editCell.x() + span - 1;
    const int origin = int(page->LeftAreaWidth() * scale), client = m_widget->viewport()->width();
    QRect grown = pixels;
    switch (page->GetAlign(m_editCell.x(), m_editCell.y())) {
    case 2: // right: leftwards
        // With columns of 64 pixels and 150 needed, covered goes 64, 128, 192 and becomes 193 with
        // the extra pixel below. Column 0 ends the search even if the text still does not fit.
        while (covered < needed && first > 0)
            covered += width(--first);
        ++covered;
        if (pixels.width() >= covered)
            return false;
        // QRect's right() is inclusive, so right() + 1 - covered is the left edge that gives
        // exactly that width. The limit at origin keeps the editor off the row headers.
        grown.setLeft(std::max(pixels.right() + 1 - covered, origin));
        break;
    case 3: // centred: a column on each side at a time
        // Columns are taken in pairs to keep the editor centred on its cell, so growth stops as
        // soon as either side has none left.
        while (covered < needed && first > 0 && last + 1 < page->m_nColumns) {
            const int before = width(--first), after = width(++last);
            grown.setLeft(grown.left() - before);
            grown.setRight(grown.right() + after);
            covered += before + after;
        }
        if (pixels.width() >= covered)
            return false;
        grown.setLeft(std::max(grown.left(), origin));
        grown.setRight(std::min(grown.right(), client - 1));
        break;
    default: // left: rightwards
        while (covered < needed && last < 0x7FFF)
            covered += width(++last);
        ++covered;
        if (pixels.width() >= covered)
            return false;
        // With left 96, covered 193 and a client width of 250, the smaller of 289 and 250 is taken
        // and the inclusive right edge becomes 249.
        grown.setRight(std::min(pixels.left() + covered, client) - 1);
        break;
    }
    // The limits above can take back all of the growth; the old rectangle then stays.
    if (grown.width() <= pixels.width() && grown.left() >= pixels.left())
        return false;
    pixels = grown;
    return true;
}

void CSheetView::EndEdit()
{
    if (!m_editActive)
        return;
    // Cleared before hide(), because hiding a focused editor takes its focus away and calls
    // EndEdit again; that second call must return at once.
    m_editActive = false;
    m_edit->hide();
    CSheetPage* page = GetPage();
    // The position is copied and the member reset before the write, so code reached through the
    // event or the view update sees no cell under edit.
    const QPoint cell = m_editCell;
    m_editCell = QPoint(-1, -1);
    // The page is asked for anew here, so the stored position is checked against its present size
    // before it is used.
    if (!m_edit->isModified() || !page || cell.x() < 0 || cell.x() >= page->m_nColumns || cell.y() < 0
        || cell.y() >= page->m_nRows)
        return;
    m_edit->setModified(false);
    // Recorded before the write, while the old content is still there. GetCell may give null for a
    // cell not yet made, whereas GetCellGrow below makes it.
    GetDocument()->m_undo.RecordEditedCell(page, CSheetUndo::kCells, page->GetCell(cell.x(), cell.y()), cell.x(),
                                           cell.y());
    page->GetCellGrow(cell)->SetEditText(m_edit->text(), page);
    // The event takes the row first and then the column, both counted from 1: the cell at column
    // 1, row 11 is reported as 12, 2.
    page->FireEvent(4, {COleVariant(LONG(cell.y() + 1)), COleVariant(LONG(cell.x() + 1))});
    GetDocument()->SetModifiedFlag(TRUE);
    GetDocument()->UpdateAllViews(nullptr, kHintRedraw);
}

// ---- the formula bar ----

QString CSheetView::CurrentCellName() const
{
    // Joins the column's header text and the row's, in the order in which ParseCellName reads a
    // name.
    const CSheetPage* page = GetPage();
    if (!page)
        return QString();
    return GetDocument()->TopHeaderText(page->m_nCurColumn) + GetDocument()->LeftHeaderText(page->m_nCurRow);
}

// A cell that does not exist and one with no text both give an empty string; CommitCellText relies
// on the comparison with this value.
QString CSheetView::CurrentCellEditText() const
{
    const CSheetPage* page = GetPage();
    const CCell6* cell = page ? page->GetCell(page->m_nCurColumn, page->m_nCurRow) : nullptr;
    return cell ? cell->GetEditText() : QString();
}

void CSheetView::CommitCellText(const QString& text)
{
    CSheetPage* page = GetPage();
    if (!page)
        return;
    const QPoint cell(page->m_nCurColumn, page->m_nCurRow);
    // Taken before GetCellGrow, so that undo can tell a cell that did not exist from one that was
    // changed.
    CCell6* existing = page->GetCell(cell.x(), cell.y());
    // The text the bar showed comes back as it was: written again it would turn a number shown
    // in its display form into text. An empty text clears a cell that exists and makes none.
    if (text == CurrentCellEditText() || (text.isEmpty() && !existing))
        return;
    CSheetDoc* doc = GetDocument();
    doc->m_undo.RecordEditedCell(page, CSheetUndo::kCells, existing, cell.x(), cell.y());
    page->GetCellGrow(cell)->SetEditText(text, page);
    doc->SetModifiedFlag(TRUE);
    // In edit mode the text is stored without raising the page's event.
    if (!doc->m_bEditMode)
        page->FireEvent(4, {COleVariant(LONG(cell.y() + 1)), COleVariant(LONG(cell.x() + 1))});
    doc->UpdateAllViews(nullptr, kHintRedraw);
}

bool CSheetView::ParseCellName(const QString& name, int columns, int rows, QPoint& cell)
{
    // At most 18 characters, one of them a letter, leaves 17 digits, which fit in a qlonglong
    // without overflow.
    if (name.size() >= 19 || name.isEmpty())
        return false;
    // Accepts both cases and checks the index itself, so asking for the second letter of a
    // one-character name is harmless.
    const auto letter = [&](int i) { return i < name.size() && name[i].toUpper() >= u'A' && name[i].toUpper() <= u'Z'; };
    if (!letter(0))
        return false;
    int column = name[0].toUpper().unicode() - u'A' + 1;
    int i = 1;
    if (letter(1)) {
        // Letters count as base 26 with A as 1: "AB12" gives 1 * 26 + 2 = 28, stored as column 27,
        // with row 11.
        column = column * 26 + (name[1].toUpper().unicode() - u'A' + 1);
        i = 2;
    }
    if (column - 1 >= columns)
        return false;
    // A third letter, as in "ABC1", fails here, and so does a name without digits. The comparison
    // with '9' shuts out digits of other scripts, which isDigit accepts.
    if (i >= name.size() || !name[i].isDigit() || name[i].unicode() > u'9')
        return false;
    qlonglong row = 0;
    while (i < name.size() && name[i] >= u'0' && name[i] <= u'9')
        row = row * 10 + (name[i++].unicode() - u'0');
    // Checked while the row is still 64 bits wide, so the conversion to int below cannot cut off a
    // large number.
    if (row - 1 >= rows)
        return false;
    // Row 0 passes: the move clamps it to the first row.
    cell = QPoint(column - 1, int(row - 1));
    return true;
}

bool CSheetView::GoToCellName(const QString& name)
{
    CSheetPage* page = GetPage();
    QPoint cell;
    // `cell` is filled only when the name parses. With no page the same message appears as for a
    // bad name.
    if (!page || !ParseCellName(name, page->m_nColumns, page->m_nRows, cell)) {
        AfxMessageBox(IDS_SHEET_BAD_CELL, MB_OK | MB_ICONWARNING);
        return false;
    }
    MoveCurrentCell(cell.x(), cell.y(), false);
    return true;
}

bool CSheetView::OnFormulaBarNotify(FormulaBarNotify& notify)
{
    switch (notify.code) {
    case FBN_GETTEXT:
        notify.text = notify.id == ID_FORMULA_NAME ? CurrentCellName() : CurrentCellEditText();
        return true;
    case FBN_COMMIT:
        // The focus comes back first: the formula edit's loss of it writes the cell.
        if (m_widget)
            m_widget->setFocus();
        // The jump comes after the focus change, so a pending text goes into the cell it was typed
        // for and not into the new one.
        if (notify.id == ID_FORMULA_NAME)
            GoToCellName(notify.text);
        else if (notify.changed)
            CommitCellText(notify.text);
        return true;
    case FBN_KILLFOCUS:
        // Reached also while FBN_COMMIT moves the focus; CommitCellText ignores a text equal to
        // what the cell already holds.
        if (notify.changed)
            CommitCellText(notify.text);
        return true;
    default: return false;
    }
}

void CSheetView::SetZoom(int step)
{
    // The step indexes kZoom directly, so a value out of range is ignored, not brought to the
    // nearest step.
    if (step < 0 || step >= kZoomSteps || step == m_nZoom)
        return;
    m_nZoom = step;
    UpdateScrollBars();
    if (m_widget)
        m_widget->viewport()->update();
}

void CSheetView::OnInitialUpdate()
{
    // The totals are brought up to date before the scroll bars are set from the page.
    if (CSheetPage* page = GetPage())
        page->RecalcTotals();
    UpdateScrollBars();
    OnUpdate(nullptr, kHintRedraw);
}

void CSheetView::OnUpdate(CView*, LPARAM hint)
{
    CSheetPage* page = GetPage();
    switch (hint) {
    // EndEdit may itself send kHintRedraw to all views, so OnUpdate can be entered again from
    // here; the edit is already marked closed by then.
    case kHintEndEdit: EndEdit(); break;
    case kHintRunMode:
    case kHintEndBarDesign: SetButtonDesign(false); break;
    case kHintBarDesign: SetButtonDesign(true); break;
    case kHintRecalc:
        if (page)
            page->RecalcTotals();
        UpdateScrollBars();
        // Cells are recalculated only outside edit mode; the totals and scroll bars are refreshed
        // in both modes.
        if (page && !GetDocument()->m_bEditMode)
            page->Recalc();
        break;
    case kHintLayout:
    case kHintSizes:
    case kHintScroll:
    case kHintColumnCount:
    case kHintRowCount:
        if (page)
            page->RecalcTotals();
        UpdateScrollBars();
        break;
    default: break;
    }
    if (m_widget)
        m_widget->viewport()->update();
    // The checked cast leaves out the status update when the view sits in another kind of frame or
    // in none.
    if (CSheetFrame* frame = dynamic_cast<CSheetFrame*>(GetParentFrame()))
        frame->UpdateStatus();
}

// ---- painting ----

void CSheetView::PrintCellBlock(QPainter& dc, const QRect& block, QPoint origin, bool backgrounds)
{
    // From the first change of a page field to the last restore there must be no early return, or
    // the screen view would keep the printing state.
    CSheetPage* page = GetPage();
    if (!page || block.isEmpty())
        return;
    // The page shows the block alone for the time of the drawing: no headers, no fixed parts,
    // scrolled to the block's corner.
    const int flags = page->m_nFlags, fixedColumns = page->m_nFixedColumns, fixedRows = page->m_nFixedRows;
    const int left = page->m_nLeftColumn, top = page->m_nTopRow;
    // The page itself has to change, because CellRect and the area sizes read these fields from
    // it.
    page->m_nFlags &= ~(CSheetPage::kFlagHeadings | CSheetPage::kFlagBand);
    page->m_nFixedColumns = page->m_nFixedRows = 0;
    page->m_nLeftColumn = block.left();
    page->m_nTopRow = block.top();
    int width = 0, height = 0;
    for (int c = block.left(); c <= block.right(); ++c)
        width += page->ColWidth(c);
    for (int r = block.top(); r <= block.bottom(); ++r)
        height += page->RowHeight(r);
    const bool printing = m_bPrinting, withBackgrounds = m_bPrintBackgrounds;
    m_bPrinting = true;
    m_bPrintBackgrounds = backgrounds;
    // DrawCells uses this to pick the pictures that belong to the block.
    m_printBlock = block;
    dc.save();
    dc.translate(origin);
    // Set after the translation, so the clip is counted from the block's own corner and moves with
    // origin.
    dc.setClipRect(QRect(0, 0, width, height));
    // The clip's inclusive right and bottom edges also end the search for cells: three columns of
    // 64 give a right edge of 191, and the fourth would start at 192.
    DrawCells(dc, *page, QRect(0, 0, width, height));
    dc.restore();
    m_bPrinting = printing;
    m_bPrintBackgrounds = withBackgrounds;
    page->m_nFlags = flags;
    page->m_nFixedColumns = fixedColumns;
    page->m_nFixedRows = fixedRows;
    page->m_nLeftColumn = left;
    page->m_nTopRow = top;
}

void CSheetView::PaintPage(QPainter& dc, const QRect& clip)
{
    dc.fillRect(clip, Qt::white);
    CSheetPage* page = GetPage();
    if (!page)
        return;
    // Each later step paints over the ones before it, so cells that reach under the headers or
    // bands are covered by them.
    DrawCells(dc, *page, clip);
    PaintSelection(dc);
    if (page->m_nFlags & CSheetPage::kFlagHeadings)
        PaintHeaders(dc, clip);
    if (page->m_nFlags & CSheetPage::kFlagBand)
        PaintGroupingBands(dc, clip);
}

namespace {

// The rows (or columns) shown: the fixed ones, then from the scroll position while in the clip.
template <class Size>
std::vector<int> shown(int fixed, int first, int count, int start, int limit, Size size)
{
    std::vector<int> out;
    // The fixed ones are taken whatever the limit. With 2 fixed and a first of 5 the result is 0,
    // 1, 5, 6 and so on; starting at the larger of first and fixed keeps a fixed one from being
    // listed twice. Hidden ones are listed too and dropped later by their empty rectangles.
    int pos = start;
    for (int i = 0; i < fixed && i < count; ++i) {
        out.push_back(i);
        pos += size(i);
    }
    for (int i = std::max(first, fixed); i < count && pos <= limit; ++i) {
        out.push_back(i);
        pos += size(i);
    }
    return out;
}

} // namespace

// Draws layer by layer over all cells, not cell by cell: a text may run over its neighbours, whose
// backgrounds would otherwise wipe it out.
void CSheetView::DrawCells(QPainter& dc, const CSheetPage& page, const QRect& clip)
{
    const CSheetDoc* doc = page.m_pDoc;
    const bool editMode = doc && doc->m_bEditMode;
    const std::vector<int> rows = shown(page.m_nFixedRows, page.m_nTopRow, page.m_nRows, page.TopAreaHeight(),
                                        clip.bottom(), [&](int r) { return page.RowHeight(r); });
    const std::vector<int> columns = shown(page.m_nFixedColumns, page.m_nLeftColumn, page.m_nColumns,
                                           page.LeftAreaWidth(), clip.right(), [&](int c) { return page.ColWidth(c); });
    const QRect area(QPoint(page.LeftAreaWidth(), page.TopAreaHeight()), clip.bottomRight());
    const bool atNaturalSize = m_nZoom == kNaturalZoom && !m_bPrinting;
    dc.save();
    dc.setClipRect(area);

    // Where the scrolled part starts: a block whose master is scrolled away is clipped there, so
    // that it paints only its part in view and nothing over the fixed columns or rows.
    const auto fixedExtent = [](int start, int fixed, int count, auto size) {
        for (int i = 0; i < fixed && i < count; ++i)
            start += size(i);
        return start;
    };
    const int scrolledX = fixedExtent(page.LeftAreaWidth(), page.m_nFixedColumns, page.m_nColumns,
                                      [&](int c) { return page.ColWidth(c); });
    const int scrolledY =
        fixedExtent(page.TopAreaHeight(), page.m_nFixedRows, page.m_nRows, [&](int r) { return page.RowHeight(r); });
    const auto clipOf = [&](QPoint p) {
        QRect clipped = area;
        if (p.x() >= page.m_nFixedColumns && p.x() < page.m_nLeftColumn)
            clipped.setLeft(std::max(clipped.left(), scrolledX));
        if (p.y() >= page.m_nFixedRows && p.y() < page.m_nTopRow)
            clipped.setTop(std::max(clipped.top(), scrolledY));
        return clipped;
    };

    // Merged blocks that start above or left of the scroll position are drawn from their master.
    std::vector<QPoint> cells;
    for (int r : rows)
        for (int c : columns) {
            QPoint p(c, r);
            const CCell6* cell = page.GetCell(c, r);
            if (cell && cell->IsCovered()) {
                page.GetMasterCell(p);
                // Several covered cells in view lead to the same master, which must be drawn once.
                // A master in view is met before its covered cells, since it is the block's
                // top-left cell and the loops run downwards and rightwards.
                if (std::find(cells.begin(), cells.end(), p) != cells.end())
                    continue;
            }
            cells.push_back(p);
        }

    // Pictures behind the cells; on paper only those anchored in the printed block.
    const QRect* pictureBlock = m_bPrinting ? &m_printBlock : nullptr;
    page.PaintPictures(dc, true, pictureBlock);

    // Backgrounds and grid lines.
    for (const QPoint& p : cells) {
        const CCell6* cell = page.GetCell(p.x(), p.y());
        const QRect r = page.CellRect(p);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        dc.setClipRect(clipOf(p));
        if (cell && doc && !cell->HasNoBkColor(doc) && (!m_bPrinting || m_bPrintBackgrounds))
            dc.fillRect(r, rgb(cell->GetBkColor(doc)));
        if ((page.m_nFlags & CSheetPage::kFlagGrid) && !m_bPrinting) {
            // Set again for each cell, since the bottom line of the one before may have left the
            // pen blue. A merged block's break is looked up at its last row: a master in row 4
            // spanning 3 rows asks for row 6.
            dc.setPen(kGridColour);
            dc.drawLine(r.right(), r.top(), r.right(), r.bottom());
            // A manual page break follows the row: its line is blue, at the natural size only.
            if (atNaturalSize && page.m_rowBreaks.count(p.y() + (cell && cell->IsMaster() ? cell->MergeRows() - 1 : 0)))
                dc.setPen(kPageBreakColour);
            dc.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
    }
    dc.setClipRect(area);

    // Text that runs on from a column scrolled out of view into the first column shown.
    const int firstScrolled = std::max(page.m_nLeftColumn, page.m_nFixedColumns);
    if (doc && firstScrolled > 0 && firstScrolled > page.m_nFixedColumns)
        for (int row : rows) {
            const QRect shownCell = page.CellRect(QPoint(firstScrolled, row));
            // Something in the first shown column would stop a text coming from the left, so such
            // rows need no search.
            if (shownCell.width() <= 0 || shownCell.height() <= 0 || !showsNothing(page.GetCell(firstScrolled, row)))
                continue;
            // The budget limits the search to about one clip width of columns to the left, so a
            // far-scrolled sheet does not walk back to column 0 in every row.
            int x = shownCell.left(), budget = clip.width();
            for (int c = firstScrolled - 1; c >= 0 && budget >= 0; --c) {
                const int w = page.ColWidth(c);
                if (w <= 0)
                    continue;
                x -= w;
                budget -= w;
                const CCell6* cell = page.GetCell(c, row);
                if (!cell || cell->IsCovered() || cell->IsMaster() || cell->IsMultiline())
                    continue;
                QString text = editMode && !cell->m_strFormula.isEmpty() ? cell->m_strFormula : cell->GetText();
                if (text.startsWith(u'\''))
                    text.remove(0, 1);
                if (text.isEmpty())
                    continue;
                // Only a text aligned left reaches rightwards into view.
                if (!(cell->m_wFormat & (kFmtRight | kFmtCenter))) {
                    // The rectangle begins at the text's own column, out of view, so the letters
                    // fall where they would without the cut. If the first shown column starts at
                    // 65 and columns are 64 wide, a text two columns back starts at -63.
                    QRect textRect(x, shownCell.top(), w, shownCell.height());
                    textRect.setRight(shownCell.right());
                    for (int n = firstScrolled + 1;
                         n < page.m_nColumns && showsNothing(page.GetCell(n, row)) && textRect.right() < clip.right();
                         ++n)
                        textRect.setRight(textRect.right() + page.ColWidth(n));
                    textRect.adjust(3, 1, -3, -1);
                    dc.save();
                    // Starting at scrolledX keeps the out-of-view part of the text from painting
                    // over the fixed columns.
                    dc.setClipRect(QRect(QPoint(scrolledX, shownCell.top()), textRect.bottomRight()).intersected(area));
                    dc.setFont(SheetCellFont(doc->GetFontFormat(cell->m_wFont)));
                    dc.setPen(rgb(cell->GetTextColor(doc)));
                    const int vertical = (cell->m_wFormat & kFmtBottom)    ? Qt::AlignBottom
                                         : (cell->m_wFormat & kFmtVCenter) ? Qt::AlignVCenter
                                                                           : Qt::AlignTop;
                    dc.drawText(textRect, Qt::AlignLeft | vertical, text);
                    dc.restore();
                }
                // The nearest text ends the search even when its alignment keeps it from being
                // drawn, because it would block any text further left.
                break;
            }
        }

    // Texts: a single-line text runs on over empty neighbours.
    for (const QPoint& p : cells) {
        const CCell6* cell = page.GetCell(p.x(), p.y());
        if (!cell || cell->IsCovered() || !doc)
            continue;
        // Edit mode shows the formula in place of its result. A leading apostrophe is not drawn in
        // either case.
        QString text = editMode && !cell->m_strFormula.isEmpty() ? cell->m_strFormula : cell->GetText();
        if (text.startsWith(u'\''))
            text.remove(0, 1);
        if (text.isEmpty())
            continue;
        const QRect r = page.CellRect(p);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        // On paper a 10 pt font becomes 13 pixels, from 10 * 96 / 72 rounded.
        QFont font = SheetCellFont(doc->GetFontFormat(cell->m_wFont));
        // On paper a logical unit is a screen pixel scaled by the painter: the font is sized in
        // those units, not in the printer's points.
        if (m_bPrinting)
            font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * 96.0 / 72.0))));
        // A hyperlink under the mouse is underlined, in the book's active-link colour when it
        // has one; the cell's own style is left alone.
        const bool hovered = p == m_hoverCell && cell->IsHyperlink() && !m_bPrinting;
        if (hovered)
            font.setUnderline(true);
        dc.setFont(font);
        dc.setPen(rgb(hovered && doc->m_linkColour != 0xFFFFFFFF ? doc->m_linkColour : cell->GetTextColor(doc)));
        // Right wins if both horizontal bits are set, and below bottom wins over vertical
        // centring.
        int flags = (cell->m_wFormat & kFmtRight)    ? Qt::AlignRight
                    : (cell->m_wFormat & kFmtCenter) ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
        flags |= (cell->m_wFormat & kFmtBottom)    ? Qt::AlignBottom
                 : (cell->m_wFormat & kFmtVCenter) ? Qt::AlignVCenter
                                                   : Qt::AlignTop;
        QRect textRect = r;
        if (cell->IsMultiline()) {
            flags |= Qt::TextWordWrap;
            textRect.adjust(3, 1, -3, -1);
        } else {
            textRect.adjust(3, 1, -3, -1);
            // A merged block keeps its text inside its own area, and only single cells spread over
            // empty neighbours.
            if (!cell->IsMaster()) {
                const bool right = flags & Qt::AlignRight, centre = flags & Qt::AlignHCenter;
                if (!right)
                    for (int c = p.x() + 1;
                         c < page.m_nColumns && showsNothing(page.GetCell(c, p.y())) && textRect.right() < clip.right();
                         ++c)
                        textRect.setRight(textRect.right() + page.ColWidth(c));
                if (right || centre)
                    for (int c = p.x() - 1;
                         c >= 0 && showsNothing(page.GetCell(c, p.y())) && textRect.left() > area.left(); --c)
                        textRect.setLeft(textRect.left() - page.ColWidth(c));
                if (centre) {
                    // The shorter reach counts for both sides, so the text stays centred on its
                    // own cell. With the centre at 200 and room from 100 to 260, half is 60 and
                    // the text gets 140 to 260.
                    const int half = std::min(r.center().x() - textRect.left(), textRect.right() - r.center().x());
                    textRect.setLeft(r.center().x() - half);
                    textRect.setRight(r.center().x() + half);
                }
            }
        }
        dc.save();
        // Gives back the inset of 3 and 1, so glyphs that lean slightly out of the text rectangle
        // are not cut.
        const QRect textClip = textRect.intersected(area).adjusted(-3, -1, 3, 1);
        dc.setClipRect(clipOf(p) == area ? textClip : textClip.intersected(clipOf(p)));
        dc.drawText(textRect, flags, text);
        dc.restore();
    }

    // Borders.
    for (const QPoint& p : cells) {
        const CCell6* cell = page.GetCell(p.x(), p.y());
        const CInterior* interior = cell && doc && !cell->IsCovered() ? doc->GetInterior(cell->m_wInterior) : nullptr;
        if (!interior)
            continue;
        // Shifted by one so that the left and top borders fall on the neighbours' grid lines and
        // the right and bottom ones on the cell's own: left 65 and width 64 give x1 = 64 and x2 =
        // 128.
        const QRect r = page.CellRect(p).adjusted(-1, -1, -1, -1);
        const int x1 = r.left(), y1 = r.top(), x2 = r.left() + r.width(), y2 = r.top() + r.height();
        dc.setClipRect(clipOf(p));
        interior->sides[0].Draw(dc, x1, y1, x1, y2);
        interior->sides[2].Draw(dc, x2, y1, x2, y2);
        interior->sides[1].Draw(dc, x1, y1, x2, y1);
        interior->sides[3].Draw(dc, x1, y2, x2 + 1, y2);
    }
    dc.setClipRect(area);

    // Drawn after texts and borders, so these pictures cover them.
    page.PaintPictures(dc, false, pictureBlock);
    // Drops the clip to the cell area, since the dividing line below the fixed rows starts at x =
    // 0, outside it.
    dc.restore();
    if (!m_bPrinting)
        PaintFrozenDividers(dc, page, scrolledX);
}

void CSheetView::PaintFrozenDividers(QPainter& dc, const CSheetPage& page, int scrolledX) const
{
    // The lines between the frozen columns or rows and the part that scrolls.
    dc.save();
    dc.setPen(QPen(Qt::black, 1));
    // The vertical line also appears with no fixed columns, when the band is shown and rows are
    // fixed.
    if (page.m_nFixedColumns > 0 || ((page.m_nFlags & CSheetPage::kFlagBand) && page.m_nFixedRows > 0))
        dc.drawLine(scrolledX - 1, page.TopAreaHeight(), scrolledX - 1, 32767);
    if (page.m_nFixedRows > 0) {
        int y = page.TopAreaHeight();
        for (int r = 0; r < page.m_nFixedRows && r < page.m_nRows; ++r)
            y += page.RowHeight(r);
        // The line takes the last unit of the fixed part: a top area of 20 and two rows of 18 put
        // it at 55. The far end is simply beyond the window and is cut off by the painter.
        dc.drawLine(0, y - 1, 32767, y - 1);
    }
    dc.restore();
}
