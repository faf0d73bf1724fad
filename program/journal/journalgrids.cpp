/*
 * Turns grid cell positions into fields of an operation's transactions, or of one transaction's
 * currency parts, and back. A cell's row gives the record and its column the field; the type, text
 * and colour methods read that field, while typed text returns through SetCellText and clicks
 * through OnCellClick. The two transaction grids share the row lookup, lock bits and row colours
 * of a common base; the currency grid works on its parts directly. Resize takes the row count from
 * the data, so it has to run again whenever records are added or removed. Column widths pass from
 * one transaction grid to the next through the context.
 */
#include "program/journal/journalgrids.h"

#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "platform/com/dispatchdriver.h"
#include "platform/core/contexthook.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/accounts/currencydialogs.h"
#include "program/items/unitdialogs.h"
#include "program/items/units.h"
#include "program/journal/journalcells.h"
#include "program/journal/journaldialogs.h"
#include "program/journal/journalwnd.h"
#include "program/journal/transsheet.h"
#include "program/opedit/pqsdialog.h"
#include "program/operations/bindingsupport.h"
#include "program/operations/operation.h"
#include "program/operations/templatescript.h"
#include "program/operations/transaction.h"
#include "program/operations/transparts.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/shell/ids.h"

#include <QFontMetrics>
#include <QWidget>

#include <array>

namespace {

constexpr COLORREF kOrdinary = RGB(255, 255, 240);
constexpr COLORREF kWithCurrency = RGB(210, 255, 210);
constexpr COLORREF kGrey = RGB(240, 240, 240);
constexpr COLORREF kNotForeign = RGB(192, 192, 192);
constexpr COLORREF kRedText = RGB(255, 0, 0);
// All bits set, a value RGB cannot produce because it leaves the top byte zero, so it cannot be
// mistaken for a real colour.
constexpr COLORREF kDefault = COLORREF(-1);
// Dispatch ids of transaction properties set by typed amounts and dates (the setters check the
// rights and keep the change marks).
enum : DISPID { kTransPrice = 10, kTransQty = 11, kTransDate = 30 };

// A label of a transaction's line as the grid shows it: the label and a blank.
QString labelText(UINT id)
{
    // PostCreate measures the labels through this same function, so the trailing blank is part of
    // the reserved width and separates the label from the value.
    return CResources::LoadString(id) + QLatin1Char(' ');
}

// The column widths of the two transaction grids live as long as the context.
struct TransactionGridWidths {
    // Indexed by grid column. These are the starting widths, replaced when a grid is destroyed and
    // stores its own.
    std::array<int, 6> list = {20, 80, 60, 80, 120, 120};
    std::array<int, 6> ent = {120, 60, 90, 90, 90, 60};
};

// Returns a reference into the context's state, so that PreDestroy can write the widths back
// through it.
std::array<int, 6>& listWidths()
{
    return zemState<TransactionGridWidths>().list;
}

std::array<int, 6>& entWidths()
{
    return zemState<TransactionGridWidths>().ent;
}

// Sets a transaction property through its dispatch interface. A refusal raised as a dispatch
// exception is shown to the user and goes no further, so callers continue and repaint the cell
// from what the transaction then holds.
void putProperty(CCmdTarget* target, DISPID id, const COleVariant& value)
{
    // The two false arguments belong together: the interface is taken without adding a reference,
    // and the driver does not release it when it goes out of scope.
    COleDispatchDriver driver(target->GetIDispatch(false), false);
    // Tells InvokeHelper that one VARIANT pointer follows. The argument passes through a variable
    // argument list, which is why it is cast to exactly that type.
    static const BYTE params[] = VTS_VARIANT;
    try {
        driver.InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, static_cast<const VARIANT*>(&value));
    } catch (const COleDispatchException& e) {
        JournalShowError(e);
    }
}

// Overwrites value even when the text does not parse, so callers may use it only after a true
// result.
bool parseAmount(const QString& text, COleCurrency& value)
{
    value = CCrcPattern::ParseCurrency(text);
    return value.GetStatus() == COleCurrency::valid;
}

bool negative(const COleCurrency& v)
{
    return v < COleCurrency();
}

} // namespace

// ---- shared ------------------------------------------------------------------------------------

