#pragma once
// The records of operations and transactions, each declared once (see database/record.h): the
// order of a list is the order of the record's rows; the save argument numbers are those of the
// record's save procedure.

#include "database/record.h"

// An operation's header: bp_operation_load's first result set, bp_operation_update's arguments
// (argument 24, the folder of a new operation, 25, the save flag, 28, the change flags, and 29,
// the own company, are not the record's and are set beside it).
// clang-format off
#define ZDB_OPERATION_RECORD(X)                                                                                        \
    /* column      kind   member      width  NULL rule  save arg */                                                    \
    X(op_id,       Int,   ID,         0,     Never,     1)                                                             \
    X(op_date,     Date,  Date,       0,     Never,     2)                                                             \
    X(op_sum,      Money, Sum,        0,     WhenEmpty, 3)                                                             \
    X(op_name,     Text,  Name,       512,   WhenEmpty, 4)                                                             \
    X(op_memo,     Text,  Memo,       512,   WhenEmpty, 5)                                                             \
    X(op_tag,      Text,  Tag,        512,   WhenEmpty, 6)                                                             \
    X(op_form,     Int,   FormID,     0,     WhenEmpty, 8)                                                             \
    X(op_template, Int,   TemplateID, 0,     WhenEmpty, 9)                                                             \
    X(op_docno,    Text,  DocNo,      512,   WhenEmpty, 10)                                                            \
    X(op_done,     Short, DoneState,  0,     Never,     7)                                                             \
    X(op_str1,     Text,  String1,    512,   WhenEmpty, 11)                                                            \
    X(op_str2,     Text,  String2,    512,   WhenEmpty, 12)                                                            \
    X(op_str3,     Text,  String3,    512,   WhenEmpty, 13)                                                            \
    X(op_long1,    Int,   Long1,      0,     WhenEmpty, 14)                                                            \
    X(op_long2,    Int,   Long2,      0,     WhenEmpty, 15)                                                            \
    X(op_long3,    Int,   Long3,      0,     WhenEmpty, 16)                                                            \
    X(op_sum1,     Money, Sum1,       0,     WhenEmpty, 17)                                                            \
    X(op_sum2,     Money, Sum2,       0,     WhenEmpty, 18)                                                            \
    X(op_sum3,     Money, Sum3,       0,     WhenEmpty, 19)                                                            \
    X(op_date1,    Date,  Date1,      0,     WhenEmpty, 20)                                                            \
    X(op_date2,    Date,  Date2,      0,     WhenEmpty, 21)                                                            \
    X(op_date3,    Date,  Date3,      0,     WhenEmpty, 22)                                                            \
    X(op_link,     Int,   Link,       0,     WhenEmpty, 23)                                                            \
    X(op_inbinder, Int,   InBinder,   0,     Never,     0,  "(CASE WHEN op_inbinder > 0 THEN 1 ELSE 0 END)")           \
    X(op_guid,     Guid,  GUID,       0,     WhenEmpty, 26)                                                            \
    X(op_state,    Int,   StateID,    0,     WhenEmpty, 27)                                                            \
    X(op_folder,   Int,   FolderID,   0,     Never,     0)                                                             \
    X(op_xstatus,  Text,  XStatus,    512,   WhenEmpty, 30)
// clang-format on

