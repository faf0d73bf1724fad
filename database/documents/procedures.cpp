/*
 * Joins the four procedure lists into one static vector on the first call; later calls return a
 * span over the same unchanged vector.
 */
#include "database/documents/procedures.h"

#include <vector>

namespace zdb {

std::span<const Procedure> documentProcedures()
{
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v;
        for (auto list : {binderProcedures, folderProcedures, favoriteProcedures, externalProcedures})
            for (const Procedure& p : list())
                v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
