// Report definitions: the reports users attach to elements of the trees. A definition belongs to
// one element (rep_x the report element code of the kind, rep_kind_id the element) or, with 100
// added to the code, to every element of the kind. What a definition's type and its texts and
// numbers mean is the client's; the book keeps them as they come.

#include "database/reports/procedures.h"
#include "database/reports/records.h"

#include "database/reference/elementargs.h"
#include "database/rowversion.h"

namespace zdb {

namespace {

constexpr int kForEvery = 100; // added to the code of a definition offered for every element

QString missing(int id)
{
    return QStringLiteral("The report %1 does not exist.").arg(id);
}

// (code, element id). Rows: the element's own definitions and those of every element of its
// kind, by name.
void bp_report_load(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", zdbColumns(ZDB_REPORT_ROW_RECORD).text,
                                          " FROM report_defs r WHERE (r.rep_x = ? AND r.rep_kind_id = ?) OR r.rep_x = ? "
                                          "ORDER BY zem_fold(r.rep_name), r.rep_id");
    const int code = c.argInt(0);
    Statement q = c.conn().statement(kLoad.text);
    q.run({code, c.argInt(1), code + kForEvery});
    c.addResult(ResultSet(std::move(q)));
}

// (code, favorites folder id). Rows: the definitions the folder refers to, by name. The code is
// not used: a favorites folder of reports may hold reports of any kind.
void bp_repfav_load(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", zdbColumns(ZDB_REPORT_ROW_RECORD).text,
                                          " FROM favorite_items f JOIN report_defs r ON r.rep_id = f.elem_id "
                                          "JOIN favorites v ON v.fav_id = f.fav_id AND v.fav_kind = 1 "
                                          "WHERE f.fav_id = ? ORDER BY zem_fold(r.rep_name), r.rep_id");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(1)});
    c.addResult(ResultSet(std::move(q)));
}

// The versions of the definitions (database/rowversion.h).
constexpr VersionedRows kReportRows{
    "report_defs", "SELECT rep_version FROM report_defs WHERE rep_id = ?",
    "UPDATE report_defs SET rep_version = rep_version + 1 WHERE rep_id = ? RETURNING rep_version",
    "The report definition"};

// (id). One row: the whole definition.
void bp_report_get(Call& c)
{
    noteLoadedVersion(c.conn(), kReportRows, c.argInt(0));
    static constexpr auto kGet =
        sqlJoin("SELECT ", zdbColumns(ZDB_REPORT_CARD_RECORD).text, " FROM report_defs WHERE rep_id = ?");
    Statement q = c.conn().statement(kGet.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (id, name, memo, type, code, element id, path, texts 1-5, numbers 1-5) -> the id. Id 0 makes a
// new definition; any other id must name one. A NULL name is kept as an empty one.
void bp_report_update(Call& c)
{
    QVariantList values;
    values << args::textArg(c, 1).trimmed().left(255);
    for (int i = 2; i <= 16; ++i)
        values << c.arg(i);
    const int id = c.argInt(0);
    if (id == 0) {
        Statement q = c.conn().statement(
            "INSERT INTO report_defs (rep_name, rep_memo, rep_type, rep_x, rep_kind_id, rep_path, rep_str1, "
            "rep_str2, rep_str3, rep_str4, rep_str5, rep_long1, rep_long2, rep_long3, rep_long4, rep_long5) "
            "VALUES (?, ?, COALESCE(?, 0), ?, COALESCE(?, 0), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING rep_id");
        q.run(values);
        if (!q.next())
            throw Error(Error::Kind::Engine, QStringLiteral("The new report got no id."));
        c.setReturn(q.value(0).toInt());
        return;
    }
    values << id;
    Statement q = c.conn().statement(
        "UPDATE report_defs SET rep_name = ?, rep_memo = ?, rep_type = COALESCE(?, 0), rep_x = ?, "
        "rep_kind_id = COALESCE(?, 0), rep_path = ?, rep_str1 = ?, rep_str2 = ?, rep_str3 = ?, rep_str4 = ?, "
        "rep_str5 = ?, rep_long1 = ?, rep_long2 = ?, rep_long3 = ?, rep_long4 = ?, rep_long5 = ? WHERE rep_id = ?");
    q.run(values);
    args::requireOneRow(q, missing(id));
    saveRowVersion(c.conn(), kReportRows, id);
    c.setReturn(id);
}

// (id).
void bp_report_delete(Call& c)
{
    args::changeOne(c, "DELETE FROM report_defs WHERE rep_id = ?", {}, missing);
}

// (id, element id): the definition goes to another element of its kind.
void bp_report_move(Call& c)
{
    args::changeOne(c, "UPDATE report_defs SET rep_kind_id = ? WHERE rep_id = ?", {c.argInt(1)}, missing);
}

// (id, name).
void bp_report_rename(Call& c)
{
    args::changeOne(c, "UPDATE report_defs SET rep_name = ? WHERE rep_id = ?", {c.argText(1).trimmed().left(255)},
                    missing);
    moveRowVersion(c.conn(), kReportRows, c.argInt(0));
}

// (id, element id): a copy of the definition, all of it, for another element of its kind.
void bp_report_copy(Call& c)
{
    args::changeOne(c,
                    "INSERT INTO report_defs (rep_name, rep_memo, rep_type, rep_x, rep_kind_id, rep_path, rep_str1, "
                    "rep_str2, rep_str3, rep_str4, rep_str5, rep_long1, rep_long2, rep_long3, rep_long4, rep_long5) "
                    "SELECT rep_name, rep_memo, rep_type, rep_x, ?, rep_path, rep_str1, rep_str2, rep_str3, rep_str4, "
                    "rep_str5, rep_long1, rep_long2, rep_long3, rep_long4, rep_long5 FROM report_defs WHERE rep_id = ?",
                    {c.argInt(1)}, missing);
}

// (id): the definition is offered for every element of its kind; one that is already stays.
void bp_report_mult(Call& c)
{
    const int id = c.argInt(0);
    Statement exists = c.conn().statement("SELECT 1 FROM report_defs WHERE rep_id = ?");
    exists.run({id});
    if (!exists.next())
        throw Error(Error::Kind::NotFound, missing(id));
    c.conn().statement("UPDATE report_defs SET rep_x = rep_x + 100 WHERE rep_id = ? AND rep_x < 100").run({id});
}

const Procedure kProcedures[] = {
    {"bp_report_load", bp_report_load, "ii", Access::Reads, kAnyone},
    {"bp_repfav_load", bp_repfav_load, "ii", Access::Reads, kAnyone},
    {"bp_report_get", bp_report_get, "i", Access::Reads, kAnyone},
    {"bp_report_update", bp_report_update, "ittiiittttttiiiii", kAnyWriter},
    {"bp_report_delete", bp_report_delete, "i", kAnyWriter},
    {"bp_report_move", bp_report_move, "ii", kAnyWriter},
    {"bp_report_rename", bp_report_rename, "it", kAnyWriter},
    {"bp_report_copy", bp_report_copy, "ii", kAnyWriter},
    {"bp_report_mult", bp_report_mult, "i", kAnyWriter},
};

} // namespace

std::span<const Procedure> reportDefinitionProcedures()
{
    return kProcedures;
}

} // namespace zdb
