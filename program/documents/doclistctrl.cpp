/*
 * Shows documents as rows of a report list and keeps the rows in step with the document cache. A
 * selection hint sets the view and its element, and FillDocListForView fills the list for that
 * pair. A row holds the document's id as its key and copies of its texts and icon made by MakeRow;
 * sorting, searching and colouring go back through the id to COperationHash. A change to a cached
 * document is therefore seen only once its row is rebuilt. Broadcast messages add, refresh or
 * remove single rows where the cached document is enough to decide, and otherwise reload the view.
 */
#include "program/documents/doclistctrl.h"
#include "base/foundation/commandids.h"
#include "base/foundation/elementtype.h"
#include "base/foundation/messages.h"
#include "program/documents/docprops.h"

#include "base/foundation/datetext.h"
#include "base/ui/appdata.h"
#include "base/ui/controls.h"
#include "base/ui/lookfeel.h"
#include "data/session/sysparams.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/docbinders.h"
#include "program/documents/doclistload.h"
#include "program/documents/opendocument.h"
#include "program/opedit/documenticons.h"
#include "program/opedit/operationeditor.h"
#include "program/operations/formitems.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/windowhooks.h"
#include "platform/com/errorinfo.h"
#include "program/shell/automationerrors.h"
#include "program/shell/columns.h"
#include "program/shell/ids.h"
#include "data/journal/doclist.h"
#include "program/shell/workarea.h"
#include "program/workview/updatehint.h"

#include <QCollator>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>

namespace doclistctrl {

const QString kSettings = QStringLiteral("Settings");
constexpr DWORD kOptNumericDocNo = 0x20000;
// Must stay one more than the last entry of Column: MakeRow sizes the texts by it and then writes
// up to ColXStatus, 22.
constexpr int kColumns = 23;

// The values are positions in row.texts and must match the order of DocumentListColumns. The user
// fields stand in groups of three, strings 10 to 12, sums 13 to 15, dates 16 to 18 and whole
// numbers 19 to 21, and the code reaches them by adding 0 to 2 to the group's first entry.
enum Column {
    ColIcon,
    ColDate,
    ColName,
    ColTag,
    ColDocNo,
    ColForm,
    ColSum,
    ColMemo,
    ColId,
    ColState,
    ColString1 = 10,
    ColSum1 = 13,
    ColDate1 = 16,
    ColLong1 = 19,
    ColXStatus = 22
};

// A document without a known form gets an empty name, which is also what it is sorted by.
QString formName(const COperation* op)
{
    CFormItemInfo item;
    return FindFormItem(op->m_formId, item) ? item.shortName : QString();
}

} // namespace doclistctrl

