#pragma once
// The records of operation templates and the forms registry, each declared once (see
// database/record.h): the order of a list is the order of the record's rows.

#include "database/record.h"

// A template's card: bp_template_load's row, bp_template_save's arguments (argument 1 is the id).
// Type and GUID are given at creation and not saved here.
// clang-format off
#define ZDB_TEMPLATE_CARD_RECORD(X)                                                                                    \
    /* column     kind   member      width  NULL rule  save arg */                                                     \
    X(tml_type,   Short, Type,       0,     Never,     0)                                                              \
    X(tml_name,   Text,  Name,       512,   WhenEmpty, 2)                                                              \
    X(tml_tag,    Text,  Tag,        102,   WhenEmpty, 3)                                                              \
    X(tml_memo,   Text,  Memo,       512,   WhenEmpty, 4)                                                              \
    X(form_id,    Int,   FormID,     0,     WhenEmpty, 5)                                                              \
    X(tml_guid,   Guid,  GUID,       0,     Never,     0)                                                              \
    X(tml_design, Int,   DesignFlag, 0,     Never,     6)
// clang-format on

// A project item of the forms registry: bp_form_loadall's rows, bp_form_save's arguments. The
// kind and the attribute are not saved there.
// clang-format off
#define ZDB_FORM_RECORD(X)                                                                                             \
    /* column     kind   member     width  NULL rule  save arg */                                                      \
    X(form_id,    Int,   ID,        0,     Never,     1)                                                               \
    X(form_type,  Short, Type,      0,     Never,     0)                                                               \
    X(form_name,  Text,  Name,      512,   WhenEmpty, 2)                                                               \
    X(form_file,  Text,  FileName,  512,   WhenEmpty, 3)                                                               \
    X(form_short, Text,  ShortName, 34,    WhenEmpty, 4)                                                               \
    X(form_memo,  Text,  Memo,      512,   WhenEmpty, 5)                                                               \
    X(form_attr,  Int,   Attr,      0,     Never,     0)                                                               \
    X(autonum_id, Int,   AutonumID, 0,     WhenEmpty, 6)                                                               \
    X(folder_id,  Int,   FolderID,  0,     WhenEmpty, 7)                                                               \
    X(form_tag,   Text,  Tag,       102,   WhenEmpty, 8)
// clang-format on
