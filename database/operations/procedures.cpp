/*
 * Gathers the procedure lists of operations into one table, built on the first call and then kept,
 * because the returned span points into it.
 */
#include "database/operations/procedures.h"

#include <vector>

namespace zdb {

std::span<const Procedure> operationProcedures()
{
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v;
        for (auto list : {operationSaveProcedures, operationLoadProcedures, operationTrashProcedures, autonumProcedures,
                          operationCardProcedures})
            for (const Procedure& p : list())
                v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
