#pragma once
// The records of the reference data, each declared once (see database/record.h): the order of a
// list is the order of the record's rows.

#include "database/record.h"

// Units of measure: bp_unit_load's rows, bp_unit_update's arguments.
// clang-format off
#define ZDB_UNIT_RECORD(X)                                                                                             \
    /* column     kind  member     width  NULL rule  save arg */                                                       \
    X(unit_id,    Int,  ID,        0,     Never,     1)                                                                \
    X(unit_short, Text, ShortName, 34,    Never,     2)                                                                \
    X(unit_name,  Text, Name,      512,   WhenEmpty, 3)                                                                \
    X(unit_memo,  Text, Memo,      512,   WhenEmpty, 4)                                                                \
    X(unit_tag,   Text, Tag,       102,   WhenEmpty, 5)                                                                \
    X(unit_guid,  Guid, GUID,      0,     WhenEmpty, 6)
// clang-format on

// Series, the batches of an entity: the rows of bp_series_load, _entity and _set, the arguments
// of bp_series_update. A date travels as NULL when it is no valid date or the date 0.
// clang-format off
#define ZDB_SERIES_RECORD(X)                                                                                           \
    /* column       kind   member    width  NULL rule  save arg */                                                     \
    X(ser_id,       Int,   ID,       0,     Never,     1)                                                              \
    X(ser_name,     Text,  Name,     512,   WhenEmpty, 3)                                                              \
    X(ser_tag,      Text,  Tag,      102,   WhenEmpty, 4)                                                              \
    X(ser_memo,     Text,  Memo,     512,   WhenEmpty, 5)                                                              \
    X(ser_number,   Text,  Number,   102,   WhenEmpty, 6)                                                              \
    X(ser_code,     Text,  Code,     102,   WhenEmpty, 7)                                                              \
    X(ser_datein,   Date,  DateIn,   0,     WhenEmpty, 8)                                                              \
    X(ser_dateout,  Date,  DateOut,  0,     WhenEmpty, 9)                                                              \
    X(ser_pricein,  Money, PriceIn,  0,     WhenEmpty, 10)                                                             \
    X(ser_priceout, Money, PriceOut, 0,     WhenEmpty, 11)                                                             \
    X(ag_from,      Int,   AgFromID, 0,     WhenEmpty, 12)                                                             \
    X(ent_id,       Int,   EntID,    0,     Never,     2)
// clang-format on

// Recipes of an entity: the rows of bp_recipe_load and _entity, the arguments of
// bp_recipe_update.
// clang-format off
#define ZDB_RECIPE_RECORD(X)                                                                                           \
    /* column     kind   member    width  NULL rule  save arg */                                                       \
    X(rc_id,      Int,   ID,       0,     Never,     1)                                                                \
    X(ent_id,     Int,   EntID,    0,     Never,     2)                                                                \
    X(rc_name,    Text,  Name,     102,   WhenEmpty, 3)                                                                \
    X(rc_tag,     Text,  Tag,      102,   WhenEmpty, 4)                                                                \
    X(rc_memo,    Text,  Memo,     512,   WhenEmpty, 5)                                                                \
    X(rc_datein,  Date,  DateIn,   0,     WhenEmpty, 6)                                                                \
    X(rc_dateout, Date,  DateOut,  0,     WhenEmpty, 7)                                                                \
    X(rc_qty,     Money, Qty,      0,     WhenEmpty, 8)                                                                \
    X(rc_aux2,    Int,   AuxLong2, 0,     WhenEmpty, 9)                                                                \
    X(rc_aux3,    Int,   AuxLong3, 0,     WhenEmpty, 10)                                                               \
    X(rc_aux1,    Int,   AuxLong1, 0,     WhenEmpty, 11)
// clang-format on

