#include "database/error.h"

#include <QSqlError>

namespace zdb {

Error::Error(Kind kind, const QString& text, const QString& sqlState)
    : std::runtime_error(text.toStdString()), kind_(kind), text_(text), sqlState_(sqlState)
{
}

Error Error::fromSql(const QSqlError& err, const QString& context)
{
    QString text = err.databaseText().trimmed();
    if (text.isEmpty())
        text = err.driverText().trimmed();
    if (text.isEmpty())
        text = err.text().trimmed();
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    return Error(Kind::Engine, text, err.nativeErrorCode());
}

} // namespace zdb
