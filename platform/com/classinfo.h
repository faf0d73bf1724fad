#pragma once
// Helpers for objects that describe themselves to property editors.

#include <QStringList>
#include <vector>

#include "platform/com/interfaces.h"

// Fills the out lists of IPerPropertyBrowsing::GetPredefinedStrings: n texts and n cookies (n =
// the number of texts; `cookies` must hold at least that many), each text and both arrays
// allocated with CoTaskMemAlloc for the caller to free. Both out pointers must be given
// (E_POINTER). When an allocation fails everything made so far is freed, both lists are left
// empty and E_OUTOFMEMORY is returned.
HRESULT MakePredefinedStrings(const QStringList& texts, const std::vector<DWORD>& cookies,
                              CALPOLESTR* strings, CADWORD* cookiesOut);

// Frees what MakePredefinedStrings handed out (for callers; safe on empty lists).
void FreePredefinedStrings(CALPOLESTR* strings, CADWORD* cookies);
