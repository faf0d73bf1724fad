// The server engine through libpq: statements prepared on the server once per connection and
// executed with their values as protocol parameters, so that no value is ever part of the text
// the server parses, logs or quotes back in an error.

#include "database/connection.h"
#include "database/error.h"
#include "database/libpq.h"
#include "database/link.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace zdb {

namespace {

// Type identities of the server's built-in types.
enum Oid_ : Oid {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

Error resultFailure(const PGresult* res, PGconn* conn)
{
    // The primary message and its detail only: the context would quote the statement.
    const char* primary = res ? libpq().PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = res ? libpq().PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    QString text = primary ? QString::fromUtf8(primary) : QString::fromUtf8(libpq().PQerrorMessage(conn)).trimmed();
    if (const char* detail = res ? libpq().PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL) : nullptr)
        text += QLatin1Char('\n') + QString::fromUtf8(detail);
    return Error(Error::Kind::Engine, text, state ? QString::fromLatin1(state) : QString());
}

// "?" markers become "$1", "$2" ...; quoted texts, quoted names and comments are left alone.
std::string numberMarkers(const char* text, int* count)
{
    std::string out;
    int n = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '\'' || c == '"') {
            out += c;
            while (p[1] && p[1] != c)
                out += *++p;
            if (p[1])
                out += *++p;
        } else if (c == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                out += *p++;
            if (!*p)
                break;
            out += *p;
        } else if (c == '?') {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    *count = n;
    return out;
}

// How a value travels: its server type (0: the server infers it, as for a quoted literal) and
// the text or bytes sent.
struct Param {
    Oid type = 0;
    bool null = true;
    bool binary = false;
    std::string data;
};

void encode(const QVariant& v, Param& p)
{
    p.null = false;
    p.binary = false;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        p.null = true;
        p.type = 0;
        return;
    case QMetaType::Bool:
        p.type = kBool;
        p.data = v.toBool() ? "t" : "f";
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        // Typed as the literal would be: int4 when it fits, so that functions taking integers
        // accept it, int8 otherwise.
        const qlonglong n = v.toLongLong();
        p.type = n >= INT32_MIN && n <= INT32_MAX ? kInt4 : kInt8;
        char buf[24];
        p.data.assign(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // numeric, as a literal with a decimal point is: it meets integer, double and numeric
        // columns and functions alike.
        const double d = v.toDouble();
        p.type = kNumeric;
        if (std::isnan(d)) {
            p.data = "NaN";
        } else if (std::isinf(d)) {
            p.data = d > 0 ? "Infinity" : "-Infinity";
        } else {
            char buf[32];
            p.data.assign(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
        }
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        p.null = b.isNull();
        p.type = kBytea;
        p.binary = true;
        p.data.assign(b.constData(), size_t(b.size()));
        return;
    }
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        p.null = s.isNull();
        p.type = 0;
        p.data = s.toStdString();
        return;
    }
    default:
        p.type = 0;
        p.data = v.toString().toStdString();
        return;
    }
}

QByteArray unescapeBytea(const char* text)
{
    size_t length = 0;
    unsigned char* raw = libpq().PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
    QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(length));
    libpq().PQfreemem(raw);
    return out;
}

class PgStatement final : public StatementLink {
public:
    PgStatement(PGconn* conn, std::string text, int markers, unsigned* counter, const unsigned* generation, bool kept)
        : conn_(conn), text_(std::move(text)), markers_(markers), counter_(counter), generation_(generation),
          seen_(*generation), kept_(kept)
    {}
    ~PgStatement() override
    {
        finish();
        // Kept statements end with the session; one made for a single text is freed at once.
        const PGTransactionStatusType state = libpq().PQtransactionStatus(conn_);
        if (!kept_ && seen_ == *generation_ && (state == PQTRANS_IDLE || state == PQTRANS_INTRANS))
            for (const Variant& v : variants_)
                libpq().PQclear(libpq().PQexec(conn_, ("DEALLOCATE " + v.name).c_str()));
    }

