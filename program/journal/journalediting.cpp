// The journal's edit mode: the current row becomes a small form over a working copy of its
// operation. Cells are stored through the operation's own setters (so the document state, the
// folder right and the protected period gate every change), the template script recalculates the
// copy, and saving writes the copy and copies it back into the cached operation.

#include "program/journal/journalwnd.h"

#include "base/ui/appdata.h"
#include "base/foundation/patterns.h"
#include "data/documents/folders.h"
#include "platform/com/dispatchdriver.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/journal/journaldialogs.h"
#include "program/journal/journaledit.h"
#include "program/journal/journalsheets.h"
#include "program/journal/transsheet.h"
#include "program/opedit/operationsheet.h"
#include "program/items/elementpick.h"
#include "program/opedit/pqsdialog.h"
#include "program/opedit/transcells.h"
#include "program/operations/bindingsupport.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/states.h"
#include "program/operations/transaction.h"
#include "program/operations/transparts.h"
#include "program/operations/windowhooks.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "platform/ui/docview.h"
#include "data/access/rights.h"
#include "data/session/datasource.h"
#include "base/foundation/datetext.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/templates/templaterunner.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QScrollBar>

namespace journalediting {

// Dispatch ids of the operation's and the transaction's properties that the cells set: the
// property setters carry the gates and the change masks.
enum : DISPID { kOpName = 2, kOpMemo = 3, kOpDate = 7, kOpSum = 9, kOpDocNo = 10, kOpFormID = 11, kTransDate = 30 };

// Goes through IDispatch rather than a direct member write so that the property's own setter runs.
// A setter that refuses throws COleDispatchException, which is not caught here: StoreCellEditor
// and OnEditorButton call this inside a try block and show the error there.
void putProperty(CCmdTarget* target, DISPID id, const COleVariant& value)
{
    // The pointer is borrowed: GetIDispatch(false) adds no reference and the driver is told not to
    // release one, so the target's reference count stays as it was.
    COleDispatchDriver driver(target->GetIDispatch(false), false);
    static const BYTE params[] = VTS_VARIANT;
    driver.InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, static_cast<const VARIANT*>(&value));
}

// The template that a typed text names, the user choosing among several; 0 when none is found,
// none is chosen, or the one chosen is a group, which cannot be run. Finding none is the common
// case of a name typed as it stands, so it is not said: the cell's hint tells what it looks up.
long templateNamed(const QString& text)
{
    long id = 0;
    if (!PickTreeElementLike(etTemplate, text, id, 0, 0, 0, false) || !id)
        return 0;
    // The picked node is looked up again because the pick returns only an id. A type of 0 marks a
    // group, and like a missing node it yields 0, so the caller falls back to storing the text as
    // a plain name.
    CNode* node = CElementRegistry::GetNode(id, etTemplate);
    return node && !node->IsMissing() && node->m_type != 0 ? id : 0;
}

// The top byte of the state holds the header's locks: 1 the sum, 2 the date, 4 the done mark in
// the margin, 8 adding and deleting rows. A state of 0x09000000 gives 9, so the sum and the rows
// are locked while the date stays open.
unsigned long headerLocks(const COperation& op)
{
    return (op.m_state >> 24) & 0xFF;
}

} // namespace journalediting

// ---- cells -------------------------------------------------------------------------------------

bool CJournalWnd::IsCellEditable(int line, int column)
{
    // Column 0 is the margin with its marks and never a form cell. Testing m_editing here too
    // makes MoveToCell refuse outside the edit mode.
    if (column < 1 || column >= CJournalColumns::kCount || !m_editing)
        return false;
    // In the header only a locked sum is refused. A locked date can still be entered, but
    // editorSettings opens it read-only and without the calendar.
    if (line == 0)
        return !(column == kJrnColSum && (journalediting::headerLocks(*m_work) & 1));
    const int row = TransOfLine(line);
    if (row < 0 || row >= m_work->ListCount() || line > 2 * std::min<long>(m_work->ListCount(), 7))
        return false;
    const bool first = line % 2 == 1;
    const bool single = !JournalIsMultiRow(*m_work, row);
    // The row's lock bits come in pairs for its two lines: 1 and 128 for the sums, 2 and 4 for the
    // accounts, 8 and 16 for the agents, 32 and 64 for the entity. 256 locks the date, which only
    // the first line has.
    CTransactionList* list = m_work->GetTransList(row);
    const unsigned long locks = list ? list->m_uiLocks : 0;
    switch (column) {
    case kJrnColLabel: return first && single;
    case kJrnColDate: return first && single && !(locks & 256);
    case kJrnColAccount:
    case kJrnColAgent: return true;
    case kJrnColSum: return single && !(locks & (first ? 1 : 128));
    // With several rows the first line stays enterable although nothing can be typed there: its
    // button opens the dialog with the transaction's lists. The second line needs an entity,
    // because its button edits that entity's price and quantity.
    case kJrnColEntity: {
        if (first)
            return !(single && (locks & 32));
        CTransaction* t = JournalFirstTrans(*m_work, row);
        return single && t && t->m_entity;
    }
    default: return false;
    }
}

// Decides only the grey look, never whether a cell can be entered; IsCellEditable answers that.
// The two differ for accounts and agents, which grey under their locks but can still be reached.
bool CJournalWnd::isLockedLook(int line, int column)
{
    if (line == 0) {
        const unsigned long h = journalediting::headerLocks(*m_work);
        return (column == 0 && (h & 4)) || (column == kJrnColDate && (h & 2)) || (column == kJrnColSum && (h & 1));
    }
    const int row = TransOfLine(line);
    if (row < 0 || row >= m_work->ListCount())
        return false;
    const bool first = line % 2 == 1;
    // A transaction of several rows is greyed whole, apart from the margin and the second line's
    // label, since its values are changed in the lists dialog rather than in the cells.
    if (JournalIsMultiRow(*m_work, row))
        return column >= 1 && !(column == kJrnColLabel && !first);
    CTransactionList* list = m_work->GetTransList(row);
    const unsigned long locks = list ? list->m_uiLocks : 0;
    switch (column) {
    case kJrnColDate: return first && (locks & 256);
    case kJrnColAccount: return locks & (first ? 2 : 4);
    case kJrnColSum: return locks & (first ? 1 : 128);
    case kJrnColAgent: return locks & (first ? 8 : 16);
    case kJrnColEntity: {
        if (first)
            return locks & 32;
        CTransaction* t = JournalFirstTrans(*m_work, row);
        return (locks & 64) || !t || !t->m_entity;
    }
    default: return false;
    }
}

