// The designer view's commands (align, size, centre, spacing, order, tab order, delete, the
// clipboard, undo, the tools, the status panes) and its side of the property pane's protocol.
#include "dialogs/designer/dialogview.h"

#include "base/properties/propertylist.h"
#include "base/properties/typeprops.h"
#include "dialogs/designer/captionedit.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/designer/itemclipboard.h"
#include "dialogs/dialogdoc.h"
#include "base/foundation/commandids.h"

#include <QComboBox>

#include <algorithm>

namespace {
// In dialog units, used both as the margin to the dialog's edge and as the gap between buttons.
constexpr int kButtonSpacing = 7;
}

// The range entries cover every id between their two ends, so those ids must stay consecutive and
// in order. Copy, cut and delete share one state handler, because all three depend only on there
// being a selection.
BEGIN_MESSAGE_MAP(CDialogView, CView)
ON_COMMAND_RANGE(ID_DESIGN_ALIGN_LEFT, ID_DESIGN_SAME_SIZE, OnAlign)
ON_UPDATE_COMMAND_UI_RANGE(ID_DESIGN_ALIGN_LEFT, ID_DESIGN_SAME_SIZE, OnUpdateAlign)
ON_COMMAND(ID_DESIGN_CENTER_HORZ, OnCenterHorz)
ON_COMMAND(ID_DESIGN_CENTER_VERT, OnCenterVert)
ON_UPDATE_COMMAND_UI_RANGE(ID_DESIGN_CENTER_HORZ, ID_DESIGN_CENTER_VERT, OnUpdateCenter)
ON_COMMAND(ID_DESIGN_BUTTONS_RIGHT, OnButtonsRight)
ON_COMMAND(ID_DESIGN_BUTTONS_BOTTOM, OnButtonsBottom)
ON_UPDATE_COMMAND_UI_RANGE(ID_DESIGN_BUTTONS_RIGHT, ID_DESIGN_BUTTONS_BOTTOM, OnUpdateButtons)
ON_COMMAND(ID_DESIGN_TAB_ORDER, OnTabOrder)
ON_UPDATE_COMMAND_UI(ID_DESIGN_TAB_ORDER, OnUpdateTabOrder)
ON_COMMAND(ID_DESIGN_SPACE_HORZ, OnSpaceHorz)
ON_COMMAND(ID_DESIGN_SPACE_VERT, OnSpaceVert)
ON_UPDATE_COMMAND_UI_RANGE(ID_DESIGN_SPACE_HORZ, ID_DESIGN_SPACE_VERT, OnUpdateSpace)
ON_COMMAND(ID_DESIGN_TO_FRONT, OnToFront)
ON_UPDATE_COMMAND_UI(ID_DESIGN_TO_FRONT, OnUpdateToFront)
ON_COMMAND(ID_DESIGN_TO_BACK, OnToBack)
ON_UPDATE_COMMAND_UI(ID_DESIGN_TO_BACK, OnUpdateToBack)
ON_COMMAND(ID_DESIGN_SIZE_TO_CONTENT, OnSizeToContent)
ON_UPDATE_COMMAND_UI(ID_DESIGN_SIZE_TO_CONTENT, OnUpdateSizeToContent)
ON_COMMAND(ID_DESIGN_SELECT_PAGE_ITEMS, OnSelectPageItems)
ON_COMMAND_RANGE(ID_DESIGN_TOOL_FIRST, ID_DESIGN_TOOL_LAST, OnTool)
ON_UPDATE_COMMAND_UI_RANGE(ID_DESIGN_TOOL_FIRST, ID_DESIGN_TOOL_LAST, OnUpdateTool)
ON_COMMAND(ID_PROPERTY_PANE, OnPropertyPane)
ON_UPDATE_COMMAND_UI(ID_PROPERTY_PANE, OnUpdatePropertyPane)
ON_COMMAND(ID_EDIT_CLEAR, OnClear)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateEditSelection)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditSelection)
ON_COMMAND(ID_EDIT_CUT, OnCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditSelection)
ON_COMMAND(ID_EDIT_PASTE, OnPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnSelectAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateSelectAll)
ON_COMMAND(ID_EDIT_UNDO, OnUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateUndo)
ON_COMMAND(ID_EDIT_REDO, OnRedo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateRedo)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_DESIGN_POS, OnUpdatePosition)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_DESIGN_SIZE, OnUpdateSize)
END_MESSAGE_MAP()

