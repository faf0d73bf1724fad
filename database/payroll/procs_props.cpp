// Employees' properties with their dated history: the facts of agents (value_names of class 1
// and kind 2, values in fact_values), as the payroll reads and writes them. A value holds from
// its day on; the payroll keeps a value without a day under 1 January 1900.

#include "database/payroll/procedures.h"

#include "database/error.h"
#include "database/reference/elementargs.h"

#include <cmath>

namespace zdb {

namespace procs_props {

constexpr int kFactClass = 1;
constexpr int kAgentKind = 2;
const std::vector<ColumnKind> kSlotKinds{ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Date,
                                         ColumnKind::Money};

double propertyDay(const Call& c, int i)
{
    const QVariant date = args::dateArg(c, i, QStringLiteral("The date of the property"));
    if (date.isNull())
        throw Error(Error::Kind::BadInput, QStringLiteral("A property's value needs a date."));
    return std::trunc(date.toDouble());
}

// The property's value type; refused unless it is a property of employees.
int requireProperty(Connection& conn, int id)
{
    Statement q = conn.statement("SELECT vn_type FROM value_names WHERE vn_class = ? AND vn_kind = ? AND vn_id = ?");
    q.run({kFactClass, kAgentKind, id});
    if (!q.next())
        throw Error(Error::Kind::NotFound, QStringLiteral("The employee property %1 does not exist.").arg(id));
    return q.value(0).toInt();
}

// (agent, property) Every dated value of the property: (day, property, integer, text, double,
// date, money), by day.
void pp_agent_props_all(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT v.fv_date, v.vn_id, v.v_int, v.v_text, v.v_real, v.v_date, v.v_money FROM fact_values v "
        "JOIN value_names n ON n.vn_id = v.vn_id AND n.vn_class = 1 AND n.vn_kind = 2 "
        "WHERE v.owner_id = ? AND v.vn_id = ? ORDER BY v.fv_date");
    q.run({c.argInt(0), c.argInt(1)});
    std::vector<ColumnKind> kinds{ColumnKind::Date, ColumnKind::Value};
    kinds.insert(kinds.end(), kSlotKinds.begin(), kSlotKinds.end());
    c.addResult(ResultSet(std::move(q), kinds));
}

// (subtype, agent, date) Every property of the employees' subtype with the agent's value at the
// date (the one of the latest day on or before it): (property, its captions cut short,
// property, type, name, day of the value, the five slots, reference kind, reference extra,
// captions, and two texts the book does not keep); the day and slots are NULL without a value.
void pp_agent_props(Call& c)
{
    const QVariant date = args::dateArg(c, 2, QStringLiteral("The date"));
    Statement q = c.conn().statement(
        "SELECT n.vn_id, SUBSTR(COALESCE(n.vn_text, ''), 1, 50), n.vn_id, n.vn_type, n.vn_name, v.fv_date, v.v_int, "
        "v.v_text, v.v_real, v.v_date, v.v_money, n.vn_refkind, n.vn_refextra, n.vn_text, NULL, NULL "
        "FROM value_names n LEFT JOIN fact_values v ON v.vn_id = n.vn_id AND v.owner_id = ? "
        "AND v.fv_date = (SELECT MAX(w.fv_date) FROM fact_values w WHERE w.vn_id = n.vn_id AND w.owner_id = ? "
        "AND w.fv_date <= ?) WHERE n.vn_class = 1 AND n.vn_kind = 2 AND n.vn_subtype = ? "
        "ORDER BY zem_fold(n.vn_name), n.vn_id");
    const int agent = c.argInt(1);
    q.run({agent, agent, date.isNull() ? 0.0 : date.toDouble(), c.argInt(0)});
    std::vector<ColumnKind> kinds(16, ColumnKind::Value);
    kinds[5] = kinds[9] = ColumnKind::Date;
    kinds[10] = ColumnKind::Money;
    c.addResult(ResultSet(std::move(q), std::move(kinds)));
}

// (agent, property, date) Deletes the value that holds from that day.
void pp_agent_prop_delete(Call& c)
{
    const int agent = c.argInt(0), property = c.argInt(1);
    requireProperty(c.conn(), property);
    Statement q = c.conn().statement("DELETE FROM fact_values WHERE vn_id = ? AND owner_id = ? AND fv_date = ?");
    q.run({property, agent, propertyDay(c, 2)});
    args::requireOneRow(q, QStringLiteral("The property has no value from that day."));
}

// (property, agent, date, integer, text, double, date, money) The value from that day on,
// replacing the one of the same day; only the slot of the property's type is kept.
void pp_agprop_update(Call& c)
{
    const int property = c.argInt(0), agent = c.argInt(1);
    const int type = requireProperty(c.conn(), property);
    args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM agents WHERE ag_id = ?"), agent,
                          QStringLiteral("The agent %1 does not exist.").arg(agent));
    const QVariant none;
    const bool integer = type == 3 || type == 11;
    c.conn()
        .statement("INSERT INTO fact_values (vn_id, owner_id, fv_date, v_int, v_text, v_real, v_date, v_money) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (vn_id, owner_id, fv_date) DO UPDATE SET "
                   "v_int = excluded.v_int, v_text = excluded.v_text, v_real = excluded.v_real, "
                   "v_date = excluded.v_date, v_money = excluded.v_money")
        .run({property, agent, propertyDay(c, 2), integer ? c.arg(3) : none, type == 8 ? c.arg(4) : none,
              type == 5 ? c.arg(5) : none, type == 7 ? args::dateArg(c, 6, QStringLiteral("The date value")) : none,
              type == 6 ? args::moneyValue(c, 7, QStringLiteral("The money value")) : none});
}

// (element kind, property, element) The property's values, the latest first: (day, the five
// slots).
void pp_prop_history(Call& c)
{
    Statement q =
        c.conn().statement("SELECT v.fv_date, v.v_int, v.v_text, v.v_real, v.v_date, v.v_money FROM fact_values v "
                           "JOIN value_names n ON n.vn_id = v.vn_id AND n.vn_class = 1 AND n.vn_kind = ? "
                           "WHERE v.vn_id = ? AND v.owner_id = ? ORDER BY v.fv_date DESC");
    q.run({c.argInt(0), c.argInt(1), c.argInt(2)});
    std::vector<ColumnKind> kinds{ColumnKind::Date};
    kinds.insert(kinds.end(), kSlotKinds.begin(), kSlotKinds.end());
    c.addResult(ResultSet(std::move(q), kinds));
}

const Procedure kPropProcedures[] = {
    {"pp_agent_props_all", pp_agent_props_all, "ii", Access::Reads, kAnyone},
    {"pp_agent_props", pp_agent_props, "iid", Access::Reads, kAnyone},
    {"pp_agent_prop_delete", pp_agent_prop_delete, "iid", kAnyWriter},
    {"pp_agprop_update", pp_agprop_update, "iiditndm", kAnyWriter},
    {"pp_prop_history", pp_prop_history, "iii", Access::Reads, kAnyone},
};

} // namespace procs_props

std::span<const Procedure> payrollPropProcedures()
{
    return procs_props::kPropProcedures;
}

} // namespace zdb