// Chooses the button and the input mode for one cell. A cell starts as plain text without a
// button, and the switches name only what differs, so a new column behaves as simple text until it
// gets a case.
void CJournalWnd::editorSettings(int column, int line, int& button, int& mode) const
{
    button = CJournalEdit::ButtonNone;
    mode = CJournalEdit::ModeText;
    const unsigned long h = journalediting::headerLocks(*m_work);
    if (line == 0) {
        switch (column) {
        case kJrnColLabel: button = 0, mode = CJournalEdit::ModeButton; break;
        case kJrnColDate:
            button = (h & 2) ? CJournalEdit::ButtonNone : CJournalEdit::ButtonCalendar;
            mode = (h & 2) ? CJournalEdit::ModeReadOnly : CJournalEdit::ModeDate;
            break;
        case kJrnColAccount:
        case kJrnColAgent: button = CJournalEdit::ButtonDots; break;
        case kJrnColSum: mode = (h & 1) ? CJournalEdit::ModeReadOnly : CJournalEdit::ModeText; break;
        default: break;
        }
        return;
    }
    const int row = TransOfLine(line);
    const bool first = line % 2 == 1;
    const bool multi = JournalIsMultiRow(*m_work, row);
    CTransactionList* list = row < m_work->ListCount() ? m_work->GetTransList(row) : nullptr;
    const unsigned long locks = list ? list->m_uiLocks : 0;
    // The first line's date and sum are typed, while the label and the second line's sum are mere
    // buttons that open a sheet or a dialog. OnEditorButton holds the matching actions, so a
    // button given here needs a case there.
    switch (column) {
    case kJrnColLabel:
        button = multi ? CJournalEdit::ButtonNone : CJournalEdit::ButtonDots;
        mode = CJournalEdit::ModeButton;
        break;
    case kJrnColDate:
        button = CJournalEdit::ButtonCalendar;
        mode = (locks & 256) ? CJournalEdit::ModeReadOnly : CJournalEdit::ModeDate;
        break;
    case kJrnColAccount:
    case kJrnColAgent: button = CJournalEdit::ButtonDots; break;
    case kJrnColSum:
        if (!first)
            button = CJournalEdit::ButtonDots, mode = CJournalEdit::ModeButton;
        break;
    // The entity's name can be typed only for a single-row transaction without its lock. The
    // second line is read-only in either case, and its button appears only when there is a single
    // row to price.
    case kJrnColEntity:
        if (first) {
            button = CJournalEdit::ButtonDots;
            mode = (multi || (locks & 32)) ? CJournalEdit::ModeReadOnly : CJournalEdit::ModeText;
        } else {
            button = multi ? CJournalEdit::ButtonNone : CJournalEdit::ButtonDots;
            mode = CJournalEdit::ModeReadOnly;
        }
        break;
    default: break;
    }
}

void CJournalWnd::placeEditor()
{
    if (!m_editing || !m_editor || m_editRow < 0)
        return;
    int y = m_headerHeight;
    for (int i = m_top; i < m_editRow && i < RowCount(); ++i)
        y += RowHeight(i);
    y += m_curLine * m_lineHeight;
    int x = ColumnLeft(m_curColumn);
    int w = m_widths[size_t(m_curColumn)];
    // Transaction lines print a short label before the value, so the editor starts to the right of
    // it. In the entity column the inner scroll bar takes the right edge, and the editor is
    // narrowed to leave it uncovered.
    if (m_curLine > 0) {
        const int label = JournalLabelChars(m_curColumn, m_curLine % 2 == 0) * m_avgChar;
        x += label;
        w -= label;
        if (m_curColumn == kJrnColEntity && m_innerBar && m_innerBar->isVisible())
            w -= m_innerBar->width();
    }
    // The lower bound keeps the editor usable in a very narrow column. A date may reach beyond its
    // column so that the whole date can be seen.
    w = std::max(w - 1, 8);
    if (m_editor->InputMode() == CJournalEdit::ModeDate)
        w = std::max(w, m_editor->DateWidth(m_lineHeight - 1));
    m_editor->setGeometry(x, y, w, m_lineHeight - 1);
}

// Fills the editor from the working copy for the given column and the current m_curLine, so that
// line must be set first. Text typed but not yet stored is lost, which the callers use to show the
// stored value again.
void CJournalWnd::LoadCellEditor(int column)
{
    int button = 0, mode = 0;
    editorSettings(column, m_curLine, button, mode);
    m_editor->SetButtonKind(button);
    m_editor->SetInputMode(mode);
    m_editor->SetGreyed(isLockedLook(m_curLine, column));
    m_editor->SetMarked(false);
    const int row = TransOfLine(m_curLine);
    const bool second = m_curLine > 0 && m_curLine % 2 == 0;
    if (column == kJrnColDate && (m_curLine == 0 || !JournalIsMultiRow(*m_work, row))) {
        CTransaction* t = row >= 0 ? JournalFirstTrans(*m_work, row) : nullptr;
        m_editor->SetDate(row < 0 ? m_work->m_date : t ? t->m_date : COleDateTime());
    } else {
        m_editor->setText(JournalEditText(*m_work, row, column, second));
    }
    // Without a template the header's name cell also takes a template's name: its hint says so.
    const bool nameLooksUp = row < 0 && column == kJrnColAgent && !m_work->m_templateId;
    m_editor->setPlaceholderText(nameLooksUp ? CResources::LoadString(IDS_JRN_NAME_HINT) : QString());
    m_editor->setToolTip(m_editor->placeholderText());
    // Cleared last, after the text and the date have been set: StoreCellEditor takes a modified
    // editor for one with something to store and would otherwise write the loaded value back.
    m_editor->setModified(false);
}

