/*
 * Holds the journal's rows for the view chosen in the tree and runs everything done to them:
 * filling, scrolling, selecting, column dragging, commands and the response to broadcast changes.
 * A row is just an operation's id, transaction count and folder; OperationOf turns it into an
 * operation from the cache, or into m_work for the row being edited. Heights follow the
 * transaction counts and positions are reckoned from m_top, so changes to either need
 * updateScrollBar and update. A new selection is remembered at once, but the query waits until the
 * window is visible.
 */
#include "program/journal/journalwnd.h"

#include "base/foundation/elementtype.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "base/ui/menumanager.h"
#include "data/access/accessmessages.h"
#include "data/access/acl.h"
#include "data/documents/folders.h"
#include "data/journal/journal.h"
#include "data/operations/store.h"
#include "data/session/datasource.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/resources.h"
#include "program/documents/opendocument.h"
#include "program/journal/journaledit.h"
#include "program/journal/journalsheets.h"
#include "program/operations/foldervisibility.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/operationcopy.h"
#include "program/operations/states.h"
#include "program/operations/transaction.h"
#include "data/access/rights.h"
#include "program/operations/windowhooks.h"
#include "program/shell/automationerrors.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/templates/templaterunner.h"
#include "program/documents/doclistctrl.h"
#include "base/foundation/commandids.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <unordered_map>

namespace {

constexpr int kScrollInRows = 200;

enum : UINT {
    IDS_ADD_TRANS_ROW = 47300,
    IDS_INSERT_TRANS_ROW = 47301,
};

} // namespace

void JournalShowError(const COleDispatchException& e)
{
    AfxMessageBox(e.m_strDescription, MB_OK | MB_ICONWARNING);
}

// On entry id is the element to preselect and on success the one chosen. When the user cancels or
// no selector is installed, the result is false and id keeps its value.
bool JournalSelectElement(long kind, long& id, long root)
{
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    if (!select) {
        JournalShowError(
            COleDispatchException(AUTO_E_UNAVAILABLE,
                                  CResources::LoadString(AUTO_E_UNAVAILABLE).arg(QStringLiteral("SelectElement"))));
        return false;
    }
    SELECTOR_PARAMS request;
    request.SelectedID = id;
    request.RootID = root;
    request.Flags = root ? 1 : 0;
    if (!select(request, kind))
        return false;
    id = request.SelectedID;
    return true;
}

CJournalWnd* extGetJournalWnd()
{
    return ContextWindow<CJournalWnd>::Get();
}

CJournalWnd::CJournalWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("journal"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Tells Qt not to erase the background, which leaves paintEvent to fill the whole area it is
    // asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Attach(this);
    SetDlgCtrlID(IDC_JOURNAL);
    // The stored widths have to be loaded before m_widths copies them. The window works on its
    // copy and hands it back after a drag and on destruction.
    CJournalColumns::Load(extGetAppData()->GetUIFont());
    m_widths = CJournalColumns::Widths();
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_vbar->setObjectName(QStringLiteral("journalScroll"));
    // The thumb scrolls when it is let go, not while it is dragged.
    m_vbar->setTracking(false);
    QObject::connect(m_vbar, &QScrollBar::valueChanged, this, [this](int v) { onScroll(v); });
    // An operation is owned through its interface's reference count, so the destructor ends it
    // with Release and not with delete.
    m_work = new COperation;
    CreateFonts();
    m_named.Set(this);
}

// The order matters: editing is left while m_work and the template runner still exist, then the
// runner is closed and released, then m_work. Detach comes last and undoes the constructor's
// Attach.
CJournalWnd::~CJournalWnd()
{
    m_named.Forget();
    CJournalColumns::Widths() = m_widths;
    CJournalColumns::Save();
    if (m_editing)
        leaveEdit();
    if (m_runner) {
        m_runner->Close();
        m_runner->GetIDispatch(false)->Release();
    }
    m_work->GetIDispatch(false)->Release();
    Detach();
}

// Runs at construction and again when the interface font changes, and derives the heights and the
// margin from the font. With a font 16 high and a 2 pixel edge, a line is 19, the header 23 and
// the margin the larger of 23 and 15.
void CJournalWnd::CreateFonts()
{
    m_font = extGetAppData()->GetUIFont();
    m_italic = m_font;
    m_italic.setItalic(true);
    const int edge = 2;
    // The text's height and a pixel, and below them the two of the sunken edge that separates
    // lines, so that the edge never cuts the descenders of a line's text.
    m_lineHeight = QFontMetrics(m_font).height() + 1 + kJournalEdge;
    m_headerHeight = m_lineHeight + 2 * edge;
    m_marginWidth = std::max(m_headerHeight, 2 * edge + 11);
    m_avgChar = QFontMetrics(m_italic).averageCharWidth();
    if (m_editor)
        m_editor->setFont(m_font);
    updateScrollBar();
    update();
}

// ---- geometry ----------------------------------------------------------------------------------

int CJournalWnd::clientWidth() const
{
    // The bar's size hint serves instead of its current width, so the result does not depend on
    // whether the bar has been laid out yet. resizeEvent gives the bar this same width.
    return width() - m_vbar->sizeHint().width();
}

int CJournalWnd::clientHeight() const
{
    return height();
}

int CJournalWnd::RowHeight(int index) const
{
    return JournalRowLines(m_rows[size_t(index)].transCount) * m_lineHeight;
}

