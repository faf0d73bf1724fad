#pragma once
// The messages between a book server and its clients: each a 32-bit big-endian length and then
// its bytes, which start with the message's kind. Values are of a few plain kinds only (null,
// integers, doubles, texts, bytes, truth values); a reader checks every count against the bytes
// that are left, so no message makes the other side allocate more than it sent.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QIODevice;

namespace oledb::wire {

inline constexpr quint32 kMagic = 0x5A454D53; // "ZEMS"
// Version 2 adds Reset and BeginCall; a server takes clients of every version up to its own.
inline constexpr quint16 kVersion = 2;
// Messages larger than this are refused unless a side says otherwise.
inline constexpr quint32 kDefaultLimit = 64u << 20;

enum class Kind : quint8 {
    Hello = 1, // magic, version
    Logon, // book, user, password
    Call, // notes token, procedure, arguments
    Transaction, // "BEGIN", "COMMIT" or "ROLLBACK"
    Savepoint, // a savepoint statement
    Script, // SQL text, values
    Reset, // a unit of work ended: the session keeps its logon, nothing else
    BeginCall, // "BEGIN", then a Call; when the transaction does not begin the call does not run
    Done = 100, // the answer; what follows depends on the request
    Failed, // error kind, text, SQL state
};

class Writer {
public:
    explicit Writer(Kind kind);
    Writer& u8(quint8 v);
    Writer& u32(quint32 v);
    Writer& i32(qint32 v);
    Writer& i64(qint64 v);
    Writer& text(const QString& v);
    Writer& bytes(const QByteArray& v);
    Writer& value(const QVariant& v);
    Writer& values(const QVariantList& v);
    // The message with its length in front.
    QByteArray frame() const;

private:
    QByteArray data_;
    QDataStream out_;
};

class Reader {
public:
    explicit Reader(const QByteArray& payload);
    Kind kind() const { return kind_; }
    quint8 u8();
    quint32 u32();
    qint32 i32();
    qint64 i64();
    QString text();
    // A text of which at most `most` characters are kept: the rest is passed over unread, so that
    // a name far longer than any the reader knows costs it no more than that.
    QString text(qsizetype most);
    QByteArray bytes();
    QVariant value();
    // A count and that many values; not ok() when the count is over `most`, before any is read.
    QVariantList values(quint32 most = 0xFFFFFFFFu);
    // A count of items each at least `itemBytes` long: 0 and not ok() when the message is too
    // short to hold them.
    quint32 count(int itemBytes = 1);
    // False once anything read was malformed or past the end.
    bool ok() const { return ok_ && in_.status() == QDataStream::Ok; }
    bool atEnd() const { return in_.atEnd(); }
    // Lets go of the message once what is needed of it has been read: nothing more can be read.
    void release();

private:
    bool room(qint64 bytes);
    template <class T>
    T scalar()
    {
        T v{};
        if (room(sizeof(T)))
            in_ >> v;
        return v;
    }
    // A text or bytes: a length in bytes (0xFFFFFFFF: null), checked against what is left before
    // QDataStream sizes anything by it, then the data.
    template <class T>
    T sized()
    {
        const qint64 at = in_.device()->pos();
        const quint32 n = scalar<quint32>();
        if (!ok_ || (n != 0xFFFFFFFFu && !room(n)))
            return {};
        in_.device()->seek(at);
        T v;
        in_ >> v;
        return v;
    }
    QByteArray payload_;
    QDataStream in_;
    Kind kind_ = Kind::Failed;
    bool ok_ = true;
};

enum class ReadResult { Message, TimedOut, Closed, TooLarge };

// Waits up to `msecs` (-1: for ever) for one whole message on a socket-like device and leaves its
// bytes in `payload`. A message over `limit` is not read: the caller closes the link. Once a
// message has begun, its rest must come within `restMsecs` (a minute unless the caller, or a
// longer `msecs`, says otherwise), or the link counts as gone.
ReadResult receive(QIODevice& device, QByteArray& payload, quint32 limit, int msecs, int restMsecs = 60000);
// Writes the message and waits until it left; false when the link went.
bool send(QIODevice& device, const QByteArray& frame, int msecs = 30000);

} // namespace oledb::wire
