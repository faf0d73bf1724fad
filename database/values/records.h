#pragma once
// The records of price lists, each declared once (see database/record.h): the order of a list is
// the order of the record's rows.

#include "database/record.h"

// Price lists: bp_prlist_load's rows, bp_prlist_update's arguments.
// clang-format off
#define ZDB_PRICE_LIST_RECORD(X)                                                                                       \
    /* column   kind  member  width  NULL rule  save arg */                                                            \
    X(pl_id,    Int,  ID,     0,     Never,     1)                                                                     \
    X(pl_name,  Text, Name,   102,   Never,     2)                                                                     \
    X(pl_memo,  Text, Memo,   512,   WhenEmpty, 3)                                                                     \
    X(pl_flags, Int,  Flags,  0,     WhenEmpty, 4)
// clang-format on

// Price kinds: bp_prname_load's rows, bp_prname_update's arguments.
// clang-format off
#define ZDB_PRICE_KIND_RECORD(X)                                                                                       \
    /* column  kind  member      width  NULL rule  save arg */                                                         \
    X(pk_id,   Int,  ID,         0,     Never,     1)                                                                  \
    X(pk_name, Text, Name,       512,   WhenEmpty, 3)                                                                  \
    X(cur_id,  Int,  CurrencyID, 0,     Never,     2)                                                                  \
    X(pk_memo, Text, Memo,       512,   WhenEmpty, 4)                                                                  \
    X(pk_tag,  Text, Tag,        102,   WhenEmpty, 5)                                                                  \
    X(unit_id, Int,  UnitID,     0,     WhenEmpty, 6)
// clang-format on

// Price kinds as included in one list (bp_prname_inprice): with the entry's id and position.
// clang-format off
#define ZDB_PRICE_KIND_IN_LIST_RECORD(X)                                                                               \
    /* column  kind  member      width  NULL rule  save arg */                                                         \
    X(pk_id,   Int,  ID,         0,     Never,     0)                                                                  \
    X(pk_name, Text, Name,       512,   Never,     0)                                                                  \
    X(cur_id,  Int,  CurrencyID, 0,     Never,     0)                                                                  \
    X(plk_id,  Int,  LinkID,     0,     Never,     0)                                                                  \
    X(plk_pos, Int,  Position,   0,     Never,     0)                                                                  \
    X(pk_memo, Text, Memo,       512,   Never,     0)                                                                  \
    X(pk_tag,  Text, Tag,        102,   Never,     0)                                                                  \
    X(unit_id, Int,  UnitID,     0,     Never,     0)
// clang-format on
