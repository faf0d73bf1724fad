/*
 * Checks database names, reads connection settings from text, and sends a PostgreSQL server the
 * statements that create, drop, copy and rename databases and let the script role log on. The
 * whole-database functions each open their own connection from the given settings, after the name
 * check, because names are spliced into the SQL. enableScriptLogin instead works on the caller's
 * connection: the server's format() builds the statements that carry a value or a name, and
 * runMade executes the text that comes back.
 */
#include "database/server.h"

#include "database/error.h"
#include "database/libpq.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

namespace zdb {

bool isValidDatabaseName(const QString& name)
{
    // One leading character plus up to 62 more makes 63, the longest identifier a standard
    // PostgreSQL build keeps; ASCII classes make characters and bytes count the same.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

ConnectionSettings parseLibpqSettings(const QString& text)
{
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.database = QStringLiteral("postgres");
    // Parts are cut at spaces, with no quoting, so a value cannot hold a space. Unknown keys are
    // ignored and a repeated key keeps its last value.
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // Skips a part with no "=" or with nothing before it. Only the first "=" divides, so
        // "password=a=b" gives the value "a=b".
        if (eq <= 0)
            continue;
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = part.mid(eq + 1).trimmed();
        if (key == QLatin1String("host"))
            s.host = value;
        else if (key == QLatin1String("port"))
            s.port = value.toInt();
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("password"))
            s.password = value;
        else if (key == QLatin1String("dbname"))
            s.database = value;
    }
    return s;
}

bool ownsDatabase(Connection& conn)
{
    if (conn.dialect().engine() != Engine::PostgreSQL)
        return true;
    // The WHERE clause narrows the cross join to one row: the current role beside the current
    // database. A role counts as a member of itself, so a direct owner passes too.
    Statement q = conn.statement("SELECT r.rolsuper OR pg_has_role(r.oid, d.datdba, 'MEMBER') "
                                 "FROM pg_roles r, pg_database d "
                                 "WHERE r.rolname = current_user AND d.datname = current_database()");
    q.run({});
    return q.next() && q.value(0).toBool();
}

SecretFile secretFileState(const QString& path)
{
    struct stat st {};
    // stat follows symbolic links, so the target is judged; any failure of the call, not just
    // absence, reads as Missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return SecretFile::Missing;
    // Any group or other bit exposes the file: 0640 leaves 040 under the mask, 0600 leaves 0.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return SecretFile::Exposed;
    return SecretFile::Private;
}

namespace {

// Runs the statement that `make` returns: for the statements that take no values, whose names
// and literals the server quotes.
void runMade(Connection& conn, Statement& make)
{
    // The caller must have run `make` already; this fetches its row, whose first column is the
    // finished SQL.
    if (!make.next())
        throw Error(Error::Kind::Engine, QStringLiteral("The server made no statement."));
    conn.execDirect(make.text(0));
}

} // namespace