CTransactionList* CJournalGridBase::List() const
{
    // Null without an operation or with m_list outside the operation's lists; the other methods
    // rely on this one check and treat null as an empty grid.
    return m_op && m_list >= 0 && m_list < m_op->ListCount() ? m_op->GetTransList(m_list) : nullptr;
}

// Divides the grid row by the rows per record: with two rows per record, rows 4 and 5 both give
// transaction 2. The upper bound is the same count that Resize uses, so the grid's size and this
// lookup agree. Callers must be ready for null.
CTransaction* CJournalGridBase::TransOfRow(int row) const
{
    CTransactionList* list = List();
    const int t = row / m_nRowsPerRecord;
    return list && t >= 0 && t < list->UsedRowsAtLeastOne() ? list->GetRow(t) : nullptr;
}

// The bit mask of locked fields. Without a list it is 0, which reads as nothing locked, but then
// TransOfRow finds no transaction to edit either.
unsigned long CJournalGridBase::Locks() const
{
    CTransactionList* list = List();
    return list ? list->m_uiLocks : 0;
}

// The currency colour is tested first, so a row with a currency part keeps it even in a read-only
// grid.
COLORREF CJournalGridBase::RowBackground(CTransaction* t) const
{
    if (t && JournalHasCurrencyPart(*t))
        return kWithCurrency;
    return m_readOnly ? kGrey : kOrdinary;
}

void CJournalGridBase::OnKeyPress(UINT key, UINT flags)
{
    // A negative top means that no rows are selected, and the key then goes to the base class. The
    // command is posted, not sent, so this handler returns before the parent acts on it.
    if (key == 46 && m_rcRowSelection.top >= 0) {
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_COMMAND, ID_JRN_DELETE_ROWS);
        // The key is used up here even when there is no parent, so the base class does not also
        // apply it to the cell.
        return;
    }
    CGridControl::OnKeyPress(key, flags);
}

// Does nothing for a null transaction. In read-only mode the parts dialog still opens, to be
// looked at, while the simple mode opens nothing.
void CJournalGridBase::editCurrencies(CTransaction* t)
{
    if (!t)
        return;
    if (extIsSimpleCurrencyMode()) {
        // The one currency of the row is edited in its own dialog, which cannot show it read-only.
        if (!m_readOnly)
            t->EditSimpleCurrency();
    } else if (CTransCurrencies* parts = t->GetCurrencies()) {
        CJrnCurrencyDlg dlg(parts, m_readOnly);
        dlg.DoModal();
    }
    // The dialog's result is not consulted: the flag is refreshed and the grid redrawn however the
    // dialog was closed.
    t->UpdateCurrencyFlag();
    Invalidate();
}

void CJournalGridBase::fireRecalc()
{
    // GetIDispatch(false) lends the operation's interface to the event without adding a reference.
    if (m_op && m_op->m_runner)
        m_op->m_runner->FireEvent(teOnRecalc, m_op->GetIDispatch(false));
}

// ---- all fields of a list ----------------------------------------------------------------------

CJournalListGrid::CJournalListGrid(COperation* op) : CJournalGridBase(op)
{
    // TransOfRow divides by this. The even row of a pair holds the debit account, receiving agent,
    // date, sum and item; the odd row holds the credit account, giving agent, currency button and
    // quantity. The tests of y % 2 in this class depend on it.
    m_nRowsPerRecord = 2;
}

void CJournalListGrid::Resize()
{
    // Three transactions give six rows; without a list the grid has none.
    CTransactionList* list = List();
    SetNewSize({6, 2 * int(list ? list->UsedRowsAtLeastOne() : 0)});
}

void CJournalListGrid::PostCreate()
{
    for (int c = 0; c < 6; ++c)
        SetColumnWidth(c, listWidths()[size_t(c)]);
    // The labels are measured once here, in the grid's fixed font, so GetCellFixedSize can answer
    // from the stored widths.
    const QFontMetrics fm(GetFixedFont());
    m_labelTo = fm.horizontalAdvance(labelText(IDS_LABEL_TO));
    m_labelDb = fm.horizontalAdvance(labelText(IDS_LABEL_DEBIT));
    m_labelWhat = fm.horizontalAdvance(labelText(IDS_LABEL_ITEM));
}

