/*
 * Fires template events at an operation through a script runner the invoker owns. Each Fire method
 * passes its event to fire, which gets the runner from EnsureRunner, lends it to the operation for
 * the call and then puts the operation's former runner back. The runner and the parent are both
 * counted references held by the invoker. RegisterTemplateInvoker hands the factory to the
 * operations' hooks.
 */
#include "program/templates/templateinvoker.h"

#include "platform/com/dispatchmap.h"
#include "platform/ui/resources.h"
#include "program/operations/operation.h"
#include "program/operations/templatescript.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/templates/templaterunner.h"

namespace {

enum : UINT { IDS_INVOKER_DOC = 49426 }; // the object's description in the type information

} // namespace

CTemplateInvoker::CTemplateInvoker(long templateId) : m_nTemplateID(templateId)
{
    EnableAutomation();
}

// The runner is closed while the operation is still held; SetParent(nullptr) then gives up the
// operation's reference.
CTemplateInvoker::~CTemplateInvoker()
{
    closeRunner();
    SetParent(nullptr);
}

void CTemplateInvoker::SetParent(COperation* operation)
{
    // The new reference is taken before the old one is released, so that setting the same
    // operation again can't drop its count to zero in between.
    if (operation)
        operation->ExternalAddRef();
    if (m_pOperation)
        m_pOperation->ExternalRelease();
    m_pOperation = operation;
}

void CTemplateInvoker::closeRunner()
{
    if (!m_pRunner)
        return;
    // Close comes before the release, and the pointer is cleared so that EnsureRunner can start
    // afresh.
    m_pRunner->Close();
    m_pRunner->ExternalRelease();
    m_pRunner = nullptr;
}

bool CTemplateInvoker::EnsureRunner()
{
    if (m_pRunner)
        return true;
    if (m_nTemplateID == 0)
        return false;
    m_pRunner = new CTemplateRunner;
    // Load, Init and StartScript build on each other and stop at the first failure. closeRunner
    // then drops the half-started runner, so a runner that is kept has always started.
    if (m_pRunner->LoadTemplateScript(m_nTemplateID) && SUCCEEDED(m_pRunner->Init())
        && SUCCEEDED(m_pRunner->StartScript(m_pRunner->m_strScript)))
        return true;
    closeRunner();
    return false;
}

void CTemplateInvoker::fire(DISPID event, VARIANT* cancel)
{
    if (!m_pOperation || !EnsureRunner())
        return;
    // Held for the call: a handler may let the last script reference to this invoker go.
    CTemplateRunner* runner = m_pRunner;
    COperation* operation = m_pOperation;
    runner->ExternalAddRef();
    operation->ExternalAddRef();
    // The operation may already have a runner of its own, which must be back in place once the
    // event is over.
    CTemplateScript* saved = operation->m_runner;
    operation->m_runner = runner;
    runner->m_pOperation = operation;
    // Runs on every way out, an exception included. It works on copies of the pointers and not on
    // the invoker's members, because the invoker may be gone by then. The pointers are put back
    // before the references that keep both objects alive are released.
    struct Restore {
        CTemplateRunner* runner;
        COperation* operation;
        CTemplateScript* saved;
        ~Restore()
        {
            operation->m_runner = saved;
            runner->m_pOperation = nullptr;
            operation->ExternalRelease();
            runner->ExternalRelease();
        }
    } restore{runner, operation, saved};
    // Passed without a reference of its own, so it needs no clearing; the operation is held by the
    // reference taken above.
    VARIANT op;
    op.vt = VT_DISPATCH;
    op.pdispVal = operation->GetIDispatch(false);
    if (cancel)
        runner->FireEventV(event, {op, DispRef(cancel)});
    else
        runner->FireEventV(event, {op});
}

IDispatch* CTemplateInvoker::GetParent()
{
    // Unlike the argument in fire, a returned interface carries a reference for the caller.
    // Without a parent the result is null.
    return m_pOperation ? m_pOperation->GetIDispatch(true) : nullptr;
}

IDispatch* CTemplateInvoker::GetTemplate()
{
    return CElementRegistry::GetTemplateDisp(m_nTemplateID);
}

void CTemplateInvoker::FireOnRecalc()
{
    fire(teOnRecalc);
}
void CTemplateInvoker::FireOnApply()
{
    fire(teOnApply);
}
void CTemplateInvoker::FireOnEdit()
{
    fire(teOnEdit);
}
void CTemplateInvoker::FireAfterSave()
{
    fire(teAfterSave);
}

void CTemplateInvoker::FireBeforeSave(VARIANT* cancel)
{
    // The caller's own variable goes to the handler, so that its answer reaches the caller.
    VARIANT* target = cancel && cancel->vt == (VT_BYREF | VT_VARIANT) ? cancel->pvarVal : cancel;
    // Stands in when the caller gave no variable, so the handler still gets its second argument;
    // the answer is then lost with it.
    COleVariant local;
    fire(teBeforeSave, target ? target : &local);
}

void CTemplateInvoker::FireAll()
{
    // One start for the three events: a script that cannot start is reported once.
    if (!m_pOperation || !EnsureRunner())
        return;
    // Only an operation whose id is still 0 gets OnApply, and gets it first, so that editing and
    // recalculation see the applied values.
    if (m_pOperation->m_id == 0)
        FireOnApply();
    FireOnEdit();
    FireOnRecalc();
}

const DispatchMap& CTemplateInvoker::dispatchMap()
{
    // Built once, on first use. The numbers are dispatch ids, by which callers may have bound, so
    // existing ones must keep their values.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("ITemplateInvoker"), IID_ITemplateInvoker);
        m.setDocumentation(CResources::LoadString(IDS_INVOKER_DOC));
        using T = CTemplateInvoker;
        DispatchMapBuilder<T>(m)
            .readOnly(u"Parent", 1, &T::GetParent)
            .readOnly(u"Template", 2, &T::GetTemplate)
            .method(u"FireOnRecalc", 3, &T::FireOnRecalc)
            .method(u"FireOnApply", 4, &T::FireOnApply)
            .method(u"FireOnEdit", 5, &T::FireOnEdit)
            .method(u"FireAll", 6, &T::FireAll)
            .method(u"FireAfterSave", 7, &T::FireAfterSave)
            .method(u"FireBeforeSave", 8, &T::FireBeforeSave, {u"Cancel"});
        return m;
    }();
    return map;
}

void RegisterTemplateInvoker()
{
    // A repeated call changes nothing.
    if (!FirstRegistration(&RegisterTemplateInvoker))
        return;
    extTemplateHooks().makeInvoker = [](long templateId, COperation* parent) -> IDispatch* {
        auto* invoker = new CTemplateInvoker(templateId);
        invoker->SetParent(parent);
        return invoker->GetIDispatch(false); // the creation's reference goes to the caller
    };
}
