/*
 * Joins the template, form and finder procedure lists into one.
 */
#include "database/templates/procedures.h"

#include <vector>

namespace zdb {

std::span<const Procedure> templateAreaProcedures()
{
    // Static because the returned span points into this vector; filled once, on the first call.
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v;
        for (auto list : {templateProcedures, formProcedures, finderProcedures})
            for (const Procedure& p : list())
                v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