// The two delete commands share both handlers, so they act alike and are enabled alike. Commands
// not listed here can still be taken by ListCmdMsg, through OnCmdMsg.
BEGIN_MESSAGE_MAP(CDocListCtrl, CWnd)
ON_COMMAND(ID_DOC_OPEN, OnOpen)
ON_COMMAND(ID_DOC_EDIT, OnEdit)
ON_COMMAND(ID_DOC_NEW, OnNewDocument)
ON_COMMAND(ID_DOC_NEW_WIZARD, OnNewWizard)
ON_COMMAND(ID_DOC_NEW_OPERATION, OnNewOperation)
ON_COMMAND(ID_DOC_NEW_FROM_TEMPLATE, OnNewFromTemplate)
ON_COMMAND(ID_DOC_SHOW_OPERATIONS, OnToggleShowOperations)
ON_COMMAND(ID_DOC_DELETE, OnDelete)
ON_COMMAND(ID_EDIT_CLEAR, OnDelete)
ON_COMMAND(ID_DOC_LINK_MAP, OnLinkMap)
ON_COMMAND(ID_DOC_EMPTY_TRASH, OnEmptyTrash)
ON_COMMAND(ID_TRASH_RESTORE, OnRestore)
ON_COMMAND(ID_DOC_BINDERS, OnBinders)
ON_COMMAND(ID_REFRESH, OnReload)
ON_COMMAND(ID_DOC_TO_FAVORITES, OnAddToFavorites)
ON_COMMAND(ID_EDIT_PASTE, OnPaste)
ON_COMMAND(ID_RENAME, OnRename)
ON_COMMAND(ID_PROPERTIES, OnProperties)
ON_UPDATE_COMMAND_UI(ID_DOC_OPEN, OnUpdateOpen)
ON_UPDATE_COMMAND_UI(ID_DOC_EDIT, OnUpdateOneSelected)
ON_UPDATE_COMMAND_UI(ID_DOC_LINK_MAP, OnUpdateOneSelected)
ON_UPDATE_COMMAND_UI(ID_DOC_BINDERS, OnUpdateOneSelected)
ON_UPDATE_COMMAND_UI(ID_DOC_NEW, OnUpdateCreate)
ON_UPDATE_COMMAND_UI(ID_DOC_NEW_WIZARD, OnUpdateCreate)
ON_UPDATE_COMMAND_UI(ID_DOC_NEW_OPERATION, OnUpdateCreate)
ON_UPDATE_COMMAND_UI(ID_DOC_NEW_FROM_TEMPLATE, OnUpdateCreate)
ON_UPDATE_COMMAND_UI(ID_DOC_SHOW_OPERATIONS, OnUpdateShowOperations)
ON_UPDATE_COMMAND_UI(ID_DOC_DELETE, OnUpdateSomeSelected)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateSomeSelected)
ON_UPDATE_COMMAND_UI(ID_TRASH_RESTORE, OnUpdateRestore)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
ON_UPDATE_COMMAND_UI(ID_DOC_EMPTY_TRASH, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_REFRESH, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(ID_DOC_TO_FAVORITES, OnUpdateAlways)
END_MESSAGE_MAP()

CDocListCtrl::CDocListCtrl(QWidget* parent) : CComListCtrl(parent)
{
    // The control is both the widget and its own window object, which brings messages to
    // WindowProc. The destructor undoes this with Detach.
    Attach(this);
    m_showOperations = ReadShowOperations();
    Model()->m_nameColumn = doclistctrl::ColName;
    Model()->decorationOf = [](const CListModel::Row& row) { return DocumentIcon(row.image, row.state); };
    ReportView()->setIconSize(QSize(32, 16));
    // A negative sum is drawn in red.
    Model()->colorOf = [](const CListModel::Row& row, int column) {
        if (column != doclistctrl::ColSum)
            return QColor();
        // The row holds only the sum's text, so the sign is read from the cached document. A
        // document no longer in the cache gets no colour of its own.
        const COperation* op = COperationHash::Find(long(row.key));
        return op && op->m_sum.m_cur.int64 < 0 ? QColor(255, 0, 0) : QColor();
    };
    applyDocTitles();
    SetupColumns(DocumentListColumns(), QStringLiteral("DocColWidths"), QStringLiteral("DocListOrder"));
    QPalette palette = ReportView()->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 240));
    ReportView()->setPalette(palette);
    // Documents are dragged onto the element tree and onto binder windows.
    Model()->dragMime = QStringLiteral("application/x-zemvik-documents");
    ReportView()->setDragEnabled(true);
    ReportView()->setDragDropMode(QAbstractItemView::DragOnly);
}

CDocListCtrl::~CDocListCtrl()
{
    // The layout is saved while the control is still attached and whole.
    SaveLayout();
    GetUserProfile().WriteProfileInt(doclistctrl::kSettings, QStringLiteral("DocShowTrans"), m_showOperations ? 1 : 0);
    Detach();
}

bool CDocListCtrl::ReadShowOperations()
{
    // With nothing stored the answer is 0, so operations stay hidden until the user turns them on.
    return GetUserProfile().GetProfileInt(doclistctrl::kSettings, QStringLiteral("DocShowTrans"), 0) != 0;
}

