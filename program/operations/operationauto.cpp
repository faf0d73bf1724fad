// The script interface of an operation (IOperation): its properties and methods in DISPID order.

#include "program/operations/operation.h"
#include "program/operations/windowhooks.h"

#include "base/foundation/optionalargs.h"
#include "base/foundation/utilities.h"
#include "base/ui/appdata.h"
#include "data/documents/binders.h"
#include "data/journal/doclist.h"
#include "data/operations/store.h"
#include "platform/com/errorinfo.h"
#include "platform/core/lcid.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "base/foundation/datetext.h"
#include "program/items/elementfacts.h"
#include "program/items/elementparams.h"
#include "program/operations/formitems.h"
#include "program/operations/operations.h"
#include "program/operations/states.h"
#include "program/operations/transaction.h"
#include "program/shell/automationerrors.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

namespace operationauto {

// {3118C604-3DFD-11D2-95D2-AE865CC4FB49}
constexpr GUID IID_IOperation{0x3118c604, 0x3dfd, 0x11d2, {0x95, 0xd2, 0xae, 0x86, 0x5c, 0xc4, 0xfb, 0x49}};

// Numbers of message texts. IDS_BAD_WALK is a text with two places to fill, the code of the
// present state and the one asked for; SaveState fills them itself, while the errors about an
// unsaved document go through requireSaved or straight to ThrowAutomationError.
enum : UINT {
    IDS_NO_ID = 29000,
    IDS_BAD_WALK = 29023,
    IDS_EXTRA_UNSAVED = 29024,
    IDS_PARAMS_UNSAVED = 29017,
    IDS_SAVE_CHANGES = 28122,
    IDS_OPERATION_DOC = 49495, // the object's description in the type information
};

// An id of 0 marks a document that is not in the book yet. The caller picks the error, so that a
// script hears which kind of call needed the save.
void requireSaved(long id, UINT error)
{
    if (id == 0)
        ThrowAutomationError(error);
}

// Calls the default member of a script callback with the arguments in reading order. The return
// value says whether the call itself worked; the callback's answer goes to `result`, which a
// failed call leaves as the caller set it. The argument variants are plain copies that own
// nothing, so they are not cleared here.
bool invokeDefault(IDispatch* callback, std::vector<VARIANT> args, bool* result)
{
    // IDispatch::Invoke takes its arguments last first: {row, param1, param2} has to go out as
    // {param2, param1, row}.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
    VARIANT out;
    VariantInit(&out);
    if (FAILED(callback->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, nullptr,
                                nullptr)))
        return false;
    COleVariant value;
    // Attach hands the returned value to `value`, whose destructor then frees any string or object
    // the callback gave back.
    value.Attach(out);
    if (result) {
        try {
            // An answer that cannot be turned into a boolean counts as false. The call still
            // counts as made, so the function goes on to return true.
            value.ChangeType(VT_BOOL);
            *result = value.boolVal != VARIANT_FALSE;
        } catch (...) {
            *result = false;
        }
    }
    return true;
}

// Wraps a row as a callback argument without adding a reference. The list keeps the row alive
// during the call, so the variant must not be cleared afterwards: that would release a reference
// it does not hold.
VARIANT rowArg(CTransaction* row)
{
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = row->GetIDispatch(false);
    return v;
}

} // namespace operationauto

// Members whose objects come with other parts of the program (parameters, facts, template
// invokers, the editor and the property dialogs): scripts hear that this version lacks them.
[[noreturn]] static void unavailable(DISPID id)
{
    // The number is looked up in the dispatch map to give the script a readable name, such as
    // "Operation.ShowLinks" for 54. A number the map lacks is shown as it is.
    const DispMember* member = COperation::dispatchMap().find(id);
    ThrowUnavailable(QStringLiteral("Operation.") + (member ? member->name : QString::number(id)));
}

void COperation::ShowLinks()
{
    operationauto::requireSaved(m_id, operationauto::IDS_NO_ID);
    const auto& show = extOperationWindows().showLinks;
    // The hook may be empty, and calling an empty one would fail, so its absence is reported
    // first; unavailable() does not return. The number passed must equal the member's number in
    // dispatchMap(), or the error names another member.
    if (!show)
        unavailable(54);
    show(this);
}

void COperation::ShowBinders()
{
    operationauto::requireSaved(m_id, operationauto::IDS_NO_ID);
    const auto& show = extOperationWindows().showBinders;
    if (!show)
        unavailable(55);
    show(this);
}

// Works for a new document too, since no id is asked for. An omitted page goes to the window hook
// as -1 and omitted flags as 0.
void COperation::ShowTrans(const COleVariant& transPage, const COleVariant& flags)
{
    const auto& show = extOperationWindows().showTrans;
    if (!show)
        unavailable(56);
    show(this, iCheckOptionalLong(transPage, -1), iCheckOptionalLong(flags, 0));
}

void COperation::ShowProps()
{
    const auto& show = extOperationWindows().showProps;
    if (!show)
        unavailable(68);
    show(this);
}

long COperation::optionalFlags(const COleVariant& v)
{
    return iCheckOptionalLong(v, 0);
}

CTransactionList* COperation::scriptList(long number)
{
    // The upper bound matters as much as the lower: GetTransList makes a list that is not there,
    // so an unchecked number from a script would add a transaction instead of failing.
    if (number < 1 || number > ListCount())
        ThrowAutomationError(AUTO_E_BADREF);
    return GetTransList(number - 1);
}

// The common path of the header setters: load, compare, ask the gates, write, note the field in
// m_changes and mark the document modified. A refusal leaves the field alone and raises no error
// here, so a caller that must know has to compare the value afterwards.
template <class T>
void COperation::setField(T& field, const T& value, unsigned long mask, bool load)
{
    if (load)
        Load();
    // Compared before the gates, so writing back the same value shows no refusal on a locked
    // document and does not mark it modified.
    if (field == value)
        return;
    if (!PassesGates())
        return;
    field = value;
    m_changes |= mask;
    SetModified(true);
}

