#pragma once
// The records of the journal, the document lists, the document finder and the tax reports, each
// declared once (see database/record.h): the order of a list is the order of the record's rows.

#include "database/record.h"

// Tax report definitions: bp_taxreps_load's rows, bp_taxreps_update's arguments.
// clang-format off
#define ZDB_TAX_REP_RECORD(X)                                                                                          \
    /* column  kind  member    width  NULL rule  save arg */                                                           \
    X(tr_id,   Int,  ID,       0,     Never,     1)                                                                    \
    X(tr_name, Text, Name,     512,   Never,     2)                                                                    \
    X(tr_data, Int,  Data,     0,     WhenEmpty, 3)                                                                    \
    X(tr_tag,  Text, Tag,      102,   WhenEmpty, 4)                                                                    \
    X(tr_memo, Text, Memo,     512,   WhenEmpty, 5)                                                                    \
    X(tr_file, Text, FileName, 512,   WhenEmpty, 6)
// clang-format on

// A document-list row (bp_doclist_load, bp_doclist_load2, bp_doclist_load7): an operation's header
// without its GUID, read from the operations table as `o`.
// clang-format off
#define ZDB_DOCLIST_RECORD(X)                                                                                          \
    /* column        kind   member      width  NULL rule  save arg */                                                  \
    X(o.op_id,       Int,   ID,         0,     Never,     0)                                                           \
    X(o.op_done,     Short, DoneState,  0,     Never,     0)                                                           \
    X(o.op_date,     Date,  Date,       0,     Never,     0)                                                           \
    X(o.op_name,     Text,  Name,       512,   Never,     0)                                                           \
    X(o.op_memo,     Text,  Memo,       512,   Never,     0)                                                           \
    X(o.op_docno,    Text,  DocNo,      512,   Never,     0)                                                           \
    X(o.op_form,     Int,   FormID,     0,     Never,     0)                                                           \
    X(o.op_sum,      Money, Sum,        0,     Never,     0)                                                           \
    X(o.op_state,    Int,   StateID,    0,     Never,     0)                                                           \
    X(o.op_tag,      Text,  Tag,        512,   Never,     0)                                                           \
    X(o.op_link,     Int,   Link,       0,     Never,     0)                                                           \
    X(o.op_template, Int,   TemplateID, 0,     Never,     0)                                                           \
    X(o.op_str1,     Text,  String1,    512,   Never,     0)                                                           \
    X(o.op_str2,     Text,  String2,    512,   Never,     0)                                                           \
    X(o.op_str3,     Text,  String3,    512,   Never,     0)                                                           \
    X(o.op_long1,    Int,   Long1,      0,     Never,     0)                                                           \
    X(o.op_long2,    Int,   Long2,      0,     Never,     0)                                                           \
    X(o.op_long3,    Int,   Long3,      0,     Never,     0)                                                           \
    X(o.op_date1,    Date,  Date1,      0,     Never,     0)                                                           \
    X(o.op_date2,    Date,  Date2,      0,     Never,     0)                                                           \
    X(o.op_date3,    Date,  Date3,      0,     Never,     0)                                                           \
    X(o.op_sum1,     Money, Sum1,       0,     Never,     0)                                                           \
    X(o.op_sum2,     Money, Sum2,       0,     Never,     0)                                                           \
    X(o.op_sum3,     Money, Sum3,       0,     Never,     0)                                                           \
    X(o.op_inbinder, Int,   InBinder,   0,     Never,     0, "(CASE WHEN o.op_inbinder > 0 THEN 1 ELSE 0 END)")        \
    X(o.op_folder,   Int,   FolderID,   0,     Never,     0)                                                           \
    X(o.op_xstatus,  Text,  XStatus,    512,   Never,     0)
// clang-format on

// A document the finder found (bp_document_find).
// clang-format off
#define ZDB_DOCFIND_RECORD(X)                                                                                          \
    /* column     kind   member     width  NULL rule  save arg */                                                      \
    X(o.op_id,    Int,   ID,        0,     Never,     0)                                                               \
    X(o.op_date,  Date,  Date,      0,     Never,     0)                                                               \
    X(o.op_docno, Text,  DocNo,     512,   Never,     0)                                                               \
    X(o.op_sum,   Money, Sum,       0,     Never,     0)                                                               \
    X(o.op_name,  Text,  Name,      512,   Never,     0)                                                               \
    X(o.op_memo,  Text,  Memo,      512,   Never,     0)                                                               \
    X(o.op_form,  Int,   FormID,    0,     Never,     0)                                                               \
    X(o.op_done,  Short, DoneState, 0,     Never,     0)                                                               \
    X(o.op_state, Int,   StateID,   0,     Never,     0)
// clang-format on
