#include "database/server.h"

#include "database/error.h"

#include <QRegularExpression>

namespace zdb {

bool isValidDatabaseName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

ConnectionSettings parseLibpqSettings(const QString& text)
{
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.database = QStringLiteral("postgres");
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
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
    Statement q = conn.statement("SELECT r.rolsuper OR pg_has_role(r.oid, d.datdba, 'MEMBER') "
                                 "FROM pg_roles r, pg_database d "
                                 "WHERE r.rolname = current_user AND d.datname = current_database()");
    q.run({});
    return q.next() && q.value(0).toBool();
}

namespace {

void checkName(const QString& name)
{
    if (!isValidDatabaseName(name))
        throw Error(Error::Kind::BadInput, QStringLiteral("'%1' is not a valid database name.").arg(name));
}

void runOnServer(const ConnectionSettings& server, const QString& name, const char* verb, const char* options = "")
{
    checkName(name);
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
        runOnServer(server, name, "CREATE DATABASE",
                    " TEMPLATE template0 ENCODING 'UTF8' "
                    "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'");
    } catch (const Error& e) {
        if (e.kind() == Error::Kind::BadInput)
            throw;
        runOnServer(server, name, "CREATE DATABASE",
                    " TEMPLATE template0 ENCODING 'UTF8' "
                    "LC_COLLATE 'C' LC_CTYPE 'C'");
    }
}

void dropServerDatabase(const ConnectionSettings& server, const QString& name)
{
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
    checkName(name);
    checkName(newName);
    auto conn = Connection::open(server);
    conn->execDirect(QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(name, newName));
}

} // namespace zdb
