#pragma once
// The tables of the reference data: agents so far. Each element also has its places in the
// element tree of the access area (tree_items with its kind), which is what makes the tree
// operations, paths and access lists work for it unchanged.

#include "database/connection.h"

namespace zdb {

// Builds the tables; runs inside the schema step's transaction.
void createReferenceTables(Connection& conn);

// The tables of the other groups of elements, one function per group (schema_<topic>.cpp).
void createCurrencyTables(Connection& conn);
void createAccountTables(Connection& conn);
void createEntityTables(Connection& conn);
void createMiscTables(Connection& conn);

} // namespace zdb
