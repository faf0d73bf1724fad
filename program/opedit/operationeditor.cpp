/*
 * Runs the operation sheet on a private working copy and decides what becomes of that copy
 * afterwards. EditOperationProperties first settles rights, read-only state and the lock, then
 * fills the copy, starts the template's script and gives the sheet a save callback that stores the
 * copy, reloads it and only then refreshes the cached operation. ShowOperationSheet has no save
 * callback and copies the result into the caller's operation after OK. Both call ComputeChangeMask
 * while the original still holds the old values, because after the copy back there would be no
 * difference left to find.
 */
#include "program/opedit/operationeditor.h"

#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "data/access/rights.h"
#include "data/operations/records.h"
#include "data/session/sysparams.h"
#include "platform/ui/modal.h"
#include "program/opedit/opeditids.h"
#include "program/opedit/operationsheet.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/states.h"
#include "program/operations/transaction.h"
#include "program/shell/ids.h"
#include "program/shell/mainapp.h"
#include "program/shell/workarea.h"
#include "program/templates/templaterunner.h"

namespace {

enum : unsigned long { kRightViewDocs = 0x20, kRightChangeDocs = 0x800 };

// A valid status is not enough: a date whose value is 0.0 counts as not set.
bool isSet(const COleDateTime& d)
{
    return d.GetStatus() == COleDateTime::valid && d.m_dt != 0.0;
}

// The working copy and the template script that runs on it, for the life of one sheet.
class WorkingCopy {
public:
    // Without a script, as for a read-only sheet, there is no runner: StartScript then reports
    // success and Fire does nothing. With one, the copy and the runner point at each other.
    explicit WorkingCopy(bool withScript) : m_copy(new COperation)
    {
        if (withScript) {
            m_runner = new CTemplateRunner;
            m_runner->m_pOperation = m_copy;
            m_copy->m_runner = m_runner;
        }
    }
    // Cuts the mutual links before releasing anything. The copy forgets the runner first, the
    // runner is closed while it still has its operation, and the copy is released last.
    ~WorkingCopy()
    {
        m_copy->m_runner = nullptr;
        if (m_runner) {
            m_runner->Close();
            m_runner->m_pOperation = nullptr;
            m_runner->ExternalRelease();
        }
        m_copy->ExternalRelease();
    }
    // Both pointers are released in the destructor, so a second holder of them would release them
    // twice.
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    COperation* op() const { return m_copy; }
    CTemplateRunner* runner() const { return m_runner; }

    // Loads and starts the template's script; false when there is one that cannot start.
    bool StartScript(long templateId)
    {
        // No runner, no template, or nothing loaded for the template all count as success. Only a
        // failing Init or StartScript gives false.
        if (!m_runner || !templateId || !m_runner->LoadTemplateScript(templateId))
            return true;
        return SUCCEEDED(m_runner->Init()) && SUCCEEDED(m_runner->StartScript(m_runner->m_strScript));
    }
    // Callers need not check for a running script: until it has started, the event is dropped.
    void Fire(TemplateEvent event)
    {
        if (m_runner && m_runner->IsStarted())
            m_runner->FireEvent(event, m_copy->GetIDispatch(false));
    }

private:
    COperation* m_copy;
    CTemplateRunner* m_runner = nullptr;
};

// Both the date the operation was loaded with and its present date must pass, so changing the date
// alone does not make a locked document editable.
bool inOpenPeriod(const COperation& op)
{
    return COperation::CheckLockDate(op.m_loadedDate, false) && COperation::CheckLockDate(op.m_date, false);
}

} // namespace

// Each differing field sets its own bit, and equal headers give 0. A copy that differs in form and
// template alone gives 0x80 | 0x40 = 0xC0.
unsigned long ComputeChangeMask(const COperation& copy, const COperation& original)
{
    unsigned long mask = 0;
    if (copy.m_name != original.m_name)
        mask |= ocName;
    if (copy.m_tag != original.m_tag)
        mask |= ocTag;
    if (copy.m_memo != original.m_memo)
        mask |= ocMemo;
    // The status is compared apart from the value, so a date that only turns from valid to not
    // valid is noticed too.
    if (copy.m_date != original.m_date || copy.m_date.GetStatus() != original.m_date.GetStatus())
        mask |= ocDate;
    if (copy.m_docNo != original.m_docNo)
        mask |= ocDocNo;
    if (copy.m_sum != original.m_sum)
        mask |= ocSum;
    if (copy.m_formId != original.m_formId)
        mask |= 0x80;
    if (copy.m_templateId != original.m_templateId)
        mask |= 0x40;
    if (copy.m_xStatus != original.m_xStatus)
        mask |= ocXStatus;
    return mask;
}

