// Document states with the per-holder rights on them, the work area's menu actions and the
// per-user named parameters of scripts.

#include "database/access/holders.h"
#include "database/access/procedures.h"
#include "database/error.h"

namespace zdb {

namespace procs_store {

// (op, state, holder, value): 1 read the flag word, 2 store it, 3 list the next states, 5 add a
// next state, 6 remove one. Reads answer for any holder; changes are an administrator's.
void bp_state_flag(Call& c)
{
    const int op = c.argInt(0), state = c.argInt(1), value = c.argInt(3);
    const QString holder = storedHolderName(c.conn(), c.argText(2));
    Connection& conn = c.conn();
    switch (op) {
    case 1: {
        Statement q = conn.statement("SELECT flags FROM state_flags WHERE state_id = ? AND holder = ?");
        q.run({state, holder});
        c.addResult(ResultSet(std::move(q)));
        return;
    }
    case 3: {
        Statement q = conn.statement("SELECT next_id FROM state_next WHERE state_id = ? AND holder = ? ORDER BY next_id");
        q.run({state, holder});
        c.addResult(ResultSet(std::move(q)));
        return;
    }
    case 2:
    case 5:
    case 6: break;
    default: throw Error(Error::Kind::BadInput, QStringLiteral("Unknown state operation %1.").arg(op));
    }
    requireAdmin(conn);
    if (op == 2)
        conn.statement("INSERT INTO state_flags (state_id, holder, flags) VALUES (?, ?, ?) "
                       "ON CONFLICT (state_id, holder) DO UPDATE SET flags = excluded.flags")
            .run({state, holder, value});
    else if (op == 5)
        conn.statement("INSERT INTO state_next (state_id, holder, next_id) VALUES (?, ?, ?) ON CONFLICT DO NOTHING")
            .run({state, holder, value});
    else
        conn.statement("DELETE FROM state_next WHERE state_id = ? AND holder = ? AND next_id = ?")
            .run({state, holder, value});
}

// (id (0 new), name, code, value). Row: id, number.
void bp_state_update(Call& c)
{
    Connection& conn = c.conn();
    int id = c.argInt(0);
    if (id == 0) {
        Statement q = conn.statement("INSERT INTO doc_states (number, name, code, value) "
                                     "SELECT COALESCE(MAX(number), 0) + 1, CAST(? AS TEXT), CAST(? AS TEXT), "
                                     "CAST(? AS INTEGER) FROM doc_states RETURNING id");
        q.run({c.argText(1), c.arg(2), c.arg(3)});
        if (!q.next())
            throw Error(Error::Kind::Engine, QStringLiteral("The state was not stored."));
        id = q.value(0).toInt();
    } else {
        Statement q = conn.statement("UPDATE doc_states SET name = ?, code = ?, value = ? WHERE id = ?");
        q.run({c.argText(1), c.arg(2), c.arg(3), id});
        if (q.rowsAffected() != 1)
            throw Error(Error::Kind::NotFound, QStringLiteral("The document state %1 does not exist.").arg(id));
    }
    std::vector<QVariantList> rows;
    {
        Statement q = conn.statement("SELECT id, number FROM doc_states WHERE id = ?");
        q.run({id});
        if (q.next())
            rows.push_back({q.value(0), q.value(1)});
    }
    c.addResult(ResultSet(std::move(rows)));
}

void bp_state_delete(Call& c)
{
    c.conn().statement("DELETE FROM doc_states WHERE id = ?").run({c.argInt(0)});
}

// Rows: id, name, code, value, number.
void bp_state_load(Call& c)
{
    Statement q = c.conn().statement("SELECT id, name, code, value, number FROM doc_states ORDER BY number, id");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (id (0 new), caption, action). Return value: the stored id. A new action goes last.
void bp_menuaction_update(Call& c)
{
    Connection& conn = c.conn();
    int id = c.argInt(0);
    if (id == 0) {
        Statement q = conn.statement("INSERT INTO menu_actions (position, caption, action, level) "
                                     "SELECT COALESCE(MAX(position), 0) + 1, CAST(? AS TEXT), CAST(? AS TEXT), 0 "
                                     "FROM menu_actions RETURNING id");
        q.run({c.arg(1), c.arg(2)});
        if (!q.next())
            throw Error(Error::Kind::Engine, QStringLiteral("The menu action was not stored."));
        id = q.value(0).toInt();
    } else {
        Statement q = conn.statement("UPDATE menu_actions SET caption = ?, action = ? WHERE id = ?");
        q.run({c.arg(1), c.arg(2), id});
        if (q.rowsAffected() != 1)
            throw Error(Error::Kind::NotFound, QStringLiteral("The menu action %1 does not exist.").arg(id));
    }
    c.setReturn(id);
}

void bp_menuaction_delete(Call& c)
{
    c.conn().statement("DELETE FROM menu_actions WHERE id = ?").run({c.argInt(0)});
}

// (first, second): the two actions exchange their places in the menu's order. Both must exist:
// with one of them gone (another user deleted it) the sum below would move the other to place 0.
void bp_menuaction_swap(Call& c)
{
    const int first = c.argInt(0), second = c.argInt(1);
    for (int id : {first, second}) {
        Statement q = c.conn().statement("SELECT 1 FROM menu_actions WHERE id = ?");
        q.run({id});
        if (!q.next())
            throw Error(Error::Kind::NotFound, QStringLiteral("The menu action %1 does not exist.").arg(id));
    }
    if (first == second)
        return;
    c.conn()
        .statement("UPDATE menu_actions SET position = (SELECT SUM(position) FROM menu_actions WHERE id IN (?, ?)) "
                   "- position WHERE id IN (?, ?)")
        .run({first, second, first, second});
}

void bp_menuaction_level(Call& c)
{
    c.conn().statement("UPDATE menu_actions SET level = ? WHERE id = ?").run({c.argInt(1), c.argInt(0)});
}

// Rows: id, place, caption, action, level - in the menu's order.
void bp_menuaction_load(Call& c)
{
    Statement q =
        c.conn().statement("SELECT id, position, caption, action, level FROM menu_actions ORDER BY position, id");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (name). Row: value type, text, money, integer, date - of the logged-on user only.
void bp_usrprm_load(Call& c)
{
    Statement q = c.conn().statement("SELECT value_type, text_value, money_value, int_value, date_value "
                                     "FROM user_params WHERE user_name = ? AND name = ?");
    q.run({currentUserName(c.conn()), c.argText(0)});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Value, ColumnKind::Value, ColumnKind::Money, ColumnKind::Value,
                                         ColumnKind::Date}));
}

// (name, value type, text, money, integer, date) for the logged-on user.
void bp_usrprm_set(Call& c)
{
    if (c.argText(0).isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("A parameter needs a name."));
    c.conn()
        .statement("INSERT INTO user_params (user_name, name, value_type, text_value, money_value, int_value, "
                   "date_value) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (user_name, name) DO UPDATE SET "
                   "value_type = excluded.value_type, text_value = excluded.text_value, "
                   "money_value = excluded.money_value, int_value = excluded.int_value, "
                   "date_value = excluded.date_value")
        .run({currentUserName(c.conn()), c.argText(0), c.argInt(1), c.arg(2), c.arg(3), c.arg(4), c.arg(5)});
}

const Procedure kProcedures[] = {
    // Changes (op 2, 5, 6) the procedure leaves to an administrator itself; reads are open.
    {"bp_state_flag", bp_state_flag, "iiti", kAnyone},
    {"bp_state_update", bp_state_update, "itvv", kAdmin},
    {"bp_state_delete", bp_state_delete, "i", kAdmin},
    {"bp_state_load", bp_state_load, "", Access::Reads, kAnyone},
    {"bp_menuaction_update", bp_menuaction_update, "ivv", kAdmin},
    {"bp_menuaction_delete", bp_menuaction_delete, "i", kAdmin},
    {"bp_menuaction_swap", bp_menuaction_swap, "ii", kAdmin},
    {"bp_menuaction_level", bp_menuaction_level, "ii", kAdmin},
    {"bp_menuaction_load", bp_menuaction_load, "", Access::Reads, kAnyone},
    {"bp_usrprm_load", bp_usrprm_load, "t", Access::Reads, kAnyone},
    {"bp_usrprm_set", bp_usrprm_set, "tivvvv", kAnyone},
};

} // namespace procs_store

std::span<const Procedure> storeProcedures()
{
    return procs_store::kProcedures;
}

} // namespace zdb
