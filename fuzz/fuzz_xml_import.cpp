// The reader of the payroll program's XML file of transactions on any bytes: it never crashes or
// hangs, a refused file hands no steps on, and every step it keeps is one the format allows.

#include "program/journal/xmlplan.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    const XmlImportPlan plan = ReadTransactionsPlan(buffer);
    if (!plan.ok && !plan.steps.empty())
        abort();
    if (plan.ok && plan.fault.message != 0)
        abort();
    if (!plan.ok && plan.fault.message == 0)
        abort(); // nobody stopped it: it must say why
    for (const XmlImportStep& step : plan.steps) {
        if (step.transaction < 0 || step.transaction >= kXmlImportMaxTransactions)
            abort();
        if (step.kind == XmlImportStep::Sum && step.sum.GetStatus() != COleCurrency::valid)
            abort();
    }
    return 0;
}
