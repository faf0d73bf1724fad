#pragma once
// The rows of a property list from an object's type information, a row's value read from and
// written to the object, and small VARIANT conversions. (The event names: base/script/eventlist.h.)

#include "platform/core/olevariant.h"

class CCmdTarget;
class CPropertyList;
class CSingleProperty;
struct ITypeInfo;

// Adds one row per browsable property of a dispatch interface (the list is not emptied first).
// A failing call of the type information stops with the message "Error!"; rows added stay.
void extEnumPropertiesList(ITypeInfo* pTypeInfo, CPropertyList* pList);
// Reads the row's property; true when the value differs from the row's (the row then holds it).
// The row's display text is emptied in every case.
bool extGetProperty(CCmdTarget* pObject, CSingleProperty* pRow);
// Writes the row's value to the object (by reference for an object value).
void extSetProperty(CCmdTarget* pObject, CSingleProperty* pRow);
// Reads every row of the list again from the object; when one changed, the list is repainted and
// the selected row's editor shows the new value.
void extRefreshProperties(CCmdTarget* pObject, CPropertyList* pList);
// A message (string resource) to show when the next write fails with an exception.
void extSetExceptionCode(UINT nID);

void extBoolFlagToVariant(VARIANT* pVar, DWORD flags, DWORD mask, bool invert);
VARIANT_BOOL extVariantToBool(const VARIANT* pVar); // VARIANT_FALSE when it does not convert
void extLongToVariant(VARIANT* pVar, LONG value);
QString extVariantToString(const VARIANT* pVar); // empty when it does not convert
LONG extVariantToLong(const VARIANT* pVar); // 0 when it does not convert