    void run(const QVariant* values, int count) override
    {
        const Variant& v = bind(values, count);
        if (streamed()) {
            if (!libpq().PQsendQueryPrepared(conn_, v.name.c_str(), count, pointers_.data(), lengths_.data(),
                                             formats_.data(), 0))
                throw Error(Error::Kind::Engine, QString::fromUtf8(libpq().PQerrorMessage(conn_)).trimmed());
            libpq().PQsetSingleRowMode(conn_);
            active_ = true;
            pending_ = fetchRow();
            return;
        }
        res_ =
            libpq().PQexecPrepared(conn_, v.name.c_str(), count, pointers_.data(), lengths_.data(), formats_.data(), 0);
        const ExecStatusType status = libpq().PQresultStatus(res_);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const Error e = resultFailure(res_, conn_);
            clear();
            throw e;
        }
        rows_ = libpq().PQntuples(res_);
        row_ = -1;
    }

    // Binds the values, preparing the statement for their types where it is not yet: before the
    // link enters pipeline mode, where nothing is prepared. Throws Error.
    void prepareFor(const QVariant* values, int count) { bound_ = &bind(values, count); }
    // Queues the statement with the values bound last on the link in pipeline mode; its result is
    // the link's to read.
    bool queue()
    {
        return libpq().PQsendQueryPrepared(conn_, bound_->name.c_str(), int(params_.size()), pointers_.data(),
                                           lengths_.data(), formats_.data(), 0);
    }

    bool next() override
    {
        if (streamed()) {
            if (pending_) {
                pending_ = false;
                return true;
            }
            return active_ && fetchRow();
        }
        if (!res_ || row_ + 1 >= rows_) {
            row_ = rows_;
            return false;
        }
        ++row_;
        return true;
    }

    void finish() override
    {
        pending_ = false;
        if (active_)
            drainStream();
        clear();
    }

    bool isNull(int column) const override { return !onRow() || libpq().PQgetisnull(res_, row_, column); }

    QVariant value(int column) const override
    {
        if (isNull(column))
            return QVariant();
        const char* v = libpq().PQgetvalue(res_, row_, column);
        switch (libpq().PQftype(res_, column)) {
        case kBool: return QVariant(v[0] == 't');
        case kInt2:
        case kInt4: return QVariant(int(integer(column)));
        case kInt8:
        case kOid: return QVariant(qlonglong(integer(column)));
        case kFloat4:
        case kFloat8:
        case kNumeric: return QVariant(real(column));
        case kBytea: return QVariant(unescapeBytea(v));
        default: return QVariant(QString::fromUtf8(v, libpq().PQgetlength(res_, row_, column)));
        }
    }

    qint64 rawSize(int column) const override { return isNull(column) ? 0 : libpq().PQgetlength(res_, row_, column); }

    qint64 integer(int column) const override
    {
        if (isNull(column))
            return 0;
        const char* v = libpq().PQgetvalue(res_, row_, column);
        if (libpq().PQftype(res_, column) == kBool)
            return v[0] == 't' ? 1 : 0;
        // As value() converted: a fraction rounds.
        qint64 n = 0;
        const char* end = v + libpq().PQgetlength(res_, row_, column);
        const auto read = std::from_chars(v, end, n);
        if (read.ec != std::errc() || read.ptr != end)
            return qRound64(real(column));
        return n;
    }

    double real(int column) const override
    {
        if (isNull(column))
            return 0;
        const char* v = libpq().PQgetvalue(res_, row_, column);
        double d = 0;
        std::from_chars(v, v + libpq().PQgetlength(res_, row_, column), d);
        return d;
    }

    QString text(int column) const override
    {
        if (isNull(column))
            return QString();
        switch (libpq().PQftype(res_, column)) {
        case kBool:
        case kBytea:
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
        case kFloat4:
        case kFloat8:
        case kNumeric: return value(column).toString(); // spelled as value() spells it
        default: break;
        }
        return QString::fromUtf8(libpq().PQgetvalue(res_, row_, column), libpq().PQgetlength(res_, row_, column));
    }

    int columnCount() const override { return res_ ? libpq().PQnfields(res_) : 0; }
    QString columnName(int column) const override
    {
        return res_ ? QString::fromUtf8(libpq().PQfname(res_, column)) : QString();
    }

    QMetaType columnType(int column) const override
    {
        if (!res_)
            return QMetaType();
        switch (libpq().PQftype(res_, column)) {
        case kBool: return QMetaType(QMetaType::Bool);
        case kInt2:
        case kInt4:
        case kOid: return QMetaType(QMetaType::Int);
        case kInt8: return QMetaType(QMetaType::LongLong);
        case kFloat4:
        case kFloat8:
        case kNumeric: return QMetaType(QMetaType::Double);
        case kBytea: return QMetaType(QMetaType::QByteArray);
        case kDate: return QMetaType(QMetaType::QDate);
        case kTime: return QMetaType(QMetaType::QTime);
        case kTimestamp:
        case kTimestampTz: return QMetaType(QMetaType::QDateTime);
        default: return QMetaType(QMetaType::QString);
        }
    }

    qint64 rowsAffected() const override
    {
        if (!res_)
            return 0;
        const char* n = libpq().PQcmdTuples(res_);
        return *n ? std::atoll(n) : rows_;
    }