// Passing the number of columns is allowed and gives the right edge of the last one; painting and
// hit testing rely on that for column edges.
int CJournalWnd::ColumnLeft(int column) const
{
    int x = m_marginWidth;
    for (int c = 0; c < column; ++c)
        x += m_widths[size_t(c)];
    return x;
}

// Gives -1 just for an empty list. A y below the last row gives the last row, and one in the
// header gives m_top. With a header of 23 and rows 57 high, y = 100 passes the first bottom at 80
// and stops at 137, the second visible row.
int CJournalWnd::RowAt(int y) const
{
    if (m_rows.empty())
        return -1;
    int top = m_headerHeight;
    for (int i = m_top; i < RowCount(); ++i) {
        top += RowHeight(i);
        if (y < top)
            return i;
    }
    return RowCount() - 1;
}

// The columns are fitted before the editor is placed, so that it is placed by the new widths.
void CJournalWnd::resizeEvent(QResizeEvent*)
{
    const int w = m_vbar->sizeHint().width();
    m_vbar->setGeometry(width() - w, 0, w, height());
    fitLastColumn();
    updateScrollBar();
    if (m_editing)
        placeEditor();
}

// Until the user has dragged an edge, the widths are fitted afresh to the window. In both cases
// the last column then takes what is left: 800 pixels of client width with that column starting at
// 650 make it 150. If the others already fill the window, it keeps its width.
void CJournalWnd::fitLastColumn()
{
    if (!CJournalColumns::Chosen())
        m_widths = CJournalColumns::Fit(m_font, clientWidth());
    const int rest = clientWidth() - ColumnLeft(CJournalColumns::kCount - 1);
    if (rest > 0)
        m_widths[CJournalColumns::kCount - 1] = rest;
}

// ---- filling -----------------------------------------------------------------------------------

long CJournalWnd::KindOfViewCommand(long command)
{
    // The named views have kinds of their own. Commands from ID_VIEW_FOLDERS to ID_VIEW_TEMPLATES
    // give their distance from the first, so folders are 0 and the ids in that range must keep
    // their order. Any other command gives -1.
    switch (command) {
    case ID_VIEW_UNTEMPLATED: return 30;
    case ID_VIEW_TRASH: return 34;
    case ID_VIEW_INCOMPLETE: return 31;
    case ID_VIEW_ALL_DOCUMENTS: return 32;
    case ID_VIEW_FAVORITES: return 39;
    default: return command >= ID_VIEW_FOLDERS && command <= ID_VIEW_TEMPLATES ? command - ID_VIEW_FOLDERS : -1;
    }
}

// A select of 0 means the operation that is current now, which has to be read before the rows are
// replaced. The view is remembered before the query, so Refresh can repeat it even after a
// failure.
void CJournalWnd::Fill(long select, long viewCommand, long elementId)
{
    CWaitCursor wait;
    if (select == 0)
        select = GetCurrentOperationID();
    m_viewCommand = viewCommand;
    m_elementId = elementId;
    m_haveSelection = true;
    OPERATION_QUERY_INFO query;
    if (CWorkArea* area = extGetWorkArea()) {
        query.DateFrom = area->m_period.GetStartOf();
        query.DateTo = area->m_period.GetEndOf();
    }
    query.Kind = KindOfViewCommand(viewCommand);
    query.ID = elementId;

    // The rows are gathered aside, and m_rows stays as it is until the query has ended. Rows of
    // folders that CFolderVisibility does not allow are dropped as they arrive.
    struct Rows : DBC_JOURNAL_QUERY {
        std::vector<CJournalElem> rows;
        CFolderVisibility folders{0x1 | 0x20}; // the folder and its documents
        void OnRow(JRN_ROW_INFO& row) override
        {
            if (folders.Allows(row.FolderID))
                rows.push_back({row.OperationID, int(row.TransCount), row.FolderID});
        }
    } q;
    q.rows.reserve(50);
    const int before = RowCount();
    bool ok;
    {
        // The block ends the status message together with the query.
        CStatusMessage status(IDS_FILLING_JOURNAL);
        ok = q.Query(query);
    }
    m_rows.clear();
    // A failed query leaves an empty list. m_filledForSelection is not set here, so a selection
    // that has not been filled yet is tried again when the window is next shown.
    if (!ok) {
        m_top = 0;
        m_current = -1;
        setRowCount(false);
        return;
    }
    m_rows = std::move(q.rows);
    // Painting reads them afresh: another user may have changed them since they were cached.
    for (const CJournalElem& row : m_rows)
        if (row.id)
            COperationHash::Remove(row.id);
    // If the last row was current and the list has not shrunk, that position stays current: with
    // 10 rows before, row 9 current and 12 rows now, it remains 9. Otherwise row 0 becomes
    // current. Finding the selected operation below overrides either.
    const bool keepLast = RowCount() >= before && m_current == before - 1 && before > 0;
    setRowCount(keepLast);
    for (int i = 0; i < RowCount(); ++i)
        if (select && m_rows[size_t(i)].id == select) {
            SelectRow(i);
            break;
        }
    m_filledForSelection = true;
}

// Editing is dropped first, because m_editRow is an index into the rows that Fill replaces.
void CJournalWnd::Refresh()
{
    CancelEdit();
    if (m_haveSelection)
        Fill(0, m_viewCommand, m_elementId);
}

void CJournalWnd::setRowCount(bool keepCurrent)
{
    m_top = 0;
    if (m_rows.empty())
        m_current = -1;
    else if (!keepCurrent || m_current >= RowCount())
        m_current = 0;
    updateScrollBar();
    // ensureVisible returns early for a row that is already current and in view. Clearing
    // m_current first makes it do its full work, the status bar's count included.
    if (m_current >= 0) {
        const int c = m_current;
        m_current = -1;
        ensureVisible(c);
    }
    update();
}

