#pragma once
// The records of report definitions, each declared once (see database/record.h).

#include "database/record.h"

// A definition as a report list shows it: bp_report_load's and bp_repfav_load's rows.
// clang-format off
#define ZDB_REPORT_ROW_RECORD(X)                                                                                       \
    /* column     kind   member    width  NULL rule  save arg */                                                       \
    X(r.rep_id,   Int,   ID,       0,     Never,     0)                                                                \
    X(r.rep_name, Text,  Name,     512,   Never,     0)                                                                \
    X(r.rep_memo, Text,  Memo,     512,   Never,     0)                                                                \
    X(r.rep_type, Short, Type,     0,     Never,     0)                                                                \
    X(r.rep_x,    Short, RepX,     0,     Never,     0)                                                                \
    X(r.rep_path, Text,  FileName, 512,   Never,     0)
// clang-format on

// The whole definition: bp_report_get's row, bp_report_update's arguments (the first argument is
// the procedure's return value on the client's side, so the id is argument 1 of the call).
// clang-format off
#define ZDB_REPORT_CARD_RECORD(X)                                                                                      \
    /* column      kind   member    width  NULL rule  save arg */                                                      \
    X(rep_id,      Int,   ID,       0,     Never,     1)                                                               \
    X(rep_name,    Text,  Name,     512,   WhenEmpty, 2)                                                               \
    X(rep_memo,    Text,  Memo,     512,   WhenEmpty, 3)                                                               \
    X(rep_type,    Short, Type,     0,     Never,     4)                                                               \
    X(rep_x,       Short, RepX,     0,     Never,     5)                                                               \
    X(rep_kind_id, Int,   KindID,   0,     Never,     6)                                                               \
    X(rep_path,    Text,  FilePath, 512,   WhenEmpty, 7)                                                               \
    X(rep_str1,    Text,  String1,  512,   WhenEmpty, 8)                                                               \
    X(rep_str2,    Text,  String2,  512,   WhenEmpty, 9)                                                               \
    X(rep_str3,    Text,  String3,  512,   WhenEmpty, 10)                                                              \
    X(rep_str4,    Text,  String4,  512,   WhenEmpty, 11)                                                              \
    X(rep_str5,    Text,  String5,  512,   WhenEmpty, 12)                                                              \
    X(rep_long1,   Int,   Long1,    0,     WhenEmpty, 13)                                                              \
    X(rep_long2,   Int,   Long2,    0,     WhenEmpty, 14)                                                              \
    X(rep_long3,   Int,   Long3,    0,     WhenEmpty, 15)                                                              \
    X(rep_long4,   Int,   Long4,    0,     WhenEmpty, 16)                                                              \
    X(rep_long5,   Int,   Long5,    0,     WhenEmpty, 17)
// clang-format on
