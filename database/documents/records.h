#pragma once
// The records of the document tree (binders, folders, favorites, attached files), each declared
// once (see database/record.h): the order of a list is the order of the record's rows. The tree
// rows' has-children column is the SQL of ZDB_TREE_HAS_CHILDREN (database/reference/elementtree.h),
// which the procedures include where they expand the lists.

#include "database/record.h"

// One level of the binder tree: bp_binder_tree's rows (the tree item aliased t, the binder b).
// clang-format off
#define ZDB_BINDER_TREE_RECORD(X)                                                                                      \
    /* column       kind   member       width  NULL rule  save arg  SQL */                                             \
    X(b.bnd_id,     Int,   ID,          0,     Never,     0)                                                           \
    X(has_children, Int,   HasChildren, 0,     Never,     0,        ZDB_TREE_HAS_CHILDREN("5"))                        \
    X(b.bnd_name,   Text,  Name,        512,   Never,     0)                                                           \
    X(b.bnd_tag,    Text,  Tag,         102,   Never,     0)                                                           \
    X(b.bnd_type,   Short, Type,        0,     Never,     0)                                                           \
    X(t.shortcut,   Int,   IsShortcut,  0,     Never,     0)
// clang-format on

// A binder as the lists name it: the rows of bp_binder_nested, _fordoc and _like.
// clang-format off
#define ZDB_BINDER_ROW_RECORD(X)                                                                                       \
    /* column     kind   member  width  NULL rule  save arg */                                                         \
    X(b.bnd_id,   Int,   ID,     0,     Never,     0)                                                                  \
    X(b.bnd_name, Text,  Name,   512,   Never,     0)                                                                  \
    X(b.bnd_tag,  Text,  Tag,    102,   Never,     0)                                                                  \
    X(b.bnd_type, Short, Type,   0,     Never,     0)
// clang-format on

// A binder's card: bp_binder_load's row, bp_binder_save's arguments from the second on (the
// first is the id the card was loaded by; the kind and the GUID are not changed by the save).
// clang-format off
#define ZDB_BINDER_CARD_RECORD(X)                                                                                      \
    /* column   kind   member  width  NULL rule  save arg */                                                           \
    X(bnd_type, Short, Type,   0,     Never,     0)                                                                    \
    X(bnd_name, Text,  Name,   512,   WhenEmpty, 2)                                                                    \
    X(bnd_tag,  Text,  Tag,    102,   WhenEmpty, 3)                                                                    \
    X(bnd_memo, Text,  Memo,   512,   WhenEmpty, 4)                                                                    \
    X(bnd_guid, Guid,  GUID,   0,     Never,     0)
// clang-format on

// One level of the folder tree: bp_folder_tree's rows (the tree item aliased t, the folder f).
// clang-format off
#define ZDB_FOLDER_TREE_RECORD(X)                                                                                      \
    /* column         kind  member       width  NULL rule  save arg  SQL */                                            \
    X(f.fld_id,       Int,  ID,          0,     Never,     0)                                                          \
    X(has_children,   Int,  HasChildren, 0,     Never,     0,        ZDB_TREE_HAS_CHILDREN("0"))                       \
    X(f.fld_name,     Text, Name,        512,   Never,     0)                                                          \
    X(f.fld_tag,      Text, Tag,         102,   Never,     0)                                                          \
    X(f.fld_template, Int,  TemplateID,  0,     Never,     0)                                                          \
    X(f.fld_form,     Int,  FormID,      0,     Never,     0)                                                          \
    X(t.shortcut,     Int,  IsShortcut,  0,     Never,     0)                                                          \
    X(f.fld_memo,     Text, Memo,        512,   Never,     0)                                                          \
    X(f.fld_syscode,  Text, SysCode,     10,    Never,     0)
// clang-format on

// A folder's card: bp_folder_load's row, bp_folder_save's arguments from the second on (the
// first is the id). The name, the template and the form always travel; the system code, the
// kind and the GUID are never written by the save.
// clang-format off
#define ZDB_FOLDER_CARD_RECORD(X)                                                                                      \
    /* column       kind  member      width  NULL rule  save arg */                                                    \
    X(fld_name,     Text, Name,       512,   Never,     2)                                                             \
    X(fld_tag,      Text, Tag,        102,   WhenEmpty, 3)                                                             \
    X(fld_memo,     Text, Memo,       512,   WhenEmpty, 4)                                                             \
    X(fld_template, Int,  TemplateID, 0,     Never,     5)                                                             \
    X(fld_form,     Int,  FormID,     0,     Never,     6)                                                             \
    X(fld_guid,     Guid, GUID,       0,     Never,     0)                                                             \
    X(fld_syscode,  Text, SysCode,    10,    Never,     0)
// clang-format on

// A folder as the search names it: bp_folder_like's rows.
// clang-format off
#define ZDB_FOLDER_ROW_RECORD(X)                                                                                       \
    /* column         kind  member      width  NULL rule  save arg */                                                  \
    X(f.fld_id,       Int,  ID,         0,     Never,     0)                                                           \
    X(f.fld_name,     Text, Name,       512,   Never,     0)                                                           \
    X(f.fld_tag,      Text, Tag,        102,   Never,     0)                                                           \
    X(f.fld_template, Int,  TemplateID, 0,     Never,     0)                                                           \
    X(f.fld_form,     Int,  FormID,     0,     Never,     0)
// clang-format on

// A favorites folder: bp_favorite_load's rows.
// clang-format off
#define ZDB_FAVORITES_RECORD(X)                                                                                        \
    /* column    kind  member  width  NULL rule  save arg */                                                           \
    X(fav_id,    Int,  ID,     0,     Never,     0)                                                                    \
    X(fav_kind,  Int,  Kind,   0,     Never,     0)                                                                    \
    X(fav_data1, Int,  Data1,  0,     Never,     0)                                                                    \
    X(fav_data2, Int,  Data2,  0,     Never,     0)                                                                    \
    X(fav_name,  Text, Name,   512,   Never,     0)
// clang-format on

// An attached file: bp_external_load's rows, bp_external_save's arguments (the kind changes only
// by sharing, never by the save).
// clang-format off
#define ZDB_EXTERNAL_RECORD(X)                                                                                         \
    /* column   kind   member    width  NULL rule  save arg */                                                         \
    X(ext_id,   Int,   ID,       0,     Never,     1)                                                                  \
    X(ext_name, Text,  Name,     512,   WhenEmpty, 2)                                                                  \
    X(ext_file, Text,  FileName, 512,   WhenEmpty, 3)                                                                  \
    X(ext_memo, Text,  Memo,     512,   WhenEmpty, 4)                                                                  \
    X(ext_type, Short, Type,     0,     Never,     0)
// clang-format on
