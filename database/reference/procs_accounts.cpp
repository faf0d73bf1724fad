#include "database/reference/procedures.h"

namespace zdb {

std::span<const Procedure> accountProcedures()
{
    return {};
}

} // namespace zdb
