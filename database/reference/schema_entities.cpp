#include "database/reference/schema_reference.h"

namespace zdb {

namespace {

// Entities are the accounting objects (goods, materials, services, fixed assets and their
// groups); their places in the tree are tree_items of kind 3. Kinds 0 and 1 are groups. A NULL
// unit or account means none; the own-flags say whether the entity's unit and account are its
// own or its group's. Texts the card leaves empty are NULL.
//
// Dates are automation dates (REAL); money values (an asset's percentage and useful life, a
// unit's coefficient) are 64-bit counts of ten-thousandths. GUIDs are braced upper-case text.
//
// An entity's account is a row of the chart of accounts, another group's table: no foreign key
// points there, the save checks it.
const char* const kTables[] = {
    "CREATE TABLE entities (ent_id {ID}, ent_type INTEGER NOT NULL DEFAULT 0, ent_name TEXT NOT NULL, "
    "ent_tag TEXT, ent_memo TEXT, ent_cat TEXT, ent_nom TEXT, ent_art TEXT, ent_bar TEXT, ent_code TEXT, "
    "ent_unit INTEGER, ent_unself INTEGER, ent_acc INTEGER, ent_acself INTEGER, "
    "ent_guid TEXT NOT NULL UNIQUE)",
    "CREATE INDEX entities_type ON entities (ent_type)",
    "CREATE INDEX entities_unit ON entities (ent_unit)",
    // One card per fixed-asset entity.
    "CREATE TABLE assets (ent_id INTEGER PRIMARY KEY REFERENCES entities (ent_id) ON DELETE CASCADE, "
    "as_datein {REAL}, as_inactno TEXT, as_inactdate {REAL}, as_manufacturer TEXT, as_manufdate {REAL}, "
    "as_passport TEXT, as_manufno TEXT, as_code TEXT, as_percent {BIG}, as_dateout {REAL}, "
    "as_auxtext1 TEXT, as_auxdate {REAL}, as_usefullife {BIG}, as_auxtext2 TEXT)",
    "CREATE TABLE units (unit_id {ID}, unit_short TEXT NOT NULL, unit_name TEXT, unit_memo TEXT, "
    "unit_tag TEXT, unit_guid TEXT NOT NULL UNIQUE)",
    // The further units of an entity, in the order of its list (positions 1, 2 ...); one of them
    // equals num / denom of the entity's base unit.
    "CREATE TABLE entity_units (eu_id {ID}, ent_id INTEGER NOT NULL REFERENCES entities (ent_id) "
    "ON DELETE CASCADE, unit_id INTEGER NOT NULL REFERENCES units (unit_id), "
    "order_no INTEGER NOT NULL, eu_num {BIG} NOT NULL, eu_denom {BIG} NOT NULL)",
    "CREATE UNIQUE INDEX entity_units_unit ON entity_units (ent_id, unit_id)",
    "CREATE INDEX entity_units_order ON entity_units (ent_id, order_no)",
    "CREATE INDEX entity_units_of_unit ON entity_units (unit_id)",
};

} // namespace

void createEntityTables(Connection& conn)
{
    for (const char* text : kTables)
        conn.execDirect(conn.dialect().ddl(QString::fromUtf8(text)));
}

} // namespace zdb