// A transaction: bp_operation_load's second result set, bp_trans_update's arguments (argument 1,
// the stored id, 20, the change flags, and 21, the operation's done state, are set beside it).
// clang-format off
#define ZDB_TRANSACTION_RECORD(X)                                                                                      \
    /* column     kind   member           width  NULL rule  save arg */                                                \
    X(tr_id,      Int,   ID,              0,     Never,     0)                                                         \
    X(op_id,      Int,   OperationID,     0,     Never,     2)                                                         \
    X(tr_list,    Short, ListIndex,       0,     Never,     3)                                                         \
    X(tr_row,     Short, RowIndex,        0,     Never,     4)                                                         \
    X(acc_db,     Int,   AccDbID,         0,     WhenEmpty, 6)                                                         \
    X(acc_cr,     Int,   AccCrID,         0,     WhenEmpty, 7)                                                         \
    X(tr_sum,     Money, Sum,             0,     Never,     11)                                                        \
    X(tr_qty,     Money, Qty,             0,     Never,     12)                                                        \
    X(tr_price,   Money, Price,           0,     WhenEmpty, 13)                                                        \
    X(ag_to,      Int,   AgToID,          0,     WhenEmpty, 8)                                                         \
    X(ag_from,    Int,   AgFromID,        0,     WhenEmpty, 9)                                                         \
    X(ent_id,     Int,   EntID,           0,     WhenEmpty, 10)                                                        \
    X(unit_id,    Int,   UnitID,          0,     WhenEmpty, 14)                                                        \
    X(funit_id,   Int,   FUnitID,         0,     WhenEmpty, 15)                                                        \
    X(tr_fqty,    Money, FQty,            0,     Never,     16)                                                        \
    X(tr_date,    Date,  Date,            0,     Never,     5)                                                         \
    X(tr_link,    Int,   Link,            0,     WhenEmpty, 17)                                                        \
    X(ser_id,     Int,   SeriesID,        0,     WhenEmpty, 18)                                                        \
    X(parent_doc, Int,   ParentDocID,     0,     WhenEmpty, 19)                                                        \
    X(ag_to_ba,   Int,   AgToBankAccID,   0,     WhenEmpty, 22)                                                        \
    X(ag_from_ba, Int,   AgFromBankAccID, 0,     WhenEmpty, 23)                                                        \
    X(tr_tag,     Text,  Tag,             18,    WhenEmpty, 24)                                                        \
    X(tr_hascur,  Int,   HasCurrency,     0,     Never,     0)
// clang-format on

// Autonumbering rules: bp_autonum_load's rows, bp_autonum_update's arguments.
// clang-format off
#define ZDB_AUTONUM_RECORD(X)                                                                                          \
    /* column    kind  member  width  NULL rule  save arg */                                                           \
    X(an_id,     Int,  ID,     0,     Never,     1)                                                                    \
    X(an_name,   Text, Name,   102,   WhenEmpty, 2)                                                                    \
    X(an_prefix, Text, Prefix, 102,   WhenEmpty, 3)                                                                    \
    X(an_suffix, Text, Suffix, 102,   WhenEmpty, 4)                                                                    \
    X(an_number, Int,  Number, 0,     Never,     5)
// clang-format on

// The properties of an operation: bp_opprop_load's row.
// clang-format off
#define ZDB_OPERATION_PROP_RECORD(X)                                                                                   \
    /* column      kind  member      width  NULL rule  save arg */                                                     \
    X(op_name,     Text, Name,       512,   Never,     0)                                                              \
    X(op_tag,      Text, Tag,        102,   Never,     0)                                                              \
    X(op_memo,     Text, Memo,       512,   Never,     0)                                                              \
    X(op_template, Int,  TemplateID, 0,     Never,     0)                                                              \
    X(op_stamp,    Date, TimeStamp,  0,     Never,     0)                                                              \
    X(op_folder,   Int,  FolderID,   0,     Never,     0)                                                              \
    X(op_state,    Int,  StateID,    0,     Never,     0)                                                              \
    X(op_xstatus,  Text, XStatus,    8,     Never,     0)
// clang-format on

// An operation in the recycle bin: bp_trash_info's row.
// clang-format off
#define ZDB_OPERATION_TRASH_RECORD(X)                                                                                  \
    /* column      kind  member      width  NULL rule  save arg */                                                     \
    X(t.tr_user,   Text, UserName,   258,   Never,     0)                                                              \
    X(t.tr_time,   Date, DeleteTime, 0,     Never,     0)                                                              \
    X(o.op_date,   Date, Date,       0,     Never,     0)                                                              \
    X(o.op_name,   Text, Name,       512,   Never,     0)                                                              \
    X(o.op_tag,    Text, Tag,        102,   Never,     0)                                                              \
    X(o.op_folder, Int,  FolderID,   0,     Never,     0)
// clang-format on

// A currency row of a transaction: bp_trans_loadcy's rows.
// clang-format off
#define ZDB_TRANS_CURRENCY_RECORD(X)                                                                                   \
    /* column   kind   member      width  NULL rule  save arg */                                                       \
    X(tc_id,    Int,   ID,         0,     Never,     0)                                                                \
    X(cur_id,   Int,   CurID,      0,     Never,     0)                                                                \
    X(rk_id,    Int,   RateKindID, 0,     Never,     0)                                                                \
    X(tc_no,    Int,   No,         0,     Never,     0)                                                                \
    X(tc_sum,   Money, Sum,        0,     Never,     0)                                                                \
    X(tc_price, Money, Price,      0,     Never,     0)                                                                \
    X(tc_rate,  Money, Rate,       0,     Never,     0)
// clang-format on