void CJournalListGrid::PreDestroy()
{
    // The second bound covers a grid with fewer than six columns set up; the remembered widths of
    // the others stay as they were.
    for (int c = 0; c < 6 && c < int(m_arrColumnWidths.size()); ++c)
        listWidths()[size_t(c)] = GetColumnWidth(c);
}

QString CJournalListGrid::GetTopHeaderText(int column)
{
    static const UINT ids[] = {IDS_COL_PROPS, IDS_COL_DATE,   IDS_COL_ACCOUNTS,
                               IDS_COL_SUM,   IDS_COL_AGENTS, IDS_COL_ENTITY};
    return column >= 0 && column < 6 ? CResources::LoadString(ids[column]) : QString();
}

// Decides how each cell can be edited. Read-only keeps just the two buttons, properties and
// currencies, because what they open can be shown without editing. Otherwise bit 0x100 closes the
// date, 0x1 the sum, and 0x20 both the item and the quantity below it. The click and text handlers
// test m_readOnly but not these bits, so a change to the locks belongs here.
GridCellType CJournalListGrid::GetCellType(QPoint pt) const
{
    const bool even = pt.y() % 2 == 0;
    if (m_readOnly)
        return (pt.x() == 0 && even) || (pt.x() == 3 && !even) ? gctButton : gctLabel;
    const unsigned long locks = Locks();
    switch (pt.x()) {
    case 0: return even ? gctButton : gctLabel;
    case 1: return even && !(locks & 0x100) ? gctDate : gctLabel;
    case 2: return gctSelector;
    case 3: return even ? ((locks & 0x1) ? gctLabel : gctEditor) : gctButton;
    case 4: return gctSelector;
    case 5: return (locks & 0x20) ? gctLabel : gctSelector;
    default: return gctLabel;
    }
}

// Produces both the displayed text and the editor's starting text; forEditor selects the plainer
// form for typing.
QString CJournalListGrid::text(QPoint pt, bool forEditor)
{
    CTransaction* t = TransOfRow(pt.y());
    if (!t)
        return QString();
    const bool even = pt.y() % 2 == 0;
    switch (pt.x()) {
    case 1: return even ? extFormatDateTime(t->m_date) : QString();
    case 2: {
        const long id = even ? t->m_accDb : t->m_accCr;
        // The marker for a missing account is for display only. The editor starts empty instead,
        // so the marker cannot come back as a typed account code.
        return id ? JournalAccountText(id) : forEditor ? QString() : QStringLiteral("???");
    }
    case 3: return even ? extFormatSum(t->m_sum, forEditor) : QString();
    case 4: return JournalElementCell(etAgent, even ? t->m_agTo : t->m_agFrom).text;
    case 5: return even ? JournalElementCell(etEntity, t->m_entity).text : JournalQuantityText(*t);
    default: return QString();
    }
}

QString CJournalListGrid::GetCellText(QPoint pt)
{
    return text(pt, false);
}

QString CJournalListGrid::GetCellTextForEditor(QPoint pt)
{
    return text(pt, true);
}

QString CJournalListGrid::GetCellFixedText(QPoint pt)
{
    const bool even = pt.y() % 2 == 0;
    switch (pt.x()) {
    case 2: return labelText(even ? IDS_LABEL_DEBIT : IDS_LABEL_CREDIT);
    case 4: return labelText(even ? IDS_LABEL_TO : IDS_LABEL_FROM);
    case 5: return even ? labelText(IDS_LABEL_ITEM) : QString();
    default: return QString();
    }
}

// Both rows of a pair use one width, measured from the debit label or the "to" label, so the
// values of the two rows start at the same offset. The quantity row has no label and reserves
// nothing.
int CJournalListGrid::GetCellFixedSize(QPoint pt)
{
    switch (pt.x()) {
    case 2: return m_labelDb;
    case 4: return m_labelTo;
    case 5: return pt.y() % 2 == 0 ? m_labelWhat : 0;
    default: return 0;
    }
}

GridAlignType CJournalListGrid::GetCellAlign(QPoint pt)
{
    return pt.x() == 3 ? gaRight : gaLeft;
}

COLORREF CJournalListGrid::GetCellBkColor(QPoint pt)
{
    const bool even = pt.y() % 2 == 0;
    const unsigned long locks = Locks();
    // A locked date or sum turns grey before the row colour is considered, so it stands out even
    // in a row with a currency part.
    if (even && ((pt.x() == 1 && (locks & 0x100)) || (pt.x() == 3 && (locks & 0x1))))
        return kGrey;
    return RowBackground(TransOfRow(pt.y()));
}

