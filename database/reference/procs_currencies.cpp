#include "database/reference/procedures.h"

namespace zdb {

std::span<const Procedure> currencyProcedures()
{
    return {};
}

} // namespace zdb