// ---- properties ------------------------------------------------------------------------------------

void COperation::PutName(const QString& v)
{
    setField(m_name, v, ocName);
}
void COperation::PutMemo(const QString& v)
{
    setField(m_memo, v, ocMemo);
}

QString COperation::GetTag()
{
    // A new document has nothing in the book to load; its tag exists in memory alone.
    if (m_id)
        EnsureLoaded();
    return m_tag;
}

void COperation::PutTag(const QString& v)
{
    setField(m_tag, v, ocTag, false);
}

COleDateTime COperation::GetDate()
{
    // An invalid status and the number 0 both count as no date. The script gets an error here
    // instead of a day in 1899, which is what 0 would read as.
    if (m_date.GetStatus() != COleDateTime::valid || DATE(m_date) == 0)
        ThrowAutomationError(IDS_NO_DATE);
    return m_date;
}

void COperation::PutDate(const COleDateTime& v)
{
    // With LockDate on, which is how a document starts, the date goes through SetDate and reaches
    // the transactions as well. With it off, the header date changes and the transactions keep
    // theirs.
    if (!(m_state & kOpNoLockDate)) {
        SetDate(v);
        return;
    }
    setField(m_date, v, ocDate, false);
    UpdateDateText();
}

LONG COperation::GetTransCount()
{
    EnsureLoaded();
    return ListCount();
}

void COperation::PutTransCount(LONG value)
{
    if (!PassesGates(sfEdit | sfRows))
        return;
    // A document keeps at least one transaction: 0 or -3 from a script is taken as 1.
    const long n = std::max(1L, long(value));
    // The load must come before the comparison, because the count of a document not yet read says
    // nothing about its transactions.
    Load();
    if (n == ListCount())
        return;
    // Asking for the last wanted list makes the missing ones. Going from 2 to 4 grows the vector
    // here and the cutting loop does nothing; going from 5 to 3 grows nothing, and the loop
    // removes indexes 4 and 3.
    GetTransList(n - 1)->GetRow(0);
    while (ListCount() > n)
        RemoveList(ListCount() - 1);
    // Slots may still be null or without rows after growing, so each remaining transaction is
    // given its list and its first row.
    for (long i = 0; i < n; ++i)
        GetTransList(i)->GetRow(0);
    SetModified(true);
}

void COperation::PutSum(const COleCurrency& v)
{
    setField(m_sum, v, ocSum);
    // Made from the field and not from the argument, so after a refusal the text still shows the
    // sum that stayed.
    m_sumText = extFormatSum(m_sum, false);
}

void COperation::PutDocNo(const QString& v)
{
    setField(m_docNo, v, ocDocNo);
}

void COperation::PutFormID(LONG v)
{
    // Does not use setField, because the form's data must be read again after the number changes,
    // and that should not happen for the same form or after a refusal.
    if (v == m_formId || !PassesGates())
        return;
    m_formId = v;
    LoadFormInfo();
    m_changes |= ocForm;
    SetModified(true);
}

IDispatch* COperation::GetParams()
{
    // The collection is keyed by the document's id, so a document with id 0 has nothing its
    // parameters could be stored under.
    if (m_id == 0)
        ThrowAutomationError(operationauto::IDS_PARAMS_UNSAVED);
    if (!m_params) {
        m_params = new CParamCollection(this);
        m_params->m_key = FullElementType{etDocument, m_id, 0};
    }
    // The operation keeps its own reference in m_params and the script gets one more, so a script
    // letting go of the object does not destroy the collection.
    return m_params->GetIDispatch(true);
}

IDispatch* COperation::GetFacts(const COleVariant& dateArg, const COleVariant& flags)
{
    COleDateTime date = COleDateTime::GetCurrentTime();
    // Without a date the facts are for today at midnight, unless bit 0x1 of the flags asks for the
    // present moment. A date given by the script keeps its time of day. Trimming also lets later
    // calls on the same day find the object made by the first one.
    if (!extCheckOptionalDate(dateArg, date) && !(iCheckOptionalLong(flags, 0) & 0x1))
        extTrimTime(date);
    // Dates are compared by value only when valid. Two dates that share the same status other than
    // valid count as the same, since their numbers mean nothing.
    const bool same = m_facts && m_facts->m_date.GetStatus() == date.GetStatus()
                      && (date.GetStatus() != COleDateTime::valid || DATE(m_facts->m_date) == DATE(date));
    if (!same) {
        // This drops the operation's own reference. A script still holding the facts of the former
        // date keeps a working object, while the operation goes on with the new one.
        if (m_facts)
            m_facts->ExternalRelease();
        m_facts = new CFacts(FullElementType{etDocument, m_id, 0}, date, this);
    }
    return m_facts->GetIDispatch(true);
}

void COperation::PutLockRecalc(bool v)
{
    // A switch for the object in memory: no gate is asked and the document does not become
    // modified.
    m_state = v ? m_state | kOpLockRecalc : m_state & ~kOpLockRecalc;
}

void COperation::PutTemplateID(LONG v)
{
    setField(m_templateId, long(v), ocTemplate, false);
}

