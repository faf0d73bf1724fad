/*
 * Runs the statements a kind's Table supplies against the call's connection, taking the ids from
 * the call's arguments.
 */
#include "database/templates/links.h"

#include "database/error.h"

namespace zdb::links {

void load(Call& c, const Table& t)
{
    Statement q = c.conn().statement(t.load);
    // The id is bound twice, once for each side of the pair.
    q.run({c.argInt(0), c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

void add(Call& c, const Table& t)
{
    // Both ids are checked before the insert, so a missing one is named in the error.
    for (int i = 0; i < 2; ++i) {
        Statement q = c.conn().statement(t.exists);
        q.run({c.argInt(i)});
        if (!q.next())
            throw Error(Error::Kind::NotFound,
                        QStringLiteral("The %1 %2 does not exist.").arg(QLatin1String(t.word)).arg(c.argInt(i)));
    }
    c.conn().statement(t.add).run({c.argInt(0), c.argInt(1)});
}

void remove(Call& c, const Table& t)
{
    c.conn().statement(t.remove).run({c.argInt(0), c.argInt(1)});
}

} // namespace zdb::links
