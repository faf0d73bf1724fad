/*
 * Collects a search row's eight path columns into a tree path, skipping zeros.
 */
#include "data/documents/likesearch.h"

CTreePath DB_ReadRowPath(const oledb::Rowset& rs, int first)
{
    CTreePath path;
    for (int column = first; column < first + 8; ++column)
        if (const qint32 id = rs.GetI4(column); id != 0)
            path.Add(DWORD(id));
    return path;
}
