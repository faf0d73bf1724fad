#include "database/reference/schema_reference.h"

namespace zdb {

namespace {

// Charts of accounts and their accounts share one table, so that every element of the account
// tree (kind 1 of tree_items) has one id: a chart stands at the top of the tree with a negative
// kind (-1; the application also knows -2), groups (kind 0) and accounts below it. GUIDs are the
// braced upper-case text. acc_s_type is the balance kind (0 to 2), acc_flag the card's yes/no mark.
//
// Enumerations: named lists of values; a value belongs to one enumeration and goes with it.
const char* const kTables[] = {
    "CREATE TABLE accounts (acc_id {ID}, acc_type INTEGER NOT NULL DEFAULT 0, acc_name TEXT NOT NULL, "
    "acc_tag TEXT, acc_memo TEXT, acc_code TEXT NOT NULL DEFAULT '', acc_flag INTEGER, acc_s_type INTEGER, "
    "acc_guid TEXT NOT NULL UNIQUE)",
    "CREATE INDEX accounts_code ON accounts (acc_code)",
    "CREATE TABLE enum_names (en_id {ID}, en_name TEXT NOT NULL, en_tag TEXT)",
    "CREATE TABLE enum_values (ev_id {ID}, ev_enum INTEGER NOT NULL REFERENCES enum_names(en_id) "
    "ON DELETE CASCADE, ev_name TEXT NOT NULL, ev_tag TEXT)",
    "CREATE INDEX enum_values_enum ON enum_values (ev_enum)",
};

} // namespace

void createAccountTables(Connection& conn)
{
    for (const char* text : kTables)
        conn.execDirect(conn.dialect().ddl(QString::fromUtf8(text)));
}

} // namespace zdb
