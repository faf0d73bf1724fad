// The element finder: the elements of one kind whose texts meet up to three conditions. Each kind
// has one statement of its own, written here in full: the searched column is picked inside the
// statement by its bound index among the kind's searchable columns, and the comparison travels
// as a bound LIKE pattern, so that nothing a user types ever becomes SQL text.
//
// Rows: id, type, extra number, nine texts (the kind's display columns, '' for the positions it
// does not have), then the element's path in its tree (eight ids, itself first, 0 past the top)
// for the client's access-list filter; in the order of the ids, so that a search that stops early
// reads no more rows than it needs (no sort of every match first). A condition compares without
// regard to case: 0 contains, 1 equals, 2 begins with; the value's characters are taken literally.

#include "database/templates/procedures.h"

#include "database/access/userrights.h"
#include "database/error.h"
#include "database/reference/elementargs.h"

namespace zdb {

namespace procs_finder {

#define ZDB_FIND_PATH(id)                                                                                              \
    id ", COALESCE(t.a1, 0), COALESCE(t.a2, 0), COALESCE(t.a3, 0), COALESCE(t.a4, 0), "                                \
       "COALESCE(t.a5, 0), COALESCE(t.a6, 0), COALESCE(t.a7, 0)"
// One condition: (column index or -1 for none, the same index, pattern).
#define ZDB_FIND_COND(cases)                                                                                           \
    " AND (CAST(? AS INTEGER) < 0 OR zem_fold(CASE CAST(? AS INTEGER) " cases " END) LIKE ? ESCAPE '\\')"
#define ZDB_FIND(select, id, table, kind, number, cases)                                                               \
    "SELECT " select ", " ZDB_FIND_PATH(id) " FROM " table " e LEFT JOIN tree_items t ON t.elem_type = " kind          \
                                            " AND t.elem_id = " id " AND t.shortcut = 0 WHERE " number                 \
                                            ZDB_FIND_COND(cases) ZDB_FIND_COND(cases)                                  \
                                                ZDB_FIND_COND(cases) " ORDER BY " id
#define ZDB_FIND_ANY "1 = 1"

struct FindKind {
    Sql sql;
    int columns; // searchable columns (indexes 0 .. columns - 1)
    bool byNumber; // the statement starts with (number, number): misc analytics of one type
};

// By element kind 0 to 7.
const FindKind kKinds[] = {
    {ZDB_FIND("e.fld_id, 0, e.fld_template, e.fld_name, e.fld_tag, e.fld_memo, '', '', '', '', '', ''", "e.fld_id",
              "folders", "0", ZDB_FIND_ANY, "WHEN 0 THEN e.fld_name WHEN 1 THEN e.fld_tag WHEN 2 THEN e.fld_memo"),
     3, false},
    {ZDB_FIND("e.acc_id, e.acc_type, e.acc_s_type, e.acc_name, e.acc_code, e.acc_tag, e.acc_memo, '', '', '', '', ''",
              "e.acc_id", "accounts", "1", ZDB_FIND_ANY,
              "WHEN 0 THEN e.acc_name WHEN 1 THEN e.acc_code WHEN 2 THEN e.acc_tag WHEN 3 THEN e.acc_memo"),
     4, false},
    {ZDB_FIND("e.ag_id, e.ag_type, 0, e.ag_name, e.ag_tag, e.ag_memo, e.ag_code, e.ag_vatno, e.ag_tabno, "
              "e.ag_passport, e.ag_phone, e.ag_address",
              "e.ag_id", "agents", "2", ZDB_FIND_ANY,
              "WHEN 0 THEN e.ag_name WHEN 1 THEN e.ag_tag WHEN 2 THEN e.ag_memo WHEN 3 THEN e.ag_code "
              "WHEN 4 THEN e.ag_vatno WHEN 5 THEN e.ag_tabno WHEN 6 THEN e.ag_passport WHEN 7 THEN e.ag_phone "
              "WHEN 8 THEN e.ag_address"),
     9, false},
    {ZDB_FIND("e.ent_id, e.ent_type, 0, e.ent_name, e.ent_tag, e.ent_cat, e.ent_nom, e.ent_art, e.ent_bar, "
              "e.ent_memo, '', ''",
              "e.ent_id", "entities", "3", ZDB_FIND_ANY,
              "WHEN 0 THEN e.ent_name WHEN 1 THEN e.ent_tag WHEN 2 THEN e.ent_cat WHEN 3 THEN e.ent_nom "
              "WHEN 4 THEN e.ent_art WHEN 5 THEN e.ent_bar WHEN 6 THEN e.ent_memo"),
     7, false},
    {ZDB_FIND("e.msc_id, e.msc_type, e.msc_no, e.msc_name, e.msc_tag, e.msc_memo, e.msc_str1, e.msc_str2, "
              "e.msc_str3, '', '', ''",
              "e.msc_id", "misc_items", "4", "(CAST(? AS INTEGER) = 0 OR e.msc_no = ?)",
              "WHEN 0 THEN e.msc_name WHEN 1 THEN e.msc_tag WHEN 2 THEN e.msc_memo WHEN 3 THEN e.msc_str1 "
              "WHEN 4 THEN e.msc_str2 WHEN 5 THEN e.msc_str3"),
     6, true},
    {ZDB_FIND("e.bnd_id, e.bnd_type, 0, e.bnd_name, e.bnd_tag, e.bnd_memo, '', '', '', '', '', ''", "e.bnd_id",
              "binders", "5", ZDB_FIND_ANY, "WHEN 0 THEN e.bnd_name WHEN 1 THEN e.bnd_tag WHEN 2 THEN e.bnd_memo"),
     3, false},
    {ZDB_FIND("e.tml_id, e.tml_type, 0, e.tml_name, e.tml_tag, e.tml_memo, '', '', '', '', '', ''", "e.tml_id",
              "templates", "6", ZDB_FIND_ANY, "WHEN 0 THEN e.tml_name WHEN 1 THEN e.tml_tag WHEN 2 THEN e.tml_memo"),
     3, false},
    {ZDB_FIND("e.mtd_id, e.mtd_type, e.mtd_mode, e.mtd_code, e.mtd_name, e.mtd_tag, e.mtd_memo, '', '', '', '', ''",
              "e.mtd_id", "mtd_codes", "7", ZDB_FIND_ANY,
              "WHEN 0 THEN e.mtd_code WHEN 1 THEN e.mtd_name WHEN 2 THEN e.mtd_tag WHEN 3 THEN e.mtd_memo"),
     4, false},
};

// The LIKE pattern of a condition: the value's characters literally, folded, with the
// comparison's wildcards around them.
QString patternOf(int comparison, const QString& value)
{
    const QString literal = args::likeLiteral(value.toLower());
    switch (comparison) {
    case 0: return QLatin1Char('%') + literal + QLatin1Char('%');
    case 1: return literal;
    default: return literal + QLatin1Char('%');
    }
}

// (kind, analytic number, then three times: column index, comparison, value). A condition without
// a value takes no part; one with a value must name a column of the kind and a comparison 0 to 2.
void bp_element_find(Call& c)
{
    const int kind = c.argInt(0);
    if (kind < 0 || kind >= int(std::size(kKinds)))
        throw Error(Error::Kind::BadInput, QStringLiteral("The finder does not search elements of kind %1.").arg(kind));
    const FindKind& k = kKinds[kind];
    QVariantList values;
    if (k.byNumber)
        values << c.argInt(1) << c.argInt(1);
    for (int i = 0; i < 3; ++i) {
        const int column = c.argInt(2 + 3 * i), comparison = c.argInt(3 + 3 * i);
        const QString value = c.argText(4 + 3 * i);
        if (value.isEmpty()) {
            values << -1 << -1 << QString();
            continue;
        }
        if (column < 0 || column >= k.columns)
            throw Error(Error::Kind::BadInput,
                        QStringLiteral("Search condition %1 names no field of this kind of element.").arg(i + 1));
        if (comparison < 0 || comparison > 2)
            throw Error(Error::Kind::BadInput, QStringLiteral("Search condition %1 has no valid comparison.").arg(i + 1));
        values << column << column << patternOf(comparison, value);
    }
    Statement q = c.conn().statement(k.sql);
    q.run(values);
    // What the user's access lists hide is not found: neither its name nor its id leaves the book.
    ListViewer viewer(c.conn());
    c.addResult(viewer.visibleElements(std::move(q), kind));
}

const Procedure kProcedures[] = {
    {"bp_element_find", bp_element_find, "iiiitiitiit", Access::Reads, kAnyone},
};

} // namespace procs_finder

std::span<const Procedure> finderProcedures()
{
    return procs_finder::kProcedures;
}

} // namespace zdb
