/*
 * Holds a document's header and its numbered lists of transaction rows, and carries them through
 * loading, editing, checking and saving. Load fills the object from the database, and DoSave sends
 * back the header with the new and modified rows. Save wraps DoSave: it reloads the document
 * afterwards, updates the cached object and tells the windows. A successful DoSave releases the
 * lists and clears kOpLoaded, so pointers to lists or rows must not be kept across a save. The
 * modified flag decides whether Save writes anything at all.
 */
#include "program/operations/operation.h"
#include "program/operations/operationcopy.h"

#include "base/foundation/datetext.h"
#include "base/foundation/messages.h"
#include "base/foundation/optionalargs.h"
#include "base/ui/appdata.h"
#include "data/access/accessmessages.h"
#include "data/access/acl.h"
#include "data/access/rights.h"
#include "data/documents/binders.h"
#include "data/operations/operations.h"
#include "data/operations/store.h"
#include "data/session/applocks.h"
#include "data/session/datasource.h"
#include "data/session/sysparams.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/elementfacts.h"
#include "program/items/elementparams.h"
#include "program/operations/formitems.h"
#include "program/operations/operationcache.h"
#include "program/operations/states.h"
#include "program/operations/templatescript.h"
#include "program/operations/transaction.h"
#include "program/shell/automationerrors.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/mainapp.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"

namespace {

enum : UINT {
    IDS_PROTECTED_PERIOD = 28072,
    IDS_ROW_WITHOUT_DATE = 28079,
    IDS_OUTSIDE_PERIOD = 28123,
    IDS_PLANS_DIFFER = 28125,
    IDS_DOC_LOCKED = 28130,
    IDS_DOC_LOCKED_BY = 28131,
};

// A date of 0.0 stands for "no date" in this code, so being valid is not enough.
bool isSet(const COleDateTime& d)
{
    return d.GetStatus() == COleDateTime::valid && DATE(d) != 0;
}

// Empty and null values are caught before the conversion and give the default date, which counts
// as not set.
COleDateTime dateOf(const COleVariant& v)
{
    if (v.vt == VT_EMPTY || v.vt == VT_NULL)
        return COleDateTime();
    return COleDateTime(static_cast<const VARIANT&>(v));
}

COleCurrency currencyOf(const COleVariant& v)
{
    if (v.vt == VT_EMPTY || v.vt == VT_NULL)
        return COleCurrency();
    return COleCurrency(static_cast<const VARIANT&>(v));
}

// A text field of the save record takes at most 255 characters; the source is cut with it, so the
// object holds what the book will hold.
template <class F>
void putText(F& field, QString& source)
{
    source.truncate(255);
    field = source;
}

} // namespace

COperation::COperation()
{
    EnableAutomation();
    m_date = COleDateTime::GetCurrentTime();
    extTrimTime(m_date);
    m_loadedDate = COleDateTime(0.0);
}

COperation::~COperation()
{
    // An object destroyed while it holds the document's lock gives it back, under the same name
    // that Lock used; with the session closed there is nothing to call.
    if (m_locked && extGetIDataSource()->IsOpen())
        extGetIDataSource()->Unlock(QStringLiteral("op_%1").arg(m_id));
    releaseLists();
    releaseValues();
}

// ---- the model -----------------------------------------------------------------------------------

void COperation::SetModified(bool modified)
{
    if (modified) {
        m_state |= kOpModified;
        return;
    }
    // Setting the mark touches the operation alone, but clearing it also clears the mark of every
    // row, so DoSave would then skip the rows already stored.
    m_state &= ~kOpModified;
    for (CTransactionList* list : m_lists)
        if (list)
            for (CTransaction* row : list->m_rows)
                if (row)
                    row->m_flags &= ~kRowModified;
}

void COperation::releaseLists()
{
    for (CTransactionList* list : m_lists) {
        if (!list)
            continue;
        list->ReleaseRows();
        // Someone else may still hold a reference to the list, so its pointer back to this
        // operation is cut before our reference goes.
        list->m_op = nullptr;
        list->ExternalRelease();
    }
    m_lists.clear();
}

void COperation::releaseValues()
{
    if (m_params) {
        m_params->ExternalRelease();
        m_params = nullptr;
    }
    if (m_facts) {
        m_facts->ExternalRelease();
        m_facts = nullptr;
    }
}

