/*
 * Keeps an undo and a redo stack of recorded steps and plays them against a CDialogDoc. The old
 * state is recorded before a command changes anything; push puts that step on the undo stack and
 * empties the redo stack. Undo and Redo take the newest step, let play apply it and move it to the
 * other stack. Playing a change or a dialog step swaps stored and live state, so the same step
 * then serves the opposite direction.
 */
#include "dialogs/designer/dialogundo.h"

#include "dialogs/dialogdoc.h"

CDialogUndo::Step::~Step()
{
    for (CDialogItem* clone : elements)
        clone->ExternalRelease();
}

CDialogUndo::~CDialogUndo() = default;

int CDialogUndo::LastKind() const
{
    return m_undo.empty() ? -1 : m_undo.front()->kind;
}

void CDialogUndo::trim()
{
    // The newest step is at the front, so the oldest goes first: an eleventh step pushes out the
    // first.
    while (m_undo.size() > kMaxSteps)
        m_undo.pop_back();
    while (m_redo.size() > kMaxSteps)
        m_redo.pop_back();
}

void CDialogUndo::push(std::unique_ptr<Step> step)
{
    m_undo.push_front(std::move(step));
    trim();
    m_redo.clear();
}

void CDialogUndo::RecordItems(int kind, const std::vector<CDialogItem*>& items)
{
    if (items.empty())
        return;
    auto step = std::make_unique<Step>();
    step->kind = kind;
    // Each clone goes to the front, so items A, B, C are stored as C, B, A; an item whose Clone
    // gives null is left out.
    for (CDialogItem* item : items)
        if (CDialogItem* clone = item->Clone())
            step->elements.insert(step->elements.begin(), clone);
    push(std::move(step));
}

void CDialogUndo::RecordItem(int kind, CDialogItem* item)
{
    if (item)
        RecordItems(kind, {item});
}

CDialogUndo::DialogState CDialogUndo::stateOf(const CDialogDoc* doc)
{
    DialogState s;
    s.size = doc->m_size;
    s.caption = doc->m_strCaption;
    s.fontName = doc->m_strFontName;
    s.fontSize = doc->m_nFontSize;
    return s;
}

void CDialogUndo::RecordDialog(int kind, const CDialogDoc* doc)
{
    auto step = std::make_unique<Step>();
    step->kind = kind;
    step->state = std::make_unique<DialogState>(stateOf(doc));
    push(std::move(step));
}

void CDialogUndo::RecordAutoSize(int dx, int dy, const CDialogDoc* doc)
{
    auto step = std::make_unique<Step>();
    step->kind = AutoSize;
    step->state = std::make_unique<DialogState>(stateOf(doc));
    step->state->dx = dx;
    step->state->dy = dy;
    push(std::move(step));
}

void CDialogUndo::DiscardLast()
{
    if (!m_undo.empty())
        m_undo.pop_front();
}

void CDialogUndo::Undo(CDialogDoc* doc)
{
    if (m_undo.empty())
        return;
    std::unique_ptr<Step> step = std::move(m_undo.front());
    m_undo.pop_front();
    play(*step, doc, true);
    m_redo.push_front(std::move(step));
    trim();
}

void CDialogUndo::Redo(CDialogDoc* doc)
{
    if (m_redo.empty())
        return;
    std::unique_ptr<Step> step = std::move(m_redo.front());
    m_redo.pop_front();
    play(*step, doc, false);
    m_undo.push_front(std::move(step));
    trim();
}

void CDialogUndo::deleteItems(Step& step, CDialogDoc* doc)
{
    for (CDialogItem* clone : step.elements) {
        CDialogItem* item = doc->FindItemById(clone->m_guid);
        if (!item)
            continue;
        // The view keeps raw item pointers in its selection, so it must drop this one before the
        // item is detached and released.
        doc->NotifyViews(CDialogDoc::HintDeselect, item);
        doc->DetachItem(item);
        item->ReleaseItem();
    }
    doc->RenumberTabOrder();
    doc->NotifyViews(CDialogDoc::HintRedraw);
}

void CDialogUndo::insertItems(Step& step, CDialogDoc* doc)
{
    doc->NotifyViews(CDialogDoc::HintSelect, nullptr);
    for (CDialogItem* clone : step.elements) {
        // The document gets a fresh clone and the step keeps its own, so the step can be played
        // again later.
        CDialogItem* item = clone->Clone();
        if (!item)
            continue;
        item->PrepareTestRun();
        doc->AttachItem(item);
        doc->NotifyViews(CDialogDoc::HintAddSelect, item);
    }
    doc->RenumberTabOrder();
    doc->NotifyViews(CDialogDoc::HintRedraw);
}

void CDialogUndo::swapItems(Step& step, CDialogDoc* doc)
{
    for (CDialogItem* clone : step.elements) {
        CDialogItem* before = doc->RestoreItem(*clone);
        if (!before)
            continue;
        // The clone takes over the state the item had before RestoreItem, which turns the step
        // round for the next Redo or Undo.
        clone->CopyFrom(*before);
        before->ExternalRelease();
    }
    doc->NotifyViews(CDialogDoc::HintRedraw);
}

void CDialogUndo::play(Step& step, CDialogDoc* doc, bool undo)
{
    // Null for item steps, so the Font, Size, Caption and AutoSize cases rely on steps recorded by
    // RecordDialog or RecordAutoSize.
    DialogState* s = step.state.get();
    switch (step.kind) {
    case Insert: undo ? deleteItems(step, doc) : insertItems(step, doc); break;
    case Delete: undo ? insertItems(step, doc) : deleteItems(step, doc); break;
    case Change: swapItems(step, doc); break;
    case Font:
        std::swap(s->fontName, doc->m_strFontName);
        std::swap(s->fontSize, doc->m_nFontSize);
        doc->SetModified(true);
        doc->NotifyViews(CDialogDoc::HintFont);
        break;
    case Size:
        std::swap(s->size, doc->m_size);
        doc->SetModified(true);
        doc->NotifyViews(CDialogDoc::HintSize);
        break;
    case Caption:
        std::swap(s->caption, doc->m_strCaption);
        doc->SetModified(true);
        doc->NotifyViews(CDialogDoc::HintRedraw);
        break;
    case AutoSize:
        std::swap(s->size, doc->m_size);
        // Recorded with dx 5, Undo turns it to -5 and moves the items back; Redo turns it to 5
        // again and moves them forward.
        s->dx = -s->dx;
        s->dy = -s->dy;
        doc->OffsetItems(s->dx, s->dy);
        doc->SetModified(true);
        doc->NotifyViews(CDialogDoc::HintSize);
        break;
    default: break;
    }
}
