#pragma once
// Folders: the tree in which every document lies, each document in one folder. A folder may be
// bound to an operation template or to a form. The row and card records with their database
// operations, the row source of the tree and the search.

#include "data/reference/elementhead.h"
#include "data/session/conventions.h"
#include "platform/core/guid.h"
#include "platform/core/widefield.h"

#include <QString>

struct SHORT_FOLDER_INFO : ELEMENT_HEAD {
    // Type is always 0 for folders.
    long TemplateID = 0; // the bound operation template; 0 none
    long FormID = 0; // the bound form; 0 none
    WStrField<10> SysCode; // the book's own code of the folder; never written here

    // The new folder's id; 0 after a reported failure. The kind is not sent; an all-zero GUID
    // lets the book make one.
    static long DB_CreateNew(long parent, short kind, const QString& name, ::GUID guid);
    // True when nothing keeps the folder (folders below it, documents in it, a system code);
    // false otherwise and after a reported failure. DB_CanDeleteP gives the same answer.
    static bool DB_CanDelete(long id);
    static bool DB_CanDeleteP(long id);
    static bool DB_Delete(long id);
    static bool DB_Rename(long id, const QString& name);
    // 0 at once for id 0; else 1 with the parent stored, 3 without a row, 2 after a reported
    // failure.
    static LoadResult DB_GetParent(long id, long& parent);
    // The id of the folder with this GUID; 0 when none or after a reported failure.
    static long DB_GetGUID(::GUID guid);
};

struct FULL_FOLDER_INFO : SHORT_FOLDER_INFO {
    ::GUID GUID = GUID_NULL;

    // Loads the card whose id is in ID: 0 for ID 0 (nothing called), 1 loaded (the whole record
    // replaced), 3 no such folder (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
    // Writes name, tag, memo (empty ones as NULL), template and form (0 as 0); the system code,
    // the type and the GUID are not sent.
    bool DB_Save();
};

// Appends the folders whose name (Short1 0) or tag (Short1 1) matches the pattern as the
// comparison mode Short2 asks, below the folder Long1 (0: anywhere; DB_LikeRowWanted), hiding
// what the access lists hide; the array is not emptied first.
bool DB_Folder_FindLike(QUERY_LIKE& query, CGArray<SHORT_FOLDER_INFO>& result);

// The folders' row source: one level of the tree, hiding what the access lists hide. The record
// handed to OnRow is the query's row buffer, valid during the call only.
class DBC_FOLDER_TREE {
public:
    virtual ~DBC_FOLDER_TREE() = default;
    virtual void OnRow(const SHORT_FOLDER_INFO& row) = 0;

    bool Query(QUERY_TREE& query);

protected:
    DBC_FOLDER_TREE() = default;
};