COLORREF CJournalListGrid::GetCellForeColor(QPoint pt)
{
    CTransaction* t = TransOfRow(pt.y());
    if (t && pt.x() == 3 && pt.y() % 2 == 0 && negative(t->m_sum))
        return kRedText;
    if (t && pt.x() == 2 && !(pt.y() % 2 == 0 ? t->m_accDb : t->m_accCr))
        return kRedText;
    return kDefault;
}

// Writes typed text to the transaction. Input that is not recognised leaves the field alone, and
// the closing InvalidateRow brings the old value back on screen. Dates do not come this way; they
// arrive as a variant in SetCellData.
void CJournalListGrid::SetCellText(QPoint pt, const QString& typed)
{
    CTransaction* t = TransOfRow(pt.y());
    if (!t || m_readOnly)
        return;
    const bool even = pt.y() % 2 == 0;
    const QString text = typed.trimmed();
    switch (pt.x()) {
    case 2: {
        long id = 0;
        // The lookup runs only for non-empty text. An empty cell therefore keeps id 0 and clears
        // the account, while an unknown code shows a warning and leaves the account unchanged.
        if (!text.isEmpty() && !(id = AccountIdByCode(text, extGetDefaultAccountPlan()))) {
            AfxMessageBox(IDS_ACCOUNT_NOT_FOUND, MB_OK | MB_ICONWARNING);
            break;
        }
        // The first argument picks the side: false on the even row for debit, true on the odd row
        // for credit. SetAgent below is called the same way, with false for the receiver.
        t->SetAccount(!even, id);
        break;
    }
    case 3:
        if (COleCurrency sum; even && parseAmount(text, sum)) {
            t->SetSumValue(sum);
            Invalidate();
        }
        break;
    case 4: {
        long id = even ? t->m_agTo : t->m_agFrom;
        if (FindAgentLike(QStringLiteral("Journal"), id, text, 0, 0, 0))
            t->SetAgent(!even, id);
        break;
    }
    case 5:
        // Only the even row takes a typed item; the quantity in the odd row is edited through the
        // dialog that OnCellClick opens.
        if (long id = t->m_entity; even && FindEntityLike(QStringLiteral("Journal"), 0, text, id, 0, 0))
            t->SetEntity(id);
        break;
    default: break;
    }
    InvalidateRow(pt.y());
}

// Hands over the date as a variant, so it need not pass through formatted text. For other columns
// value is left untouched.
void CJournalListGrid::GetCellData(QPoint pt, COleVariant& value)
{
    if (CTransaction* t = TransOfRow(pt.y()); t && pt.x() == 1)
        value = COleVariant(t->m_date);
}

void CJournalListGrid::SetCellData(QPoint pt, const COleVariant& value)
{
    CTransaction* t = TransOfRow(pt.y());
    if (!t || pt.x() != 1 || pt.y() % 2 != 0)
        return;
    // A variant that does not convert to a valid date is dropped, and the repaint shows the old
    // one.
    const COleDateTime date(value);
    if (date.GetStatus() == COleDateTime::valid)
        putProperty(t, kTransDate, COleVariant(date));
    InvalidateRow(pt.y());
}

// Buttons and selectors arrive here. For a selector, id starts as the present value and is written
// back only when the picker returns true, so cancelling changes nothing.
void CJournalListGrid::OnCellClick(QPoint pt)
{
    CTransaction* t = TransOfRow(pt.y());
    if (!t)
        return;
    const bool even = pt.y() % 2 == 0;
    long id = 0;
    switch (pt.x()) {
    case 0:
        // The sheet opens in both modes; in a read-only grid the extra flag is added to the
        // requested pages.
        if (even)
            ShowTransactionSheet(t, kSheetMisc | kSheetParams | kSheetSeries | kSheetTax
                                        | (m_readOnly ? long(kSheetReadOnly) : 0L));
        break;
    case 2:
        id = even ? t->m_accDb : t->m_accCr;
        if (!m_readOnly && JournalSelectElement(etAccount, id))
            t->SetAccount(!even, id);
        break;
    case 3:
        if (!even)
            editCurrencies(t);
        break;
    case 4:
        id = even ? t->m_agTo : t->m_agFrom;
        if (!m_readOnly && JournalSelectElement(etAgent, id))
            t->SetAgent(!even, id);
        break;
    case 5:
        id = t->m_entity;
        // The two branches belong to different rows: cancelling the item picker on the even row
        // cannot fall through to the quantity dialog, which requires the odd row.
        if (even && !m_readOnly && JournalSelectElement(etEntity, id))
            t->SetEntity(id);
        else if (!even && !m_readOnly && EditPriceQuantitySum(t))
            Invalidate();
        break;
    default: break;
    }
    InvalidateRow(pt.y());
}

