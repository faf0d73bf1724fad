#include "database/dialect.h"

#include "database/dialect_engines.h"

namespace zdb {

QString Dialect::ddl(QString statement) const
{
    statement.replace(QLatin1String("{ID}"), idType());
    statement.replace(QLatin1String("{REAL}"), realType());
    statement.replace(QLatin1String("{BIG}"), bigType());
    statement.replace(QLatin1String("{BLOB}"), blobType());
    statement.replace(QLatin1String("{TEXT}"), QLatin1String("TEXT"));
    return statement;
}

const Dialect& Dialect::forEngine(Engine engine)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    if (engine == Engine::SQLite)
        return sqlite;
    return postgres;
}

} // namespace zdb
