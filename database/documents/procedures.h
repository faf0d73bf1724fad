#pragma once
// The procedures of the document tree: binders with the documents they hold, folders, favorites
// and attached external files.

#include "database/registry.h"

namespace zdb {

std::span<const Procedure> documentProcedures();

// The lists of each file, gathered by documentProcedures().
std::span<const Procedure> binderProcedures();
std::span<const Procedure> folderProcedures();
std::span<const Procedure> favoriteProcedures();
std::span<const Procedure> externalProcedures();

} // namespace zdb
