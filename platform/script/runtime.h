// Helpers shared by the run-time library files (runtime_*.cpp).
#pragma once

#include "platform/script/errors.h"
#include "platform/core/datetime.h"
#include "platform/script/value.h"
#include "platform/script/vm.h"

namespace vbs::rt {

inline const VARIANT& arg(VARIANT* args, int i)
{
    return deref(args[i]);
}
inline bool given(VARIANT* args, int argc, int i)
{
    if (i >= argc)
        return false;
    const VARIANT& v = deref(args[i]);
    return !(v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}
inline bool isNull(const VARIANT& v)
{
    return deref(v).vt == VT_NULL;
}
inline QString str(VARIANT* args, int i)
{
    return toStr(args[i]);
}
inline LONG lng(VARIANT* args, int i)
{
    return toLong(args[i]);
}
// An optional Long argument.
inline LONG optLong(VARIANT* args, int argc, int i, LONG dflt)
{
    return given(args, argc, i) ? toLong(args[i]) : dflt;
}
// Compare-mode argument: 0 binary, 1 text.
bool textCompareArg(VARIANT* args, int argc, int i);
// A DATE argument as its parts (error 13 when it is not a date).
struct Parts {
    int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
};
Parts dateParts(const VARIANT& v);
double partsToDate(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second);
void checkDateRange(double linear);

// Group tables, joined by runtime.cpp.
extern const Builtin kStringBuiltins[];
extern const int kStringBuiltinCount;
extern const Builtin kConvBuiltins[];
extern const int kConvBuiltinCount;
extern const Builtin kDateBuiltins[];
extern const int kDateBuiltinCount;
extern const Builtin kMiscBuiltins[];
extern const int kMiscBuiltinCount;

} // namespace vbs::rt
