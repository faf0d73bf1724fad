/*
 * Stores, deletes and lists enumerations and their values through stored procedures. Both kinds
 * share one record type, so the method called, not the record, decides which kind is written.
 * Listing reuses one record per query and hands each row to OnRow.
 */
#include "data/reference/enums.h"

#include "data/session/executors.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "database/reference/records.h"

namespace {

DB_RECORD_READER(readEnumName, ENUM_INFO, ZDB_ENUM_NAME_RECORD)
DB_RECORD_BINDER(bindEnumName, ENUM_INFO, ZDB_ENUM_NAME_RECORD)
DB_RECORD_READER(readEnumValue, ENUM_INFO, ZDB_ENUM_VALUE_RECORD)
DB_RECORD_BINDER(bindEnumValue, ENUM_INFO, ZDB_ENUM_VALUE_RECORD)

} // namespace

bool ENUM_INFO::DB_UpdateName()
{
    return DB_RunSave(QStringLiteral("{? = call bp_enumname_update} ?, ?, ?"), ID,
                      [&](oledb::Command& cmd) { bindEnumName(cmd, 2, *this); });
}

bool ENUM_INFO::DB_UpdateValue()
{
    return DB_RunSave(QStringLiteral("{? = call bp_enum_update} ?, ?, ?, ?"), ID, [&](oledb::Command& cmd) {
        bindEnumValue(cmd, 2, *this);
        // Marker 1 is the procedure's return value, so the four arguments sit at 2 to 5 and the
        // enumeration's id, the second argument, goes to marker 3.
        cmd.SetI4(3, qint32(EnumID));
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
            readEnumName(rs, row);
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
            // This must follow the reset, which puts EnumID back to 0. With it set, a listed value
            // can be changed and saved by DB_UpdateValue, which sends EnumID.
            row.EnumID = enumId;
            readEnumValue(rs, row);
            OnRow(row);
        });
}
