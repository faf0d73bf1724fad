// Enumerations: named lists of values that element parameters choose from. A value belongs to one
// enumeration; deleting an enumeration deletes its values. Names and value texts are stored
// without surrounding blanks and may not be empty.

#include "database/reference/procs_enums.h"

#include "database/reference/elementargs.h"
#include "database/reference/records.h"

namespace zdb {

namespace procs_enums {

// (id or 0, name, tag) -> the enumeration's id: a new one for 0, else the one changed.
void bp_enumname_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_ENUM_NAME_RECORD);
    int id = c.argInt(0);
    const QString name = args::requiredText(c, 1, QStringLiteral("An enumeration needs a name."));
    if (id == 0) {
        Statement q = c.conn().statement("INSERT INTO enum_names (en_name, en_tag) VALUES (?, ?) RETURNING en_id");
        q.run({name, c.arg(2)});
        if (!q.next())
            throw Error(Error::Kind::Engine, QStringLiteral("The new enumeration got no id."));
        id = q.value(0).toInt();
    } else {
        Statement q = c.conn().statement("UPDATE enum_names SET en_name = ?, en_tag = ? WHERE en_id = ?");
        q.run({name, c.arg(2), id});
        if (q.rowsAffected() != 1)
            throw Error(Error::Kind::NotFound, QStringLiteral("The enumeration %1 does not exist.").arg(id));
    }
    c.setReturn(id);
}

// (id or 0, enumeration, text, tag) -> the value's id: a new value of the enumeration for 0, else
// the value changed, which stays in its own enumeration (another one given is refused).
void bp_enum_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_ENUM_VALUE_RECORD);
    int id = c.argInt(0);
    const int enumId = c.argInt(1);
    const QString name = args::requiredText(c, 2, QStringLiteral("A value of an enumeration needs a text."));
    {
        Statement q = c.conn().statement("SELECT 1 FROM enum_names WHERE en_id = ?");
        q.run({enumId});
        if (!q.next())
            throw Error(Error::Kind::NotFound, QStringLiteral("The enumeration %1 does not exist.").arg(enumId));
    }
    if (id == 0) {
        Statement q =
            c.conn().statement("INSERT INTO enum_values (ev_enum, ev_name, ev_tag) VALUES (?, ?, ?) RETURNING ev_id");
        q.run({enumId, name, c.arg(3)});
        if (!q.next())
            throw Error(Error::Kind::Engine, QStringLiteral("The new value got no id."));
        id = q.value(0).toInt();
    } else {
        Statement q =
            c.conn().statement("UPDATE enum_values SET ev_name = ?, ev_tag = ? WHERE ev_id = ? AND ev_enum = ?");
        q.run({name, c.arg(3), id, enumId});
        if (q.rowsAffected() != 1)
            throw Error(Error::Kind::NotFound, QStringLiteral("The enumeration %1 has no value %2.").arg(enumId).arg(id));
    }
    c.setReturn(id);
}

// (id): the enumeration with its values.
void bp_enumname_delete(Call& c)
{
    const int id = c.argInt(0);
    c.conn().statement("DELETE FROM enum_values WHERE ev_enum = ?").run({id});
    Statement q = c.conn().statement("DELETE FROM enum_names WHERE en_id = ?");
    q.run({id});
    if (q.rowsAffected() != 1)
        throw Error(Error::Kind::NotFound, QStringLiteral("The enumeration %1 does not exist.").arg(id));
}

// (id): one value.
void bp_enum_delete(Call& c)
{
    Statement q = c.conn().statement("DELETE FROM enum_values WHERE ev_id = ?");
    q.run({c.argInt(0)});
    if (q.rowsAffected() != 1)
        throw Error(Error::Kind::NotFound, QStringLiteral("The value %1 does not exist.").arg(c.argInt(0)));
}

// Rows: id, name, tag and the number of values of every enumeration, by name.
void bp_enum_names(Call& c)
{
    static constexpr auto kNames = sqlJoin("SELECT ", zdbColumns(ZDB_ENUM_NAME_RECORD).text,
                                           " FROM enum_names n ORDER BY zem_fold(n.en_name), n.en_id");
    Statement q = c.conn().statement(kNames.text);
    q.run({});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_ENUM_NAME_RECORD)));
}

// (enumeration). Rows: id, text and tag of its values in the order they were entered.
void bp_enum_values(Call& c)
{
    static constexpr auto kValues =
        sqlJoin("SELECT ", zdbColumns(ZDB_ENUM_VALUE_RECORD).text, " FROM enum_values WHERE ev_enum = ? ORDER BY ev_id");
    Statement q = c.conn().statement(kValues.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_ENUM_VALUE_RECORD)));
}

const Procedure kProcedures[] = {
    {"bp_enumname_update", bp_enumname_update, "itv", area(acl::kEnums)},
    {"bp_enum_update", bp_enum_update, "iitv", area(acl::kEnums)},
    {"bp_enumname_delete", bp_enumname_delete, "i", area(acl::kEnums)},
    {"bp_enum_delete", bp_enum_delete, "i", area(acl::kEnums)},
    {"bp_enum_names", bp_enum_names, "", Access::Reads, kAnyone},
    {"bp_enum_values", bp_enum_values, "i", Access::Reads, kAnyone},
};

} // namespace procs_enums

std::span<const Procedure> enumProcedures()
{
    return procs_enums::kProcedures;
}

} // namespace zdb
