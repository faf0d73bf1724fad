// The RegExp class of the library (New RegExp / CreateObject("VBScript.RegExp")).
#pragma once

#include "platform/core/variant.h"

namespace vbs {

class Vm;

// A new RegExp object with one reference.
IDispatch* createRegExp(Vm& vm);

} // namespace vbs