BOOL CDialogView::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // A single selected item sees every command first (a tab strip's pages, a control's page).
    if (m_selection.size() == 1 && m_selection.front()->OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    // Reached when no item or several are selected, or when the single item does not take the
    // command.
    return CView::OnCmdMsg(nID, nCode, pExtra);
}

// ---- geometry ----

void CDialogView::DoAlign(UINT id)
{
    // The first selected item is the reference and stays put; the others align to it. At least two
    // items are therefore needed.
    if (m_selection.size() < 2 || IsLocked())
        return;
    CDialogDoc* doc = GetDocument();
    const DlgRect reference = m_selection.front()->m_rect;
    // The undo record must be taken before any item moves, since it has to hold the old
    // rectangles.
    doc->m_undo.RecordItems(CDialogUndo::Change, m_selection);
    bool changed = false;
    for (size_t i = 1; i < m_selection.size(); ++i)
        m_selection[i]->Align(id, reference, changed);
    // When every item was already in place the record is dropped again, so the user does not get
    // an undo step that does nothing.
    if (!changed) {
        doc->m_undo.DiscardLast();
        return;
    }
    doc->SetModified(true);
    doc->NotifyViews(CDialogDoc::HintRedraw);
}

void CDialogView::DoCenter(bool horizontal)
{
    if (m_bCaptionEditing || m_selection.empty() || IsLocked())
        return;
    // The selection moves as one block, keeping the distances inside it. In a dialog 200 wide, a
    // selection from 30 to 90 moves by (200 - 60) / 2 - 30 = 40 and ends up from 70 to 130.
    const DlgRect b = GetSelectionUnion();
    const QSize size = GetDocument()->m_size;
    if (horizontal)
        MoveSelection((size.width() + b.left - b.right) / 2 - b.left, 0, -1);
    else
        MoveSelection(0, (size.height() + b.top - b.bottom) / 2 - b.top, -1);
}

void CDialogView::DoSpaceEvenly(bool horizontal)
{
    const size_t n = m_selection.size();
    if (IsLocked() || n < 3)
        return;
    CDialogDoc* doc = GetDocument();
    doc->m_undo.RecordItems(CDialogUndo::Change, m_selection);
    // lo and hi read the near and far edge along the chosen axis, so the rest of the method serves
    // both directions.
    const auto lo = [horizontal](const CDialogItem* i) { return horizontal ? i->m_rect.left : i->m_rect.top; };
    const auto hi = [horizontal](const CDialogItem* i) { return horizontal ? i->m_rect.right : i->m_rect.bottom; };
    // The start values are the limits of a signed 16-bit number, so any coordinate within that
    // range replaces them.
    int least = 32767, most = -32768, total = 0;
    for (const CDialogItem* item : m_selection) {
        least = std::min(least, lo(item));
        most = std::max(most, hi(item));
        total += hi(item) - lo(item);
    }
    // A copy is sorted because the order of m_selection matters elsewhere: its first item is the
    // reference for aligning. The stable sort keeps selection order among items that start at the
    // same place.
    std::vector<CDialogItem*> sorted = m_selection;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const CDialogItem* a, const CDialogItem* b) { return lo(a) < lo(b); });
    // The free space is shared among n - 1 gaps. Widths 20, 30 and 20 between 0 and 100 leave 30,
    // so each gap is 15. The division drops a remainder: over a span of 101 the gap is still 15
    // and the row ends at 100.
    const int gap = (most - least - total) / int(n - 1);
    if (gap < 0)
        return;
    for (size_t i = 1; i < sorted.size(); ++i) {
        DlgRect& r = sorted[i]->m_rect;
        // Each start is measured from the previous item's already moved edge, so the items must be
        // handled in sorted order. The first one stays where it is.
        const int start = hi(sorted[i - 1]) + gap;
        if (horizontal)
            r.offset(start - r.left, 0);
        else
            r.offset(0, start - r.top);
        sorted[i]->OnRectChanged();
    }
    Redraw();
    doc->SetModified(true);
}