// The book's own captions of the twelve user fields, tab-separated; an empty piece keeps the
// caption the column had.
void CDocListCtrl::applyDocTitles()
{
    const CDBSysParams* params = extGetSysParams();
    if (!params)
        return;
    const QStringList pieces = params->DocTitles.split(QLatin1Char('\t'));
    // Piece k belongs to column 10 + k: piece 0 is the first string field, piece 3 the first sum
    // and piece 11 the last whole number, column 21. Surplus pieces are ignored, and missing ones
    // leave their columns as they were.
    for (int k = 0; k < 12 && k < pieces.size(); ++k)
        if (!pieces[k].isEmpty())
            Model()->SetCaption(doclistctrl::ColString1 + k, pieces[k]);
}

// Copies everything the list shows out of the cached document, so the row does not follow later
// changes by itself. The document must not be null.
CListModel::Row CDocListCtrl::MakeRow(COperation* op)
{
    CListModel::Row row;
    row.key = quint32(op->m_id);
    row.image = DocumentFormKind(op);
    row.state = op->GetImage();
    // The texts get their full size first, because the assignments below index them directly.
    row.texts.resize(doclistctrl::kColumns);
    auto& t = row.texts;
    t[doclistctrl::ColDate] = op->m_dateText;
    t[doclistctrl::ColName] = op->m_name;
    t[doclistctrl::ColTag] = op->m_tag;
    t[doclistctrl::ColDocNo] = op->m_docNo;
    t[doclistctrl::ColForm] = doclistctrl::formName(op);
    t[doclistctrl::ColSum] = op->m_sumText;
    t[doclistctrl::ColMemo] = op->m_memo;
    t[doclistctrl::ColId] = op->m_idText;
    t[doclistctrl::ColState] = op->m_stateText;
    // One pass fills one column of each user group: k = 1 writes columns 11, 14, 17 and 20.
    for (int k = 0; k < 3; ++k) {
        t[size_t(doclistctrl::ColString1 + k)] = op->m_string[k];
        t[size_t(doclistctrl::ColSum1 + k)] = op->m_sumNText[k];
        t[size_t(doclistctrl::ColDate1 + k)] = op->m_dateNText[k];
        t[size_t(doclistctrl::ColLong1 + k)] = op->m_longNText[k];
    }
    t[doclistctrl::ColXStatus] = op->m_xStatus;
    return row;
}

// Does nothing for a document that is not listed or not cached. The row keeps its place even if
// the value it is sorted by has changed; a caller that minds calls placeInOrder afterwards.
void CDocListCtrl::RefreshDocument(long id)
{
    const int row = FindRow(quint32(id));
    COperation* op = row >= 0 ? COperationHash::Find(id) : nullptr;
    if (op)
        Model()->UpdateRow(row, MakeRow(op));
}

void CDocListCtrl::Reload()
{
    FillDocListForView(m_view, 0, this, m_element);
}

void CDocListCtrl::OnViewNotify(long code, const CUpdateHint* hint)
{
    switch (code) {
    case HINT_SELECTION:
        // Without a hint there is no new view to take, so the old one stays as it is.
        if (!hint)
            return;
        // Both are stored as well as passed on, because Reload, belongsToView and the commands
        // read them later.
        m_view = hint->command;
        m_element = hint->value;
        FillDocListForView(m_view, 0, this, m_element);
        // Cut and copy marks outlive a change from one folder to another, which is how documents
        // are carried between folders. Any other view drops them.
        if (m_view != ID_VIEW_FOLDERS) {
            ClearCutMarks();
            ClearIdList();
        }
        break;
    case HINT_LIST_COLUMNS: applyDocTitles(); break;
    case HINT_DATABASE_CLOSED:
    case HINT_SELECTION_CHANGING: Clear(); break;
    case 22: Reload(); break;
    default: break;
    }
}

// ---- sorting -----------------------------------------------------------------------------------

