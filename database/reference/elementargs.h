#pragma once
// What the procedures of the reference data share: the arguments that need more than a
// plain conversion (GUIDs, automation dates, money counts, required names; a value that is not
// what it claims to be is refused rather than guessed), the save of one row, and the keepers that
// refuse a deletion.

#include "database/error.h"
#include "database/registry.h"

#include <QUuid>
#include <optional>
#include <span>

namespace zdb::args {

// The stored form of a GUID: braced upper-case text; empty when the value is not a GUID.
inline QString guidText(const QVariant& v)
{
    const QUuid u(v.toString());
    return u.isNull() ? QString() : u.toString(QUuid::WithBraces).toUpper();
}

inline QString newGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// The GUID argument: empty for NULL, refused when it is something else than a GUID.
inline QString optionalGuid(const Call& c, int i, const QString& what)
{
    if (c.isNull(i))
        return {};
    QString guid = guidText(c.arg(i));
    if (guid.isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("The GUID of the %1 is not valid.").arg(what));
    return guid;
}

// A name that must not be blank, trimmed.
inline QString requiredText(const Call& c, int i, const QString& message)
{
    const QString text = c.argText(i).trimmed();
    if (text.isEmpty())
        throw Error(Error::Kind::BadInput, message);
    return text;
}

// A date as stored: NULL, or an automation date. Clients send dates as numbers.
inline QVariant dateArg(const Call& c, int i, const QString& what)
{
    const QVariant v = c.arg(i);
    if (v.isNull())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || v.typeId() == QMetaType::QString)
        throw Error(Error::Kind::BadInput, QStringLiteral("%1 is not a date.").arg(what));
    return d;
}

// A money value as stored: a count of ten-thousandths, or nothing for NULL. Clients send money
// as that count; text or a fraction would say nothing certain about the scale and is refused.
inline std::optional<qlonglong> moneyArg(const Call& c, int i, const QString& what)
{
    const QVariant v = c.arg(i);
    if (v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long: return v.toLongLong();
    default: throw Error(Error::Kind::BadInput, QStringLiteral("%1 is not a money value.").arg(what));
    }
}

// A money argument as it is bound: NULL, or the count of ten-thousandths (moneyArg).
QVariant moneyValue(const Call& c, int i, const QString& what);
// A text argument as a non-NULL text: NULL and a null text become the empty text, which the
// engines' drivers would otherwise bind as NULL.
QString textArg(const Call& c, int i);
// NULL for 0, else the value.
QVariant nullIfZero(int value);
// A LIKE pattern that takes the text's own characters literally (with ESCAPE '\\').
QString likeLiteral(QString text);

// A look-up of one row by its id, in two spellings: as it is, and with the row lock that
// PostgreSQL takes for it. Under read committed a check and the write that relies on it are two
// statements; the lock keeps a delete of the row from slipping in between. A writer that refers
// to a row of another group takes the shared lock (ZDB_ROW_SHARED); a delete first takes the
// exclusive one (ZDB_ROW_FOR_DELETE) and only then asks what keeps the row, so that either the
// writer or the delete waits for the other and then sees its work. SQLite runs one writer at a
// time and needs neither.
struct RowCheck {
    Sql plain;
    Sql locking;
};
#define ZDB_ROW_SHARED(text)                                                                                           \
    ::zdb::args::RowCheck                                                                                              \
    {                                                                                                                  \
        text, text " FOR KEY SHARE"                                                                                    \
    }
#define ZDB_ROW_FOR_DELETE(text)                                                                                       \
    ::zdb::args::RowCheck                                                                                              \
    {                                                                                                                  \
        text, text " FOR UPDATE"                                                                                       \
    }

// Runs the look-up with the id; true when it found the row.
bool lockRow(Connection& conn, const RowCheck& check, const QVariant& id);

// Throws NotFound with `text` unless the look-up, run with the id, gives a row (locked).
void requireExisting(Connection& conn, const RowCheck& check, int id, const QString& text);
// The save of one row: id 0 runs `insert` (ending in RETURNING the new id) with the values;
// another id runs `update` with the values and the id last, refused with `missing` unless it
// changed that row. Gives the row's id.
int insertOrUpdate(Connection& conn, int id, Sql insert, Sql update, QVariantList values, const QString& missing);

// Fails with NotFound unless the statement changed exactly one row.
inline void requireOneRow(const Statement& q, const QString& message)
{
    if (q.rowsAffected() != 1)
        throw Error(Error::Kind::NotFound, message);
}

// Runs a statement whose last marker is the id the call names first; refused with the id's
// `missing` text unless it changed exactly that row.
inline void changeOne(Call& c, Sql sql, QVariantList values, QString (*missing)(int))
{
    const int id = c.argInt(0);
    values << id;
    Statement q = c.conn().statement(sql);
    q.run(values);
    requireOneRow(q, missing(id));
}

// What keeps an element from being deleted: a code for the can-delete question and a statement
// that takes the element's id and gives a row while the element is kept.
struct Keeper {
    int code;
    Sql sql;
};

// A keeper's statement: the agent (reference kind 1) or entity (2) is the analytic of a posting
// under the number of a reference type that offers elements of its kind.
#define ZDB_OFFERED_IN_POSTING(refkind)                                                                                \
    "SELECT 1 FROM trans_misc tm JOIN misc_items t ON t.msc_type = -1 AND t.msc_no = tm.tm_no "                        \
    "AND t.msc_refkind = " #refkind " WHERE tm.msc_id = ?"

// The code of the first keeper that holds the element; 0 when none does.
inline int keptBy(Connection& conn, std::span<const Keeper> keepers, int id)
{
    for (const Keeper& k : keepers) {
        Statement q = conn.statement(k.sql);
        q.run({id});
        if (q.next())
            return k.code;
    }
    return 0;
}

// The id that the statement finds for the GUID argument (one marker); 0 for none or no GUID.
inline int idByGuid(Connection& conn, Sql sql, const QVariant& value)
{
    const QString guid = guidText(value);
    if (guid.isEmpty())
        return 0;
    Statement q = conn.statement(sql);
    q.run({guid});
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace zdb::args
