#pragma once
// Growing a string in place, for the script engine's appends to a variable's own text.

#include "platform/core/bstr.h"

// Appends length characters to *text in its own block, which grows in place where the allocator
// can (a null *text is an empty string). more must not point into *text. False when out of
// memory, *text then unchanged.
bool BstrAppend(BSTR* text, LPCOLESTR more, UINT length);
