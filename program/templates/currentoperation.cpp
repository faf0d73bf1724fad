#include "program/templates/currentoperation.h"

#include "base/foundation/elementtype.h"
#include "dialogs/formparams.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/transaction.h"
#include "program/shell/mainapp.h"
#include "program/shell/currentoperation.h"
#include "program/shell/node.h"
#include "program/templates/templaterunner.h"

namespace {

// Runs the template's OnApply on the new operation with a runner of its own, which goes when the
// event has run; a template without a script, or one that fails to start, leaves the operation
// as it is (the script error has been shown).
void applyTemplate(COperation* op, long templateId)
{
    auto* runner = new CTemplateRunner;
    runner->m_pOperation = op;
    op->m_runner = runner;
    if (runner->LoadTemplateScript(templateId) && SUCCEEDED(runner->Init())
        && (runner->m_strScript.isEmpty() || SUCCEEDED(runner->StartScript(runner->m_strScript))))
        runner->FireOnApply(op->GetIDispatch(false));
    op->m_runner = nullptr;
    runner->m_pOperation = nullptr;
    runner->Close();
    runner->ExternalRelease();
}

} // namespace

IDispatch* MakeCurrentOperation(const FORM_PARAMS_INFO& request)
{
    auto* op = new COperation; // the creation's reference goes to the caller
    if (request.DocumentID) {
        if (COperation* cached = COperationHash::Find(request.DocumentID))
            cached->CopyTo(*op);
        op->m_id = request.DocumentID;
        op->Load();
        if (op->m_missing || !op->IsLoaded()) {
            op->ExternalRelease();
            return nullptr;
        }
        return op->GetIDispatch(false);
    }
    CMainApp* app = extGetMainApp();
    if (app && app->m_currentDate.GetStatus() == COleDateTime::valid)
        op->m_date = COleDateTime(double(long(app->m_currentDate.m_dt)));
    COleDateTime second;
    ClampDateToOpenPeriod(op->m_date, second);
    op->m_folderId = request.FolderID;
    op->m_templateId = request.TemplateID;
    op->m_formId = request.FormItemID;
    // A dialog run for a binder files the new operation there when it is saved.
    if (request.ElemType == etBinder)
        if (CNode* binder = CElementRegistry::GetBinderNode(request.ElemRef); binder && binder->m_type != 0)
            op->m_binderId = request.ElemRef;
    op->LoadFormInfo();
    op->GetTransList(0)->GetRow(0)->m_date = op->m_date;
    op->UpdateDisplayTexts();
    if (request.TemplateID)
        applyTemplate(op, request.TemplateID);
    return op->GetIDispatch(false);
}

void RegisterCurrentOperation()
{
    extCurrentOperationMaker() = MakeCurrentOperation;
}
