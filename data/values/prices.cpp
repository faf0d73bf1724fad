/*
 * Keeps price lists, price kinds and the dated prices of entities, all through stored procedures.
 * Records with a fixed layout use generated readers and binders, while the other calls set their
 * parameters by hand, in an order that differs from one procedure to the next. A single price is
 * addressed by entity, kind, date and list; removing it means setting it to zero, and a price that
 * is not found reads as zero. The row sources fill one reused record per row and hand it to OnRow,
 * with price lists first filtered by the access rights.
 */
#include "data/values/prices.h"

#include "base/foundation/texts.h"
#include "data/access/acl.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "database/values/records.h"

namespace prices {

// Readers are called with a rowset and a row, binders with a command, the first parameter's number
// and a row. PRICE_ITEM_INFO has two readers because the kinds within one list arrive in a
// different layout from the plain kinds.
DB_RECORD_READER(readPriceList, PRICE_LIST_INFO, ZDB_PRICE_LIST_RECORD)
DB_RECORD_BINDER(bindPriceList, PRICE_LIST_INFO, ZDB_PRICE_LIST_RECORD)
DB_RECORD_READER(readPriceKind, PRICE_ITEM_INFO, ZDB_PRICE_KIND_RECORD)
DB_RECORD_BINDER(bindPriceKind, PRICE_ITEM_INFO, ZDB_PRICE_KIND_RECORD)
DB_RECORD_READER(readPriceKindInList, PRICE_ITEM_INFO, ZDB_PRICE_KIND_IN_LIST_RECORD)

VARIANT dateVariant(const COleDateTime& date)
{
    VARIANT v{};
    v.vt = VT_DATE;
    // A date without a valid status is sent as day zero, not as NULL and not as whatever number it
    // still holds.
    v.date = date.GetStatus() == COleDateTime::valid ? date.m_dt : 0.0;
    return v;
}

// Copies the raw amount, a 64-bit integer in ten-thousandths: 12.50 is held as 125000. The status
// of the amount is not carried over.
VARIANT moneyVariant(const COleCurrency& amount)
{
    VARIANT v{};
    v.vt = VT_CY;
    v.cyVal = amount.m_cur;
    return v;
}

// Gives a VT_CY variant that holds 0, not an empty or NULL one, so it can be bound as a real
// price.
COleVariant zeroMoney()
{
    return COleVariant(COleCurrency());
}

// Runs a price call (entity, kind, date, price, list).
bool setSingle(const PRICE_BODY_INFO& row, long listId)
{
    // Serves both setting and removing a price. The row's ID plays no part; entity, kind, date and
    // list say which price is meant.
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_price_set} ?,?,?,?,?"));
        cmd.SetI4(1, qint32(row.EntityID));
        cmd.SetI4(2, qint32(row.PriceKindID));
        cmd.SetVariant(3, row.Date);
        cmd.SetVariant(4, row.Price);
        cmd.SetI4(5, qint32(listId));
        cmd.Execute();
        return true;
    });
}

} // namespace prices

// --- PRICE_LIST_INFO -----------------------------------------------------------------------------

bool PRICE_LIST_INFO::DB_Update()
{
    // Parameter 1 receives the return value, so the four bound fields start at 2. ID is handed to
    // DB_RunSave itself, which puts the saved record's id there.
    return DB_RunSave(QStringLiteral("{? = call bp_prlist_update} ?, ?, ?, ?"), ID,
                      [&](oledb::Command& cmd) { prices::bindPriceList(cmd, 2, *this); });
}

bool PRICE_LIST_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_prlist_delete} ?", id);
}

bool PRICE_LIST_INFO::DB_SetDefault(long id)
{
    return DB_ExecProcId(u"{call bp_prlist_setdefault} ?", id);
}

bool DBC_PRICE_LISTS::QueryAll()
{
    // One record serves all rows and is reset before each read, so OnRow must not keep a pointer
    // to it. Lists that the access check hides are skipped without changing the result, so true
    // with no rows is possible.
    PRICE_LIST_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_prlist_load}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row = PRICE_LIST_INFO();
            prices::readPriceList(rs, row);
            // The list's own entry decides, a deny included; only a list without an entry of its
            // own falls back to the entry of all price lists (id 0).
            if (extAclIsItemFlagRoot(AccessListKey(alPriceList), row.ID, aclVisible))
                OnRow(row);
        });
}

// --- PRICE_ITEM_INFO -----------------------------------------------------------------------------

