#include "database/reference/procedures.h"

namespace zdb {

std::span<const Procedure> entityProcedures()
{
    return {};
}

} // namespace zdb
