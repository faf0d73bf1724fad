#pragma once
// Attached external files: references to files outside the book that an element of the work
// area's trees (or a list, or the favorites) carries; one attachment belongs to one element, or,
// with 100 added to its kind, to every element of that kind. The record with its operations and
// the free functions of the attachment list. The files themselves are opened by the application.

#include "base/foundation/elementtype.h"
#include "data/session/conventions.h"
#include "platform/core/widefield.h"

#include <QString>

struct SHORT_EXTERNAL_INFO {
    long ID = 0;
    short Type = 0; // the owner's ElementType, + 100 when shared by every element of it
    WStrField<512> Name;
    WStrField<512> FileName; // as the user gave it
    WStrField<512> Memo;

    // Writes name, file name and memo (empty ones as NULL); the type is never sent.
    bool DB_Save();
    // Copies every attachment of the source element to the target element of the same kind.
    static bool DB_Copy2(ElementType kind, long source, long target);
    // Makes the attachment shared by every element of its kind.
    static bool DB_MultForAll(long id);
};

// Appends the attachments of the element (its own and those shared by its kind); the array is
// not emptied first.
bool DB_External_Load(ElementType kind, long owner, CGArray<SHORT_EXTERNAL_INFO>& result);
// Creates an attachment of the type (the owner's kind, + 100 when shared) for the owner with the
// record's name and file name, both sent as they are; the memo is stored only by DB_Save. ID is
// 0 before anything else, and the new id after success.
bool DB_External_CreateNew(short type, long owner, SHORT_EXTERNAL_INFO& record);
bool DB_External_Rename(long id, const QString& name);
// The attachment goes to, or a copy of it is made for, another element of its kind.
bool DB_External_Move(long id, long target);
bool DB_External_Copy(long id, long target);
bool DB_External_Delete(long id);
// Moves every attachment of the source element to the target element of the same kind.
bool DB_External_Move2(ElementType kind, long source, long target);