// Zero stands for no current row, and callers test for it before they touch the database.
long CJournalWnd::GetCurrentOperationID() const
{
    return m_current >= 0 && m_current < RowCount() ? m_rows[size_t(m_current)].id : 0;
}

// Gives null outside the list. An operation not yet loaded is read together with the six rows
// after it, since painting goes downwards: asking for row 20 reads rows 20 to 26. Near the end of
// the list the unused ids stay 0.
COperation* CJournalWnd::OperationOf(int index)
{
    if (index < 0 || index >= RowCount())
        return nullptr;
    if (m_editing && index == m_editRow)
        return m_work;
    const long id = m_rows[size_t(index)].id;
    COperation* op = COperationHash::Find(id);
    if (!op || (!op->IsLoaded() && id != 0)) {
        long ids[7] = {};
        for (int k = 0; k < 7 && index + k < RowCount(); ++k)
            ids[k] = m_rows[size_t(index + k)].id;
        COperationHash::LoadSeven(ids);
        op = COperationHash::GetOperation(id);
        op->Load();
        // The query counts postings; a row's height follows its transactions, which are known
        // now that the operations are read.
        bool changed = false;
        for (int k = 0; k < 7 && index + k < RowCount(); ++k) {
            CJournalElem& row = m_rows[size_t(index + k)];
            COperation* read = row.id ? COperationHash::Find(row.id) : nullptr;
            const int count = read && read->IsLoaded() ? std::max<int>(1, int(read->ListCount())) : row.transCount;
            changed = changed || count != row.transCount;
            row.transCount = count;
        }
        // Queued because painting calls this method, and the scroll bar must not be changed in the
        // middle of a paint. With the window as context, Qt drops the call if the window is gone
        // by then.
        if (changed)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    updateScrollBar();
                    update();
                },
                Qt::QueuedConnection);
    }
    return op;
}

// ---- selection and scrolling -------------------------------------------------------------------

void CJournalWnd::SelectRow(int index)
{
    ensureVisible(index);
}

// Makes the row current and scrolls no further than needed. The index is clamped, so the keys may
// pass one before the first row or one past the last and simply stay at the end.
void CJournalWnd::ensureVisible(int index)
{
    if (m_rows.empty())
        return;
    index = std::clamp(index, 0, RowCount() - 1);
    // Measured from m_top as it stands at the call, so the result shrinks as the loop below raises
    // m_top. It holds for rows at or below m_top.
    const auto bottomOf = [this](int row) {
        int y = m_headerHeight;
        for (int i = m_top; i <= row; ++i)
            y += RowHeight(i);
        return y;
    };
    if (index == m_current && index >= m_top && bottomOf(index) <= clientHeight())
        return;
    const int oldTop = m_top;
    if (index < m_top)
        m_top = index;
    // Stops at the row itself, so a row taller than the window is shown from its top. With a
    // height of 200, a header of 23 and rows of 57, row 3 ends at 251 from top row 0 and at 194
    // from top row 1, where the loop stops.
    while (m_top < index && bottomOf(index) > clientHeight())
        ++m_top;
    m_current = index;
    if (m_top != oldTop)
        updateScrollBar();
    update();
    AfxRequestIdleUpdate(); // the status bar's count
}

// Setting the range or the value makes the bar emit valueChanged, which leads to onScroll. While
// m_updatingBar is set those calls are ignored, and so is a nested call of this method.
void CJournalWnd::updateScrollBar()
{
    if (m_updatingBar || !m_vbar)
        return;
    m_updatingBar = true;
    if (IsScrollInRows()) {
        m_vbar->setRange(0, RowCount());
        m_vbar->setPageStep(5);
        m_vbar->setSingleStep(1);
        m_vbar->setValue(m_top);
    } else {
        // The header counts in the total because the client height includes it too. A header of 23
        // and ten rows of 57 make 593, so a window 400 high gets a range of 0 to 193.
        int total = m_headerHeight, above = 0;
        for (int i = 0; i < RowCount(); ++i) {
            if (i < m_top)
                above += RowHeight(i);
            total += RowHeight(i);
        }
        m_vbar->setPageStep(clientHeight());
        m_vbar->setRange(0, std::max(0, total - clientHeight()));
        m_vbar->setSingleStep(m_lineHeight);
        m_vbar->setValue(std::max(0, above - 1));
    }
    m_vbar->setEnabled(!m_editing);
    m_updatingBar = false;
}

// Turns the bar's value back into a top row. By pixels, it passes the rows that end at or before
// the value: with rows of 57, a value of 120 passes 57 and 114 and gives row 2. The bar is then
// set again to match the whole row.
void CJournalWnd::onScroll(int value)
{
    if (m_updatingBar)
        return;
    // The top row must not move under an open editor, so the bar is put back where it was.
    if (m_editing) {
        QApplication::beep();
        updateScrollBar();
        return;
    }
    int top = 0;
    if (IsScrollInRows()) {
        top = std::clamp(value, 0, std::max(0, RowCount() - 1));
    } else {
        int y = 0;
        while (top < RowCount() - 1 && y + RowHeight(top) <= value)
            y += RowHeight(top++);
    }
    if (top != m_top) {
        m_top = top;
        update();
    }
    updateScrollBar();
}

