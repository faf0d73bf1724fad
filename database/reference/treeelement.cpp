/*
 * Carries out the steps common to the element kinds on whichever table the given Table describes,
 * binding values to its statements and raising its messages. For a new element, the text from
 * guidArg can go through requireGuidFree into insertWithPlace, whose id created then returns and
 * logs. No transaction is opened here, so undoing earlier writes after a throw is left to the
 * caller.
 */
#include "database/reference/treeelement.h"

#include "database/changelog.h"
#include "database/error.h"
#include "database/reference/elementargs.h"

namespace zdb::treeelement {

QString missing(const Table& t, int id)
{
    return QString::fromUtf8(t.missingText).arg(id);
}

QString guidArg(const Call& c, int i, const Table& t)
{
    const QString guid = args::optionalGuid(c, i, QString::fromUtf8(t.noun));
    return guid.isEmpty() ? args::newGuidText() : guid;
}

void requireGuidFree(Connection& conn, const Table& t, const QString& guid)
{
    // Asked before the insert, this gives the kind's own message rather than an engine error from
    // a UNIQUE GUID column.
    Statement q = conn.statement(t.guidTaken);
    q.run({guid});
    if (q.next())
        throw Error(Error::Kind::Refused, QString::fromUtf8(t.guidTakenText));
}

int insertWithPlace(Connection& conn, const Table& t, Sql insert, const QVariantList& values,
                    const elementtree::Ancestors& place)
{
    // The id outlives the inner block, which ends the insert statement before insertMainPlace
    // works on the same connection.
    int id = 0;
    {
        Statement q = conn.statement(insert);
        q.run(values);
        if (!q.next())
            throw Error(Error::Kind::Engine, QString::fromUtf8(t.noIdText));
        id = q.value(0).toInt();
    }
    elementtree::insertMainPlace(conn, t.kind, id, place);
    return id;
}

void created(Call& c, const Table& t, int id)
{
    c.setReturn(id);
    changelog::write(c.conn(), t.kind, id, changelog::Action::Added);
}

void rename(Call& c, const Table& t, int id, const QString& name, void (*afterRow)(Connection&, int))
{
    Statement q = c.conn().statement(t.rename);
    q.run({name, id});
    // Checked before afterRow and the log, so an unknown id reaches neither.
    args::requireOneRow(q, missing(t, id));
    if (afterRow)
        afterRow(c.conn(), id);
    changelog::write(c.conn(), t.kind, id, changelog::Action::Changed);
}

void removeRow(Connection& conn, const Table& t, int id)
{
    {
        Statement q = conn.statement(t.remove);
        q.run({id});
        args::requireOneRow(q, missing(t, id));
    }
    elementtree::removePlaces(conn, t.kind, id);
    changelog::write(conn, t.kind, id, changelog::Action::Deleted);
}

void levelRows(Call& c, Sql level, std::vector<ColumnKind> kinds)
{
    Statement q = c.conn().statement(level);
    q.run(elementtree::levelArgs(c, 0));
    // The result takes over the statement, so rows are fetched as the caller reads them, not here.
    c.addResult(ResultSet(std::move(q), std::move(kinds)));
}

void nestedRows(Call& c, Sql nested, std::vector<ColumnKind> kinds)
{
    Statement q = c.conn().statement(nested);
    q.run(elementtree::nestedArgs(c.argInt(0)));
    c.addResult(ResultSet(std::move(q), std::move(kinds)));
}

void setRows(Call& c, Sql set, std::vector<ColumnKind> kinds)
{
    QVariantList ids;
    for (int i = 0; i < 7; ++i)
        ids << c.argInt(i);
    Statement q = c.conn().statement(set);
    q.run(ids);
    c.addResult(ResultSet(std::move(q), std::move(kinds)));
}

void likeRows(Call& c, Sql like)
{
    const QString pattern = args::likeLiteral(c.argText(0).toLower());
    Statement q = c.conn().statement(like);
    // Wildcards are added after likeLiteral, so they keep their meaning: "Ab" is bound as "ab"
    // first and "%ab%" third.
    q.run({pattern, c.argInt(1), QLatin1Char('%') + pattern + QLatin1Char('%')});
    c.addResult(ResultSet(std::move(q)));
}

} // namespace zdb::treeelement
