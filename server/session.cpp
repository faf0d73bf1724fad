#include "server/session.h"

#include "database/error.h"
#include "database/registry.h"
#include "database/remote.h"
#include "database/rowversion.h"
#include "platform/oledb/wire.h"
#include "server/bookserver.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zserver {

namespace wire = oledb::wire;

namespace {

constexpr int kHandshakeMsecs = 10000;
// The longest message of a link not logged on: a logon is a book's, a user's and a password's
// names. A stranger may not make the server hold more than this, nor hold it through the delay
// of a failed logon.
constexpr quint32 kLogonMessageLimit = 4096;
// The most values one statement of a script's own SQL binds: what PostgreSQL takes at most. A
// value costs far more in memory than its byte on the wire, so they are counted before any is read.
constexpr quint32 kMostScriptValues = 65535;
// The longest names a request may give: no procedure's and no savepoint statement's is longer.
// A refusal quotes no more of a name than this, so that it is never larger than its request.
constexpr qsizetype kLongestProcedureName = 128;
constexpr qsizetype kLongestSavepoint = 64;
// How much of a client's stream a session takes ahead of what it reads: a message is read in
// pieces of this size.
constexpr qint64 kReadBufferBytes = 1 << 20;
// How often a waiting session looks whether the server is stopping.
constexpr int kWakeMsecs = 250;
// A request from this size up has the C library give back what it freed when it is answered.
constexpr qsizetype kLargeRequestBytes = 4 << 20;

// glibc keeps what a session's thread freed in that thread's arena, long after the session: a few
// large requests at once would keep the server at their size for good.
void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QByteArray failure(zdb::Error::Kind kind, const QString& text, const QString& state = {})
{
    return wire::Writer(wire::Kind::Failed).u8(quint8(kind)).text(text).text(state).frame();
}

// What a client is told when this server cannot reach its database: the engine's own text names
// the database's address, which is the server's business; the client's message says that the
// last action may not have been done.
const QString& unreachableText()
{
    static const QString kText = QStringLiteral("The book server cannot reach its database now.");
    return kText;
}

QByteArray failure(const zdb::Error& e)
{
    if (e.sqlState() == QLatin1String(zdb::kServerDownSqlState))
        return failure(e.kind(), unreachableText(), e.sqlState());
    return failure(e.kind(), e.text(), e.sqlState());
}

QByteArray tooManyNotes()
{
    return failure(zdb::Error::Kind::Refused,
                   QStringLiteral("The book server keeps at most %1 row versions for one user's clients: load "
                                  "fewer rows before saving.")
                       .arg(NotesRegistry::kMostPerUser));
}

QByteArray malformed()
{
    return failure(zdb::Error::Kind::BadInput, QStringLiteral("The request cannot be read."));
}

// The savepoint statements a client may ask for, as the statements run here.
std::optional<zdb::Sql> savepointSql(const QString& text)
{
    if (text == QLatin1String("SAVEPOINT zem_operation_save"))
        return zdb::Sql("SAVEPOINT zem_operation_save");
    if (text == QLatin1String("ROLLBACK TO SAVEPOINT zem_operation_save"))
        return zdb::Sql("ROLLBACK TO SAVEPOINT zem_operation_save");
    if (text == QLatin1String("RELEASE SAVEPOINT zem_operation_save"))
        return zdb::Sql("RELEASE SAVEPOINT zem_operation_save");
    return std::nullopt;
}

} // namespace

ClientSession::ClientSession(BookServer& server, qintptr socket, SessionState& state)
    : server_(server), descriptor_(socket), state_(state)
{}

ClientSession::~ClientSession()
{
    if (conn_ && pool_)
        pool_->giveBack(std::move(conn_)); // rolls back and lets the locks go
    if (socket_)
        socket_->abort();
}

