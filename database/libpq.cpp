#include "database/libpq.h"

namespace zdb {

Libpq resolveLibpq(OnDemandLibrary& library)
{
    Libpq table;
    ZDB_LIBPQ_FUNCTIONS(ZDB_ONDEMAND_RESOLVE)
    return table;
}

const Libpq& libpq()
{
    // Loaded once per process, like a library linked into it; a missing library throws again at
    // each connection, since the static is only set when its initialisation completes.
    static OnDemandLibrary library({"libpq.so.5"});
    static const Libpq table = resolveLibpq(library);
    return table;
}

} // namespace zdb