void CDocListCtrl::SortItems()
{
    // With no column chosen the rows are left as they stand; the default order by date is made in
    // placeInOrder.
    const int column = SortColumn();
    if (column < 0)
        return;
    const bool descending = SortDescending();
    const bool numericDocNo = extGetAppData()->m_dwOptions & doclistctrl::kOptNumericDocNo;
    const QCollator collator = ListCollator();
    // -1, 0, 1 for two cached documents; documents not both cached compare equal.
    const auto compare = [&](const COperation* a, const COperation* b) -> int {
        // Built from "less than" alone, so one lambda serves states, currency integers, ids and
        // date keys.
        const auto cmp = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
        switch (column) {
        case doclistctrl::ColIcon: return cmp(a->DoneState(), b->DoneState());
        case doclistctrl::ColDate: return cmp(DateSortKey(a->m_date), DateSortKey(b->m_date));
        case doclistctrl::ColName: return collator.compare(a->m_name, b->m_name);
        case doclistctrl::ColTag: return collator.compare(a->m_tag, b->m_tag);
        case doclistctrl::ColDocNo:
            // As numbers, 9 comes before 10, which a comparison of text need not give. A number
            // with letters in it, such as 12a, converts to 0, so such documents are equal to each
            // other and stand before the positive ones.
            if (numericDocNo)
                return cmp(a->m_docNo.trimmed().toLongLong(), b->m_docNo.trimmed().toLongLong());
            return collator.compare(a->m_docNo, b->m_docNo);
        case doclistctrl::ColForm: return collator.compare(doclistctrl::formName(a), doclistctrl::formName(b));
        case doclistctrl::ColSum: return cmp(a->m_sum.m_cur.int64, b->m_sum.m_cur.int64);
        case doclistctrl::ColMemo: return collator.compare(a->m_memo, b->m_memo);
        case doclistctrl::ColId: return cmp(a->m_id, b->m_id);
        case doclistctrl::ColState: return collator.compare(a->m_stateText, b->m_stateText);
        case doclistctrl::ColXStatus: return collator.compare(a->m_xStatus, b->m_xStatus);
        default: break;
        }
        // The user columns are reached by their offset in the group: column 14 is 14 - 13 = 1, the
        // second sum.
        if (column >= doclistctrl::ColString1 && column < doclistctrl::ColSum1)
            return collator.compare(a->m_string[column - doclistctrl::ColString1],
                                    b->m_string[column - doclistctrl::ColString1]);
        if (column >= doclistctrl::ColSum1 && column < doclistctrl::ColDate1)
            return cmp(a->m_sumN[column - doclistctrl::ColSum1].m_cur.int64,
                       b->m_sumN[column - doclistctrl::ColSum1].m_cur.int64);
        if (column >= doclistctrl::ColDate1 && column < doclistctrl::ColLong1)
            return cmp(DateSortKey(a->m_dateN[column - doclistctrl::ColDate1]),
                       DateSortKey(b->m_dateN[column - doclistctrl::ColDate1]));
        // Only columns 19 to 21 may arrive here. A new column needs its own case above, or this
        // line would index m_long out of its range.
        return cmp(a->m_long[column - doclistctrl::ColLong1], b->m_long[column - doclistctrl::ColLong1]);
    };
    Model()->SortRows([&](const CListModel::Row& x, const CListModel::Row& y) {
        const COperation* a = COperationHash::Find(long(x.key));
        const COperation* b = COperationHash::Find(long(y.key));
        if (!a || !b)
            return false;
        const int r = compare(a, b);
        // Descending turns the test round and does not negate it: equal documents must give false
        // in both directions, or the sort would have no valid order to work with.
        return descending ? r > 0 : r < 0;
    });
}

// ---- find bar ----------------------------------------------------------------------------------