// The entries of a recipe: bp_recipentry_load's rows, bp_recipentry_update's arguments. The
// quantity (argument 4) always travels, an empty one as 0: the save binds it itself.
// clang-format off
#define ZDB_RECIPE_ENTRY_RECORD(X)                                                                                     \
    /* column   kind   member    width  NULL rule  save arg */                                                         \
    X(re_id,    Int,   ID,       0,     Never,     1)                                                                  \
    X(rc_id,    Int,   RecipeID, 0,     Never,     2)                                                                  \
    X(ent_id,   Int,   EntID,    0,     Never,     3)                                                                  \
    X(re_qty,   Money, Qty,      0,     Never,     0)                                                                  \
    X(re_ratio, Money, Ratio,    0,     WhenEmpty, 5)                                                                  \
    X(re_tag,   Text,  Tag,      102,   WhenEmpty, 6)                                                                  \
    X(ag_id,    Int,   AgID,     0,     WhenEmpty, 7)
// clang-format on

// Banks: the rows of bp_bank_loadall and bp_bank_load, the arguments of bp_bank_update.
// clang-format off
#define ZDB_BANK_RECORD(X)                                                                                             \
    /* column       kind  member       width  NULL rule  save arg */                                                   \
    X(bank_id,      Int,  ID,          0,     Never,     1)                                                            \
    X(bank_code,    Text, Code,        66,    Never,     2)                                                            \
    X(bank_name,    Text, Name,        512,   Never,     3)                                                            \
    X(bank_city,    Text, City,        258,   WhenEmpty, 5)                                                            \
    X(bank_country, Text, Country,     102,   WhenEmpty, 6)                                                            \
    X(bank_memo,    Text, Memo,        512,   WhenEmpty, 4)                                                            \
    X(bank_corracc, Text, CorrAccount, 102,   WhenEmpty, 7)                                                            \
    X(bank_corr,    Int,  CorrBankID,  0,     WhenEmpty, 8)                                                            \
    X(bank_guid,    Guid, GUID,        0,     WhenEmpty, 9)
// clang-format on

// The bank accounts of an agent: the rows of bp_bankacc_agent and _load, the arguments of
// bp_bankacc_save (argument 2, the agent, is the save's own).
// clang-format off
#define ZDB_BANK_ACCOUNT_RECORD(X)                                                                                     \
    /* column   kind  member     width  NULL rule  save arg */                                                         \
    X(ba_id,    Int,  ID,        0,     Never,     1)                                                                  \
    X(ba_aux,   Int,  Aux,       0,     Never,     4)                                                                  \
    X(bank_id,  Int,  BankID,    0,     Never,     3)                                                                  \
    X(ba_no,    Text, AccountNo, 102,   WhenEmpty, 5)                                                                  \
    X(ba_memo,  Text, Memo,      512,   WhenEmpty, 6)                                                                  \
    X(ba_tag,   Text, Tag,       102,   WhenEmpty, 7)                                                                  \
    X(acc_id,   Int,  AccID,     0,     WhenEmpty, 8)                                                                  \
    X(cur_id,   Int,  CurID,     0,     WhenEmpty, 9)                                                                  \
    X(ba_flags, Int,  Flags,     0,     WhenEmpty, 10)
// clang-format on

// Currencies: bp_crncy_load's rows, bp_crncy_update's arguments.
// clang-format off
#define ZDB_CURRENCY_RECORD(X)                                                                                         \
    /* column      kind  member     width  NULL rule  save arg */                                                      \
    X(cur_id,      Int,  ID,        0,     Never,     1)                                                               \
    X(cur_full,    Text, FullName,  512,   WhenEmpty, 4)                                                               \
    X(cur_short,   Text, ShortName, 18,    Never,     3)                                                               \
    X(cur_denom,   Int,  Denom,     0,     Never,     6)                                                               \
    X(cur_code,    Text, Code,      8,     WhenEmpty, 2)                                                               \
    X(cur_inwords, Text, InWords,   512,   WhenEmpty, 5)                                                               \
    X(cur_flags,   Int,  Flags,     0,     WhenEmpty, 7)                                                               \
    X(cur_pattern, UInt, Pattern,   0,     WhenEmpty, 8)
