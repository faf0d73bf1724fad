/*
 * Presents an IStream as a random-access QIODevice. Each transfer first moves the stream to the
 * device's pos(), so it does not matter where another holder of the stream left its pointer. A
 * failed seek, read or write stores its HRESULT in m_error, and later successes do not clear it.
 */
#include "platform/storage/streamdevice.h"

#include <limits>

CStreamDevice::CStreamDevice(IStream* stream, QObject* parent) : QIODevice(parent), m_stream(stream)
{
    if (m_stream)
        m_stream->AddRef();
}

CStreamDevice::~CStreamDevice()
{
    if (m_stream)
        m_stream->Release();
}

qint64 CStreamDevice::size() const
{
    STATSTG st;
    // STATFLAG_NONAME leaves the name out, so there is no string to free afterwards.
    if (!m_stream || FAILED(m_stream->Stat(&st, STATFLAG_NONAME)))
        return 0;
    return qint64(st.cbSize);
}

bool CStreamDevice::at(qint64 pos)
{
    if (!m_stream)
        return false;
    const HRESULT hr = m_stream->Seek(pos, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        m_error = hr;
    return SUCCEEDED(hr);
}

bool CStreamDevice::seek(qint64 pos)
{
    return QIODevice::seek(pos) && at(pos);
}

qint64 CStreamDevice::readData(char* data, qint64 maxSize)
{
    if (!at(pos()))
        return -1;
    // A request beyond ULONG's range is cut to its maximum, and the returned count shows the
    // shorter transfer.
    const ULONG want = ULONG(std::min<qint64>(maxSize, std::numeric_limits<ULONG>::max()));
    ULONG read = 0;
    const HRESULT hr = m_stream->Read(data, want, &read);
    if (FAILED(hr)) {
        m_error = hr;
        setErrorString(QStringLiteral("stream read failed (0x%1)").arg(quint32(hr), 8, 16, QLatin1Char('0')));
        return -1;
    }
    return read;
}

qint64 CStreamDevice::writeData(const char* data, qint64 size)
{
    if (!at(pos()))
        return -1;
    const ULONG want = ULONG(std::min<qint64>(size, std::numeric_limits<ULONG>::max()));
    ULONG written = 0;
    const HRESULT hr = m_stream->Write(data, want, &written);
    if (FAILED(hr)) {
        m_error = hr;
        setErrorString(QStringLiteral("stream write failed (0x%1)").arg(quint32(hr), 8, 16, QLatin1Char('0')));
        return -1;
    }
    return written;
}