// Returns true when the text was stored or there was nothing to store, and false when it was
// refused. Header cells go to the operation, the others to the first row of the transaction shown
// on the current line.
bool CJournalWnd::StoreCellEditor(int column)
{
    if (!m_editing || !m_editor || !m_editor->isModified())
        return true;
    // Cleared before the attempt, so a refused text does not count as pending any more.
    // takeTypedDate is the exception: it sets the flag again so that a date that cannot be read is
    // tried once more.
    m_editor->setModified(false);
    const QString text = m_editor->text().trimmed();
    const int row = TransOfLine(m_curLine);
    const bool second = m_curLine > 0 && m_curLine % 2 == 0;
    try {
        if (row < 0) {
            switch (column) {
            case kJrnColDate:
                // The typed text has to be turned into the editor's date first, since GetDate is
                // what gets stored.
                if (!takeTypedDate())
                    return false;
                journalediting::putProperty(m_work, journalediting::kOpDate, COleVariant(m_editor->GetDate()));
                break;
            case kJrnColAccount:
                journalediting::putProperty(m_work, journalediting::kOpDocNo, COleVariant(text));
                // A document without a number is no longer the form's document.
                if (text.isEmpty() && m_work->m_formId)
                    journalediting::putProperty(m_work, journalediting::kOpFormID, COleVariant(LONG(0), VT_I4));
                break;
            case kJrnColSum: {
                const COleCurrency sum = CCrcPattern::ParseCurrency(text);
                if (sum.GetStatus() != COleCurrency::valid) {
                    QApplication::beep();
                    return false;
                }
                // The header's sum goes first, through its gated setter: if that throws, the
                // transaction is left as it was. With exactly one transaction of one row both sums
                // are kept equal, and the first line's sum cell does the same in the other
                // direction.
                journalediting::putProperty(m_work, journalediting::kOpSum, COleVariant(sum));
                if (m_work->ListCount() == 1 && !JournalIsMultiRow(*m_work, 0))
                    if (CTransaction* t = m_work->GetTransList(0)->GetRow(0))
                        t->SetSumValue(sum);
                break;
            }
            case kJrnColAgent: {
                // Without a template the text may name one: it is attached and run.
                const long templateId = m_work->m_templateId || text.isEmpty() ? 0 : journalediting::templateNamed(text);
                // When a template is found the typed text served only to find it and is not stored
                // as the name. The run fires all events, as for a new operation, because the
                // template has just been attached.
                if (templateId) {
                    m_work->m_templateId = templateId;
                    RunTemplate(true);
                } else {
                    journalediting::putProperty(m_work, journalediting::kOpName, COleVariant(text));
                }
                break;
            }
            case kJrnColEntity: journalediting::putProperty(m_work, journalediting::kOpMemo, COleVariant(text)); break;
            default: break;
            }
            // Header cells end here without the recalc at the bottom, which follows only a stored
            // transaction cell.
            update();
            return true;
        }
        CTransactionList* list = m_work->GetTransList(row);
        CTransaction* t = list ? list->GetRow(0) : nullptr;
        if (!t)
            return false;
        switch (column) {
        case kJrnColDate:
            if (!second) {
                if (!takeTypedDate())
                    return false;
                journalediting::putProperty(t, journalediting::kTransDate, COleVariant(m_editor->GetDate()));
            }
            break;
        case kJrnColAccount: {
            long id = 0;
            // An empty text is valid and stores 0, which clears the account. For an unknown code
            // the cell is loaded again, so the old code replaces the typed one once the message is
            // closed.
            if (!text.isEmpty()) {
                id = AccountIdByCode(text, extGetDefaultAccountPlan());
                if (!id) {
                    AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK | MB_ICONWARNING);
                    LoadCellEditor(column);
                    return false;
                }
            }
            // As in the operation's own cells: a balance account paired with an off-balance one
            // is said at once.
            TransCells::SetAccount(*m_work, row, second, id);
            break;
        }
        case kJrnColSum:
            if (!second) {
                const COleCurrency sum = CCrcPattern::ParseCurrency(text);
                if (sum.GetStatus() != COleCurrency::valid) {
                    QApplication::beep();
                    return false;
                }
                t->SetSumValue(sum);
                if (m_work->ListCount() == 1)
                    journalediting::putProperty(m_work, journalediting::kOpSum, COleVariant(sum));
            }
            break;
        case kJrnColAgent: {
            // The second line shows m_agFrom, the first m_agTo. The present id goes in and the
            // found one comes back; when the search fails or is given up, nothing is applied.
            long id = second ? t->m_agFrom : t->m_agTo;
            if (!FindAgentLike(QStringLiteral("Journal"), id, text, 0, 0, 0))
                return false;
            list->ApplyAgent(second, id);
            break;
        }
        case kJrnColEntity:
            if (!second) {
                long id = t->m_entity;
                if (!FindEntityLike(QStringLiteral("Journal"), 0, text, id, 0, 0))
                    return false;
                t->SetEntity(id);
            }
            break;
        default: break;
        }
    } catch (const COleDispatchException& e) {
        JournalShowError(e);
        return false;
    }
    // Reached once a transaction cell has been handled without a refusal, so that the template's
    // script can adjust the other values. The script may also change the number of transactions,
    // which recalc then takes into the layout.
    recalc();
    return true;
}

bool CJournalWnd::takeTypedDate()
{
    if (m_editor->TakeTypedDate())
        return true;
    // The text stays, marked and still to be stored, until the user mends it.
    m_editor->setModified(true);
    return false;
}

bool CJournalWnd::StoreCurrentCell()
{
    // What holds the user in a cell is the editor's mark, not the result of the store. An unknown
    // account has already been reported and its cell reloaded, so moving on is allowed, while a
    // date that could not be read stays marked and blocks the move.
    StoreCellEditor(m_curColumn);
    return !m_editor || !m_editor->IsMarked();
}

