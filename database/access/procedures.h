#pragma once
// The procedures of access control, trees, document states, users and the user's own stores.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> accessProcedures();

// The lists of each file, gathered by accessProcedures().
std::span<const Procedure> aclProcedures();
std::span<const Procedure> treeProcedures();
std::span<const Procedure> userProcedures();
std::span<const Procedure> storeProcedures();

} // namespace zdb