// clang-format on

// Kinds of exchange rate: bp_rtname_load's rows, bp_rtname_update's arguments.
// clang-format off
#define ZDB_RATE_KIND_RECORD(X)                                                                                        \
    /* column   kind  member  width  NULL rule  save arg */                                                            \
    X(rk_id,    Int,  ID,     0,     Never,     1)                                                                     \
    X(rk_name,  Text, Name,   102,   WhenEmpty, 2)                                                                     \
    X(rk_memo,  Text, Memo,   512,   WhenEmpty, 3)                                                                     \
    X(rk_flags, Int,  Flags,  0,     WhenEmpty, 4)
// clang-format on

// Rates: bp_rate_crncy's rows, bp_rate_update's arguments (the currency and the kind, its second
// and third, are the save's own arguments, not the row's).
// clang-format off
#define ZDB_RATE_RECORD(X)                                                                                             \
    /* column  kind   member  width  NULL rule  save arg */                                                            \
    X(rt_id,   Int,   ID,     0,     Never,     1)                                                                     \
    X(rt_rate, Money, Rate,   0,     WhenEmpty, 5)                                                                     \
    X(rt_date, Date,  Date,   0,     WhenEmpty, 4)
// clang-format on

// An agent's card: bp_agent_load's row, bp_agent_save's arguments (the kind, the place and the
// GUID are not changed by the save).
// clang-format off
#define ZDB_AGENT_CARD_RECORD(X)                                                                                       \
    /* column      kind   member    width  NULL rule  save arg */                                                      \
    X(ag_id,       Int,   ID,       0,     Never,     1)                                                               \
    X(ag_name,     Text,  Name,     512,   Never,     2)                                                               \
    X(ag_tag,      Text,  Tag,      102,   WhenEmpty, 3)                                                               \
    X(ag_memo,     Text,  Memo,     512,   WhenEmpty, 4)                                                               \
    X(ag_type,     Short, Type,     0,     Never,     0)                                                               \
    X(ag_code,     Text,  Code,     102,   WhenEmpty, 5)                                                               \
    X(ag_address,  Text,  Address,  512,   WhenEmpty, 6)                                                               \
    X(ag_phone,    Text,  Phone,    102,   WhenEmpty, 7)                                                               \
    X(ag_vatno,    Text,  VatNo,    102,   WhenEmpty, 8)                                                               \
    X(ag_regno,    Text,  RegNo,    102,   WhenEmpty, 9)                                                               \
    X(ag_tabno,    Text,  TabNo,    102,   WhenEmpty, 10)                                                              \
    X(ag_passport, Text,  Passport, 512,   WhenEmpty, 11)                                                              \
    X(ag_datein,   Date,  DateIn,   0,     WhenEmpty, 12)                                                              \
    X(ag_dateout,  Date,  DateOut,  0,     WhenEmpty, 13)                                                              \
    X(ag_contact,  Text,  Contact,  512,   WhenEmpty, 14)                                                              \
    X(ag_country,  Text,  Country,  102,   WhenEmpty, 15)                                                              \
    X(ag_email,    Text,  EMail,    512,   WhenEmpty, 16)                                                              \
    X(ag_www,      Text,  WWW,      512,   WhenEmpty, 17)                                                              \
    X(ag_guid,     Guid,  GUID,     0,     Never,     0)
// clang-format on

// --- Tree rows ------------------------------------------------------------------------------------
// One level of an element tree (bp_agent_tree, bp_entity_tree, bp_account_tree, bp_misc_tree: the
// tree item aliased t). Every kind's rows start with the element's id and whether items stand
// below its place; the has-children SQL is ZDB_TREE_HAS_CHILDREN (database/reference/elementtree.h),
// which the procedures include where they expand the lists.
// clang-format off
#define ZDB_TREE_ROW_HEAD(X, idColumn, kind)                                                                           \
    /* column       kind  member       width  NULL rule  save arg  SQL */                                              \
    X(idColumn,     Int,  ID,          0,     Never,     0)                                                            \
    X(has_children, Int,  HasChildren, 0,     Never,     0,        ZDB_TREE_HAS_CHILDREN(kind))
