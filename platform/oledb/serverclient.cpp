/*
 * Runs a book's procedures, scripts and transaction verbs on a server over one blocking socket,
 * one frame out and one answer back. The constructor and reconnect() go through connect(), which
 * opens the socket, exchanges Hello and logs on; requests then pass through ask(). A lost link
 * sets lost_, and ask() throws from then on until reconnect(). A BEGIN is only noted in
 * beginPending_ and travels with the next call, or ahead of a savepoint or script. The socket
 * belongs to one thread at a time, handed over with leaveThread() and joinThread().
 */
#include "platform/oledb/serverclient.h"

#include "database/error.h"
#include "database/registry.h"
#include "platform/oledb/wire.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <utility>

namespace oledb {

namespace {

constexpr int kConnectMsecs = 10000;
// A call may run long (a report over a whole book); the server answers when it is done.
constexpr int kAnswerMsecs = -1;

[[noreturn]] void serverDown(const QString& why)
{
    throw zdb::Error(zdb::Error::Kind::Lost, QStringLiteral("The book server does not answer: %1").arg(why),
                     QString::fromLatin1(zdb::kServerDownSqlState));
}

[[noreturn]] void malformed()
{
    throw zdb::Error(zdb::Error::Kind::Engine, QStringLiteral("The book server sent an answer that cannot be read."));
}

} // namespace

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

ServerClient::ServerClient(ServerAddress address) : address_(std::move(address))
{
    // The password never crosses a network in clear: off this machine the link is encrypted.
    if (!isLoopbackHost(address_.host))
        address_.encrypt = true;
    // Comes after the encrypt flag is settled, because connect() picks the kind of socket by it. A
    // failure throws out of the constructor.
    connect();
}

ServerClient::~ServerClient()
{
    if (socket_)
        socket_->abort(); // the server ends the session, its transaction and its locks with the link
}

void ServerClient::connect()
{
    // Stays true until the socket is up, so a failed attempt leaves the client marked as lost. A
    // BEGIN still held back belonged to the old link and is dropped with it.
    lost_ = true;
    beginPending_ = false;
    if (socket_)
        socket_->abort();
    if (address_.encrypt) {
        auto* ssl = new QSslSocket;
        socket_.reset(ssl);
        if (!address_.certificate.isEmpty()) {
            QSslConfiguration config = ssl->sslConfiguration();
            QList<QSslCertificate> trusted = config.caCertificates();
            // Added to the authorities already configured, so a server with a certificate from one
            // of those is still accepted.
            trusted += QSslCertificate::fromPath(address_.certificate);
            config.setCaCertificates(trusted);
            ssl->setSslConfiguration(config);
        }
        ssl->connectToHostEncrypted(address_.host, quint16(address_.port));
        if (!ssl->waitForEncrypted(kConnectMsecs))
            serverDown(ssl->errorString());
    } else {
        socket_ = std::make_unique<QTcpSocket>();
        socket_->connectToHost(address_.host, quint16(address_.port));
        if (!socket_->waitForConnected(kConnectMsecs))
            serverDown(socket_->errorString());
    }
    // Small frames go out at once instead of waiting to be merged, which matters when each request
    // waits for its answer.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Must be cleared before the greeting, since ask() refuses to send while the link counts as
    // lost.
    lost_ = false;
    {
        wire::Reader hello(ask(wire::Writer(wire::Kind::Hello).u32(wire::kMagic).u32(wire::kVersion).frame()));
        if (hello.u32() != wire::kMagic || !hello.ok())
            malformed();
    }
    (void)ask(wire::Writer(wire::Kind::Logon).text(address_.book).text(address_.user).text(address_.password).frame());
}

void ServerClient::linkWent()
{
    lost_ = true;
    if (socket_)
        socket_->abort();
    throw zdb::Error(zdb::Error::Kind::Lost, QStringLiteral("The connection to the book server was lost."),
                     QString::fromLatin1(zdb::kServerDownSqlState));
}

// Returns the whole payload of a Done answer, which the caller reads with a Reader of its own. A
// Failed answer is rethrown as the zdb::Error it describes and leaves the link up; a failed send
// or receive goes through linkWent() and closes it.
QByteArray ServerClient::ask(const QByteArray& frame)
{
    if (lost_ || !socket_)
        linkWent();
    if (!wire::send(*socket_, frame))
        linkWent();
    ++roundTrips_;
    QByteArray payload;
    switch (wire::receive(*socket_, payload, wire::kDefaultLimit, kAnswerMsecs)) {
    case wire::ReadResult::Message: break;
    case wire::ReadResult::TooLarge: malformed();
    default: linkWent();
    }
    wire::Reader answer(payload);
    if (answer.kind() == wire::Kind::Failed) {
        const auto kind = zdb::Error::Kind(answer.u8());
        const QString text = answer.text();
        const QString state = answer.text();
        // The kind is a raw byte from the wire, so a value beyond the last accepted one, Lost, is
        // refused before it is thrown as an error kind.
        if (!answer.ok() || int(kind) > int(zdb::Error::Kind::Lost))
            malformed();
        throw zdb::Error(kind, text, state);
    }
    if (answer.kind() != wire::Kind::Done)
        malformed();
    return payload;
}

void ServerClient::call(const zdb::Procedure& procedure, zdb::Call& call, zdb::VersionNotes& notes)
{
    // A held BEGIN goes out in the same frame as the call and saves a round trip. The flag is
    // cleared before sending, so a failed call does not leave a second BEGIN waiting.
    const wire::Kind kind = std::exchange(beginPending_, false) ? wire::Kind::BeginCall : wire::Kind::Call;
    auto request = [&](wire::Kind k, bool withNotes) {
        wire::Writer out(k);
        out.bytes(notes.token).text(QString::fromLatin1(procedure.name)).values(call.args());
        // Held only while the frame is built, not while the answer is awaited, so a long call does
        // not block others that use the notes.
        std::lock_guard copy(notes.copyMutex);
        out.bytes(notes.loaded.empty() ? QByteArray() : notes.keeping).u8(withNotes ? 1 : 0);
        out.u32(withNotes ? quint32(notes.loaded.size()) : 0);
        if (withNotes)
            for (const auto& [key, version] : notes.loaded)
                out.text(QString::fromStdString(key.first)).i64(key.second).i64(version);
        return out.frame();
    };
    QByteArray payload;
    try {
        payload = ask(request(kind, false));
    } catch (const zdb::Error& e) {
        // Only this state is answered by a second try, which carries the full notes. It is sent as
        // a plain Call, because a BeginCall would begin the transaction twice.
        if (e.sqlState() != QLatin1String(zdb::kNotesLostSqlState))
            throw;
        // The server lost the notes before it ran anything (a transaction it began stays begun).
        payload = ask(request(wire::Kind::Call, true));
    }
    wire::Reader answer(payload);
    const bool returns = answer.u8() != 0;
    const qint32 returned = answer.i32();
    if (returns)
        call.setReturn(returned);
    const quint32 sets = answer.count();
    for (quint32 s = 0; s < sets && answer.ok(); ++s) {
        const quint32 columns = answer.count();
        QStringList names;
        std::vector<zdb::ColumnKind> kinds;
        for (quint32 c = 0; c < columns && answer.ok(); ++c) {
            names << answer.text();
            kinds.push_back(zdb::ColumnKind(answer.u8()));
        }
        const quint32 rows = answer.count(int(columns));
        std::vector<QVariantList> data;
        data.reserve(rows);
        for (quint32 r = 0; r < rows && answer.ok(); ++r) {
            QVariantList row;
            row.reserve(columns);
            for (quint32 c = 0; c < columns; ++c)
                row << answer.value();
            data.push_back(std::move(row));
        }
        call.addResult(zdb::ResultSet(std::move(data), std::move(kinds), std::move(names)));
    }
    // The versions the call noted, kept in the copy that a server that loses its own gets back.
    // Those of saves in the client's open transaction hold once it commits.
    const QByteArray keeping = answer.bytes();
    auto read = [&] {
        std::vector<std::pair<zdb::VersionNotes::Key, qint64>> out;
        const quint32 count = answer.count(20);
        for (quint32 i = 0; i < count && answer.ok(); ++i) {
            std::string table = answer.text().toStdString();
            const qint64 id = answer.i64();
            out.push_back({{std::move(table), id}, answer.i64()});
        }
        return out;
    };
    const auto changed = read();
    const auto saved = read();
    // Nothing is noted unless the answer was read to its end, so a cut answer cannot leave half of
    // the versions behind. Changed versions go into the shared notes at once, saved ones to the
    // connection.
    if (answer.ok()) {
        {
            std::lock_guard copy(notes.copyMutex);
            for (const auto& [key, version] : changed)
                notes.loaded[key] = version;
            notes.keeping = keeping;
        }
        for (const auto& [key, version] : saved)
            call.conn().noteSavedVersion(key.first.c_str(), key.second, version);
    }
    if (!answer.ok()) {
        // Result sets were added while reading, so those of a broken answer are taken back before
        // the error is thrown.
        call.results().clear();
        malformed();
    }
}

// BEGIN, one call and COMMIT cost two round trips: BEGIN is held, the call carries it, COMMIT is
// sent. BEGIN followed directly by COMMIT or ROLLBACK costs none.
bool ServerClient::transaction(const QString& verb)
{
    if (verb == QLatin1String("BEGIN") && !beginPending_) {
        // Held for the call that follows; a link that went is told now, with nothing sent, so
        // that the connection opens it again (a new logon) and begins anew before its unit starts.
        probe();
        if (lost_)
            return false;
        beginPending_ = true;
        return true;
    }
    if (std::exchange(beginPending_, false)) {
        // A transaction that ran nothing ends without a word to the server.
        if (verb == QLatin1String("COMMIT") || verb == QLatin1String("ROLLBACK"))
            return true;
        // Another verb needs a transaction that the server knows of, so the held BEGIN is sent
        // first.
        if (!beginNow())
            return false;
    }
    wire::Reader answer(ask(wire::Writer(wire::Kind::Transaction).text(verb).frame()));
    return answer.u8() != 0;
}

bool ServerClient::beginNow()
{
    // Cleared before asking, so that an error thrown by ask() does not leave the BEGIN pending.
    beginPending_ = false;
    wire::Reader answer(ask(wire::Writer(wire::Kind::Transaction).text(QStringLiteral("BEGIN")).frame()));
    return answer.u8() != 0;
}

void ServerClient::savepoint(const QString& statement)
{
    // A savepoint lies inside a transaction, so a held BEGIN must reach the server before it, in a
    // round trip of its own.
    if (beginPending_ && !beginNow())
        throw zdb::Error(zdb::Error::Kind::Refused, QStringLiteral("The transaction could not begin."));
    (void)ask(wire::Writer(wire::Kind::Savepoint).text(statement).frame());
}

zdb::ScriptRows ServerClient::script(const QString& sql, const QVariantList& values)
{
    // Without this the script would run outside the transaction the caller believes to be open.
    if (beginPending_ && !beginNow())
        throw zdb::Error(zdb::Error::Kind::Refused, QStringLiteral("The transaction could not begin."));
    wire::Reader answer(ask(wire::Writer(wire::Kind::Script).text(sql).values(values).frame()));
    zdb::ScriptRows out;
    const quint32 columns = answer.count();
    for (quint32 c = 0; c < columns && answer.ok(); ++c) {
        out.names << answer.text();
        out.types.push_back(QMetaType(answer.i32()));
    }
    out.affected = answer.i64();
    const quint32 rows = answer.count(int(columns));
    for (quint32 r = 0; r < rows && answer.ok(); ++r) {
        QVariantList row;
        for (quint32 c = 0; c < columns; ++c)
            row << answer.value();
        out.rows.push_back(std::move(row));
    }
    // The loops stop at the first failed read, so one check here covers the whole answer, and
    // partly read rows are not returned.
    if (!answer.ok())
        malformed();
    return out;
}

void ServerClient::reconnect()
{
    connect();
}

// Only marks the loss and does not throw; it sends nothing, so a break that has not yet been
// noticed on this side stays unseen until the next request.
void ServerClient::probe()
{
    if (!socket_ || lost_)
        return;
    socket_->waitForReadyRead(0); // takes in a close the server sent meanwhile
    if (socket_->state() != QAbstractSocket::ConnectedState)
        lost_ = true;
}

// A held BEGIN is simply forgotten, since the server never heard of it. Errors become false here,
// a lost link included.
bool ServerClient::reset()
{
    beginPending_ = false;
    try {
        (void)ask(wire::Writer(wire::Kind::Reset).frame());
        return true;
    } catch (const zdb::Error&) {
        return false;
    }
}

bool ServerClient::onThisThread() const
{
    return socket_ && socket_->thread() == QThread::currentThread();
}

// Qt lets an object be moved only from the thread it lives in, so the current owner must call this
// before another thread can take the socket.
void ServerClient::leaveThread()
{
    if (onThisThread())
        socket_->moveToThread(nullptr);
}

// A socket that belongs to no thread may be claimed by the calling one. One still owned by another
// thread is left there, and the result is false.
bool ServerClient::joinThread()
{
    if (socket_ && socket_->thread() == nullptr)
        socket_->moveToThread(QThread::currentThread());
    return onThisThread();
}

} // namespace oledb