void CDialogView::DoButtons(bool bottom)
{
    if (IsLocked() || (bottom && m_bCaptionEditing))
        return;
    std::vector<CDialogItem*> buttons;
    // Items of other kinds in the selection are passed over. The buttons are later laid out in the
    // order they were selected, not by their present positions.
    for (CDialogItem* item : m_selection)
        if (item->m_nKind == kindButton)
            buttons.push_back(item);
    if (buttons.empty())
        return;
    CDialogDoc* doc = GetDocument();
    doc->m_undo.RecordItems(CDialogUndo::Change, buttons);
    const QSize size = doc->m_size;
    if (bottom) {
        // Two buttons 50 wide take 7 + 100 = 107 units. In a dialog 200 wide the row starts at
        // (200 - 107) / 2 = 46 and the second button at 46 + 50 + 7 = 103.
        int total = (int(buttons.size()) - 1) * kButtonSpacing;
        for (const CDialogItem* b : buttons)
            total += b->m_rect.width();
        int x = (size.width() - total) / 2;
        for (CDialogItem* b : buttons) {
            const int w = b->m_rect.width();
            b->MoveTo({x, size.height() - kButtonSpacing - b->m_rect.height()});
            x += w + kButtonSpacing;
        }
    } else {
        // The column runs down the right side, each button set against the right margin by its own
        // width. With buttons 14 high the tops are at 7, 28 and 49.
        int y = kButtonSpacing;
        for (CDialogItem* b : buttons) {
            b->MoveTo({size.width() - kButtonSpacing - b->m_rect.width(), y});
            y += b->m_rect.height() + kButtonSpacing;
        }
    }
    Redraw();
}

void CDialogView::DoFrontBack(bool front)
{
    // Only a single item can be restacked. The document renumbers after the move, so this command
    // also changes the item's place in the tab order.
    if (m_bCaptionEditing || m_selection.size() != 1)
        return;
    CDialogDoc* doc = GetDocument();
    if (front)
        doc->BringToFront(m_selection.front());
    else
        doc->SendToBack(m_selection.front());
    Redraw();
}

void CDialogView::DoSizeToContent()
{
    if (IsLocked() || m_selection.empty())
        return;
    CDialogDoc* doc = GetDocument();
    doc->m_undo.RecordItems(CDialogUndo::Change, m_selection);
    const QFont font = doc->GetFont();
    for (CDialogItem* item : m_selection)
        item->SizeToContent(font, m_units);
    doc->NotifyViews(CDialogDoc::HintRedraw);
}

void CDialogView::ToggleTabOrder()
{
    // Entering and leaving the mode both restart the numbering at 0 and drop the selection. While
    // the mode is on, DoUndo and DoRedo do not touch the document's history.
    m_bTabOrder = !m_bTabOrder;
    m_nNextTab = 0;
    m_selection.clear();
    Redraw();
}

// ---- items ----

