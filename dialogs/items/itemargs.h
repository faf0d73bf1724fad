#pragma once
// Arguments of item members and events: optional automation arguments, and the key code and
// Shift/Ctrl/Alt state that key-down events report.

#include "platform/com/errorinfo.h"
#include "base/grids/gridedit.h"
#include "platform/core/olevariant.h"

#include <QKeyEvent>

#include <utility>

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

// The virtual-key code of a key press and its state: 1 Shift, 2 Ctrl, 4 Alt held down.
inline std::pair<SHORT, SHORT> KeyDownArgs(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers m = e->modifiers();
    const int shift =
        ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0);
    return {SHORT(GridVirtualKey(e)), SHORT(shift)};
}
