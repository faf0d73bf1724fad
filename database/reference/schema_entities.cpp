#include "database/reference/schema_reference.h"

namespace zdb {

void createEntityTables(Connection&)
{
}

} // namespace zdb