CTransactionList* COperation::GetTransList(long n)
{
    if (n < 0)
        ThrowInvalidArgument();
    // Asking for a list creates it, with null slots for the numbers before it: GetTransList(3) on
    // an operation without lists leaves slots 0 to 2 null. Loops over m_lists therefore have to
    // expect null.
    if (size_t(n) >= m_lists.size())
        m_lists.resize(size_t(n) + 1, nullptr);
    if (!m_lists[size_t(n)])
        m_lists[size_t(n)] = new CTransactionList(this);
    return m_lists[size_t(n)];
}

long COperation::IndexOfList(const CTransactionList* list) const
{
    for (size_t i = 0; i < m_lists.size(); ++i)
        if (m_lists[i] == list)
            return long(i);
    return -1;
}

void COperation::RemoveList(long n)
{
    if (n < 0 || n >= ListCount())
        return;
    if (CTransactionList* list = m_lists[size_t(n)]) {
        list->ClearRows();
        list->m_op = nullptr;
        list->ExternalRelease();
    }
    m_lists.erase(m_lists.begin() + n);
    // Later transactions move down a number: their rows are written again under the new one.
    for (size_t i = size_t(n); i < m_lists.size(); ++i)
        if (m_lists[i])
            m_lists[i]->MarkAllModified();
    UpdateState();
    SetModified(true);
}

void COperation::InsertList(long n)
{
    // An index outside the present lists, negative ones included, appends: with two lists,
    // InsertList(5) makes a third with a first row.
    if (n < 0 || n >= ListCount()) {
        GetTransList(ListCount())->GetRow(0);
    } else {
        // The null slot moves the later lists up by one; GetTransList below then creates the new
        // list in it.
        m_lists.insert(m_lists.begin() + n, nullptr);
        // The database keys rows by transaction number: later rows are stored anew.
        for (size_t i = size_t(n) + 1; i < m_lists.size(); ++i)
            if (m_lists[i])
                m_lists[i]->RenewRows(true);
        GetTransList(n)->GetRow(0);
    }
    UpdateState();
    SetModified(true);
}

void COperation::EnsureRows()
{
    // An operation with an id but no lists has not had its rows read, or has none, so no row is
    // invented for it; a new operation gets a first transaction and row.
    if (m_id != 0 && m_lists.empty())
        return;
    if (m_lists.empty())
        GetTransList(0);
    for (long i = 0; i < ListCount(); ++i) {
        CTransactionList* list = GetTransList(i);
        if (list->m_rows.empty() || !list->m_rows[0])
            list->GetRow(0);
    }
}

void COperation::UpdateState()
{
    const int current = DoneState();
    // Done states from 100 up are not derived from the rows and stay as they are.
    if (current >= 100)
        return;
    bool complete = true;
    // A null slot makes the operation incomplete, while an operation without any slots passes as
    // complete.
    for (CTransactionList* list : m_lists)
        complete = complete && list && list->IsComplete();
    // State 1 falls to 0 as soon as a row is incomplete; while all are complete it stays 1 and
    // does not rise to 2.
    const int result = complete ? 2 : 0;
    if (result == current || (current == 1 && result == 2))
        return; // the user's "not done" survives a completed row
    SetDoneState(result);
    SetModified(true);
}

bool COperation::ToggleDone()
{
    if (InTrash())
        return false;
    for (CTransactionList* list : m_lists)
        if (!list || !list->IsComplete())
            return false;
    // State 2 becomes 1 and any other becomes 2. UpdateState leaves 1 alone while the rows are
    // complete, so the user's choice lasts through the save.
    SetDoneState(DoneState() == 2 ? 1 : 2);
    SetModified(true);
    return true;
}

// Folder, template, link, binder and the list of deleted rows are not reset here; FromInfo sets
// them itself after calling this. The lists are released, so rows must be filled in afterwards.
void COperation::Clear()
{
    m_id = 0;
    m_name.clear();
    m_tag.clear();
    m_memo.clear();
    m_docNo.clear();
    m_xStatus.clear();
    m_formId = m_autoNumId = m_stateId = 0;
    m_guid = GUID_NULL;
    m_state = 0;
    m_changes = 0;
    m_sum = COleCurrency();
    for (int i = 0; i < 3; ++i) {
        m_string[i].clear();
        m_long[i] = 0;
        m_sumN[i] = COleCurrency();
        m_dateN[i] = COleDateTime(0.0);
    }
    m_date = COleDateTime(0.0);
    m_dateText.clear();
    m_sumText.clear();
    m_stateText.clear();
    m_missing = false;
    releaseLists();
    releaseValues();
}

