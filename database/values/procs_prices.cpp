// Price lists, price kinds and prices.
//
// A list includes price kinds in an order: its entries have positions 1, 2 ... and an id of their
// own, the link by which a client removes or swaps an entry. A price holds for an entity, kind and
// list from its day on; the price on a date is that of the latest day on or before it. Money is a
// count of ten-thousandths. Flag bit 0 of a list marks the default list; one list at most has it.

#include "database/reference/elementargs.h"
#include "database/values/procedures.h"
#include "database/values/records.h"

#include <cmath>

namespace zdb {

using namespace args;

namespace procs_prices {

void requireList(Connection& conn, int id)
{
    requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM price_lists WHERE pl_id = ?"), id,
                    QStringLiteral("The price list %1 does not exist.").arg(id));
}

void requireKind(Connection& conn, int id)
{
    requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM price_kinds WHERE pk_id = ?"), id,
                    QStringLiteral("The price kind %1 does not exist.").arg(id));
}

// The list and kind of a price: the kind must be included in the list.
void requireKindInList(Connection& conn, int list, int kind)
{
    requireList(conn, list);
    Statement q = conn.statement("SELECT 1 FROM price_list_kinds WHERE pl_id = ? AND plk_kind = ?");
    q.run({list, kind});
    if (!q.next())
        throw Error(Error::Kind::NotFound,
                    QStringLiteral("The price kind %1 is not included in the price list %2.").arg(kind).arg(list));
}

void requireEntity(Connection& conn, int id)
{
    requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM entities WHERE ent_id = ?"), id,
                    QStringLiteral("The entity %1 does not exist.").arg(id));
}

double priceDay(const Call& c, int i)
{
    const QVariant date = dateArg(c, i, QStringLiteral("The date of the price"));
    if (date.isNull())
        throw Error(Error::Kind::BadInput, QStringLiteral("A price needs a date."));
    return std::trunc(date.toDouble());
}

qlonglong priceAmount(const Call& c, int i)
{
    const std::optional<qlonglong> amount = moneyArg(c, i, QStringLiteral("The price"));
    if (!amount)
        throw Error(Error::Kind::BadInput, QStringLiteral("A price needs an amount."));
    return *amount;
}

void clearOtherDefaults(Connection& conn, int id)
{
    conn.statement("UPDATE price_lists SET pl_flags = NULLIF(pl_flags - 1, 0) WHERE pl_id <> ? "
                   "AND (COALESCE(pl_flags, 0) & 1) = 1")
        .run({id});
}

const std::vector<ColumnKind> kMoneyLast{ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Money};

// --- price lists ---------------------------------------------------------------------------------

void bp_prlist_load(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", zdbColumns(ZDB_PRICE_LIST_RECORD).text,
                                          " FROM price_lists ORDER BY zem_fold(pl_name), pl_id");
    Statement q = c.conn().statement(kLoad.text);
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (id, name, memo, flags) -> the list's id. Id 0 adds a list. A list saved as the default takes
// the mark from the one that had it.
void bp_prlist_update(Call& c)
{
    const int id = c.argInt(0), flags = c.argInt(3);
    const QString name = requiredText(c, 1, QStringLiteral("A price list needs a name."));
    const int result =
        insertOrUpdate(c.conn(), id,
                       "INSERT INTO price_lists (pl_name, pl_memo, pl_flags) VALUES (?, ?, ?) RETURNING pl_id",
                       "UPDATE price_lists SET pl_name = ?, pl_memo = ?, pl_flags = ? WHERE pl_id = ?",
                       {name, c.arg(2), nullIfZero(flags)}, QStringLiteral("The price list %1 does not exist.").arg(id));
    if (flags & 1)
        clearOtherDefaults(c.conn(), result);
    c.setReturn(result);
}

// (id): the list with its entries and prices.
void bp_prlist_delete(Call& c)
{
    const int id = c.argInt(0);
    c.conn().statement("DELETE FROM prices WHERE pl_id = ?").run({id});
    c.conn().statement("DELETE FROM price_list_kinds WHERE pl_id = ?").run({id});
    Statement q = c.conn().statement("DELETE FROM price_lists WHERE pl_id = ?");
    q.run({id});
    requireOneRow(q, QStringLiteral("The price list %1 does not exist.").arg(id));
}