void CDialogView::DoDelete()
{
    // While a caption is being edited, the edit commands act on its text and leave the items
    // alone.
    if (m_bCaptionEditing) {
        m_captionEdit->Clear();
        return;
    }
    if (m_selection.empty())
        return;
    CDialogDoc* doc = GetDocument();
    // Recorded while the items are still in the document, before any of them is detached.
    doc->m_undo.RecordItems(CDialogUndo::Delete, m_selection);
    // The selection is emptied before the items go, so nothing run during the loop finds a
    // released item in it. A moved-from vector has no guaranteed content, hence the explicit
    // clear.
    const std::vector<CDialogItem*> gone = std::move(m_selection);
    m_selection.clear();
    for (CDialogItem* item : gone) {
        doc->DetachItem(item);
        // The picture cache is keyed by the item's address, so its entry must go before the
        // release; a later item could be created at the same address. The release comes last
        // because the steps before it use the pointer.
        m_pictures.remove(item);
        item->ReleaseItem();
    }
    // Closes the gaps in the numbering: indexes 0, 1, 3 become 0, 1, 2.
    doc->RenumberTabOrder();
    Redraw();
}

void CDialogView::DoCopy(bool cut)
{
    if (m_bCaptionEditing) {
        cut ? m_captionEdit->Cut() : m_captionEdit->Copy();
        return;
    }
    if (m_selection.empty())
        return;
    // A cut deletes only after the copy has succeeded, so a clipboard failure loses no items.
    if (CopySelection(this, cut ? 0 : 1) && cut)
        DoDelete();
}

void CDialogView::DoPaste()
{
    if (m_bCaptionEditing) {
        m_captionEdit->Paste();
        return;
    }
    PasteItems(this);
}

void CDialogView::DoSelectAll()
{
    CDialogDoc* doc = GetDocument();
    // The selection takes the document's order, back to front, so the backmost item becomes the
    // reference for a following align. Items on hidden tab pages are included.
    m_selection = doc->m_items;
    doc->NotifyViews(CDialogDoc::HintRedraw);
}

void CDialogView::DoSelectPageItems()
{
    if (m_selection.empty())
        return;
    // The first selected item supplies the page key; an empty key means it offers no page and the
    // selection stays as it was.
    const QString key = m_selection.front()->GetPageKey();
    if (key.isEmpty())
        return;
    std::vector<CDialogItem*> page;
    for (CDialogItem* item : GetDocument()->m_items)
        if (item->m_strParentTab == key)
            page.push_back(item);
    // The comparison includes the order, so the same items selected in another order are still
    // replaced by the document's order.
    if (page.empty() || page == m_selection)
        return;
    m_selection = std::move(page);
    GetDocument()->NotifyViews(CDialogDoc::HintRedraw);
}

void CDialogView::DoUndo()
{
    // The caption editor keeps its own undo, separate from the document's. DoRedo has no such
    // branch and does nothing during a caption edit.
    if (m_bCaptionEditing) {
        m_captionEdit->Undo();
        return;
    }
    if (!m_bTabOrder)
        GetDocument()->m_undo.Undo(GetDocument());
}

void CDialogView::DoRedo()
{
    if (!m_bTabOrder && !m_bCaptionEditing)
        GetDocument()->m_undo.Redo(GetDocument());
}

void CDialogView::OnTool(UINT id)
{
    // The tool's kind is its id's distance from the first tool id, so the ids must follow the
    // order of the kinds. The current kind is kept statically, shared by all designer views.
    CDialogTool::SetCurrentKind(int(id - ID_DESIGN_TOOL_FIRST));
}

void CDialogView::OnPropertyPane()
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, ID_PROPERTY_PANE);
}

// ---- command states ----

void CDialogView::OnUpdateAlign(CCmdUI* ui)
{
    // The state handlers repeat the conditions their commands test, so a change to one side has to
    // be made on the other.
    ui->Enable(m_selection.size() >= 2 && !IsLocked());
}

void CDialogView::OnUpdateCenter(CCmdUI* ui)
{
    ui->Enable(!m_bCaptionEditing && !m_selection.empty() && !IsLocked());
}

void CDialogView::OnUpdateSpace(CCmdUI* ui)
{
    ui->Enable(m_selection.size() >= 3 && !IsLocked());
}

void CDialogView::OnUpdateButtons(CCmdUI* ui)
{
    const bool button = std::any_of(m_selection.begin(), m_selection.end(),
                                    [](const CDialogItem* i) { return i->m_nKind == kindButton; });
    ui->Enable(!IsLocked() && button);
}

