#include "database/access/schema_access.h"

namespace zdb {

namespace {

enum class Only { Both, SQLite, PostgreSQL };

struct Ddl {
    Only only;
    const char* text;
};

// Tree items keep their whole path (ancestors nearest first, 0 past the top), so that a subtree is
// one indexed look-up and a path never needs a recursive query. Eight ancestors are the most a
// path may hold.
const Ddl kTables[] = {
    {Only::Both, "CREATE TABLE acl_entries (holder TEXT NOT NULL, elem_type INTEGER NOT NULL, "
                 "elem_id INTEGER NOT NULL, flags {BIG} NOT NULL, flags2 {BIG} NOT NULL, "
                 "PRIMARY KEY (holder, elem_type, elem_id))"},
    {Only::Both, "CREATE INDEX acl_entries_elem ON acl_entries (elem_type, elem_id)"},
    {Only::Both, "CREATE TABLE holder_rights (holder TEXT NOT NULL, kind INTEGER NOT NULL, "
                 "mask {BIG} NOT NULL, PRIMARY KEY (holder, kind))"},
    {Only::Both, "CREATE TABLE right_flags (value INTEGER PRIMARY KEY, description TEXT NOT NULL)"},
    {Only::Both, "INSERT INTO right_flags (value, description) VALUES "
                 "(1, 'Вход в программу запрещен'), (2, 'Только чтение')"},
    {Only::Both, "CREATE TABLE tree_items (item_key {ID}, elem_type INTEGER NOT NULL, "
                 "elem_id INTEGER NOT NULL, a1 INTEGER NOT NULL, a2 INTEGER NOT NULL, "
                 "a3 INTEGER NOT NULL, a4 INTEGER NOT NULL, a5 INTEGER NOT NULL, a6 INTEGER NOT NULL, "
                 "a7 INTEGER NOT NULL, a8 INTEGER NOT NULL, shortcut INTEGER NOT NULL DEFAULT 0)"},
    {Only::Both, "CREATE UNIQUE INDEX tree_items_path ON tree_items "
                 "(elem_type, elem_id, a1, a2, a3, a4, a5, a6, a7, a8)"},
    {Only::Both, "CREATE INDEX tree_items_parent ON tree_items (elem_type, a1)"},
    {Only::Both, "CREATE TABLE doc_states (id {ID}, number INTEGER NOT NULL, name TEXT NOT NULL, "
                 "code TEXT, value INTEGER)"},
    {Only::Both, "CREATE TABLE state_flags (state_id INTEGER NOT NULL REFERENCES doc_states(id) "
                 "ON DELETE CASCADE, holder TEXT NOT NULL, flags {BIG} NOT NULL, "
                 "PRIMARY KEY (state_id, holder))"},
    {Only::Both, "CREATE TABLE state_next (state_id INTEGER NOT NULL REFERENCES doc_states(id) "
                 "ON DELETE CASCADE, holder TEXT NOT NULL, next_id INTEGER NOT NULL "
                 "REFERENCES doc_states(id) ON DELETE CASCADE, PRIMARY KEY (state_id, holder, next_id))"},
    {Only::Both, "CREATE TABLE menu_actions (id {ID}, position INTEGER NOT NULL, caption TEXT, "
                 "action TEXT, level INTEGER)"},
    {Only::Both, "CREATE TABLE user_params (user_name TEXT NOT NULL, name TEXT NOT NULL, "
                 "value_type INTEGER NOT NULL, text_value TEXT, money_value {BIG}, int_value INTEGER, "
                 "date_value {REAL}, PRIMARY KEY (user_name, name))"},
    // Roles of the server that this database's administration made (PostgreSQL roles belong to
    // the whole server; the database lists only its own).
    {Only::PostgreSQL, "CREATE TABLE app_roles (name TEXT PRIMARY KEY, is_group INTEGER NOT NULL)"},
    // Role statements need the role name as an identifier and the password as a literal; both are
    // quoted by the server (format %I and %L), so neither is ever joined into text by the client.
    {Only::PostgreSQL,
     "CREATE OR REPLACE FUNCTION zem_role_ddl(op TEXT, role_name TEXT, arg TEXT) RETURNS void "
     "LANGUAGE plpgsql AS $$ BEGIN "
     "IF op = 'create_login' THEN EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', role_name, arg); "
     "ELSIF op = 'create_group' THEN EXECUTE format('CREATE ROLE %I NOLOGIN', role_name); "
     "ELSIF op = 'password' THEN EXECUTE format('ALTER ROLE %I PASSWORD %L', role_name, arg); "
     "ELSIF op = 'drop' THEN EXECUTE format('DROP ROLE %I', role_name); "
     "ELSIF op = 'grant' THEN EXECUTE format('GRANT %I TO %I', arg, role_name); "
     "ELSIF op = 'revoke' THEN EXECUTE format('REVOKE %I FROM %I', arg, role_name); "
     "ELSIF op = 'tables' THEN EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES "
     "IN SCHEMA %I TO %I', current_schema(), role_name); "
     "ELSIF op = 'untables' THEN EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM %I', "
     "current_schema(), role_name); "
     "ELSE RAISE EXCEPTION 'unknown role operation'; END IF; END $$"},
};

bool applies(Only only, Engine engine)
{
    return only == Only::Both || (only == Only::SQLite) == (engine == Engine::SQLite);
}

} // namespace

void createAccessTables(Connection& conn)
{
    for (const Ddl& d : kTables)
        if (applies(d.only, conn.dialect().engine()))
            conn.execDirect(conn.dialect().ddl(QString::fromUtf8(d.text)));
}

} // namespace zdb