void COperation::ClearIds()
{
    m_id = 0;
    m_guid = GUID_NULL;
    m_stateId = 0;
    // The deleted rows belong to the document the data came from; kept here, they would be sent
    // for deletion with the save of the new one.
    m_deletedRows.clear();
    for (CTransactionList* list : m_lists)
        if (list)
            for (CTransaction* row : list->m_rows)
                if (row)
                    row->Renew();
}

// The lock, the script runner and the parameter and fact objects stay the target's own.
void COperation::CopyTo(COperation& target) const
{
    // Without this test, copying an object to itself would release its lists before they are read.
    if (&target == this)
        return;
    target.m_id = m_id;
    target.m_sum = m_sum;
    target.m_name = m_name;
    target.m_memo = m_memo;
    target.m_docNo = m_docNo;
    target.m_tag = m_tag;
    target.m_date = m_date;
    target.m_formId = m_formId;
    target.m_autoNumId = m_autoNumId;
    target.m_folderId = m_folderId;
    target.m_templateId = m_templateId;
    target.m_guid = m_guid;
    target.m_stateId = m_stateId;
    target.m_state = m_state;
    target.m_changes = m_changes;
    for (int i = 0; i < 3; ++i) {
        target.m_string[i] = m_string[i];
        target.m_long[i] = m_long[i];
        target.m_sumN[i] = m_sumN[i];
        target.m_dateN[i] = m_dateN[i];
    }
    target.m_link = m_link;
    target.m_binderId = m_binderId;
    target.m_dateText = m_dateText;
    target.m_sumText = m_sumText;
    target.m_stateText = m_stateText;
    for (int i = 0; i < 3; ++i) {
        target.m_dateNText[i] = m_dateNText[i];
        target.m_sumNText[i] = m_sumNText[i];
        target.m_longNText[i] = m_longNText[i];
    }
    target.m_xStatus = m_xStatus;
    target.m_missing = m_missing;
    target.releaseLists();
    // Null slots are copied as null, so each transaction keeps its number in the target.
    for (size_t i = 0; i < m_lists.size(); ++i)
        if (m_lists[i])
            target.GetTransList(long(i))->CopyFrom(*m_lists[i]);
        else
            target.m_lists.push_back(nullptr);
    target.m_deletedRows = m_deletedRows;
}

void COperation::UpdateDateText()
{
    m_dateText = m_date.GetStatus() == COleDateTime::valid ? extFormatDateTime(m_date) : QStringLiteral("??");
}

void COperation::UpdateDisplayTexts()
{
    UpdateDateText();
    m_idText = QString::number(m_id);
    m_sumText = extFormatSum(m_sum, false);
    m_stateText = CStateSet::GetStateCode(m_stateId);
    // A date or number of zero shows as an empty text, while a zero sum is still formatted as a
    // sum.
    for (int i = 0; i < 3; ++i) {
        const COleDateTime& date = m_dateN[i];
        m_dateNText[i] =
            date.GetStatus() == COleDateTime::valid && DATE(date) != 0 ? date.Format(u"%d/%m/%Y") : QString();
        m_sumNText[i] = extFormatSum(m_sumN[i], false);
        m_longNText[i] = m_long[i] ? QString::number(m_long[i]) : QString();
    }
}

void COperation::LoadFormInfo()
{
    CFormItemInfo item;
    m_autoNumId = m_formId != 0 && FindFormItem(m_formId, item) ? item.autonumId : 0;
}

void COperation::SetDateAll(const COleDateTime& date)
{
    if (m_date != date || m_date.GetStatus() != date.GetStatus()) {
        m_date = date;
        m_changes |= ocDate;
        UpdateDateText();
        SetModified(true);
    }
    // The rows are given the date even when the header already had it, since their own dates may
    // differ.
    for (CTransactionList* list : m_lists)
        if (list)
            list->SetDateRows(date, false);
}

COleCurrency COperation::SumByAccount(long account, bool credit)
{
    COleCurrency total;
    for (CTransactionList* list : m_lists)
        if (list)
            for (CTransaction* row : list->m_rows)
                if (row && (credit ? row->m_accCr : row->m_accDb) == account)
                    total += row->m_sum;
    return total;
}