// ---- items of a list ---------------------------------------------------------------------------

CJournalEntGrid::CJournalEntGrid(COperation* op) : CJournalGridBase(op) {}

void CJournalEntGrid::Resize()
{
    CTransactionList* list = List();
    // One grid row per transaction here, so the count is not doubled as in the list grid.
    SetNewSize({6, int(list ? list->UsedRowsAtLeastOne() : 0)});
}

void CJournalEntGrid::PostCreate()
{
    for (int c = 0; c < 6; ++c)
        SetColumnWidth(c, entWidths()[size_t(c)]);
}

void CJournalEntGrid::PreDestroy()
{
    // The bar was opened for this grid and hands its searches to it, so it must not outlive the
    // grid. The guarded pointer is null if the bar is already gone.
    if (m_findBar)
        m_findBar->close();
    for (int c = 0; c < 6 && c < int(m_arrColumnWidths.size()); ++c)
        entWidths()[size_t(c)] = GetColumnWidth(c);
}

QString CJournalEntGrid::GetTopHeaderText(int column)
{
    static const UINT ids[] = {IDS_COL_ITEM, IDS_COL_UNIT, IDS_COL_QTY, IDS_COL_PRICE, IDS_COL_SUM, IDS_COL_CURRENCY};
    return column >= 0 && column < 6 ? CResources::LoadString(ids[column]) : QString();
}

// Bit 0x20 closes the item, 0x40 the quantity and 0x1 the sum; the unit has no lock here. In
// read-only mode only the currency button stays active.
GridCellType CJournalEntGrid::GetCellType(QPoint pt) const
{
    if (m_readOnly)
        return pt.x() == 5 ? gctButton : gctLabel;
    const unsigned long locks = Locks();
    switch (pt.x()) {
    case 0: return (locks & 0x20) ? gctLabel : gctSelector;
    case 1: return gctSelector;
    case 2: return (locks & 0x40) ? gctLabel : gctEditor;
    // The price closes only when quantity and sum are both locked. With 0x40 alone the price and
    // the sum can still be typed; with 0x41 all three amounts are labels.
    case 3: return (locks & 0x41) == 0x41 ? gctLabel : gctEditor;
    case 4: return (locks & 0x1) ? gctLabel : gctEditor;
    case 5: return gctButton;
    default: return gctLabel;
    }
}

QString CJournalEntGrid::text(QPoint pt, bool forEditor)
{
    CTransaction* t = TransOfRow(pt.y());
    if (!t)
        return QString();
    switch (pt.x()) {
    case 0: return JournalElementCell(etEntity, t->m_entity).text;
    case 1: {
        CUnitImpl* unit = FindUnit(t->m_unit);
        return unit ? unit->m_shortName : QString();
    }
    case 2: return extFormatQuant(t->m_qty, forEditor);
    case 3: return extFormatPrice(t->m_price, forEditor);
    case 4: return extFormatSum(t->m_sum, forEditor);
    case 5: {
        // Only the simple mode has a single currency amount to show beside the button; with
        // several parts possible, or no currency set, the cell stays blank.
        if (!extIsSimpleCurrencyMode() || !t->m_curId)
            return QString();
        CCurrencyImpl* currency = CCurrencyHash::GetCurrency(t->m_curId);
        const QString name = currency ? currency->m_shortName : QStringLiteral("???");
        return QStringLiteral("%1 %2").arg(CCurrencyHash::FormatSum(t->m_curId, t->m_curSum, false), name);
    }
    default: return QString();
    }
}

QString CJournalEntGrid::GetCellText(QPoint pt)
{
    return text(pt, false);
}