// An angle of 120 is one notch of an ordinary wheel, and a notch moves one row. While editing, the
// event is accepted without effect, so it does not go on to the parent.
void CJournalWnd::wheelEvent(QWheelEvent* event)
{
    if (m_editing) {
        event->accept();
        return;
    }
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) {
        const int top = std::clamp(m_top - steps, 0, std::max(0, RowCount() - 1));
        if (top != m_top) {
            m_top = top;
            updateScrollBar();
            update();
        }
    }
    event->accept();
}

// ---- mouse and keys ----------------------------------------------------------------------------

int CJournalWnd::hitTest(const QPoint& p, int* column) const
{
    // The results are 5 for the corner, 4 for the rows and the margin beside them, 0 for a
    // column's edge, 2 for a title and 8 for the strip right of the last column. The column number
    // is stored just for 0.
    if (p.x() < m_marginWidth)
        return p.y() < m_headerHeight ? 5 : 4;
    if (p.y() >= m_headerHeight)
        return 4;
    for (int c = 0; c < CJournalColumns::kCount; ++c) {
        const int right = ColumnLeft(c + 1);
        // The edge is tested before the title, so it can be caught from 4 pixels on either side,
        // including the start of the next column.
        if (std::abs(p.x() - right) <= 4) {
            if (column)
                *column = c;
            return 0;
        }
        if (p.x() < right)
            return 2;
    }
    return 8;
}

// An edge can be dragged while a row is edited, which is why it is checked before the click goes
// to the editor. A right press during a drag ends it just as a release would.
void CJournalWnd::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() == Qt::RightButton && m_dragColumn >= 0) {
        mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    int column = -1;
    const int hit = hitTest(event->pos(), &column);
    if (hit == 0) {
        m_dragColumn = column;
        m_dragStartX = event->pos().x();
        m_dragX = m_dragStartX;
        update();
        return;
    }
    if (m_editing) {
        editClick(event->pos());
        return;
    }
    if (hit == 4 && !m_rows.empty() && event->pos().y() >= m_headerHeight)
        SelectRow(RowAt(event->pos().y()));
}

// With mouse tracking on, moves arrive without a button held too, and then they just set the
// cursor over column edges.
void CJournalWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragColumn >= 0) {
        m_dragX = event->pos().x();
        update();
        return;
    }
    int column = -1;
    setCursor(hitTest(event->pos(), &column) == 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

// The drag is cleared first, so the repaint no longer shows its line. The new width is the old one
// plus the distance moved: 120 wide, from x = 300 to 340, gives 160 before clamping.
void CJournalWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragColumn < 0)
        return;
    const int c = m_dragColumn;
    m_dragColumn = -1;
    m_dragX = -1;
    m_widths[size_t(c)] = CJournalColumns::Clamp(m_widths[size_t(c)] + event->pos().x() - m_dragStartX);
    // From the first drag the widths are the user's: the fitted ones they started from too.
    CJournalColumns::Widths() = m_widths;
    CJournalColumns::Chosen() = true;
    // Runs after Chosen is set; before that it would fit the columns afresh and undo the drag.
    fitLastColumn();
    if (m_editing)
        placeEditor();
    update();
}

void CJournalWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_rows.empty() || m_editing)
        return;
    if (hitTest(event->pos(), nullptr) == 4 && event->pos().y() >= m_headerHeight) {
        SelectRow(RowAt(event->pos().y()));
        BeginEdit();
    }
}