private:
    // The statement is prepared once per set of value types it meets: a NULL fits any set.
    struct Variant {
        std::vector<Oid> types;
        std::string name;
    };

    const Variant& variantFor()
    {
        // A link opened anew knows none of the names prepared on the one before.
        if (seen_ != *generation_) {
            variants_.clear();
            seen_ = *generation_;
        }
        for (const Variant& v : variants_) {
            bool fits = true;
            for (size_t i = 0; i < params_.size() && fits; ++i)
                fits = params_[i].null || v.types[i] == params_[i].type;
            if (fits)
                return v;
        }
        Variant v;
        v.name = "z" + std::to_string(++*counter_);
        for (const Param& p : params_)
            v.types.push_back(p.null ? 0 : p.type);
        PGresult* res = libpq().PQprepare(conn_, v.name.c_str(), text_.c_str(), int(v.types.size()), v.types.data());
        if (libpq().PQresultStatus(res) != PGRES_COMMAND_OK) {
            const Error e = resultFailure(res, conn_);
            libpq().PQclear(res);
            throw e;
        }
        libpq().PQclear(res);
        variants_.push_back(std::move(v));
        return variants_.back();
    }

    // Binds the values: the variant prepared for their types, made now when there is none.
    const Variant& bind(const QVariant* values, int count)
    {
        finish();
        if (count != markers_)
            throw Error(Error::Kind::Engine, QStringLiteral("Parameter count mismatch: the statement takes %1, "
                                                            "%2 were given.")
                                                 .arg(markers_)
                                                 .arg(count));
        params_.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            encode(values[i], params_[size_t(i)]);
        const Variant& v = variantFor();
        pointers_.resize(size_t(count));
        lengths_.resize(size_t(count));
        formats_.resize(size_t(count));
        for (size_t i = 0; i < size_t(count); ++i) {
            const Param& p = params_[i];
            pointers_[i] = p.null ? nullptr : p.data.c_str();
            lengths_[i] = int(p.data.size());
            formats_[i] = p.binary ? 1 : 0;
        }
        return v;
    }

    // A script's statement streams its rows one at a time, as the server makes them: a failure on
    // the way is met at its row, and a large result is never held whole.
    bool streamed() const { return !kept_; }

    bool fetchRow()
    {
        PGresult* r = libpq().PQgetResult(conn_);
        if (!r) {
            active_ = false;
            return false;
        }
        const ExecStatusType status = libpq().PQresultStatus(r);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const Error e = resultFailure(r, conn_);
            libpq().PQclear(r);
            drainStream();
            throw e;
        }
        clear();
        res_ = r; // the last result, without rows, still describes the columns
        if (status == PGRES_SINGLE_TUPLE) {
            rows_ = 1;
            row_ = 0;
            return true;
        }
        drainStream();
        return false;
    }

    void drainStream()
    {
        while (PGresult* r = libpq().PQgetResult(conn_))
            libpq().PQclear(r);
        active_ = false;
    }

    bool onRow() const { return res_ && row_ >= 0 && row_ < rows_; }

    void clear()
    {
        if (res_)
            libpq().PQclear(res_);
        res_ = nullptr;
        rows_ = 0;
        row_ = -1;
    }

    PGconn* conn_;
    std::string text_;
    int markers_;
    unsigned* counter_;
    const unsigned* generation_; // the link's count of reconnections
    unsigned seen_; // ... when variants_ were prepared
    bool kept_;
    std::vector<Variant> variants_;
    const Variant* bound_ = nullptr; // by prepareFor()
    std::vector<Param> params_;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
    PGresult* res_ = nullptr;
    bool active_ = false; // a stream has results still to come
    bool pending_ = false; // run() read the first row; next() hands it out
    int rows_ = 0;
    int row_ = -1;
};

void ignoreNotice(void*, const char*) {}

class PgLink final : public EngineLink {
public:
    explicit PgLink(PGconn* conn) : conn_(conn) {}
    ~PgLink() override { libpq().PQfinish(conn_); }

    std::unique_ptr<StatementLink> prepare(const char* text, bool kept) override
    {
        int markers = 0;
        std::string numbered = numberMarkers(text, &markers);
        return std::make_unique<PgStatement>(conn_, std::move(numbered), markers, &counter_, &generation_, kept);
    }