int CDocListCtrl::FindItemByText(int row, const QString& text)
{
    // Tests this one row and gives it back on a hit, -1 otherwise; going from row to row is left
    // to the caller, which must pass a row that exists.
    const COperation* op = COperationHash::Find(long(Model()->RowAt(row).key));
    if (!op)
        return -1;
    const std::vector<int> widths = ColumnWidths();
    const std::pair<int, const QString*> fields[] = {{doclistctrl::ColName, &op->m_name},
                                                     {doclistctrl::ColMemo, &op->m_memo},
                                                     {doclistctrl::ColDocNo, &op->m_docNo},
                                                     {doclistctrl::ColTag, &op->m_tag}};
    // A column of width 0 is hidden and is not searched, so a hit is always in a column the user
    // has on display. Upper and lower case must match.
    for (const auto& [column, value] : fields)
        if (widths[size_t(column)] > 0 && value->contains(text, Qt::CaseSensitive))
            return row;
    return -1;
}

// Compares the currency integers, which count ten-thousandths, so the match is exact: 12.50 is
// 125000 and does not find 12.51. A document without a valid sum never matches, not even a search
// for zero.
int CDocListCtrl::FindItemBySum(int row, const COleCurrency& sum)
{
    const COperation* op = COperationHash::Find(long(Model()->RowAt(row).key));
    return op && op->m_sum.GetStatus() == COleCurrency::valid && op->m_sum.m_cur.int64 == sum.m_cur.int64 ? row : -1;
}

// ---- messages ----------------------------------------------------------------------------------

LRESULT CDocListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // wParam tells what happened and lParam which document it happened to.
    case WM_ZEM_DOCSCHANGED: onDocuments(wParam, lParam); return 0;
    case WM_ZEM_SETTINGCHANGE:
        if (wParam == SETTING_DOCUMENT) {
            if (COperation* op = COperationHash::Find(long(lParam)))
                RefreshDocument(op->m_id);
        } else if (wParam == SETTING_DOCUMENT_TEXTS) {
            // The display texts are kept in the cached document, so they are made anew there first
            // and only then copied into the row. The other order would show the old texts again.
            for (int row = 0; row < Model()->RowCount(); ++row)
                if (COperation* op = COperationHash::Find(long(Model()->RowAt(row).key))) {
                    op->UpdateDisplayTexts();
                    Model()->UpdateRow(row, MakeRow(op));
                }
        } else if (wParam == SETTING_LIST_OPTIONS) {
            OnAppOptionsChanged(long(lParam));
        }
        // Setting changes end here, including those this list has no use for.
        return 0;
    case WM_ZEM_ELEMCHANGED:
        // A form's name changed: the rows of its documents show it.
        if (wParam == etForm)
            for (int row = 0; row < Model()->RowCount(); ++row)
                if (COperation* op = COperationHash::Find(long(Model()->RowAt(row).key));
                    op && op->m_formId == long(lParam))
                    Model()->UpdateRow(row, MakeRow(op));
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Decides from the cached document alone whether a new one is to appear in the shown view. The
// views from ID_VIEW_ACCOUNTS to ID_VIEW_MISC cannot be decided this way, and onDocuments reloads
// them before it gets here.
bool CDocListCtrl::belongsToView(COperation* op)
{
    switch (m_view) {
    // A newly made document is not in the trash, so it is not added to that view.
    case ID_VIEW_TRASH: return false;
    // Any state but 2 counts as incomplete here.
    case ID_VIEW_INCOMPLETE: return op->DoneState() != 2;
    case ID_VIEW_FOLDERS: return op->m_folderId == m_element;
    case ID_VIEW_TEMPLATES: return op->m_templateId == m_element;
    case ID_VIEW_UNTEMPLATED: return op->m_templateId == 0;
    default: return true;
    }
}

void CDocListCtrl::placeInOrder()
{
    // A column chosen by the user wins over the default order.
    if (SortColumn() >= 0) {
        SortItems();
        return;
    }
    Model()->SortRows([](const CListModel::Row& a, const CListModel::Row& b) {
        const COperation* x = COperationHash::Find(long(a.key));
        const COperation* y = COperationHash::Find(long(b.key));
        if (!x || !y)
            return false;
        // Dates are compared as day numbers with the time as a fraction. Equal dates fall back to
        // the id, so of two documents with the same date, ids 7 and 9, 7 comes first and the order
        // does not change from one sort to the next.
        const double dx = x->m_date.m_dt, dy = y->m_date.m_dt;
        return dx != dy ? dx < dy : x->m_id < y->m_id;
    });
}