bool PRICE_ITEM_INFO::DB_Update()
{
    // Six fields are bound from parameter 2 on, after the return value. The binder's record and
    // the markers in the command must change together.
    return DB_RunSave(QStringLiteral("{? = call bp_prname_update} ?, ?, ?, ?, ?, ?"), ID,
                      [&](oledb::Command& cmd) { prices::bindPriceKind(cmd, 2, *this); });
}

bool PRICE_ITEM_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_prname_delete} ?", id);
}

// Adds this kind to a list and takes over the id and position of the new link. These two fields
// are set only when the procedure returns a row.
bool PRICE_ITEM_INFO::DB_InsertToPrice(long listId)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_prprice_insert} ?,?"));
        cmd.SetI4(1, qint32(listId));
        cmd.SetI4(2, qint32(ID));
        oledb::Rowset rs = cmd.Execute();
        // No row means that the kind was not included. This is told to the user as a warning and
        // gives false, although the call itself went through.
        if (rs.MoveNext() != S_OK) {
            enum : unsigned { IDS_PRICE_KIND_NOT_INCLUDED = 49650 };
            DbShowMessage(extLoadText(IDS_PRICE_KIND_NOT_INCLUDED), DbMessageIcon::Warning);
            return false;
        }
        LinkID = rs.GetI4(1);
        Position = rs.GetI4(2);
        return true;
    });
}

// Expects the LinkID of a kind within a list, not the kind's own ID; DB_Delete is the call that
// takes the latter.
bool PRICE_ITEM_INFO::DB_DeleteFromPrice(long linkId)
{
    return DB_ExecProcId(u"{call bp_prprice_delete} ?", linkId);
}

// Both arguments are link ids, as DB_InsertToPrice stores them in LinkID.
bool PRICE_ITEM_INFO::DB_Swap(long firstLink, long secondLink)
{
    return DB_ExecProcId2(u"{call bp_prprice_swap} ?,?", firstLink, secondLink);
}

bool DBC_PRICENAME::QueryAll()
{
    PRICE_ITEM_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_prname_load}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row = PRICE_ITEM_INFO();
            prices::readPriceKind(rs, row);
            OnRow(row);
        });
}

// Lists the kinds of one price list, while QueryAll lists every kind; the two need different
// readers because their columns differ.
bool DBC_PRICENAME::QueryPrice(long listId)
{
    PRICE_ITEM_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_prname_inprice} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(listId)); },
        [&](const oledb::Rowset& rs) {
            row = PRICE_ITEM_INFO();
            prices::readPriceKindInList(rs, row);
            OnRow(row);
        });
}

// --- PRICE_BODY_INFO -----------------------------------------------------------------------------

bool PRICE_BODY_INFO::DB_Update(long listId)
{
    // Price comes before date here, while setSingle sends the date first. Both are variants, so
    // mixing them up would still compile.
    return DB_RunSave(QStringLiteral("{? = call bp_price_update} ?, ?, ?, ?, ?, ?"), ID, [&](oledb::Command& cmd) {
        cmd.SetI4(2, qint32(ID));
        cmd.SetVariant(3, Price);
        cmd.SetVariant(4, Date);
        cmd.SetI4(5, qint32(EntityID));
        cmd.SetI4(6, qint32(PriceKindID));
        cmd.SetI4(7, qint32(listId));
    });
}

bool PRICE_BODY_INFO::DB_SetSingle(long listId)
{
    return prices::setSingle(*this, listId);
}

bool PRICE_BODY_INFO::DB_DeleteSingle(long listId)
{
    // Removing is setting to zero. The record's own Price is overwritten before the call and stays
    // zero even if the call fails.
    Price = prices::zeroMoney();
    return prices::setSingle(*this, listId);
}

bool PRICE_BODY_INFO::DB_QuerySingle(long listId)
{
    // Zero is set first, so a failed call, an empty result and a NULL price all leave 0 and never
    // the price of an earlier query.
    Price = prices::zeroMoney();
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_price_get} ?,?,?,?"));
        cmd.SetI4(1, qint32(EntityID));
        cmd.SetI4(2, qint32(PriceKindID));
        cmd.SetVariant(3, Date);
        cmd.SetI4(4, qint32(listId));
        oledb::Rowset rs = cmd.Execute();
        // A missing row is not an error: the method still returns true, and the caller sees a
        // price of zero.
        if (rs.MoveNext() == S_OK) {
            COleVariant cell;
            if (rs.GetStatus(1) != oledb::DBSTATUS_S_ISNULL) {
                DB_ReadVariant(rs, 1, cell);
                Price = cell;
            }
            // Extra is not reset beforehand, unlike Price, so a NULL here leaves what the record
            // held before the call.
            if (rs.GetStatus(2) != oledb::DBSTATUS_S_ISNULL) {
                DB_ReadVariant(rs, 2, cell);
                Extra = cell;
            }
        }
        return true;
    });
}

