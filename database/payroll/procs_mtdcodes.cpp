// The payroll's method codes: a tree of groups (kind 0) and codes, the dependencies between codes
// and the codes' scripts.

#include "database/payroll/procedures.h"
#include "database/payroll/records.h"
#include "database/reference/elementargs.h"

namespace zdb {

namespace procs_mtdcodes {

constexpr int kGroup = 0;
// The kinds whose amounts make up a worker's totals: accruals add, deductions subtract.
constexpr int kAccrual = 101;
constexpr int kDeduction = 102;

constexpr auto kSelect = sqlJoin("SELECT ", zdbColumns(ZDB_MTDCODE_RECORD).text, " FROM payroll_mtdcodes ");

void addCodeRows(Call& c, Statement&& q)
{
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_MTDCODE_RECORD)));
}

QString missingCode(int id)
{
    return QStringLiteral("The method code %1 does not exist.").arg(id);
}

// (eight path ids) The elements directly below the path's first id (0: the top of the tree):
// groups first, then by name.
void pp_mtdcode_tree(Call& c)
{
    static constexpr auto sql =
        sqlJoin(kSelect.text, "WHERE mc_parent = ? ORDER BY CASE WHEN mc_type = 0 THEN 0 ELSE 1 END, "
                              "zem_fold(mc_name), mc_id");
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0)});
    addCodeRows(c, std::move(q));
}

// (seven ids, 0 for none) The elements of those ids that exist.
void pp_mtdcode_load7(Call& c)
{
    static constexpr auto sql = sqlJoin(kSelect.text, "WHERE mc_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY mc_id");
    Statement q = c.conn().statement(sql.text);
    QVariantList ids;
    for (int i = 0; i < 7; ++i)
        ids << c.argInt(i);
    q.run(ids);
    addCodeRows(c, std::move(q));
}

// () The required codes: those that another code depends on, which every calculation of their
// dependants needs first.
void pp_mtdcode_loadreq(Call& c)
{
    static constexpr auto sql =
        sqlJoin(kSelect.text, "WHERE mc_id IN (SELECT depends_id FROM payroll_mtdcode_depends) ORDER BY mc_id");
    Statement q = c.conn().statement(sql.text);
    q.run({});
    addCodeRows(c, std::move(q));
}

// (id, all levels) The codes the code depends on: directly (0), or through any chain of
// dependencies (1), each once.
void pp_mtdcode_depends(Call& c)
{
    static constexpr auto sql =
        sqlJoin("WITH RECURSIVE chain (id, depth) AS (SELECT depends_id, 1 FROM payroll_mtdcode_depends WHERE mc_id = ? "
                "UNION SELECT d.depends_id, chain.depth + 1 FROM payroll_mtdcode_depends d JOIN chain ON d.mc_id = chain.id "
                "WHERE ? = 1 AND chain.depth < 64) ",
                kSelect.text, "WHERE mc_id IN (SELECT id FROM chain) ORDER BY mc_id");
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0), c.argInt(1) != 0 ? 1 : 0});
    addCodeRows(c, std::move(q));
}

// (group) Every code below the group at any depth (groups themselves are not delivered).
void pp_mtdcode_nested(Call& c)
{
    static constexpr auto sql =
        sqlJoin("WITH RECURSIVE below (id) AS (SELECT mc_id FROM payroll_mtdcodes WHERE mc_parent = ? "
                "UNION SELECT m.mc_id FROM payroll_mtdcodes m JOIN below ON m.mc_parent = below.id) ",
                kSelect.text, "WHERE mc_id IN (SELECT id FROM below) AND mc_type <> 0 ORDER BY mc_id");
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0)});
    addCodeRows(c, std::move(q));
}

// (kind) Every element of the kind.
void pp_mtdcode_loadtype(Call& c)
{
    static constexpr auto sql = sqlJoin(kSelect.text, "WHERE mc_type = ? ORDER BY mc_id");
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0)});
    addCodeRows(c, std::move(q));
}

