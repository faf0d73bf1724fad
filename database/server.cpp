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

namespace {

void runOnServer(const ConnectionSettings& server, const QString& name, const char* verb)
{
    if (!isValidDatabaseName(name))
        throw Error(Error::Kind::BadInput, QStringLiteral("'%1' is not a valid database name.").arg(name));
    auto conn = Connection::open(server);
    // The name has been checked above: an identifier, quoted, cannot change the statement.
    conn->execDirect(QStringLiteral("%1 \"%2\"").arg(QLatin1String(verb), name));
}

} // namespace

void createServerDatabase(const ConnectionSettings& server, const QString& name)
{
    runOnServer(server, name, "CREATE DATABASE");
}

void dropServerDatabase(const ConnectionSettings& server, const QString& name)
{
    runOnServer(server, name, "DROP DATABASE IF EXISTS");
}

} // namespace zdb