bool PRICE_BODY_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u"{call bp_price_delete} ?", id);
}

// Changes the amount of an existing price by its own id; entity, kind, date and list are not sent.
bool PRICE_BODY_INFO::DB_Edit(long id, const COleCurrency& amount)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_price_edit} ?,?"));
        cmd.SetI4(1, qint32(id));
        cmd.SetVariant(2, prices::moneyVariant(amount));
        cmd.Execute();
        return true;
    });
}

bool DBC_PRICEBODY::Query(const PRICE_BODYQUERY& query)
{
    PRICE_BODY_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_price_folder} ?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetVariant(1, prices::dateVariant(query.Date));
            cmd.SetI4(2, qint32(query.ListID));
            cmd.SetI4(3, qint32(query.FolderID));
        },
        [&](const oledb::Rowset& rs) {
            // The reset clears the fields that this query does not return, so nothing that OnRow
            // wrote into them carries over to the next row.
            row = PRICE_BODY_INFO();
            row.ID = rs.GetI4(1);
            row.PriceKindID = rs.GetI4(2);
            row.EntityID = rs.GetI4(3);
            DB_ReadVariant(rs, 4, row.Date);
            DB_ReadVariant(rs, 5, row.Price);
            OnRow(row);
        });
}

bool DBC_PRICEBODY::QueryHistory(long listId, long kindId, long entityId)
{
    PRICE_BODY_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_price_history} ?,?,?"),
        [&](oledb::Command& cmd) {
            // The procedure wants kind, entity, list, whereas the method takes list, kind, entity.
            // All three are plain numbers, so a swap would go unnoticed.
            cmd.SetI4(1, qint32(kindId));
            cmd.SetI4(2, qint32(entityId));
            cmd.SetI4(3, qint32(listId));
        },
        [&](const oledb::Rowset& rs) {
            row = PRICE_BODY_INFO();
            row.ID = rs.GetI4(1);
            // The rows bring only id, date and price; the entity and the kind are the same for the
            // whole history and are filled in from the arguments.
            row.EntityID = entityId;
            row.PriceKindID = kindId;
            DB_ReadVariant(rs, 2, row.Date);
            DB_ReadVariant(rs, 3, row.Price);
            OnRow(row);
        });
}

// --- DBC_PRICE_SHEET -----------------------------------------------------------------------------

bool DBC_PRICE_SHEET::GetPriceOrder(long listId, QMap<long, long>& order)
{
    // Adds to the map without emptying it, so a caller that reuses a map has to clear it first.
    return DB_RunRowQuery(
        QStringLiteral("{call bpp_prlist_order} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(listId)); },
        [&](const oledb::Rowset& rs) {
            auto orZero = [&](int column) {
                return rs.GetStatus(column) == oledb::DBSTATUS_S_ISNULL ? 0L : long(rs.GetI4(column));
            };
            // QMap::insert replaces the value of an existing key: the rows (7, 1) and (7, 3) leave
            // 7 with 3. A NULL counts as 0, on either side.
            order.insert(orZero(1), orZero(2));
        });
}

bool DBC_PRICE_SHEET::Query(const DBC_PRICE_SHEET_INFO& info)
{
    PRICE_SHEET_ROW row;
    // Both procedures take a date and two ids and are read with the same columns. What FirstID and
    // SecondID must hold therefore depends on Sheet.
    return DB_RunRowQuery(
        info.Sheet ? QStringLiteral("{call bpp_price_sheet} ?,?,?") : QStringLiteral("{call bp_price_folder2} ?,?,?"),
        [&](oledb::Command& cmd) {
            cmd.SetVariant(1, prices::dateVariant(info.Date));
            cmd.SetI4(2, qint32(info.FirstID));
            cmd.SetI4(3, qint32(info.SecondID));
        },
        [&](const oledb::Rowset& rs) {
            row = PRICE_SHEET_ROW();
            row.C = rs.GetI4(1);
            row.B = rs.GetI4(2);
            row.A = rs.GetI4(3);
            DB_ReadVariant(rs, 4, row.Value);
            row.Amount = COleCurrency(row.Value);
            // Keeps a missing price apart from a price of zero: NULL gives an amount of 0 with the
            // status invalid, a stored 0 stays valid. Receivers must check the status before they
            // use Amount.
            if (row.Value.vt == VT_NULL || row.Value.vt == VT_EMPTY) {
                row.Amount = COleCurrency();
                row.Amount.SetStatus(COleCurrency::invalid);
            }
            OnRow(row);
        });
}