bool CJournalWnd::MoveToCell(int column, int line)
{
    // The target is tested before anything is stored, so a step to a cell that cannot be entered
    // changes nothing. The arrow keys rely on this: they try one cell after another until this
    // method returns true.
    if (!IsCellEditable(line, column) || !StoreCurrentCell())
        return false;
    m_editor->hide();
    m_curColumn = column;
    // Line and column must be set before the load, which reads m_curLine. The placing follows the
    // load because the editor's width depends on the input mode just chosen: a date may need more
    // than the column.
    m_curLine = line;
    LoadCellEditor(column);
    placeEditor();
    m_editor->show();
    m_editor->selectAll();
    m_editor->setFocus();
    update();
    return true;
}

// ---- begin, save, leave ------------------------------------------------------------------------

bool CJournalWnd::BeginEdit()
{
    // Every test that can refuse comes before m_editing is set, so a refusal leaves no half-open
    // form to undo. The document lock is taken last, which means no later test can fail while it
    // is held.
    if (m_editing || extIsReadOnly() || m_current < 0 || m_current >= RowCount())
        return false;
    m_marked = -1;
    const long id = m_rows[size_t(m_current)].id;
    // A row with id 0 is the new operation, kept in the cache under that id. The checks below
    // concern documents that exist already; NewOperation has tested the state and the date of a
    // new one itself.
    COperation* op = id ? OperationOf(m_current) : COperationHash::GetOperation(0);
    if (!op || op->InTrash() || (op->m_state & kOpLoadFailed))
        return false;
    if (id) {
        bool readOnly = false, lock = false;
        if (CWorkArea* area = extGetWorkArea())
            area->FireOnShowTrans(id, true, readOnly, lock);
        if (readOnly || lock)
            return false;
        if (!extIsStateFlagSet(op->m_stateId, sfEdit)) {
            ShowStateRefusal(sfEdit, op->m_stateId);
            return false;
        }
        // The folder's right to edit documents refuses silently; the protected period says why.
        if (!op->IsFolderRightEnabled(0x800, false) || !op->CanChangeDate())
            return false;
        // Nobody else edits the document meanwhile (the operation editor takes the same lock);
        // held by another, the lock's refusal says by whom.
        if (!op->m_locked) {
            if (!op->Lock(0x1))
                return false;
            // The id is kept only when the lock was taken here. If the operation was locked
            // already, m_lockedId stays 0 and leaveEdit does not release a lock that belongs to
            // another holder.
            m_lockedId = id;
        }
    }
    m_editing = true;
    m_editRow = m_current;
    // The editor's place is worked out from the first visible row, so the journal's own scroll bar
    // is off while the form is open. leaveEdit turns it on again.
    m_vbar->setEnabled(false);
    ensureVisible(m_current);
    m_work->Clear();
    op->CopyTo(*m_work);
    // The protected period is tested against the date the operation was read with, too.
    m_work->m_loadedDate = op->m_loadedDate;
    m_curColumn = kJrnColDate;
    if (!m_editor) {
        m_editor = new CJournalEdit(this);
        m_editor->setFont(m_font);
        m_editor->onKey = [this](int key, Qt::KeyboardModifiers mods) { return OnEditKey(key, mods); };
        m_editor->onButton = [this] { OnEditorButton(); };
    }
    // Runs after the copy is filled, since the script works on m_work, and after the editor
    // exists, since a change in the number of rows places it again. A new operation gets all
    // events, an existing one only those for editing and recalculating.
    RunTemplate(id == 0);
    m_firstTrans = 0;
    updateInnerBar();
    m_curLine = 0;
    LoadCellEditor(m_curColumn);
    placeEditor();
    m_editor->show();
    m_editor->selectAll();
    m_editor->setFocus();
    update();
    AfxRequestIdleUpdate(); // the status bar's count
    return true;
}

// Only the folder view gives a target folder. In other views m_elementId names something else, so
// 0 is returned.
long CJournalWnd::targetFolder() const
{
    return m_viewCommand == ID_VIEW_FOLDERS ? m_elementId : 0;
}

