#include "platform/oledb/provider.h"

#include "database/connection.h"
#include "database/error.h"
#include "platform/oledb/connstring.h"
#include "platform/oledb/serverpool.h"

namespace oledb {

namespace {

zdb::ConnectionSettings settingsFrom(const ConnectionString& cs)
{
    zdb::ConnectionSettings s;
    const QString provider = cs.provider().trimmed();
    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        s.engine = zdb::Engine::SQLite;
        s.file = cs.value(QStringLiteral("Data Source"));
        if (s.file.isEmpty())
            throw Exception(E_FAIL, IID_IDBInitialize, QStringLiteral("The data link names no database file."));
    } else if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        s.engine = zdb::Engine::PostgreSQL;
        s.host = cs.contains(QStringLiteral("Host")) ? cs.value(QStringLiteral("Host"))
                                                     : cs.value(QStringLiteral("Data Source"));
        const QString port = cs.value(QStringLiteral("Port"));
        bool ok = true;
        s.port = port.isEmpty() ? 5432 : port.toInt(&ok);
        if (!ok || s.port <= 0 || s.port > 65535)
            throw Exception(E_FAIL, IID_IDBInitialize, QStringLiteral("The port '%1' is not valid.").arg(port));
        s.database = cs.contains(QStringLiteral("Database")) ? cs.value(QStringLiteral("Database"))
                                                             : cs.value(QStringLiteral("Initial Catalog"));
        if (s.database.isEmpty())
            throw Exception(E_FAIL, IID_IDBInitialize, QStringLiteral("The data link names no database."));
    } else {
        throw Exception(
            REGDB_E_CLASSNOTREG, IID_IDBInitialize,
            QStringLiteral("The provider '%1' is not known. Use SQLite, PostgreSQL or Zemvik Server.").arg(provider));
    }
    s.user = cs.value(QStringLiteral("User ID"));
    s.password = cs.value(QStringLiteral("Password"));
    return s;
}

bool isServerProvider(const QString& provider)
{
    return provider.trimmed().compare(QLatin1String("Zemvik Server"), Qt::CaseInsensitive) == 0;
}

bool isTrue(const QString& value)
{
    const QString v = value.trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

// "Host", "Port", "Book", "User ID", "Password"; "Encrypt" asks for TLS on this machine too,
// "Server Certificate" names a certificate to trust besides the system's.
ServerAddress serverAddressFrom(const ConnectionString& cs)
{
    ServerAddress a;
    if (cs.contains(QStringLiteral("Host")))
        a.host = cs.value(QStringLiteral("Host"));
    const QString port = cs.value(QStringLiteral("Port"));
    bool ok = true;
    a.port = port.isEmpty() ? a.port : port.toInt(&ok);
    if (!ok || a.port <= 0 || a.port > 65535)
        throw Exception(E_FAIL, IID_IDBInitialize, QStringLiteral("The port '%1' is not valid.").arg(port));
    a.book = cs.value(QStringLiteral("Book"));
    if (a.book.isEmpty())
        throw Exception(E_FAIL, IID_IDBInitialize, QStringLiteral("The data link names no book."));
    a.user = cs.value(QStringLiteral("User ID"));
    a.password = cs.value(QStringLiteral("Password"));
    a.encrypt = isTrue(cs.value(QStringLiteral("Encrypt")));
    a.certificate = cs.value(QStringLiteral("Server Certificate"));
    return a;
}

HRESULT codeOf(zdb::Error::Kind kind)
{
    switch (kind) {
    case zdb::Error::Kind::NotFound: return STG_E_FILENOTFOUND;
    case zdb::Error::Kind::AuthFailed: return DB_SEC_E_AUTH_FAILED;
    default: return E_FAIL;
    }
}

} // namespace

bool DataSource::IsKnownProvider(const QString& provider)
{
    const QString p = provider.trimmed();
    return p.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0
           || p.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0 || isServerProvider(p);
}

DataSource::DataSource() = default;
DataSource::~DataSource() = default;

void DataSource::Initialize(const QString& initString)
{
    const auto cs = ConnectionString::parse(initString);
    if (!cs)
        throw Exception(E_FAIL, IID_IDBInitialize, QStringLiteral("The connection string is not valid."));
    try {
        if (isServerProvider(cs->provider())) {
            // The book's procedures run on the server: the connection only carries them there, on a
            // session kept logged on from an earlier unit of work where there is one.
            const ServerAddress address = serverAddressFrom(*cs);
            zdb::ConnectionSettings settings;
            settings.host = address.host;
            settings.port = address.port;
            settings.database = address.book;
            settings.user = address.user;
            conn_ = zdb::Connection::attach(pooledSession(ServerSessionPool::process(), address), settings);
        } else {
            conn_ = zdb::Connection::open(settingsFrom(*cs));
        }
    } catch (const zdb::Error& e) {
        throw Exception(codeOf(e.kind()), IID_IDBInitialize, e.text(), e.sqlState());
    }
    initString_ = initString;
}

void DataSource::Close()
{
    conn_.reset();
    initString_.clear();
}

QString DataSource::GetInitializationString(bool includePassword) const
{
    if (includePassword)
        return initString_;
    auto cs = ConnectionString::parse(initString_);
    if (!cs)
        return {};
    cs->remove(QStringLiteral("Password"));
    return cs->toString();
}

Session::~Session()
{
    Close();
}

void Session::Open(const DataSource& source)
{
    if (!source.IsOpen())
        throw Exception(E_FAIL, IID_IOpenRowset, QStringLiteral("The data source is not open."));
    conn_ = source.connection();
}

void Session::Close()
{
    // A session that goes away with its transaction open gives the work up, never commits it.
    if (conn_ && began_ && conn_->inTransaction())
        conn_->rollback();
    began_ = false;
    conn_.reset();
}

HRESULT Session::StartTransaction()
{
    if (!conn_)
        return E_FAIL;
    if (conn_->inTransaction())
        return XACT_E_XTIONEXISTS;
    try {
        if (!conn_->begin())
            return E_FAIL;
    } catch (const zdb::Error& e) { // a lost link that could not be opened again
        throw Exception(E_FAIL, IID_ITransaction, e.text(), e.sqlState());
    }
    began_ = true;
    return S_OK;
}

HRESULT Session::Commit()
{
    if (!conn_ || !conn_->inTransaction())
        return XACT_E_NOTRANSACTION;
    try {
        if (!conn_->commit()) {
            // The server holds no such transaction any more (its link to the database went with
            // it): given up here too, so that the next unit begins anew rather than be refused.
            began_ = false;
            if (conn_->inTransaction())
                conn_->rollback();
            return E_FAIL;
        }
    } catch (const zdb::Error& e) { // the link went during the commit: its outcome is unknown
        began_ = false;
        // Whatever is left of the transaction is given up: the connection must not go on
        // believing in it, or every later unit would be refused.
        if (conn_->inTransaction())
            conn_->rollback();
        throw Exception(E_FAIL, IID_ITransaction, e.text(), e.sqlState());
    }
    began_ = false;
    return S_OK;
}

HRESULT Session::Abort()
{
    if (!conn_ || !conn_->inTransaction())
        return XACT_E_NOTRANSACTION;
    began_ = false;
    return conn_->rollback() ? S_OK : E_FAIL;
}

bool Session::InTransaction() const
{
    return conn_ && conn_->inTransaction();
}

zdb::Connection& Session::connection() const
{
    if (!conn_)
        throw Exception(E_FAIL, IID_IOpenRowset, QStringLiteral("The session is not open."));
    return *conn_;
}

} // namespace oledb
