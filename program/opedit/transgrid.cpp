/*
 * Shows an operation's transactions in a six-column grid with two lines each, and turns typing,
 * clicks and keys into edits. The column and the parity of the line select the field, transOf
 * gives the transaction, and TransCells supplies texts and colours. Typed texts are written by the
 * TransCells setters, dates directly, and clicks open selectors or dialogs; changed() then fires
 * the recalculation event and fits the grid to the operation. SetOperation has to run before the
 * window is created, since PostCreate already uses m_op. Column widths are shared by the grids of
 * a session and saved when a grid closes.
 */
#include "program/opedit/transgrid.h"

#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "platform/com/errorinfo.h"
#include "platform/core/context.h"
#include "platform/core/profilestore.h"
#include "platform/ui/fontscale.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/opedit/opeditids.h"
#include "program/opedit/pqsdialog.h"
#include "program/opedit/transcells.h"
#include "program/operations/bindingsupport.h"
#include "program/operations/operation.h"
#include "program/operations/templatescript.h"
#include "program/operations/transaction.h"
#include "program/operations/transparts.h"
#include "program/operations/windowhooks.h"
#include "program/shell/elements.h"
#include "program/shell/objecthooks.h"
#include "program/shell/ids.h"
#include "program/templates/templatepages.h"

#include <QApplication>
#include <QFontMetrics>

namespace {

// Unscaled widths in the same column order as kTitles; ColumnWidths scales them to the font.
const int kDefaultWidths[6] = {18, 80, 60, 90, 120, 120};
const UINT kTitles[6] = {IDS_COL_PROPS, IDS_COL_DATE, IDS_COL_ACCOUNTS, IDS_GRID_SUM, IDS_COL_AGENTS, IDS_COL_ENTITY};

// A label of a transaction's line as the grid shows it: the label and a blank.
QString labelText(UINT id)
{
    return CResources::LoadString(id) + QLatin1Char(' ');
}

// Row locks of a transaction (the list's UI lock word).
enum : unsigned long {
    // Tested against the list's m_uiLocks, so the values must stay those stored there.
    kLockSum = 1,
    kLockDebit = 2,
    kLockCredit = 4,
    kLockAgTo = 8,
    kLockAgFrom = 16,
    kLockEntity = 32,
    kLockQty = 64,
    kLockDate = 256
};

// Red goes in the lowest byte, as COLORREF has it: rgb(255, 255, 240) is 0xF0FFFF.
COLORREF rgb(int r, int g, int b)
{
    return COLORREF(r | (g << 8) | (b << 16));
}

bool ctrlHeld()
{
    return QApplication::keyboardModifiers() & Qt::ControlModifier;
}

// On entry id is the present element, which the selector starts from. Cancelling, choosing the
// same element or having no selector registered returns false and leaves id alone, so callers can
// take true as a real change.
bool selectElement(long kind, long& id)
{
    const auto& select = extAreaHook(&CDocumentFactories::selectElement);
    if (!select)
        return false;
    SELECTOR_PARAMS request;
    request.SelectedID = id;
    if (!select(request, kind) || request.SelectedID == id)
        return false;
    id = request.SelectedID;
    return true;
}

// A search by a typed name; a search that cannot finish says why and changes nothing.
template <class F>
bool lookUp(F&& find)
{
    try {
        // A plain false from the search shows no message here; the callers treat it like the
        // caught error and leave the cell as it was.
        return find();
    } catch (const COleDispatchException& e) {
        AfxMessageBox(e.m_strDescription, MB_OK | MB_ICONWARNING);
        return false;
    }
}

} // namespace

namespace {

// The widths the grids of the session share, read from the profile at the first use.
struct TransGridWidths {
    std::vector<int> widths;
};

} // namespace

