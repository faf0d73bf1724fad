// The operation's template invokers: objects that fire a template's script on this operation.
// They are made by the template area through its hook, since that area stands above this one.
#include "program/operations/operation.h"

#include "base/foundation/optionalargs.h"
#include "program/operations/templatescript.h"
#include "program/shell/automationerrors.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

CTemplateHooks& extTemplateHooks()
{
    static CTemplateHooks hooks;
    return hooks;
}

namespace {

IDispatch* makeInvoker(long templateId, COperation* parent)
{
    const auto& make = extTemplateHooks().makeInvoker;
    if (!make)
        ThrowUnavailable(QStringLiteral("Operation.TemplateInvoker"));
    return make(templateId, parent);
}

} // namespace

IDispatch* COperation::GetTemplateInvoker2()
{
    // Without a template the invoker still exists, but fires nothing.
    return makeInvoker(m_templateId, m_templateId ? this : nullptr);
}

IDispatch* COperation::GetTemplateInvoker(const COleVariant& id)
{
    const long templateId = iCheckOptionalLong(id, m_templateId);
    return templateId ? makeInvoker(templateId, this) : nullptr;
}

bool COperation::BrowseTemplate(const COleVariant& flagsArg)
{
    const long flags = iCheckOptionalLong(flagsArg, 3);
    // Picking among the templates of the operation's form needs its own dialog, which this
    // version lacks; the element selector serves the plain choice.
    const auto& select = extShellObjectFactories().selectElement;
    if ((flags & 0x2) || !select)
        ThrowUnavailable(QStringLiteral("Operation.BrowseTemplate"));
    SELECTOR_PARAMS request;
    request.SelectedID = m_templateId;
    if (!select(request, etTemplate) || request.SelectedID == m_templateId)
        return false;
    PutTemplateID(request.SelectedID);
    if (flags & 0x1) {
        IDispatch* invoker = makeInvoker(m_templateId, this);
        // The invoker's members FireOnRecalc (3), FireOnApply (4) and FireOnEdit (5).
        const auto call = [invoker](DISPID id) {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            invoker->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
        };
        if ((flags & 0x4) || m_id == 0)
            call(4);
        call(5);
        call(3);
        invoker->Release();
    }
    return true;
}
