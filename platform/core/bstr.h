#pragma once
// Automation strings: UTF-16 text preceded by a 32-bit byte count and followed by a
// terminator, handed around as a pointer to the first character. A null BSTR is an
// empty string everywhere.

#include "platform/core/types.h"

#include <QString>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

BSTR SysAllocString(LPCOLESTR text); // null text gives a null BSTR
BSTR SysAllocStringLen(LPCOLESTR text, UINT length); // text may be null: length zeroed characters
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
INT SysReAllocString(BSTR* text, LPCOLESTR newText); // TRUE on success
INT SysReAllocStringLen(BSTR* text, LPCOLESTR newText, UINT length); // TRUE on success

// Bridges to Qt text. QStringToBstr never returns null (an empty text is a BSTR of length 0).
QString BstrToQString(BSTR text);
QString OleStrToQString(LPCOLESTR text); // NUL-terminated, null gives empty
BSTR QStringToBstr(const QString& text);

// Length of a NUL-terminated wide text (0 for null).
std::size_t OleStrLen(LPCOLESTR text);
