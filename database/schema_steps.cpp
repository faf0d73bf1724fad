#include "database/schema_steps.h"

#include "database/totals.h"

namespace zdb::schema {

namespace {

// Revision 1: the foundation - system parameters, the change log, application locks, users.
// Users and groups of a PostgreSQL database are the server's roles; a single-file database keeps
// its own with salted password hashes.
const Ddl kRevision1[] = {
    {Only::Both, "CREATE TABLE sys_params (name TEXT PRIMARY KEY, text_value TEXT, "
                 "num_value INTEGER, date_value {REAL})"},
    {Only::Both, "CREATE TABLE change_log (id {ID}, at {REAL} NOT NULL, user_name TEXT, "
                 "element_kind INTEGER, element_id INTEGER, action INTEGER, memo TEXT)"},
    {Only::Both, "CREATE INDEX change_log_at ON change_log (at)"},
    {Only::SQLite, "CREATE TABLE app_locks (name TEXT PRIMARY KEY, owner TEXT NOT NULL, "
                   "pid INTEGER, host TEXT, depth INTEGER NOT NULL)"},
    {Only::SQLite, "CREATE TABLE users (id {ID}, name TEXT NOT NULL UNIQUE, salt {BLOB}, "
                   "hash {BLOB}, is_admin INTEGER NOT NULL DEFAULT 0)"},
    {Only::SQLite, "CREATE TABLE user_groups (id {ID}, name TEXT NOT NULL UNIQUE)"},
    {Only::SQLite, "CREATE TABLE group_members (group_id INTEGER NOT NULL REFERENCES user_groups(id) "
                   "ON DELETE CASCADE, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                   "PRIMARY KEY (group_id, user_id))"},
    {Only::PostgreSQL, "CREATE OR REPLACE FUNCTION zem_fold(TEXT) RETURNS TEXT "
                       "LANGUAGE sql IMMUTABLE AS 'SELECT lower($1)'"},
    {Only::Both, "INSERT INTO sys_params (name, text_value, num_value) VALUES "
                 "('LOG', 'OFF', 30), ('LOGDOC', 'OFF', NULL), ('WEB_INTERFACE', NULL, 0)"},
};

// Revision 2: access lists, rights, element trees, document states, menu actions, user parameters.
// A user or group is a "holder" named as stored. Tree items keep their whole path (ancestors
// nearest first, 0 past the top), so that a subtree is one indexed look-up and a path never needs
// a recursive query. Eight ancestors are the most a path may hold.
const Ddl kRevision2[] = {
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
    {Only::PostgreSQL, "CREATE OR REPLACE FUNCTION zem_role_ddl(op TEXT, role_name TEXT, arg TEXT) RETURNS void "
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

// Revision 3: agents (placed in the element tree) and the payroll's periods.
// Dates are automation dates (REAL, days since 1899-12-30); GUIDs the braced upper-case text.
// The kind (ag_type) is 0 for a group; the application uses 1 enterprise, 2 department,
// 3 employee, 4 private person, 5 own company.
// A period is a month of a year, at most one per month; pp_closed is 1 once the period is closed.
const Ddl kRevision3[] = {
    {Only::Both, "CREATE TABLE agents (ag_id {ID}, ag_type INTEGER NOT NULL DEFAULT 0, ag_name TEXT NOT NULL, "
                 "ag_tag TEXT, ag_memo TEXT, ag_code TEXT, ag_tabno TEXT, ag_vatno TEXT, ag_regno TEXT, "
                 "ag_address TEXT, ag_phone TEXT, ag_passport TEXT, ag_email TEXT, ag_www TEXT, ag_contact TEXT, "
                 "ag_country TEXT, ag_datein {REAL}, ag_dateout {REAL}, ag_guid TEXT NOT NULL UNIQUE)"},
    {Only::Both, "CREATE INDEX agents_type ON agents (ag_type)"},
    {Only::Both, "CREATE TABLE payroll_periods (pp_id {ID}, pp_month INTEGER NOT NULL CHECK (pp_month BETWEEN 1 AND 12), "
                 "pp_year INTEGER NOT NULL, pp_closed INTEGER NOT NULL DEFAULT 0, UNIQUE (pp_year, pp_month))"},
};

// Revision 4: the other reference data. Groups keep no foreign keys to each other's tables; their
// procedures check what refers to what.
const Ddl kRevision4[] = {
    // Dates are automation dates (REAL, days since 1899-12-30), money a 64-bit count of
    // ten-thousandths, GUIDs the braced upper-case text. References to elements of other groups
    // (agents, entities, ledger accounts) carry no foreign key: the procedures check them.
    // Currencies; cur_flags bit 0: the rate is reversed. cur_pattern: the money pattern's flags.
    {Only::Both, "CREATE TABLE currencies (cur_id {ID}, cur_code TEXT, cur_short TEXT NOT NULL, cur_full TEXT, "
                 "cur_inwords TEXT, cur_denom INTEGER NOT NULL DEFAULT 1, cur_flags INTEGER, cur_pattern {BIG})"},
    // Kinds of exchange rate; rk_flags bit 0 marks the one default kind.
    {Only::Both, "CREATE TABLE rate_kinds (rk_id {ID}, rk_name TEXT NOT NULL, rk_memo TEXT, rk_flags INTEGER)"},
    // One rate of a currency for a kind on a day (rt_date a whole day).
    {Only::Both, "CREATE TABLE rates (rt_id {ID}, cur_id INTEGER NOT NULL REFERENCES currencies (cur_id), "
                 "rk_id INTEGER NOT NULL REFERENCES rate_kinds (rk_id), rt_date {REAL}, rt_rate {BIG})"},
    {Only::Both, "CREATE UNIQUE INDEX rates_day ON rates (cur_id, rk_id, rt_date)"},
    {Only::Both, "CREATE TABLE banks (bank_id {ID}, bank_guid TEXT UNIQUE, bank_code TEXT NOT NULL, "
                 "bank_name TEXT NOT NULL, bank_memo TEXT, bank_city TEXT, bank_country TEXT, bank_corracc TEXT, "
                 "bank_corr INTEGER REFERENCES banks (bank_id))"},
    {Only::Both, "CREATE INDEX banks_code ON banks (bank_code)"},
    // The bank accounts of an agent in the order ba_order gives (swapped by bp_bankacc_swap);
    // ba_aux is kept as the client sends it.
    {Only::Both, "CREATE TABLE bank_accounts (ba_id {ID}, ag_id INTEGER NOT NULL, "
                 "bank_id INTEGER NOT NULL REFERENCES banks (bank_id), ba_aux INTEGER NOT NULL DEFAULT 0, "
                 "ba_no TEXT, ba_memo TEXT, ba_tag TEXT, acc_id INTEGER, cur_id INTEGER REFERENCES currencies (cur_id), "
                 "ba_flags INTEGER, ba_order INTEGER NOT NULL)"},
    {Only::Both, "CREATE INDEX bank_accounts_agent ON bank_accounts (ag_id, ba_order)"},
    // Batches of an entity.
    {Only::Both, "CREATE TABLE series (ser_id {ID}, ent_id INTEGER NOT NULL, ser_name TEXT, ser_tag TEXT, "
                 "ser_memo TEXT, ser_number TEXT, ser_code TEXT, ser_datein {REAL}, ser_dateout {REAL}, "
                 "ser_pricein {BIG}, ser_priceout {BIG}, ag_from INTEGER)"},
    {Only::Both, "CREATE INDEX series_entity ON series (ent_id)"},
    // Recipes of an entity and their entries (the components).
    {Only::Both, "CREATE TABLE recipes (rc_id {ID}, ent_id INTEGER NOT NULL, rc_name TEXT, rc_tag TEXT, "
                 "rc_memo TEXT, rc_datein {REAL}, rc_dateout {REAL}, rc_qty {BIG}, rc_aux1 INTEGER, "
                 "rc_aux2 INTEGER, rc_aux3 INTEGER)"},
    {Only::Both, "CREATE INDEX recipes_entity ON recipes (ent_id)"},
    {Only::Both, "CREATE TABLE recipe_entries (re_id {ID}, rc_id INTEGER NOT NULL REFERENCES recipes (rc_id), "
                 "ent_id INTEGER NOT NULL, re_qty {BIG} NOT NULL, re_ratio {BIG}, re_tag TEXT, ag_id INTEGER)"},
    {Only::Both, "CREATE INDEX recipe_entries_recipe ON recipe_entries (rc_id)"},
    // Charts of accounts and their accounts share one table, so that every element of the account
    // tree (kind 1 of tree_items) has one id: a chart stands at the top of the tree with a negative
    // kind (-1; the application also knows -2), groups (kind 0) and accounts below it. GUIDs are the
    // braced upper-case text. acc_s_type is the balance kind (0 to 2), acc_flag the card's yes/no mark.
    //
    // Enumerations: named lists of values; a value belongs to one enumeration and goes with it.
    {Only::Both, "CREATE TABLE accounts (acc_id {ID}, acc_type INTEGER NOT NULL DEFAULT 0, acc_name TEXT NOT NULL, "
                 "acc_tag TEXT, acc_memo TEXT, acc_code TEXT NOT NULL DEFAULT '', acc_flag INTEGER, acc_s_type INTEGER, "
                 "acc_guid TEXT NOT NULL UNIQUE)"},
    {Only::Both, "CREATE INDEX accounts_code ON accounts (acc_code)"},
    {Only::Both, "CREATE TABLE enum_names (en_id {ID}, en_name TEXT NOT NULL, en_tag TEXT)"},
    {Only::Both, "CREATE TABLE enum_values (ev_id {ID}, ev_enum INTEGER NOT NULL REFERENCES enum_names(en_id) "
                 "ON DELETE CASCADE, ev_name TEXT NOT NULL, ev_tag TEXT)"},
    {Only::Both, "CREATE INDEX enum_values_enum ON enum_values (ev_enum)"},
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
    {Only::Both, "CREATE TABLE entities (ent_id {ID}, ent_type INTEGER NOT NULL DEFAULT 0, ent_name TEXT NOT NULL, "
                 "ent_tag TEXT, ent_memo TEXT, ent_cat TEXT, ent_nom TEXT, ent_art TEXT, ent_bar TEXT, ent_code TEXT, "
                 "ent_unit INTEGER, ent_unself INTEGER, ent_acc INTEGER, ent_acself INTEGER, "
                 "ent_guid TEXT NOT NULL UNIQUE)"},
    {Only::Both, "CREATE INDEX entities_type ON entities (ent_type)"},
    {Only::Both, "CREATE INDEX entities_unit ON entities (ent_unit)"},
    // One card per fixed-asset entity.
    {Only::Both, "CREATE TABLE assets (ent_id INTEGER PRIMARY KEY REFERENCES entities (ent_id) ON DELETE CASCADE, "
                 "as_datein {REAL}, as_inactno TEXT, as_inactdate {REAL}, as_manufacturer TEXT, as_manufdate {REAL}, "
                 "as_passport TEXT, as_manufno TEXT, as_code TEXT, as_percent {BIG}, as_dateout {REAL}, "
                 "as_auxtext1 TEXT, as_auxdate {REAL}, as_usefullife {BIG}, as_auxtext2 TEXT)"},
    {Only::Both, "CREATE TABLE units (unit_id {ID}, unit_short TEXT NOT NULL, unit_name TEXT, unit_memo TEXT, "
                 "unit_tag TEXT, unit_guid TEXT NOT NULL UNIQUE)"},
    // The further units of an entity, in the order of its list (positions 1, 2 ...); one of them
    // equals num / denom of the entity's base unit.
    {Only::Both, "CREATE TABLE entity_units (eu_id {ID}, ent_id INTEGER NOT NULL REFERENCES entities (ent_id) "
                 "ON DELETE CASCADE, unit_id INTEGER NOT NULL REFERENCES units (unit_id), "
                 "order_no INTEGER NOT NULL, eu_num {BIG} NOT NULL, eu_denom {BIG} NOT NULL)"},
    {Only::Both, "CREATE UNIQUE INDEX entity_units_unit ON entity_units (ent_id, unit_id)"},
    {Only::Both, "CREATE INDEX entity_units_order ON entity_units (ent_id, order_no)"},
    {Only::Both, "CREATE INDEX entity_units_of_unit ON entity_units (unit_id)"},
    // Misc analytics: the analytic types (msc_type -1) at the top of their tree, groups (0) and items
    // (1) below them; every element carries the number of its type. A reference type (msc_refkind 1
    // agents, 2 entities) offers the elements below one folder of that kind and has no items of its
    // own. Sums are 64-bit ten-thousandths, dates automation days, GUIDs the braced upper-case text.
    //
    // misc_numbers holds every number ever given to a type, so that a number is never given twice,
    // not even after its type was deleted: other records keep analytics by number.
    //
    // misc_attrs is the attribute set of a type number: the used-attribute mask, the twelve captions,
    // what element each long attribute refers to, and the flags (bit 0: the type is hidden; NULL as
    // none).
    //
    // Norms: two-key tables of numbers; a value row with idx2 0 keeps the key of the first axis at
    // idx1, one with idx1 0 the key of the second axis at idx2, any other a cell. A value may be NULL
    // in data brought from elsewhere; it reads as 0.
    {Only::Both, "CREATE TABLE misc_items (msc_id {ID}, msc_type INTEGER NOT NULL, msc_no INTEGER NOT NULL, "
                 "msc_name TEXT NOT NULL, msc_tag TEXT, msc_memo TEXT, msc_str1 TEXT, msc_str2 TEXT, msc_str3 TEXT, "
                 "msc_long1 INTEGER, msc_long2 INTEGER, msc_long3 INTEGER, msc_sum1 {BIG}, msc_sum2 {BIG}, "
                 "msc_sum3 {BIG}, msc_date1 {REAL}, msc_date2 {REAL}, msc_date3 {REAL}, "
                 "msc_refkind INTEGER NOT NULL DEFAULT 0, msc_reffolder INTEGER NOT NULL DEFAULT 0, "
                 "msc_guid TEXT NOT NULL UNIQUE)"},
    {Only::Both, "CREATE INDEX misc_items_no ON misc_items (msc_no, msc_type)"},
    {Only::Both, "CREATE TABLE misc_numbers (msc_no INTEGER PRIMARY KEY)"},
    {Only::Both, "CREATE TABLE misc_attrs (msc_no INTEGER PRIMARY KEY, used_mask {BIG}, "
                 "str1_caption TEXT, str2_caption TEXT, str3_caption TEXT, "
                 "long1_caption TEXT, long2_caption TEXT, long3_caption TEXT, "
                 "long1_refkind INTEGER, long2_refkind INTEGER, long3_refkind INTEGER, "
                 "sum1_caption TEXT, sum2_caption TEXT, sum3_caption TEXT, "
                 "date1_caption TEXT, date2_caption TEXT, date3_caption TEXT, flags {BIG})"},
    {Only::Both, "CREATE TABLE norms (norm_id {ID}, norm_name TEXT NOT NULL, norm_code TEXT, norm_text1 TEXT, "
                 "norm_text2 TEXT, norm_memo TEXT)"},
    {Only::Both, "CREATE TABLE norm_values (norm_id INTEGER NOT NULL REFERENCES norms(norm_id) ON DELETE CASCADE, "
                 "idx1 INTEGER NOT NULL, idx2 INTEGER NOT NULL, value {REAL}, PRIMARY KEY (norm_id, idx1, idx2))"},
};

// Revision 5: folding that does not depend on the database's ctype (a database made with
// LC_CTYPE C leaves Cyrillic capitals alone in lower()), and indexes for the questions that look
// for an element at any depth of a tree (? IN (a1 ... a8)).
const Ddl kRevision5[] = {
    {Only::Both, "CREATE INDEX tree_items_a2 ON tree_items (elem_type, a2)"},
    {Only::Both, "CREATE INDEX tree_items_a3 ON tree_items (elem_type, a3)"},
    {Only::Both, "CREATE INDEX tree_items_a4 ON tree_items (elem_type, a4)"},
    {Only::Both, "CREATE INDEX tree_items_a5 ON tree_items (elem_type, a5)"},
    {Only::Both, "CREATE INDEX tree_items_a6 ON tree_items (elem_type, a6)"},
    {Only::Both, "CREATE INDEX tree_items_a7 ON tree_items (elem_type, a7)"},
    {Only::Both, "CREATE INDEX tree_items_a8 ON tree_items (elem_type, a8)"},
};

// Revision 6: facts, element parameters and price lists.
//
// value_names holds the names of both facts (vn_class 1) and parameters (2): a name belongs to one
// element kind and subtype and has the type code of its values (3 integer or reference, 5 double,
// 6 money, 7 date, 8 text, 11 yes/no), a reference kind and extra (NULL for none) and a free text.
// A value keeps the one slot its name's type uses; the others stay NULL. A fact's values are
// dated (one per owner and day); a parameter has one value per owner. The owner is the element of
// the name's kind: no foreign key, as the kinds' tables differ.
//
// A price list is an ordered set of price kinds (price_list_kinds, positions 1, 2 ...; the entry's
// id is the link the client swaps and removes by); flag bit 0 marks the default list. A price
// holds for an entity, kind and list from its day on: one per day, money as ten-thousandths.
const Ddl kRevision6[] = {
    {Only::Both, "CREATE TABLE value_names (vn_id {ID}, vn_class INTEGER NOT NULL, vn_kind INTEGER NOT NULL, "
                 "vn_subtype INTEGER NOT NULL, vn_name TEXT NOT NULL, vn_type INTEGER NOT NULL, "
                 "vn_refkind INTEGER, vn_refextra INTEGER, vn_text TEXT)"},
    {Only::Both, "CREATE INDEX value_names_kind ON value_names (vn_class, vn_kind, vn_subtype)"},
    {Only::Both, "CREATE TABLE fact_values (vn_id INTEGER NOT NULL REFERENCES value_names (vn_id) ON DELETE CASCADE, "
                 "owner_id INTEGER NOT NULL, fv_date {REAL} NOT NULL, v_int INTEGER, v_text TEXT, v_real {REAL}, "
                 "v_date {REAL}, v_money {BIG}, PRIMARY KEY (vn_id, owner_id, fv_date))"},
    {Only::Both, "CREATE TABLE param_values (vn_id INTEGER NOT NULL REFERENCES value_names (vn_id) ON DELETE CASCADE, "
                 "owner_id INTEGER NOT NULL, v_int INTEGER, v_text TEXT, v_real {REAL}, v_date {REAL}, "
                 "v_money {BIG}, PRIMARY KEY (vn_id, owner_id))"},
    {Only::Both, "CREATE TABLE price_lists (pl_id {ID}, pl_name TEXT NOT NULL, pl_memo TEXT, pl_flags INTEGER)"},
    {Only::Both, "CREATE TABLE price_kinds (pk_id {ID}, pk_name TEXT, pk_memo TEXT, pk_tag TEXT, "
                 "cur_id INTEGER NOT NULL, unit_id INTEGER)"},
    {Only::Both, "CREATE TABLE price_list_kinds (plk_id {ID}, pl_id INTEGER NOT NULL REFERENCES price_lists (pl_id) "
                 "ON DELETE CASCADE, plk_kind INTEGER NOT NULL REFERENCES price_kinds (pk_id) ON DELETE CASCADE, "
                 "plk_pos INTEGER NOT NULL, UNIQUE (pl_id, plk_kind))"},
    {Only::Both, "CREATE TABLE prices (pr_id {ID}, pl_id INTEGER NOT NULL REFERENCES price_lists (pl_id) "
                 "ON DELETE CASCADE, pk_id INTEGER NOT NULL REFERENCES price_kinds (pk_id) ON DELETE CASCADE, "
                 "ent_id INTEGER NOT NULL, pr_date {REAL} NOT NULL, pr_price {BIG} NOT NULL, "
                 "UNIQUE (pl_id, pk_id, ent_id, pr_date))"},
    {Only::Both, "CREATE INDEX prices_entity ON prices (ent_id)"},
};

// Revision 7: operations (documents) and their transactions, folders, the recycle bin and
// autonumbering. Books hold millions of transactions, so every question the program asks of them
// is answered from an index: the journal of a period (operations by company and date), the
// documents of a folder or template in a period, the transactions of an account, agent, entity
// or analytic in a period, and the balance of an account at a date (the account indexes carry the
// done state and the sum, so a balance is read from the index alone).
//
// Dates are automation dates (REAL), money and quantities 64-bit ten-thousandths, GUIDs the braced
// upper-case text; a 0 id of the client is stored as NULL.
//
// folders: the tree of documents (element kind 0); the places are tree_items of kind 0. A folder
// binds either an operation template or a form; fld_syscode is a system code no client writes.
//
// operations: op_done 1 not done, 2 done; a deleted operation (in the recycle bin) has 100 added,
// so that restoring gives back its state; op_trash keeps who deleted it and when. op_company is
// the own company the operation was saved under. op_inbinder counts the binders that hold the
// operation (kept by the filing procedures; the loads report it non-zero). op_stamp is the time of
// the last save. The extended text of an operation lives in op_extexts, apart from the row.
//
// transactions: tr_done copies its operation's op_done (the save and the recycle bin keep them
// equal), so that balances filter by it inside the account indexes. tr_hascur is 1 when the
// transaction has currency rows. The analytics rows copy their transaction's date (tm_date) for
// the index by analytic and period; their msc_id is a misc item, or the agent or entity that an
// analytic of a reference type offers, so it carries no foreign key.
//
// autonum_rules: an_number is the number the next document of the rule receives.
const Ddl kRevision7[] = {
    {Only::Both, "CREATE TABLE folders (fld_id {ID}, fld_name TEXT NOT NULL, fld_tag TEXT, fld_memo TEXT, "
                 "fld_template INTEGER, fld_form INTEGER, fld_syscode TEXT, fld_guid TEXT UNIQUE)"},
    {Only::Both, "CREATE TABLE operations (op_id {ID}, op_company INTEGER NOT NULL DEFAULT 0, "
                 "op_date {REAL} NOT NULL, op_done INTEGER NOT NULL DEFAULT 1, "
                 "op_folder INTEGER REFERENCES folders (fld_id), op_sum {BIG}, op_name TEXT, op_memo TEXT, "
                 "op_tag TEXT, op_docno TEXT, op_xstatus TEXT, op_form INTEGER, op_template INTEGER, "
                 "op_state INTEGER, op_str1 TEXT, op_str2 TEXT, op_str3 TEXT, op_long1 INTEGER, op_long2 INTEGER, "
                 "op_long3 INTEGER, op_sum1 {BIG}, op_sum2 {BIG}, op_sum3 {BIG}, op_date1 {REAL}, "
                 "op_date2 {REAL}, op_date3 {REAL}, op_link INTEGER REFERENCES operations (op_id) ON DELETE SET NULL, "
                 "op_guid TEXT UNIQUE, op_owner INTEGER, op_inbinder INTEGER NOT NULL DEFAULT 0, op_stamp {REAL})"},
    {Only::Both, "CREATE INDEX operations_date ON operations (op_company, op_date)"},
    {Only::Both, "CREATE INDEX operations_folder ON operations (op_folder, op_date)"},
    {Only::Both, "CREATE INDEX operations_template ON operations (op_template, op_date) WHERE op_template IS NOT NULL"},
    {Only::Both, "CREATE INDEX operations_form ON operations (op_form, op_date) WHERE op_form IS NOT NULL"},
    {Only::Both, "CREATE INDEX operations_link ON operations (op_link) WHERE op_link IS NOT NULL"},
    {Only::Both, "CREATE INDEX operations_trash ON operations (op_company, op_date) WHERE op_done >= 100"},
    {Only::Both, "CREATE TABLE op_extexts (op_id INTEGER PRIMARY KEY REFERENCES operations (op_id) ON DELETE CASCADE, "
                 "ext_text TEXT NOT NULL)"},
    {Only::Both, "CREATE TABLE op_trash (op_id INTEGER PRIMARY KEY REFERENCES operations (op_id) ON DELETE CASCADE, "
                 "tr_user TEXT, tr_time {REAL})"},
    {Only::Both, "CREATE TABLE transactions (tr_id {ID}, op_id INTEGER NOT NULL REFERENCES operations (op_id) "
                 "ON DELETE CASCADE, tr_list INTEGER NOT NULL, tr_row INTEGER NOT NULL, tr_date {REAL} NOT NULL, "
                 "tr_done INTEGER NOT NULL, acc_db INTEGER REFERENCES accounts (acc_id), "
                 "acc_cr INTEGER REFERENCES accounts (acc_id), tr_sum {BIG} NOT NULL DEFAULT 0, tr_qty {BIG}, "
                 "tr_price {BIG}, ag_to INTEGER REFERENCES agents (ag_id), ag_from INTEGER REFERENCES agents (ag_id), "
                 "ent_id INTEGER REFERENCES entities (ent_id), unit_id INTEGER, funit_id INTEGER, tr_fqty {BIG}, "
                 "tr_link INTEGER, ser_id INTEGER, parent_doc INTEGER, ag_to_ba INTEGER, ag_from_ba INTEGER, "
                 "tr_tag TEXT, tr_hascur INTEGER NOT NULL DEFAULT 0)"},
    {Only::Both, "CREATE INDEX transactions_op ON transactions (op_id, tr_list, tr_row)"},
    {Only::Both, "CREATE INDEX transactions_db ON transactions (acc_db, tr_date, tr_done, tr_sum)"},
    {Only::Both, "CREATE INDEX transactions_cr ON transactions (acc_cr, tr_date, tr_done, tr_sum)"},
    {Only::Both, "CREATE INDEX transactions_agto ON transactions (ag_to, tr_date) WHERE ag_to IS NOT NULL"},
    {Only::Both, "CREATE INDEX transactions_agfrom ON transactions (ag_from, tr_date) WHERE ag_from IS NOT NULL"},
    {Only::Both, "CREATE INDEX transactions_ent ON transactions (ent_id, tr_date) WHERE ent_id IS NOT NULL"},
    {Only::Both, "CREATE TABLE trans_misc (tm_id {ID}, tr_id INTEGER NOT NULL REFERENCES transactions (tr_id) "
                 "ON DELETE CASCADE, msc_id INTEGER NOT NULL, "
                 "tm_no INTEGER NOT NULL, tm_date {REAL} NOT NULL)"},
    {Only::Both, "CREATE UNIQUE INDEX trans_misc_slot ON trans_misc (tr_id, tm_no)"},
    {Only::Both, "CREATE INDEX trans_misc_item ON trans_misc (msc_id, tm_date)"},
    {Only::Both, "CREATE TABLE trans_curs (tc_id {ID}, tr_id INTEGER NOT NULL REFERENCES transactions (tr_id) "
                 "ON DELETE CASCADE, cur_id INTEGER NOT NULL REFERENCES currencies (cur_id), rk_id INTEGER, "
                 "tc_no INTEGER NOT NULL, tc_sum {BIG} NOT NULL DEFAULT 0, tc_price {BIG}, tc_rate {BIG})"},
    {Only::Both, "CREATE UNIQUE INDEX trans_curs_slot ON trans_curs (tr_id, tc_no)"},
    {Only::Both, "CREATE INDEX trans_curs_currency ON trans_curs (cur_id)"},
    {Only::Both, "CREATE TABLE trans_params (tr_id INTEGER NOT NULL REFERENCES transactions (tr_id) ON DELETE CASCADE, "
                 "vn_id INTEGER NOT NULL REFERENCES value_names (vn_id) ON DELETE CASCADE, v_int INTEGER, v_text TEXT, "
                 "v_real {REAL}, v_money {BIG}, v_date {REAL}, PRIMARY KEY (tr_id, vn_id))"},
    {Only::Both, "CREATE INDEX trans_params_name ON trans_params (vn_id)"},
    {Only::Both, "CREATE TABLE trans_taxes (tt_id {ID}, tr_id INTEGER NOT NULL REFERENCES transactions (tr_id) "
                 "ON DELETE CASCADE, tax_id INTEGER NOT NULL, tt_sign INTEGER, tt_addr1 TEXT, tt_addr2 TEXT)"},
    {Only::Both, "CREATE UNIQUE INDEX trans_taxes_slot ON trans_taxes (tr_id, tax_id)"},
    {Only::Both, "CREATE INDEX trans_taxes_tax ON trans_taxes (tax_id)"},
    {Only::Both, "CREATE TABLE autonum_rules (an_id {ID}, an_name TEXT, an_prefix TEXT, an_suffix TEXT, "
                 "an_number INTEGER NOT NULL DEFAULT 0)"},
};

// Revision 8: binders with the documents they file, favorites and attached external files.
//
// Binders are elements of tree kind 5 (tree_items); binder_docs files a document in a binder,
// a document in any number of binders, and operations.op_inbinder counts the binders that hold
// the document (the filing procedures keep both). A favorites folder (kind 0 documents, 1
// reports) lists references to elements of its kind. An attachment names a file outside the book for one element
// (ext_type the element's kind, ext_owner its id) or, with 100 added to the kind, for every
// element of the kind.
const Ddl kRevision8[] = {
    {Only::Both, "CREATE TABLE binders (bnd_id {ID}, bnd_type INTEGER NOT NULL, bnd_name TEXT NOT NULL, "
                 "bnd_tag TEXT, bnd_memo TEXT, bnd_guid TEXT NOT NULL UNIQUE)"},
    {Only::Both, "CREATE TABLE binder_docs (bnd_id INTEGER NOT NULL REFERENCES binders (bnd_id) ON DELETE CASCADE, "
                 "op_id INTEGER NOT NULL REFERENCES operations (op_id) ON DELETE CASCADE, PRIMARY KEY (bnd_id, op_id))"},
    {Only::Both, "CREATE INDEX binder_docs_op ON binder_docs (op_id)"},
    {Only::Both, "CREATE TABLE favorites (fav_id {ID}, fav_kind INTEGER NOT NULL, fav_data1 INTEGER, "
                 "fav_data2 INTEGER, fav_name TEXT)"},
    {Only::Both, "CREATE INDEX favorites_kind ON favorites (fav_kind)"},
    {Only::Both, "CREATE TABLE favorite_items (fav_id INTEGER NOT NULL REFERENCES favorites (fav_id) "
                 "ON DELETE CASCADE, elem_kind INTEGER NOT NULL, elem_id INTEGER NOT NULL, "
                 "PRIMARY KEY (fav_id, elem_kind, elem_id))"},
    {Only::Both, "CREATE INDEX favorite_items_elem ON favorite_items (elem_kind, elem_id)"},
    {Only::Both, "CREATE TABLE externals (ext_id {ID}, ext_type INTEGER NOT NULL, ext_owner INTEGER NOT NULL, "
                 "ext_name TEXT, ext_file TEXT, ext_memo TEXT)"},
    {Only::Both, "CREATE INDEX externals_owner ON externals (ext_type, ext_owner)"},
};

// Revision 9: tax report definitions, and the index of the whole book's transactions by date.
//
// tax_reports: a tax report that transactions feed (their trans_taxes rows name it): name, tag,
// memo, the report's file, and tr_data, a number the client keeps with the definition (NULL for
// none). A definition still named by a transaction is not deleted (its procedure refuses).
//
// transactions_date answers the journal and the document lists that go by the transactions' own
// dates for the whole book (those of one element use the element's index).
const Ddl kRevision9[] = {
    {Only::Both, "CREATE TABLE tax_reports (tr_id {ID}, tr_name TEXT NOT NULL DEFAULT '', tr_data INTEGER, "
                 "tr_tag TEXT, tr_memo TEXT, tr_file TEXT)"},
    {Only::Both, "CREATE INDEX transactions_date ON transactions (tr_date)"},
};

// Revision 10: operation templates and the forms registry.
//
// A template (or a group of templates, tml_type 0) has its places in the tree as tree_items of
// kind 6; its script text is kept whole in tml_script (NULL: none). form_id is the registry item
// the template is bound to (NULL: none). Links are ordered pairs, each pair once; they go with
// either of their elements and are read in the order they were made (link_id).
//
// The forms registry lists the project items (form_type 0 form, 1 user dialog, 2 spreadsheet,
// 3 script module, 100 the script module marked as the work-area module: at most one). Texts the
// item leaves empty are NULL; autonum_id and folder_id NULL for none.
const Ddl kRevision10[] = {
    {Only::Both, "CREATE TABLE templates (tml_id {ID}, tml_type INTEGER NOT NULL DEFAULT 0, tml_name TEXT NOT NULL, "
                 "tml_tag TEXT, tml_memo TEXT, form_id INTEGER, tml_guid TEXT NOT NULL UNIQUE, "
                 "tml_design INTEGER NOT NULL DEFAULT 0, tml_script TEXT)"},
    {Only::Both, "CREATE INDEX templates_form ON templates (form_id)"},
    {Only::Both,
     "CREATE TABLE template_links (link_id {ID}, first_id INTEGER NOT NULL REFERENCES templates (tml_id) ON DELETE CASCADE, "
     "second_id INTEGER NOT NULL REFERENCES templates (tml_id) ON DELETE CASCADE, "
     "UNIQUE (first_id, second_id))"},
    {Only::Both, "CREATE INDEX template_links_second ON template_links (second_id)"},
    {Only::Both, "CREATE TABLE forms (form_id {ID}, form_type INTEGER NOT NULL, form_name TEXT, form_file TEXT, "
                 "form_short TEXT, form_memo TEXT, form_attr INTEGER, autonum_id INTEGER, folder_id INTEGER, "
                 "form_tag TEXT)"},
    {Only::Both,
     "CREATE TABLE form_links (link_id {ID}, first_id INTEGER NOT NULL REFERENCES forms (form_id) ON DELETE CASCADE, "
     "second_id INTEGER NOT NULL REFERENCES forms (form_id) ON DELETE CASCADE, "
     "UNIQUE (first_id, second_id))"},
    {Only::Both, "CREATE INDEX form_links_second ON form_links (second_id)"},
};

// Revision 11: report definitions. A definition belongs to one element (rep_x the report element
// code of its kind, rep_kind_id the element) or, with 100 added to the code, to every element of
// the kind (rep_kind_id then says where it was first made). rep_type names what the report is
// (a report of the report library, a document of the system or a file); the texts and numbers
// rep_str1-5 and rep_long1-5 belong to the report library and are kept as it writes them.
const Ddl kRevision11[] = {
    {Only::Both, "CREATE TABLE report_defs (rep_id {ID}, rep_name TEXT NOT NULL, rep_memo TEXT, "
                 "rep_type INTEGER NOT NULL DEFAULT 0, rep_x INTEGER NOT NULL, rep_kind_id INTEGER NOT NULL DEFAULT 0, "
                 "rep_path TEXT, rep_str1 TEXT, rep_str2 TEXT, rep_str3 TEXT, rep_str4 TEXT, rep_str5 TEXT, "
                 "rep_long1 INTEGER, rep_long2 INTEGER, rep_long3 INTEGER, rep_long4 INTEGER, rep_long5 INTEGER)"},
    {Only::Both, "CREATE INDEX report_defs_owner ON report_defs (rep_x, rep_kind_id)"},
};

// Revision 12: the documents of a folder are indexed only for the documents that lie in a
// folder. Most documents lie in none, and each of them cost the index an entry on every save; the
// questions by folder all name one (op_folder = ?), which the partial index answers.
const Ddl kRevision12[] = {
    {Only::Both, "DROP INDEX operations_folder"},
    {Only::Both, "CREATE INDEX operations_folder ON operations (op_folder, op_date) WHERE op_folder IS NOT NULL"},
};

// Revision 13: the payroll's catalogue and journal.
// Method codes form one tree of groups (mc_type 0) and codes (any other kind; 101 an accrual and
// 102 a deduction, which the payroll's totals add and subtract); mc_parent 0 is the top. A code
// may depend on others (calculated after them). The numbered columns belong to the payroll
// edition and are kept as it writes them. Money is a count of ten-thousandths, dates automation
// dates.
const Ddl kRevision13[] = {
    {Only::Both, "CREATE TABLE payroll_mtdcodes (mc_id {ID}, mc_parent INTEGER NOT NULL DEFAULT 0, "
                 "mc_type INTEGER NOT NULL DEFAULT 0, mc_name TEXT NOT NULL, mc_code TEXT NOT NULL DEFAULT '', "
                 "mc_tag TEXT, mc_memo TEXT, mc_long1 INTEGER NOT NULL DEFAULT 0, mc_long2 INTEGER NOT NULL DEFAULT 0, "
                 "mc_long3 INTEGER, mc_sum1 {BIG}, mc_long4 INTEGER, mc_text1 TEXT, mc_text2 TEXT, mc_text3 TEXT, "
                 "mc_text4 TEXT, mc_text5 TEXT, mc_long5 INTEGER, mc_sum2 {BIG}, mc_script TEXT, mc_guid TEXT UNIQUE)"},
    {Only::Both, "CREATE INDEX payroll_mtdcodes_parent ON payroll_mtdcodes (mc_parent)"},
    {Only::Both, "CREATE INDEX payroll_mtdcodes_type ON payroll_mtdcodes (mc_type)"},
    {Only::Both,
     "CREATE TABLE payroll_mtdcode_depends (mc_id INTEGER NOT NULL REFERENCES payroll_mtdcodes (mc_id) ON DELETE CASCADE, "
     "depends_id INTEGER NOT NULL REFERENCES payroll_mtdcodes (mc_id) ON DELETE CASCADE, "
     "PRIMARY KEY (mc_id, depends_id))"},
    {Only::Both, "CREATE INDEX payroll_mtdcode_depends_on ON payroll_mtdcode_depends (depends_id)"},
    // Calculations: calc_flags bit 2 keeps one out of the list that applies to workers without
    // a list of their own; payroll_calc_agents links workers to calculations.
    {Only::Both, "CREATE TABLE payroll_calcs (calc_id {ID}, calc_long1 INTEGER, calc_long2 INTEGER NOT NULL DEFAULT 0, "
                 "calc_name TEXT, calc_long3 INTEGER, calc_flags INTEGER)"},
    {Only::Both,
     "CREATE TABLE payroll_calc_agents (calc_id INTEGER NOT NULL REFERENCES payroll_calcs (calc_id) ON DELETE CASCADE, "
     "ag_id INTEGER NOT NULL, PRIMARY KEY (ag_id, calc_id))"},
    // A worker's list of method codes, each with its amount and extra data.
    {Only::Both, "CREATE TABLE payroll_codelists (cl_id {ID}, ag_id INTEGER NOT NULL, "
                 "mc_id INTEGER NOT NULL REFERENCES payroll_mtdcodes (mc_id), cl_long3 INTEGER, cl_value {BIG}, "
                 "cl_date1 {REAL}, cl_date2 {REAL}, cl_extrasum {BIG}, cl_extralong INTEGER, cl_extratext TEXT, "
                 "cl_long4 INTEGER NOT NULL DEFAULT 0, UNIQUE (ag_id, mc_id))"},
    // Payroll journal lines: pj_agent the worker, pj_code its method code, pj_period the payroll
    // period, pj_doc the payroll document; pj_flags bit 4 marks a remainder line of a calculation
    // and bit 8 a line kept for information, outside the worker's totals. The other columns are
    // the line's as the payroll edition writes them.
    {Only::Both,
     "CREATE TABLE payroll_journal (pj_id {ID}, pj_agent INTEGER, pj_agent2 INTEGER, pj_code INTEGER, "
     "pj_sum {BIG} NOT NULL DEFAULT 0, pj_suma {BIG}, pj_period INTEGER, pj_flags INTEGER, pj_longb INTEGER, "
     "pj_longc INTEGER, pj_longd INTEGER, pj_short INTEGER NOT NULL DEFAULT 0, pj_code2 INTEGER, pj_doc INTEGER, "
     "pj_longe INTEGER NOT NULL DEFAULT 0, pj_texta TEXT, pj_long1 INTEGER, pj_long2 INTEGER, pj_long3 INTEGER, "
     "pj_textb TEXT, pj_date1 {REAL}, pj_date2 {REAL}, pj_date3 {REAL}, pj_period2 INTEGER, pj_sumb {BIG}, "
     "pj_codea TEXT, pj_codeb TEXT, pj_sum1 {BIG}, pj_sum2 {BIG}, pj_sum3 {BIG}, pj_string1 TEXT, "
     "pj_string2 TEXT, pj_string3 TEXT, pj_textc TEXT)"},
    {Only::Both, "CREATE INDEX payroll_journal_agent ON payroll_journal (pj_agent, pj_period)"},
    {Only::Both, "CREATE INDEX payroll_journal_period ON payroll_journal (pj_period)"},
    {Only::Both, "CREATE INDEX payroll_journal_doc ON payroll_journal (pj_doc)"},
    // A line's misc items, and its typed parameter values (one of the value columns set, or
    // none with pv_empty 1).
    {Only::Both, "CREATE TABLE payroll_journal_misc (pm_id {ID}, pj_id INTEGER NOT NULL REFERENCES payroll_journal (pj_id) "
                 "ON DELETE CASCADE, pm_a INTEGER NOT NULL, pm_b INTEGER NOT NULL, pm_c INTEGER NOT NULL)"},
    {Only::Both, "CREATE INDEX payroll_journal_misc_line ON payroll_journal_misc (pj_id)"},
    {Only::Both, "CREATE TABLE payroll_journal_params (pj_id INTEGER NOT NULL REFERENCES payroll_journal (pj_id) "
                 "ON DELETE CASCADE, param_id INTEGER NOT NULL, pv_int INTEGER, pv_text TEXT, pv_real {REAL}, "
                 "pv_money {BIG}, pv_date {REAL}, pv_empty INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (pj_id, param_id))"},
    // Payroll documents, which group journal lines (pj_doc): pd_date the document's date,
    // pd_period its payroll period, pd_dep the department; pd_done 1 once the document has been
    // carried into the calculation.
    {Only::Both, "CREATE TABLE payroll_documents (pd_id {ID}, pd_date {REAL}, pd_period INTEGER, pd_dep INTEGER, "
                 "pd_texta TEXT, pd_textb TEXT, pd_number TEXT, pd_tag TEXT, pd_longc INTEGER, pd_longd INTEGER, "
                 "pd_longf INTEGER, pd_longe INTEGER, pd_longg INTEGER, pd_done INTEGER NOT NULL DEFAULT 0, "
                 "pd_long1 INTEGER, pd_long2 INTEGER, pd_long3 INTEGER, pd_sum1 {BIG}, pd_sum2 {BIG}, pd_sum3 {BIG})"},
    {Only::Both, "CREATE INDEX payroll_documents_period ON payroll_documents (pd_period)"},
    // Payroll templates, a tree (pt_type 0 a group), each with the method codes it applies.
    {Only::Both,
     "CREATE TABLE payroll_templates (pt_id {ID}, pt_parent INTEGER NOT NULL DEFAULT 0, "
     "pt_type INTEGER NOT NULL DEFAULT 0, pt_name TEXT NOT NULL, pt_tag TEXT, pt_memo TEXT, pt_texta TEXT, "
     "pt_short INTEGER, pt_datea {REAL}, pt_dateb {REAL}, pt_longa INTEGER NOT NULL DEFAULT 0, pt_longb INTEGER)"},
    {Only::Both, "CREATE INDEX payroll_templates_parent ON payroll_templates (pt_parent)"},
    {Only::Both,
     "CREATE TABLE payroll_template_methods (pt_id INTEGER NOT NULL REFERENCES payroll_templates (pt_id) "
     "ON DELETE CASCADE, mc_id INTEGER NOT NULL REFERENCES payroll_mtdcodes (mc_id), PRIMARY KEY (pt_id, mc_id))"},
    // Work calendars: time tables (one of them the default), their values of single days, and
    // the holidays of every calendar, a bit per day of a month (bit 0 the 1st).
    {Only::Both, "CREATE TABLE payroll_timetables (tt_id {ID}, tt_name TEXT NOT NULL, tt_tag TEXT, tt_memo TEXT, "
                 "tt_ulong1 {BIG}, tt_long1 INTEGER, tt_long2 INTEGER, tt_long3 INTEGER, "
                 "tt_default INTEGER NOT NULL DEFAULT 0)"},
    {Only::Both, "CREATE TABLE payroll_timetable_days (tt_id INTEGER NOT NULL REFERENCES payroll_timetables (tt_id) "
                 "ON DELETE CASCADE, td_year INTEGER NOT NULL, td_month INTEGER NOT NULL, td_day INTEGER NOT NULL, "
                 "td_value INTEGER NOT NULL, PRIMARY KEY (tt_id, td_year, td_month, td_day))"},
    {Only::Both, "CREATE TABLE payroll_holidays (ph_year INTEGER NOT NULL, ph_month INTEGER NOT NULL "
                 "CHECK (ph_month BETWEEN 1 AND 12), ph_mask {BIG} NOT NULL, PRIMARY KEY (ph_year, ph_month))"},
    // User tables: a tree of tables (ut_type 0 a group), their fields (uf_type the value type
    // code) and the values, one a field and row, in the slot of a typed value.
    {Only::Both, "CREATE TABLE payroll_utables (ut_id {ID}, ut_parent INTEGER NOT NULL DEFAULT 0, "
                 "ut_type INTEGER NOT NULL DEFAULT 0, ut_name TEXT NOT NULL, ut_tag TEXT, ut_memo TEXT, ut_text1 TEXT, "
                 "ut_long2 INTEGER NOT NULL DEFAULT 0, ut_long3 INTEGER NOT NULL DEFAULT 0, ut_long4 INTEGER)"},
    {Only::Both, "CREATE INDEX payroll_utables_parent ON payroll_utables (ut_parent)"},
    {Only::Both, "CREATE TABLE payroll_utfields (uf_id {ID}, ut_id INTEGER NOT NULL REFERENCES payroll_utables (ut_id) "
                 "ON DELETE CASCADE, uf_code TEXT NOT NULL, uf_type INTEGER NOT NULL, uf_order INTEGER, "
                 "uf_long3 INTEGER, uf_name TEXT, uf_long4 INTEGER)"},
    {Only::Both, "CREATE INDEX payroll_utfields_table ON payroll_utfields (ut_id)"},
    {Only::Both, "CREATE TABLE payroll_utvalues (uv_id {ID}, ut_id INTEGER NOT NULL REFERENCES payroll_utables (ut_id) "
                 "ON DELETE CASCADE, uv_row INTEGER NOT NULL, uf_id INTEGER NOT NULL REFERENCES payroll_utfields (uf_id) "
                 "ON DELETE CASCADE, v_int INTEGER, v_text TEXT, v_real {REAL}, v_date {REAL}, v_money {BIG}, "
                 "UNIQUE (ut_id, uv_row, uf_id))"},
    // The tree of jobs (job_type 0 a group).
    {Only::Both, "CREATE TABLE payroll_jobs (job_id {ID}, job_parent INTEGER NOT NULL DEFAULT 0, "
                 "job_type INTEGER NOT NULL DEFAULT 0, job_name TEXT NOT NULL, job_text2 TEXT, job_text3 TEXT, "
                 "job_text4 TEXT, job_long1 INTEGER NOT NULL DEFAULT 0)"},
    {Only::Both, "CREATE INDEX payroll_jobs_parent ON payroll_jobs (job_parent)"},
};

// Revision 14: who holds an application lock. Every take of a lock writes the taker's logon name
// and the time; a lock that cannot be taken is held by whoever took it last, so the row answers
// who holds it (a row of a lock released since is simply old).
const Ddl kRevision14[] = {
    {Only::Both, "CREATE TABLE lock_holders (name TEXT PRIMARY KEY, user_name TEXT, since {REAL})"},
};

// Revision 15: row versions of what two users edit (operations, accounts, agents, items,
// templates, report definitions), which every save moves on, so that a save of a row another user
// saved since it was loaded is refused (database/rowversion.h).
const Ddl kRevision15[] = {
    {Only::Both, "ALTER TABLE operations ADD COLUMN op_version INTEGER NOT NULL DEFAULT 0"},
    {Only::Both, "ALTER TABLE accounts ADD COLUMN acc_version INTEGER NOT NULL DEFAULT 0"},
    {Only::Both, "ALTER TABLE agents ADD COLUMN ag_version INTEGER NOT NULL DEFAULT 0"},
    {Only::Both, "ALTER TABLE entities ADD COLUMN ent_version INTEGER NOT NULL DEFAULT 0"},
    {Only::Both, "ALTER TABLE templates ADD COLUMN tml_version INTEGER NOT NULL DEFAULT 0"},
    {Only::Both, "ALTER TABLE report_defs ADD COLUMN rep_version INTEGER NOT NULL DEFAULT 0"},
};

// Revision 16: a PostgreSQL book keeps its users and groups in its own tables, as a single-file
// book does, and none of them holds a login of the server: the book server logs them on. The
// users and groups that were server roles move into the tables (a user without a password until an
// administrator sets one), lose their rights on the book's tables and their right to connect to
// the book, and the role helper goes. A script's own SQL reads the book as the role
// "zemvik_script", which cannot log on (schema.cpp grants it what it may read). The setting
// SCRIPT_SQL_ADMIN (1) lets an administrator's script SQL write as the book's owner.
const Ddl kRevision16[] = {
    {Only::PostgreSQL, "CREATE TABLE users (id {ID}, name TEXT NOT NULL UNIQUE, salt {BLOB}, "
                       "hash {BLOB}, is_admin INTEGER NOT NULL DEFAULT 0)"},
    {Only::PostgreSQL, "CREATE TABLE user_groups (id {ID}, name TEXT NOT NULL UNIQUE)"},
    {Only::PostgreSQL, "CREATE TABLE group_members (group_id INTEGER NOT NULL REFERENCES user_groups(id) "
                       "ON DELETE CASCADE, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                       "PRIMARY KEY (group_id, user_id))"},
    {Only::PostgreSQL, "INSERT INTO users (name, is_admin) SELECT a.name, CASE WHEN EXISTS (SELECT 1 FROM pg_roles r "
                       "JOIN pg_roles g ON g.rolname = 'zemvik_admin' WHERE r.rolname = a.name "
                       "AND pg_has_role(r.oid, g.oid, 'MEMBER')) THEN 1 ELSE 0 END "
                       "FROM app_roles a WHERE a.is_group = 0 ORDER BY a.name"},
    {Only::PostgreSQL, "INSERT INTO user_groups (name) SELECT name FROM app_roles WHERE is_group <> 0 ORDER BY name"},
    {Only::PostgreSQL, "INSERT INTO group_members (group_id, user_id) SELECT g.id, u.id FROM user_groups g "
                       "JOIN pg_roles gr ON gr.rolname = g.name JOIN pg_auth_members m ON m.roleid = gr.oid "
                       "JOIN pg_roles ur ON ur.oid = m.member JOIN users u ON u.name = ur.rolname"},
    {Only::PostgreSQL, "DO $$ DECLARE r TEXT; BEGIN "
                       "FOR r IN SELECT a.name FROM app_roles a JOIN pg_roles p ON p.rolname = a.name LOOP "
                       "EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM %I', current_schema(), r); "
                       "EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA %I FROM %I', current_schema(), r); "
                       "EXECUTE format('REVOKE ALL ON DATABASE %I FROM %I', current_database(), r); "
                       "END LOOP; "
                       "EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database()); "
                       "END $$"},
    {Only::PostgreSQL, "DROP TABLE app_roles"},
    {Only::PostgreSQL, "DROP FUNCTION zem_role_ddl(TEXT, TEXT, TEXT)"},
    {Only::PostgreSQL, "DO $$ BEGIN "
                       "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zemvik_script') THEN "
                       "BEGIN CREATE ROLE zemvik_script NOLOGIN; "
                       "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END; END IF; "
                       "IF NOT pg_has_role(current_user, 'zemvik_script', 'MEMBER') THEN "
                       "EXECUTE format('GRANT zemvik_script TO %I', current_user); END IF; "
                       "END $$"},
    {Only::Both, "INSERT INTO sys_params (name, num_value) VALUES ('SCRIPT_SQL_ADMIN', 0)"},
};

// Revision 17: the monthly turnover totals of the done transactions (database/totals.h), kept by
// the procedures that change transactions; an older book gets them built from its transactions.
// On SQLite the rows are kept in the order of their key, which every reader goes by.
#define ZDB_TURNOVER_TOTALS                                                                                            \
    "CREATE TABLE turnover_totals (tt_kind INTEGER NOT NULL, acc_id INTEGER NOT NULL, tt_key {BIG} NOT NULL, "         \
    "tt_month INTEGER NOT NULL, tt_debit {BIG} NOT NULL DEFAULT 0, tt_credit {BIG} NOT NULL DEFAULT 0, "               \
    "tt_dqty {BIG} NOT NULL DEFAULT 0, tt_cqty {BIG} NOT NULL DEFAULT 0, tt_dcount {BIG} NOT NULL DEFAULT 0, "         \
    "tt_ccount {BIG} NOT NULL DEFAULT 0, PRIMARY KEY (tt_kind, acc_id, tt_key, tt_month))"
const Ddl kRevision17[] = {
    {Only::SQLite, ZDB_TURNOVER_TOTALS " WITHOUT ROWID"},
    {Only::PostgreSQL, ZDB_TURNOVER_TOTALS},
};

void buildRevision17(Connection& conn)
{
    totals::rebuild(conn);
}

// Revision 18: the turnover totals by corresponding account, by agent or entity and
// corresponding account, and by agent and entity together, so that the account's cross table,
// its general ledger and its balance of an agent and an entity read whole months too. The
// table stays; the upgrade builds the new rows with the old from the transactions.
void buildRevision18(Connection& conn)
{
    totals::rebuild(conn);
}

// Revision 19: the changes of the turnover totals that commits append (database/totals.h), the
// totals' columns without a key or an index, merged into the totals in batches. An older book's
// totals stand as they are; its deltas start empty.
const Ddl kRevision19[] = {
    {Only::Both, "CREATE TABLE turnover_deltas (tt_kind INTEGER NOT NULL, acc_id INTEGER NOT NULL, "
                 "tt_key {BIG} NOT NULL, tt_month INTEGER NOT NULL, tt_debit {BIG} NOT NULL DEFAULT 0, "
                 "tt_credit {BIG} NOT NULL DEFAULT 0, tt_dqty {BIG} NOT NULL DEFAULT 0, "
                 "tt_cqty {BIG} NOT NULL DEFAULT 0, tt_dcount {BIG} NOT NULL DEFAULT 0, "
                 "tt_ccount {BIG} NOT NULL DEFAULT 0)"},
};

// Revision 20: the turnover totals as every reader sees them (turnover_all), and on SQLite the
// last transaction whose part the totals hold (turnover_mark). SQLite writes one transaction at a
// time, so the transactions numbered past the mark can be read as they stand (database/totals.h):
// a save of new documents writes nothing of the totals, and a merge adds many saves' at once. On
// PostgreSQL a number is taken before its transaction commits, in no order with the others, so
// every change goes through the deltas there. An older book's totals hold all its transactions.
#define ZDB_TURNOVER_COLUMNS                                                                                           \
    "tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, tt_dqty, tt_cqty, tt_dcount, tt_ccount"
#define ZDB_TURNOVER_STORED                                                                                            \
    "CREATE VIEW turnover_all (" ZDB_TURNOVER_COLUMNS ") AS SELECT " ZDB_TURNOVER_COLUMNS                              \
    " FROM turnover_totals UNION ALL SELECT " ZDB_TURNOVER_COLUMNS " FROM turnover_deltas"
// The done transactions past the mark, a branch for each row kind of each side with the kind a
// constant, so that a reader's condition on the kind leaves the other branches unread. Each side
// adds what the totals' own accumulator adds for it (database/totals.cpp).
#define ZDB_RECENT "FROM transactions t WHERE t.tr_id > (SELECT tm_last FROM turnover_mark) AND t.tr_done = 2 "
#define ZDB_RECENT_DEBIT(kind, key, condition)                                                                         \
    " UNION ALL SELECT " #kind ", t.acc_db, " key ", zem_month(t.tr_date), t.tr_sum, 0, COALESCE(t.tr_qty, 0), 0, "    \
    "1, 0 " ZDB_RECENT "AND t.acc_db <> 0" condition
#define ZDB_RECENT_CREDIT(kind, key, condition)                                                                        \
    " UNION ALL SELECT " #kind ", t.acc_cr, " key ", zem_month(t.tr_date), 0, t.tr_sum, 0, COALESCE(t.tr_qty, 0), "    \
    "0, 1 " ZDB_RECENT "AND t.acc_cr <> 0" condition
#define ZDB_PAIR(first, second) "(" first ") * 4294967296 + ((" second ") & 4294967295)"
#define ZDB_FIRST_MISC "(SELECT m.msc_id FROM trans_misc m WHERE m.tr_id = t.tr_id ORDER BY m.tm_no LIMIT 1)"
// A currency row of a transaction, when it is the first of its currency.
#define ZDB_RECENT_CURRENCY(account, debit, credit, dcount, ccount)                                                    \
    " UNION ALL SELECT 5, t." account ", tc.cur_id, zem_month(t.tr_date), " debit ", " credit ", 0, 0, " dcount        \
    ", " ccount " FROM trans_curs tc JOIN transactions t ON t.tr_id = tc.tr_id "                                       \
    "WHERE tc.tr_id > (SELECT tm_last FROM turnover_mark) AND t.tr_done = 2 AND t." account " <> 0 "                   \
    "AND NOT EXISTS (SELECT 1 FROM trans_curs c2 WHERE c2.tr_id = tc.tr_id AND c2.cur_id = tc.cur_id "                 \
    "AND c2.tc_no < tc.tc_no)"
// clang-format off
const Ddl kRevision20[] = {
    {Only::PostgreSQL, ZDB_TURNOVER_STORED},
    {Only::SQLite, "CREATE TABLE turnover_mark (tm_last INTEGER NOT NULL)"},
    {Only::SQLite, "INSERT INTO turnover_mark (tm_last) SELECT COALESCE(MAX(tr_id), 0) FROM transactions"},
    {Only::SQLite, ZDB_TURNOVER_STORED
        // The debit side.
        ZDB_RECENT_DEBIT(0, "0", "")
        ZDB_RECENT_DEBIT(1, "t.acc_cr", " AND t.acc_cr <> 0")
        ZDB_RECENT_DEBIT(6, "COALESCE(t.acc_cr, 0)", "")
        ZDB_RECENT_DEBIT(2, "t.ag_to", " AND t.ag_to <> 0")
        ZDB_RECENT_DEBIT(7, ZDB_PAIR("t.ag_to", "COALESCE(t.acc_cr, 0)"), " AND t.ag_to <> 0")
        ZDB_RECENT_DEBIT(3, "t.ent_id", " AND t.ent_id <> 0")
        ZDB_RECENT_DEBIT(8, ZDB_PAIR("t.ent_id", "COALESCE(t.acc_cr, 0)"), " AND t.ent_id <> 0")
        ZDB_RECENT_DEBIT(9, ZDB_PAIR("t.ag_to", "t.ent_id"), " AND t.ag_to <> 0 AND t.ent_id <> 0")
        ZDB_RECENT_DEBIT(4, ZDB_FIRST_MISC, " AND " ZDB_FIRST_MISC " <> 0")
        // The credit side: no pair, which the debit side holds.
        ZDB_RECENT_CREDIT(0, "0", "")
        ZDB_RECENT_CREDIT(6, "COALESCE(t.acc_db, 0)", "")
        ZDB_RECENT_CREDIT(2, "t.ag_from", " AND t.ag_from <> 0")
        ZDB_RECENT_CREDIT(7, ZDB_PAIR("t.ag_from", "COALESCE(t.acc_db, 0)"), " AND t.ag_from <> 0")
        ZDB_RECENT_CREDIT(3, "t.ent_id", " AND t.ent_id <> 0")
        ZDB_RECENT_CREDIT(8, ZDB_PAIR("t.ent_id", "COALESCE(t.acc_db, 0)"), " AND t.ent_id <> 0")
        ZDB_RECENT_CREDIT(9, ZDB_PAIR("t.ag_from", "t.ent_id"), " AND t.ag_from <> 0 AND t.ent_id <> 0")
        ZDB_RECENT_CREDIT(4, ZDB_FIRST_MISC, " AND " ZDB_FIRST_MISC " <> 0")
        // The first row of each currency.
        ZDB_RECENT_CURRENCY("acc_db", "tc.tc_sum", "0", "1", "0")
        ZDB_RECENT_CURRENCY("acc_cr", "0", "tc.tc_sum", "0", "1")},
};
// clang-format on

void buildRevision5(Connection& conn)
{
    if (conn.dialect().engine() == Engine::PostgreSQL)
        installFolding(conn); // a server without a folding collation is reported by check
}

const Step kSteps[] = {
    {1, kRevision1},
    {2, kRevision2},
    {3, kRevision3},
    {4, kRevision4},
    {5, kRevision5, buildRevision5},
    {6, kRevision6},
    {7, kRevision7},
    {8, kRevision8},
    {9, kRevision9},
    {10, kRevision10},
    {11, kRevision11},
    {12, kRevision12},
    {13, kRevision13},
    {14, kRevision14},
    {15, kRevision15},
    {16, kRevision16},
    {17, kRevision17, buildRevision17},
    {18, {}, buildRevision18},
    {19, kRevision19},
    {20, kRevision20},
};

} // namespace

std::span<const Step> steps()
{
    return kSteps;
}

bool installFolding(Connection& conn)
{
    // ICU's root locale first; else a libc collation of a UTF-8 locale. The names are fixed
    // here, each with its own statement.
    struct Candidate {
        const char* collation;
        const char* function;
    };
    static const Candidate kCandidates[] = {
        {"und-x-icu", "CREATE OR REPLACE FUNCTION zem_fold(TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE "
                      "AS 'SELECT lower($1 COLLATE \"und-x-icu\")'"},
        {"C.utf8", "CREATE OR REPLACE FUNCTION zem_fold(TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE "
                   "AS 'SELECT lower($1 COLLATE \"C.utf8\")'"},
        {"en_US.utf8", "CREATE OR REPLACE FUNCTION zem_fold(TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE "
                       "AS 'SELECT lower($1 COLLATE \"en_US.utf8\")'"},
    };
    for (const Candidate& c : kCandidates) {
        Statement q = conn.statement("SELECT 1 FROM pg_collation WHERE collname = ? "
                                     "AND collencoding IN (-1, pg_char_to_encoding('UTF8'))");
        q.run({QString::fromLatin1(c.collation)});
        if (!q.next())
            continue;
        conn.execDirect(QString::fromUtf8(c.function));
        Statement check = conn.statement("SELECT zem_fold('ЁЖИК') = 'ёжик'");
        check.run({});
        if (check.next() && check.value(0).toBool())
            return true;
    }
    return false;
}

} // namespace zdb::schema