bool ClientSession::open()
{
    if (server_.settings().tls()) {
        auto* ssl = new QSslSocket;
        socket_.reset(ssl);
        if (!ssl->setSocketDescriptor(descriptor_))
            return false;
        ssl->setLocalCertificate(server_.certificate());
        ssl->setPrivateKey(server_.key());
        ssl->startServerEncryption();
        if (!ssl->waitForEncrypted(kHandshakeMsecs))
            return false;
        private_ = true;
    } else {
        socket_ = std::make_unique<QTcpSocket>();
        if (!socket_->setSocketDescriptor(descriptor_))
            return false;
    }
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // What a client sends while its answer waits to be taken stays with the client: the session
    // reads its next request only once the answer is gone, and holds no queue of them meanwhile.
    socket_->setReadBufferSize(kReadBufferBytes);
    peer_ = socket_->peerAddress();
    private_ = private_ || peer_.isLoopback();
    // A versioned hello first: a client of another protocol is turned away before anything else.
    QByteArray payload;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const wire::ReadResult read = wire::receive(*socket_, payload, 64, kWakeMsecs, kHandshakeMsecs);
        if (read == wire::ReadResult::Message)
            break;
        if (read != wire::ReadResult::TimedOut || state_.giveWay || waited.hasExpired(kHandshakeMsecs))
            return false;
    }
    wire::Reader hello(payload);
    const quint32 magic = hello.u32();
    const quint32 version = hello.u32();
    if (hello.kind() != wire::Kind::Hello || !hello.ok() || magic != wire::kMagic)
        return false;
    if (version < 1 || version > wire::kVersion) {
        wire::send(*socket_, failure(zdb::Error::Kind::Refused,
                                     QStringLiteral("The book server speaks version %1 of its protocol, the client %2.")
                                         .arg(wire::kVersion)
                                         .arg(version)));
        return false;
    }
    if (!wire::send(*socket_, wire::Writer(wire::Kind::Done).u32(wire::kMagic).u32(wire::kVersion).frame()))
        return false;
    state_.welcomedAt =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    state_.welcomed = true;
    return true;
}

void ClientSession::run()
{
    QElapsedTimer quiet; // since the link opened, then since the last request
    quiet.start();
    if (!open())
        return;
    const Settings& settings = server_.settings();
    while (!server_.stopping()) {
        QByteArray payload;
        // Until it logs on a link has its logon deadline for everything, a message begun included:
        // a stranger who sends a byte now and then holds its place no longer than one who is silent.
        const bool stranger = user_.isEmpty();
        const quint32 limit = stranger ? kLogonMessageLimit : settings.messageLimit;
        const int rest = stranger ? int(std::max<qint64>(1, settings.logonTimeoutMs - quiet.elapsed())) : 60000;
        switch (wire::receive(*socket_, payload, limit, std::min(kWakeMsecs, rest), rest)) {
        case wire::ReadResult::TimedOut:
            // A link that never logs on takes a place of `clients` from those that would; a
            // transaction left open holds an owner connection (and its rows' locks) from everyone.
            if (user_.isEmpty() && (quiet.hasExpired(settings.logonTimeoutMs) || state_.giveWay))
                return;
            if (conn_ && conn_->inTransaction() && quiet.hasExpired(settings.idleTransactionMs))
                return;
            continue;
        case wire::ReadResult::Closed: return;
        case wire::ReadResult::TooLarge:
            wire::send(*socket_,
                       failure(zdb::Error::Kind::BadInput,
                               QStringLiteral("The message is larger than the server takes (%1 bytes).").arg(limit)));
            return;
        case wire::ReadResult::Message: break;
        }
        state_.logonBegun = true;
        const bool large = payload.size() >= kLargeRequestBytes;
        const bool more = handle(payload);
        if (large)
            giveBackFreedMemory();
        if (!more)
            return;
        quiet.restart();
    }
}