template <int N>
QString COperation::GetString()
{
    EnsureLoaded();
    return m_string[N];
}
template <int N>
void COperation::PutString(const QString& v)
{
    // N counts from 0 while the script names count from 1, so String3 has N = 2 and marks
    // ocString1 << 2. This needs the three string bits to lie next to each other in rising order;
    // the Long, Sum and Date setters rest on the same layout of their bits.
    setField(m_string[N], v, ocString1 << N);
}
template <int N>
LONG COperation::GetLong()
{
    EnsureLoaded();
    return m_long[N];
}
template <int N>
void COperation::PutLong(LONG v)
{
    setField(m_long[N], long(v), ocLong1 << N);
}
template <int N>
COleCurrency COperation::GetSumN()
{
    EnsureLoaded();
    return m_sumN[N];
}
template <int N>
void COperation::PutSumN(const COleCurrency& v)
{
    setField(m_sumN[N], v, ocSum1 << N);
}
template <int N>
COleDateTime COperation::GetDateN()
{
    EnsureLoaded();
    return m_dateN[N];
}
template <int N>
void COperation::PutDateN(const COleDateTime& v)
{
    setField(m_dateN[N], v, ocDate1 << N);
}

IDispatch* COperation::GetFolder()
{
    // For a saved document the data layer is asked, because m_folderId may already hold the target
    // of a move that waits for the save. A new document has just the field. Folder 0 gives the
    // script no object.
    const long folder = m_id ? DB_Operation_GetFolder(m_id) : m_folderId;
    return folder ? CElementRegistry::GetFolderDisp(folder) : nullptr;
}

bool COperation::GetDone()
{
    EnsureLoaded();
    // Reading is no change: a state brought up to date here is saved with the next real change.
    const bool modified = IsModified();
    UpdateState();
    // UpdateState may set the modified bit. It is taken off only if it was clear before the call,
    // since otherwise a real unsaved change would be forgotten.
    if (!modified)
        m_state &= ~kOpModified;
    return DoneState() == 2;
}

void COperation::PutDone(bool v)
{
    if (!PassesGates() || InTrash())
        return;
    EnsureLoaded();
    const int state = DoneState();
    // Just the states 1 (not done) and 2 (done) can be switched. A document in another state keeps
    // it, without an error to the script.
    if (state != 1 && state != 2)
        return;
    const int wanted = v ? 2 : 1;
    if (wanted == state)
        return;
    // The state lives in bits 8 to 15 of m_state: setting 2 stores 0x200 there and leaves the
    // other flags alone. UpdateState runs last so that it works from the new value.
    SetDoneState(wanted);
    SetModified(true);
    UpdateState();
}

void COperation::PutLink(LONG v)
{
    if (v == m_link || !PassesGates())
        return;
    // Changes the object in memory and leaves the writing to a save, unlike LinkTo, which writes
    // to the book at once.
    m_link = v;
    SetModified(true);
}

IDispatch* COperation::GetLinked()
{
    std::vector<long> ids;
    // A new document gives an empty collection, not a null object, so a script can walk the result
    // without a test.
    if (m_id)
        LoadDocIds(kLinkedDocuments, m_id, ids);
    return CreateOperations(std::move(ids));
}

IDispatch* COperation::GetBinders()
{
    std::vector<long> ids;
    if (m_id) {
        // A query object that gathers binder ids: QueryDoc calls OnRow for the rows it finds. A
        // local struct cannot reach the variables around it, hence the pointer, which must be set
        // before the query runs.
        struct Rows : DBC_BINDER_QUERY {
            std::vector<long>* ids = nullptr;
            void OnRow(const SHORT_BINDER_INFO& row) override { ids->push_back(row.ID); }
        } rows;
        rows.ids = &ids;
        rows.QueryDoc(m_id);
    }
    const auto& make = extAreaHook(&CTemplateFactories::elementCollection);
    // A document without binders gives an empty collection; null means that no maker of
    // collections is installed.
    return make ? make(etBinder, ids, 0) : nullptr;
}

void COperation::PutLockDate(bool v)
{
    // The bit has the opposite sense of the property: set means LockDate is off. A fresh state
    // word of 0 therefore reads as LockDate on.
    m_state = v ? m_state & ~kOpNoLockDate : m_state | kOpNoLockDate;
}

QString COperation::GetGUID()
{
    EnsureLoaded();
    return Guid2String(m_guid);
}

LONG COperation::GetInherit()
{
    // The first transaction speaks for the whole document, and its list is made if it is not there
    // yet.
    return LONG(GetTransList(0)->m_inherit);
}

void COperation::PutInherit(LONG v)
{
    for (CTransactionList* list : m_lists)
        if (list)
            list->m_inherit = (list->m_inherit & ~0x1FEUL) | (DWORD(v) & 0x1FEUL);
}

void COperation::PutState(const QString& code)
{
    long id = 0;
    // An empty code takes the state away (id 0). An unknown one raises the error before anything
    // has changed. Whether the present state may lead to the new one is not asked here; SaveState
    // does that.
    if (!code.isEmpty()) {
        id = CStateSet::GetStateIdByCode(code);
        if (id == 0)
            ThrowAutomationError(AUTO_E_BADREF);
    }
    if (id == m_stateId)
        return;
    m_stateId = id;
    // The text is read back from the id, so it holds the code as the state set spells it and not
    // as the script typed it.
    m_stateText = CStateSet::GetStateCode(id);
    m_changes |= ocState;
    SetModified(true);
}

void COperation::PutMemo2(const QString& v)
{
    // Fills in a memo but does not replace one. A bar stands for a line break, so "a|b" becomes
    // two lines.
    if (m_memo.isEmpty())
        PutMemo(QString(v).replace(QLatin1Char('|'), QStringLiteral("\r\n")));
}

void COperation::PutName2(const QString& v)
{
    // A default name: it is taken while the document has none, and ignored afterwards.
    if (m_name.isEmpty())
        PutName(v);
}

IDispatch* COperation::GetTransListDisp(LONG index)
{
    EnsureLoaded();
    // There is no upper bound, unlike in scriptList: a number past the last transaction makes a
    // new one, so reading TransList(3) of a document with two transactions can extend it.
    if (index < 1)
        ThrowAutomationError(AUTO_E_BADREF);
    return GetTransList(index - 1)->GetIDispatch(true);
}

