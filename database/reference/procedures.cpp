/*
 * Joins the five lists of procedures into one vector, built on the first call and kept, so the
 * returned span stays valid.
 */
#include "database/reference/procedures.h"

#include <vector>

namespace zdb {

std::span<const Procedure> referenceProcedures()
{
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v;
        for (auto list : {agentProcedures, accountProcedures, entityProcedures, miscProcedures, currencyProcedures})
            for (const Procedure& p : list())
                v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
