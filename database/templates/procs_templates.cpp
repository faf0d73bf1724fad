// Operation templates: a tree of their own (element kind 6 of tree_items). Groups (type 0) hold
// templates and further groups; a template (types 1, 2, 3) holds nothing. A template keeps its
// script text whole, may be bound to a project item of the forms registry and linked to other
// templates.
//
// The tree, form and search queries answer the same rows whoever asks: the administrator flag and
// the user name a client sends are not trusted and not read. What the user may see is decided by
// the client's access-list filter, for which the form and search rows carry the template's path;
// the nested templates, which scripts list, leave out what the user's access list hides.
// The design-mode flag and the sort mode are passed on by the client and do not change the rows:
// groups come first, then by name.

#include "database/access/userrights.h"
#include "database/changelog.h"
#include "database/templates/links.h"
#include "database/templates/procedures.h"
#include "database/templates/records.h"

#include "database/placerules.h"
#include "database/reference/elementargs.h"
#include "database/reference/elementtree.h"
#include "database/rowversion.h"

#include <vector>

namespace zdb {

namespace {

constexpr int kTemplate = 6;
constexpr int kGroup = 0;
constexpr int kMaxType = 3;

using elementtree::Ancestors;

// The path columns of the template's main place: the template, then its ancestors (eight ids, 0
// past the top); `t` is the LEFT JOINed main place.
#define ZDB_TML_PATH                                                                                                   \
    "m.tml_id, COALESCE(t.a1, 0), COALESCE(t.a2, 0), COALESCE(t.a3, 0), COALESCE(t.a4, 0), "                           \
    "COALESCE(t.a5, 0), COALESCE(t.a6, 0), COALESCE(t.a7, 0)"
#define ZDB_TML_MAIN_PLACE " LEFT JOIN tree_items t ON t.elem_type = 6 AND t.elem_id = m.tml_id AND t.shortcut = 0 "

QString missingTemplate(int id)
{
    return QStringLiteral("The template %1 does not exist.").arg(id);
}

QString requiredName(const Call& c, int i)
{
    return args::requiredText(c, i, QStringLiteral("A template needs a name."));
}

// The type of the template; NotFound when there is none.
int typeOf(Connection& conn, int id, const QString& missing)
{
    Statement q = conn.statement("SELECT tml_type FROM templates WHERE tml_id = ?");
    q.run({id});
    if (!q.next())
        throw Error(Error::Kind::NotFound, missing);
    return q.value(0).toInt();
}

void requireGroup(Connection& conn, int parent, const QString& missing)
{
    if (typeOf(conn, parent, missing) != kGroup)
        throw Error(Error::Kind::Refused, QStringLiteral("A template holds no other templates."));
}

// NULL for 0; else the id of a project item that exists.
QVariant formArg(Connection& conn, int form)
{
    if (form == 0)
        return {};
    Statement q = conn.statement("SELECT 1 FROM forms WHERE form_id = ?");
    q.run({form});
    if (!q.next())
        throw Error(Error::Kind::NotFound, QStringLiteral("The form %1 does not exist.").arg(form));
    return form;
}

// -> new id. (name, type, parent, GUID or NULL): a group or template below a group (0: at the
// top). An empty name is kept as it is sent.
void bp_template_createnew(Call& c)
{
    const QString name = args::textArg(c, 0).trimmed();
    const int type = c.argInt(1), parent = c.argInt(2);
    if (type < kGroup || type > kMaxType)
        throw Error(Error::Kind::BadInput, QStringLiteral("A template is of type 0 to 3."));
    const QString missing = QStringLiteral("The parent %1 of the new template does not exist.").arg(parent);
    if (parent != 0)
        requireGroup(c.conn(), parent, missing);
    const Ancestors anc = elementtree::placeBelow(c.conn(), kTemplate, parent, missing, QStringLiteral("template"));
    QString guid = args::optionalGuid(c, 3, QStringLiteral("template"));
    if (guid.isEmpty()) {
        guid = args::newGuidText();
    } else {
        Statement q = c.conn().statement("SELECT 1 FROM templates WHERE tml_guid = ?");
        q.run({guid});
        if (q.next())
            throw Error(Error::Kind::Refused, QStringLiteral("A template with this GUID exists already."));
    }
    Statement q = c.conn().statement("INSERT INTO templates (tml_type, tml_name, tml_guid) VALUES (?, ?, ?) "
                                     "RETURNING tml_id");
    q.run({type, name, guid});
    if (!q.next())
        throw Error(Error::Kind::Engine, QStringLiteral("The new template got no id."));
    const int id = q.value(0).toInt();
    elementtree::insertMainPlace(c.conn(), kTemplate, id, anc);
    c.setReturn(id);
    changelog::write(c.conn(), kTemplate, id, changelog::Action::Added);
}

// One version for the card and the script (database/rowversion.h).
constexpr VersionedRows kTemplateRows{
    "templates", "SELECT tml_version FROM templates WHERE tml_id = ?",
    "UPDATE templates SET tml_version = tml_version + 1 WHERE tml_id = ? RETURNING tml_version", "The template"};

// (id, name).
void bp_template_rename(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("UPDATE templates SET tml_name = ? WHERE tml_id = ?");
    q.run({requiredName(c, 1), id});
    args::requireOneRow(q, missingTemplate(id));
    moveRowVersion(c.conn(), kTemplateRows, id);
    changelog::write(c.conn(), kTemplate, id, changelog::Action::Changed);
}

// What keeps a template from being deleted, with the code bp_template_candelete answers. Areas
// whose records point at templates add their check here.
const args::Keeper kKeepers[] = {
    {1, "SELECT 1 FROM tree_items WHERE elem_type = 6 AND a1 = ?"}, // an element or a shortcut below it
    {2, "SELECT 1 FROM operations WHERE op_template = ?"}, // an operation made from it (the recycle bin's too)
    {3, "SELECT 1 FROM folders WHERE fld_template = ?"}, // a folder bound to it
};

void bp_template_candelete(Call& c)
{
    c.setReturn(args::keptBy(c.conn(), kKeepers, c.argInt(0)));
}

// (id): the template with its places, access-list entries and links. Refused while it is kept.
void bp_template_delete(Call& c)
{
    const int id = c.argInt(0);
    args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM templates WHERE tml_id = ?"), id);
    if (args::keptBy(c.conn(), kKeepers, id) != 0)
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The template is kept by the elements below it, its operations or a folder "
                                   "and cannot be deleted."));
    c.conn().statement("DELETE FROM template_links WHERE first_id = ? OR second_id = ?").run({id, id});
    Statement q = c.conn().statement("DELETE FROM templates WHERE tml_id = ?");
    q.run({id});
    args::requireOneRow(q, missingTemplate(id));
    elementtree::removePlaces(c.conn(), kTemplate, id);
    changelog::write(c.conn(), kTemplate, id, changelog::Action::Deleted);
}

