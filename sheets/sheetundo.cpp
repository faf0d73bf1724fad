/*
 * Keeps the state that edits overwrite and exchanges it with the book's on request. Cells, sizes
 * and pictures are recorded before they change; each new step goes to the front of the undo list
 * and empties the redo list. Undo and Redo share Move, which takes the front step of one list,
 * lets Apply swap its content and puts it at the front of the other. While m_bRecording is off,
 * the recording calls do nothing.
 */
#include "sheets/sheetundo.h"

#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetpicture.h"
#include "sheets/userbuttons.h"

// Defined here because the header only forward-declares the cell, picture and button types, and
// unique_ptr needs them complete to delete them.
CSheetUndo::CUndoItem::~CUndoItem() = default;

CSheetUndo::CSheetUndo() = default;
CSheetUndo::~CSheetUndo() = default;

// The newest step is in front, so the oldest is dropped: an eleventh step pushes out the first.
void CSheetUndo::Trim(History& history)
{
    while (history.size() > kMaxSteps)
        history.pop_back();
}

CSheetUndo::CUndoItem* CSheetUndo::Push(CSheetPage* page, int kind)
{
    auto step = std::make_unique<CUndoItem>();
    step->kind = kind;
    step->page = page;
    m_undo.push_front(std::move(step));
    Trim(m_undo);
    // Redo steps hold states that followed the one just edited, so a new edit makes them
    // inapplicable.
    m_redo.clear();
    return m_undo.front().get();
}

void CSheetUndo::BeginCellStep(CSheetPage* page, int kind)
{
    if (m_bRecording)
        Push(page, kind);
}

// The cell joins the front step, so BeginCellStep must come first with no other step pushed in
// between. A null cell is stored as null, which makes undo empty the place again.
void CSheetUndo::RecordCell(const CCell6* cell, int column, int row)
{
    if (!m_bRecording || m_undo.empty())
        return;
    m_undo.front()->cells[Key(column, row)] = cell ? std::make_unique<CCell6>(*cell) : nullptr;
}

void CSheetUndo::RecordEditedCell(CSheetPage* page, int kind, const CCell6* cell, int column, int row)
{
    if (!m_bRecording)
        return;
    Push(page, kind)->cells[Key(column, row)] = cell ? std::make_unique<CCell6>(*cell) : nullptr;
}

void CSheetUndo::RecordSizes(CSheetPage* page, int kind, int first, int end)
{
    if (!m_bRecording || !page)
        return;
    CUndoItem* step = Push(page, kind);
    for (int i = first; i < end; ++i)
        step->sizes[i] = kind == kWidths ? page->ColWidth(i) : page->RowHeight(i);
}

void CSheetUndo::RecordPicture(CSheetPage* page, int column, int row, const CPagePicture* picture)
{
    if (!m_bRecording || !page)
        return;
    CUndoItem* step = Push(page, kPicture);
    step->anchor = Key(column, row);
    // Without a picture the step stays empty, and applying it removes whatever the edit put at the
    // anchor.
    if (picture)
        step->picture = std::make_unique<CPagePicture>(*picture);
}

void CSheetUndo::RecordButton(int kind, const CUserButton& button)
{
    if (m_bRecording)
        Push(nullptr, kind)->button = std::make_unique<CUserButton>(button);
}

void CSheetUndo::RecordRemovedButton(const CUserButton& button, DWORD position)
{
    if (!m_bRecording)
        return;
    CUndoItem* step = Push(nullptr, kButtonRemoved);
    step->button = std::make_unique<CUserButton>(button);
    step->position = position;
}

void CSheetUndo::Apply(CSheetDoc* book, CUndoItem& step)
{
    // Button steps carry no page, so they have to be sorted out before the page test below.
    if (step.button) {
        ApplyButton(book, step);
        return;
    }
    CSheetPage* page = step.page;
    // If its page has left the book the step changes nothing, though Move still passes it to the
    // other list.
    if (!page || book->GetPageIndex(page) < 0)
        return;
    switch (step.kind) {
    case kPicture:
        book->ActivatePage(page);
        // The key unpacks as 0x20003: column 3, row 2. The step owns the picture it passes until
        // the assignment replaces it with the one taken from the page.
        step.picture = page->ReplacePicture(int(step.anchor & 0xFFFF), int(step.anchor >> 16), step.picture.get());
        break;
    case kCells:
        book->ActivatePage(page);
        for (auto& [key, saved] : step.cells)
            saved = page->ReplaceCell(int(key & 0xFFFF), int(key >> 16), saved.get());
        page->UpdateUsedColumns();
        break;
    case kWidths:
    case kHeights:
        book->ActivatePage(page);
        for (auto& [index, size] : step.sizes) {
            // The present size is read before it is overwritten: with 80 saved and 120 in place,
            // the column returns to 80 and the step keeps 120 for the way back.
            const int current = step.kind == kWidths ? page->ColWidth(index) : page->RowHeight(index);
            if (step.kind == kWidths)
                page->SetColWidth(index, size, false);
            else
                page->SetRowHeight(index, size, false);
            size = current;
        }
        page->RecalcTotals();
        break;
    default: break;
    }
}

void CSheetUndo::ApplyButton(CSheetDoc* book, CUndoItem& step)
{
    CUserButtonBar& bar = book->m_buttonBar;
    // The bar shows its design state while its steps are undone in the designer.
    book->UpdateAllViews(nullptr, kHintBarDesign);
    switch (step.kind) {
    case kButtonChanged:
        if (std::unique_ptr<CUserButton> was = bar.UnChangeButton(*step.button))
            step.button = std::move(was);
        break;
    case kButtonRemoved:
        bar.InsertButtonUndo(*step.button, step.position);
        // The step changes kind with each application, so the next one does the opposite.
        step.kind = kButtonInserted;
        step.position = 0;
        break;
    case kButtonInserted:
        // The predecessor must be looked up while the button is still in the bar; after the
        // removal its place could not be found.
        step.position = bar.FindPreviousId(step.button->id);
        bar.RemoveButtonUndo(step.button->id);
        step.kind = kButtonRemoved;
        break;
    default: break;
    }
}

void CSheetUndo::Move(CSheetDoc* book, History& from, History& to)
{
    if (from.empty())
        return;
    std::unique_ptr<CUndoItem> step = std::move(from.front());
    from.pop_front();
    // Noted before Apply, which may activate another page; the comparison below depends on it.
    const CSheetPage* shown = book->GetCurrentPage();
    Apply(book, *step);
    to.push_front(std::move(step));
    Trim(to);
    // The window's tabs and layout follow a step that brought its page to the front.
    if (book->GetCurrentPage() != shown) {
        book->RefreshTabs();
        book->UpdateAllViews(nullptr, kHintLayout);
    }
    book->UpdateAllViews(nullptr, kHintRedraw);
}

void CSheetUndo::Undo(CSheetDoc* book)
{
    Move(book, m_undo, m_redo);
}

void CSheetUndo::Redo(CSheetDoc* book)
{
    // The same move with the lists exchanged works because Apply left the newer state in the step.
    Move(book, m_redo, m_undo);
}
