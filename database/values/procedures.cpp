/*
 * Joins the fact and price procedure lists into one, facts first, on the first call.
 */
#include "database/values/procedures.h"

#include <vector>

namespace zdb {

std::span<const Procedure> valueProcedures()
{
    // Static, since the returned span points into this vector.
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v;
        for (auto list : {factProcedures, priceProcedures})
            for (const Procedure& p : list())
                v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
