#pragma once
// The records of the reference data, each declared once (see database/record.h): the order of a
// list is the order of the record's rows.

#include "database/record.h"

// Units of measure: bp_unit_load's rows, bp_unit_update's arguments.
#define ZDB_UNIT_RECORD(X)                                                                         \
    /* column     kind   member     width  NULL rule  save arg */                                  \
    X(unit_id,    Int,   ID,        0,     Never,     1)                                           \
    X(unit_short, Text,  ShortName, 34,    Never,     2)                                           \
    X(unit_name,  Text,  Name,      512,   WhenEmpty, 3)                                           \
    X(unit_memo,  Text,  Memo,      512,   WhenEmpty, 4)                                           \
    X(unit_tag,   Text,  Tag,       102,   WhenEmpty, 5)                                           \
    X(unit_guid,  Guid,  GUID,      0,     WhenEmpty, 6)

// Series, the batches of an entity: the rows of bp_series_load, _entity and _set, the arguments
// of bp_series_update. A date travels as NULL when it is no valid date or the date 0.
#define ZDB_SERIES_RECORD(X)                                                                       \
    /* column       kind   member    width  NULL rule  save arg */                                 \
    X(ser_id,       Int,   ID,       0,     Never,     1)                                          \
    X(ser_name,     Text,  Name,     512,   WhenEmpty, 3)                                          \
    X(ser_tag,      Text,  Tag,      102,   WhenEmpty, 4)                                          \
    X(ser_memo,     Text,  Memo,     512,   WhenEmpty, 5)                                          \
    X(ser_number,   Text,  Number,   102,   WhenEmpty, 6)                                          \
    X(ser_code,     Text,  Code,     102,   WhenEmpty, 7)                                          \
    X(ser_datein,   Date,  DateIn,   0,     WhenEmpty, 8)                                          \
    X(ser_dateout,  Date,  DateOut,  0,     WhenEmpty, 9)                                          \
    X(ser_pricein,  Money, PriceIn,  0,     WhenEmpty, 10)                                         \
    X(ser_priceout, Money, PriceOut, 0,     WhenEmpty, 11)                                         \
    X(ag_from,      Int,   AgFromID, 0,     WhenEmpty, 12)                                         \
    X(ent_id,       Int,   EntID,    0,     Never,     2)
