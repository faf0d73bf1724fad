/*
 * Reads and writes properties of automation objects by DISPID, and copies fonts between LOGFONT
 * and a font object. Reads go through extGetDispProperty, which turns failure into an Empty value,
 * and the typed readers convert its result; writes go through extPutDispProperty. The two font
 * functions build on these and convert between pixels and points at the screen's resolution.
 */
#include "base/properties/dispproperty.h"

#include "platform/core/currency.h"
#include "platform/core/unknown.h"

namespace {

// Standard font properties.
constexpr DISPID kFontName = 0, kFontSize = 2, kFontBold = 3, kFontItalic = 4, kFontUnderline = 5, kFontStrike = 6,
                 kFontCharset = 8;

// Computes a * b / c rounded to nearest, with halves away from zero; a zero divisor gives -1. The
// 64-bit product avoids overflow, and the half is added or subtracted by the sign of the result:
// 96 * 10 / 72 is (960 + 36) / 72 = 13.
LONG mulDiv(LONG a, LONG b, LONG c)
{
    if (c == 0)
        return -1;
    const long long p = (long long)a * b;
    return LONG((p >= 0) == (c > 0) ? (p + c / 2) / c : (p - c / 2) / c);
}

void putShort(IDispatch* pDisp, DISPID dispid, SHORT value)
{
    extPutDispProperty(pDisp, dispid, COleVariant(value));
}

} // namespace

COleVariant extGetDispProperty(IDispatch* pDisp, DISPID dispid)
{
    COleVariant result;
    if (!pDisp)
        return result;
    DISPPARAMS none{};
    // The result is cleared in case the failed call left something in it.
    if (FAILED(pDisp->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                             nullptr)))
        result.Clear();
    return result;
}

QString extGetDispPropertyString(IDispatch* pDisp, DISPID dispid)
{
    COleVariant v = extGetDispProperty(pDisp, dispid);
    // A zero date means no date; converting it would produce a date or time text instead of a
    // blank.
    if (v.vt == VT_DATE && v.date == 0.0)
        return {};
    v.ChangeType(VT_BSTR);
    return BstrToQString(v.bstrVal);
}

LONG extGetDispPropertyLong(IDispatch* pDisp, DISPID dispid)
{
    COleVariant v = extGetDispProperty(pDisp, dispid);
    v.ChangeType(VT_I4);
    return v.lVal;
}

bool extGetDispPropertyBool(IDispatch* pDisp, DISPID dispid)
{
    COleVariant v = extGetDispProperty(pDisp, dispid);
    v.ChangeType(VT_BOOL);
    return v.boolVal != VARIANT_FALSE;
}

HRESULT extPutDispProperty(IDispatch* pDisp, DISPID dispid, const VARIANT& value)
{
    if (!pDisp)
        return E_POINTER;
    VARIANT arg = value; // the callee does not own its arguments
    // Automation requires the new value of a property to be passed as a named argument with this
    // id, hence one argument, one of them named.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    return pDisp->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

void FontDispToLogFont(IDispatch* pFontDisp, LOGFONT& lf)
{
    // A LOGFONT face name has room for 31 characters and the closing null.
    lf.SetFaceName(extGetDispPropertyString(pFontDisp, kFontName).left(31));
    // A negative height means character height without internal leading. At 96 dpi, 10 points
    // become -13.
    lf.lfHeight = -mulDiv(AfxScreenLogPixelsY(), extGetDispPropertyLong(pFontDisp, kFontSize), 72);
    lf.lfWeight = extGetDispPropertyBool(pFontDisp, kFontBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = extGetDispPropertyBool(pFontDisp, kFontItalic);
    lf.lfUnderline = extGetDispPropertyBool(pFontDisp, kFontUnderline);
    lf.lfStrikeOut = extGetDispPropertyBool(pFontDisp, kFontStrike);
    lf.lfCharSet = BYTE(extGetDispPropertyLong(pFontDisp, kFontCharset));
}

void LogFontToFontDisp(const LOGFONT& lf, IDispatch* pFontDisp)
{
    extPutDispProperty(pFontDisp, kFontName, COleVariant(lf.FaceName()));
    // Reverses the conversion: -13 at 96 dpi gives (936 + 48) / 96 = 10 points.
    const LONG points = mulDiv(-lf.lfHeight, 72, AfxScreenLogPixelsY());
    extPutDispProperty(pFontDisp, kFontSize, COleVariant(COleCurrency(points, 0)));
    // Weights above normal count as bold, so 500 comes back from the font object as FW_BOLD. The
    // flags are written as -1, the VARIANT form of true.
    putShort(pFontDisp, kFontBold, lf.lfWeight > FW_NORMAL ? -1 : 0);
    putShort(pFontDisp, kFontItalic, lf.lfItalic ? -1 : 0);
    putShort(pFontDisp, kFontUnderline, lf.lfUnderline ? -1 : 0);
    putShort(pFontDisp, kFontStrike, lf.lfStrikeOut ? -1 : 0);
    putShort(pFontDisp, kFontCharset, lf.lfCharSet);
}