void CJournalWnd::keyPressEvent(QKeyEvent* event)
{
    if (m_editing) {
        if (!OnEditKey(event->key(), event->modifiers()))
            QWidget::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Counts the whole rows that fit from the top row down. The minimum of 1 keeps the page keys
    // moving when even one row is taller than the window.
    const auto fitting = [this] {
        int n = 0, y = m_headerHeight;
        for (int i = m_top; i < RowCount() && y + RowHeight(i) <= clientHeight(); ++i, ++n)
            y += RowHeight(i);
        return std::max(1, n);
    };
    switch (event->key()) {
    case Qt::Key_Up: SelectRow(m_current - 1); break;
    case Qt::Key_Down: SelectRow(m_current + 1); break;
    case Qt::Key_PageUp: SelectRow(m_current - fitting()); break;
    case Qt::Key_PageDown: SelectRow(m_current + fitting()); break;
    case Qt::Key_Home:
        if (ctrl)
            SelectRow(0);
        break;
    case Qt::Key_End:
        if (ctrl)
            SelectRow(RowCount() - 1);
        break;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter: BeginEdit(); break;
    case Qt::Key_Insert: OnJournalCommand(ID_JRN_NEW); break;
    case Qt::Key_Delete: OnJournalCommand(ID_JRN_DELETE); break;
    case Qt::Key_Tab:
        if (CMainFrame* frame = extGetMainFrame())
            frame->PostMessage(WM_COMMAND, ID_NEXT_PANE);
        break;
    // Returns before the accept below, so the base class decides about unknown keys and may let
    // the parent have them.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// The current row is painted differently with and without focus, so gaining or losing it needs a
// repaint.
void CJournalWnd::focusInEvent(QFocusEvent*)
{
    update();
}

void CJournalWnd::focusOutEvent(QFocusEvent*)
{
    update();
}

// The order decides which menu wins: an empty list comes before the trash view, and the trash view
// before editing.
void CJournalWnd::contextMenuEvent(QContextMenuEvent* event)
{
    int sub = 1;
    if (m_rows.empty())
        sub = 4;
    else if (m_viewCommand == ID_VIEW_TRASH)
        sub = 3;
    else if (m_editing)
        sub = 2;
    const UINT chosen = extTrackPopupMenuUpdated(IDR_JOURNAL_MENU, sub, this, event->globalPos(), 0, [this](QMenu* menu) {
        // Runs on the menu's actions to set their state by the same rules OnJournalCommand checks.
        // Actions without a command id are left alone.
        for (QAction* a : menu->actions()) {
            CCmdUI ui;
            ui.m_nID = AfxActionId(a);
            ui.m_pAction = a;
            if (ui.m_nID)
                UpdateCommand(&ui);
        }
    });
    if (chosen)
        OnJournalCommand(chosen);
}

void CJournalWnd::UpdateCommand(CCmdUI* ui) const
{
    ui->Enable(IsCommandEnabled(ui->m_nID));
    // With a marked row a new row goes before it.
    if (ui->m_nID == ID_JRN_ADD_ROW)
        ui->SetText(CResources::LoadString(m_marked >= 0 ? IDS_INSERT_TRANS_ROW : IDS_ADD_TRANS_ROW));
}

// ---- views and messages ------------------------------------------------------------------------

void CJournalWnd::showEvent(QShowEvent*)
{
    // Switching to the journal tab fills it for the tree's selection.
    if (m_haveSelection && !m_filledForSelection)
        Fill(0, m_viewCommand, m_elementId);
}

void CJournalWnd::OnViewUpdate(long hint, const CUpdateHint* data)
{
    switch (hint) {
    case 1:
    case 2: update(); break;
    // Editing is cancelled before the view changes. A selection outside the folders also forgets
    // the copied document, which disables pasting. A hidden window just notes the selection as
    // unfilled, and showEvent queries it later.
    case HINT_SELECTION:
        if (!data)
            break;
        CancelEdit();
        if (data->command != ID_VIEW_FOLDERS)
            m_copied = 0;
        m_viewCommand = data->command;
        m_elementId = data->value;
        m_haveSelection = true;
        m_filledForSelection = false;
        if (isVisible())
            Fill(0, m_viewCommand, m_elementId);
        break;
    case HINT_PANE_HIDING: CancelEdit(); break;
    case HINT_FILL_LIST:
        // The journal tab shown again: the rows for the tree's selection, the same operation current.
        if (data && data->command == CTabView74::TabJournal && m_haveSelection) {
            // Read before editing is cancelled, so the operation current at that moment is the one
            // selected again.
            const long current = GetCurrentOperationID();
            CancelEdit();
            Fill(current, m_viewCommand, m_elementId);
        }
        break;
    // With m_haveSelection off, neither showing the window nor a refresh queries anything until a
    // new selection arrives.
    case HINT_DATABASE_CLOSED:
        CancelEdit();
        m_rows.clear();
        m_rows.shrink_to_fit();
        m_current = -1;
        m_top = 0;
        m_curColumn = 0;
        m_haveSelection = false;
        updateScrollBar();
        update();
        break;
    case 22: Refresh(); break;
    default: break;
    }
}

// Clearing for DOCS_ALL happens even in a hidden window. The other document messages are handled
// when it is visible; a hidden journal gets its rows afresh from HINT_FILL_LIST.
LRESULT CJournalWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ZEM_DOCSCHANGED:
        if (wParam == DOCS_ALL) {
            CancelEdit();
            m_rows.clear();
            m_current = -1;
            setRowCount(false);
        } else if (isVisible() && wParam == DOCS_REREAD) {
            Refresh();
        } else if (isVisible() && wParam == DOCS_NEW) {
            appendSaved(long(lParam));
        } else if (isVisible() && wParam == DOCS_CHANGED) {
            placeChanged(long(lParam));
        } else if (isVisible() && wParam == DOCS_DELETED) {
            update();
        }
        return 0;
    case WM_ZEM_ELEMCHANGED:
        // These changes can alter what the cells show but not which rows there are, so a repaint
        // is enough.
        if (isVisible()
            && (wParam == etAccount || wParam == etAgent || wParam == etEntity || wParam == etForm
                || wParam == ELEMCHANGED_UNITS))
            update();
        return 0;
    case WM_ZEM_SETTINGCHANGE:
        if (wParam == SETTING_UI_FONT)
            CreateFonts();
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Adds a row just when the view is a folder, the document lies in it and the list does not have it
// yet. The operation being edited here is skipped, since its row is already shown from m_work.
void CJournalWnd::appendSaved(long id)
{
    if (!id || (m_editing && m_work->m_id == id) || m_viewCommand != ID_VIEW_FOLDERS)
        return;
    for (const CJournalElem& row : m_rows)
        if (row.id == id)
            return;
    COperation* op = COperationHash::GetLoadedOperation(id);
    if (!op || op->m_folderId != m_elementId)
        return;
    // Added at the end first, because placeRow moves a row that is already in the list.
    m_rows.push_back({id, std::max<int>(1, int(op->ListCount())), op->m_folderId});
    placeRow(RowCount() - 1, op->m_date, id);
    updateScrollBar();
    update();
}

void CJournalWnd::placeChanged(long id)
{
    if (id && !(m_editing && m_work->m_id == id))
        for (int i = 0; i < RowCount(); ++i)
            if (m_rows[size_t(i)].id == id) {
                // The saved copy reached the cache loaded; a date changed elsewhere moves the row.
                if (COperation* op = COperationHash::GetLoadedOperation(id))
                    placeRow(i, op->m_date, id);
                break;
            }
    update();
}

// Moves one row to its place by date and then by id, and returns its new index. The binary search
// needs the other rows to be in that order already; the row being placed may be anywhere.
int CJournalWnd::placeRow(int index, const COleDateTime& date, long id)
{
    if (index < 0 || index >= RowCount())
        return index;
    // Whether the row k, another than the one placed, goes before it; the rows compared are read
    // as painting reads them (seven at a time), a few for a binary search.
    const auto goesBefore = [&](int k) {
        COperation* other = OperationOf(k);
        if (!other)
            return true;
        const double d = other->m_date.m_dt;
        // On equal dates the lower id goes first, so 12 stands before 15.
        return d != date.m_dt ? d < date.m_dt : other->m_id < id;
    };
    // With dates 1, 3, 5, 9 and a new 4 at index 4, the search starts with 0 to 4. Place 2 holds
    // 5, so hi becomes 2; place 1 holds 3, so lo becomes 2, and the row goes to 2.
    int lo = 0, hi = RowCount() - 1; // places among the other rows
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // Places count the rows without the one being placed, so from its index on the real row is
        // one further.
        if (goesBefore(mid < index ? mid : mid + 1))
            lo = mid + 1;
        else
            hi = mid;
    }
    const int to = lo;
    if (to == index)
        return index;
    // Copied before the erase removes it. The target already counts places without this row, so it
    // needs no correction afterwards.
    const CJournalElem row = m_rows[size_t(index)];
    m_rows.erase(m_rows.begin() + index);
    m_rows.insert(m_rows.begin() + to, row);
    // Keeps an index on the same operation after the move. For a row going from 4 to 2, index 4
    // becomes 2, while 2 and 3 become 3 and 4. For one going from 1 to 3, indexes 2 and 3 drop by
    // one.
    const auto follow = [&](int& at) {
        if (at == index)
            at = to;
        else if (index < at && at <= to)
            --at;
        else if (to <= at && at < index)
            ++at;
    };
    follow(m_current);
    if (m_editing)
        follow(m_editRow);
    updateScrollBar();
    update();
    return to;
}

// The row after the removed one becomes current, or the new last row if the last was removed:
// taking index 4 of 5 leaves 3. Removing the only row leaves no current row.
void CJournalWnd::removeRow(int index)
{
    if (index < 0 || index >= RowCount())
        return;
    m_rows.erase(m_rows.begin() + index);
    const int current = std::min(index, RowCount() - 1);
    // Scrolled back to the top before the new current row is brought into view.
    m_top = 0;
    m_current = -1;
    updateScrollBar();
    if (current >= 0)
        ensureVisible(current);
    update();
}

QString CJournalWnd::StatusText() const
{
    if (m_editing)
        return CResources::LoadString(IDS_COUNT_TRANSACTIONS).arg(m_work->ListCount());
    return CResources::LoadString(IDS_COUNT_TOTAL).arg(RowCount());
}

// A new operation where the view stands: a template's view runs the template; a folder makes its
// documents with its own template when it names one, else in place with the folder's form as the
// document's form (NewOperation).
bool CJournalWnd::newInView()
{
    // If the folder cannot be loaded, the new operation is made without a template, as in the
    // other views.
    if (m_viewCommand == ID_VIEW_TEMPLATES)
        return NewOperation(m_elementId);
    if (m_viewCommand == ID_VIEW_FOLDERS && m_elementId) {
        FULL_FOLDER_INFO folder;
        folder.ID = m_elementId;
        if (folder.DB_Load() == LoadResultLoaded)
            return NewOperation(folder.TemplateID);
    }
    return NewOperation(0);
}

// ---- commands ----------------------------------------------------------------------------------

bool CJournalWnd::IsCommandEnabled(UINT id) const
{
    // One table of rules serves menus and execution alike; an id it does not know is disabled.
    // Copy, cut and paste have two meanings: on the editor's text while a row is edited, otherwise
    // on the current document.
    const bool ro = extIsReadOnly();
    const bool any = !m_rows.empty();
    const bool current = m_current >= 0 && m_current < RowCount();
    const bool copyRight = extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(64));
    switch (id) {
    case ID_JRN_NEW:
    case ID_DOC_NEW_OPERATION: return !ro && !m_editing;
    case ID_DOC_NEW_FROM_TEMPLATE: return !ro && !m_editing;
    case ID_JRN_EDIT: return !ro && !m_editing && any;
    case ID_JRN_COPY_OPERATION: return !m_editing && any;
    case ID_JRN_DELETE:
    case ID_EDIT_CLEAR: return !ro && !m_editing && current;
    case ID_TRASH_RESTORE: return any && !m_editing && m_viewCommand == ID_VIEW_TRASH;
    case ID_DOC_EMPTY_TRASH: return !ro;
    case ID_JRN_OPEN: return !m_editing && current && GetCurrentOperationID() != 0;
    case ID_DOC_LINK_MAP:
    case ID_DOC_BINDERS: return current && GetCurrentOperationID() != 0;
    case ID_PROPERTIES: return any && !m_editing;
    case ID_REFRESH: return true;
    case ID_EDIT_COPY:
        if (m_editing)
            return m_editor && m_editor->hasSelectedText();
        return !ro && copyRight && current && m_viewCommand != ID_VIEW_TRASH && m_viewCommand != ID_VIEW_INCOMPLETE
               && m_viewCommand != ID_VIEW_ALL_DOCUMENTS;
    case ID_EDIT_CUT:
        if (m_editing)
            return m_editor && m_editor->hasSelectedText();
        return copyRight && m_viewCommand == ID_VIEW_FOLDERS && current;
    case ID_EDIT_PASTE:
        if (m_editing)
            return true;
        return !ro && m_copied != 0 && copyRight;
    case ID_JRN_SAVE:
    case ID_JRN_SAVE_LEAVE: return m_editing && m_work->IsModified();
    case ID_JRN_CANCEL: return !ro && m_editing;
    case ID_JRN_CHOOSE_TEMPLATE: return m_editing;
    case ID_JRN_DETACH_TEMPLATE: return m_editing && m_work->m_templateId != 0;
    // Bit 8 of the state's top byte locks the set of transactions against both adding and
    // deleting. Deleting also needs a marked row and has to leave at least one transaction.
    case ID_JRN_ADD_ROW: return m_editing && !((m_work->m_state >> 24) & 8);
    case ID_JRN_DELETE_ROW:
        return m_editing && m_marked >= 0 && !((m_work->m_state >> 24) & 8) && m_work->ListCount() > 1;
    case ID_JRN_SELECT_ALL: return m_editing;
    default: return false;
    }
}

// The check is repeated here because keys arrive without a menu having disabled anything. False
// means the command was refused, unknown or not carried through.
bool CJournalWnd::OnJournalCommand(UINT id)
{
    if (!IsCommandEnabled(id) && id != ID_REFRESH)
        return false;
    switch (id) {
    case ID_JRN_NEW:
    case ID_DOC_NEW_OPERATION: return newInView();
    case ID_DOC_NEW_FROM_TEMPLATE: {
        // In a template's view that template is used without asking; elsewhere the user chooses
        // one, and cancelling ends the command.
        long templateId = m_viewCommand == ID_VIEW_TEMPLATES ? m_elementId : 0;
        if (!templateId && !JournalSelectElement(6, templateId))
            return false;
        return templateId && NewOperation(templateId);
    }
    case ID_JRN_EDIT: return BeginEdit();
    case ID_JRN_COPY_OPERATION: copyOperation(GetCurrentOperationID()); return true;
    case ID_JRN_DELETE:
    case ID_EDIT_CLEAR: deleteCurrent(); return true;
    case ID_TRASH_RESTORE: restoreCurrent(); return true;
    case ID_DOC_EMPTY_TRASH: emptyTrash(); return true;
    case ID_JRN_OPEN: openCurrent(); return true;
    case ID_DOC_LINK_MAP:
        if (COperation* op = OperationOf(m_current); op && extOperationWindows().showLinks)
            extOperationWindows().showLinks(op);
        return true;
    case ID_DOC_BINDERS:
        if (COperation* op = OperationOf(m_current); op && extOperationWindows().showBinders) {
            extOperationWindows().showBinders(op);
            // The filed-in-a-binder mark follows what the dialog did.
            if (!op->IsModified()) {
                // Clearing the loaded flag makes Load read the operation again. One with unsaved
                // changes is left alone, as a fresh read would put them at risk.
                op->m_state &= ~kOpLoaded;
                op->Load();
            }
            update();
        }
        return true;
    case ID_PROPERTIES: showProperties(); return true;
    case ID_REFRESH: Refresh(); return true;
    case ID_EDIT_COPY:
        if (m_editing)
            m_editor->copy();
        else
            m_copied = GetCurrentOperationID(), m_cut = false;
        return true;
    case ID_EDIT_CUT:
        if (m_editing) {
            m_editor->cut();
        } else {
            // Cutting changes nothing yet, it just notes the document and its folder. The move
            // happens in paste, which does nothing when the target is the same folder.
            m_copied = GetCurrentOperationID();
            m_cut = true;
            m_cutFolder = m_elementId;
        }
        return true;
    case ID_EDIT_PASTE:
        if (m_editing)
            m_editor->paste();
        else
            paste();
        return true;
    case ID_JRN_SAVE: return SaveEdited();
    case ID_JRN_SAVE_LEAVE: return EndEdit();
    case ID_JRN_CANCEL: CancelEdit(); return true;
    case ID_JRN_ADD_ROW: AddTransRow(); return true;
    case ID_JRN_DELETE_ROW: return DeleteTransRow();
    case ID_JRN_DETACH_TEMPLATE:
        m_work->m_templateId = 0;
        m_work->SetModified(true);
        // The interface locks are lifted in both places that hold them, the operation's state and
        // its transaction lists, so the fields can be edited without the template.
        m_work->m_state &= ~kOpUiLocks;
        for (CTransactionList* list : m_work->m_lists)
            if (list)
                list->m_uiLocks = 0;
        if (m_runner) {
            // The operation's pointer is cleared before the runner is released, so it cannot be
            // left pointing at an object that is gone.
            m_work->m_runner = nullptr;
            m_runner->Close();
            m_runner->GetIDispatch(false)->Release();
            m_runner = nullptr;
        }
        update();
        return true;
    case ID_JRN_CHOOSE_TEMPLATE: {
        // Starts as the present template so that the selector opens on it. Cancelling leaves the
        // operation's own template id untouched.
        long templateId = m_work->m_templateId;
        if (!JournalSelectElement(6, templateId) || !templateId)
            return false;
        m_work->m_templateId = templateId;
        RunTemplate(true);
        return true;
    }
    case ID_JRN_SELECT_ALL:
        // A second use takes the selection off again and puts the cursor at the end.
        if (m_editor->selectedText() == m_editor->text())
            m_editor->end(false);
        else
            m_editor->selectAll();
        return true;
    default: return false;
    }
}

void CJournalWnd::openCurrent()
{
    const long id = GetCurrentOperationID();
    if (!id)
        return;
    try {
        // The journal keeps no reference to the opened document, so the one returned is given back
        // at once.
        if (IDispatch* disp = OpenDocument(id))
            disp->Release();
    } catch (const COleDispatchException& e) {
        // A document without a form opens in the operation editor; until that is linked the
        // user learns why nothing opened.
        JournalShowError(e);
    }
}

// Deleting has two stages. A document outside the trash is moved there, unless the work area's
// event refuses; one already in the trash is deleted for good. Both questions have Cancel as the
// default button, and a refusal or failure leaves the row in place.
void CJournalWnd::deleteCurrent()
{
    const int index = m_current;
    const long id = GetCurrentOperationID();
    if (!id)
        return;
    COperation* op = OperationOf(index);
    if (!op || !op->MayDelete())
        return;
    bool ok;
    if (!op->InTrash()) {
        if (AfxMessageBox(IDS_TO_TRASH_ASK, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDOK)
            return;
        CWorkArea* area = extGetWorkArea();
        if (area && !area->FireCanToTrash(id))
            return;
        ok = DB_Operation_ToTrash(id);
    } else {
        if (AfxMessageBox(IDS_CONFIRM_DELETE_FOR_GOOD, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDOK)
            return;
        // Despite the similar name this is the permanent deletion; DB_Operation_FromTrash, used by
        // restoreCurrent, brings a document back.
        ok = DB_Operation_RemoveFromTrash(id);
    }
    if (!ok)
        return;
    COperationHash::Remove(id);
    removeRow(index);
    if (CAppData* app = extGetAppData())
        app->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_TRASH, 0);
}

void CJournalWnd::restoreCurrent()
{
    const long id = GetCurrentOperationID();
    if (!id || m_viewCommand != ID_VIEW_TRASH)
        return;
    // Restoring changes the books as deleting did: the same rights, refused in the program's
    // words before the book would refuse in its own.
    COperation* op = OperationOf(m_current);
    // The tests run left to right, so the database is not touched unless the operation exists and
    // may be deleted.
    if (!op || !op->MayDelete() || !DB_Operation_FromTrash(id))
        return;
    COperationHash::Remove(id);
    removeRow(m_current);
    if (CAppData* app = extGetAppData())
        app->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_TRASH, 0);
}

void CJournalWnd::emptyTrash()
{
    // The book lets only its administrators empty the bin.
    if (!extIsAdminMode()) {
        AccessShowMessage(IDS_ACCESS_DENIED);
        return;
    }
    if (AfxMessageBox(IDS_CONFIRM_EMPTY_TRASH, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDOK)
        return;
    if (!DB_TrashEmpty())
        return;
    // The command does not depend on the view, so the rows are read again whichever one is open.
    Refresh();
    if (CAppData* app = extGetAppData())
        app->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_TRASH, 0);
}

// Copies the cached operation into a new one and saves that. The new id is taken before the copy
// is released, and zero means the save failed and the list stays as it is. On success the view is
// filled again with the new operation current.
void CJournalWnd::copyOperation(long id)
{
    if (!id || extIsReadOnly())
        return;
    if (extGetMyCompanyID() == 0) {
        AfxMessageBox(IDS_NO_OWN_COMPANY, MB_OK);
        return;
    }
    COperation* source = COperationHash::GetLoadedOperation(id);
    if (!source || source->m_missing)
        return;
    auto* copy = new COperation;
    source->CopyTo(*copy);
    long newId = 0;
    if (SaveOperationAsCopy(*copy, m_elementId, m_viewCommand == ID_VIEW_FOLDERS)) {
        newId = copy->m_id;
        copy->BroadcastSaved(true);
    }
    copy->GetIDispatch(false)->Release();
    if (newId)
        Fill(newId, m_viewCommand, m_elementId);
}

// A copied document can be pasted repeatedly; a cut one is moved once, and then the note of it is
// cleared. Moving needs a folder view other than the source folder.
void CJournalWnd::paste()
{
    const long id = m_copied;
    if (!id)
        return;
    if (!m_cut) {
        copyOperation(id);
        return;
    }
    if (m_viewCommand != ID_VIEW_FOLDERS || m_elementId == m_cutFolder)
        return;
    // Taking a document out of its folder is that folder's right, as a drag asks it.
    COperation* cut = COperationHash::GetLoadedOperation(id);
    if (!cut || cut->m_missing || !cut->IsFolderRightEnabled(kRightMoveDocs, true))
        return;
    if (!DB_Operation_Move({id}, m_elementId))
        return;
    if (CWorkArea* area = extGetWorkArea())
        area->FireOnToFolder(id, m_elementId);
    // The cached operation still names the old folder, so it is dropped and read again before its
    // date and transaction count are used.
    COperationHash::Remove(id);
    COperation* op = COperationHash::GetLoadedOperation(id);
    m_rows.push_back({id, std::max(1, int(op ? op->ListCount() : 1)), m_elementId});
    m_copied = 0;
    m_cut = false;
    // If the operation cannot be read, there is no date to place it by and the row stays at the
    // end.
    const int at = op ? placeRow(RowCount() - 1, op->m_date, id) : RowCount() - 1;
    updateScrollBar();
    SelectRow(at);
}

void CJournalWnd::showProperties()
{
    COperation* op = OperationOf(m_current);
    if (!op || !op->m_id)
        return;
    // A trashed document gets its own properties window. For others the installed properties
    // window is used, and the journal's own sheet is the fallback when there is none.
    if (op->InTrash()) {
        ShowDocTrashProperties(op->m_id);
        return;
    }
    if (extOperationWindows().showProps)
        extOperationWindows().showProps(op);
    else
        ShowDocumentSheet(op);
}
