#pragma once
// The library's pattern object (mcmGetLibObject2 "Pattern"); pattern.cpp says what it does.

#include "platform/core/unknown.h"

// A new pattern of variant 0-2 with a reference for the caller; null for another variant.
IDispatch* mcmCreatePattern(long variant);
