#include "database/reference/procedures.h"

namespace zdb {

std::span<const Procedure> miscProcedures()
{
    return {};
}

} // namespace zdb
