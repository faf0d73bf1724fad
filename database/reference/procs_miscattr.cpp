// The attribute sets of the misc analytic types, kept under the type's number: which of the twelve
// attributes the type's items use, their captions, what each long attribute refers to, and the
// flags (bit 0: the type is hidden; the other bits are kept as the client sends them).
//
// A set exists once it was saved or the type's hidden flag was set; a type without one has none
// to load. The number must be that of an existing analytic type.

#include "database/reference/procs_misc.h"

#include "database/error.h"
#include "database/reference/records.h"

namespace zdb {

namespace procs_miscattr {

constexpr qint64 kHidden = 1;

// "column = excluded.column, " for each column of a record: the update of an upsert.
#define ZDB_EXCLUDED_(column, ...) #column " = excluded." #column ", "

void requireType(Connection& conn, int number)
{
    Statement q = conn.statement("SELECT 1 FROM misc_items WHERE msc_no = ? AND msc_type = -1");
    q.run({number});
    if (!q.next())
        throw Error(Error::Kind::NotFound, QStringLiteral("There is no analytic type number %1.").arg(number));
}

qint64 flagsOf(Connection& conn, int number)
{
    Statement q = conn.statement("SELECT flags FROM misc_attrs WHERE msc_no = ?");
    q.run({number});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Sets or clears the hidden bit of the type's set, making the set when there is none.
void setHidden(Connection& conn, int number, bool hide)
{
    const qint64 flags = hide ? (flagsOf(conn, number) | kHidden) : (flagsOf(conn, number) & ~kHidden);
    conn.statement("INSERT INTO misc_attrs (msc_no, flags) VALUES (?, ?) "
                   "ON CONFLICT (msc_no) DO UPDATE SET flags = excluded.flags")
        .run({number, flags});
}

// (number). Row: used mask, the captions of attributes 0-5, the reference kinds of the three long
// attributes, the captions of attributes 6-11, flags; no row when the number has no set.
void bp_mscattr_load(Call& c)
{
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_MISC_ATTR_RECORD).text, ", flags FROM misc_attrs WHERE msc_no = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (number, used mask, captions 0-5, reference kinds 1-3, captions 6-11, extra long, flags):
// writes the whole set (NULL flags: none, kept as NULL). The extra long is accepted and not kept: nothing
// reads it back.
void bp_mscattr_save(Call& c)
{
    zdbCutSavedTexts(c, ZDB_MISC_ATTR_RECORD);
    const int number = c.argInt(0);
    requireType(c.conn(), number);
    QVariantList values{number, c.arg(1)};
    for (int i = 2; i <= 16; ++i)
        values << c.arg(i);
    values << (c.isNull(18) ? QVariant() : QVariant(c.arg(18).toLongLong()));
    // The record's columns in the order of the arguments 2 to 17 (each column's save argument is
    // its place in the list plus one).
    static constexpr auto kSave =
        sqlJoin("INSERT INTO misc_attrs (msc_no, ", zdbColumns(ZDB_MISC_ATTR_RECORD).text,
                ", flags) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (msc_no) DO UPDATE SET ",
                ZDB_MISC_ATTR_RECORD(ZDB_EXCLUDED_), "flags = excluded.flags");
    c.conn().statement(kSave.text).run(values);
}

// (number, 1 hide or 0 show).
void bp_misc_hide(Call& c)
{
    const int number = c.argInt(0);
    requireType(c.conn(), number);
    setHidden(c.conn(), number, c.argInt(1) != 0);
}

// (number) -> the flags of the type's set (bit 0 hidden); 0 when it has none or they are NULL.
void bp_misc_ishidden(Call& c)
{
    c.setReturn(int(flagsOf(c.conn(), c.argInt(0))));
}

// (id of an analytic type, 1 visible or 0 hidden): the hidden flag of the type by its element id.
void bp_misc_setvisible(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("SELECT msc_no FROM misc_items WHERE msc_id = ? AND msc_type = -1");
    q.run({id});
    if (!q.next())
        throw Error(Error::Kind::NotFound, QStringLiteral("The misc element %1 is not an analytic type.").arg(id));
    const int number = q.value(0).toInt();
    setHidden(c.conn(), number, c.argInt(1) == 0);
}

// Rows: every analytic type with its attribute flags: id, number, name, flags (0 without a set),
// by number.
void bp_misc_loadattr(Call& c)
{
    Statement q =
        c.conn().statement("SELECT m.msc_id, m.msc_no, m.msc_name, COALESCE(a.flags, 0) FROM misc_items m "
                           "LEFT JOIN misc_attrs a ON a.msc_no = m.msc_no WHERE m.msc_type = -1 ORDER BY m.msc_no");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

const Procedure kProcedures[] = {
    {"bp_mscattr_load", bp_mscattr_load, "i", Access::Reads, kAnyone},
    {"bp_mscattr_save", bp_mscattr_save, "ivvvvvvvvvvvvvvvvvv", element(acl::kMisc, -1, acl::kEdit)},
    {"bp_misc_hide", bp_misc_hide, "ii", element(acl::kMisc, -1, acl::kEdit)},
    {"bp_misc_ishidden", bp_misc_ishidden, "i", Access::Reads, kAnyone},
    {"bp_misc_setvisible", bp_misc_setvisible, "ii", element(acl::kMisc, -1, acl::kEdit)},
    {"bp_misc_loadattr", bp_misc_loadattr, "", Access::Reads, kAnyone},
};

} // namespace procs_miscattr

std::span<const Procedure> miscAttributeProcedures()
{
    return procs_miscattr::kProcedures;
}

} // namespace zdb
