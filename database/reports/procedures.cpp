/*
 * Joins the separate report procedure lists into one table and finds data set procedures by name,
 * ignoring case.
 */
#include "database/reports/procedures.h"

#include <vector>

namespace zdb {

std::span<const Procedure> reportProcedures()
{
    // Filled once, on the first call, and static so that the returned span stays valid afterwards.
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v;
        for (auto list : {reportDefinitionProcedures, reportDataProcedures, reportLedgerProcedures,
                          reportWizardProcedures, reportListProcedures})
            for (const Procedure& p : list())
                v.push_back(p);
        return v;
    }();
    return all;
}

const Procedure* findReportDataProcedure(QStringView name)
{
    // The definition list is left out on purpose: bp_report_delete, for example, gives null here.
    for (auto list : {reportDataProcedures, reportLedgerProcedures, reportWizardProcedures, reportListProcedures})
        for (const Procedure& p : list())
            if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
                return &p;
    return nullptr;
}

} // namespace zdb
