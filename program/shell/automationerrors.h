#pragma once
// The errors that the program's automation objects raise to scripts: a dispatch exception whose
// number is the message's id and whose text is the message.

#include "platform/core/types.h"

enum : UINT { IDS_INVALID_ARGUMENT = 10000 };   // "Недопустимое значение аргумента"

// Raises the message `id` as a dispatch exception.
[[noreturn]] void ThrowAutomationError(UINT id);
// Raises error 10000: an argument outside its range, or empty where a value is required.
[[noreturn]] void ThrowInvalidArgument();