// (path 1..8, administrator flag, user name, sort mode, design mode). Rows: id, has children,
// name, tag, type, form, shortcut flag of the elements directly below the path's element.
void bp_template_tree(Call& c)
{
    QVariantList args;
    for (int i = 0; i < 8; ++i)
        args << c.argInt(i);
    Statement q =
        c.conn().statement("SELECT m.tml_id, CASE WHEN EXISTS (SELECT 1 FROM tree_items d WHERE d.elem_type = 6 "
                           "AND d.a1 = t.elem_id AND d.a2 = t.a1 AND d.a3 = t.a2 AND d.a4 = t.a3 AND d.a5 = t.a4 "
                           "AND d.a6 = t.a5 AND d.a7 = t.a6 AND d.a8 = t.a7) THEN 1 ELSE 0 END, "
                           "m.tml_name, m.tml_tag, m.tml_type, m.form_id, t.shortcut "
                           "FROM tree_items t JOIN templates m ON m.tml_id = t.elem_id "
                           "WHERE t.elem_type = 6 AND t.a1 = ? AND t.a2 = ? AND t.a3 = ? AND t.a4 = ? AND t.a5 = ? "
                           "AND t.a6 = ? AND t.a7 = ? AND t.a8 = ? "
                           "ORDER BY CASE WHEN m.tml_type = 0 THEN 0 ELSE 1 END, zem_fold(m.tml_name), m.tml_id");
    q.run(args);
    c.addResult(ResultSet(std::move(q)));
}