COleCurrency COperation::SumByAccountCode(long account, bool credit)
{
    COleCurrency total;
    const QString code = NodeCode(CElementRegistry::GetAccountNode(account));
    // Every text starts with an empty one, so an empty code would match all rows that have an
    // account with a node; it gives zero instead.
    if (code.isEmpty())
        return total;
    for (CTransactionList* list : m_lists)
        if (list)
            for (CTransaction* row : list->m_rows) {
                const long id = row ? (credit ? row->m_accCr : row->m_accDb) : 0;
                // The match is by the beginning of the code: for an account with the code 60, rows
                // on 601 and 6012 count too.
                if (id && NodeCode(CElementRegistry::GetAccountNode(id)).startsWith(code))
                    total += row->m_sum;
            }
    return total;
}

CTransaction* COperation::FindRowByAccount(long account, bool credit)
{
    // A row without an account holds 0, so a search for 0 would return such a row as if it
    // matched.
    if (account == 0)
        return nullptr;
    for (CTransactionList* list : m_lists)
        if (list)
            for (CTransaction* row : list->m_rows)
                if (row && (credit ? row->m_accCr : row->m_accDb) == account)
                    return row;
    return nullptr;
}

int COperation::GetImage() const
{
    // The trash outranks the done state. Outside a binder the image is 3 in the trash, 0 when done
    // and 2 otherwise; in a binder these become 5, 1 and 4.
    const int base = InTrash() ? 3 : DoneState() == 2 ? 0 : 2;
    if (!(m_state & kOpInBinder))
        return base;
    return base == 0 ? 1 : base == 2 ? 4 : 5;
}

// ---- the gates -----------------------------------------------------------------------------------

bool COperation::PassesGates(unsigned long stateFlags) const
{
    // Of `stateFlags` just the bits 0x2 and 0x4 are looked at, and the first one the state refuses
    // is reported. The folder's right to edit is asked last, whatever the flags.
    for (const unsigned long flag : {0x2UL, 0x4UL}) { // edit, then rows
        if (!(stateFlags & flag))
            continue;
        if (!extIsStateFlagSet(m_stateId, flag)) {
            ShowStateRefusal(flag, m_stateId);
            return false;
        }
    }
    return IsFolderRightEnabled(kRightEditDocs);
}

// The right of a folder for its documents, with the access-denied message; folder 0 is the top
// of the folder tree.
static bool folderRight(long folder, unsigned long right, bool show = true)
{
    if (folder == 0) {
        if (extAclIsItemFlagSimple(etFolder, 0, ACL_COMMON_FLAGS(right)))
            return true;
        if (show)
            AccessShowMessage(IDS_ACCESS_DENIED);
        return false;
    }
    CNode* node = CElementRegistry::GetFolderNode(folder);
    // A folder for which no node is found counts as refused, and no message is shown here for it.
    return node && node->m_rights.IsEnabled(ACL_COMMON_FLAGS(right), show);
}

bool COperation::IsFolderRightEnabled(unsigned long right, bool show) const
{
    // A document without an id passes, as it is not in any folder yet; DoSave asks for the right
    // to create in the folder it will go to.
    return m_id == 0 || folderRight(m_folderId, right, show);
}

bool COperation::CheckLockDate(const COleDateTime& date, bool show)
{
    if (!isSet(date))
        return true;
    const CDBSysParams* params = extGetSysParams();
    const COleDateTime first = params ? params->StartDate : COleDateTime();
    const COleDateTime last = params ? params->EndDate : COleDateTime();
    const bool hasFirst = isSet(first), hasLast = isSet(last);
    // Both limits belong to the open period, and a limit that is not set does not bound it: with a
    // StartDate of 1 March and no EndDate, 1 March passes and 28 February is refused.
    if ((!hasFirst || date >= first) && (!hasLast || date <= last))
        return true;
    if (show)
        AfxMessageBox(CResources::LoadString(IDS_PROTECTED_PERIOD)
                          .arg(hasFirst ? extFormatDateTime(first) : QString(),
                               hasLast ? extFormatDateTime(last) : QString()),
                      MB_OK | MB_ICONERROR);
    return false;
}