bool ClientSession::handle(QByteArray& payload)
{
    bool keep = true;
    QByteArray answer;
    {
        // The reader holds the request alone, so that a request may let go of it once read (and
        // the request is let go of before the answer waits to be taken: a client slow to read
        // makes the session hold its answer, not its request as well).
        wire::Reader in(std::exchange(payload, QByteArray()));
        answer = answerTo(in, keep);
    }
    return answer.isEmpty() ? keep : wire::send(*socket_, answer) && keep;
}

QByteArray ClientSession::answerTo(wire::Reader& in, bool& keep)
{
    if (user_.isEmpty()) {
        keep = in.kind() == wire::Kind::Logon;
        if (!keep)
            return {};
        QByteArray answer = logon(in);
        keep = !user_.isEmpty();
        return answer;
    }
    if (in.kind() != wire::Kind::Reset) {
        // A session serves each request only while its logon still holds: a password changed or
        // a user removed meanwhile (on this server or another) ends it here.
        QByteArray now;
        try {
            now = credential();
        } catch (const zdb::Error& e) {
            release();
            return failure(e); // checked again at the next request
        }
        release();
        if (now.isEmpty() || now != credential_) {
            keep = false;
            return failure(zdb::Error::Kind::AuthFailed, QStringLiteral("Login failed for user '%1'.").arg(user_));
        }
    }
    switch (in.kind()) {
    case wire::Kind::Call: return call(in);
    case wire::Kind::BeginCall: return beginCall(in);
    case wire::Kind::Transaction: return transaction(in);
    case wire::Kind::Savepoint: return savepoint(in);
    case wire::Kind::Script: return script(in);
    case wire::Kind::Reset: return reset();
    default: keep = false; return {};
    }
}

QByteArray ClientSession::logon(wire::Reader& in)
{
    const QString book = in.text();
    const QString user = in.text();
    const QString password = in.text();
    if (!in.ok())
        return malformed();
    if (!private_)
        return failure(zdb::Error::Kind::Refused,
                       QStringLiteral("A password is taken only over TLS or on this machine."));
    pool_ = server_.pool(book);
    if (!pool_)
        return failure(zdb::Error::Kind::Refused, QStringLiteral("The server serves no book named '%1'.").arg(book));
    scriptPool_ = server_.scriptPool(book);
    LogonGuard& guard = server_.guard();
    const auto refuse = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(server_.settings().logonDelayMs));
        return failure(zdb::Error::Kind::AuthFailed,
                       QStringLiteral("Login failed for user '%1'.").arg(user.left(LogonGuard::kLongestName)));
    };
    // Counted before the password is checked: attempts sent together count together.
    if (!guard.attempt(peer_, user))
        return refuse();
    if (user.isEmpty() || user.size() > LogonGuard::kLongestName) {
        guard.failed(peer_, user);
        return refuse();
    }
    try {
        acquire().authenticateBookUser(user, password);
        user_ = user;
        credential_ = credential(); // after a rehash the logon may have written
    } catch (const zdb::Error& e) {
        user_.clear();
        release();
        if (e.kind() != zdb::Error::Kind::AuthFailed) {
            guard.succeeded(peer_, user); // no answer on the password: not a guess
            return failure(e);
        }
        guard.failed(peer_, user);
        return refuse();
    }
    guard.succeeded(peer_, user);
    release();
    state_.loggedOn = true;
    return wire::Writer(wire::Kind::Done).frame();
}

QByteArray ClientSession::credential()
{
    const auto read = [this] {
        zdb::Statement q = acquire().statement("SELECT hash FROM users WHERE name = ?");
        q.run({user_});
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    };
    try {
        return read();
    } catch (const zdb::Error&) {
        // A link the database dropped: outside a transaction the read is repeated once on a
        // sound one, as a reading call is; inside one the loss is the transaction's.
        if (!conn_ || !conn_->lost())
            throw;
        const bool lostWork = conn_->inTransaction();
        conn_->recover(); // throws when the server does not answer or the locks went
        if (lostWork)
            throw zdb::Error(zdb::Error::Kind::Lost,
                             QStringLiteral("The connection to the server was lost; the transaction under way "
                                            "was rolled back."),
                             QString::fromLatin1(zdb::kNotRepeatedSqlState));
    }
    return read();
}