// (form, design mode). Rows: id, type, name, tag, memo of the templates bound to the form.
void bp_template_form(Call& c)
{
    Statement q = c.conn().statement("SELECT m.tml_id, m.tml_type, m.tml_name, m.tml_tag, m.tml_memo "
                                     "FROM templates m WHERE m.form_id = ? "
                                     "ORDER BY zem_fold(m.tml_name), m.tml_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// As bp_template_form, each row followed by the template's path (eight ids, itself first).
void bp_template_form2(Call& c)
{
    Statement q = c.conn().statement("SELECT m.tml_id, m.tml_type, m.tml_name, m.tml_tag, m.tml_memo, " ZDB_TML_PATH
                                     " FROM templates m" ZDB_TML_MAIN_PLACE "WHERE m.form_id = ? "
                                     "ORDER BY zem_fold(m.tml_name), m.tml_id");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (group). Rows: id, type, name, tag, memo of each template placed anywhere below the group,
// once; nearest first, then by name. Templates whose access list hides them from the user are
// left out.
void bp_template_nested(Call& c)
{
    Statement q = c.conn().statement(
        "SELECT m.tml_id, m.tml_type, m.tml_name, m.tml_tag, m.tml_memo FROM templates m JOIN (" ZDB_TREE_NESTED(
            "6") ") n ON n.elem_id = m.tml_id ORDER BY n.depth, zem_fold(m.tml_name), m.tml_id");
    q.run(elementtree::nestedArgs(c.argInt(0)));
    ListViewer viewer(c.conn());
    if (viewer.seesAll()) {
        c.addResult(ResultSet(std::move(q)));
        return;
    }
    std::vector<QVariantList> rows;
    while (q.next())
        if (viewer.seesElement(kTemplate, long(q.integer(0))))
            rows.push_back({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
    c.addResult(ResultSet(std::move(rows)));
}

// (pattern, field, design mode). Rows: as bp_template_form2, for the templates and groups whose
// name (field 0) or tag (field 1) contains the pattern without regard to case; the pattern's
// characters are taken literally and an empty pattern finds nothing.
void bp_template_like(Call& c)
{
    const QString pattern = args::likeLiteral(c.argText(0).toLower());
    Statement q = c.conn().statement(
        "SELECT m.tml_id, m.tml_type, m.tml_name, m.tml_tag, m.tml_memo, " ZDB_TML_PATH
        " FROM templates m" ZDB_TML_MAIN_PLACE "WHERE ? <> '' AND zem_fold(CASE CAST(? AS INTEGER) WHEN 1 THEN "
        "m.tml_tag ELSE m.tml_name END) LIKE ? ESCAPE '\\' ORDER BY zem_fold(m.tml_name), m.tml_id");
    q.run({pattern, c.argInt(1), QLatin1Char('%') + pattern + QLatin1Char('%')});
    c.addResult(ResultSet(std::move(q)));
}

// (id). Row: the card.
void bp_template_load(Call& c)
{
    noteLoadedVersion(c.conn(), kTemplateRows, c.argInt(0));
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_TEMPLATE_CARD_RECORD).text, " FROM templates WHERE tml_id = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (id, name, tag, memo, form, design flag): the card; type, GUID and place are not changed.
void bp_template_save(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("UPDATE templates SET tml_name = ?, tml_tag = ?, tml_memo = ?, form_id = ?, "
                                     "tml_design = ? WHERE tml_id = ?");
    q.run({requiredName(c, 1), c.arg(2), c.arg(3), formArg(c.conn(), c.argInt(4)), c.argInt(5) != 0 ? 1 : 0, id});
    args::requireOneRow(q, missingTemplate(id));
    saveRowVersion(c.conn(), kTemplateRows, id);
    changelog::write(c.conn(), kTemplate, id, changelog::Action::Changed);
}

// (id). Row: script text (NULL for none), form, name.
void bp_template_loadscript(Call& c)
{
    noteLoadedVersion(c.conn(), kTemplateRows, c.argInt(0));
    Statement q = c.conn().statement("SELECT tml_script, form_id, tml_name FROM templates WHERE tml_id = ?");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// (id, text, form, flag): the script text, whole; with the flag set the form (NULL: none) is
// stored with it, otherwise the template keeps its form.
void bp_template_savescript(Call& c)
{
    const int id = c.argInt(0);
    const QString text = args::textArg(c, 1);
    Statement q = c.argInt(3) != 0
                      ? c.conn().statement("UPDATE templates SET tml_script = ?, form_id = ? WHERE tml_id = ?")
                      : c.conn().statement("UPDATE templates SET tml_script = ? WHERE tml_id = ?");
    if (c.argInt(3) != 0)
        q.run({text, formArg(c.conn(), c.argInt(2)), id});
    else
        q.run({text, id});
    args::requireOneRow(q, missingTemplate(id));
    saveRowVersion(c.conn(), kTemplateRows, id);
    changelog::write(c.conn(), kTemplate, id, changelog::Action::Changed);
}

const links::Table kLinks{
    "SELECT first_id, second_id FROM template_links WHERE first_id = ? OR second_id = ? ORDER BY link_id",
    "SELECT 1 FROM templates WHERE tml_id = ?",
    "INSERT INTO template_links (first_id, second_id) VALUES (?, ?) ON CONFLICT DO NOTHING",
    "DELETE FROM template_links WHERE first_id = ? AND second_id = ?",
    "template",
};

void bp_template_loadlinks(Call& c)
{
    links::load(c, kLinks);
}

void bp_template_addlink(Call& c)
{
    links::add(c, kLinks);
}

void bp_template_deletelink(Call& c)
{
    links::remove(c, kLinks);
}

// (GUID) -> the id of the template with it; 0 when none.
void bp_template_guid(Call& c)
{
    c.setReturn(args::idByGuid(c.conn(), "SELECT tml_id FROM templates WHERE tml_guid = ?", c.arg(0)));
}

// (id). Row: the parent of the template's main place (0 at the top); no row when it has none.
void bp_template_getparent(Call& c)
{
    elementtree::addParentRow(c, kTemplate, c.argInt(0));
}

// The operations made from a template, for one own company. A date splits them: Unlink detaches
// those dated before it (31.12.2999 detaches all), bp_template_loaddocdate lists those dated on or
// after it (01.01.1800 lists all) for the template to be run on them again; the program's dialog
// uses one date for both, so that every operation is either detached or re-run. Operations in the
// recycle bin are detached too but never listed to be re-run.

// (template, own company) -> row: the number of its operations outside the recycle bin.
void bp_template_ops(Call& c)
{
    Statement q = c.conn().statement("SELECT COUNT(*) FROM operations WHERE op_template = ? AND op_company = ? "
                                     "AND op_done < 100");
    q.run({c.argInt(0), c.argInt(1)});
    c.addResult(ResultSet(std::move(q)));
}

QVariant requiredDate(const Call& c, int i)
{
    const QVariant date = args::dateArg(c, i, QStringLiteral("The date"));
    if (date.isNull())
        throw Error(Error::Kind::BadInput, QStringLiteral("The operations of a template are chosen by a date."));
    return date;
}

// (template, date, own company): detaches the operations dated before the date.
void bp_template_unlink(Call& c)
{
    c.conn()
        .statement("UPDATE operations SET op_template = NULL WHERE op_template = ? AND op_date < ? AND op_company = ?")
        .run({c.argInt(0), requiredDate(c, 1), c.argInt(2)});
}

// (template, date, own company). Rows: the ids of the operations dated on or after the date, by
// date and id.
void bp_template_loaddocdate(Call& c)
{
    Statement q = c.conn().statement("SELECT op_id FROM operations WHERE op_template = ? AND op_date >= ? "
                                     "AND op_company = ? AND op_done < 100 ORDER BY op_date, op_id");
    q.run({c.argInt(0), requiredDate(c, 1), c.argInt(2)});
    c.addResult(ResultSet(std::move(q)));
}

const Procedure kProcedures[] = {
    {"bp_template_createnew", bp_template_createnew, "tiiv", element(acl::kTemplate, 2, acl::kEdit)},
    {"bp_template_rename", bp_template_rename, "it", element(acl::kTemplate, 0, acl::kEdit)},
    {"bp_template_candelete", bp_template_candelete, "i", Access::Reads, kAnyone},
    {"bp_template_delete", bp_template_delete, "i", element(acl::kTemplate, 0, acl::kEdit)},
    {"bp_template_tree", bp_template_tree, "iiiiiiiivvvv", Access::Reads, kAnyone},
    {"bp_template_form", bp_template_form, "iv", Access::Reads, kAnyone},
    {"bp_template_form2", bp_template_form2, "iv", Access::Reads, kAnyone},
    {"bp_template_nested", bp_template_nested, "i", Access::Reads, kAnyone},
    {"bp_template_like", bp_template_like, "tvv", Access::Reads, kAnyone},
    {"bp_template_load", bp_template_load, "i", Access::Reads, kAnyone},
    {"bp_template_save", bp_template_save, "itttii", element(acl::kTemplate, 0, acl::kEdit)},
    {"bp_template_loadscript", bp_template_loadscript, "i", Access::Reads, kAnyone},
    {"bp_template_savescript", bp_template_savescript, "itii", element(acl::kTemplate, 0, acl::kEdit)},
    {"bp_template_loadlinks", bp_template_loadlinks, "i", Access::Reads, kAnyone},
    {"bp_template_addlink", bp_template_addlink, "ii", element(acl::kTemplate, 0, acl::kEdit)},
    {"bp_template_deletelink", bp_template_deletelink, "ii", element(acl::kTemplate, 0, acl::kEdit)},
    {"bp_template_guid", bp_template_guid, "v", Access::Reads, kAnyone},
    {"bp_template_getparent", bp_template_getparent, "i", Access::Reads, kAnyone},
    {"bp_template_ops", bp_template_ops, "ii", Access::Reads, kAnyone},
    {"bp_template_unlink", bp_template_unlink, "idi", element(acl::kTemplate, 0, acl::kEdit)},
    {"bp_template_loaddocdate", bp_template_loaddocdate, "idi", Access::Reads, kAnyone},
};

// A moved template or a shortcut keeps the rule of creation: it stands at the top or below a
// group, never below a template.
void templatePlace(Connection& conn, int element, const placerules::Ancestors& anc, bool)
{
    typeOf(conn, element, missingTemplate(element));
    if (anc[0] != 0)
        requireGroup(conn, anc[0], missingTemplate(anc[0]));
}

} // namespace

std::span<const Procedure> templateProcedures()
{
    return kProcedures;
}

void placerules::registerTemplateRules()
{
    add(kTemplate, templatePlace);
}

} // namespace zdb