void ClampDateToOpenPeriod(COleDateTime& date, COleDateTime& second)
{
    if (date.GetStatus() != COleDateTime::valid || COperation::CheckLockDate(date, false))
        return;
    const CDBSysParams* params = extGetSysParams();
    const COleDateTime first = params ? params->StartDate : COleDateTime();
    const COleDateTime last = params ? params->EndDate : COleDateTime();
    if (isSet(first))
        date = first;
    else if (isSet(last))
        date = last;
    else
        return;
    // The second date follows the moved one only while it is still zero; a date already given is
    // kept.
    if (second.m_dt == 0.0)
        second = date;
}

bool COperation::CanChangeDate() const
{
    // The loaded date is checked so that a document cannot be taken out of a closed period, the
    // present one so that none can be put into it. A new document has a loaded date of zero, which
    // passes.
    return CheckLockDate(m_loadedDate, true) && CheckLockDate(m_date, true);
}

bool COperation::MayDelete() const
{
    // The folder right, the state and the dates are asked in this order, and the first refusal
    // ends the check, so the user sees one message.
    if (!IsFolderRightEnabled(kRightDeleteDocs, true))
        return false;
    if (!extIsStateFlagSet(m_stateId, sfDelete)) {
        ShowStateRefusal(sfDelete, m_stateId);
        return false;
    }
    return CanChangeDate();
}

// ---- load ----------------------------------------------------------------------------------------

void COperation::Load()
{
    if (IsLoaded() || m_id == 0)
        return;
    CWaitCursor wait;
    struct Query : DBC_OPERATION_QUERY {
        COperation* op = nullptr;
        bool header = false;
        void OnOperation(SHORT_OPERATION_INFO& row) override
        {
            // FromInfo clears the object together with its lists, so the header has to arrive
            // before the rows; rows read earlier would be lost.
            op->FromInfo(row);
            op->UpdateDateText();
            header = true;
        }
        void OnTransaction(TRANSACTION_INFO& row) override
        {
            // The row goes to the list with its stored number, so a gap in the numbers stays a
            // null slot.
            op->GetTransList(row.ListIndex)->GetRow(row.RowIndex)->FromRecord(row);
        }
    } query;
    query.op = this;
    if (!query.LoadOne(m_id)) {
        m_state |= kOpLoadFailed; // reported by the data layer; the next access tries again
        return;
    }
    m_state = (m_state & ~kOpLoadFailed) | kOpLoaded;
    m_loadedDate = m_date;
    // The query can succeed without delivering a header; the object then counts as loaded but
    // missing, which is different from a failed load.
    m_missing = !query.header;
}

void COperation::EnsureLoaded()
{
    // Loading clears m_state, so the modified mark is taken before and put back after. If it was
    // false, this also clears marks that filling the rows may have left.
    const bool modified = IsModified();
    Load();
    SetModified(modified);
}

void COperation::FromInfo(const SHORT_OPERATION_INFO& info)
{
    // Clear must come first: it zeroes m_state, and the binder flag and done state set further
    // down would be lost.
    Clear();
    m_deletedRows.clear();
    m_id = info.ID;
    m_date = dateOf(info.Date);
    m_sum = currencyOf(info.Sum);
    m_name = info.Name.toQString();
    m_memo = info.Memo.toQString();
    m_tag = info.Tag.toQString();
    m_formId = info.FormID;
    m_templateId = info.TemplateID;
    m_docNo = info.DocNo.toQString();
    m_string[0] = info.String1.toQString();
    m_string[1] = info.String2.toQString();
    m_string[2] = info.String3.toQString();
    m_long[0] = info.Long1;
    m_long[1] = info.Long2;
    m_long[2] = info.Long3;
    m_sumN[0] = currencyOf(info.Sum1);
    m_sumN[1] = currencyOf(info.Sum2);
    m_sumN[2] = currencyOf(info.Sum3);
    m_dateN[0] = dateOf(info.Date1);
    m_dateN[1] = dateOf(info.Date2);
    m_dateN[2] = dateOf(info.Date3);
    m_link = info.Link;
    m_guid = info.GUID;
    m_stateId = info.StateID;
    m_folderId = info.FolderID;
    m_xStatus = info.XStatus.toQString();
    m_binderId = 0;
    if (info.InBinder)
        m_state |= kOpInBinder;
    // This needs m_formId, and the display texts at the end need all the fields they format, so
    // both come after the assignments.
    LoadFormInfo();
    SetDoneState(info.DoneState & 0xFF);
    UpdateDisplayTexts();
}

