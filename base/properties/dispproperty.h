#pragma once
// Reading and writing one property of any dispatch object, and the font object as a LOGFONT.

#include "platform/core/olevariant.h"
#include "platform/ui/logfont.h"

struct IDispatch;

// The property's value (DISPATCH_PROPERTYGET, no arguments); empty for a null object or a failed call.
COleVariant extGetDispProperty(IDispatch* pDisp, DISPID dispid);
// The value as text; a date of 0.0 is the empty text. The conversions throw COleException.
QString extGetDispPropertyString(IDispatch* pDisp, DISPID dispid);
LONG extGetDispPropertyLong(IDispatch* pDisp, DISPID dispid);
bool extGetDispPropertyBool(IDispatch* pDisp, DISPID dispid);
// Writes the value as the one argument named DISPID_PROPERTYPUT; the call's status.
HRESULT extPutDispProperty(IDispatch* pDisp, DISPID dispid, const VARIANT& value);

// A font object's name, size, bold, italic, underline, strike-out and character set, into or
// from a LOGFONT measured at the screen's pixels per inch. Other fields of the LOGFONT stay.
void FontDispToLogFont(IDispatch* pFontDisp, LOGFONT& lf);
void LogFontToFontDisp(const LOGFONT& lf, IDispatch* pFontDisp);
