#pragma once
// The records of the payroll, each declared once (see database/record.h): the order of a list is
// the order of the record's rows.

#include "database/record.h"

// A method code: the rows of the code loads and queries, pp_mtdcode_save's arguments. The kind,
// the parent, the two numbers read with it and the read-only short text are not saved there.
#define ZDB_MTDCODE_RECORD(X)                                                                      \
    /* column      kind   member    width  NULL rule  save arg */                                  \
    X(mc_id,       Int,   ID,       0,     Never,     1)                                           \
    X(mc_type,     Short, Type,     0,     Never,     0)                                           \
    X(mc_name,     Text,  Name,     512,   Never,     2)                                           \
    X(mc_code,     Text,  Code,     102,   Never,     3)                                           \
    X(mc_tag,      Text,  Tag,      102,   WhenEmpty, 4)                                           \
    X(mc_memo,     Text,  Memo,     512,   WhenEmpty, 5)                                           \
    X(mc_long3,    Int,   Long3,    0,     WhenEmpty, 6)                                           \
    X(mc_sum1,     Money, Sum1,     0,     WhenEmpty, 7)                                           \
    X(mc_long4,    Int,   Long4,    0,     WhenEmpty, 8)                                           \
    X(mc_text1,    Text,  Text1,    512,   WhenEmpty, 9)                                           \
    X(mc_text2,    Text,  Text2,    18,    WhenEmpty, 10)                                          \
    X(mc_text3,    Text,  Text3,    18,    WhenEmpty, 11)                                          \
    X(mc_text4,    Text,  Text4,    10,    WhenEmpty, 0)                                           \
    X(mc_text5,    Text,  Text5,    512,   WhenEmpty, 14)                                          \
    X(mc_long5,    Int,   Long5,    0,     WhenEmpty, 12)                                          \
    X(mc_sum2,     Money, Sum2,     0,     WhenEmpty, 13)                                          \
    X(mc_long2,    Int,   Long2,    0,     Never,     0)                                           \
    X(mc_long1,    Int,   Long1,    0,     Never,     0)                                           \
    X(mc_parent,   Int,   ParentID, 0,     Never,     0)
