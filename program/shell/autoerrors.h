#pragma once
// The automation errors that the shell's objects (the work area, the application, the main
// window) raise to scripts: the error number with the text of the string resource of the same
// number, so that a script reads one number in Err.Number and the user one sentence.

#include <QString>

#include "platform/core/types.h"

enum : WORD {
    AUTO_E_BADARG = 10000,        // a kind out of range, an id of 0, a null GUID, a bad type
    AUTO_E_BADREF = 29002,        // a document reference that names no usable item
    AUTO_E_NODAO = 29003,         // the DAO members of a DAO build
    AUTO_E_GENERAL = 29014,
    AUTO_E_MODULE = 29020,        // a module procedure that could not be run
    AUTO_E_UNAVAILABLE = 29090,   // an object this version does not make yet
};

// Raises the numbered error; `fallback` is the text when the resources lack the number.
[[noreturn]] void ThrowAutomationError(WORD code, const QString& fallback = QString());
// Raises AUTO_E_UNAVAILABLE naming the member: a script learns at once that the object it asked
// for is not made by this version, instead of failing later on Nothing.
[[noreturn]] void ThrowUnavailable(const QString& member);