// Returns the shared vector itself, into which PreDestroy writes. An empty vector means not loaded
// yet, so it is filled once and again after a reset.
std::vector<int>& CTransactionGrid::ColumnWidths()
{
    std::vector<int>& widths = zemState<TransGridWidths>().widths;
    if (widths.empty()) {
        // The defaults follow the font; what the user saved is kept as saved.
        const QFont font = extGetAppData()->GetUIFont();
        for (int w : kDefaultWidths)
            widths.push_back(AfxScaleToFont(w, font));
        const QStringList saved = GetUserProfile()
                                      .GetProfileString(QStringLiteral("Settings"), QStringLiteral("TransGrid"))
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Saved values replace the defaults from the left, and extra ones are ignored. From
        // "30,abc" the first column gets 30, the second 1 because the text parses as 0, and the
        // other four keep their scaled defaults.
        for (int i = 0; i < saved.size() && i < 6; ++i)
            widths[size_t(i)] = std::max(1, saved[i].trimmed().toInt());
    }
    return widths;
}

void CTransactionGrid::ResetColumnWidths()
{
    // Emptying makes the next call rebuild the widths from the font and the profile. A grid that
    // is open keeps its own widths and stores them again when it closes.
    ColumnWidths().clear();
}

void CTransactionGrid::SetOperation(COperation* op)
{
    m_op = op;
    SyncSize();
}

// An operation without transactions still gets one blank record of 2 lines; 3 transactions give 6.
// The size is set just when it differs, but the repaint is always requested, because values may
// change without the count changing.
void CTransactionGrid::SyncSize()
{
    const int records = int(std::max(1L, m_op->ListCount()));
    if (m_sizeGrid.cy != records * 2 || m_sizeGrid.cx != 6)
        SetNewSize({6, records * 2});
    InvalidateGrid();
}

void CTransactionGrid::PostCreate()
{
    m_nRowsPerRecord = 2;
    // Measured once in the grid's fixed font, including the trailing blank that labelText adds, so
    // the gap after a label is part of its width.
    const QFontMetrics metrics(GetFixedFont());
    m_labelTo = metrics.horizontalAdvance(labelText(IDS_LABEL_TO));
    m_labelDb = metrics.horizontalAdvance(labelText(IDS_LABEL_DEBIT));
    m_labelWhat = metrics.horizontalAdvance(labelText(IDS_LABEL_ITEM));
    // Comes before the size is set, so that ListCount() already includes whatever this call adds.
    m_op->EnsureRows();
    SetNewSize({6, int(std::max(1L, m_op->ListCount())) * 2});
    const std::vector<int>& widths = ColumnWidths();
    for (int c = 0; c < 6; ++c)
        SetColumnWidth(c, widths[size_t(c)]);
}

// Widths go to the shared vector for the next grid of this session and to the profile for later
// ones; of several open grids, the last to close decides. The bound on m_arrColumnWidths covers a
// grid that has fewer than six columns at this point.
void CTransactionGrid::PreDestroy()
{
    std::vector<int>& widths = ColumnWidths();
    QStringList texts;
    for (int c = 0; c < 6 && c < int(m_arrColumnWidths.size()); ++c) {
        widths[size_t(c)] = GetColumnWidth(c);
        texts << QString::number(widths[size_t(c)]);
    }
    GetUserProfile().WriteProfileString(QStringLiteral("Settings"), QStringLiteral("TransGrid"),
                                        texts.join(QLatin1Char(',')));
}

QString CTransactionGrid::GetTopHeaderText(int column)
{
    return column >= 0 && column < 6 ? CResources::LoadString(kTitles[column]) : QString();
}

bool CTransactionGrid::locked(long n, unsigned long mask) const
{
    return TransCells::LockTest(*m_op, n, mask);
}

bool CTransactionGrid::severalRows(long n) const
{
    return TransCells::HasSeveralRows(*m_op, n);
}