// () Every code's id, code and short text, for the payroll's look-up of codes by their code.
void pp_mtdcode_hash(Call& c)
{
    Statement q =
        c.conn().statement("SELECT mc_id, mc_code, mc_text4 FROM payroll_mtdcodes WHERE mc_type <> 0 ORDER BY mc_id");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (kind) The dependencies of the codes of the kind: (code, the code it depends on).
void pp_mtdcode_dependstype(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT d.mc_id, d.depends_id FROM payroll_mtdcode_depends d JOIN payroll_mtdcodes m ON m.mc_id = d.mc_id "
        "WHERE m.mc_type = ? ORDER BY d.mc_id, d.depends_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// () The codes that carry a script: (id, script, name, last text).
void pp_mtdcode_globals(Call& c)
{
    Statement q = c.conn().statement("SELECT mc_id, mc_script, mc_name, mc_text5 FROM payroll_mtdcodes "
                                     "WHERE mc_script IS NOT NULL AND mc_script <> '' ORDER BY mc_id");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

void requireCode(Connection& conn, int id)
{
    args::requireExisting(conn, ZDB_ROW_SHARED("SELECT 1 FROM payroll_mtdcodes WHERE mc_id = ?"), id, missingCode(id));
}

// (code, the code it depends on) Adds the dependency; one that exists already stays as it is.
void pp_mtdcode_dependadd(Call& c)
{
    const int code = c.argInt(0), depends = c.argInt(1);
    if (code == depends)
        throw Error(Error::Kind::BadInput, QStringLiteral("A method code cannot depend on itself."));
    requireCode(c.conn(), code);
    requireCode(c.conn(), depends);
    Statement q = c.conn().statement("INSERT INTO payroll_mtdcode_depends (mc_id, depends_id) VALUES (?, ?) "
                                     "ON CONFLICT DO NOTHING");
    q.run({code, depends});
}

// (code, the code it depends on) Removes the dependency, if there is one.
void pp_mtdcode_dependdelete(Call& c)
{
    Statement q = c.conn().statement("DELETE FROM payroll_mtdcode_depends WHERE mc_id = ? AND depends_id = ?");
    q.run({c.argInt(0), c.argInt(1)});
}

// What keeps a code or group: 1 elements below it, 2 codes that depend on it, 3 a worker's
// list, 4 payroll journal lines.
const args::Keeper kKeepers[] = {
    {1, "SELECT 1 FROM payroll_mtdcodes WHERE mc_parent = ?"},
    {2, "SELECT 1 FROM payroll_mtdcode_depends WHERE depends_id = ?"},
    {3, "SELECT 1 FROM payroll_codelists WHERE mc_id = ?"},
    {4, "SELECT 1 FROM payroll_journal WHERE pj_code = ? OR pj_code2 = ?"},
};

int keeperOf(Connection& conn, int id)
{
    for (const args::Keeper& k : kKeepers) {
        Statement q = conn.statement(k.sql);
        if (k.code == 4)
            q.run({id, id});
        else
            q.run({id});
        if (q.next())
            return k.code;
    }
    return 0;
}

// (id) Returns 0 when the element may be deleted, else what keeps it (kKeepers).
void pp_mtdcode_candelete(Call& c)
{
    c.setReturn(keeperOf(c.conn(), c.argInt(0)));
}

// (id) Deletes the element with its dependencies; refused while something keeps it.
void pp_mtdcode_delete(Call& c)
{
    const int id = c.argInt(0);
    if (!args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM payroll_mtdcodes WHERE mc_id = ?"), id))
        throw Error(Error::Kind::NotFound, missingCode(id));
    if (keeperOf(c.conn(), id) != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("The method code is in use and cannot be deleted."));
    Statement d = c.conn().statement("DELETE FROM payroll_mtdcode_depends WHERE mc_id = ?");
    d.run({id});
    Statement q = c.conn().statement("DELETE FROM payroll_mtdcodes WHERE mc_id = ?");
    q.run({id});
}

// (id) One row: the element's parent (0 at the top). No row for an unknown id.
void pp_mtdcode_getparent(Call& c)
{
    Statement q = c.conn().statement("SELECT mc_parent FROM payroll_mtdcodes WHERE mc_id = ?");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (kind, sign) One row, (kind, id), of the default code of a special kind: the first code of
// that kind made. The sign (1 a deduction, 2 an accrual) is the caller's reading of the kind and
// changes nothing here. No row when the book has no code of the kind.
void pp_mtdcode_getdefaultspecial(Call& c)
{
    Statement q =
        c.conn().statement("SELECT mc_type, mc_id FROM payroll_mtdcodes WHERE mc_type = ? ORDER BY mc_id LIMIT 1");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// () The ids of the special codes, the accruals and deductions.
void pp_mtdcode_specials(Call& c)
{
    Statement q = c.conn().statement("SELECT mc_id FROM payroll_mtdcodes WHERE mc_type IN (?, ?) ORDER BY mc_id");
    q.run({kAccrual, kDeduction});
    c.addResult(ResultSet(std::move(q)));
}

// (name, kind, code, parent group, GUID) Returns the new element's id. The parent is 0 (the top)
// or a group; a GUID given must be new.
void pp_mtdcode_createnew(Call& c)
{
    const QString name = args::requiredText(c, 0, QStringLiteral("A method code needs a name."));
    const int type = c.argInt(1), parent = c.argInt(3);
    if (parent != 0) {
        Statement g = c.conn().statement("SELECT mc_type FROM payroll_mtdcodes WHERE mc_id = ?");
        g.run({parent});
        if (!g.next() || g.value(0).toInt() != kGroup)
            throw Error(Error::Kind::NotFound,
                        QStringLiteral("The group %1 of the new method code does not exist.").arg(parent));
    }
    QString guid = args::optionalGuid(c, 4, QStringLiteral("method code"));
    if (guid.isEmpty())
        guid = args::newGuidText();
    else if (args::idByGuid(c.conn(), "SELECT mc_id FROM payroll_mtdcodes WHERE mc_guid = ?", guid) != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("A method code with this GUID exists already."));
    Statement q = c.conn().statement("INSERT INTO payroll_mtdcodes (mc_parent, mc_type, mc_name, mc_code, mc_guid) "
                                     "VALUES (?, ?, ?, ?, ?) RETURNING mc_id");
    q.run({parent, type, name, args::textArg(c, 2), guid});
    if (!q.next())
        throw Error(Error::Kind::Engine, QStringLiteral("The new method code got no id."));
    c.setReturn(q.value(0).toInt());
}

// (id) The element's row.
void pp_mtdcode_load(Call& c)
{
    static constexpr auto sql = sqlJoin(kSelect.text, "WHERE mc_id = ?");
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0)});
    addCodeRows(c, std::move(q));
}

// (id, name, code, tag, memo, long3, sum1, long4, text1, text2, text3, long5, sum2, text5) Saves
// the element's card; the name must not be blank.
void pp_mtdcode_save(Call& c)
{
    const QString name = args::requiredText(c, 1, QStringLiteral("A method code needs a name."));
    args::changeOne(c,
                    "UPDATE payroll_mtdcodes SET mc_name = ?, mc_code = ?, mc_tag = ?, mc_memo = ?, mc_long3 = ?, "
                    "mc_sum1 = ?, mc_long4 = ?, mc_text1 = ?, mc_text2 = ?, mc_text3 = ?, mc_long5 = ?, mc_sum2 = ?, "
                    "mc_text5 = ? WHERE mc_id = ?",
                    {name, args::textArg(c, 2), c.arg(3), c.arg(4), c.arg(5),
                     args::moneyValue(c, 6, QStringLiteral("The first amount")), c.arg(7), c.arg(8), c.arg(9),
                     c.arg(10), c.arg(11), args::moneyValue(c, 12, QStringLiteral("The second amount")), c.arg(13)},
                    missingCode);
}

const Procedure kMtdCodeProcedures[] = {
    {"pp_mtdcode_tree", pp_mtdcode_tree, "iiiiiiii", Access::Reads, kAnyone},
    {"pp_mtdcode_load7", pp_mtdcode_load7, "iiiiiii", Access::Reads, kAnyone},
    {"pp_mtdcode_loadreq", pp_mtdcode_loadreq, "", Access::Reads, kAnyone},
    {"pp_mtdcode_depends", pp_mtdcode_depends, "ii", Access::Reads, kAnyone},
    {"pp_mtdcode_nested", pp_mtdcode_nested, "i", Access::Reads, kAnyone},
    {"pp_mtdcode_loadtype", pp_mtdcode_loadtype, "i", Access::Reads, kAnyone},
    {"pp_mtdcode_hash", pp_mtdcode_hash, "", Access::Reads, kAnyone},
    {"pp_mtdcode_dependstype", pp_mtdcode_dependstype, "i", Access::Reads, kAnyone},
    {"pp_mtdcode_globals", pp_mtdcode_globals, "", Access::Reads, kAnyone},
    {"pp_mtdcode_dependadd", pp_mtdcode_dependadd, "ii", element(acl::kMethodCode, 0, acl::kEdit)},
    {"pp_mtdcode_dependdelete", pp_mtdcode_dependdelete, "ii", element(acl::kMethodCode, 0, acl::kEdit)},
    {"pp_mtdcode_candelete", pp_mtdcode_candelete, "i", Access::Reads, kAnyone},
    {"pp_mtdcode_delete", pp_mtdcode_delete, "i", element(acl::kMethodCode, 0, acl::kEdit)},
    {"pp_mtdcode_getparent", pp_mtdcode_getparent, "i", Access::Reads, kAnyone},
    {"pp_mtdcode_getdefaultspecial", pp_mtdcode_getdefaultspecial, "ii", Access::Reads, kAnyone},
    {"pp_mtdcode_specials", pp_mtdcode_specials, "", Access::Reads, kAnyone},
    {"pp_mtdcode_createnew", pp_mtdcode_createnew, "titig", element(acl::kMethodCode, -1, acl::kEdit)},
    {"pp_mtdcode_load", pp_mtdcode_load, "i", Access::Reads, kAnyone},
    {"pp_mtdcode_save", pp_mtdcode_save, "ittttimitttimt", element(acl::kMethodCode, 0, acl::kEdit)},
};

} // namespace procs_mtdcodes

std::span<const Procedure> payrollMtdCodeProcedures()
{
    return procs_mtdcodes::kMtdCodeProcedures;
}

} // namespace zdb
