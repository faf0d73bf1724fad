#include "database/reference/schema_reference.h"

namespace zdb {

void createCurrencyTables(Connection&)
{
}

} // namespace zdb