// (id): the list becomes the default one.
void bp_prlist_setdefault(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("UPDATE price_lists SET pl_flags = COALESCE(pl_flags, 0) | 1 WHERE pl_id = ?");
    q.run({id});
    requireOneRow(q, QStringLiteral("The price list %1 does not exist.").arg(id));
    clearOtherDefaults(c.conn(), id);
}

// --- price kinds ---------------------------------------------------------------------------------

void bp_prname_load(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", zdbColumns(ZDB_PRICE_KIND_RECORD).text,
                                          " FROM price_kinds ORDER BY zem_fold(COALESCE(pk_name, '')), pk_id");
    Statement q = c.conn().statement(kLoad.text);
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (id, currency, name, memo, tag, unit) -> the kind's id. Id 0 adds a kind; the currency must exist.
void bp_prname_update(Call& c)
{
    const int id = c.argInt(0), currency = c.argInt(1);
    requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM currencies WHERE cur_id = ?"), currency,
                    QStringLiteral("The currency %1 does not exist.").arg(currency));
    const int result = insertOrUpdate(
        c.conn(), id,
        "INSERT INTO price_kinds (cur_id, pk_name, pk_memo, pk_tag, unit_id) VALUES (?, ?, ?, ?, ?) RETURNING pk_id",
        "UPDATE price_kinds SET cur_id = ?, pk_name = ?, pk_memo = ?, pk_tag = ?, unit_id = ? WHERE pk_id = ?",
        {currency, c.arg(2), c.arg(3), c.arg(4), nullIfZero(c.argInt(5))},
        QStringLiteral("The price kind %1 does not exist.").arg(id));
    c.setReturn(result);
}

// (id): the kind, its entries in the lists and its prices; the lists' positions close up.
void bp_prname_delete(Call& c)
{
    const int id = c.argInt(0);
    c.conn().statement("DELETE FROM prices WHERE pk_id = ?").run({id});
    Statement lists = c.conn().statement("SELECT pl_id, plk_pos FROM price_list_kinds WHERE plk_kind = ?");
    lists.run({id});
    QVariantList places;
    while (lists.next())
        places << lists.value(0) << lists.value(1);
    c.conn().statement("DELETE FROM price_list_kinds WHERE plk_kind = ?").run({id});
    for (qsizetype i = 0; i + 1 < places.size(); i += 2)
        c.conn()
            .statement("UPDATE price_list_kinds SET plk_pos = plk_pos - 1 WHERE pl_id = ? AND plk_pos > ?")
            .run({places[i], places[i + 1]});
    Statement q = c.conn().statement("DELETE FROM price_kinds WHERE pk_id = ?");
    q.run({id});
    requireOneRow(q, QStringLiteral("The price kind %1 does not exist.").arg(id));
}

// (list). Rows: the kinds included in the list, in its order, with their entries' ids and positions.
void bp_prname_inprice(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", zdbColumns(ZDB_PRICE_KIND_IN_LIST_RECORD).text,
                                          " FROM price_list_kinds JOIN price_kinds ON pk_id = plk_kind "
                                          "WHERE pl_id = ? ORDER BY plk_pos, plk_id");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (list, kind). Row: the new entry's id and position (the last). A kind is included once.
void bp_prprice_insert(Call& c)
{
    const int list = c.argInt(0), kind = c.argInt(1);
    requireList(c.conn(), list);
    requireKind(c.conn(), kind);
    {
        Statement q = c.conn().statement("SELECT 1 FROM price_list_kinds WHERE pl_id = ? AND plk_kind = ?");
        q.run({list, kind});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("The price list already includes this price kind."));
    }
    Statement q = c.conn().statement(
        "INSERT INTO price_list_kinds (pl_id, plk_kind, plk_pos) VALUES (?, ?, "
        "(SELECT COALESCE(MAX(plk_pos), 0) + 1 FROM price_list_kinds WHERE pl_id = ?)) RETURNING plk_id, plk_pos");
    q.run({list, kind, list});
    q.next();
    c.addResult(ResultSet(std::vector<QVariantList>{{q.value(0), q.value(1)}}));
}