void enableScriptLogin(Connection& book, const QString& password)
{
    if (book.dialect().engine() != Engine::PostgreSQL || !book.nativeHandle())
        throw Error(Error::Kind::Refused,
                    QStringLiteral("Only a book on PostgreSQL, reached directly, has a script login."));
    if (password.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("The script login needs a password."));
    // libpq allocates the verifier, so it is copied into a QString and released with PQfreemem
    // before anything below can throw.
    char* verifier = libpq().PQencryptPasswordConn(static_cast<PGconn*>(book.nativeHandle()),
                                                   password.toUtf8().constData(), "zemvik_script", "scram-sha-256");
    if (!verifier)
        throw Error(Error::Kind::Engine,
                    QString::fromUtf8(libpq().PQerrorMessage(static_cast<PGconn*>(book.nativeHandle()))).trimmed());
    const QString scram = QString::fromUtf8(verifier);
    libpq().PQfreemem(verifier);
    // Only a superuser may name the superuser, replication and row-security attributes, even to
    // deny them: an owner with CREATEROLE leaves them out, and the role, made without them, is
    // checked to have none.
    Statement super = book.statement("SELECT rolsuper FROM pg_roles WHERE rolname = current_user");
    super.run({});
    const bool superuser = super.next() && super.value(0).toBool();
    // ALTER ROLE takes no bound parameters, so the verifier is bound to format(), whose %L quotes
    // it as a literal. The cast gives the parameter a type, which format() alone would not
    // determine.
    Statement role = superuser ? book.statement("SELECT format('ALTER ROLE zemvik_script WITH LOGIN NOSUPERUSER "
                                                "NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS PASSWORD %L', "
                                                "CAST(? AS TEXT))")
                               : book.statement("SELECT format('ALTER ROLE zemvik_script WITH LOGIN NOCREATEDB "
                                                "NOCREATEROLE PASSWORD %L', CAST(? AS TEXT))");
    role.run({scram});
    runMade(book, role);
    Statement powers = book.statement("SELECT rolsuper OR rolreplication OR rolbypassrls FROM pg_roles "
                                      "WHERE rolname = 'zemvik_script'");
    powers.run({});
    // This matters for the branch without superuser, which could not clear these attributes. A
    // missing row is refused as well.
    if (!powers.next() || powers.value(0).toBool())
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The role zemvik_script is a superuser, or may replicate or pass row security: "
                                   "a superuser of the database server must take that from it first."));
    // These are defaults picked up when a session starts: sessions already open keep their
    // settings, and a session may change its own.
    book.execDirect(QStringLiteral("ALTER ROLE zemvik_script SET default_transaction_read_only = on; "
                                   "ALTER ROLE zemvik_script SET statement_timeout = '60s'"));
    // The right to connect is granted per database, while the role is shared by the server, so
    // each book needs its own grant.
    Statement connect =
        book.statement("SELECT format('GRANT CONNECT ON DATABASE %I TO zemvik_script', current_database())");
    connect.run({});
    runMade(book, connect);
}

namespace {

void checkName(const QString& name)
{
    if (!isValidDatabaseName(name))
        throw Error(Error::Kind::BadInput, QStringLiteral("'%1' is not a valid database name.").arg(name));
}

// `verb` and `options` go into the statement unquoted, so callers must pass constants only;
// `options` brings its own leading space.
void runOnServer(const ConnectionSettings& server, const QString& name, const char* verb, const char* options = "")
{
    checkName(name);
    // A fresh connection keeps the statement out of any transaction block, where PostgreSQL
    // refuses to create or drop a database.
    auto conn = Connection::open(server);
    // The name has been checked above: an identifier, quoted, cannot change the statement.
    conn->execDirect(QStringLiteral("%1 \"%2\"%3").arg(QLatin1String(verb), name, QLatin1String(options)));
}

} // namespace

void createServerDatabase(const ConnectionSettings& server, const QString& name)
{
    // UTF-8 text with a UTF-8 ctype where the server has that locale; else UTF-8 text with the C
    // locale, whose lower() leaves Cyrillic alone - our folding names its own collation, so
    // either database folds.
    try {
        // template0 is needed because PostgreSQL refuses an encoding or locale that differs from
        // the template's for other templates.
        runOnServer(server, name, "CREATE DATABASE",
                    " TEMPLATE template0 ENCODING 'UTF8' "
                    "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'");
    } catch (const Error& e) {
        // A bad name would fail again, so it is passed on at once. Any other error leads to the
        // second attempt, whose own error is the one the caller sees.
        if (e.kind() == Error::Kind::BadInput)
            throw;
        runOnServer(server, name, "CREATE DATABASE",
                    " TEMPLATE template0 ENCODING 'UTF8' "
                    "LC_COLLATE 'C' LC_CTYPE 'C'");
    }
}

void dropServerDatabase(const ConnectionSettings& server, const QString& name)
{
    // A database that does not exist is no error here, but an invalid name still throws.
    runOnServer(server, name, "DROP DATABASE IF EXISTS");
}

void copyServerDatabase(const ConnectionSettings& server, const QString& name, const QString& source, bool fileCopy)
{
    checkName(name);
    checkName(source);
    auto conn = Connection::open(server);
    // Both names have been checked: identifiers, quoted, cannot change the statement.
    conn->execDirect(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\" STRATEGY %3")
                         .arg(name, source, QLatin1String(fileCopy ? "FILE_COPY" : "WAL_LOG")));
}

void renameServerDatabase(const ConnectionSettings& server, const QString& name, const QString& newName)
{
    // `server` must name a database other than this one, since PostgreSQL does not rename the
    // database a session is connected to.
    checkName(name);
    checkName(newName);
    auto conn = Connection::open(server);
    conn->execDirect(QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(name, newName));
}

} // namespace zdb