bool EditOperationProperties(long id, long folder, long templateId, bool readOnly)
{
    readOnly = readOnly || extIsReadOnly();
    CWorkArea* area = extGetWorkArea();
    if (area) {
        // Showing the document can be refused outright through lock or only limited through
        // scriptReadOnly. Both start false, so a flag left untouched changes nothing.
        bool scriptReadOnly = false, lock = false;
        area->FireOnShowTrans(id, false, scriptReadOnly, lock);
        if (lock)
            return false;
        readOnly = readOnly || scriptReadOnly;
    }

    COperation* cached = nullptr;
    if (id != 0) {
        cached = COperationHash::GetLoadedOperation(id);
        // A document list fills the cached header alone: the sheet edits the whole document, and
        // a copy without its rows would save an empty row and the template's sum over it.
        cached->EnsureLoaded();
        if (cached->m_missing || !cached->IsFolderRightEnabled(kRightViewDocs))
            return false;
        // One failed test is enough to make the sheet read-only, and a read-only request from the
        // caller is never lifted here.
        readOnly = readOnly || !cached->IsFolderRightEnabled(kRightChangeDocs, false) || !inOpenPeriod(*cached)
                   || !extIsStateFlagSet(cached->m_stateId, sfEdit);
    }
    // While the sheet is open nobody else edits the document; held by another, it opens read-only.
    bool locked = false;
    if (cached && !readOnly && !cached->m_locked) {
        locked = cached->Lock(0x1);
        readOnly = !locked;
    }
    // Declared before the working copy and the sheet, so it is destroyed after them. The lock is
    // given back on every way out, but only if this call took it.
    struct Unlock {
        COperation* op;
        bool held;
        ~Unlock()
        {
            if (held)
                op->Unlock();
        }
    } unlock{cached, locked};

    WorkingCopy work(!readOnly);
    COperation* copy = work.op();
    if (cached) {
        cached->CopyTo(*copy);
        copy->m_loadedDate = cached->m_loadedDate;
        copy->m_state |= kOpLoaded;
        copy->UpdateDisplayTexts();
        // If the script cannot start, the sheet still opens, just without these events.
        if (!readOnly && work.StartScript(copy->m_templateId)) {
            work.Fire(teOnEdit);
            work.Fire(teOnRecalc);
        }
    } else {
        CMainApp* app = extGetMainApp();
        copy->m_date = app && isSet(app->m_currentDate) ? app->m_currentDate : COleDateTime::GetCurrentTime();
        // Drops the time of day: a value of 45000.75 becomes 45000.0, midnight of the same day.
        copy->m_date = COleDateTime(double(long(copy->m_date.m_dt)));
        COleDateTime second;
        ClampDateToOpenPeriod(copy->m_date, second);
        // The first row takes the date only now, because the clamp above may have moved it.
        copy->GetTransList(0)->GetRow(0)->m_date = copy->m_date;
        copy->m_folderId = folder;
        copy->m_templateId = templateId;
        copy->UpdateDisplayTexts();
        if (!readOnly && work.StartScript(templateId)) {
            work.Fire(teOnApply);
            work.Fire(teOnEdit);
            work.Fire(teOnRecalc);
        }
    }

    COperationPS sheet(copy, readOnly, false);
    // A read-only sheet gets no callback, and CommitFrom then lets OK through without saving.
    if (!readOnly)
        sheet.m_save = [&] {
            if (!copy->IsModified())
                return true;
            copy->UpdateDisplayTexts();
            // Remembered before the save, since a new operation has its id afterwards and could no
            // longer be told from an existing one.
            const bool isNew = copy->m_id == 0;
            if (!isNew)
                copy->m_changes |= ComputeChangeMask(*copy, *cached);
            if (!copy->DoSave(isNew ? folder : copy->m_folderId, 0)) {
                AfxMessageBox(IDS_EDIT_SAVE_FAILED, MB_OK | MB_ICONERROR);
                return false;
            }
            // The cache takes the document as the book now holds it.
            const long folderId = copy->m_folderId;
            // The folder is put back after the reload, so the copy keeps the one it had when the
            // save ended.
            copy->Load();
            copy->m_folderId = folderId;
            COperation* target = isNew ? COperationHash::GetOperation(copy->m_id) : cached;
            copy->CopyTo(*target);
            target->m_loadedDate = copy->m_loadedDate;
            target->UpdateDisplayTexts();
            if (CAppData* app = extGetAppData())
                app->BroadcastMessage(WM_ZEM_DOCSCHANGED, isNew ? DOCS_NEW : DOCS_CHANGED, copy->m_id);
            return true;
        };
    return sheet.DoModal() == IDOK;
}

// Takes no lock and stores nothing itself. The result is true only after OK with a modified copy,
// so confirming an untouched sheet gives false, like cancelling.
bool ShowOperationSheet(COperation* op, bool transFirst, bool readOnly)
{
    if (!op->IsFolderRightEnabled(kRightViewDocs))
        return false;
    op->EnsureLoaded();
    readOnly = readOnly || !inOpenPeriod(*op) || extIsReadOnly() || !op->IsFolderRightEnabled(kRightChangeDocs, false);
    WorkingCopy work(!readOnly);
    COperation* copy = work.op();
    op->CopyTo(*copy);
    copy->m_loadedDate = op->m_loadedDate;
    if (!readOnly && !work.StartScript(copy->m_templateId))
        AfxMessageBox(IDS_TEMPLATE_NOT_STARTED, MB_OK | MB_ICONWARNING);
    COperationPS sheet(copy, readOnly, transFirst);
    if (sheet.DoModal() != IDOK || !copy->IsModified())
        return false;
    copy->m_changes |= ComputeChangeMask(*copy, *op);
    copy->UpdateDisplayTexts();
    if (!readOnly) {
        // The operation keeps its own runner across the copy. The working copy's runner is
        // released when this function returns and must not stay behind in op.
        CTemplateScript* runner = op->m_runner;
        copy->CopyTo(*op);
        op->m_runner = runner;
    }
    return true;
}