// (link): the entry leaves its list with the list's prices of the kind; the positions close up.
void bp_prprice_delete(Call& c)
{
    const int link = c.argInt(0);
    Statement e = c.conn().statement("SELECT pl_id, plk_kind, plk_pos FROM price_list_kinds WHERE plk_id = ?");
    e.run({link});
    if (!e.next())
        throw Error(Error::Kind::NotFound, QStringLiteral("The price list has no entry %1.").arg(link));
    const QVariant list = e.value(0), kind = e.value(1), pos = e.value(2);
    c.conn().statement("DELETE FROM prices WHERE pl_id = ? AND pk_id = ?").run({list, kind});
    c.conn().statement("DELETE FROM price_list_kinds WHERE plk_id = ?").run({link});
    c.conn().statement("UPDATE price_list_kinds SET plk_pos = plk_pos - 1 WHERE pl_id = ? AND plk_pos > ?").run({list, pos});
}

// (first link, second link): the two entries of one list exchange their positions.
void bp_prprice_swap(Call& c)
{
    const int a = c.argInt(0), b = c.argInt(1);
    Statement q = c.conn().statement("SELECT plk_id, pl_id, plk_pos FROM price_list_kinds WHERE plk_id IN (?, ?)");
    q.run({a, b});
    QVariant list, posA, posB;
    int found = 0;
    while (q.next()) {
        if (found++ > 0 && q.value(1) != list)
            throw Error(Error::Kind::BadInput, QStringLiteral("Only entries of one price list swap places."));
        list = q.value(1);
        (q.value(0).toInt() == a ? posA : posB) = q.value(2);
    }
    if (a == b || found != 2)
        throw Error(Error::Kind::NotFound, QStringLiteral("The price list has no such two entries."));
    c.conn().statement("UPDATE price_list_kinds SET plk_pos = ? WHERE plk_id = ?").run({posB, a});
    c.conn().statement("UPDATE price_list_kinds SET plk_pos = ? WHERE plk_id = ?").run({posA, b});
}

// --- prices --------------------------------------------------------------------------------------

// (id, price, date, entity, kind, list) -> the entry's id. Id 0 adds an entry; a day that already
// has a price of the entity, kind and list is refused.
void bp_price_update(Call& c)
{
    const int id = c.argInt(0), entity = c.argInt(3), kind = c.argInt(4), list = c.argInt(5);
    const qlonglong amount = priceAmount(c, 1);
    const double day = priceDay(c, 2);
    requireKindInList(c.conn(), list, kind);
    requireEntity(c.conn(), entity);
    {
        Statement q = c.conn().statement("SELECT 1 FROM prices WHERE pl_id = ? AND pk_id = ? AND ent_id = ? "
                                         "AND pr_date = ? AND pr_id <> ?");
        q.run({list, kind, entity, day, id});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("The item has a price of this kind for the day already."));
    }
    c.setReturn(
        insertOrUpdate(c.conn(), id,
                       "INSERT INTO prices (pr_price, pr_date, ent_id, pk_id, pl_id) VALUES (?, ?, ?, ?, ?) RETURNING pr_id",
                       "UPDATE prices SET pr_price = ?, pr_date = ?, ent_id = ?, pk_id = ?, pl_id = ? WHERE pr_id = ?",
                       {amount, day, entity, kind, list}, QStringLiteral("The price %1 does not exist.").arg(id)));
}

