// Fact and parameter names, facts and parameter values.
//
// A name belongs to one element kind and subtype; both kinds of name live in value_names, told
// apart by their class. A value keeps only the slot of its name's type (integer for 3 and 11,
// double 5, money 6, date 7, text 8); whatever else a caller sends is not stored. A fact's value
// belongs to an owner and a day: the value "at a date" is the one of the latest day on or before
// it. A value whose out are all NULL is kept as such: the owner has no value from that day on.

#include "database/reference/elementargs.h"
#include "database/values/procedures.h"

#include <cmath>

namespace zdb {

using namespace args;

namespace {

enum NameClass { kFact = 1, kParam = 2 };

QString className(NameClass cls)
{
    return cls == kFact ? QStringLiteral("fact") : QStringLiteral("parameter");
}

bool isValueType(int type)
{
    return type == 3 || type == 5 || type == 6 || type == 7 || type == 8 || type == 11;
}

// The type of the name, refused unless it is a name of the class and kind.
int requireName(Connection& conn, NameClass cls, int kind, int id)
{
    static const RowCheck kName =
        ZDB_ROW_SHARED("SELECT vn_type FROM value_names WHERE vn_class = ? AND vn_kind = ? AND vn_id = ?");
    Statement q = conn.statement(conn.dialect().engine() == Engine::PostgreSQL ? kName.locking : kName.plain);
    q.run({int(cls), kind, id});
    if (!q.next())
        throw Error(
            Error::Kind::NotFound,
            QStringLiteral("The %1 %2 does not exist for elements of kind %3.").arg(className(cls)).arg(id).arg(kind));
    return q.value(0).toInt();
}

void refuseTakenName(Connection& conn, NameClass cls, int kind, int subtype, int id, const QString& name)
{
    Statement q = conn.statement("SELECT 1 FROM value_names WHERE vn_class = ? AND vn_kind = ? AND vn_subtype = ? "
                                 "AND vn_id <> ? AND zem_fold(vn_name) = zem_fold(?)");
    q.run({int(cls), kind, subtype, id, name});
    if (q.next())
        throw Error(Error::Kind::Refused,
                    QStringLiteral("Another %1 of this kind is named '%2'.").arg(className(cls), name));
}

// The five out from the arguments at `at` in the order integer, text, double, date, money (the
// order of the fact procedures; `order` maps it to the call's own), with all but the type's slot
// NULL.
QVariantList slotValues(const Call& c, int type, const int (&order)[5])
{
    QVariantList out{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    switch (type) {
    case 3:
    case 11: out[0] = c.isNull(order[0]) ? QVariant() : QVariant(c.argInt(order[0])); break;
    case 8: out[1] = c.isNull(order[1]) ? QVariant() : QVariant(c.argText(order[1])); break;
    case 5: out[2] = c.isNull(order[2]) ? QVariant() : QVariant(c.arg(order[2]).toDouble()); break;
    case 7: out[3] = dateArg(c, order[3], QStringLiteral("The value")); break;
    case 6: out[4] = moneyValue(c, order[4], QStringLiteral("The value")); break;
    default: break;
    }
    return out;
}

const std::vector<ColumnKind> kSlotKinds{ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Date,
                                         ColumnKind::Money};

// --- names ---------------------------------------------------------------------------------------

// (kind, name, type, subtype, reference kind, reference extra, text) -> the new name's id.
template <NameClass Cls>
void addName(Call& c)
{
    const int kind = c.argInt(0), type = c.argInt(2), subtype = c.argInt(3);
    const QString name = requiredText(c, 1, QStringLiteral("A %1 needs a name.").arg(className(Cls)));
    if (!isValueType(type))
        throw Error(Error::Kind::BadInput, QStringLiteral("%1 is not a type of value.").arg(type));
    refuseTakenName(c.conn(), Cls, kind, subtype, 0, name);
    Statement q = c.conn().statement(
        "INSERT INTO value_names (vn_class, vn_kind, vn_subtype, vn_name, vn_type, vn_refkind, vn_refextra, vn_text) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING vn_id");
    q.run({int(Cls), kind, subtype, name, type, nullIfZero(c.argInt(4)), nullIfZero(c.argInt(5)),
           c.argText(6).isEmpty() ? QVariant() : QVariant(c.argText(6))});
    q.next();
    c.setReturn(q.value(0).toInt());
}

// (kind, id): the name with all its values.
template <NameClass Cls>
void deleteName(Call& c)
{
    const int kind = c.argInt(0), id = c.argInt(1);
    requireName(c.conn(), Cls, kind, id);
    // Each statement a literal of its own: a choice between two is no constant for every compiler.
    if constexpr (Cls == kFact)
        c.conn().statement("DELETE FROM fact_values WHERE vn_id = ?").run({id});
    else
        c.conn().statement("DELETE FROM param_values WHERE vn_id = ?").run({id});
    c.conn().statement("DELETE FROM value_names WHERE vn_id = ?").run({id});
}

// (kind, id, name).
template <NameClass Cls>
void renameName(Call& c)
{
    const int kind = c.argInt(0), id = c.argInt(1);
    const QString name = requiredText(c, 2, QStringLiteral("A %1 needs a name.").arg(className(Cls)));
    requireName(c.conn(), Cls, kind, id);
    Statement s = c.conn().statement("SELECT vn_subtype FROM value_names WHERE vn_id = ?");
    s.run({id});
    s.next();
    refuseTakenName(c.conn(), Cls, kind, s.value(0).toInt(), id, name);
    c.conn().statement("UPDATE value_names SET vn_name = ? WHERE vn_id = ?").run({name, id});
}

// --- facts ---------------------------------------------------------------------------------------

double factDay(const Call& c, int i)
{
    const QVariant date = dateArg(c, i, QStringLiteral("The date of the fact"));
    if (date.isNull())
        throw Error(Error::Kind::BadInput, QStringLiteral("A fact's value needs a date."));
    return std::trunc(date.toDouble());
}

// (owner kind, fact, owner, date, integer, text, double, date, money): the fact's value of the
// day, replacing the one the day had.
void bp_fact_update(Call& c)
{
    const int kind = c.argInt(0), fact = c.argInt(1), owner = c.argInt(2);
    const double day = factDay(c, 3);
    const int type = requireName(c.conn(), kFact, kind, fact);
    QVariantList values{fact, owner, day};
    values << slotValues(c, type, {4, 5, 6, 7, 8});
    c.conn()
        .statement("INSERT INTO fact_values (vn_id, owner_id, fv_date, v_int, v_text, v_real, v_date, v_money) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (vn_id, owner_id, fv_date) DO UPDATE SET "
                   "v_int = excluded.v_int, v_text = excluded.v_text, v_real = excluded.v_real, "
                   "v_date = excluded.v_date, v_money = excluded.v_money")
        .run(values);
}

// (owner kind, fact, owner, date): the value of that day.
void bp_fact_delete(Call& c)
{
    const int kind = c.argInt(0), fact = c.argInt(1), owner = c.argInt(2);
    const double day = factDay(c, 3);
    requireName(c.conn(), kFact, kind, fact);
    Statement q = c.conn().statement("DELETE FROM fact_values WHERE vn_id = ? AND owner_id = ? AND fv_date = ?");
    q.run({fact, owner, day});
    requireOneRow(q, QStringLiteral("The fact has no value on that day."));
}

// (subtype, owner, date). Rows: id, name, type, the day of the value, its five out, reference
// kind, reference extra, text - one per fact name of the kind and subtype, by name; the day and
// the out are NULL when the owner has no value on or before the date.
template <int Kind>
void ownerFacts(Call& c)
{
    const double date = c.isNull(2) ? 0.0 : c.arg(2).toDouble();
    Statement q = c.conn().statement(
        "SELECT n.vn_id, n.vn_name, n.vn_type, v.fv_date, v.v_int, v.v_text, v.v_real, v.v_date, v.v_money, "
        "n.vn_refkind, n.vn_refextra, n.vn_text FROM value_names n LEFT JOIN fact_values v ON v.vn_id = n.vn_id "
        "AND v.owner_id = ? AND v.fv_date = (SELECT MAX(w.fv_date) FROM fact_values w WHERE w.vn_id = n.vn_id "
        "AND w.owner_id = ? AND w.fv_date <= ?) WHERE n.vn_class = 1 AND n.vn_kind = ? AND n.vn_subtype = ? "
        "ORDER BY zem_fold(n.vn_name), n.vn_id");
    q.run({c.argInt(1), c.argInt(1), date, Kind, c.argInt(0)});
    c.addResult(ResultSet(std::move(q),
                          {ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Date, ColumnKind::Value,
                           ColumnKind::Value, ColumnKind::Value, ColumnKind::Date, ColumnKind::Money}));
}

// (owner kind, fact, owner). Rows: the day and the five out of each value, the latest first.
void bp_fact_history(Call& c)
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

// --- parameters ----------------------------------------------------------------------------------

// (kind, parameter, element, integer, double, date, money, text): the element's value.
void bp_param_changevalue(Call& c)
{
    const int kind = c.argInt(0), param = c.argInt(1), element = c.argInt(2);
    if (element == 0)
        throw Error(Error::Kind::BadInput, QStringLiteral("A parameter's value belongs to an element."));
    const int type = requireName(c.conn(), kParam, kind, param);
    QVariantList values{param, element};
    values << slotValues(c, type, {3, 7, 4, 5, 6});
    c.conn()
        .statement("INSERT INTO param_values (vn_id, owner_id, v_int, v_text, v_real, v_date, v_money) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (vn_id, owner_id) DO UPDATE SET "
                   "v_int = excluded.v_int, v_text = excluded.v_text, v_real = excluded.v_real, "
                   "v_date = excluded.v_date, v_money = excluded.v_money")
        .run(values);
}

// (kind, parameter, element).
void bp_param_deletevalue(Call& c)
{
    const int kind = c.argInt(0), param = c.argInt(1);
    requireName(c.conn(), kParam, kind, param);
    Statement q = c.conn().statement("DELETE FROM param_values WHERE vn_id = ? AND owner_id = ?");
    q.run({param, c.argInt(2)});
    requireOneRow(q, QStringLiteral("The element has no value of the parameter."));
}

// (element, subtype). Rows: the element's id (NULL without a value), parameter id, name, type,
// reference kind, reference extra, the five out, text - one per parameter name of the kind and
// subtype, by name.
template <int Kind>
void elementParams(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT v.owner_id, n.vn_id, n.vn_name, n.vn_type, n.vn_refkind, n.vn_refextra, v.v_int, v.v_text, "
        "v.v_real, v.v_date, v.v_money, n.vn_text FROM value_names n LEFT JOIN param_values v "
        "ON v.vn_id = n.vn_id AND v.owner_id = ? WHERE n.vn_class = 2 AND n.vn_kind = ? AND n.vn_subtype = ? "
        "ORDER BY zem_fold(n.vn_name), n.vn_id");
    q.run({c.argInt(0), Kind, c.argInt(1)});
    std::vector<ColumnKind> kinds(6, ColumnKind::Value);
    kinds.insert(kinds.end(), kSlotKinds.begin(), kSlotKinds.end());
    c.addResult(ResultSet(std::move(q), kinds));
}

// (transaction row, subtype). As the elements' parameters, from the values that the operation's
// save writes for its rows.
void transactionParams(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT v.tr_id, n.vn_id, n.vn_name, n.vn_type, n.vn_refkind, n.vn_refextra, v.v_int, v.v_text, "
        "v.v_real, v.v_date, v.v_money, n.vn_text FROM value_names n LEFT JOIN trans_params v "
        "ON v.vn_id = n.vn_id AND v.tr_id = ? WHERE n.vn_class = 2 AND n.vn_kind = 10 AND n.vn_subtype = ? "
        "ORDER BY zem_fold(n.vn_name), n.vn_id");
    q.run({c.argInt(0), c.argInt(1)});
    std::vector<ColumnKind> kinds(6, ColumnKind::Value);
    kinds.insert(kinds.end(), kSlotKinds.begin(), kSlotKinds.end());
    c.addResult(ResultSet(std::move(q), kinds));
}

const Procedure kProcedures[] = {
    {"bp_fact_addname", addName<kFact>, "itiiiit", kAdmin},
    {"bp_fact_deletename", deleteName<kFact>, "ii", kAdmin},
    {"bp_fact_rename", renameName<kFact>, "iit", kAdmin},
    {"bp_fact_update", bp_fact_update, "iiiditndm", kAnyWriter},
    {"bp_fact_delete", bp_fact_delete, "iiid", kAdmin},
    {"bp_fact_history", bp_fact_history, "iii", Access::Reads, kAnyone},
    {"bp_agent_facts", ownerFacts<2>, "iid", Access::Reads, kAnyone},
    {"bp_entity_facts", ownerFacts<3>, "iid", Access::Reads, kAnyone},
    {"bp_misc_facts", ownerFacts<4>, "iid", Access::Reads, kAnyone},
    {"bp_document_facts", ownerFacts<9>, "iid", Access::Reads, kAnyone},
    {"bp_database_facts", ownerFacts<11>, "iid", Access::Reads, kAnyone},
    {"bp_param_addname", addName<kParam>, "itiiiit", kAdmin},
    {"bp_param_deletename", deleteName<kParam>, "ii", kAdmin},
    {"bp_param_rename", renameName<kParam>, "iit", kAdmin},
    {"bp_param_changevalue", bp_param_changevalue, "iiiindmt", kAnyWriter},
    {"bp_param_deletevalue", bp_param_deletevalue, "iii", kAnyWriter},
    {"bp_folder_params", elementParams<0>, "ii", Access::Reads, kAnyone},
    {"bp_account_params", elementParams<1>, "ii", Access::Reads, kAnyone},
    {"bp_agent_params", elementParams<2>, "ii", Access::Reads, kAnyone},
    {"bp_entity_params", elementParams<3>, "ii", Access::Reads, kAnyone},
    {"bp_misc_params", elementParams<4>, "ii", Access::Reads, kAnyone},
    {"bp_binder_params", elementParams<5>, "ii", Access::Reads, kAnyone},
    {"bp_template_params", elementParams<6>, "ii", Access::Reads, kAnyone},
    {"pp_mtdcode_params", elementParams<7>, "ii", Access::Reads, kAnyone},
    {"bp_operation_params", elementParams<9>, "ii", Access::Reads, kAnyone},
    {"bp_journal_params", transactionParams, "ii", Access::Reads, kAnyone},
    {"bp_database_params", elementParams<11>, "ii", Access::Reads, kAnyone},
    {"bp_form_params", elementParams<14>, "ii", Access::Reads, kAnyone},
    {"bp_series_params", elementParams<16>, "ii", Access::Reads, kAnyone},
    {"bp_recipe_params", elementParams<20>, "ii", Access::Reads, kAnyone},
    {"bp_recipentry_params", elementParams<21>, "ii", Access::Reads, kAnyone},
    {"pp_pjournal_params", elementParams<23>, "ii", Access::Reads, kAnyone},
};

} // namespace

std::span<const Procedure> factProcedures()
{
    return kProcedures;
}

} // namespace zdb