// Decides what a click or typing can do in a cell: the upper line holds date, debit, sum,
// receiving agent and item, the lower one credit, currency, giving agent and quantity with price.
// Locks and several rows turn cells into plain labels.
GridCellType CTransactionGrid::GetCellType(QPoint pt) const
{
    const long n = transOf(pt);
    const bool first = pt.y() % 2 == 0;
    const bool several = severalRows(n);
    if (m_bReadOnly) {
        // The dialogs that show a transaction stay reachable; they open read-only.
        if ((first && pt.x() == 0) || (!first && pt.x() == 3) || (first && pt.x() == 5 && several))
            return gctButton;
        return gctLabel;
    }
    switch (pt.x()) {
    case 0: return first ? gctButton : gctLabel;
    case 1: return first && !locked(n, kLockDate) ? gctDate : gctLabel;
    case 2: return locked(n, first ? kLockDebit : kLockCredit) ? gctLabel : gctSelector;
    case 3:
        // With several rows the cell shows their total, while SetFirstRowSum writes row 0 alone,
        // so typing is not offered.
        if (locked(n, kLockSum) || several)
            return gctLabel;
        return first ? gctEditor : gctButton;
    case 4: return locked(n, first ? kLockAgTo : kLockAgFrom) ? gctLabel : gctSelector;
    case 5:
        if (!first && (locked(n, kLockQty) || several))
            return gctLabel;
        return gctSelector;
    }
    return gctLabel;
}

TransCells::Cell CTransactionGrid::cell(QPoint pt)
{
    const long n = transOf(pt);
    const bool first = pt.y() % 2 == 0;
    if (n >= m_op->ListCount())
        return {};
    switch (pt.x()) {
    case 1: return first ? TransCells::DateCell(*m_op, n, false) : TransCells::Cell{};
    case 2: return TransCells::AccountCell(*m_op, n, !first);
    case 3:
        if (first)
            return TransCells::SumCell(*m_op, n);
        return {extIsSimpleCurrencyMode() ? TransCells::CurrencyCell(*m_op, n) : QString()};
    case 4: return TransCells::AgentCell(*m_op, n, !first);
    case 5: return first ? TransCells::EntityCell(*m_op, n) : TransCells::Cell{TransCells::QtyPriceCell(*m_op, n)};
    }
    return {};
}

QString CTransactionGrid::GetCellText(QPoint pt)
{
    return cell(pt).text;
}

// Differs from the displayed text on purpose: the sum is the first row's in its editing format,
// and the date is the first row's even where the cell shows that the rows differ.
QString CTransactionGrid::GetCellTextForEditor(QPoint pt)
{
    if (pt.x() == 3 && pt.y() % 2 == 0)
        return TransCells::FirstRowSumText(*m_op, transOf(pt));
    if (pt.x() == 1) {
        CTransaction* row = TransCells::FirstRow(*m_op, transOf(pt));
        return row ? extFormatDateTime(row->m_date) : QString();
    }
    const QString text = GetCellText(pt);
    // The markers are not values; left in the editor they would come back through SetCellText and
    // be looked up as a name or code.
    return text == TransCells::kMissing || text == TransCells::kDiffer ? QString() : text;
}

QString CTransactionGrid::GetCellFixedText(QPoint pt)
{
    const bool first = pt.y() % 2 == 0;
    switch (pt.x()) {
    case 2: return labelText(first ? IDS_LABEL_DEBIT : IDS_LABEL_CREDIT);
    case 4: return labelText(first ? IDS_LABEL_TO : IDS_LABEL_FROM);
    case 5: return first ? labelText(IDS_LABEL_ITEM) : QString();
    }
    return QString();
}

// Both lines of a column use one width, taken from the debit and the To label, so the texts after
// the labels line up. The quantity line has no label and gets 0.
int CTransactionGrid::GetCellFixedSize(QPoint pt)
{
    switch (pt.x()) {
    case 2: return m_labelDb;
    case 4: return m_labelTo;
    case 5: return pt.y() % 2 == 0 ? m_labelWhat : 0;
    }
    return 0;
}

GridAlignType CTransactionGrid::GetCellAlign(QPoint pt)
{
    return pt.x() == 3 ? gaRight : gaLeft;
}

