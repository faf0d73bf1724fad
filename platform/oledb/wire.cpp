/*
 * Builds, carries and decodes the length-prefixed messages of the book protocol. A Writer collects
 * the fields and frame() puts the length in front; send() passes the frame to a device, receive()
 * takes one payload out of it, and a Reader decodes the fields in the order they were written. A
 * failed read in the Reader sticks, so a caller can read several fields and test ok() once before
 * using them. Variants travel with a one-byte tag that tells the Reader which type follows.
 */
#include "platform/oledb/wire.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>

namespace oledb::wire {

namespace {

// These numbers are the tag bytes on the wire, from kNull as 0 to kBool as 6. Reordering them
// would make the two sides misread each other.
enum Tag : quint8 { kNull, kInt, kLong, kDouble, kText, kBytes, kBool };

// Fixed so that both sides encode alike, whatever Qt release each was built with.
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

} // namespace

Writer::Writer(Kind kind) : out_(&data_, QIODevice::WriteOnly)
{
    out_.setVersion(kStreamVersion);
    out_ << quint32(0) << quint8(kind); // the length is filled in by frame()
}

Writer& Writer::u8(quint8 v)
{
    out_ << v;
    return *this;
}
Writer& Writer::u32(quint32 v)
{
    out_ << v;
    return *this;
}
Writer& Writer::i32(qint32 v)
{
    out_ << v;
    return *this;
}
Writer& Writer::i64(qint64 v)
{
    out_ << v;
    return *this;
}
Writer& Writer::text(const QString& v)
{
    out_ << v;
    return *this;
}
Writer& Writer::bytes(const QByteArray& v)
{
    out_ << v;
    return *this;
}

// Integers of up to 16 bits and int travel as 32 bits, wider ones as 64: an unsigned 4000000000 is
// too big for a signed 32-bit field. Types without a case here are sent as their text.
Writer& Writer::value(const QVariant& v)
{
    if (v.isNull())
        return u8(kNull);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return u8(kInt).i32(v.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return u8(kLong).i64(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: out_ << quint8(kDouble) << v.toDouble(); return *this;
    case QMetaType::Bool: return u8(kBool).u8(v.toBool() ? 1 : 0);
    case QMetaType::QByteArray: return u8(kBytes).bytes(v.toByteArray());
    default: return u8(kText).text(v.toString());
    }
}

Writer& Writer::values(const QVariantList& v)
{
    u32(quint32(v.size()));
    for (const QVariant& x : v)
        value(x);
    return *this;
}

QByteArray Writer::frame() const
{
    QByteArray out = data_;
    // The length leaves out its own four bytes: a Reset message without fields is 5 bytes long and
    // says 1.
    qToBigEndian(quint32(out.size() - 4), out.data());
    return out;
}

// An empty payload gives kind 0, which is no enumerator, and ok() is then false through the
// stream's status.
Reader::Reader(const QByteArray& payload) : payload_(payload), in_(payload_)
{
    in_.setVersion(kStreamVersion);
    quint8 k = 0;
    in_ >> k;
    kind_ = Kind(k);
}

void Reader::release()
{
    in_.setDevice(nullptr); // the stream's own buffer, and with it its share of the message
    payload_ = QByteArray();
}

// A failure clears ok_, which this test looks at first, so later scalars come back as 0 without
// touching the stream.
bool Reader::room(qint64 bytes)
{
    if (!ok_ || bytes < 0 || !in_.device() || in_.device()->bytesAvailable() < bytes) {
        ok_ = false;
        return false;
    }
    return true;
}

quint8 Reader::u8()
{
    return scalar<quint8>();
}
quint32 Reader::u32()
{
    return scalar<quint32>();
}
qint32 Reader::i32()
{
    return scalar<qint32>();
}
qint64 Reader::i64()
{
    return scalar<qint64>();
}

QString Reader::text()
{
    // Read straight into a text of its final size: a text near the message limit is then held
    // once beside its message, not grown piece by piece (which copies it on the way).
    const quint32 n = scalar<quint32>();
    if (!ok_ || n == 0xFFFFFFFFu || !room(n))
        return {};
    // UTF-16 takes two bytes a unit, so an odd length is malformed; "ab" arrives with length 4.
    if (n % 2) {
        ok_ = false;
        return {};
    }
    QString v(qsizetype(n / 2), Qt::Uninitialized);
    if (in_.readRawData(reinterpret_cast<char*>(v.data()), int(n)) != int(n)) {
        ok_ = false;
        return {};
    }
    // QDataStream writes a text as UTF-16 in the stream's byte order, big-endian here.
    qFromBigEndian<char16_t>(v.constData(), v.size(), v.data());
    return v;
}

QString Reader::text(qsizetype most)
{
    // With `most` 3 and a length of 10 bytes, 6 are kept and 4 skipped, which leaves the stream at
    // the next field.
    const quint32 n = scalar<quint32>();
    if (!ok_ || n == 0xFFFFFFFFu || !room(n))
        return {};
    // QDataStream writes a text as UTF-16 in the stream's byte order, big-endian here.
    const qint64 kept = std::min<qint64>(n, qint64(most) * 2) & ~qint64(1);
    const QByteArray head = in_.device()->read(kept);
    in_.device()->skip(n - kept);
    return QStringDecoder(QStringDecoder::Utf16BE).decode(head);
}

QByteArray Reader::bytes()
{
    return sized<QByteArray>();
}

QVariant Reader::value()
{
    // A failed tag read gives 0, which is kNull, so a null result means a real null only while
    // ok() holds.
    switch (u8()) {
    case kNull: return {};
    case kInt: return i32();
    case kLong: return qlonglong(i64());
    case kDouble: return scalar<double>();
    case kText: return text();
    case kBytes: return bytes();
    case kBool: return u8() != 0;
    default: ok_ = false; return {};
    }
}

quint32 Reader::count(int itemBytes)
{
    const quint32 n = u32();
    // Multiplied in 64 bits, so a huge count cannot wrap round to a small need.
    if (!ok_ || qint64(n) * itemBytes > in_.device()->bytesAvailable()) {
        ok_ = false;
        return 0;
    }
    return n;
}

QVariantList Reader::values(quint32 most)
{
    // A value takes at least its tag byte, so the default of one byte per item bounds the
    // reserve() below by what was sent. A malformed value ends the loop early and leaves a short
    // list.
    const quint32 n = count();
    if (n > most) {
        ok_ = false;
        return {};
    }
    QVariantList out;
    out.reserve(n);
    for (quint32 i = 0; i < n && ok(); ++i)
        out << value();
    return out;
}

namespace {

bool waitForBytes(QIODevice& device, qint64 wanted, QElapsedTimer& timer, int msecs)
{
    while (device.bytesAvailable() < wanted) {
        // A socket that is no longer connected may still hold unread bytes, so it fails here only
        // when those are too few.
        if (auto* socket = qobject_cast<QAbstractSocket*>(&device);
            socket && socket->state() != QAbstractSocket::ConnectedState && device.bytesAvailable() < wanted)
            return false;
        const int left = msecs < 0 ? -1 : int(std::max<qint64>(0, msecs - timer.elapsed()));
        if (msecs >= 0 && left == 0)
            return false;
        if (!device.waitForReadyRead(left))
            return device.bytesAvailable() >= wanted;
    }
    return true;
}

} // namespace

ReadResult receive(QIODevice& device, QByteArray& payload, quint32 limit, int msecs, int restMsecs)
{
    QElapsedTimer timer;
    timer.start();
    if (!waitForBytes(device, 4, timer, msecs)) {
        auto* socket = qobject_cast<QAbstractSocket*>(&device);
        return socket && socket->state() != QAbstractSocket::ConnectedState ? ReadResult::Closed : ReadResult::TimedOut;
    }
    char head[4];
    // Peeked, so a refused message stays in the device. Length 0 is refused as well, since a
    // message has at least its kind, and the limit is tested before the payload is sized.
    device.peek(head, 4);
    const quint32 size = qFromBigEndian<quint32>(head);
    if (size > limit || size == 0)
        return ReadResult::TooLarge;
    // Once a message has begun the rest must follow: a side that stops half-way is gone. It is
    // taken out of the socket as it comes, so that a large one is held once, not twice.
    const int rest = msecs < 0 ? restMsecs : std::max(msecs, restMsecs);
    device.skip(4);
    payload.resize(qsizetype(size));
    qint64 got = 0;
    while (got < qint64(size)) {
        if (device.bytesAvailable() == 0 && !waitForBytes(device, 1, timer, rest)) {
            payload.clear();
            return ReadResult::Closed;
        }
        const qint64 read = device.read(payload.data() + got, qint64(size) - got);
        if (read < 0) {
            payload.clear();
            return ReadResult::Closed;
        }
        got += read;
    }
    return ReadResult::Message;
}

bool send(QIODevice& device, const QByteArray& frame, int msecs)
{
    if (device.write(frame) != frame.size())
        return false;
    // Other devices count as done once they accept the bytes. A socket is drained first, with
    // `msecs` as the limit of each single wait.
    auto* socket = qobject_cast<QAbstractSocket*>(&device);
    if (!socket)
        return true;
    while (socket->bytesToWrite() > 0)
        if (!socket->waitForBytesWritten(msecs))
            return false;
    return socket->state() == QAbstractSocket::ConnectedState;
}

} // namespace oledb::wire