QString CJournalEntGrid::GetCellTextForEditor(QPoint pt)
{
    return text(pt, true);
}

GridAlignType CJournalEntGrid::GetCellAlign(QPoint pt)
{
    return pt.x() >= 2 && pt.x() <= 4 ? gaRight : gaLeft;
}

COLORREF CJournalEntGrid::GetCellBkColor(QPoint pt)
{
    return RowBackground(TransOfRow(pt.y()));
}

// Negative amounts are red, and so is an item whose node has type 0. An item that is not found in
// the registry keeps the default colour.
COLORREF CJournalEntGrid::GetCellForeColor(QPoint pt)
{
    CTransaction* t = TransOfRow(pt.y());
    if (!t)
        return kDefault;
    switch (pt.x()) {
    case 0: {
        CNode* item = CElementRegistry::FindEntityNode(t->m_entity);
        return item && item->m_type == 0 ? kRedText : kDefault;
    }
    case 2: return negative(t->m_qty) ? kRedText : kDefault;
    case 3: return negative(t->m_price) ? kRedText : kDefault;
    case 4: return negative(t->m_sum) ? kRedText : kDefault;
    default: return kDefault;
    }
}

void CJournalEntGrid::amountsChanged()
{
    // SendMessage returns only after the parent has handled the command, so the script's event
    // below runs after the dialog's own update.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_JRN_ENT_GRID, 6), 0);
    fireRecalc();
}

// Quantity and price go through the dispatch properties and the sum through its own setter; each
// of them then announces the change. Text that is not an amount changes nothing and announces
// nothing.
void CJournalEntGrid::SetCellText(QPoint pt, const QString& typed)
{
    CTransaction* t = TransOfRow(pt.y());
    if (!t || m_readOnly)
        return;
    const QString text = typed.trimmed();
    COleCurrency amount;
    switch (pt.x()) {
    case 0:
        if (long id = t->m_entity; FindEntityLike(QStringLiteral("Journal"), 0, text, id, 0, 0))
            t->SetEntity(id);
        break;
    case 1: {
        // A name that begins no unit changes nothing.
        const long id = text.isEmpty() ? 0 : FindUnitIdByName(text);
        // Empty text is accepted on purpose and passes id 0, which clears the unit.
        if (text.isEmpty() || id)
            t->PutUnitFromPicker(id);
        break;
    }
    case 2:
        if (parseAmount(text, amount)) {
            putProperty(t, kTransQty, COleVariant(amount));
            amountsChanged();
        }
        break;
    case 3:
        if (parseAmount(text, amount)) {
            putProperty(t, kTransPrice, COleVariant(amount));
            amountsChanged();
        }
        break;
    case 4:
        if (parseAmount(text, amount)) {
            t->SetSumValue(amount);
            amountsChanged();
        }
        break;
    default: break;
    }
    InvalidateRow(pt.y());
}

// In a read-only grid only the currency column reacts. The pickers start from the current id, and
// a cancelled one leaves the transaction as it was.
void CJournalEntGrid::OnCellClick(QPoint pt)
{
    CTransaction* t = TransOfRow(pt.y());
    if (!t)
        return;
    if (pt.x() == 0 && !m_readOnly) {
        long id = t->m_entity;
        if (JournalSelectElement(etEntity, id)) {
            t->SetEntity(id);
            fireRecalc();
        }
    } else if (pt.x() == 1 && !m_readOnly) {
        if (long id = t->m_unit; SelectUnit(id))
            t->PutUnitFromPicker(id);
    } else if (pt.x() == 5) {
        editCurrencies(t);
    }
    InvalidateRow(pt.y());
}

void CJournalEntGrid::OpenFindBar()
{
    // An open bar is only brought forward; its search position is kept, so the next search
    // continues from where the last one stopped.
    if (m_findBar) {
        m_findBar->raise();
        m_findBar->activateWindow();
        m_findBar->setFocus();
        return;
    }
    const FindBarMaker& open = FindBarHook();
    if (!open) {
        // The exception object is built only to carry the code and text to the error display; it
        // is not thrown.
        JournalShowError(
            COleDispatchException(AUTO_E_UNAVAILABLE,
                                  CResources::LoadString(AUTO_E_UNAVAILABLE).arg(QStringLiteral("CFindFlatDialog"))));
        return;
    }
    m_findPos = m_ptEdit;
    // Held by a QPointer, which becomes null when the bar is deleted, so the next call opens a new
    // one.
    m_findBar = open(this);
}

