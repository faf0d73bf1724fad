#pragma once
// The procedure lists of the currencies, banks, series and recipes files, gathered by
// currencyProcedures.

#include "database/reference/elementargs.h"

namespace zdb {

std::span<const Procedure> rateProcedures();
std::span<const Procedure> bankProcedures();
std::span<const Procedure> seriesProcedures();
std::span<const Procedure> recipeProcedures();

} // namespace zdb
