/*
 * Clears the field before reading, so no earlier value survives.
 */
#include "data/reference/rowquery.h"

void DB_ReadVariant(const oledb::Rowset& rs, int column, COleVariant& into)
{
    into.Clear();
    rs.GetVariant(column, &into);
}