// The order of the tests is the precedence: grey for what is locked or cannot be edited in place,
// then green for a transaction with a currency, then a tint that depends on whether the operation
// has a form id.
COLORREF CTransactionGrid::GetCellBkColor(QPoint pt)
{
    const long n = transOf(pt);
    const bool first = pt.y() % 2 == 0;
    const COLORREF grey = rgb(227, 227, 227);
    const bool several = severalRows(n);
    if ((first && pt.x() <= 1 && locked(n, kLockDate)) || (!first && pt.x() <= 1) || (pt.x() == 3 && several)
        || (!first && pt.x() == 5 && several))
        return grey;
    // One mask per column and line, upper line first. The zeros of columns 0 and 1 match no lock,
    // as their grey is settled above.
    const unsigned long masks[6][2] = {{0, 0},
                                       {0, 0},
                                       {kLockDebit, kLockCredit},
                                       {kLockSum, kLockSum},
                                       {kLockAgTo, kLockAgFrom},
                                       {kLockEntity, kLockQty}};
    if (pt.x() < 6 && locked(n, masks[pt.x()][first ? 0 : 1]))
        return grey;
    if (n < m_op->ListCount() && TransCells::CarriesCurrency(*m_op, n))
        return rgb(210, 255, 210);
    return m_op->m_formId ? rgb(255, 255, 240) : rgb(210, 255, 255);
}

COLORREF CTransactionGrid::GetCellForeColor(QPoint pt)
{
    const TransCells::Cell c = cell(pt);
    // The flag decides, not the stored colour: an agent that is no group carries red in its cell
    // and still returns -1 here.
    return c.useColor ? c.color : COLORREF(-1);
}

void CTransactionGrid::changed()
{
    // Fired before SyncSize, because a script reacting to it may add or remove transactions, and
    // the grid must take the count after that.
    if (m_op->m_runner)
        m_op->m_runner->FireEvent(teOnRecalc, m_op->GetIDispatch(false));
    SyncSize();
}

void CTransactionGrid::SetCellText(QPoint pt, const QString& typed)
{
    if (m_bReadOnly)
        return;
    const long n = transOf(pt);
    const bool first = pt.y() % 2 == 0;
    const QString text = typed.trimmed();
    const bool several = severalRows(n);
    switch (pt.x()) {
    case 2: {
        if (several)
            return;
        long id = 0;
        // Empty text leaves id at 0, which clears the account; an unknown code stops here with a
        // message and the old account stays.
        if (!text.isEmpty()) {
            id = AccountIdByCode(text, 0);
            if (!id) {
                AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK | MB_ICONWARNING);
                return;
            }
        }
        TransCells::SetAccount(*m_op, n, !first, id);
        break;
    }
    case 3:
        if (!first)
            return;
        TransCells::SetFirstRowSum(*m_op, n, text);
        break;
    case 4: {
        if (several)
            return;
        long id = 0;
        // Empty text skips the search and clears the agent with id 0. Otherwise the search fills
        // id, and its failure leaves the row untouched. The item column works the same way.
        if (!text.isEmpty() && !lookUp([&] { return FindAgentLike(QStringLiteral("Agent"), id, text, 0, 0, 0); }))
            return;
        TransCells::SetAgent(*m_op, n, !first, id);
        break;
    }
    case 5: {
        if (!first || several)
            return;
        long id = 0;
        if (!text.isEmpty() && !lookUp([&] { return FindEntityLike(QStringLiteral("Entity"), 0, text, id, 0, 0); }))
            return;
        TransCells::SetEntity(*m_op, n, id);
        break;
    }
    // Returns before changed(), so the other columns fire no event from here; dates arrive through
    // SetCellData.
    default: return;
    }
    changed();
}

void CTransactionGrid::GetCellData(QPoint pt, COleVariant& value)
{
    CTransaction* row = TransCells::FirstRow(*m_op, transOf(pt));
    // Without a row the date editor starts from the operation's date.
    value = row ? COleVariant(row->m_date) : COleVariant(m_op->m_date);
}

