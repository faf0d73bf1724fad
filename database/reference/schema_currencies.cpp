#include "database/reference/schema_reference.h"

namespace zdb {

namespace {

// Dates are automation dates (REAL, days since 1899-12-30), money a 64-bit count of
// ten-thousandths, GUIDs the braced upper-case text. References to elements of other groups
// (agents, entities, ledger accounts) carry no foreign key: the procedures check them.
const char* const kTables[] = {
    // Currencies; cur_flags bit 0: the rate is reversed. cur_pattern: the money pattern's flags.
    "CREATE TABLE currencies (cur_id {ID}, cur_code TEXT, cur_short TEXT NOT NULL, cur_full TEXT, "
    "cur_inwords TEXT, cur_denom INTEGER NOT NULL DEFAULT 1, cur_flags INTEGER, cur_pattern {BIG})",
    // Kinds of exchange rate; rk_flags bit 0 marks the one default kind.
    "CREATE TABLE rate_kinds (rk_id {ID}, rk_name TEXT NOT NULL, rk_memo TEXT, rk_flags INTEGER)",
    // One rate of a currency for a kind on a day (rt_date a whole day).
    "CREATE TABLE rates (rt_id {ID}, cur_id INTEGER NOT NULL REFERENCES currencies (cur_id), "
    "rk_id INTEGER NOT NULL REFERENCES rate_kinds (rk_id), rt_date {REAL}, rt_rate {BIG})",
    "CREATE UNIQUE INDEX rates_day ON rates (cur_id, rk_id, rt_date)",

    "CREATE TABLE banks (bank_id {ID}, bank_guid TEXT UNIQUE, bank_code TEXT NOT NULL, "
    "bank_name TEXT NOT NULL, bank_memo TEXT, bank_city TEXT, bank_country TEXT, bank_corracc TEXT, "
    "bank_corr INTEGER REFERENCES banks (bank_id))",
    "CREATE INDEX banks_code ON banks (bank_code)",
    // The bank accounts of an agent in the order ba_order gives (swapped by bp_bankacc_swap);
    // ba_aux is kept as the client sends it.
    "CREATE TABLE bank_accounts (ba_id {ID}, ag_id INTEGER NOT NULL, "
    "bank_id INTEGER NOT NULL REFERENCES banks (bank_id), ba_aux INTEGER NOT NULL DEFAULT 0, "
    "ba_no TEXT, ba_memo TEXT, ba_tag TEXT, acc_id INTEGER, cur_id INTEGER REFERENCES currencies (cur_id), "
    "ba_flags INTEGER, ba_order INTEGER NOT NULL)",
    "CREATE INDEX bank_accounts_agent ON bank_accounts (ag_id, ba_order)",

    // Batches of an entity.
    "CREATE TABLE series (ser_id {ID}, ent_id INTEGER NOT NULL, ser_name TEXT, ser_tag TEXT, "
    "ser_memo TEXT, ser_number TEXT, ser_code TEXT, ser_datein {REAL}, ser_dateout {REAL}, "
    "ser_pricein {BIG}, ser_priceout {BIG}, ag_from INTEGER)",
    "CREATE INDEX series_entity ON series (ent_id)",

    // Recipes of an entity and their entries (the components).
    "CREATE TABLE recipes (rc_id {ID}, ent_id INTEGER NOT NULL, rc_name TEXT, rc_tag TEXT, "
    "rc_memo TEXT, rc_datein {REAL}, rc_dateout {REAL}, rc_qty {BIG}, rc_aux1 INTEGER, "
    "rc_aux2 INTEGER, rc_aux3 INTEGER)",
    "CREATE INDEX recipes_entity ON recipes (ent_id)",
    "CREATE TABLE recipe_entries (re_id {ID}, rc_id INTEGER NOT NULL REFERENCES recipes (rc_id), "
    "ent_id INTEGER NOT NULL, re_qty {BIG} NOT NULL, re_ratio {BIG}, re_tag TEXT, ag_id INTEGER)",
    "CREATE INDEX recipe_entries_recipe ON recipe_entries (rc_id)",
};

} // namespace

void createCurrencyTables(Connection& conn)
{
    for (const char* text : kTables)
        conn.execDirect(conn.dialect().ddl(QString::fromUtf8(text)));
}

} // namespace zdb