void CDocListCtrl::onDocuments(WPARAM wParam, LPARAM lParam)
{
    // A hidden list does nothing on these messages, not even a reload.
    if (!isVisible())
        return;
    const long id = long(lParam);
    switch (wParam) {
    case DOCS_REREAD:
    case DOCS_ALL: Reload(); break;
    case DOCS_NEW: {
        COperation* op = COperationHash::Find(id);
        // The document may be uncached, or already in the list because a reload brought it in;
        // adding it again would show it twice. A negative view means none has been chosen yet.
        if (!op || FindRow(quint32(id)) >= 0 || m_view < 0)
            break;
        // A document without a form is a bare operation, shown only while the switch for
        // operations is on.
        if (!m_showOperations && !op->m_formId)
            break;
        // Whether a transaction uses the shown account, agent, entity or analytic is the book's
        // to say: the view is asked again.
        if (m_view >= ID_VIEW_ACCOUNTS && m_view <= ID_VIEW_MISC) {
            Reload();
            break;
        }
        if (belongsToView(op)) {
            // The row goes in at the end, and the sort after it brings it to its place.
            AppendDocuments({MakeRow(op)});
            placeInOrder();
        }
        break;
    }
    case DOCS_CHANGED:
        if (FindRow(quint32(id)) >= 0) {
            RefreshDocument(id);
            // The change may have touched the value the list is sorted by, so the order is made
            // again.
            placeInOrder();
        }
        break;
    case DOCS_DELETED: DeleteItemByData(quint32(id)); break;
    default: break;
    }
}

// ---- opening, properties, renaming -------------------------------------------------------------

void CDocListCtrl::OpenItem(quint32 key)
{
    try {
        // OpenDocument hands over a reference along with the opened document. Only the opening is
        // wanted, so the reference is given back at once.
        if (IDispatch* disp = OpenDocument(long(key)))
            disp->Release();
    } catch (const COleDispatchException& e) {
        // The error ends here as a message box: an exception must not travel on through Qt's event
        // handling.
        AfxMessageBox(e.m_strDescription, MB_OK | MB_ICONWARNING);
    }
}

void CDocListCtrl::OnOpen()
{
    OpenSelected();
}

void CDocListCtrl::OnEdit()
{
    // The operation editor, also for a document that has a form (Open runs the form).
    const std::vector<long> ids = SelectedIds();
    // The last argument tells the editor that the document is opened from the trash view.
    if (ids.size() == 1)
        EditOperationProperties(ids[0], 0, 0, IsTrashView());
}

void CDocListCtrl::OnProperties()
{
    const std::vector<long> ids = SelectedIds();
    if (ids.size() != 1)
        return;
    COperation* op = COperationHash::Find(ids[0]);
    // The document's own state decides, not the shown view. One that is not cached takes the
    // ordinary road, where the list is reloaded only if the dialog reports success.
    if (op && op->InTrash())
        ShowDocTrashProperties(ids[0]);
    else if (ShowDocumentProperties(ids[0]))
        Reload();
}

bool CDocListCtrl::RenameItem(quint32 key, const QString& text)
{
    // If the database refuses, the cached name stays as it was, and the false tells the caller.
    if (!DB_Document_Rename(long(key), text))
        return false;
    // The cached name is trimmed and then cut to 255 characters, in that order, so spaces at the
    // front do not use up the length. The row itself is not rebuilt here.
    if (COperation* op = COperationHash::Find(long(key)))
        op->m_name = text.trimmed().left(255);
    return true;
}