QByteArray ClientSession::reset()
{
    if (conn_)
        pool_->giveBack(std::move(conn_)); // rolls back, lets the locks go
    notes_.reset();
    notesToken_.clear();
    return wire::Writer(wire::Kind::Done).frame();
}

zdb::Connection& ClientSession::acquire()
{
    if (!conn_)
        conn_ = pool_->borrow(user_);
    if (!user_.isEmpty() && conn_->user() != user_)
        conn_->setBookUser(user_);
    return *conn_;
}

void ClientSession::release()
{
    if (conn_ && !conn_->inTransaction() && !conn_->holdsLocks())
        pool_->giveBack(std::move(conn_));
}

QByteArray ClientSession::call(wire::Reader& in)
{
    const QByteArray token = in.bytes();
    // No procedure's name is longer: a longer one is not read whole, nor quoted back whole.
    const QString name = in.text(kLongestProcedureName + 1);
    if (!in.ok() || token.size() > 64)
        return malformed();
    // The procedure first, then no more arguments than it takes: a value is far larger in memory
    // than on the wire, and a message of them must not cost more than its bytes.
    const zdb::Procedure* procedure = zdb::findProcedure(name);
    if (!procedure)
        return failure(zdb::Error::Kind::NotFound,
                       QStringLiteral("Could not find stored procedure '%1'.").arg(name.left(kLongestProcedureName)));
    const quint32 declared = quint32(std::strlen(procedure->args));
    QVariantList args = in.values(declared);
    if (!in.ok())
        return failure(zdb::Error::Kind::BadInput,
                       QStringLiteral("The procedure %1 takes %2 arguments; more were given, or they cannot be read.")
                           .arg(QLatin1String(procedure->name))
                           .arg(declared));
    // The keeping of the notes the client last heard of, and its copy of them when this server
    // said it had lost them.
    QByteArray heard;
    bool copied = false;
    std::vector<std::pair<zdb::VersionNotes::Key, qint64>> copy;
    if (!in.atEnd()) {
        heard = in.bytes();
        copied = in.u8() != 0;
        const quint32 count = in.count(20);
        if (count > NotesRegistry::kMostPerUser)
            return tooManyNotes();
        // A note names a table whose rows carry versions; any other would only take memory.
        copy.reserve(count);
        for (quint32 i = 0; i < count && in.ok(); ++i) {
            std::string table = in.text(zdb::kLongestVersionedTable + 1).toStdString();
            if (in.ok() && !zdb::isVersionedTable(table))
                return failure(zdb::Error::Kind::BadInput,
                               QStringLiteral("A row version names no table of the book's versioned rows."));
            const qint64 id = in.i64();
            copy.push_back({{std::move(table), id}, in.i64()});
        }
    }
    if (!in.ok() || heard.size() > 64)
        return malformed();
    if (!notes_ || token != notesToken_) {
        notes_ = server_.notes().find(user_, token);
        notesToken_ = token;
    }
    std::lock_guard busy(notes_->busy);
    zdb::VersionNotes& kept = *notes_->notes;
    if (kept.keeping.isEmpty()) {
        kept.keeping = QUuid::createUuid().toRfc4122();
        kept.telling = true;
    }
    if (!heard.isEmpty() && heard != kept.keeping) {
        if (!copied)
            return failure(zdb::Error::Kind::Stale,
                           QStringLiteral("The book server no longer has the versions of the rows this client loaded."),
                           QString::fromLatin1(zdb::kNotesLostSqlState));
        // What this server noted since it lost them is newer than the client's copy.
        if (!server_.notes().admit(user_, *notes_, copy))
            return tooManyNotes();
    }
    QByteArray answer;
    try {
        zdb::Connection& conn = acquire();
        conn.shareVersionNotes(notes_->notes);
        zdb::Call c(conn, std::move(args));
        zdb::runProcedure(*procedure, c);
        wire::Writer out(wire::Kind::Done);
        out.u8(c.returnValue() ? 1 : 0).i32(c.returnValue().value_or(0));
        out.u32(quint32(c.results().size()));
        // The rows are counted as they are read, a value's raw bytes before it is converted: an
        // answer past the limit stops there, never held whole (the client takes no more anyway).
        const qint64 limit = server_.settings().answerLimit;
        qint64 bytes = 0;
        const auto tooLarge = [&] {
            return zdb::Error(zdb::Error::Kind::Refused,
                              QStringLiteral("The answer of the procedure %1 is larger than the book server sends "
                                             "(%2 bytes).")
                                  .arg(QLatin1String(procedure->name))
                                  .arg(limit));
        };
        for (zdb::ResultSet& rs : c.results()) {
            const int columns = rs.columnCount();
            out.u32(quint32(columns));
            for (int i = 0; i < columns; ++i)
                out.text(rs.name(i)).u8(quint8(rs.kind(i)));
            std::vector<QVariantList> rows;
            while (rs.next()) {
                QVariantList row;
                row.reserve(columns);
                for (int i = 0; i < columns; ++i) {
                    if (bytes + rs.rawSize(i) > limit)
                        throw tooLarge();
                    row << rs.value(i);
                    bytes += zdb::answerBytes(row.back());
                }
                if (bytes > limit)
                    throw tooLarge();
                rows.push_back(std::move(row));
            }
            out.u32(quint32(rows.size()));
            for (const QVariantList& row : rows)
                for (const QVariant& v : row)
                    out.value(v);
        }
        // The notes changed since the client last heard (this call's, and those of a commit
        // before it), and those of the saves in its open transaction, for the client's copy.
        out.bytes(kept.keeping).u32(quint32(kept.changed.size()));
        for (const auto& [key, version] : kept.changed)
            out.text(QString::fromStdString(key.first)).i64(key.second).i64(version);
        kept.changed.clear();
        out.u32(quint32(conn.inTransaction() ? conn.savedInTransaction().size() : 0));
        if (conn.inTransaction())
            for (const auto& [key, version] : conn.savedInTransaction())
                out.text(QString::fromStdString(key.first)).i64(key.second).i64(version);
        answer = out.frame();
    } catch (const zdb::Error& e) {
        answer = failure(e);
    }
    release();
    return answer;
}