void COperation::FillHeader(SHORT_OPERATION_INFO& info)
{
    // The folder is not part of the header: DoSave passes it as NewFolderID for a new document and
    // moves an existing one with a separate call.
    info.ID = m_id;
    info.DoneState = short(DoneState());
    info.Date = COleVariant(m_date);
    info.Sum = COleVariant(m_sum);
    putText(info.Name, m_name);
    putText(info.Memo, m_memo);
    putText(info.Tag, m_tag);
    putText(info.DocNo, m_docNo);
    putText(info.XStatus, m_xStatus);
    putText(info.String1, m_string[0]);
    putText(info.String2, m_string[1]);
    putText(info.String3, m_string[2]);
    info.FormID = m_formId;
    info.TemplateID = m_templateId;
    info.StateID = m_stateId;
    info.Long1 = m_long[0];
    info.Long2 = m_long[1];
    info.Long3 = m_long[2];
    info.Sum1 = COleVariant(m_sumN[0]);
    info.Sum2 = COleVariant(m_sumN[1]);
    info.Sum3 = COleVariant(m_sumN[2]);
    info.Date1 = extDate2Variant(m_dateN[0]);
    info.Date2 = extDate2Variant(m_dateN[1]);
    info.Date3 = extDate2Variant(m_dateN[2]);
    info.Link = m_link;
    info.GUID = m_guid;
}

// ---- save ----------------------------------------------------------------------------------------

bool COperation::Save(long flags)
{
    for (CTransactionList* list : m_lists)
        if (list)
            list->DropUnused();
    // An unmodified document counts as saved, so a caller gets true even in read-only mode.
    if (!IsModified())
        return true;
    if (extIsReadOnly())
        return false;
    std::vector<unsigned long> inherit;
    // DoSave releases the lists and Load makes new ones, so each list's m_inherit is noted by
    // transaction number and restored at the end.
    for (CTransactionList* list : m_lists)
        inherit.push_back(list ? list->m_inherit : 0);
    UpdateState();
    // A missing date raises an error, unlike the other refusals in this method, which return
    // false.
    if (!isSet(m_date))
        ThrowAutomationError(IDS_NO_DATE);
    if (flags & 0x4) {
        CWorkArea* area = extGetWorkArea();
        // The start belongs to the period and the end does not: if GetEndOf gives 1 April, 31
        // March at 23:59 is inside and 1 April at 0:00 is outside.
        if (area && (m_date < area->m_period.GetStartOf() || m_date >= area->m_period.GetEndOf())) {
            const QString text =
                CResources::LoadString(IDS_OUTSIDE_PERIOD).arg(extFormatDateTime(m_date), area->m_period.GetBarTitle());
            if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONQUESTION, IDS_OUTSIDE_PERIOD) != IDOK)
                return false;
        }
    }
    // This has to be noted now, because DoSave gives a new document its id.
    const bool isNew = m_id == 0;
    if (!DoSave(m_folderId, flags))
        return false;
    // Load overwrites the folder with the one it reads; the folder the object had after DoSave is
    // put back.
    const long folder = m_folderId;
    Load();
    m_folderId = folder;
    BroadcastSaved(isNew);
    // The mask 0x1FE covers bits 1 to 8: these come from the noted value, while bit 0 and the bits
    // above 8 stay as loaded. A list that had no noted value is left alone.
    for (size_t i = 0; i < m_lists.size() && i < inherit.size(); ++i)
        if (m_lists[i])
            m_lists[i]->m_inherit = (m_lists[i]->m_inherit & ~0x1FEUL) | (inherit[i] & 0x1FEUL);
    return true;
}

bool SaveOperationAsCopy(COperation& op, long folder, bool useFolder)
{
    // Load does nothing for an object without an id, so the source has to be read before ClearIds.
    op.EnsureLoaded();
    const long own = op.m_folderId;
    // The rows read their analytics, currencies, parameters and taxes while they still have ids.
    op.ClearIds();
    op.m_changes = 0;
    // A copy is a new document: it is done only once someone says so.
    if (op.DoneState() == 2)
        op.SetDoneState(1);
    op.m_folderId = useFolder ? folder : own;
    op.SetModified(true);
    // DoSave is called directly, so the question about the period, the reload and the broadcast
    // that Save adds do not happen here.
    return op.DoSave(op.m_folderId, 0);
}

