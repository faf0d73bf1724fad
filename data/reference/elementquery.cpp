/*
 * Holds the parts of the tree elements' database work that do not depend on the kind of element:
 * creating one, binding a tree level's query, and reading and judging search rows. For a search,
 * DB_ReadMainPath supplies the path that DB_LikeRowWanted tests.
 */
#include "data/reference/elementquery.h"

#include "data/session/datasource.h"
#include "data/session/hooks.h"

long DB_CreateTreeElement(const QString& call, long parent, short type, const QString& name, ::GUID guid)
{
    CDbWaitCursor wait;
    return DbReported(0L, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), call);
        cmd.SetOutputI4(1, 0);
        // The procedure takes name, type, parent and GUID, an order different from this function's
        // arguments.
        cmd.SetWStr(2, name, 512);
        cmd.SetI2(3, type);
        cmd.SetI4(4, qint32(parent));
        cmd.SetGuid(5, guid, true);
        cmd.Execute();
        return long(cmd.GetOutputI4(1));
    });
}

void DB_SetElementTreeParams(oledb::Command& cmd, const QUERY_TREE& query, bool withFilter)
{
    DB_SetTreePathParams(cmd, 1, query);
    cmd.SetI4(9, extIsAdminMode() ? 1 : 0);
    cmd.SetWStr(10, extGetIDataSource()->UserName, 40);
    cmd.SetI2(11, query.ViewMode);
    // Must agree with the call's text: marker 12 exists only for kinds whose query takes the
    // flags.
    if (withFilter)
        cmd.SetI4(12, qint32(query.Filter));
}

CTreePath DB_ReadMainPath(const oledb::Rowset& rs, int first)
{
    CTreePath path;
    // Zeros are skipped, so columns 7, 3, 0, 0 and so on give the path 7, 3.
    for (int column = first; column < first + 8; ++column)
        if (const qint32 id = rs.GetI4(column); id != 0)
            path.Add(DWORD(id));
    return path;
}

bool DB_LikeRowWanted(const QUERY_LIKE& query, const ELEMENT_HEAD& row, const CTreePath& path)
{
    if (query.Long1 != 0) {
        bool inScope = false;
        // The path starts with the element itself, so the group Long1 is in its own scope: for
        // Long1 3, the paths 3, 1 and 7, 3, 1 both pass.
        for (qsizetype i = 0; i < path.GetSize() && !inScope; ++i)
            inScope = long(path.GetAt(i)) == query.Long1;
        if (!inScope)
            return false;
    }
    const QString field = query.Short1 == 1 ? row.Tag.toQString() : row.Name.toQString();
    switch (query.Short2) {
    case 1: return field.startsWith(query.Pattern, Qt::CaseInsensitive);
    case 2: return field.compare(query.Pattern, Qt::CaseInsensitive) == 0;
    default: return true; // the book matched the text anywhere in the field
    }
}
