#pragma once
// Optional arguments of automation methods. An argument is missing when it is VT_ERROR with
// DISP_E_PARAMNOTFOUND (what the caller's automation layer passes for an omitted argument).
// A given argument is converted on a copy; one that cannot be converted throws COleException
// with the conversion's code, which reaches the script as its error.

#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"

#include <QString>

bool extIsMissingArgument(const VARIANT& arg);

LONG iCheckOptionalLong(const VARIANT& arg, LONG defaultValue);
DWORD iCheckOptionalDWord(const VARIANT& arg, DWORD defaultValue);
bool iCheckOptionalBool(const VARIANT& arg, bool defaultValue);
QString iCheckOptionalString(const VARIANT& arg, const QString& defaultValue);

// False when missing (the out value untouched); true with the converted value otherwise.
bool extCheckOptionalLong(const VARIANT& arg, LONG& value);
bool extCheckOptionalDWord(const VARIANT& arg, DWORD& value);
bool extCheckOptionalDate(const VARIANT& arg, COleDateTime& value);

// VT_DATE for a valid date, VT_NULL otherwise.
COleVariant extDate2Variant(const COleDateTime& date);
