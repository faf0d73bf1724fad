/*
 * Turns call arguments into values ready to bind, and looks up, locks and saves single rows, with
 * an error when a required row is missing.
 */
#include "database/reference/elementargs.h"

namespace zdb::args {

QVariant moneyValue(const Call& c, int i, const QString& what)
{
    const std::optional<qlonglong> money = moneyArg(c, i, what);
    return money ? QVariant(*money) : QVariant();
}

QString textArg(const Call& c, int i)
{
    const QString text = c.argText(i);
    return text.isNull() ? QStringLiteral("") : text;
}

QVariant nullIfZero(int value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

QString likeLiteral(QString text)
{
    // The backslash goes first; later it would double the ones added before % and _. "5%_a"
    // becomes "5\%\_a".
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
}

bool lockRow(Connection& conn, const RowCheck& check, const QVariant& id)
{
    // Takes the row lock on PostgreSQL alone; the look-up must run in the transaction of the write
    // that relies on it, since the lock ends with that transaction.
    Statement q = conn.statement(conn.dialect().engine() == Engine::PostgreSQL ? check.locking : check.plain);
    q.run({id});
    return q.next();
}

void requireExisting(Connection& conn, const RowCheck& check, int id, const QString& text)
{
    if (!lockRow(conn, check, id))
        throw Error(Error::Kind::NotFound, text);
}

int insertOrUpdate(Connection& conn, int id, Sql insert, Sql update, QVariantList values, const QString& missing)
{
    if (id == 0) {
        Statement q = conn.statement(insert);
        q.run(values);
        if (!q.next())
            throw Error(Error::Kind::Engine, QStringLiteral("The new row got no id."));
        return q.value(0).toInt();
    }
    Statement q = conn.statement(update);
    q.run(values << id);
    requireOneRow(q, missing);
    return id;
}

} // namespace zdb::args
