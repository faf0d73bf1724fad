#pragma once
// Favorites: named folders that collect references to documents (kind 0) or reports (kind 1) for
// quick access. The folders of one kind form a flat list. The folder record with its database
// operations and the row source of the folders of a kind.

#include "platform/core/widefield.h"

#include <QString>

struct FAVORITES_INFO {
    long ID = 0;
    long Kind = 0; // 0 documents, 1 reports
    long Data1 = 0; // kept with the folder object by the application
    long Data2 = 0;
    WStrField<512> Name;

    // The new folder's id; 0 after a reported failure. `selected` (the application's selected
    // tree item) is not sent: a folder joins the flat list of its kind. An empty name is NULL.
    static long DB_CreateNew(long selected, long kind, const QString& name);
    static bool DB_Rename(long id, const QString& name);
    // The folder with its references; the elements stay.
    static bool DB_Delete(long id);
    // A reference to the element (of kind 0 document, 1 report) in the folder, and its removal.
    static bool DB_AddTo(long element, long folder, long kind);
    static bool DB_DeleteFrom(long element, long folder, long kind);
};

// The favorites folders' row source. The record handed to OnRow is the query's row buffer, valid
// during the call only.
class DBC_FAVORITES_QUERY {
public:
    virtual ~DBC_FAVORITES_QUERY() = default;
    virtual void OnRow(const FAVORITES_INFO& row) = 0;

    // Every folder of the kind.
    bool QueryFolders(long kind);

protected:
    DBC_FAVORITES_QUERY() = default;
};
