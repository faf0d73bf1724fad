// The operation's template invokers: objects that fire a template's script on this operation.
// They are made by the template area through its hook, since that area stands above this one.
#include "program/operations/operation.h"
#include "program/operations/transaction.h"

#include "base/foundation/optionalargs.h"
#include "platform/core/context.h"
#include "program/operations/templatescript.h"
#include "program/shell/automationerrors.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"

CTemplateHooks& extTemplateHooks()
{
    return zemState<CTemplateHooks>();
}

namespace templateinvoke {

enum : UINT {
    IDS_TRANS_SUM_FORMULA = 29007,
    IDS_TRANS_QTY_FORMULA = 29008,
    IDS_OP_SUM_FORMULA = 29013,
};

// The script that may evaluate formulas for this operation; 29006 outside a template handler.
CTemplateScript& formulaScript(COperation* op)
{
    if (!op || !op->m_runner || !op->m_runner->HasEngine())
        ThrowAutomationError(IDS_TEMPLATE_ONLY);
    return *op->m_runner;
}

// The value of a formula for the operation sum (line < 0) or a line of a list; the error's id
// when it cannot be translated, evaluated or taken as money.
bool evalFormula(CTemplateScript& script, const QString& formula, long line, COleCurrency& value)
{
    const auto& expand = extTemplateHooks().expandFormula;
    QString expression;
    if (!expand || !expand(formula.mid(1).toUpper(), line, expression))
        return false;
    COleVariant result;
    if (!script.Evaluate(expression, result))
        return false;
    COleVariant money;
    if (FAILED(VariantChangeType(&money, &result, 0, VT_CY)))
        return false;
    value = COleCurrency(money.cyVal);
    return true;
}

bool isFormula(const QString& formula)
{
    return formula.startsWith(QLatin1Char('='));
}

IDispatch* makeInvoker(long templateId, COperation* parent)
{
    const auto& make = extTemplateHooks().makeInvoker;
    if (!make)
        ThrowUnavailable(QStringLiteral("Operation.TemplateInvoker"));
    return make(templateId, parent);
}

} // namespace templateinvoke

void COperation::CalcSum(const QString& formula)
{
    CTemplateScript& script = templateinvoke::formulaScript(this);
    if (!templateinvoke::isFormula(formula))
        return;
    COleCurrency sum;
    if (!templateinvoke::evalFormula(script, formula, -1, sum))
        ThrowAutomationError(templateinvoke::IDS_OP_SUM_FORMULA);
    PutSum(sum);
}

// A formula that cannot be evaluated stops the walk with the list's error: the rows already
// computed keep their values, and no row is given 0 for a value that was never computed.
void CTransactionList::CalcSum(const QString& formula)
{
    CTemplateScript& script = templateinvoke::formulaScript(m_op);
    if (!templateinvoke::isFormula(formula))
        return;
    const long rows = UsedRowsAtLeastOne();
    for (long r = 0; r < rows; ++r) {
        COleCurrency sum;
        if (!templateinvoke::evalFormula(script, formula, r, sum))
            ThrowAutomationError(templateinvoke::IDS_TRANS_SUM_FORMULA);
        GetRow(r)->SetSumValue(sum);
    }
}

void CTransactionList::CalcQty(const QString& formula)
{
    CTemplateScript& script = templateinvoke::formulaScript(m_op);
    if (!templateinvoke::isFormula(formula))
        return;
    const long rows = SlotCount();
    for (long r = 0; r < rows; ++r) {
        COleCurrency qty;
        if (!templateinvoke::evalFormula(script, formula, r, qty))
            ThrowAutomationError(templateinvoke::IDS_TRANS_QTY_FORMULA);
        GetRow(r)->SetQtyValue(qty);
    }
}

IDispatch* COperation::GetTemplateInvoker2()
{
    // Without a template the invoker still exists, but fires nothing.
    return templateinvoke::makeInvoker(m_templateId, m_templateId ? this : nullptr);
}

IDispatch* COperation::GetTemplateInvoker(const COleVariant& id)
{
    const long templateId = iCheckOptionalLong(id, m_templateId);
    return templateId ? templateinvoke::makeInvoker(templateId, this) : nullptr;
}

bool COperation::BrowseTemplate(const COleVariant& flagsArg)
{
    const long flags = iCheckOptionalLong(flagsArg, 3);
    long chosen = m_templateId;
    if (flags & 0x2) {
        const auto& select = extTemplateHooks().selectFormTemplate;
        if (!select)
            ThrowUnavailable(QStringLiteral("Operation.BrowseTemplate"));
        if (!select(chosen, m_formId))
            return false;
    } else {
        const auto& select = extAreaHook(&CDocumentFactories::selectElement);
        if (!select)
            ThrowUnavailable(QStringLiteral("Operation.BrowseTemplate"));
        SELECTOR_PARAMS request;
        request.SelectedID = m_templateId;
        if (!select(request, etTemplate))
            return false;
        chosen = request.SelectedID;
    }
    if (chosen == m_templateId)
        return false;
    PutTemplateID(chosen);
    if (flags & 0x1) {
        IDispatch* invoker = templateinvoke::makeInvoker(m_templateId, this);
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