// (entity, kind, date, price, list): the price of the day, replacing the one the day had; a price
// of 0 removes the day's price, so that the one before it holds again.
void bp_price_set(Call& c)
{
    const int entity = c.argInt(0), kind = c.argInt(1), list = c.argInt(4);
    const double day = priceDay(c, 2);
    const qlonglong amount = priceAmount(c, 3);
    requireKindInList(c.conn(), list, kind);
    if (amount == 0) {
        c.conn()
            .statement("DELETE FROM prices WHERE pl_id = ? AND pk_id = ? AND ent_id = ? AND pr_date = ?")
            .run({list, kind, entity, day});
        return;
    }
    requireEntity(c.conn(), entity);
    c.conn()
        .statement("INSERT INTO prices (pl_id, pk_id, ent_id, pr_date, pr_price) VALUES (?, ?, ?, ?, ?) "
                   "ON CONFLICT (pl_id, pk_id, ent_id, pr_date) DO UPDATE SET pr_price = excluded.pr_price")
        .run({list, kind, entity, day, amount});
}

// (entity, kind, date, list). Row: the price in force on the date and the day it holds from; no
// row when there is none by then.
void bp_price_get(Call& c)
{
    Statement q = c.conn().statement("SELECT pr_price, pr_date FROM prices WHERE ent_id = ? AND pk_id = ? "
                                     "AND pr_date <= ? AND pl_id = ? ORDER BY pr_date DESC LIMIT 1");
    q.run({c.argInt(0), c.argInt(1), c.isNull(2) ? 0.0 : c.arg(2).toDouble(), c.argInt(3)});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Money, ColumnKind::Date}));
}

void bp_price_delete(Call& c)
{
    Statement q = c.conn().statement("DELETE FROM prices WHERE pr_id = ?");
    q.run({c.argInt(0)});
    requireOneRow(q, QStringLiteral("The price %1 does not exist.").arg(c.argInt(0)));
}

// (id, amount).
void bp_price_edit(Call& c)
{
    Statement q = c.conn().statement("UPDATE prices SET pr_price = ? WHERE pr_id = ?");
    q.run({priceAmount(c, 1), c.argInt(0)});
    requireOneRow(q, QStringLiteral("The price %1 does not exist.").arg(c.argInt(0)));
}

// (date, list, folder). Rows: entry id, kind, entity, day, price - the prices in force on the date
// of the entities right in the folder, for the kinds of the list, by entity and the list's order.
void bp_price_folder(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT p.pr_id, p.pk_id, p.ent_id, p.pr_date, p.pr_price FROM prices p "
        "JOIN price_list_kinds k ON k.pl_id = p.pl_id AND k.plk_kind = p.pk_id "
        "JOIN tree_items t ON t.elem_type = 3 AND t.elem_id = p.ent_id AND t.shortcut = 0 AND t.a1 = ? "
        "WHERE p.pl_id = ? AND p.pr_date = (SELECT MAX(w.pr_date) FROM prices w WHERE w.pl_id = p.pl_id "
        "AND w.pk_id = p.pk_id AND w.ent_id = p.ent_id AND w.pr_date <= ?) ORDER BY p.ent_id, k.plk_pos");
    q.run({c.argInt(2), c.argInt(1), c.isNull(0) ? 0.0 : c.arg(0).toDouble()});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Date,
                                         ColumnKind::Money}));
}

// (kind, entity, list). Rows: entry id, day, price of every dated price, the latest first.
void bp_price_history(Call& c)
{
    Statement q = c.conn().statement("SELECT pr_id, pr_date, pr_price FROM prices WHERE pk_id = ? AND ent_id = ? "
                                     "AND pl_id = ? ORDER BY pr_date DESC");
    q.run({c.argInt(0), c.argInt(1), c.argInt(2)});
    c.addResult(ResultSet(std::move(q), {ColumnKind::Value, ColumnKind::Date, ColumnKind::Money}));
}

// (list). Rows: kind, position of the list's entries.
void bpp_prlist_order(Call& c)
{
    Statement q = c.conn().statement("SELECT plk_kind, plk_pos FROM price_list_kinds WHERE pl_id = ? ORDER BY plk_pos");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (date, list, folder). Rows of the price sheet: entity, kind, the kind's position, the price in
// force on the date - of the entities right in the folder (bp_price_folder2) or anywhere below it
// (bpp_price_sheet).
void bp_price_folder2(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT p.ent_id, p.pk_id, k.plk_pos, p.pr_price FROM prices p "
        "JOIN price_list_kinds k ON k.pl_id = p.pl_id AND k.plk_kind = p.pk_id "
        "JOIN tree_items t ON t.elem_type = 3 AND t.elem_id = p.ent_id AND t.shortcut = 0 AND t.a1 = ? "
        "WHERE p.pl_id = ? AND p.pr_date = (SELECT MAX(w.pr_date) FROM prices w WHERE w.pl_id = p.pl_id "
        "AND w.pk_id = p.pk_id AND w.ent_id = p.ent_id AND w.pr_date <= ?) ORDER BY p.ent_id, k.plk_pos");
    q.run({c.argInt(2), c.argInt(1), c.isNull(0) ? 0.0 : c.arg(0).toDouble()});
    c.addResult(ResultSet(std::move(q), kMoneyLast));
}

