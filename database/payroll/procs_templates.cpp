// Payroll templates: a tree of groups and templates, each with the method codes it applies.

#include "database/payroll/procedures.h"
#include "database/payroll/records.h"

#include "database/error.h"
#include "database/reference/elementargs.h"

namespace zdb {

namespace procs_templates {

constexpr auto kSelect = sqlJoin("SELECT ", zdbColumns(ZDB_PTEMPLATE_RECORD).text, " FROM payroll_templates ");

QString missingTemplate(int id)
{
    return QStringLiteral("The payroll template %1 does not exist.").arg(id);
}

// (eight path ids) The templates directly below the path's first id (0: the top): groups first,
// then by name.
void pp_ptempl_tree(Call& c)
{
    static constexpr auto sql =
        sqlJoin(kSelect.text,
                "WHERE pt_parent = ? ORDER BY CASE WHEN pt_type = 0 THEN 0 ELSE 1 END, zem_fold(pt_name), pt_id");
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PTEMPLATE_RECORD)));
}

// (id) The template's row.
void pp_ptempl_load(Call& c)
{
    static constexpr auto sql = sqlJoin(kSelect.text, "WHERE pt_id = ?");
    Statement q = c.conn().statement(sql.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_PTEMPLATE_RECORD)));
}

// (id, name, tag, memo, short, date a, date b, text, long b) Saves the template's card; id 0 adds
// a template at the top. The name must not be blank.
void pp_ptempl_save(Call& c)
{
    const QString name = args::requiredText(c, 1, QStringLiteral("A payroll template needs a name."));
    const int id = c.argInt(0);
    args::insertOrUpdate(c.conn(), id,
                         "INSERT INTO payroll_templates (pt_name, pt_tag, pt_memo, pt_short, pt_datea, pt_dateb, "
                         "pt_texta, pt_longb, pt_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1) RETURNING pt_id",
                         "UPDATE payroll_templates SET pt_name = ?, pt_tag = ?, pt_memo = ?, pt_short = ?, "
                         "pt_datea = ?, pt_dateb = ?, pt_texta = ?, pt_longb = ? WHERE pt_id = ?",
                         {name, c.arg(2), c.arg(3), c.arg(4), args::dateArg(c, 5, QStringLiteral("The first date")),
                          args::dateArg(c, 6, QStringLiteral("The second date")), c.arg(7), c.arg(8)},
                         missingTemplate(id));
}

// (id) Deletes the template with its list of methods; a group that holds templates is kept.
void pp_ptempl_delete(Call& c)
{
    const int id = c.argInt(0);
    Statement below = c.conn().statement("SELECT 1 FROM payroll_templates WHERE pt_parent = ?");
    below.run({id});
    if (below.next())
        throw Error(Error::Kind::Refused, QStringLiteral("The group of payroll templates is not empty."));
    Statement m = c.conn().statement("DELETE FROM payroll_template_methods WHERE pt_id = ?");
    m.run({id});
    Statement q = c.conn().statement("DELETE FROM payroll_templates WHERE pt_id = ?");
    q.run({id});
    args::requireOneRow(q, missingTemplate(id));
}

// (template, method code) Adds the code to the template's list; one listed already stays.
void pp_ptempl_methods_add(Call& c)
{
    const int id = c.argInt(0), code = c.argInt(1);
    args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM payroll_templates WHERE pt_id = ?"), id,
                          missingTemplate(id));
    args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM payroll_mtdcodes WHERE mc_id = ?"), code,
                          QStringLiteral("The method code %1 does not exist.").arg(code));
    Statement q = c.conn().statement("INSERT INTO payroll_template_methods (pt_id, mc_id) VALUES (?, ?) "
                                     "ON CONFLICT DO NOTHING");
    q.run({id, code});
}

// (template, method code) Removes the code from the template's list.
void pp_ptempl_methods_delete(Call& c)
{
    Statement q = c.conn().statement("DELETE FROM payroll_template_methods WHERE pt_id = ? AND mc_id = ?");
    q.run({c.argInt(0), c.argInt(1)});
}

// (template) The template's list: (template, method code), by code.
void pp_ptempl_methods(Call& c)
{
    Statement q = c.conn().statement("SELECT pt_id, mc_id FROM payroll_template_methods WHERE pt_id = ? ORDER BY mc_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

const Procedure kTemplateProcedures[] = {
    {"pp_ptempl_tree", pp_ptempl_tree, "iiiiiiii", Access::Reads, kAnyone},
    {"pp_ptempl_load", pp_ptempl_load, "i", Access::Reads, kAnyone},
    {"pp_ptempl_save", pp_ptempl_save, "itttiddti", kAnyWriter},
    {"pp_ptempl_delete", pp_ptempl_delete, "i", kAnyWriter},
    {"pp_ptempl_methods_add", pp_ptempl_methods_add, "ii", kAnyWriter},
    {"pp_ptempl_methods_delete", pp_ptempl_methods_delete, "ii", kAnyWriter},
    {"pp_ptempl_methods", pp_ptempl_methods, "i", Access::Reads, kAnyone},
};

} // namespace procs_templates

std::span<const Procedure> payrollTemplateProcedures()
{
    return procs_templates::kTemplateProcedures;
}

} // namespace zdb
