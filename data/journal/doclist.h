#pragma once
// Document lists: the documents of an element for a period, or those of a set of ids, as header
// rows; and the small operations on one document that the lists and the operation use (rename,
// link to another operation, owner company, extended text).

#include "data/operations/records.h"
#include "data/session/conventions.h"

#include <QString>

class DBC_OPERATIONS {
public:
    virtual ~DBC_OPERATIONS() = default;
    // The row is the callback's own copy.
    virtual void OnRow(SHORT_OPERATION_INFO row) = 0;
    // The documents of the request, without those in states the user may not see.
    bool Query(const OPERATION_QUERY_INFO& query);
    // The documents of the ids, seven per call, whatever their state.
    bool QuerySet(const CSet<long>& ids);
};

// The name is trimmed of blanks at both ends and cut to 255 characters.
bool DB_Document_Rename(long id, const QString& name);
bool DB_Operation_LinkTo(long id, long linkedId);

// SHORT_OPERATION_INFO::DB_SetOwner, DB_SaveExText and DB_LoadExText are defined beside these.