void bpp_price_sheet(Call& c)
{
    const int folder = c.argInt(2);
    Statement q = c.conn().statement(
        "SELECT p.ent_id, p.pk_id, k.plk_pos, p.pr_price FROM prices p "
        "JOIN price_list_kinds k ON k.pl_id = p.pl_id AND k.plk_kind = p.pk_id "
        "JOIN tree_items t ON t.elem_type = 3 AND t.elem_id = p.ent_id AND t.shortcut = 0 "
        "AND (? = 0 OR ? IN (t.a1, t.a2, t.a3, t.a4, t.a5, t.a6, t.a7, t.a8)) "
        "WHERE p.pl_id = ? AND p.pr_date = (SELECT MAX(w.pr_date) FROM prices w WHERE w.pl_id = p.pl_id "
        "AND w.pk_id = p.pk_id AND w.ent_id = p.ent_id AND w.pr_date <= ?) ORDER BY p.ent_id, k.plk_pos");
    q.run({folder, folder, c.argInt(1), c.isNull(0) ? 0.0 : c.arg(0).toDouble()});
    c.addResult(ResultSet(std::move(q), kMoneyLast));
}

const Procedure kProcedures[] = {
    {"bp_prlist_load", bp_prlist_load, "", Access::Reads, kAnyone},
    {"bp_prlist_update", bp_prlist_update, "itti", area(acl::kPriceLists)},
    {"bp_prlist_delete", bp_prlist_delete, "i", area(acl::kPriceLists)},
    {"bp_prlist_setdefault", bp_prlist_setdefault, "i", area(acl::kPriceLists)},
    {"bp_prname_load", bp_prname_load, "", Access::Reads, kAnyone},
    {"bp_prname_update", bp_prname_update, "iittti", area(acl::kPriceKinds)},
    {"bp_prname_delete", bp_prname_delete, "i", area(acl::kPriceKinds)},
    {"bp_prname_inprice", bp_prname_inprice, "i", Access::Reads, kAnyone},
    {"bp_prprice_insert", bp_prprice_insert, "ii", area(acl::kPriceLists)},
    {"bp_prprice_delete", bp_prprice_delete, "i", area(acl::kPriceLists)},
    {"bp_prprice_swap", bp_prprice_swap, "ii", area(acl::kPriceLists)},
    {"bp_price_update", bp_price_update, "imdiii", element(acl::kPriceList, 5, acl::kEdit)},
    {"bp_price_set", bp_price_set, "iidmi", element(acl::kPriceList, 4, acl::kEdit)},
    {"bp_price_get", bp_price_get, "iidi", Access::Reads, kAnyone},
    {"bp_price_delete", bp_price_delete, "i", kAnyWriter},
    {"bp_price_edit", bp_price_edit, "im", kAnyWriter},
    {"bp_price_folder", bp_price_folder, "dii", Access::Reads, kAnyone},
    {"bp_price_history", bp_price_history, "iii", Access::Reads, kAnyone},
    {"bpp_prlist_order", bpp_prlist_order, "i", Access::Reads, kAnyone},
    {"bpp_price_sheet", bpp_price_sheet, "dii", Access::Reads, kAnyone},
    {"bp_price_folder2", bp_price_folder2, "dii", Access::Reads, kAnyone},
};

} // namespace procs_prices

std::span<const Procedure> priceProcedures()
{
    return procs_prices::kProcedures;
}

} // namespace zdb
