// The unpacker on any bytes and any stated length; and any text packs and
// unpacks to itself.

#include "base/storage/compressor.h"

#include "platform/core/ansi.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    int32_t length;
    std::memcpy(&length, data, 4);
    const QByteArray packed(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    CCompressor c;
    QString text;
    c.Expand(packed, text, length);

    // The same bytes as a text (NUL-free) pack and unpack to themselves.
    QByteArray ansi = packed;
    ansi.replace('\0', '\x01');
    ansi.replace('\x98', '\x01'); // the one byte of the code page without a character
    const QString original = AnsiToQString(ansi);
    QByteArray out;
    if (!c.Compress(original, out))
        abort();
    QString back;
    if (!c.Expand(out, back, int(original.size())) || back != original)
        abort();
    return 0;
}
