#include "database/operations/procedures.h"

namespace zdb {

std::span<const Procedure> operationProcedures()
{
    return {};
}

} // namespace zdb
