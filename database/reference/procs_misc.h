#pragma once
// The procedure lists of the misc group's files, gathered by miscProcedures().

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> miscElementProcedures();
std::span<const Procedure> miscAttributeProcedures();
std::span<const Procedure> normProcedures();

} // namespace zdb