IDispatch* COperation::GetTrans(LONG transNo, const COleVariant& lineNo)
{
    EnsureLoaded();
    // Both numbers count from 1, and an omitted line means the first row. As with TransList, a
    // number past the end is passed on to the getters, not refused.
    const long line = iCheckOptionalLong(lineNo, 1);
    if (transNo < 1 || line < 1)
        ThrowAutomationError(AUTO_E_BADREF);
    return GetTransList(transNo - 1)->GetRow(line - 1)->GetIDispatch(true);
}

QString COperation::GetFormName()
{
    CFormItemInfo item;
    return FindFormItem(m_formId, item) ? item.shortName : QString();
}

void COperation::PutXStatus(const QString& v)
{
    // The status is kept exactly three characters long: "A" becomes "A" and two spaces, "ABCD"
    // becomes "ABC". Padding comes before the comparison, so setting "A" twice is one change.
    const QString status = (v + QStringLiteral("   ")).left(3);
    if (status == m_xStatus)
        return;
    m_xStatus = status;
    m_changes |= ocXStatus;
    SetModified(true);
}

// ---- the copy family ---------------------------------------------------------------------------

long COperation::usedRowsOf(long number) const
{
    // The caller must have checked the 1-based number against the count. The slot is read
    // directly, not through GetTransList, so counting does not create a list; a null slot has 0
    // rows.
    const CTransactionList* list = m_lists[size_t(number - 1)];
    return list ? list->UsedRowsAtLeastOne() : 0;
}

void COperation::copyRows(long dst, long src, bool byDst, bool cut,
                          const std::function<bool(CTransaction&, const CTransaction&)>& copy)
{
    if (dst < 1 || dst > ListCount() || src < 1 || src > ListCount())
        ThrowAutomationError(AUTO_E_BADREF);
    // Counted before GetTransList makes the destination list. A destination that had no list yet
    // gives 0 when its own rows are the measure, so nothing is copied to it.
    const long count = usedRowsOf(byDst ? dst : src);
    CTransactionList* to = GetTransList(dst - 1);
    // Rows go from the end, so the indexes of those that stay do not shift. With 2 used source
    // rows and 5 destination slots, rows 4, 3 and 2 are deleted and then 0 and 1 are filled. A
    // source without a list gives a count of 0, which empties the destination.
    if (cut)
        while (to->SlotCount() > count)
            to->DeleteRowAt(to->SlotCount() - 1);
    const CTransactionList* from = m_lists[size_t(src - 1)];
    for (long i = 0; i < count; ++i) {
        const CTransaction* s = from && i < from->SlotCount() ? from->m_rows[size_t(i)] : nullptr;
        // When the source sets the count, a hole among its rows is filled with a made row, so the
        // destination gets that row's values instead of keeping its old ones. When the destination
        // sets the count, the source may simply be shorter.
        if (!s && !byDst)
            s = GetTransList(src - 1)->GetRow(i);
        if (!s)
            continue; // a missing source row is skipped
        CTransaction* d = to->GetRow(i);
        // A row whose values were already equal is not marked, so copying the same data twice adds
        // nothing to save.
        if (copy(*d, *s)) {
            d->MarkUsed();
            d->MarkModified();
        }
    }
}

namespace operationauto {

// Writes the value and says whether it differed, which is what decides if a row gets marked as
// used and modified.
template <class T>
bool assign(T& target, const T& value)
{
    if (target == value)
        return false;
    target = value;
    return true;
}

// A side's field of a row (debit/credit account, receiving/giving agent).
using RowField = long& (*)(CTransaction& row, bool side);

// Gives every row of `to` the first row of `from`'s field; false when `from` has no first row.
bool spreadFirstRow(CTransactionList* from, bool fromSide, CTransactionList* to, bool toSide, RowField field)
{
    if (from->m_rows.empty() || !from->m_rows[0])
        return false;
    const long value = field(*from->m_rows[0], fromSide);
    // Goes over the rows the target already has, including those not in use, and makes none. A row
    // that takes a new value thereby becomes a used one.
    for (CTransaction* row : to->m_rows)
        if (row && assign(field(*row, toSide), value)) {
            row->MarkUsed();
            row->MarkModified();
        }
    return true;
}

} // namespace operationauto

void COperation::CopyAccounts(SHORT dst, bool dstCr, SHORT src, bool srcCr, const COleVariant& single)
{
    EnsureLoaded();
    // Returns a reference, so the same function reads the source side and writes the destination
    // side. True picks the credit account, false the debit one.
    operationauto::RowField account = [](CTransaction& row, bool credit) -> long& {
        return credit ? row.m_accCr : row.m_accDb;
    };
    // A non-zero Single spreads the first source row over the destination rows. Otherwise rows are
    // paired by index, as many as the destination uses: with 3 used rows there and 5 in the
    // source, the last two are left out.
    if (iCheckOptionalLong(single, 0) != 0) {
        CTransactionList* from = scriptList(src);
        CTransactionList* to = scriptList(dst);
        if (!operationauto::spreadFirstRow(from, srcCr, to, dstCr, account))
            return;
    } else {
        copyRows(dst, src, true, false, [&](CTransaction& d, const CTransaction& s) {
            // The field function takes a row it may write to, so the const is cast away; the
            // source is just read.
            return operationauto::assign(account(d, dstCr), account(const_cast<CTransaction&>(s), srcCr));
        });
    }
    // The state is worked out again once the accounts have changed. The early return above skips
    // it because nothing was written.
    UpdateState();
}