void CDialogView::OnUpdateTabOrder(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetCheck(m_bTabOrder ? 1 : 0);
}

void CDialogView::OnUpdateToFront(CCmdUI* ui)
{
    // An item's tab index is its position in the document's list, and the last position is the
    // front. The frontmost item is therefore refused here, and index 0 in OnUpdateToBack.
    ui->Enable(!m_bCaptionEditing && m_selection.size() == 1
               && m_selection.front()->m_nTabIndex < int(GetDocument()->m_items.size()) - 1);
}

void CDialogView::OnUpdateToBack(CCmdUI* ui)
{
    ui->Enable(!m_bCaptionEditing && m_selection.size() == 1 && m_selection.front()->m_nTabIndex >= 1);
}

void CDialogView::OnUpdateSizeToContent(CCmdUI* ui)
{
    // One item that can be sized to its content is enough to enable the command.
    const bool fits = std::any_of(m_selection.begin(), m_selection.end(),
                                  [](const CDialogItem* i) { return i->GetDesignFlags() & DF_SIZE_TO_CONTENT; });
    ui->Enable(!m_bCaptionEditing && !IsLocked() && fits);
}

void CDialogView::OnUpdateTool(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetCheck(int(ui->m_nID - ID_DESIGN_TOOL_FIRST) == CDialogTool::CurrentKind() ? 1 : 0);
}

void CDialogView::OnUpdatePropertyPane(CCmdUI* ui)
{
    CWnd* main = AfxGetMainWnd();
    ui->Enable(main != nullptr);
    // The pane belongs to the main window, which is asked for its state each time. Without a main
    // window the command is disabled and unchecked.
    ui->SetCheck(main && main->SendMessage(WM_ZEM_FLOATSTATE, FLOAT_PROPERTY_PANE) ? 1 : 0);
}

void CDialogView::OnUpdateEditSelection(CCmdUI* ui)
{
    ui->Enable(m_bCaptionEditing ? m_captionEdit->HasSelection() : !m_selection.empty());
}

void CDialogView::OnUpdatePaste(CCmdUI* ui)
{
    ui->Enable(m_bCaptionEditing ? ClipboardHasText() : CanPasteItems());
}

void CDialogView::OnUpdateSelectAll(CCmdUI* ui)
{
    ui->Enable(!GetDocument()->m_items.empty());
}

void CDialogView::OnUpdateUndo(CCmdUI* ui)
{
    ui->Enable(m_bCaptionEditing ? m_captionEdit->CanUndo() : !m_bTabOrder && GetDocument()->m_undo.CanUndo());
}

void CDialogView::OnUpdateRedo(CCmdUI* ui)
{
    ui->Enable(!m_bTabOrder && !m_bCaptionEditing && GetDocument()->m_undo.CanRedo());
}

void CDialogView::OnUpdatePosition(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetText(PositionText());
}

void CDialogView::OnUpdateSize(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetText(SizeText());
}

// ---- the property pane ----

CCmdTarget* CDialogView::PaneObject() const
{
    // One selected item is shown itself, and with no selection the dialog is. Several items give
    // null, which leaves the pane without an object and makes OnPaneChanged ignore edits.
    if (m_selection.size() == 1)
        return m_selection.front();
    if (m_selection.empty())
        return GetDocument();
    return nullptr;
}

