#include "data/reference/enums.h"

#include "data/session/executors.h"
#include "data/session/rowquery.h"

bool ENUM_INFO::DB_UpdateName()
{
    return DB_RunSave(QStringLiteral("{? = call bp_enumname_update} ?, ?, ?"), ID, [&](oledb::Command& cmd) {
        cmd.SetI4(2, qint32(ID));
        cmd.SetWStr(3, Name, 102);
        cmd.SetWStr(4, Tag, 102, true);
    });
}

bool ENUM_INFO::DB_UpdateValue()
{
    return DB_RunSave(QStringLiteral("{? = call bp_enum_update} ?, ?, ?, ?"), ID, [&](oledb::Command& cmd) {
        cmd.SetI4(2, qint32(ID));
        cmd.SetI4(3, qint32(EnumID));
        cmd.SetWStr(4, Name, 102);
        cmd.SetWStr(5, Tag, 102, true);
    });
}

bool ENUM_INFO::DB_DeleteName(long id)
{
    return DB_ExecProcId(u"{call bp_enumname_delete} ?", id);
}

bool ENUM_INFO::DB_DeleteValue(long id)
{
    return DB_ExecProcId(u"{call bp_enum_delete} ?", id);
}

bool DBC_ENUMS::QueryNames()
{
    ENUM_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_enum_names}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row = ENUM_INFO();
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Name);
            rs.GetWStr(3, row.Tag);
            row.HasValues = rs.GetI4(4) != 0;
            OnRow(row);
        });
}

bool DBC_ENUMS::QueryValue(long enumId)
{
    ENUM_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_enum_values} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(enumId)); },
        [&](const oledb::Rowset& rs) {
            row = ENUM_INFO();
            row.EnumID = enumId;
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Name);
            rs.GetWStr(3, row.Tag);
            OnRow(row);
        });
}
