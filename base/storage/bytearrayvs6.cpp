/*
 * Moves the array through an archive, replacing its bytes when loading.
 */
#include "base/storage/bytearrayvs6.h"

#include "platform/core/archive.h"

void CByteArrayVS6::Serialize2(CArchive& ar)
{
    if (ar.IsLoading())
        static_cast<QByteArray&>(*this) = ar.ReadByteArray();
    else
        ar.WriteByteArray(*this);
}