// clang-format on

// Name, tag and kind, next in the rows of the kinds whose table `alias` calls them
// <prefix>_name, <prefix>_tag and <prefix>_type (agents, entities, misc).
// clang-format off
#define ZDB_TREE_ROW_NAMED(X, alias, prefix)                                                                           \
    X(alias.prefix##_name, Text,  Name, 512, Never, 0)                                                                 \
    X(alias.prefix##_tag,  Text,  Tag,  102, Never, 0)                                                                 \
    X(alias.prefix##_type, Short, Type, 0,   Never, 0)
// clang-format on

// Code, personnel number, VAT number, short text and the two dates of an agent (agents a): the
// tail that its tree and nested rows share. The short text is ZDB_AGENT_SHORT_TEXT
// (agentcolumns.h).
// clang-format off
#define ZDB_AGENT_CODES_AND_DATES(X)                                                                                   \
    X(a.ag_code,    Text, Code,      102, Never, 0)                                                                    \
    X(a.ag_tabno,   Text, TabNo,     102, Never, 0)                                                                    \
    X(a.ag_vatno,   Text, VatNo,     102, Never, 0)                                                                    \
    X(short_text,   Text, ShortText, 18,  Never, 0, ZDB_AGENT_SHORT_TEXT)                                              \
    X(a.ag_datein,  Date, DateIn,    0,   Never, 0)                                                                    \
    X(a.ag_dateout, Date, DateOut,   0,   Never, 0)
// clang-format on

// An agent in its tree.
// clang-format off
#define ZDB_AGENT_TREE_RECORD(X)                                                                                       \
    ZDB_TREE_ROW_HEAD(X, a.ag_id, "2")                                                                                 \
    ZDB_TREE_ROW_NAMED(X, a, ag)                                                                                       \
    ZDB_AGENT_CODES_AND_DATES(X)                                                                                       \
    X(t.shortcut, Int, IsShortcut, 0, Never, 0)
// clang-format on

// An agent below another: bp_agent_nested's rows, with how many levels below it stands (the
// nested set aliased n).
// clang-format off
#define ZDB_AGENT_NESTED_RECORD(X)                                                                                     \
    X(a.ag_id,   Int,   ID,    0,   Never, 0)                                                                          \
    X(a.ag_type, Short, Type,  0,   Never, 0)                                                                          \
    X(a.ag_name, Text,  Name,  512, Never, 0)                                                                          \
    X(a.ag_tag,  Text,  Tag,   102, Never, 0)                                                                          \
    ZDB_AGENT_CODES_AND_DATES(X)                                                                                       \
    X(n.depth,   Int,   Extra, 0,   Never, 0)
// clang-format on

// The four numbers that identify goods (catalogue, nomenclature, article, bar code), in the
// order every row of entities (entities e) gives them.
// clang-format off
#define ZDB_ENTITY_NUMBERS(X)                                                                                          \
    X(e.ent_cat, Text, Cat, 102, Never, 0)                                                                             \
    X(e.ent_nom, Text, Nom, 102, Never, 0)                                                                             \
    X(e.ent_art, Text, Art, 102, Never, 0)                                                                             \
    X(e.ent_bar, Text, Bar, 102, Never, 0)
// clang-format on

// An entity as the search and the nested list give it: the rows of bp_entity_nested, and of
// bp_entity_like up to the path of its main place.
// clang-format off
#define ZDB_ENTITY_FOUND_RECORD(X)                                                                                     \
    X(e.ent_id,   Int,   ID,   0,   Never, 0)                                                                          \
    X(e.ent_type, Short, Type, 0,   Never, 0)                                                                          \
    X(e.ent_name, Text,  Name, 512, Never, 0)                                                                          \
    X(e.ent_tag,  Text,  Tag,  102, Never, 0)                                                                          \
    ZDB_ENTITY_NUMBERS(X)                                                                                              \
    X(e.ent_code, Text,  Code, 102, Never, 0)
// clang-format on

// An entity of a set: bp_entity_load7's rows.
// clang-format off
#define ZDB_ENTITY_SET_RECORD(X)                                                                                       \
    X(e.ent_id,     Int,   ID,     0,   Never, 0)                                                                      \
    X(e.ent_name,   Text,  Name,   512, Never, 0)                                                                      \
    X(e.ent_type,   Short, Type,   0,   Never, 0)                                                                      \
    X(e.ent_tag,    Text,  Tag,    102, Never, 0)                                                                      \
    ZDB_ENTITY_NUMBERS(X)                                                                                              \
    X(e.ent_unit,   Int,   UnitID, 0,   Never, 0)                                                                      \
    X(e.ent_unself, Short, UnSelf, 0,   Never, 0)
// clang-format on

// An entity in its tree.
// clang-format off
#define ZDB_ENTITY_TREE_RECORD(X)                                                                                      \
    ZDB_TREE_ROW_HEAD(X, e.ent_id, "3")                                                                                \
    ZDB_TREE_ROW_NAMED(X, e, ent)                                                                                      \
    ZDB_ENTITY_NUMBERS(X)                                                                                              \
    X(t.shortcut,   Int,   IsShortcut, 0, Never, 0)                                                                    \
    X(e.ent_unit,   Int,   UnitID,     0, Never, 0)                                                                    \
    X(e.ent_unself, Short, UnSelf,     0, Never, 0)                                                                    \
    X(e.ent_acc,    Int,   AccID,      0, Never, 0)                                                                    \
    X(e.ent_acself, Short, AcSelf,     0, Never, 0)
// clang-format on

// An element of the chart of accounts in its tree (accounts a, the chart of its main place p);
// the chart's text is ZDB_ACC_PLAN_TEXT (procs_accounts.cpp).
// clang-format off
#define ZDB_ACCOUNT_TREE_RECORD(X)                                                                                     \
    ZDB_TREE_ROW_HEAD(X, a.acc_id, "1")                                                                                \
    X(a.acc_code,   Text,  Code,       102, Never, 0)                                                                  \
    X(p.acc_id,     Int,   PlanID,     0,   Never, 0)                                                                  \
    X(plan_text,    Text,  PlanText,   102, Never, 0, ZDB_ACC_PLAN_TEXT("p"))                                          \
    X(a.acc_name,   Text,  Name,       512, Never, 0)                                                                  \
    X(a.acc_type,   Short, Type,       0,   Never, 0)                                                                  \
    X(a.acc_s_type, Short, SaldoType,  0,   Never, 0)                                                                  \
    X(a.acc_tag,    Text,  Tag,        102, Never, 0)                                                                  \
    X(t.shortcut,   Int,   IsShortcut, 0,   Never, 0)
// clang-format on

// A misc element of a set or below another (misc_items m): the rows of bp_misc_load7 and
// bp_misc_nested.
// clang-format off
#define ZDB_MISC_SET_RECORD(X)                                                                                         \
    X(m.msc_id,        Int,   ID,          0,   Never, 0)                                                              \
    X(m.msc_name,      Text,  Name,        512, Never, 0)                                                              \
    X(m.msc_tag,       Text,  Tag,         102, Never, 0)                                                              \
    X(m.msc_type,      Short, Type,        0,   Never, 0)                                                              \
    X(m.msc_no,        Int,   MscNo,       0,   Never, 0)                                                              \
    X(m.msc_refkind,   Short, RefKind,     0,   Never, 0)                                                              \
    X(m.msc_reffolder, Int,   RefFolderID, 0,   Never, 0)
// clang-format on

// A misc element in its tree (misc_items m).
// clang-format off
#define ZDB_MISC_TREE_RECORD(X)                                                                                        \
    ZDB_TREE_ROW_HEAD(X, m.msc_id, "4")                                                                                \
    ZDB_TREE_ROW_NAMED(X, m, msc)                                                                                      \
    X(m.msc_no,        Int,   MscNo,       0, Never, 0)                                                                \
    X(t.shortcut,      Int,   IsShortcut,  0, Never, 0)                                                                \
    X(m.msc_refkind,   Short, RefKind,     0, Never, 0)                                                                \
    X(m.msc_reffolder, Int,   RefFolderID, 0, Never, 0)
// clang-format on

// An entity's card: bp_entity_load's row, bp_entity_save's arguments (the kind and the GUID are
// not changed by the save). The code comes last, after the GUID: a book that gives no code still
// loads the head.
// clang-format off
#define ZDB_ENTITY_CARD_HEAD(X)                                                                                        \
    /* column       kind   member  width  NULL rule  save arg */                                                       \
    X(e.ent_id,     Int,   ID,     0,     Never,     1)                                                                \
    X(e.ent_name,   Text,  Name,   512,   Never,     2)                                                                \
    X(e.ent_type,   Short, Type,   0,     Never,     0)                                                                \
    X(e.ent_tag,    Text,  Tag,    102,   WhenEmpty, 3)                                                                \
    X(e.ent_cat,    Text,  Cat,    102,   WhenEmpty, 5)                                                                \
    X(e.ent_nom,    Text,  Nom,    102,   WhenEmpty, 6)                                                                \
    X(e.ent_art,    Text,  Art,    102,   WhenEmpty, 7)                                                                \
    X(e.ent_bar,    Text,  Bar,    102,   WhenEmpty, 8)                                                                \
    X(e.ent_memo,   Text,  Memo,   512,   WhenEmpty, 4)                                                                \
    X(e.ent_unit,   Int,   UnitID, 0,     WhenEmpty, 10)                                                               \
    X(e.ent_unself, Short, UnSelf, 0,     WhenEmpty, 11)                                                               \
    X(e.ent_acc,    Int,   AccID,  0,     WhenEmpty, 12)                                                               \
    X(e.ent_acself, Short, AcSelf, 0,     WhenEmpty, 13)                                                               \
    X(e.ent_guid,   Guid,  GUID,   0,     Never,     0)
#define ZDB_ENTITY_CARD_RECORD(X)                                                                                      \
    ZDB_ENTITY_CARD_HEAD(X)                                                                                            \
    X(e.ent_code, Text, Code, 102, WhenEmpty, 9)
// clang-format on

// An account's card: bp_account_load's row, bp_account_save's arguments from the second on (the
// first is the id the card was loaded by; the place and the GUID are not changed by the save).
// clang-format off
#define ZDB_ACCOUNT_CARD_RECORD(X)                                                                                     \
    /* column     kind   member     width  NULL rule  save arg */                                                      \
    X(acc_type,   Short, Type,      0,     Never,     2)                                                               \
    X(acc_name,   Text,  Name,      512,   Never,     3)                                                               \
    X(acc_tag,    Text,  Tag,       102,   WhenEmpty, 4)                                                               \
    X(acc_memo,   Text,  Memo,      512,   WhenEmpty, 5)                                                               \
    X(acc_code,   Text,  Code,      102,   Never,     6)                                                               \
    X(acc_flag,   Short, Flag,      0,     WhenEmpty, 7)                                                               \
    X(acc_s_type, Short, SaldoType, 0,     WhenEmpty, 8)                                                               \
    X(acc_guid,   Guid,  GUID,      0,     Never,     0)
// clang-format on

// An element of a miscellaneous set: bp_misc_load's row, bp_misc_save's arguments (the first is
// the id the card was loaded by). The sums (11 to 13) and dates (14 to 16) travel as the user
// gave them, a number as a number, so the save binds them itself.
// clang-format off
#define ZDB_MISC_CARD_RECORD(X)                                                                                        \
    /* column        kind   member       width  NULL rule  save arg */                                                 \
    X(msc_type,      Short, Type,        0,     Never,     0)                                                          \
    X(msc_no,        Int,   MscNo,       0,     Never,     0)                                                          \
    X(msc_name,      Text,  Name,        512,   WhenEmpty, 2)                                                          \
    X(msc_tag,       Text,  Tag,         102,   WhenEmpty, 3)                                                          \
    X(msc_memo,      Text,  Memo,        512,   WhenEmpty, 4)                                                          \
    X(msc_str1,      Text,  String1,     512,   WhenEmpty, 5)                                                          \
    X(msc_str2,      Text,  String2,     512,   WhenEmpty, 6)                                                          \
    X(msc_str3,      Text,  String3,     512,   WhenEmpty, 7)                                                          \
    X(msc_long1,     Int,   Long1,       0,     WhenEmpty, 8)                                                          \
    X(msc_long2,     Int,   Long2,       0,     WhenEmpty, 9)                                                          \
    X(msc_long3,     Int,   Long3,       0,     WhenEmpty, 10)                                                         \
    X(msc_sum1,      Money, Sum1,        0,     WhenEmpty, 0)                                                          \
    X(msc_sum2,      Money, Sum2,        0,     WhenEmpty, 0)                                                          \
    X(msc_sum3,      Money, Sum3,        0,     WhenEmpty, 0)                                                          \
    X(msc_date1,     Date,  Date1,       0,     WhenEmpty, 0)                                                          \
    X(msc_date2,     Date,  Date2,       0,     WhenEmpty, 0)                                                          \
    X(msc_date3,     Date,  Date3,       0,     WhenEmpty, 0)                                                          \
    X(msc_refkind,   Short, RefKind,     0,     Never,     0)                                                          \
    X(msc_reffolder, Int,   RefFolderID, 0,     Never,     0)                                                          \
    X(msc_guid,      Guid,  GUID,        0,     Never,     0)
// clang-format on

// An enumeration: bp_enum_names' rows (the last column counts its values), the arguments of
// bp_enumname_update.
// clang-format off
#define ZDB_ENUM_NAME_RECORD(X)                                                                                        \
    /* column    kind  member     width  NULL rule  save arg */                                                        \
    X(n.en_id,   Int,  ID,        0,     Never,     1)                                                                 \
    X(n.en_name, Text, Name,      102,   Never,     2)                                                                 \
    X(n.en_tag,  Text, Tag,       102,   WhenEmpty, 3)                                                                 \
    X((SELECT count(*) FROM enum_values v WHERE v.ev_enum = n.en_id),                                                  \
                 Int,  HasValues, 0,     Never,     0)
// clang-format on

// A value of an enumeration: bp_enum_values' rows, the arguments of bp_enum_update (argument 2,
// the enumeration, is not a column of the rows: the caller knows it).
// clang-format off
#define ZDB_ENUM_VALUE_RECORD(X)                                                                                       \
    /* column  kind  member  width  NULL rule  save arg */                                                             \
    X(ev_id,   Int,  ID,     0,     Never,     1)                                                                      \
    X(ev_name, Text, Name,   102,   Never,     3)                                                                      \
    X(ev_tag,  Text, Tag,    102,   WhenEmpty, 4)
// clang-format on

// An entity's fixed-asset card: bp_asset_load's row, bp_asset_save's arguments (the first is the
// entity the card was loaded by). Its texts are never NULL in the row: the client binds no
// statuses for them.
// clang-format off
#define ZDB_ASSET_CARD_RECORD(X)                                                                                       \
    /* column          kind   member        width  NULL rule  save arg  selected as */                                 \
    X(as_datein,       Date,  DateIn,       0,     WhenEmpty, 2)                                                       \
    X(as_inactno,      Text,  InActNo,      102,   WhenEmpty, 3,        "COALESCE(as_inactno, '')")                    \
    X(as_inactdate,    Date,  InActDate,    0,     WhenEmpty, 4)                                                       \
    X(as_manufacturer, Text,  Manufacturer, 512,   WhenEmpty, 5,        "COALESCE(as_manufacturer, '')")               \
    X(as_manufdate,    Date,  ManufDate,    0,     WhenEmpty, 6)                                                       \
    X(as_passport,     Text,  Passport,     102,   WhenEmpty, 7,        "COALESCE(as_passport, '')")                   \
    X(as_manufno,      Text,  ManufNo,      102,   WhenEmpty, 8,        "COALESCE(as_manufno, '')")                    \
    X(as_code,         Text,  Code,         66,    WhenEmpty, 9,        "COALESCE(as_code, '')")                       \
    X(as_percent,      Money, Percent,      0,     WhenEmpty, 10)                                                      \
    X(as_dateout,      Date,  DateOut,      0,     WhenEmpty, 11)                                                      \
    X(as_auxtext1,     Text,  AuxText1,     102,   WhenEmpty, 12,       "COALESCE(as_auxtext1, '')")                   \
    X(as_auxdate,      Date,  AuxDate,      0,     WhenEmpty, 13)                                                      \
    X(as_usefullife,   Money, UsefulLife,   0,     WhenEmpty, 14)                                                      \
    X(as_auxtext2,     Text,  AuxText2,     258,   WhenEmpty, 15,       "COALESCE(as_auxtext2, '')")
// clang-format on

// A norm: bp_norm_load's rows (norms are written value by value, not as records).
// clang-format off
#define ZDB_NORM_RECORD(X)                                                                                             \
    /* column     kind  member  width  NULL rule  save arg  selected as */                                             \
    X(norm_id,    Int,  ID,     0,     Never,     0)                                                                   \
    X(norm_name,  Text, Name,   512,   Never,     0)                                                                   \
    X(norm_code,  Text, Code,   102,   Never,     0,        "COALESCE(norm_code, '')")                                 \
    X(norm_text1, Text, Text1,  102,   Never,     0,        "COALESCE(norm_text1, '')")                                \
    X(norm_text2, Text, Text2,  102,   Never,     0,        "COALESCE(norm_text2, '')")                                \
    X(norm_memo,  Text, Memo,   512,   Never,     0)
// clang-format on

// Three attributes of a misc type's set alike, n = 1..3: <column>n_caption/<Member>nCaption, the
// save taking them as arguments at, at + 1, at + 2.
// clang-format off
#define ZDB_MISC_ATTR_CAPTIONS(X, column, Member, at)                                                                  \
    X(column##1_caption, Text, Member##1Caption, 102, WhenEmpty, (at))                                                 \
    X(column##2_caption, Text, Member##2Caption, 102, WhenEmpty, (at) + 1)                                             \
    X(column##3_caption, Text, Member##3Caption, 102, WhenEmpty, (at) + 2)
// clang-format on

// The attribute set of a misc analytic type: bp_mscattr_load's row up to its flags, the arguments
// 2 to 17 of bp_mscattr_save (the number, the extra long and the flags travel on their own).
// clang-format off
#define ZDB_MISC_ATTR_RECORD(X)                                                                                        \
    X(used_mask,     Int, UsedMask,     0, WhenEmpty, 2)                                                               \
    ZDB_MISC_ATTR_CAPTIONS(X, str, String, 3)                                                                          \
    ZDB_MISC_ATTR_CAPTIONS(X, long, Long, 6)                                                                           \
    X(long1_refkind, Int, Long1RefKind, 0, WhenEmpty, 9)                                                               \
    X(long2_refkind, Int, Long2RefKind, 0, WhenEmpty, 10)                                                              \
    X(long3_refkind, Int, Long3RefKind, 0, WhenEmpty, 11)                                                              \
    ZDB_MISC_ATTR_CAPTIONS(X, sum, Sum, 12)                                                                            \
    ZDB_MISC_ATTR_CAPTIONS(X, date, Date, 15)
// clang-format on
