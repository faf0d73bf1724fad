// The catalogue of the database: the procedures of every area, found by name. This file stands
// above the areas and puts them together; the areas reach each other only through the registries
// of the core (registry.h, placerules.h).
#include "database/registry.h"

#include "database/gate.h"

#include "database/access/procedures.h"
#include "database/documents/placerules.h"
#include "database/documents/procedures.h"
#include "database/journal/procedures.h"
#include "database/operations/procedures.h"
#include "database/payroll/procedures.h"
#include "database/reference/placerules.h"
#include "database/reference/procedures.h"
#include "database/reports/procedures.h"
#include "database/templates/procedures.h"
#include "database/values/procedures.h"

#include <QHash>

namespace zdb {

namespace {

using Lists = std::span<const Procedure> (*)();
// Each area adds its list here.
const Lists kAreas[] = {systemProcedures,       serviceProcedures, accessProcedures,    referenceProcedures,
                        payrollProcedures,      valueProcedures,   operationProcedures, documentProcedures,
                        templateAreaProcedures, journalProcedures, reportProcedures};

const QHash<QString, const Procedure*>& table()
{
    static const QHash<QString, const Procedure*> t = [] {
        // The areas' rules that the procedures of other areas ask for go in with the procedures.
        placerules::registerReferenceRules();
        placerules::registerDocumentRules();
        placerules::registerTemplateRules();
        installNeedsCheck();
        QHash<QString, const Procedure*> h;
        for (Lists area : kAreas)
            for (const Procedure& p : area())
                h.insert(QString::fromLatin1(p.name).toLower(), &p);
        return h;
    }();
    return t;
}

} // namespace

const Procedure* findProcedure(QStringView name)
{
    return table().value(name.toString().toLower(), nullptr);
}

std::vector<const Procedure*> allProcedures()
{
    (void)table(); // with the areas' rules in place
    std::vector<const Procedure*> out;
    for (Lists area : kAreas)
        for (const Procedure& p : area())
            out.push_back(&p);
    return out;
}

} // namespace zdb