// Tests one cell. Text is looked for in what the cell displays, so a currency can be found only
// where text shows one. Amounts are compared with the stored values, not the formatted ones, and
// must be equal.
bool CJournalEntGrid::matches(QPoint pt, const QString& text, const COleCurrency& sum, bool bySum)
{
    if (!bySum)
        return (pt.x() == 0 || pt.x() == 1 || pt.x() == 5) && GetCellText(pt).contains(text, Qt::CaseSensitive);
    CTransaction* t = TransOfRow(pt.y());
    // A row without a transaction is mapped to column -1, which reaches the default branch and
    // does not match.
    switch (t ? pt.x() : -1) {
    case 2: return t->m_qty == sum;
    case 3: return t->m_price == sum;
    case 4: return t->m_sum == sum;
    default: return false;
    }
}

bool CJournalEntGrid::FindNext(const QString& text, const COleCurrency& sum, bool bySum, bool upward)
{
    // The lambda borrows text and sum by reference, so it is valid only during this call.
    return FindAndShow(m_findPos, bySum, upward, m_findBar, [&](QPoint pt) { return matches(pt, text, sum, bySum); });
}

// ---- currency parts ----------------------------------------------------------------------------

CJournalCurrencyGrid::CJournalCurrencyGrid(CTransCurrencies* parts, bool readOnly)
    : m_parts(parts), m_readOnly(readOnly)
{
    // The parts must be in memory before Resize counts them. The pointer is used here and by later
    // calls without a null test or ownership, so the caller must pass an existing object and keep
    // it alive as long as the grid.
    if (!extIsSimpleCurrencyMode() && !m_parts->m_loaded)
        m_parts->EnsureLoaded();
    m_nGridStyle = GS_NOROWNUMBERS;
}

void CJournalCurrencyGrid::Resize()
{
    SetNewSize({4, int(m_parts->m_parts.size())});
}

void CJournalCurrencyGrid::PostCreate()
{
    // Shares the width left of the row header equally among four columns, with a floor of 40. A
    // client width of 420 with a header of 20 gives 100 each; a width of 120 without a header
    // would give 30 and is raised to 40. A negative header width counts as zero.
    const int width = std::max(40, (GetClientRect().width() - std::max(m_nLeftHeaderWidth, 0)) / 4);
    for (int c = 0; c < 4; ++c)
        SetColumnWidth(c, width);
}

QString CJournalCurrencyGrid::GetTopHeaderText(int column)
{
    static const UINT ids[] = {IDS_COL_CURRENCY, IDS_COL_RATE, IDS_COL_PRICE, IDS_COL_SUM};
    return column >= 0 && column < 4 ? CResources::LoadString(ids[column]) : QString();
}

namespace {

// Null for a row outside the parts; the grid's methods use this as their range check.
CTransCurrency* partAt(CTransCurrencies* parts, int row)
{
    return row >= 0 && row < int(parts->m_parts.size()) ? parts->m_parts[size_t(row)] : nullptr;
}

// Currency id 1 is the one that takes no rate, price or sum of its own here. A part with no
// currency yet, id 0, still counts as foreign, so its cells stay open; a missing part does not.
bool isForeign(CTransCurrency* part)
{
    return part && part->m_curId != 1;
}

} // namespace

GridCellType CJournalCurrencyGrid::GetCellType(QPoint pt) const
{
    if (m_readOnly)
        return gctLabel;
    // The currency column is left out of this test, so a row with currency 1 can still be switched
    // to another one.
    if (pt.x() >= 1 && !isForeign(partAt(m_parts, pt.y())))
        return gctLabel;
    switch (pt.x()) {
    case 0:
    case 1: return gctSelector;
    default: return gctEditor;
    }
}