    void exec(const QByteArray& text) override
    {
        PGresult* res = libpq().PQexec(conn_, text.constData());
        const ExecStatusType status = libpq().PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const Error e = resultFailure(res, conn_);
            libpq().PQclear(res);
            throw e;
        }
        libpq().PQclear(res);
    }

    bool control(const char* text) override
    {
        PGresult* res = libpq().PQexec(conn_, text);
        bool ok = libpq().PQresultStatus(res) == PGRES_COMMAND_OK;
        // COMMIT of a transaction that failed on the way is answered with ROLLBACK.
        if (ok && std::string_view(text) == "COMMIT" && std::string_view(libpq().PQcmdStatus(res)) != "COMMIT")
            ok = false;
        libpq().PQclear(res);
        return ok;
    }

    bool commitAfter(StatementLink& last, const QVariant* values, int count) override
    {
        // Both go in one pipeline, ended by one sync: the statement, then the COMMIT, which the
        // server skips when the statement fails (the transaction is then left failed, to be
        // rolled back).
        auto& statement = static_cast<PgStatement&>(last);
        if (libpq().PQtransactionStatus(conn_) != PQTRANS_INTRANS)
            return EngineLink::commitAfter(last, values, count);
        statement.prepareFor(values, count);
        if (!libpq().PQenterPipelineMode(conn_))
            return EngineLink::commitAfter(last, values, count);
        const bool sent = statement.queue()
                          && libpq().PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0)
                          && libpq().PQpipelineSync(conn_);
        std::optional<Error> failure;
        if (!sent)
            failure = Error(Error::Kind::Engine, QString::fromUtf8(libpq().PQerrorMessage(conn_)).trimmed());
        // The results: the statement's, the COMMIT's, each followed by a null, then the sync's.
        PGresult* results[2] = {};
        int seen = 0, nulls = 0;
        while (sent) {
            PGresult* r = libpq().PQgetResult(conn_);
            if (!r) {
                if (++nulls > 2 || libpq().PQstatus(conn_) == CONNECTION_BAD)
                    break;
                continue;
            }
            if (libpq().PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                libpq().PQclear(r);
                break;
            }
            if (seen < 2)
                results[seen++] = r;
            else
                libpq().PQclear(r);
        }
        libpq().PQexitPipelineMode(conn_);
        const ExecStatusType written = results[0] ? libpq().PQresultStatus(results[0]) : PGRES_FATAL_ERROR;
        if (sent && written != PGRES_COMMAND_OK && written != PGRES_TUPLES_OK)
            failure = resultFailure(results[0], conn_);
        const bool committed = !failure && results[1] && libpq().PQresultStatus(results[1]) == PGRES_COMMAND_OK
                               && std::string_view(libpq().PQcmdStatus(results[1])) == "COMMIT";
        for (PGresult* r : results)
            if (r)
                libpq().PQclear(r);
        // A link lost on the way may have committed: the caller tells the user so.
        if (failure && !lost())
            throw *failure;
        return committed;
    }

    void* handle() override { return conn_; }

    // A link left in pipeline mode (a server that went half-way through a commit's pipeline) can
    // run nothing more: every later statement would fail with the pipeline's state. It is as lost,
    // and opened again.
    bool lost() const override
    {
        return libpq().PQstatus(conn_) == CONNECTION_BAD || libpq().PQpipelineStatus(conn_) != PQ_PIPELINE_OFF;
    }

    void probe() override
    {
        // Only between statements: a result still being read is the statement's own. A server
        // that goes sends its last word (the reason) before it closes: that word is read and
        // taken in, and the next read meets the end of the link.
        if (libpq().PQstatus(conn_) != CONNECTION_OK || libpq().PQtransactionStatus(conn_) != PQTRANS_IDLE)
            return;
        if (libpq().PQconsumeInput(conn_) && !libpq().PQisBusy(conn_))
            libpq().PQconsumeInput(conn_);
    }

    void reconnect() override
    {
        // The same PGconn, so the statements that point to it stay valid; their names are not.
        libpq().PQreset(conn_);
        ++generation_;
        if (libpq().PQstatus(conn_) != CONNECTION_OK)
            throw Error(Error::Kind::Lost, QString::fromUtf8(libpq().PQerrorMessage(conn_)).trimmed(),
                        QString::fromLatin1(kServerDownSqlState));
        libpq().PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    }

private:
    PGconn* conn_;
    unsigned counter_ = 0;
    unsigned generation_ = 0;
};

} // namespace

std::unique_ptr<EngineLink> openPostgresLink(const ConnectionSettings& s)
{
    const QByteArray host = s.host.toUtf8(), port = QByteArray::number(s.port), db = s.database.toUtf8(),
                     user = s.user.toUtf8(), password = s.password.toUtf8();
    const char* keys[] = {
        "host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding", "application_name",
        nullptr};
    const char* values[] = {
        host.constData(), port.constData(), db.constData(), user.constData(), password.constData(), "10",
        "UTF8",           "zemvik",         nullptr};
    PGconn* conn = libpq().PQconnectdbParams(keys, values, 0);
    if (libpq().PQstatus(conn) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(libpq().PQerrorMessage(conn)).trimmed();
        libpq().PQfinish(conn);
        if (text.contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("no password supplied"), Qt::CaseInsensitive))
            throw Error(Error::Kind::AuthFailed, text);
        if (text.contains(QLatin1String("does not exist"), Qt::CaseInsensitive))
            throw Error(Error::Kind::NotFound, text);
        throw Error(Error::Kind::Refused, text);
    }
    // Notices go nowhere: what matters is raised as an error.
    libpq().PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    return std::make_unique<PgLink>(conn);
}

} // namespace zdb
