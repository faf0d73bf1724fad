// The intranet server's request reader on any bytes, fed whole and in pieces: it never reads
// past its limits, and the pieces change nothing.

#include "base/web/httprequest.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HTTP_LIMITS limits;
    limits.MaxLine = 256;
    limits.MaxHeaders = 8;
    limits.MaxHeadBytes = 1024;
    limits.MaxBody = 512;
    const char* bytes = reinterpret_cast<const char*>(data);

    CRequestReader whole(limits);
    const auto state = whole.Feed(bytes, qsizetype(size));
    CRequestReader pieces(limits);
    for (size_t i = 0; i < size; i += 7)
        pieces.Feed(bytes + i, qsizetype(std::min<size_t>(7, size - i)));
    if (pieces.GetState() != state)
        abort();

    const CRequest& r = whole.Request();
    if (r.m_baBody.size() > limits.MaxBody || r.m_baBody.size() > r.m_dwContentLength)
        abort();
    if (int(r.m_mapHeaders.size()) > limits.MaxHeaders)
        abort();
    if (state == CRequestReader::Complete) {
        if (r.m_baBody != pieces.Request().m_baBody || r.m_strURL != pieces.Request().m_strURL)
            abort();
        for (QChar c : r.m_strURL)
            if (c.unicode() < 0x20)
                abort(); // no control character reaches a path
    }

    HTTP_TIME t;
    if (ParseHttpTime(QString::fromLatin1(bytes, qsizetype(std::min<size_t>(size, 64))), t)
        && (t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Day > 31 || t.Year < 1900))
        abort();
    return 0;
}