void CDocListCtrl::OnLinkMap()
{
    const std::vector<long> ids = SelectedIds();
    if (ids.size() != 1)
        return;
    try {
        // The link window is a hook that other code fills in. While it is empty, the failure is
        // thrown, so the catch below reports it like any error from the window itself.
        const auto& show = extOperationWindows().showLinks;
        if (!show)
            ThrowUnavailable(QStringLiteral("Operation.ShowLinks"));
        show(COperationHash::GetLoadedOperation(ids[0]));
    } catch (const COleDispatchException& e) {
        AfxMessageBox(e.m_strDescription, MB_OK | MB_ICONWARNING);
    }
}

// ---- show operations ---------------------------------------------------------------------------

void CDocListCtrl::OnToggleShowOperations()
{
    m_showOperations = !m_showOperations;
    // The switch is stored before the reload, so whatever reads it from the profile during the
    // filling gets the new value. The destructor writes it once more.
    GetUserProfile().WriteProfileInt(doclistctrl::kSettings, QStringLiteral("DocShowTrans"), m_showOperations ? 1 : 0);
    Reload();
}

// ---- binders -----------------------------------------------------------------------------------

void CDocListCtrl::OnBinders()
{
    const std::vector<long> ids = SelectedIds();
    if (ids.size() != 1)
        return;
    // The dialog's answer stands for the document's state afterwards: the flag is set or cleared
    // by it, and the other bits of m_state are kept.
    const bool inBinder = RunDocBindersDialog(ids[0]);
    if (COperation* op = COperationHash::Find(ids[0])) {
        op->m_state = inBinder ? (op->m_state | kOpInBinder) : (op->m_state & ~kOpInBinder);
        RefreshDocument(ids[0]);
    }
}

// ---- update handlers ---------------------------------------------------------------------------

void CDocListCtrl::OnUpdateOpen(CCmdUI* ui)
{
    // A row with key 0 stands for no document, so it can be selected but not opened.
    const std::vector<int> rows = SelectedRows();
    ui->Enable(rows.size() == 1 && Model()->RowAt(rows[0]).key != 0);
}

void CDocListCtrl::OnUpdateOneSelected(CCmdUI* ui)
{
    ui->Enable(SelectedIds().size() == 1);
}

void CDocListCtrl::OnUpdateSomeSelected(CCmdUI* ui)
{
    ui->Enable(!extIsReadOnly() && !SelectedIds().empty());
}

void CDocListCtrl::OnUpdateShowOperations(CCmdUI* ui)
{
    ui->Enable(TRUE);
    ui->SetCheck(m_showOperations ? 1 : 0);
}

void CDocListCtrl::OnUpdateRestore(CCmdUI* ui)
{
    // The same conditions OnRestore tests, so the command is not offered where it would do
    // nothing.
    ui->Enable(IsTrashView() && !extIsReadOnly() && !SelectedIds().empty());
}

void CDocListCtrl::OnUpdatePaste(CCmdUI* ui)
{
    // Either kind of mark is enough to offer Paste. Whether cut documents fit the shown view is
    // settled only in OnPaste.
    ui->Enable(CanEditItems() && (!CutMarks().empty() || !CopyMarks().empty()));
}

void CDocListCtrl::OnUpdateAlways(CCmdUI* ui)
{
    ui->Enable(TRUE);
}

BOOL CDocListCtrl::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // The message map comes first; the commands common to lists are tried only when it did not
    // take this one.
    return CWnd::OnCmdMsg(nID, nCode, pExtra) || ListCmdMsg(nID, nCode, pExtra);
}

// ---- context menu and dragging -----------------------------------------------------------------

void CDocListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    const size_t selected = SelectedIds().size();
    // Submenus 0, 1 and 2 serve none, one and several selected documents, and the trash has the
    // same three again from 3 on: one document selected in the trash gives 1 + 3 = 4. The menu
    // resource must keep this order.
    int sub = selected == 0 ? 0 : selected == 1 ? 1 : 2;
    if (IsTrashView())
        sub += 3;
    RunContextMenu(this, 801, sub, event->globalPos());
}