LRESULT CDialogView::OnPaneRefresh(QComboBox* combo, CPropertyList* list)
{
    CCmdTarget* object = PaneObject();
    // The combo's item data is the object's address, with 0 standing for nothing shown. The list
    // is rebuilt only when that object changes; otherwise just the values are refreshed below.
    const auto shown = combo && combo->currentIndex() >= 0 ? combo->currentData().toULongLong() : 0;
    if (combo && list && shown != qulonglong(object)) {
        combo->setUpdatesEnabled(false);
        combo->clear();
        QString text;
        // The document is ruled out before each cast, because the cast to CDialogItem holds only
        // for items.
        if (object == GetDocument())
            text = QStringLiteral("[Dialog]");
        else if (object)
            text = static_cast<CDialogItem*>(object)->GetDisplayName();
        if (!text.isEmpty()) {
            combo->addItem(text, qulonglong(object));
            combo->setCurrentIndex(0);
        }
        combo->setUpdatesEnabled(true);
        list->ResetContent();
        if (object == GetDocument()) {
            ComPtr<ITypeInfo> info;
            if (SUCCEEDED(CDialogDoc::dispatchMap().GetTypeInfo(&info)))
                extEnumPropertiesList(info.get(), list);
        } else if (object) {
            static_cast<CDialogItem*>(object)->EnumProperties(list);
        }
        list->CalcNamePartWidth();
    }
    extRefreshProperties(object, list);
    return 1;
}

void CDialogView::OnPaneChanged(CSingleProperty* row)
{
    CCmdTarget* object = PaneObject();
    if (!object || !row)
        return;
    CDialogDoc* doc = GetDocument();
    if (object != doc) {
        auto* item = static_cast<CDialogItem*>(object);
        // The item is recorded before the property is set, so undo can bring back the old value.
        // For the dialog itself, setters such as CDialogDoc::SetWidth make their own record.
        doc->m_undo.RecordItem(CDialogUndo::Change, item);
        if (item->GetDesignFlags() & DF_ACTIVEX)
            doc->SetModified(true);
    }
    extSetProperty(object, row);
    doc->NotifyViews(CDialogDoc::HintRedrawAll);
}

LRESULT CDialogView::OnPaneFill(QComboBox* combo, bool scriptNames)
{
    if (!combo)
        return 1;
    // Clearing the combo loses the current entry, so its object is remembered and looked up again
    // afterwards. If that object is gone, findData returns -1 and no entry is current.
    const QVariant before = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    combo->clear();
    CDialogDoc* doc = GetDocument();
    const QString top = doc->GetTopLevelName();
    combo->addItem(scriptNames ? top : u'[' + top + u']', qulonglong(doc));
    for (CDialogItem* item : doc->m_items) {
        // In the list of script names an unnamed item is left out, since a script has no way to
        // refer to it.
        if (scriptNames && item->m_strName.isEmpty())
            continue;
        combo->addItem(scriptNames ? item->m_strName : item->GetDisplayName(), qulonglong(item));
    }
    if (before.isValid())
        combo->setCurrentIndex(combo->findData(before));
    return 1;
}

void CDialogView::OnPaneSelect(CCmdTarget* object)
{
    if (!object) {
        SelectItem(nullptr, false);
        return;
    }
    const auto& list = GetDocument()->m_items;
    // The address is looked up among the present items before it is cast or used, so the document
    // or an item already removed changes nothing.
    if (std::find(list.begin(), list.end(), object) != list.end())
        SelectItem(static_cast<CDialogItem*>(object), false);
}

LRESULT CDialogView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Objects and controls travel as raw pointers in the message parameters, so sender and view
    // must be in the same process. For the fill message, lParam is a switch: nonzero asks for
    // script names.
    switch (message) {
    case WM_PROPPANE_REFRESH:
        return OnPaneRefresh(reinterpret_cast<QComboBox*>(wParam), reinterpret_cast<CPropertyList*>(lParam));
    case WM_PROPERTY_CHANGED: OnPaneChanged(reinterpret_cast<CSingleProperty*>(lParam)); return 0;
    case WM_PROPPANE_FILLOBJECTS: return OnPaneFill(reinterpret_cast<QComboBox*>(wParam), lParam != 0);
    case WM_PROPPANE_SELECTOBJECT: OnPaneSelect(reinterpret_cast<CCmdTarget*>(wParam)); return 0;
    default: return CView::WindowProc(message, wParam, lParam);
    }
}
