#pragma once
// The arrays that the operation objects give scripts: one dimension, lower bound 0, VARIANTs.

#include "platform/core/olevariant.h"
#include "platform/core/safearray.h"

#include <vector>

inline COleVariant VariantArray(const std::vector<COleVariant>& items)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(items.size()));
    for (LONG i = 0; i < LONG(items.size()); ++i)
        SafeArrayPutElement(array, &i, &items[size_t(i)]);
    VARIANT out;
    out.vt = VT_ARRAY | VT_VARIANT;
    out.parray = array;
    COleVariant result;
    result.Attach(out);
    return result;
}
