#include "sheets/sheetundo.h"

#include "sheets/page.h"
#include "sheets/sheetdoc.h"

CSheetUndo::CUndoItem::~CUndoItem() = default;

CSheetUndo::CSheetUndo() = default;
CSheetUndo::~CSheetUndo() = default;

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
    m_redo.clear();
    return m_undo.front().get();
}

void CSheetUndo::BeginCellStep(CSheetPage* page, int kind)
{
    if (m_bRecording)
        Push(page, kind);
}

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

void CSheetUndo::Apply(CSheetDoc* book, CUndoItem& step)
{
    CSheetPage* page = step.page;
    if (!page || book->GetPageIndex(page) < 0)
        return;
    switch (step.kind) {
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
            const int current = step.kind == kWidths ? page->ColWidth(index) : page->RowHeight(index);
            if (step.kind == kWidths)
                page->SetColWidth(index, size, false);
            else
                page->SetRowHeight(index, size, false);
            size = current;
        }
        page->RecalcTotals();
        break;
    default:
        // The user button bar's steps: the bar keeps no history of its own here.
        break;
    }
}

void CSheetUndo::Move(CSheetDoc* book, History& from, History& to)
{
    if (from.empty())
        return;
    std::unique_ptr<CUndoItem> step = std::move(from.front());
    from.pop_front();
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
    Move(book, m_redo, m_undo);
}