bool ClientSession::beginAnew()
{
    zdb::Connection& conn = acquire();
    // A client begins only when it holds no transaction: one still open here is one the client
    // gave up (its end never arrived), and is rolled back rather than refuse every later unit.
    if (conn.inTransaction())
        conn.rollback();
    return conn.begin();
}

QByteArray ClientSession::beginCall(wire::Reader& in)
{
    try {
        if (!beginAnew()) {
            release();
            return failure(zdb::Error::Kind::Refused, QStringLiteral("The transaction could not begin."));
        }
    } catch (const zdb::Error& e) {
        release();
        return failure(e);
    }
    return call(in);
}

QByteArray ClientSession::transaction(wire::Reader& in)
{
    const QString verb = in.text();
    if (!in.ok())
        return malformed();
    bool ok = false;
    std::unique_lock<std::mutex> busy; // a commit moves the notes of its saves on
    if (notes_)
        busy = std::unique_lock(notes_->busy);
    try {
        if (verb == QLatin1String("BEGIN"))
            ok = beginAnew();
        else if (conn_ && verb == QLatin1String("COMMIT"))
            ok = conn_->commit();
        else if (conn_ && verb == QLatin1String("ROLLBACK"))
            ok = conn_->rollback();
    } catch (const zdb::Error& e) {
        release();
        return failure(e);
    }
    release();
    return wire::Writer(wire::Kind::Done).u8(ok ? 1 : 0).frame();
}

