/*
 * Presents transaction n of an operation, which is a list of rows, as texts and colours for one
 * grid line, and writes edited values back into those rows. The cell readers go through listOf,
 * FirstRow and rowsOf, so an index out of range or a list without rows gives a fallback instead of
 * a crash. They then compare the rows with the first one through rowsShare. The setters take the
 * list straight from GetTransList and create row 0 if needed, so their caller must pass a usable
 * index. Operation and row sums are kept equal when one row makes up the whole operation.
 */
#include "program/opedit/transcells.h"

#include "base/foundation/datetext.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "data/access/rights.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/currency.h"
#include "program/items/units.h"
#include "program/opedit/opeditids.h"
#include "program/operations/operation.h"
#include "program/operations/states.h"
#include "program/operations/transaction.h"
#include "program/operations/transparts.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"

namespace TransCells {

namespace {

QString nodeLabel(CNode* node)
{
    return node && !node->IsMissing() ? node->GetLabel() : kMissing;
}

// AgentCell and EntityCell use the answer as useColor, so a node of type 0 chosen as agent or item
// shows in red.
bool isGroup(CNode* node)
{
    return node && !node->IsMissing() && node->m_type == 0;
}

// The readers' range check. Index ListCount() is refused here because GetTransList with that index
// is how AddTransaction appends, and drawing a line must not do that.
CTransactionList* listOf(COperation& op, long n)
{
    if (n < 0 || n >= op.ListCount())
        return nullptr;
    return op.GetTransList(n);
}

// The rows a line stands for: the used ones, at least the first.
long rowsOf(CTransactionList* list)
{
    // UsedRowsAtLeastOne is 1 or more even for an empty list, so the slot count caps it: 1 used
    // against 0 slots gives 0 rows, and no caller indexes past m_rows.
    return list ? std::min(list->UsedRowsAtLeastOne(), list->SlotCount()) : 0;
}

// Needs a non-null m_rows[0], which callers ensure by testing FirstRow beforehand. Null slots
// after it are skipped, and a single row shares its value trivially because the loop starts at 1.
template <class F>
bool rowsShare(CTransactionList* list, F&& value)
{
    const long rows = rowsOf(list);
    CTransaction* first = list->m_rows[0];
    for (long i = 1; i < rows; ++i)
        if (CTransaction* row = list->m_rows[size_t(i)]; row && value(*row) != value(*first))
            return false;
    return true;
}

// The operation's Sum as scripts set it, with its gates and display text.
void putOperationSum(COperation& op, const COleCurrency& value)
{
    // Detach hands the variant's content to arg, so the VariantClear after the call is what
    // releases it. A property put must also name its one argument DISPID_PROPERTYPUT.
    VARIANT arg = COleVariant(value).Detach();
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    op.GetIDispatch(false)->Invoke(9, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    VariantClear(&arg);
}

// A null or invalid amount does not count as negative, so it is not marked red.
bool negative(const COleCurrency& c)
{
    return c.GetStatus() == COleCurrency::valid && c < COleCurrency();
}

// Account 0 and accounts whose node is gone count as balance accounts; just type 3 is off-balance.
bool offBalance(long account)
{
    CNode* node = account ? CElementRegistry::GetAccountNode(account) : nullptr;
    return node && !node->IsMissing() && node->m_type == 3;
}

} // namespace

QString AccountText(long id)
{
    return id ? nodeLabel(CElementRegistry::GetAccountNode(id)) : kMissing;
}

QString AgentText(long id)
{
    return id ? nodeLabel(CElementRegistry::GetAgentNode(id)) : QString();
}

QString EntityText(long id)
{
    return id ? nodeLabel(CElementRegistry::GetEntityNode(id)) : QString();
}

QString UnitText(long id)
{
    CUnitImpl* unit = id ? FindUnit(id) : nullptr;
    return unit ? unit->GetName() : QString();
}

QString CurrencyText(const CTransaction& row)
{
    // Currency 1 is the base currency, as QtyPriceText uses it, so it needs no foreign amount; 0
    // means none is set.
    if (!extIsSimpleCurrencyMode() || row.m_curId == 0 || row.m_curId == 1)
        return QString();
    CCurrencyImpl* currency = CCurrencyHash::GetCurrency(row.m_curId);
    if (!currency)
        return kMissing;
    return QStringLiteral("%1 %2").arg(CCurrencyHash::FormatAmount(row.m_curSum, currency, false), currency->m_shortName);
}

QString QtyPriceText(const CTransaction& row)
{
    const COleCurrency zero;
    // Either value is enough: quantity 5 at price 0 is still shown, and just 0 at 0 is left blank.
    if (!row.m_entity || (row.m_qty == zero && row.m_price == zero))
        return QString();
    CCurrencyImpl* base = CCurrencyHash::GetCurrency(1);
    // The four texts go in with one arg call, so a percent sign inside a unit name is not taken
    // for a placeholder.
    return CResources::LoadString(IDS_QUANTITY_AT_PRICE)
        .arg(extFormatQuant(row.m_qty, false), UnitText(row.m_unit), extFormatPrice(row.m_price, false),
             base ? base->m_shortName : kMissing);
}

CTransaction* FirstRow(COperation& op, long n)
{
    CTransactionList* list = listOf(op, n);
    return list && list->SlotCount() > 0 ? list->m_rows[0] : nullptr;
}

// Non-zero exactly when FirstRow is non-null, which lets QtyPriceCell and HasOneRowWithEntity
// dereference FirstRow after testing for a count of 1.
long RowCount(COperation& op, long n)
{
    CTransactionList* list = listOf(op, n);
    return list && list->SlotCount() > 0 && list->m_rows[0] ? rowsOf(list) : 0;
}

Cell AccountCell(COperation& op, long n, bool credit)
{
    const Cell missing{kMissing, kRed, true};
    if (!FirstRow(op, n))
        return missing;
    CTransactionList* list = listOf(op, n);
    const auto account = [credit](const CTransaction& r) { return credit ? r.m_accCr : r.m_accDb; };
    if (!rowsShare(list, account))
        return {kDiffer, kBlue, true};
    const long id = account(*list->m_rows[0]);
    return id ? Cell{AccountText(id)} : missing;
}

// A shared agent of 0 gives an empty cell, unlike AccountCell. The red is put in the result in any
// case but takes effect just for a group.
Cell AgentCell(COperation& op, long n, bool giving)
{
    if (!FirstRow(op, n))
        return {};
    CTransactionList* list = listOf(op, n);
    const auto agent = [giving](const CTransaction& r) { return giving ? r.m_agFrom : r.m_agTo; };
    if (!rowsShare(list, agent))
        return {kDiffer, kBlue, true};
    const long id = agent(*list->m_rows[0]);
    if (!id)
        return {};
    CNode* node = CElementRegistry::GetAgentNode(id);
    return {nodeLabel(node), kRed, isGroup(node)};
}

Cell EntityCell(COperation& op, long n)
{
    if (!FirstRow(op, n))
        return {};
    CTransactionList* list = listOf(op, n);
    if (!rowsShare(list, [](const CTransaction& r) { return r.m_entity; }))
        return {kDiffer, kBlue, true};
    const long id = list->m_rows[0]->m_entity;
    if (!id)
        return {};
    CNode* node = CElementRegistry::GetEntityNode(id);
    return {nodeLabel(node), kRed, isGroup(node)};
}

Cell DateCell(COperation& op, long n, bool ditto)
{
    CTransaction* first = FirstRow(op, n);
    if (!first)
        return {};
    if (!rowsShare(listOf(op, n), [](const CTransaction& r) { return r.m_date.m_dt; }))
        return {kDiffer, kBlue, true};
    // Tested after the rows are known to agree, so the ditto mark speaks for every row and not
    // just the first.
    if (ditto && first->m_date == op.m_date)
        return {kDitto, kBlue, true};
    return {extFormatDateTime(first->m_date)};
}

// Adds up the rows instead of comparing them: 100 and -30 show 70, and red depends on the total,
// not on a single negative row.
Cell SumCell(COperation& op, long n)
{
    CTransactionList* list = listOf(op, n);
    if (!FirstRow(op, n))
        return {};
    COleCurrency total;
    const long rows = rowsOf(list);
    for (long i = 0; i < rows; ++i)
        if (CTransaction* row = list->m_rows[size_t(i)])
            total += row->m_sum;
    return {extFormatSum(total, false), kRed, negative(total)};
}

// Gives the first row alone, so with several rows it differs from SumCell's total. The out flag is
// optional and becomes false when there is no row.
QString FirstRowSumText(COperation& op, long n, bool* isNegative)
{
    CTransaction* first = FirstRow(op, n);
    if (isNegative)
        *isNegative = first && negative(first->m_sum);
    return first ? extFormatSum(first->m_sum, true) : QString();
}

QString QtyPriceCell(COperation& op, long n)
{
    return RowCount(op, n) == 1 ? QtyPriceText(*FirstRow(op, n)) : QString();
}

QString CurrencyCell(COperation& op, long n)
{
    // CurrencyText tests the mode again, so outside simple-currency mode the text is empty even
    // when CarriesCurrency is true.
    return CarriesCurrency(op, n) ? CurrencyText(*FirstRow(op, n)) : QString();
}

// Judges by the first row alone: its currency id in simple mode, its stored flag otherwise.
bool CarriesCurrency(COperation& op, long n)
{
    CTransaction* first = FirstRow(op, n);
    if (!first)
        return false;
    if (extIsSimpleCurrencyMode())
        return first->m_curId != 0 && first->m_curId != 1;
    return first->m_hasCurrency;
}

bool HasSeveralRows(COperation& op, long n)
{
    return RowCount(op, n) > 1;
}

bool HasOneRowWithEntity(COperation& op, long n)
{
    return RowCount(op, n) == 1 && FirstRow(op, n)->m_entity != 0;
}

// One common bit is enough, a mask of 0 matches nothing, and a transaction that does not exist
// counts as unlocked.
bool LockTest(COperation& op, long n, unsigned long mask)
{
    CTransactionList* list = listOf(op, n);
    return list && (list->m_uiLocks & mask);
}

// ---- edits ------------------------------------------------------------------------------------------

namespace {

// The rows a list-wide edit writes: every row the line stands for, the first made when missing.
template <class F>
void eachRow(COperation& op, long n, F&& write)
{
    CTransactionList* list = op.GetTransList(n);
    // Must come before rowsOf, which gives 0 for a list without slots, so the edit would otherwise
    // write nothing.
    list->GetRow(0);
    const long rows = rowsOf(list);
    for (long i = 0; i < rows; ++i)
        write(*list->GetRow(i));
}

// The state is tested before the folder right, so a refusal by state is the one the user sees
// first.
bool gates(COperation& op, unsigned long flag, bool agentMessage)
{
    if (!extIsStateFlagSet(op.m_stateId, flag)) {
        // The agents' refusal names the state; a document without one refuses silently.
        if (!agentMessage || op.m_stateId != 0)
            ShowStateRefusal(flag, op.m_stateId);
        return false;
    }
    return op.IsFolderRightEnabled(kRightEditDocs);
}

} // namespace

void SetAccount(COperation& op, long n, bool credit, long id)
{
    if (!gates(op, credit ? sfCredit : sfDebit, false))
        return;
    // Rows that already hold the account are left alone, so they get neither a change bit nor a
    // modified mark.
    eachRow(op, n, [&](CTransaction& row) {
        if ((credit ? row.m_accCr : row.m_accDb) == id)
            return;
        (credit ? row.m_accCr : row.m_accDb) = id;
        row.m_changes |= credit ? 0x4 : 0x2;
        row.MarkUsed();
        row.MarkModified();
    });
    op.SetModified(true);
    // Once, however many rows now pair a balance account with an off-balance one.
    bool mixed = false;
    // A second pass, because both sides have to be judged after all rows are written. Debit on a
    // type 3 account with credit on any other type is mixed; a row with one side still 0 is not.
    // The warning leaves the edit in place.
    eachRow(op, n, [&](CTransaction& row) {
        if (row.m_accDb && row.m_accCr && offBalance(row.m_accDb) != offBalance(row.m_accCr))
            mixed = true;
    });
    if (mixed)
        AfxMessageBox(IDS_MIXED_BALANCE, MB_OK | MB_ICONWARNING);
    op.UpdateState();
}

void SetAgent(COperation& op, long n, bool giving, long id)
{
    if (!gates(op, sfAgents, true))
        return;
    eachRow(op, n, [&](CTransaction& row) { row.SetAgent(giving, id); });
    op.SetModified(true);
}

void SetEntity(COperation& op, long n, long id)
{
    // Rows already holding the item are skipped, so SetEntity does not run on them and they are
    // not marked modified.
    eachRow(op, n, [&](CTransaction& row) {
        if (row.m_entity != id) {
            row.SetEntity(id);
            row.MarkModified();
        }
    });
}

COleCurrency TypedAmount(const QString& text)
{
    const COleCurrency value = CCrcPattern::ParseCurrency(text);
    return value.GetStatus() == COleCurrency::valid ? value : COleCurrency();
}

void SetFirstRowSum(COperation& op, long n, const QString& text)
{
    const COleCurrency value = TypedAmount(text);
    op.GetTransList(n)->GetRow(0)->SetSumValue(value);
    // With one transaction its sum is also the operation's, so both get the same parsed value.
    // With two or more, the operation's sum stays as it is.
    if (op.ListCount() == 1)
        putOperationSum(op, value);
}

void SetOperationSum(COperation& op, const QString& text)
{
    const COleCurrency value = TypedAmount(text);
    putOperationSum(op, value);
    // The reverse of SetFirstRowSum, with a stricter test: a second row would make it unclear
    // which one takes the sum. Zero slots also pass, as GetRow(0) then makes the row.
    if (op.ListCount() == 1 && op.GetTransList(0)->SlotCount() <= 1)
        op.GetTransList(0)->GetRow(0)->SetSumValue(value);
}

void AddTransaction(COperation& op)
{
    // ListCount() is one past the last index, so with 2 transactions index 2 yields the third.
    CTransaction* row = op.GetTransList(op.ListCount())->GetRow(0);
    // Equal dates are what DateCell tests for its ditto mark, so a new line starts out following
    // the operation's date.
    row->m_date = op.m_date;
    op.UpdateState();
    op.SetModified(true);
}

} // namespace TransCells