bool CJournalWnd::SaveEdited()
{
    // A successful save leaves the form open on the saved operation; EndEdit is the one that also
    // closes it. An unmodified copy counts as saved and is not written.
    if (!m_editing || !StoreCurrentCell())
        return false;
    if (!m_work->IsModified())
        return true;
    if (!m_haveSelection)
        return false;
    const long folder = targetFolder();
    CWorkArea* area = extGetWorkArea();
    // A date outside the working period is allowed after a question whose default button is
    // Cancel, so pressing Enter without reading does not save.
    if (area && !area->m_period.IsDateIn(m_work->m_date)
        && AfxMessageBox(IDS_OUTSIDE_WORK_PERIOD, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return false;
    // Noted before saving, because a new operation gets its id in DoSave and could not be told
    // from an old one afterwards.
    const bool isNew = m_work->m_id == 0;
    if (isNew && folder && !m_work->m_folderId)
        m_work->m_folderId = folder;
    bool saved = false;
    try {
        saved = m_work->DoSave(folder, 0);
    } catch (const COleDispatchException& e) {
        JournalShowError(e);
    }
    if (!saved)
        return false; // the copy and the edit mode stay for another try
    m_work->AfterSaveCleanup();
    // The copy is read back after the write, so the cache receives what was stored. The cached
    // operation is brought up to date before the broadcast, so that listeners who look it up find
    // the new values.
    m_work->Load();
    COperation* cached = COperationHash::GetOperation(m_work->m_id);
    m_work->CopyTo(*cached);
    cached->UpdateDisplayTexts();
    m_work->BroadcastSaved(isNew);
    CJournalElem& row = m_rows[size_t(m_editRow)];
    // An operation without transactions still takes the space of one, hence the lower bound of 1.
    row.transCount = std::max<int>(1, int(m_work->ListCount()));
    if (m_newRow) {
        // The provisional row becomes an ordinary one under its new id. The cache entry for id 0
        // is dropped, as the operation is now cached under its own id and the next new one needs
        // that place.
        row.id = m_work->m_id;
        row.folderId = m_work->m_folderId;
        COperationHash::Remove(0);
        m_newRow = false;
    }
    // A new row typed at the end, or a date changed, takes its place in the journal's order.
    const int at = placeRow(m_editRow, m_work->m_date, m_work->m_id);
    // The row may have moved in the journal, so scrolling and the editor's place are worked out
    // again. The edit mode goes on at the new position.
    updateScrollBar();
    ensureVisible(at);
    placeEditor();
    update();
    return true;
}

bool CJournalWnd::EndEdit()
{
    // SaveEdited stores the current cell again, which does nothing the second time because the
    // editor is no longer modified. A refused save keeps the form open with all its changes.
    if (!m_editing || !StoreCurrentCell())
        return false;
    if (m_work->IsModified() && !SaveEdited())
        return false;
    leaveEdit();
    return true;
}

// The common end of EndEdit and CancelEdit. It neither stores nor asks anything, so whatever
// should be kept must be saved before the call.
void CJournalWnd::leaveEdit()
{
    if (m_runner) {
        // The script runner and the working copy point at each other. Both links are cut before
        // the runner is closed and the copy cleared, and the runner object itself is kept for the
        // next RunTemplate.
        m_work->m_runner = nullptr;
        m_runner->m_pOperation = nullptr;
        m_runner->Close();
    }
    m_vbar->setEnabled(true);
    if (m_editor)
        m_editor->hide();
    if (m_innerBar)
        m_innerBar->hide();
    m_firstTrans = 0;
    m_editing = false;
    m_work->Clear();
    m_editRow = -1;
    if (m_lockedId) {
        // A book that has closed has let its locks go with its connection.
        if (COperation* locked = COperationHash::Find(m_lockedId); locked && extGetIDataSource()->IsOpen())
            locked->Unlock();
        m_lockedId = 0;
    }
    updateScrollBar();
    update();
    setFocus();
}

void CJournalWnd::CancelEdit()
{
    if (!m_editing)
        return;
    m_marked = -1;
    // The row and the new flag are read first, since leaveEdit sets m_editRow to -1 and the rest
    // still has to know which row was edited.
    const int row = m_editRow;
    const bool wasNew = m_newRow;
    if (m_editor)
        m_editor->setModified(false);
    leaveEdit();
    // A new operation that was never saved goes away completely, both from the cache and from the
    // journal's rows.
    if (wasNew) {
        m_newRow = false;
        COperationHash::Remove(0);
        removeRow(row);
        return;
    }
    if (row >= 0 && row < RowCount()) {
        const long id = m_rows[size_t(row)].id;
        // The cached operation is read again in place (others may hold the same object).
        if (COperation* cached = COperationHash::Find(id); cached && !cached->IsModified()) {
            // An operation with unsaved changes of its own is not reread, because that would drop
            // them. Clearing the loaded flag marks the object as one to be read again.
            cached->m_state &= ~kOpLoaded;
            cached->Load();
        }
        // During the edit afterRowsChanged wrote the copy's number of transactions into the row.
        // If 2 had become 5, the count goes back to the 2 of the cached operation, and the row to
        // its old height.
        if (COperation* op = OperationOf(row))
            if (op->ListCount() != m_rows[size_t(row)].transCount)
                m_rows[size_t(row)].transCount = std::max<int>(1, int(op->ListCount()));
        updateScrollBar();
    }
    update();
}

// ---- new operations and templates --------------------------------------------------------------

bool CJournalWnd::NewOperation(long templateId)
{
    // Builds the operation in the cache under id 0, adds a provisional row for it and opens the
    // normal edit mode on that row. From then on the shared code tells it apart by its id of 0 and
    // by m_newRow.
    if (m_editing || extIsReadOnly())
        return false;
    if (extGetMyCompanyID() == 0) {
        AfxMessageBox(IDS_NO_OWN_COMPANY, MB_OK);
        return false;
    }
    COperation* op = COperationHash::GetOperation(0);
    op->Clear();
    if (m_viewCommand == ID_VIEW_FOLDERS) {
        op->m_folderId = m_elementId;
        // A folder that makes its documents with a form gives the new one that form.
        FULL_FOLDER_INFO folder;
        folder.ID = m_elementId;
        if (m_elementId && folder.DB_Load() == LoadResultLoaded)
            op->m_formId = folder.FormID;
    }
    if (m_viewCommand == ID_VIEW_BINDERS)
        op->m_binderId = m_elementId;
    // The date starts as today, is replaced by that of the last journal row if that one is saved,
    // and then by the start of the working period if it lies outside. With a last row of 5 March
    // and April as the period, the new document gets 1 April.
    COleDateTime date = COleDateTime::GetCurrentTime();
    if (!m_rows.empty() && m_rows.back().id)
        if (COperation* last = OperationOf(RowCount() - 1))
            date = last->m_date;
    CWorkArea* area = extGetWorkArea();
    if (area && !area->m_period.IsDateIn(date))
        date = area->m_period.GetStartOf();
    extTrimTime(date);
    // A date the book would refuse to save moves into its open period.
    COleDateTime second;
    ClampDateToOpenPeriod(date, second);
    op->m_date = date;
    // The first transaction takes the operation's date, and only after the date has been moved
    // into the open period, so the two agree.
    op->GetTransList(0)->GetRow(0)->m_date = date;
    op->GetTransList(0)->GetRow(0)->MarkModified();
    op->UpdateDisplayTexts();
    if (!extIsStateFlagSet(op->m_stateId, sfEdit)) {
        ShowStateRefusal(sfEdit, op->m_stateId);
        return false;
    }
    if (!COperation::CheckLockDate(date, true))
        return false;
    // BeginEdit works on the current row, so the row has to exist and be selected before the call.
    // Its id of 0 leads there to the operation prepared above.
    m_rows.push_back({0, 1, 0});
    updateScrollBar();
    SelectRow(RowCount() - 1);
    m_newRow = true;
    // If the edit mode refuses, the flag, the row and the cache entry are taken back, which leaves
    // the journal as it was before.
    if (!BeginEdit()) {
        m_newRow = false;
        m_rows.pop_back();
        COperationHash::Remove(0);
        updateScrollBar();
        update();
        return false;
    }
    // The template is attached only now because BeginEdit has copied the operation: the script
    // must run on the working copy, not on the cached one.
    if (templateId) {
        m_work->m_templateId = templateId;
        RunTemplate(true);
    }
    return true;
}

// Starts the operation's template script on the working copy. Without a template, or when the
// script cannot be loaded or started, it returns quietly and the edit goes on without
// recalculation by script.
void CJournalWnd::RunTemplate(bool allEvents)
{
    if (!m_work->m_templateId)
        return;
    if (!m_runner)
        m_runner = new CTemplateRunner;
    else
        m_runner->Close();
    if (!m_runner->LoadTemplateScript(m_work->m_templateId))
        return;
    if (FAILED(m_runner->Init()))
        return;
    // Both links are set before the script starts, so that its code already finds the operation.
    // leaveEdit cuts them again.
    m_runner->m_pOperation = m_work;
    m_work->m_runner = m_runner;
    if (FAILED(m_runner->StartScript(m_runner->m_strScript)))
        return;
    // Counted before the events are fired, since a script may add or remove transactions and the
    // row's height, the inner bar and the editor must then follow.
    const long before = m_work->ListCount();
    IDispatch* disp = m_work->GetIDispatch(false);
    if (allEvents || m_newRow)
        m_runner->FireAll(disp);
    else {
        m_runner->FireOnEdit(disp);
        m_runner->FireOnRecalc(disp);
    }
    m_work->UpdateState();
    if (m_work->ListCount() != before)
        afterRowsChanged();
    update();
}

void CJournalWnd::recalc()
{
    // Without a started script only the state is brought up to date. The row count is compared
    // with the one kept in the journal row rather than with one taken at the start, so changes
    // made before the call are noticed too.
    if (m_runner && m_runner->IsStarted())
        m_runner->FireOnRecalc(m_work->GetIDispatch(false));
    m_work->UpdateState();
    if (m_editRow >= 0 && m_work->ListCount() != m_rows[size_t(m_editRow)].transCount)
        afterRowsChanged();
    update();
}

// ---- transaction rows --------------------------------------------------------------------------

void CJournalWnd::afterRowsChanged()
{
    if (m_editRow < 0)
        return;
    const int count = std::max<int>(1, int(m_work->ListCount()));
    m_rows[size_t(m_editRow)].transCount = count;
    // The first visible transaction must leave a full page of seven where there are that many.
    // With 10 transactions it may be 0 to 3; if 8 remain, a value of 3 is cut to 1, and with 7 or
    // fewer it is 0.
    m_firstTrans = std::clamp(m_firstTrans, 0, std::max(0, count - 7));
    updateScrollBar();
    // The inner bar is brought up to date before the editor is placed, because a visible bar makes
    // the entity cell narrower.
    updateInnerBar();
    ensureVisible(m_editRow);
    placeEditor();
    AfxRequestIdleUpdate(); // the status bar's count
}

void CJournalWnd::AddTransRow()
{
    if (!m_editing || (journalediting::headerLocks(*m_work) & 8))
        return;
    if (!extIsStateFlagSet(m_work->m_stateId, sfRows)) {
        ShowStateRefusal(sfRows, m_work->m_stateId);
        return;
    }
    // The typed text is stored before the rows shift, while the current line still stands for the
    // transaction it was typed for.
    if (!m_work->IsFolderRightEnabled(kRightEditDocs, false) || !StoreCurrentCell())
        return;
    long at = m_work->ListCount();
    // With a marked row the new one goes in front of it: with 1 marked, the new row becomes 1 and
    // the old one 2. Without a mark the index is one past the last, and asking for that list is
    // what adds the row.
    if (m_marked >= 0 && m_marked < at) {
        m_work->InsertList(m_marked);
        at = m_marked;
        m_marked = -1;
    }
    CTransaction* t = m_work->GetTransList(at)->GetRow(0);
    t->m_date = m_work->m_date;
    t->MarkModified();
    m_work->SetModified(true);
    afterRowsChanged();
    recalc();
}

bool CJournalWnd::DeleteTransRow()
{
    // Needs a row marked in the margin and at least two transactions, so the last one can never be
    // deleted.
    if (!m_editing || m_marked < 0 || m_work->ListCount() <= 1 || (journalediting::headerLocks(*m_work) & 8))
        return false;
    if (!extIsStateFlagSet(m_work->m_stateId, sfRows)) {
        ShowStateRefusal(sfRows, m_work->m_stateId);
        return false;
    }
    if (!m_work->IsFolderRightEnabled(kRightEditDocs, false))
        return false;
    // The index counts from 0 while the user counts from 1, so index 2 is asked about as row 3.
    const QString ask = CResources::LoadString(IDS_DELETE_ROW_ASK).arg(m_marked + 1);
    if (AfxMessageBox(ask, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return false;
    // Pending text is dropped rather than stored, since it may belong to the transaction that is
    // about to go.
    m_editor->setModified(false);
    m_work->RemoveList(m_marked);
    m_work->SetModified(true);
    m_marked = -1;
    const int count = int(m_work->ListCount());
    // The visible part is set right before the cursor is tested, because TransOfLine depends on
    // it. A cursor left behind the last transaction goes to the header's date, a cell that exists
    // in every operation.
    m_firstTrans = count > 7 ? std::min(m_firstTrans, count - 7) : 0;
    if (TransOfLine(m_curLine) >= count)
        m_curLine = 0, m_curColumn = kJrnColDate;
    afterRowsChanged();
    // The same line may now show another transaction, so the cell is loaded anew. Placing it again
    // is needed because its column and input mode may have changed since afterRowsChanged did so.
    LoadCellEditor(m_curColumn);
    placeEditor();
    recalc();
    return true;
}

void CJournalWnd::updateInnerBar()
{
    const int count = m_editing ? int(m_work->ListCount()) : 0;
    if (count <= 7) {
        if (m_innerBar)
            m_innerBar->hide();
        m_firstTrans = 0;
        return;
    }
    if (!m_innerBar) {
        m_innerBar = new QScrollBar(Qt::Vertical, this);
        m_innerBar->setObjectName(QStringLiteral("journalRowsScroll"));
        QObject::connect(m_innerBar, &QScrollBar::valueChanged, this, [this](int v) {
            // The test against m_firstTrans ignores a value that is already shown, so the bar and
            // scrollInner do not call each other in circles.
            if (m_editing && v != m_firstTrans)
                scrollInner(v - m_firstTrans);
        });
    }
    int y = m_headerHeight;
    for (int i = m_top; i < m_editRow; ++i)
        y += RowHeight(i);
    const int w = m_innerBar->sizeHint().width();
    // The bar starts below the header line and spans 14 lines, the two lines of each of the seven
    // visible transactions.
    m_innerBar->setGeometry(clientWidth() - w, y + m_lineHeight, w, 14 * m_lineHeight);
    // Signals are held back because setRange can move the value by itself, and the handler would
    // take that for scrolling by the user. With 10 transactions the range is 0 to 3.
    m_innerBar->blockSignals(true);
    m_innerBar->setRange(0, count - 7);
    m_innerBar->setPageStep(2);
    m_innerBar->setValue(m_firstTrans);
    m_innerBar->blockSignals(false);
    m_innerBar->show();
}

void CJournalWnd::scrollInner(int delta)
{
    const int count = int(m_work->ListCount());
    const int first = std::clamp(m_firstTrans + delta, 0, std::max(0, count - 7));
    // The cell is stored while m_firstTrans still has its old value, since the current line is
    // turned into a transaction through it. If the cell holds the user, nothing scrolls.
    if (first == m_firstTrans || !StoreCurrentCell())
        return;
    const int moved = first - m_firstTrans;
    m_firstTrans = first;
    // The editor stays on its transaction while it is still shown; otherwise it keeps its line,
    // which now belongs to another transaction.
    if (m_curLine > 0) {
        const int line = m_curLine - 2 * moved;
        if (line >= 1 && line <= 14)
            m_curLine = line;
        // The transaction now on this line may not allow the column. The account can be entered on
        // both lines of any shown transaction, so it is the fallback.
        if (!IsCellEditable(m_curLine, m_curColumn))
            m_curColumn = kJrnColAccount;
    }
    updateInnerBar();
    LoadCellEditor(m_curColumn);
    placeEditor();
    m_editor->selectAll();
    update();
}

// ---- keys and clicks ---------------------------------------------------------------------------

bool CJournalWnd::OnEditKey(int key, Qt::KeyboardModifiers)
{
    if (!m_editing)
        return false;
    const int count = int(m_work->ListCount());
    const int lastLine = 2 * std::min(count, 7);
    switch (key) {
    case Qt::Key_Left:
        // Hidden columns have a width of 0 and are passed over, as are cells that cannot be
        // entered. With nothing suitable on that side the cursor stays, and the key counts as
        // handled all the same.
        for (int c = m_curColumn - 1; c >= 1; --c)
            if (m_widths[size_t(c)] > 0 && MoveToCell(c, m_curLine))
                break;
        return true;
    case Qt::Key_Right:
        for (int c = m_curColumn + 1; c < CJournalColumns::kCount; ++c)
            if (m_widths[size_t(c)] > 0 && MoveToCell(c, m_curLine))
                break;
        return true;
    case Qt::Key_Up:
        if (m_curLine == 1 && m_firstTrans > 0) {
            scrollInner(-1);
            return true;
        }
        for (int l = m_curLine - 1; l >= 0; --l)
            if (MoveToCell(m_curColumn, l))
                break;
        return true;
    case Qt::Key_Down:
        if (m_curLine >= lastLine - 1 && m_firstTrans + 7 < count) {
            scrollInner(1);
            return true;
        }
        for (int l = m_curLine + 1; l <= lastLine; ++l)
            if (MoveToCell(m_curColumn, l))
                break;
        return true;
    case Qt::Key_PageUp:
        OnEditKey(Qt::Key_Up, {});
        OnEditKey(Qt::Key_Up, {});
        return true;
    case Qt::Key_PageDown:
        OnEditKey(Qt::Key_Down, {});
        OnEditKey(Qt::Key_Down, {});
        return true;
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    case Qt::Key_Tab: {
        int line = m_curLine, column = m_curColumn;
        // Walks column by column and line by line, from the last line back to the header. There
        // are at most 15 lines, so the limit of 16 times the columns allows a full round and still
        // ends the loop if no cell can be entered.
        for (int guard = 0; guard < 16 * CJournalColumns::kCount; ++guard) {
            if (++column >= CJournalColumns::kCount) {
                column = 1;
                line = line >= lastLine ? 0 : line + 1;
            }
            if (IsCellEditable(line, column)) {
                MoveToCell(column, line);
                break;
            }
        }
        return true;
    }
    case CJournalEdit::kStoreKey:
        if (!StoreCurrentCell()) {
            m_editor->selectAll();
            return true;
        }
        // After storing, the cell is loaded again so that it shows the value as the operation now
        // holds it, perhaps changed by the script.
        LoadCellEditor(m_curColumn);
        m_editor->selectAll();
        update();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: EndEdit(); return true;
    case Qt::Key_Escape: CancelEdit(); return true;
    default: return false;
    }
}

int CJournalWnd::lineAt(int y) const
{
    int top = m_headerHeight;
    for (int i = m_top; i < m_editRow; ++i)
        top += RowHeight(i);
    if (y < top || y >= top + RowHeight(m_editRow))
        return -1;
    const int line = (y - top) / m_lineHeight;
    return line <= 2 * std::min<long>(m_work->ListCount() - m_firstTrans, 7) ? line : -1;
}

void CJournalWnd::editClick(const QPoint& p)
{
    const int line = p.x() < m_marginWidth ? -1 : lineAt(p.y());
    if (line < 0) {
        // A click outside the form stores the cell first, because that may be the only change.
        // With changes the context menu opens so that the user chooses what to do with them;
        // without any the form simply closes.
        StoreCellEditor(m_curColumn);
        if (m_work->IsModified()) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, p, mapToGlobal(p));
            contextMenuEvent(&menu);
        } else {
            CancelEdit();
        }
        return;
    }
    int column = -1;
    for (int c = 0; c < CJournalColumns::kCount; ++c)
        if (p.x() >= ColumnLeft(c) && p.x() < ColumnLeft(c + 1))
            column = c;
    if (column > 0 && IsCellEditable(line, column)) {
        m_marked = -1;
        MoveToCell(column, line);
        return;
    }
    // In the margin the second line of a transaction marks it for AddTransRow and DeleteTransRow.
    // The cursor then goes to the header's date. On the header line the click switches the done
    // mark, unless lock 4 forbids it.
    if (column == 0) {
        if (line > 0 && line % 2 == 0)
            m_marked = TransOfLine(line);
        if (line > 0) {
            MoveToCell(kJrnColDate, 0);
        } else if (!(journalediting::headerLocks(*m_work) & 4)) {
            m_work->ToggleDone();
        }
        update();
        return;
    }
    m_marked = -1;
    update();
}

void CJournalWnd::editTransactionLists(int row)
{
    // The dialog works on a copy of the working copy, taken back on OK; the template's events
    // fired meanwhile act on that copy.
    if (EditTransactionLists(*m_work, row, false))
        afterRowsChanged();
    // Runs after a cancelled dialog too, and the cell is loaded again afterwards, so the editor
    // shows what the working copy holds now.
    recalc();
    LoadCellEditor(m_curColumn);
    m_editor->selectAll();
    m_editor->setFocus();
}

void CJournalWnd::chooseForm()
{
    // The form chooser is supplied through a hook that may be empty. In that case the user gets
    // the same kind of message as for a failed automation call.
    const auto& select = COperationPPGeneric::SelectFormItemHook();
    if (!select) {
        JournalShowError(
            COleDispatchException(AUTO_E_UNAVAILABLE,
                                  CResources::LoadString(AUTO_E_UNAVAILABLE).arg(QStringLiteral("SelectFormItem"))));
        return;
    }
    // The choice is made in a local variable, so cancelling or choosing the same form leaves the
    // operation unmodified. A real change goes through the property setter and its gates.
    long formId = m_work->m_formId;
    if (select(formId) && formId != m_work->m_formId) {
        journalediting::putProperty(m_work, journalediting::kOpFormID, COleVariant(LONG(formId), VT_I4));
        recalc();
    }
}

// Carries out the button of the current cell, following the same layout as editorSettings. Changes
// made by the choosers go into the working copy, and refusals thrown by its setters are shown at
// the end.
void CJournalWnd::OnEditorButton()
{
    if (!m_editing)
        return;
    const int row = TransOfLine(m_curLine);
    const bool second = m_curLine > 0 && m_curLine % 2 == 0;
    try {
        if (row < 0) {
            if (m_curColumn == kJrnColAgent) {
                long templateId = m_work->m_templateId;
                if (JournalSelectElement(6, templateId) && templateId != m_work->m_templateId) {
                    m_work->m_templateId = templateId;
                    RunTemplate(true);
                }
            } else if (m_curColumn == kJrnColLabel) {
                // The sheet's pages are kept by the document's id: a new one is saved first.
                if (!m_work->m_id) {
                    if (AfxMessageBox(IDS_SAVE_FIRST_ASK, MB_OKCANCEL | MB_ICONQUESTION) != IDOK || !SaveEdited()
                        || !m_work->m_id)
                        return;
                }
                ShowDocumentSheet(m_work);
            } else if (m_curColumn == kJrnColAccount) {
                chooseForm();
            }
        } else {
            CTransactionList* list = m_work->GetTransList(row);
            CTransaction* t = list ? list->GetRow(0) : nullptr;
            if (!t)
                return;
            const bool multi = JournalIsMultiRow(*m_work, row);
            // Ctrl with the button opens the lists dialog from any transaction cell. The early
            // return skips the end of this method, because editTransactionLists recalculates and
            // reloads the cell itself.
            if ((QApplication::keyboardModifiers() & Qt::ControlModifier)
                || (multi && m_curColumn == kJrnColEntity && !second)) {
                editTransactionLists(row);
                return;
            }
            long id = 0;
            switch (m_curColumn) {
            case kJrnColLabel:
                if (!multi && !second)
                    ShowTransactionSheet(t, kSheetMisc | kSheetParams | kSheetSeries | kSheetTax);
                break;
            case kJrnColAccount: {
                // The chooser opens at the line's own account or, if that is 0, at the
                // transaction's other one, which gives a starting point in a half-filled row.
                id = second ? (t->m_accCr ? t->m_accCr : t->m_accDb) : (t->m_accDb ? t->m_accDb : t->m_accCr);
                // A code typed in the cell before the button is where the chooser opens.
                const QString typed = m_editor->isModified() ? m_editor->text().trimmed() : QString();
                if (const long at = typed.isEmpty() ? 0 : AccountIdByCode(typed, extGetDefaultAccountPlan()))
                    id = at;
                if (JournalSelectElement(1, id, 0))
                    TransCells::SetAccount(*m_work, row, second, id);
                break;
            }
            case kJrnColAgent:
                id = second ? t->m_agFrom : t->m_agTo;
                if (JournalSelectElement(2, id))
                    list->ApplyAgent(second, id);
                break;
            case kJrnColEntity:
                if (!second) {
                    id = t->m_entity;
                    if (JournalSelectElement(3, id))
                        t->SetEntity(id);
                } else if (!multi) {
                    EditPriceQuantitySum(t);
                }
                break;
            case kJrnColSum:
                if (second) {
                    if (extIsSimpleCurrencyMode())
                        t->EditSimpleCurrency();
                    else if (CTransCurrencies* parts = t->GetCurrencies()) {
                        CJrnCurrencyDlg dlg(parts, false);
                        dlg.DoModal();
                    }
                    // The currency flag is renewed after either kind of dialog, since both may
                    // have changed the transaction's currency parts.
                    t->UpdateCurrencyFlag();
                }
                break;
            default: break;
            }
            recalc();
        }
    } catch (const COleDispatchException& e) {
        JournalShowError(e);
    }
    // The cell is loaded again after an error as well, so the editor shows the stored value. Text
    // typed before the button was pressed is replaced here; the account case has read it already
    // as its starting point.
    LoadCellEditor(m_curColumn);
    m_editor->selectAll();
    m_editor->setFocus();
    update();
}