QByteArray ClientSession::savepoint(wire::Reader& in)
{
    const QString text = in.text(kLongestSavepoint + 1);
    if (!in.ok())
        return malformed();
    const std::optional<zdb::Sql> sql = savepointSql(text);
    if (!sql)
        return failure(zdb::Error::Kind::Refused,
                       QStringLiteral("The server runs no statement '%1'.").arg(text.left(kLongestSavepoint)));
    if (!conn_ || !conn_->inTransaction())
        return failure(zdb::Error::Kind::Refused, QStringLiteral("A savepoint needs a transaction."));
    try {
        conn_->statement(*sql).run({});
    } catch (const zdb::Error& e) {
        return failure(e);
    }
    return wire::Writer(wire::Kind::Done).frame();
}

QByteArray ClientSession::script(wire::Reader& in)
{
    QString sql = in.text();
    // No more values than the text has markers for, nor than an engine binds.
    const quint32 markers = quint32(sql.count(QLatin1Char('?')));
    const QVariantList values = in.values(std::min(markers, kMostScriptValues));
    if (!in.ok())
        return markers > kMostScriptValues
                   ? failure(zdb::Error::Kind::BadInput,
                             QStringLiteral("A statement binds at most %1 values.").arg(kMostScriptValues))
                   : malformed();
    // A text near the message limit is copied on its way to the engine: the message goes first.
    in.release();
    QByteArray answer;
    try {
        // An administrator whom the book's setting lets write runs the statement on the owner's
        // connection, inside the session's own transaction; everyone else's reads on the script
        // login, which sees what is committed.
        zdb::Connection& owner = acquire();
        const bool writes = zdb::scriptSqlMayWrite(owner);
        if (!writes) {
            zdb::requireScriptSqlReader(owner);
            release();
        }
        const zdb::ScriptRows rows = writes
                                         ? zdb::runScriptSqlWriting(owner, sql, values, server_.settings().answerLimit)
                                         : readAsScriptLogin(std::move(sql), values);
        wire::Writer out(wire::Kind::Done);
        out.u32(quint32(rows.names.size()));
        for (int i = 0; i < rows.names.size(); ++i)
            out.text(rows.names[i]).i32(i < int(rows.types.size()) ? rows.types[size_t(i)].id() : 0);
        out.i64(rows.affected);
        out.u32(quint32(rows.rows.size()));
        for (const QVariantList& row : rows.rows)
            for (int i = 0; i < rows.names.size(); ++i)
                out.value(row.value(i));
        answer = out.frame();
    } catch (const zdb::Error& e) {
        answer = failure(e);
    }
    release();
    return answer;
}

zdb::ScriptRows ClientSession::readAsScriptLogin(QString sql, const QVariantList& values)
{
    if (!scriptPool_)
        throw zdb::Error(zdb::Error::Kind::Refused,
                         QStringLiteral("The book server runs no script's own SQL: its settings name no script "
                                        "login ('script')."));
    std::unique_ptr<zdb::Connection> conn = scriptPool_->borrow(user_);
    // A connection that sent a text as large as a large request keeps a buffer of its size.
    const bool kept = sql.size() * 2 < kLargeRequestBytes; // two bytes a character on the wire
    try {
        zdb::ScriptRows rows =
            zdb::runScriptSqlAsScriptLogin(*conn, std::move(sql), values, server_.settings().scriptTimeoutMs,
                                           server_.settings().answerLimit);
        scriptPool_->giveBack(std::move(conn), kept);
        return rows;
    } catch (...) {
        scriptPool_->giveBack(std::move(conn), kept);
        throw;
    }
}

} // namespace zserver