bool COperation::checkDates()
{
    bool ok = m_date.GetStatus() == COleDateTime::valid;
    for (CTransactionList* list : m_lists)
        if (list)
            for (CTransaction* row : list->m_rows)
                ok = ok && (!row || isSet(row->m_date));
    if (!ok)
        AfxMessageBox(IDS_ROW_WITHOUT_DATE, MB_OK | MB_ICONERROR);
    return ok;
}

bool COperation::checkPlans()
{
    for (size_t i = 0; i < m_lists.size(); ++i) {
        if (!m_lists[i])
            continue;
        for (CTransaction* row : m_lists[i]->m_rows) {
            if (!row || !row->m_accDb || !row->m_accCr)
                continue;
            // A chart the book does not know either (an account that is not there) is left to the
            // save, which names the missing account.
            const long debit = NodePlanId(CElementRegistry::GetAccountNode(row->m_accDb));
            const long credit = NodePlanId(CElementRegistry::GetAccountNode(row->m_accCr));
            if (debit && credit && debit != credit) {
                // The message counts transactions from 1, so list 0 is named as 1.
                AfxMessageBox(CResources::LoadString(IDS_PLANS_DIFFER).arg(i + 1), MB_OK);
                return false;
            }
        }
    }
    return true;
}

bool COperation::DoSave(long folder, long flags)
{
    if (extGetMyCompanyID() == 0) {
        AfxMessageBox(IDS_NO_OWN_COMPANY, MB_OK);
        return false;
    }
    if (!CanChangeDate())
        return false;
    // The rows are made before the state is worked out and the checks run, so that both see the
    // first row of a new document.
    EnsureRows();
    UpdateState();
    if (!checkDates() || !checkPlans())
        return false;
    const bool isNew = m_id == 0;
    CFormItemInfo item;
    // A folder of 0 is replaced first by the form's folder and then, for a new document, by the
    // object's own. The right to create is checked after that, on the folder finally chosen.
    if (folder == 0 && m_formId != 0 && FindFormItem(m_formId, item))
        folder = item.folderId;
    if (folder == 0 && isNew)
        folder = m_folderId;
    if (isNew && folder != 0 && !folderRight(folder, kRightCreateDocs))
        return false;
    CWaitCursor wait;
    // A document numbered by a rule is not saved without its number: a request that failed (the
    // server restarting, say) has been reported, and the save stops here, to be tried again.
    if (isNew && m_autoNumId != 0 && m_docNo.isEmpty() && !DB_Operation_Autonum(m_autoNumId, m_docNo))
        return false;
    // The script may refuse the save; it does so silently, having said why itself if it wished.
    if (m_runner && !(flags & 0x8) && m_runner->FireBeforeSave(GetIDispatch(false)))
        return false;

    OPERATION_SAVE_INFO info;
    info.NewFolderID = isNew ? folder : 0;
    info.SaveFlags = flags;
    info.ChangeFlags = long(m_changes);
    FillHeader(info);
    for (size_t i = 0; i < m_lists.size(); ++i) {
        CTransactionList* list = m_lists[i];
        if (!list)
            continue;
        const long used = list->UsedRowsAtLeastOne();
        for (long t = 0; t < used && t < list->SlotCount(); ++t) {
            CTransaction* row = list->m_rows[size_t(t)];
            if (!row || (row->m_id != 0 && !row->IsModified()))
                continue;
            // A new row with neither account nor sum holds no entry: reaching a later transaction
            // (Trans(3)) makes the ones before it, and an untouched one is not a row of the book.
            // The operation's first row stays, as every operation has one.
            if ((i > 0 || t > 0) && row->m_id == 0 && !row->m_accDb && !row->m_accCr && row->m_sum == COleCurrency())
                continue;
            TRANSACTION_INFO record;
            // A record carries the positions of its list and row, so leaving a row out does not
            // renumber the others: with row 1 skipped, row 2 is still sent as 2.
            record.ListIndex = short(i);
            record.RowIndex = short(t);
            row->ToRecord(record);
            info.Trans.push_back(std::move(record));
        }
    }
    // Deletions travel with the same save, and m_deletedRows is emptied only after it succeeded,
    // so a failed save keeps them for the next try.
    info.DeletedTrans.assign(m_deletedRows.begin(), m_deletedRows.end());
    bool stale = false;
    if (!DB_Operation_Save(info, &stale)) {
        // Reported; the object keeps its changes for the next try. A stale one no longer stands
        // for the document: opening it anew (Workarea.Operation) must give the other's change.
        if (stale) {
            // The cache's object of the id (this one or the one it was copied to) is as stale.
            if (COperation* cached = COperationHash::Find(m_id))
                cached->m_state |= kOpStale;
            m_state |= kOpStale;
        }
        return false;
    }

    // The document is stored from here on; a move or a filing in a binder that fails below does
    // not turn the result into false.
    m_changes = 0;
    if (CMainApp* app = extGetMainApp())
        app->m_currentDate = m_date;
    if (m_state & kOpFolderPending) {
        // A pending change of folder is made as a move of its own after the save, and the work
        // area's event fires only if the move worked.
        if (DB_Operation_Move({m_id}, m_folderId))
            if (CWorkArea* area = extGetWorkArea())
                area->FireOnToFolder(m_id, m_folderId);
        m_state &= ~kOpFolderPending;
    }
    m_deletedRows.clear();
    if (isNew) {
        // The save returned the new id in the record; the filing in a binder and the events below
        // need it.
        m_id = info.ID;
        if (folder != 0)
            m_folderId = folder;
        // A new document can be put into its binder only now that it has an id. Without the right,
        // or if the call fails, it stays saved but outside the binder.
        if (m_binderId != 0) {
            CNode* binder = CElementRegistry::GetBinderNode(m_binderId);
            if (binder && binder->m_rights.IsEnabled(ACL_COMMON_FLAGS(kRightFileDocs), true)
                && DB_Operation_ToBinder({m_id}, m_binderId)) {
                m_state |= kOpInBinder;
                if (CWorkArea* area = extGetWorkArea())
                    area->FireOnToBinder(m_id, m_binderId);
            }
        }
    }
    // When the after-save event fires, the lists are already released and the loaded flag is off,
    // so the next Load reads the rows as the database stored them.
    AfterSaveCleanup();
    if (m_runner && !(flags & 0x10))
        m_runner->FireEvent(teAfterSave, GetIDispatch(false));
    return true;
}