void COperation::CopyAgents(SHORT dst, bool dstFrom, SHORT src, bool srcFrom, const COleVariant& single)
{
    EnsureLoaded();
    operationauto::RowField agent = [](CTransaction& row, bool giving) -> long& {
        return giving ? row.m_agFrom : row.m_agTo;
    };
    // The same two ways as in CopyAccounts, with the receiving and giving agents in place of the
    // debit and credit accounts.
    if (iCheckOptionalLong(single, 0) != 0) {
        CTransactionList* from = scriptList(src);
        CTransactionList* to = scriptList(dst);
        operationauto::spreadFirstRow(from, srcFrom, to, dstFrom, agent);
        return;
    }
    copyRows(dst, src, true, false, [&](CTransaction& d, const CTransaction& s) {
        return operationauto::assign(agent(d, dstFrom), agent(const_cast<CTransaction&>(s), srcFrom));
    });
}

void COperation::CopyEntities(SHORT dst, SHORT src)
{
    EnsureLoaded();
    copyRows(dst, src, false, true, [](CTransaction& d, const CTransaction& s) {
        bool changed = operationauto::assign(d.m_entity, s.m_entity);
        // The assignment must stand on the left of the ||. Written the other way round, a changed
        // entity would end the test early and the unit would not be copied.
        changed = operationauto::assign(d.m_unit, s.m_unit) || changed;
        return operationauto::assign(d.m_funit, s.m_funit) || changed;
    });
}

void COperation::CopySeries(SHORT dst, SHORT src)
{
    EnsureLoaded();
    // Here the source sets the number of rows and the destination is cut to it, as in the copies
    // of entities, unlike those of accounts and agents.
    copyRows(dst, src, false, true,
             [](CTransaction& d, const CTransaction& s) { return operationauto::assign(d.m_series, s.m_series); });
}

void COperation::CopyEntSeries(LONG dst, LONG src)
{
    EnsureLoaded();
    copyRows(dst, src, false, true, [](CTransaction& d, const CTransaction& s) {
        bool changed = operationauto::assign(d.m_entity, s.m_entity);
        changed = operationauto::assign(d.m_unit, s.m_unit) || changed;
        changed = operationauto::assign(d.m_funit, s.m_funit) || changed;
        return operationauto::assign(d.m_series, s.m_series) || changed;
    });
}

void COperation::CopyMiscs(LONG no, SHORT dst, SHORT src)
{
    EnsureLoaded();
    // Through the row's misc setter, which asks the state's right to change analytics.
    copyRows(dst, src, false, true, [no](CTransaction& d, const CTransaction& s) {
        const long value = const_cast<CTransaction&>(s).LookupMisc(no);
        // The setter may refuse, so the value is looked up again afterwards: a row counts as
        // changed only if the new value really arrived.
        const long before = d.LookupMisc(no);
        d.SetMiscID(no, value);
        return d.LookupMisc(no) != before;
    });
}

void COperation::CopyCurs(SHORT dst, SHORT src)
{
    if (dst < 1 || dst > ListCount() || src < 1 || src > ListCount())
        ThrowAutomationError(AUTO_E_BADREF);
    // The used rows of the destination set the count. It is 0 only when the slot has no list,
    // since an existing list counts as at least one row.
    const long count = usedRowsOf(dst);
    if (count == 0 || !m_lists[size_t(src - 1)])
        return;
    CTransactionList* to = GetTransList(dst - 1);
    CTransactionList* from = GetTransList(src - 1);
    for (long i = 0; i < count; ++i) {
        CTransaction* d = to->GetRow(i);
        // The rates come first, because the recalculation after them works from the rates the row
        // then holds.
        d->TakeRatesFrom(*from->GetRow(i));
        d->RecalcCurrencies();
    }
}

// ---- methods -----------------------------------------------------------------------------------

void COperation::SetFolder(LONG id, const COleVariant& newOnly)
{
    // Moving asks for a right only when the document is already in the book. This comes before the
    // folders are compared, so a refusal is shown even when the folder would stay the same.
    if (m_id != 0 && !IsFolderRightEnabled(kRightMoveDocs))
        return;
    const long onlyNew = iCheckOptionalLong(newOnly, 0);
    if (m_id == 0) {
        // A new document has nowhere to be moved from: it just takes the folder, with no move left
        // pending.
        m_state &= ~kOpFolderPending;
        m_folderId = id;
        return;
    }
    // A non-zero NewOnly leaves saved documents where they are: SetFolder(7, 1) puts a new
    // document into folder 7 and does nothing to a saved one.
    if (id == m_folderId || onlyNew != 0)
        return;
    // The move itself waits for the save. The pending bit records it, because the folder has no
    // bit of its own set in m_changes here.
    m_state |= kOpFolderPending;
    m_folderId = id;
    SetModified(true);
}

void COperation::Autonum()
{
    // Without an autonumber id the document number stays as it is.
    if (m_autoNumId)
        m_docNo = DB_Operation_Autonum(m_autoNumId);
}

void COperation::LockUI(LONG flags)
{
    // The low eight bits of the flags go to the top byte of the state word and replace the former
    // locks: 0x3 is stored as 0x03000000, and 0 lifts them. The conversion to unsigned comes
    // before the shift, as a value from 0x80 up would not fit a signed long.
    m_state = (m_state & ~kOpUiLocks) | (DWORD(flags & 0xFF) << 24);
}

void COperation::Pack()
{
    for (CTransactionList* list : m_lists)
        if (list)
            list->Pack();
}

void COperation::New()
{
    // Clear wipes these fields, so they are put aside first. What remains is an empty document of
    // the same form, folder, template, numbering and date, ready for the next entry.
    const long form = m_formId, folder = m_folderId, tmpl = m_templateId, autonum = m_autoNumId;
    const COleDateTime date = m_date;
    Clear();
    m_formId = form;
    m_folderId = folder;
    m_templateId = tmpl;
    m_autoNumId = autonum;
    m_date = date;
    UpdateDisplayTexts();
}

