#pragma once
// Steps that the operations of currencies, banks, series and recipes share besides the row query
// of rowsource.h and the VARIANT parameters of refcalls.h: the save whose return value is the
// row's id, and the reading of a nullable VARIANT column.

#include "data/reference/refcalls.h"
#include "data/reference/rowsource.h"
#include "platform/core/olevariant.h"

// Runs a save whose return value is the row's id: `fill` sets parameters 2 on. Stores the id in
// `id` and gives true; a failure is reported, gives false and leaves `id` as it was.
template <class Fill>
bool DB_RunSave(const QString& text, long& id, Fill&& fill)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), text);
        cmd.SetOutputI4(1, 0);
        fill(cmd);
        cmd.Execute();
        id = cmd.GetOutputI4(1);
        return true;
    });
}

// Reads a nullable VARIANT column into the field: VT_EMPTY for NULL.
void DB_ReadVariant(const oledb::Rowset& rs, int column, COleVariant& into);
