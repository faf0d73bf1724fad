/*
 * Joins four procedure tables into one vector, built on the first call and kept until exit, so the
 * returned span stays valid.
 */
#include "database/access/procedures.h"

#include <vector>

namespace zdb {

std::span<const Procedure> accessProcedures()
{
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v;
        for (auto list : {aclProcedures, treeProcedures, userProcedures, storeProcedures})
            for (const Procedure& p : list())
                v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