void COperation::DeleteTransList(LONG index)
{
    if (!PassesGates(sfEdit | sfRows))
        return;
    if (index < 1 || index > ListCount())
        ThrowAutomationError(AUTO_E_BADREF);
    // Scripts count from 1 and RemoveList from 0. The transactions behind it move up: after
    // deleting number 2 of three, the former third one is number 2.
    RemoveList(index - 1);
    UpdateState();
}

IDispatch* COperation::Clone(const COleVariant& flagsArg)
{
    EnsureLoaded();
    const long flags = iCheckOptionalLong(flagsArg, 0);
    auto* clone = new COperation;
    CopyTo(*clone);
    // Must follow CopyTo, which brings the ids along. The state and the change mask are reset as
    // well, so the clone begins as a new document with no state.
    clone->ClearIds();
    clone->m_stateId = 0;
    clone->m_stateText.clear();
    clone->m_changes = 0;
    // As in GetFolder, the data layer is asked, so a move of the original that still waits for its
    // save does not pass to the clone.
    if (m_id != 0)
        clone->m_folderId = DB_Operation_GetFolder(m_id);
    for (CTransactionList* list : clone->m_lists)
        if (list)
            for (CTransaction* row : list->m_rows)
                if (row) {
                    // Bit 0x10 keeps the links of the rows and bit 0x20 their parent documents.
                    // Flags 0 clear both, 0x30 keep both.
                    if (!(flags & 0x10))
                        row->m_link = 0;
                    if (!(flags & 0x20))
                        row->m_parentDoc = 0;
                }
    // The reference from creation is handed to the script. Adding another would leave the clone
    // alive after the script lets it go.
    return clone->GetIDispatch(false);
}

void COperation::LinkTo(LONG docId)
{
    operationauto::requireSaved(m_id, operationauto::IDS_NO_ID);
    // Written at once, without waiting for a save. The field follows so that the object agrees
    // with the book, and the document does not become modified.
    DB_Operation_LinkTo(m_id, docId);
    m_link = docId;
}

bool COperation::SaveMember(const COleVariant& flags)
{
    return PassesGates() && Save(optionalFlags(flags));
}

void COperation::SetDate(const COleDateTime& date)
{
    if (!PassesGates())
        return;
    // A date that is not valid has no value worth comparing, so it is replaced in any case.
    if (m_date.GetStatus() != COleDateTime::valid || m_date != date) {
        m_date = date;
        m_date.SetStatus(COleDateTime::valid);
        m_changes |= ocDate;
        UpdateDateText();
        SetModified(true);
    }
    // Runs even when the header date was already right: transactions may have stayed behind while
    // LockDate was off, and this brings them back to it.
    for (CTransactionList* list : m_lists)
        if (list)
            list->SetDate(date);
}

void COperation::Reload()
{
    // Clear takes the id away with everything else, so it is kept here and put back before Load,
    // which needs it. Unsaved changes are lost.
    const long id = m_id;
    Clear();
    // With these bits left on, the emptied object would still count as loaded, or as one overtaken
    // by another user's change.
    m_state &= ~(kOpLoaded | kOpStale);
    m_id = id;
    Load();
}

IDispatch* COperation::FindTransNB(const QString& criteria, const COleVariant& value)
{
    EnsureLoaded();
    const long account = iCheckOptionalLong(value, 0);
    CTransaction* row = nullptr;
    // The names are compared without regard to case. An unknown one gives the script no object,
    // the same answer as when no row has the account.
    if (criteria.compare(QStringLiteral("AccDbID"), Qt::CaseInsensitive) == 0)
        row = FindRowByAccount(account, false);
    else if (criteria.compare(QStringLiteral("AccCrId"), Qt::CaseInsensitive) == 0)
        row = FindRowByAccount(account, true);
    return row ? row->GetIDispatch(true) : nullptr;
}

COleCurrency COperation::FindSum(const QString& criteria, const COleVariant& value)
{
    EnsureLoaded();
    const long account = iCheckOptionalLong(value, 0);
    // Without an account there is nothing to add up, so the answer is zero; an unknown criterion
    // ends in zero as well.
    if (account == 0)
        return COleCurrency();
    auto is = [&](const char16_t* name) { return criteria.compare(QString::fromUtf16(name), Qt::CaseInsensitive) == 0; };
    if (is(u"TotalDbID"))
        return SumByAccount(account, false);
    if (is(u"TotalCrId"))
        return SumByAccount(account, true);
    // The two names ending in Sub add up by the code of the account, the two before them by its
    // id.
    if (is(u"TotalDbIdSub"))
        return SumByAccountCode(account, false);
    if (is(u"TotalCrIdSub"))
        return SumByAccountCode(account, true);
    return COleCurrency();
}

bool COperation::SaveState(const QString& state, const COleVariant& flags)
{
    // With an empty state this is a plain save. The gates are asked here only when a state is
    // given.
    if (!state.isEmpty()) {
        if (!PassesGates())
            return false;
        const long id = CStateSet::GetStateIdByCode(state);
        if (id != m_stateId) {
            if (id == 0)
                ThrowAutomationError(AUTO_E_BADREF);
            // A document without a state may take any known one. From another state the new one
            // must be in its walk set, which is looked up by code; the text may be empty, so the
            // code is then found from the id.
            if (m_stateId != 0
                && !CStateSet::GetWalkSet(m_stateText.isEmpty() ? CStateSet::GetStateCode(m_stateId) : m_stateText)
                        .Lookup(id))
                throw COleDispatchException(WORD(AUTO_E_BADREF), CResources::LoadString(operationauto::IDS_BAD_WALK)
                                                                     .arg(CStateSet::GetStateCode(m_stateId), state));
            // The state is set in memory before the save, so that the same save carries it.
            m_stateId = id;
            m_stateText = CStateSet::GetStateCode(id);
            m_changes |= ocState;
            SetModified(true);
        }
    }
    return Save(optionalFlags(flags));
}