void CTransactionGrid::SetCellData(QPoint pt, const COleVariant& value)
{
    if (m_bReadOnly || pt.x() != 1 || value.vt != VT_DATE)
        return;
    CTransactionList* list = m_op->GetTransList(transOf(pt));
    const COleDateTime date(value);
    // Makes the first row when the list is empty, so the loop has one to write.
    list->GetRow(0);
    for (long i = 0; i < list->UsedRowsAtLeastOne(); ++i) {
        CTransaction* row = list->GetRow(i);
        // The status is compared as well as the value, so going between a valid and a null date
        // counts as a change. Rows that already match are not marked modified.
        if (row->m_date.GetStatus() != date.GetStatus() || row->m_date != date) {
            row->m_date = date;
            row->MarkModified();
        }
    }
    changed();
}

void CTransactionGrid::OnCellClick(QPoint pt)
{
    const long n = transOf(pt);
    const bool first = pt.y() % 2 == 0;
    const bool several = severalRows(n);
    COperationWindows& windows = extOperationWindows();
    // Ctrl, or a transaction of several rows, edits all its rows in the list dialog.
    const auto editList = [&] {
        // False means just that no list dialog is registered, and the click then falls through to
        // the single-value edit. Once the dialog has been shown the click is used up, even if
        // nothing was changed in it.
        if (!windows.editTransList)
            return false;
        if (windows.editTransList(*m_op, n, m_bReadOnly))
            changed();
        return true;
    };
    // Row 0 is fetched for any click, so the cases below can use it without a null test.
    CTransaction* row = m_op->GetTransList(n)->GetRow(0);
    switch (pt.x()) {
    case 0:
        if (first && !several && windows.showTransactionSheet) {
            windows.showTransactionSheet(row, m_bReadOnly ? 271 : 15);
            changed();
        }
        return;
    case 2: {
        if (ctrlHeld() && editList())
            return;
        long id = first ? row->m_accDb : row->m_accCr;
        if (!m_bReadOnly && selectElement(etAccount, id)) {
            // Unlike typing, which is refused for several rows, a selected account is written into
            // every row of the transaction.
            TransCells::SetAccount(*m_op, n, !first, id);
            changed();
        }
        return;
    }
    case 3:
        if (first || several)
            return;
        // EditSimpleCurrency takes no read-only argument, so a read-only grid must stop here,
        // while the other dialog receives the flag and can open for viewing.
        if (extIsSimpleCurrencyMode()) {
            if (m_bReadOnly)
                return;
            row->EditSimpleCurrency();
        } else if (windows.browseCurrencies) {
            windows.browseCurrencies(row, m_bReadOnly);
        }
        // Has to precede changed(), whose repaint picks the green background through
        // CarriesCurrency.
        row->UpdateCurrencyFlag();
        changed();
        return;
    case 4: {
        if (ctrlHeld() && editList())
            return;
        long id = first ? row->m_agTo : row->m_agFrom;
        if (!m_bReadOnly && selectElement(etAgent, id)) {
            TransCells::SetAgent(*m_op, n, !first, id);
            changed();
        }
        return;
    }
    case 5:
        if (first) {
            // Several rows go to the list dialog without Ctrl. If that dialog is not registered,
            // the test for several rows below keeps the selector closed, so the click does
            // nothing.
            if ((several || ctrlHeld()) && editList())
                return;
            long id = row->m_entity;
            if (!m_bReadOnly && !several && selectElement(etEntity, id)) {
                TransCells::SetEntity(*m_op, n, id);
                changed();
            }
        } else if (!several && !m_bReadOnly && EditPriceQuantitySum(row)) {
            changed();
        }
        return;
    }
}

bool CTransactionGrid::PreProcessKeyDown(UINT key)
{
    // The grid deletes nothing itself: it sends the command to its parent, and true keeps the key
    // from being processed further. Without a row selection Delete stays an ordinary key for the
    // cell.
    if (key == VK_DELETE && HasRowSelection() && GetParent()) {
        GetParent()->SendMessage(WM_COMMAND, ID_TML_ROW_DELETE, 0);
        return true;
    }
    return false;
}