QString CJournalCurrencyGrid::text(QPoint pt, bool forEditor)
{
    CTransCurrency* part = partAt(m_parts, pt.y());
    if (!part)
        return QString();
    CCurrencyImpl* currency = CCurrencyHash::GetCurrency(part->m_curId);
    const bool known = currency != nullptr;
    switch (pt.x()) {
    case 0: return part->m_curId ? (known ? currency->m_shortName : QStringLiteral("???")) : QString();
    case 1: {
        // A blank part shows no rate, in the cell or in the editor.
        if (part->IsBlank())
            return QString();
        const QString rate = CCurrencyHash::FormatSum(part->m_curId, part->m_rate, forEditor);
        // The cell shows the rate with the currency's m_denom after a colon: a rate formatted as
        // 28.50 with m_denom 100 reads 28.50:100. The editor gets the rate alone, so that what is
        // typed back parses as a plain amount. An unknown currency uses 1.
        return forEditor ? rate : QStringLiteral("%1:%2").arg(rate).arg(known ? currency->m_denom : 1);
    }
    case 2:
        // A zero price is shown as an empty cell, and so is a zero sum below.
        return part->m_price == COleCurrency() ? QString()
                                               : CCurrencyHash::FormatPrice(part->m_curId, part->m_price, forEditor);
    case 3:
        return part->m_sum == COleCurrency() ? QString()
                                             : CCurrencyHash::FormatSum(part->m_curId, part->m_sum, forEditor);
    default: return QString();
    }
}

QString CJournalCurrencyGrid::GetCellText(QPoint pt)
{
    return text(pt, false);
}

QString CJournalCurrencyGrid::GetCellTextForEditor(QPoint pt)
{
    return text(pt, true);
}

GridAlignType CJournalCurrencyGrid::GetCellAlign(QPoint pt)
{
    return pt.x() == 0 ? gaLeft : gaRight;
}

COLORREF CJournalCurrencyGrid::GetCellBkColor(QPoint pt)
{
    if (m_readOnly)
        return kGrey;
    // Uses the same condition as GetCellType, so the darker grey marks exactly the cells closed
    // because of the currency.
    return pt.x() >= 1 && !isForeign(partAt(m_parts, pt.y())) ? kNotForeign : kDefault;
}

// Each column goes to its own setter of the part. Text that matches no currency or does not parse
// leaves the part unchanged, and the redraw restores the old value.
void CJournalCurrencyGrid::SetCellText(QPoint pt, const QString& typed)
{
    CTransCurrency* part = partAt(m_parts, pt.y());
    if (!part || m_readOnly)
        return;
    const QString text = typed.trimmed();
    COleCurrency amount;
    switch (pt.x()) {
    case 0:
        // A code first, then a short name.
        if (long id = CCurrencyHash::FindByCode(text, 2); id || (id = CCurrencyHash::FindByCode(text)))
            part->PutCurID(id);
        break;
    case 1:
        if (parseAmount(text, amount))
            part->PutRate(amount);
        break;
    case 2:
        if (parseAmount(text, amount))
            part->PutPrice(amount);
        break;
    case 3:
        if (parseAmount(text, amount))
            part->PutSum(amount);
        break;
    default: break;
    }
    Invalidate();
}

void CJournalCurrencyGrid::OnCellClick(QPoint pt)
{
    CTransCurrency* part = partAt(m_parts, pt.y());
    if (!part || m_readOnly)
        return;
    RateChoice choice;
    // A part without a currency opens the dialog on currency 1.
    choice.currencyId = part->m_curId ? part->m_curId : 1;
    choice.rateKindId = part->m_rateKindId;
    if (pt.x() == 0 && CCurrenciesDialog::SelectCurrency(choice)) {
        // The currency is set first and the rate kind after it, and the kind only when the dialog
        // returned one.
        part->PutCurID(choice.currencyId);
        if (choice.rateKindId)
            part->SetRateKind(choice.rateKindId);
    } else if (pt.x() == 1 && part->m_curId != 0 && part->m_curId != 1 && CRatesDialog::ShowForCurrency(choice)) {
        // The rate itself is written last, so the chosen value stands whatever setting the kind
        // does to it. The rates dialog opens only for a currency other than 0 and 1.
        part->SetRateKind(choice.rateKindId);
        part->SetRateValue(choice.rate);
    }
    InvalidateRow(pt.y());
}

// Returns the stored function by reference: the code that builds the bar assigns its maker through
// it, and an unassigned one tests false in OpenFindBar.
CJournalEntGrid::FindBarMaker& CJournalEntGrid::FindBarHook()
{
    return zemHook<CJournalEntGrid, FindBarMaker>();
}