void COperation::CanClose(IDispatch* saveFunc, VARIANT* cancel)
{
    // Nothing to ask about: `cancel` keeps the value the caller gave it, and so it does after Yes
    // or No.
    if (!IsModified())
        return;
    switch (AfxMessageBox(operationauto::IDS_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // A script's own save function takes the place of the plain save, and its answer is not
        // looked at.
        if (saveFunc)
            operationauto::invokeDefault(saveFunc, {}, nullptr);
        else
            Save(0);
        break;
    case IDCANCEL:
        if (cancel) {
            // The variant may hold a string or an object of the script, which must be released
            // before a boolean is written over it.
            VariantClear(cancel);
            cancel->vt = VT_BOOL;
            cancel->boolVal = VARIANT_TRUE;
        }
        break;
    default: break;
    }
}

void COperation::EnumTrans(IDispatch* callback, VARIANT* param)
{
    if (!callback)
        ThrowAutomationError(AUTO_E_BADREF);
    // Walks by index and asks for the size again at each step, because the callback runs script
    // code that may add or remove transactions.
    for (size_t l = 0; l < m_lists.size(); ++l) {
        CTransactionList* list = m_lists[l];
        if (!list)
            continue;
        for (long i = 0; i < list->UsedRows() && i < list->SlotCount(); ++i) {
            CTransaction* row = list->m_rows[size_t(i)];
            if (!row)
                continue;
            // The parameter goes by reference, so the callback can write to the caller's variable,
            // for instance to build a total over the rows.
            VARIANT ref;
            ref.vt = VT_BYREF | VT_VARIANT;
            ref.pvarVal = param;
            bool more = false;
            if (!operationauto::invokeDefault(callback, {operationauto::rowArg(row), ref}, &more) || !more)
                break; // this transaction's walk ends; the next one goes on
        }
    }
}

IDispatch* COperation::FindTrans(IDispatch* callback, const COleVariant& param1, const COleVariant& param2)
{
    if (!callback)
        ThrowAutomationError(AUTO_E_BADREF);
    for (CTransactionList* list : m_lists) {
        if (!list)
            continue;
        for (long i = 0; i < list->UsedRows() && i < list->SlotCount(); ++i) {
            CTransaction* row = list->m_rows[size_t(i)];
            if (!row)
                continue;
            // The parameters go by value here, and true means found, which ends the search. A
            // failing call ends the walk of this transaction, and the next one is tried.
            bool hit = false;
            if (!operationauto::invokeDefault(callback, {operationauto::rowArg(row), param1, param2}, &hit))
                break;
            // The script gets its own reference to the row, unlike the borrowed one passed to the
            // callback.
            if (hit)
                return row->GetIDispatch(true);
        }
    }
    return nullptr;
}

void COperation::SetExtraData(const QString& text)
{
    // The extra text is stored under the document's id, outside the object and its save: it is
    // written at once and read from the store at each request.
    operationauto::requireSaved(m_id, operationauto::IDS_EXTRA_UNSAVED);
    SHORT_OPERATION_INFO::DB_SaveExText(m_id, text);
}

QString COperation::GetExtraData()
{
    operationauto::requireSaved(m_id, operationauto::IDS_EXTRA_UNSAVED);
    QString text;
    SHORT_OPERATION_INFO::DB_LoadExText(m_id, text);
    return text;
}

void COperation::SetOwner(LONG companyId)
{
    operationauto::requireSaved(m_id, operationauto::IDS_NO_ID);
    // Written to the book at once as well; no field of the object changes.
    SHORT_OPERATION_INFO::DB_SetOwner(m_id, companyId);
}

// ---- the table ---------------------------------------------------------------------------------

const DispatchMap& COperation::dispatchMap()
{
    // Built at the first call and then shared by the operations, so it holds nothing that depends
    // on a single one.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IOperation"), operationauto::IID_IOperation);
        m.setDocumentation(CResources::LoadString(operationauto::IDS_OPERATION_DOC));
        using O = COperation;
        // The numbers are the DISPIDs by which callers reach the members, so an existing one must
        // not be changed or reused; 54, 55, 56 and 68 are also written out in the Show methods.
        // optional(n) belongs to the entry before it and lets a script omit its last n arguments:
        // with 1, CopyAccounts may be called without Single, which then reads as 0.
        DispatchMapBuilder<O>(m)
            .readOnly(u"ID", 1, &O::GetID)
            .property(u"Name", 2, &O::GetName, &O::PutName)
            .property(u"Memo", 3, &O::GetMemo, &O::PutMemo)
            .readOnly(u"IsNew", 4, &O::GetIsNew)
            .property(u"Tag", 5, &O::GetTag, &O::PutTag)
            .property(u"Modified", 6, &O::GetModified, &O::PutModified)
            .property(u"Date", 7, &O::GetDate, &O::PutDate)
            .property(u"TransCount", 8, &O::GetTransCount, &O::PutTransCount)
            .property(u"Sum", 9, &O::GetSum, &O::PutSum)
            .property(u"DocNo", 10, &O::GetDocNo, &O::PutDocNo)
            .property(u"FormID", 11, &O::GetFormID, &O::PutFormID)
            .readOnly(u"Params", 12, &O::GetParams)
            .readOnly(u"TypeName", 13, &O::GetTypeName)
            .property(u"LockRecalc", 14, &O::GetLockRecalc, &O::PutLockRecalc)
            .property(u"TemplateID", 15, &O::GetTemplateID, &O::PutTemplateID)
            .property(u"AutoNumID", 16, &O::GetAutoNumID, &O::PutAutoNumID)
            .property(u"String1", 17, &O::GetString<0>, &O::PutString<0>)
            .property(u"String2", 18, &O::GetString<1>, &O::PutString<1>)
            .property(u"String3", 19, &O::GetString<2>, &O::PutString<2>)
            .property(u"Long1", 20, &O::GetLong<0>, &O::PutLong<0>)
            .property(u"Long2", 21, &O::GetLong<1>, &O::PutLong<1>)
            .property(u"Long3", 22, &O::GetLong<2>, &O::PutLong<2>)
            .property(u"Sum1", 23, &O::GetSumN<0>, &O::PutSumN<0>)
            .property(u"Sum2", 24, &O::GetSumN<1>, &O::PutSumN<1>)
            .property(u"Sum3", 25, &O::GetSumN<2>, &O::PutSumN<2>)
            .property(u"Date1", 26, &O::GetDateN<0>, &O::PutDateN<0>)
            .property(u"Date2", 27, &O::GetDateN<1>, &O::PutDateN<1>)
            .property(u"Date3", 28, &O::GetDateN<2>, &O::PutDateN<2>)
            .readOnly(u"Folder", 29, &O::GetFolder)
            .property(u"Done", 30, &O::GetDone, &O::PutDone)
            .property(u"Link", 31, &O::GetLink, &O::PutLink)
            .readOnly(u"Linked", 32, &O::GetLinked)
            .readOnly(u"Binders", 33, &O::GetBinders)
            .property(u"LockDate", 34, &O::GetLockDate, &O::PutLockDate)
            .readOnly(u"TemplateInvoker2", 35, &O::GetTemplateInvoker2)
            .readOnly(u"GUID", 36, &O::GetGUID)
            .property(u"Inherit", 37, &O::GetInherit, &O::PutInherit)
            .property(u"State", 38, &O::GetState, &O::PutState)
            .property(u"Memo2", 39, &O::GetMemo2, &O::PutMemo2)
            .readOnly(u"Deleted", 40, &O::GetDeleted)
            .method(u"CopyAccounts", 41, &O::CopyAccounts, {u"Dst", u"DstCr", u"Src", u"SrcCr", u"Single"})
            .optional(1)
            .method(u"CopyAgents", 42, &O::CopyAgents, {u"Dst", u"DstFrom", u"Src", u"SrcFrom", u"Single"})
            .optional(1)
            .method(u"CopyEntities", 43, &O::CopyEntities, {u"Dst", u"Src"})
            .method(u"CopyCurs", 44, &O::CopyCurs, {u"Dst", u"Src"})
            .method(u"SetFolder", 45, &O::SetFolder, {u"ID", u"NewOnly"})
            .optional(1)
            .method(u"Autonum", 46, &O::Autonum)
            .method(u"LockUI", 47, &O::LockUI, {u"Flags"})
            .method(u"CalcSum", 48, &O::CalcSum, {u"Formula"})
            .method(u"Pack", 49, &O::Pack)
            .method(u"New", 50, &O::New)
            .method(u"DeleteTransList", 51, &O::DeleteTransList, {u"Index"})
            .method(u"Clone", 52, &O::Clone, {u"Flags"})
            .optional(1)
            .method(u"LinkTo", 53, &O::LinkTo, {u"DocID"})
            .method(u"ShowLinks", 54, &O::ShowLinks)
            .method(u"ShowBinders", 55, &O::ShowBinders)
            .method(u"ShowTrans", 56, &O::ShowTrans, {u"TransPage", u"Flags"})
            .optional(2)
            .method(u"Save", 57, &O::SaveMember, {u"Flags"})
            .optional(1)
            .method(u"SetDate", 58, &O::SetDate, {u"Date"})
            .method(u"CopySeries", 59, &O::CopySeries, {u"Dst", u"Src"})
            .method(u"CopyMiscs", 60, &O::CopyMiscs, {u"No", u"Dst", u"Src"})
            .method(u"BrowseTemplate", 61, &O::BrowseTemplate, {u"Flags"})
            .optional(1)
            .method(u"Reload", 62, &O::Reload)
            .readOnly(u"TransList", 63, &O::GetTransListDisp, {u"Index"})
            .readOnly(u"Trans", 64, &O::GetTrans, {u"TransNo", u"LineNo"})
            .optional(1)
            .readOnly(u"TemplateInvoker", 65, &O::GetTemplateInvoker, {u"ID"})
            .optional(1)
            .readOnly(u"Facts", 66, &O::GetFacts, {u"Date", u"Flags"})
            .optional(2)
            .readOnly(u"FormName", 67, &O::GetFormName)
            .method(u"ShowProps", 68, &O::ShowProps)
            .method(u"FindTransNB", 69, &O::FindTransNB, {u"Criteria", u"Value"})
            .method(u"FindSum", 70, &O::FindSum, {u"Criteria", u"Value"})
            .method(u"SaveState", 71, &O::SaveState, {u"State", u"Flags"})
            .optional(1)
            .method(u"CanClose", 72, &O::CanClose, {u"SaveFunc", u"Cancel"})
            .property(u"Name2", 73, &O::GetName2, &O::PutName2)
            .method(u"Lock", 74, &O::LockMember, {u"Flags"})
            .optional(1)
            .method(u"Unlock", 75, &O::UnlockMember, {u"Flags"})
            .optional(1)
            .method(u"EnumTrans", 76, &O::EnumTrans, {u"CallbackFunc", u"Param"})
            .method(u"FindTrans", 77, &O::FindTrans, {u"CallbackFunc", u"Param1", u"Param2"})
            .method(u"SetExtraData", 78, &O::SetExtraData, {u"Text"})
            .method(u"GetExtraData", 79, &O::GetExtraData)
            .method(u"SetOwner", 80, &O::SetOwner, {u"McID"})
            .method(u"CopyEntSeries", 81, &O::CopyEntSeries, {u"Dst", u"Src"})
            .property(u"XStatus", 82, &O::GetXStatus, &O::PutXStatus);
        return m;
    }();
    return map;
}