void COperation::AfterSaveCleanup()
{
    releaseLists();
    m_state &= ~kOpLoaded;
    m_deletedRows.clear();
    SetModified(false);
}

void COperation::BroadcastSaved(bool isNew)
{
    WPARAM code = DOCS_CHANGED;
    if (isNew) {
        // The cache's object for the id must show what was saved. For a new document one is
        // fetched from the cache and filled unless it is this object; for an existing document
        // just an object already cached is updated.
        COperation* cached = COperationHash::GetOperation(m_id);
        if (cached != this) {
            CopyTo(*cached);
            // CopyTo does not carry m_idText over, so the display texts are built again from the
            // copied fields.
            cached->UpdateDisplayTexts();
        }
        code = DOCS_NEW;
    } else if (COperation* cached = COperationHash::Find(m_id); cached && cached != this) {
        CopyTo(*cached);
        cached->UpdateDisplayTexts();
    }
    // The message goes out last, so a window that reacts to it finds the cached object already
    // updated.
    if (CAppData* app = extGetAppData())
        app->BroadcastMessage(WM_ZEM_DOCSCHANGED, code, m_id);
}

bool COperation::Lock(long flags)
{
    // A document without an id has nothing to name the lock by, and a lock already held is not
    // requested twice; both count as success.
    if (m_id == 0 || m_locked)
        return true;
    const QString name = QStringLiteral("op_%1").arg(m_id);
    if (const int answer = extGetIDataSource()->Lock(name); answer < 0) {
        // A failed call was reported where it failed; only a lock held by another is told here.
        if ((flags & 0x1) && answer != kLockFailed) {
            QString text = CResources::LoadString(IDS_DOC_LOCKED);
            if (const QString holder = extGetLockHolderName(name); !holder.isEmpty())
                text += QStringLiteral("\n\n") + CResources::LoadString(IDS_DOC_LOCKED_BY).arg(holder);
            AfxMessageBox(text, MB_OK, IDS_DOC_LOCKED);
        }
        return false;
    }
    m_locked = true;
    return true;
}

bool COperation::Unlock()
{
    if (!m_locked || m_id == 0)
        return true;
    // If the release fails, m_locked stays true, so a later call or the destructor tries again.
    if (extGetIDataSource()->Unlock(QStringLiteral("op_%1").arg(m_id)) < 0)
        return false;
    m_locked = false;
    return true;
}
