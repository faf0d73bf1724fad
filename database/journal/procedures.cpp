/*
 * Copies the journal's four procedure lists into one table, in order.
 */
#include "database/journal/procedures.h"

#include <vector>

namespace zdb {

std::span<const Procedure> journalProcedures()
{
    // Static, as the returned span only points into it; filled on the first call.
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v;
        for (auto list : {journalQueryProcedures, journalDocumentProcedures, docFindProcedures, taxProcedures})
            for (const Procedure& p : list())
                v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
