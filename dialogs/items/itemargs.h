#pragma once
// Optional automation arguments of item members.

#include "platform/com/errorinfo.h"
#include "platform/core/olevariant.h"

// True for an optional argument the script left out.
inline bool IsOmitted(const VARIANT& v)
{
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

// The argument as a long; a value that does not convert raises the conversion error.
inline LONG ArgToLong(const VARIANT& v)
{
    COleVariant out;
    if (HRESULT hr = VariantChangeType(&out, const_cast<VARIANT*>(&v), 0, VT_I4); FAILED(hr))
        throw COleDispatchException::fromScode(hr, QStringLiteral("Type mismatch"));
    return out.lVal;
}
