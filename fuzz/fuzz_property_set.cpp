// Any bytes given to the property-set reader are read within their bounds; a
// set that was read and written reads back and writes the same bytes again.

#include "base/storage/propertyset.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    CPropertySet2 set;
    if (!set.Read(stream))
        return 0;
    QByteArray written;
    if (!set.Write(written))
        return 0;
    CPropertySet2 back;
    if (!back.Read(written))
        abort();
    QByteArray again;
    if (!back.Write(again) || again != written)
        abort();
    return 0;
}
