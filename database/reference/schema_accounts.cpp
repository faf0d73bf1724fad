#include "database/reference/schema_reference.h"

namespace zdb {

void createAccountTables(Connection&)
{
}

} // namespace zdb
