/*
 * Reads optional automation arguments: each reader first asks extIsMissingArgument, then converts
 * a given argument through Converted. The iCheck functions return a default for a missing
 * argument, while the extCheck functions report it and leave the output alone. An empty or null
 * variant does not count as missing and goes to the conversion.
 */
#include "base/foundation/optionalargs.h"

#include "platform/core/bstr.h"

namespace {

COleVariant Converted(const VARIANT& arg, VARTYPE type)
{
    COleVariant copy(arg);
    copy.ChangeType(type);
    return copy;
}

} // namespace

bool extIsMissingArgument(const VARIANT& arg)
{
    const VARIANT* v = &arg;
    // One level of reference is followed, enough for a variant passed by reference.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    if (v->vt == VT_ERROR)
        return v->scode == DISP_E_PARAMNOTFOUND;
    if (v->vt == (VT_BYREF | VT_ERROR) && v->pscode)
        return *v->pscode == DISP_E_PARAMNOTFOUND;
    return false;
}

LONG iCheckOptionalLong(const VARIANT& arg, LONG defaultValue)
{
    return extIsMissingArgument(arg) ? defaultValue : Converted(arg, VT_I4).lVal;
}

DWORD iCheckOptionalDWord(const VARIANT& arg, DWORD defaultValue)
{
    // The default survives the round trip through LONG bit for bit; a given -1 comes out as
    // 0xFFFFFFFF.
    return static_cast<DWORD>(iCheckOptionalLong(arg, static_cast<LONG>(defaultValue)));
}

bool iCheckOptionalBool(const VARIANT& arg, bool defaultValue)
{
    return extIsMissingArgument(arg) ? defaultValue : Converted(arg, VT_BOOL).boolVal != 0;
}

QString iCheckOptionalString(const VARIANT& arg, const QString& defaultValue)
{
    return extIsMissingArgument(arg) ? defaultValue : BstrToQString(Converted(arg, VT_BSTR).bstrVal);
}

bool extCheckOptionalLong(const VARIANT& arg, LONG& value)
{
    if (extIsMissingArgument(arg))
        return false;
    // A failing conversion throws before the assignment, so value keeps its old content then too.
    value = Converted(arg, VT_I4).lVal;
    return true;
}

bool extCheckOptionalDWord(const VARIANT& arg, DWORD& value)
{
    LONG n = 0;
    if (!extCheckOptionalLong(arg, n))
        return false;
    value = static_cast<DWORD>(n);
    return true;
}

bool extCheckOptionalDate(const VARIANT& arg, COleDateTime& value)
{
    if (extIsMissingArgument(arg))
        return false;
    value = COleDateTime(Converted(arg, VT_DATE).date);
    value.SetStatus(COleDateTime::valid);
    return true;
}

COleVariant extDate2Variant(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? COleVariant(date) : COleVariant::Null();
}
