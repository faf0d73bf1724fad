// Units of measure: one flat list per book. An entity names its base unit on its card and may have
// further units of its own (entity_units), each in a position of the entity's list and with a
// coefficient: one of that unit equals num / denom of the base unit.

#include "database/reference/entityprocs.h"

#include "database/reference/elementargs.h"
#include "database/reference/records.h"

namespace zdb {

namespace procs_units {

// What keeps a unit from being deleted, with the code bp_unit_candelete answers.
const args::Keeper kKeepers[] = {
    {1, "SELECT 1 FROM entities WHERE ent_unit = ?"}, // the base unit of an entity
    {2, "SELECT 1 FROM entity_units WHERE unit_id = ?"}, // a further unit of an entity
};

// The rows a statement gives, read to the end, so that its work is done before the transaction
// ends and the rows can go to the client afterwards.
std::vector<QVariantList> takeRows(Statement& q)
{
    std::vector<QVariantList> rows;
    const int columns = q.columnCount();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

int keptBy(Connection& conn, int id)
{
    return args::keptBy(conn, kKeepers, id);
}

void refuseTakenGuid(Connection& conn, const QString& guid, int ownId)
{
    Statement q = conn.statement("SELECT 1 FROM units WHERE unit_guid = ? AND unit_id <> ?");
    q.run({guid, ownId});
    if (q.next())
        throw Error(Error::Kind::Refused, QStringLiteral("A unit of measure with this GUID exists already."));
}

// (id or 0, short name, name, memo, tag, GUID or NULL) -> the unit's id. Id 0 makes a new unit
// (with a new GUID when none is given); another id rewrites that unit, keeping its GUID when none
// is given. A unit needs a short name: that is what lists and documents show.
void bp_unit_update(Call& c)
{
    zdbCutSavedTexts(c, ZDB_UNIT_RECORD);
    int id = c.argInt(0);
    const QString shortName = args::requiredText(c, 1, QStringLiteral("A unit of measure needs a short name."));
    const QString guid = args::optionalGuid(c, 5, QStringLiteral("unit of measure"));
    if (!guid.isEmpty())
        refuseTakenGuid(c.conn(), guid, id);
    if (id == 0) {
        Statement q = c.conn().statement("INSERT INTO units (unit_short, unit_name, unit_memo, unit_tag, unit_guid) "
                                         "VALUES (?, ?, ?, ?, ?) RETURNING unit_id");
        q.run({shortName, c.arg(2), c.arg(3), c.arg(4), guid.isEmpty() ? args::newGuidText() : guid});
        if (!q.next())
            throw Error(Error::Kind::Engine, QStringLiteral("The new unit of measure got no id."));
        id = q.value(0).toInt();
    } else {
        Statement q = c.conn().statement("UPDATE units SET unit_short = ?, unit_name = ?, unit_memo = ?, unit_tag = ?, "
                                         "unit_guid = COALESCE(?, unit_guid) WHERE unit_id = ?");
        q.run({shortName, c.arg(2), c.arg(3), c.arg(4), guid.isEmpty() ? QVariant() : QVariant(guid), id});
        args::requireOneRow(q, QStringLiteral("The unit of measure %1 does not exist.").arg(id));
    }
    c.setReturn(id);
}

// (id) -> 0 when the unit may be deleted, else the code of what keeps it (kKeepers).
void bp_unit_candelete(Call& c)
{
    c.setReturn(keptBy(c.conn(), c.argInt(0)));
}

// (id). Refused while an entity uses the unit.
void bp_unit_delete(Call& c)
{
    const int id = c.argInt(0);
    args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM units WHERE unit_id = ?"), id);
    if (keptBy(c.conn(), id) != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("The unit of measure is in use and cannot be deleted."));
    Statement q = c.conn().statement("DELETE FROM units WHERE unit_id = ?");
    q.run({id});
    args::requireOneRow(q, QStringLiteral("The unit of measure %1 does not exist.").arg(id));
}

// (GUID) -> the id of the unit with it; 0 when none.
void bp_unit_guid(Call& c)
{
    c.setReturn(args::idByGuid(c.conn(), "SELECT unit_id FROM units WHERE unit_guid = ?", c.arg(0)));
}

// Rows: every unit, by short name.
void bp_unit_load(Call& c)
{
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_UNIT_RECORD).text, " FROM units ORDER BY zem_fold(unit_short), unit_id");
    Statement q = c.conn().statement(kLoad.text);
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (id or 0, entity, unit, position, numerator, denominator). Row: the row's id and position.
// Id 0 adds the unit to the end of the entity's list, whatever position is sent; another id
// rewrites that row of the entity, which keeps its position (positions change by swapping). A
// row that is no longer there (another user deleted it) changes nothing and gives no row. A unit
// stands once in an entity's list, and both terms of its coefficient must be above zero: the
// client divides by the denominator.
void bp_entunit_update(Call& c)
{
    const int id = c.argInt(0), entity = c.argInt(1), unit = c.argInt(2);
    const auto num = args::moneyArg(c, 4, QStringLiteral("The numerator of the unit"));
    const auto denom = args::moneyArg(c, 5, QStringLiteral("The denominator of the unit"));
    if (!num || !denom || *num <= 0 || *denom <= 0)
        throw Error(Error::Kind::BadInput,
                    QStringLiteral("The coefficient of a unit needs a numerator and a denominator above zero."));
    {
        Statement q = c.conn().statement("SELECT 1 FROM entities WHERE ent_id = ?");
        q.run({entity});
        if (!q.next())
            throw Error(Error::Kind::NotFound, QStringLiteral("The entity %1 does not exist.").arg(entity));
    }
    {
        Statement q = c.conn().statement("SELECT 1 FROM units WHERE unit_id = ?");
        q.run({unit});
        if (!q.next())
            throw Error(Error::Kind::NotFound, QStringLiteral("The unit of measure %1 does not exist.").arg(unit));
    }
    {
        Statement q = c.conn().statement("SELECT 1 FROM entity_units WHERE ent_id = ? AND unit_id = ? AND eu_id <> ?");
        q.run({entity, unit, id});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("The entity has this unit of measure already."));
    }
    std::vector<QVariantList> rows;
    if (id == 0) {
        Statement q =
            c.conn().statement("INSERT INTO entity_units (ent_id, unit_id, order_no, eu_num, eu_denom) VALUES (?, ?, "
                               "(SELECT COALESCE(MAX(order_no), 0) + 1 FROM entity_units WHERE ent_id = ?), ?, ?) "
                               "RETURNING eu_id, order_no");
        q.run({entity, unit, entity, *num, *denom});
        rows = takeRows(q);
    } else {
        Statement q = c.conn().statement(
            "UPDATE entity_units SET unit_id = ?, eu_num = ?, eu_denom = ? WHERE eu_id = ? AND ent_id = ? "
            "RETURNING eu_id, order_no");
        q.run({unit, *num, *denom, id, entity});
        rows = takeRows(q);
    }
    c.addResult(ResultSet(std::move(rows)));
}

// (id): the row leaves its entity's list; the rows after it move up, so positions stay 1, 2 ...
void bp_entunit_delete(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("SELECT ent_id, order_no FROM entity_units WHERE eu_id = ?");
    q.run({id});
    if (!q.next())
        throw Error(Error::Kind::NotFound, QStringLiteral("The unit %1 of the entity does not exist.").arg(id));
    const QVariant entity = q.value(0), position = q.value(1);
    c.conn().statement("DELETE FROM entity_units WHERE eu_id = ?").run({id});
    c.conn()
        .statement("UPDATE entity_units SET order_no = order_no - 1 WHERE ent_id = ? AND order_no > ?")
        .run({entity, position});
}

// (id 1, id 2): the two rows of one entity's list exchange their positions.
void bp_entunit_swap(Call& c)
{
    const int a = c.argInt(0), b = c.argInt(1);
    Statement q = c.conn().statement("SELECT eu_id, ent_id, order_no FROM entity_units WHERE eu_id IN (?, ?)");
    q.run({a, b});
    const std::vector<QVariantList> found = takeRows(q);
    if (found.size() != (a == b ? 1u : 2u))
        throw Error(Error::Kind::NotFound, QStringLiteral("A unit of the entity to swap does not exist."));
    if (found.front()[1] != found.back()[1])
        throw Error(Error::Kind::Refused, QStringLiteral("Only units of one entity exchange their places."));
    if (found.size() == 2)
        for (int i = 0; i < 2; ++i)
            c.conn()
                .statement("UPDATE entity_units SET order_no = ? WHERE eu_id = ?")
                .run({found[size_t(1 - i)][2], found[size_t(i)][0]});
}

// (entity). Rows: the entity's units in the order of its list.
void bp_entunit_load(Call& c)
{
    Statement q = c.conn().statement("SELECT eu_id, unit_id, order_no, eu_num, eu_denom FROM entity_units "
                                     "WHERE ent_id = ? ORDER BY order_no, eu_id");
    q.run({c.argInt(0)});
    using K = ColumnKind;
    c.addResult(ResultSet(std::move(q), {K::Value, K::Value, K::Value, K::Money, K::Money}));
}

const Procedure kProcedures[] = {
    {"bp_unit_update", bp_unit_update, "ittttg", area(acl::kUnits)},
    {"bp_unit_candelete", bp_unit_candelete, "i", Access::Reads, kAnyone},
    {"bp_unit_delete", bp_unit_delete, "i", area(acl::kUnits)},
    {"bp_unit_guid", bp_unit_guid, "v", Access::Reads, kAnyone},
    {"bp_unit_load", bp_unit_load, "", Access::Reads, kAnyone},
    {"bp_entunit_update", bp_entunit_update, "iiivmm", element(acl::kEntity, 1, acl::kEdit)},
    {"bp_entunit_delete", bp_entunit_delete, "i", kAnyWriter},
    {"bp_entunit_swap", bp_entunit_swap, "ii", kAnyWriter},
    {"bp_entunit_load", bp_entunit_load, "i", Access::Reads, kAnyone},
};

} // namespace procs_units

std::span<const Procedure> unitProcedures()
{
    return procs_units::kProcedures;
}

} // namespace zdb
