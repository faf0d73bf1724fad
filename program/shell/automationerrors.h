#pragma once
// The errors that the program's automation objects raise to scripts: a dispatch exception whose
// number is the message's id and whose text is the message.

#include "platform/core/types.h"

#include <QString>

#include "base/foundation/commandids.h"

// The other numbers the work area and the application raise.
enum : UINT {
    AUTO_E_BADARG = IDS_INVALID_ARGUMENT, // a kind out of range, an id of 0, a null GUID, a bad type
    AUTO_E_BADREF = 29002, // "Invalid argument": a reference or argument that names no usable item
    IDS_TEMPLATE_ONLY = 29006, // a member that only a template's operation has
    IDS_NEW_ELEMENT = 29018, // a method that an element without an id (a new one) cannot run
    IDS_NO_DATE = 29100,
    AUTO_E_NODAO = 29003, // the DAO members of a DAO build
    AUTO_E_GENERAL = 29014,
    AUTO_E_MODULE = 29020, // a module procedure that could not be run
    AUTO_E_UNAVAILABLE = 29090, // an object this version does not make yet
};

// Raises the message `id` as a dispatch exception.
[[noreturn]] void ThrowAutomationError(UINT id);
// Raises error 10000: an argument outside its range, or empty where a value is required.
[[noreturn]] void ThrowInvalidArgument();
// Raises AUTO_E_UNAVAILABLE naming the member: a script learns at once that the object it asked
// for is not made by this version, instead of failing later on Nothing.
[[noreturn]] void ThrowUnavailable(const QString& member);
