#include "database/reference/schema_reference.h"

namespace zdb {

void createMiscTables(Connection&)
{
}

} // namespace zdb
