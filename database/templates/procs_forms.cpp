// The forms registry: the project items of the book (forms, user dialogs, spreadsheets, script
// modules), each under a name with the file that holds it. One script module at most is marked as
// the work-area module (type 100); the mark moves with bp_form_setworkarea.

#include "database/changelog.h"
#include "database/templates/links.h"
#include "database/templates/procedures.h"
#include "database/templates/records.h"

#include "database/reference/elementargs.h"

namespace zdb {

namespace procs_forms {

constexpr int kForm = 14;
constexpr int kScriptModule = 3;
constexpr int kWorkareaModule = 100;

QString missingForm(int id)
{
    return QStringLiteral("The form %1 does not exist.").arg(id);
}

// Rows: every item of the registry, in the order of their ids.
void bp_form_loadall(Call& c)
{
    static constexpr auto kAll = sqlJoin("SELECT ", zdbColumns(ZDB_FORM_RECORD).text, " FROM forms ORDER BY form_id");
    Statement q = c.conn().statement(kAll.text);
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// -> new id. (name, type, file): an item of type 0 to 3; the work-area mark is set separately.
void bp_form_createnew(Call& c)
{
    const int type = c.argInt(1);
    if (type < 0 || type > kScriptModule)
        throw Error(Error::Kind::BadInput, QStringLiteral("A project item is of type 0 to 3."));
    Statement q = c.conn().statement("INSERT INTO forms (form_type, form_name, form_file) VALUES (?, ?, ?) "
                                     "RETURNING form_id");
    q.run({type, c.arg(0), c.arg(2)});
    if (!q.next())
        throw Error(Error::Kind::Engine, QStringLiteral("The new project item got no id."));
    const int id = q.value(0).toInt();
    c.setReturn(id);
    changelog::write(c.conn(), kForm, id, changelog::Action::Added);
}

// (id, name, file, short name, memo, autonumbering rule, folder, tag); type and attribute stay.
void bp_form_save(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("UPDATE forms SET form_name = ?, form_file = ?, form_short = ?, form_memo = ?, "
                                     "autonum_id = ?, folder_id = ?, form_tag = ? WHERE form_id = ?");
    q.run({c.arg(1), c.arg(2), c.arg(3), c.arg(4), args::nullIfZero(c.argInt(5)), args::nullIfZero(c.argInt(6)),
           c.arg(7), id});
    args::requireOneRow(q, missingForm(id));
    changelog::write(c.conn(), kForm, id, changelog::Action::Changed);
}

// (id, name).
void bp_form_rename(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("UPDATE forms SET form_name = ? WHERE form_id = ?");
    q.run({args::requiredText(c, 1, QStringLiteral("A project item needs a name.")), id});
    args::requireOneRow(q, missingForm(id));
    changelog::write(c.conn(), kForm, id, changelog::Action::Changed);
}

// What keeps an item from being deleted, with the code bp_form_candelete answers.
const args::Keeper kKeepers[] = {
    {1, "SELECT 1 FROM templates WHERE form_id = ?"}, // a template bound to it
    {2, "SELECT 1 FROM operations WHERE op_form = ?"}, // an operation made with it (the recycle bin's too)
    {3, "SELECT 1 FROM folders WHERE fld_form = ?"}, // a folder bound to it
};

void bp_form_candelete(Call& c)
{
    c.setReturn(args::keptBy(c.conn(), kKeepers, c.argInt(0)));
}

// (id): the item with its links. Refused while it is kept.
void bp_form_delete(Call& c)
{
    const int id = c.argInt(0);
    args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM forms WHERE form_id = ?"), id);
    if (args::keptBy(c.conn(), kKeepers, id) != 0)
        throw Error(Error::Kind::Refused,
                    QStringLiteral("The project item is kept by templates, operations or folders bound to it "
                                   "and cannot be deleted."));
    c.conn().statement("DELETE FROM form_links WHERE first_id = ? OR second_id = ?").run({id, id});
    Statement q = c.conn().statement("DELETE FROM forms WHERE form_id = ?");
    q.run({id});
    args::requireOneRow(q, missingForm(id));
    changelog::write(c.conn(), kForm, id, changelog::Action::Deleted);
}

// (id): marks the script module as the work-area module and takes the mark from any other; 0
// only takes it away.
void bp_form_setworkarea(Call& c)
{
    const int id = c.argInt(0);
    c.conn().statement("UPDATE forms SET form_type = 3 WHERE form_type = 100").run({});
    if (id == 0)
        return;
    Statement q = c.conn().statement("UPDATE forms SET form_type = ? WHERE form_id = ? AND form_type = ?");
    q.run({kWorkareaModule, id, kScriptModule});
    if (q.rowsAffected() != 1) {
        Statement exists = c.conn().statement("SELECT 1 FROM forms WHERE form_id = ?");
        exists.run({id});
        if (!exists.next())
            throw Error(Error::Kind::NotFound, missingForm(id));
        throw Error(Error::Kind::Refused, QStringLiteral("Only a script module can be the work-area module."));
    }
}

// Row: the file of the work-area module; no row when none is marked.
void bp_form_getworkarea(Call& c)
{
    Statement q = c.conn().statement("SELECT form_file FROM forms WHERE form_type = 100 ORDER BY form_id");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

const links::Table kLinks{
    "SELECT first_id, second_id FROM form_links WHERE first_id = ? OR second_id = ? ORDER BY link_id",
    "SELECT 1 FROM forms WHERE form_id = ?",
    "INSERT INTO form_links (first_id, second_id) VALUES (?, ?) ON CONFLICT DO NOTHING",
    "DELETE FROM form_links WHERE first_id = ? AND second_id = ?",
    "project item",
};

void bp_form_loadlinks(Call& c)
{
    links::load(c, kLinks);
}

void bp_form_addlink(Call& c)
{
    links::add(c, kLinks);
}

void bp_form_deletelink(Call& c)
{
    links::remove(c, kLinks);
}

const Procedure kProcedures[] = {
    {"bp_form_loadall", bp_form_loadall, "", Access::Reads, kAnyone},
    {"bp_form_createnew", bp_form_createnew, "tit", element(acl::kForm, -1, acl::kEdit)},
    {"bp_form_save", bp_form_save, "ittttiit", element(acl::kForm, 0, acl::kEdit)},
    {"bp_form_rename", bp_form_rename, "it", element(acl::kForm, 0, acl::kEdit)},
    {"bp_form_candelete", bp_form_candelete, "i", Access::Reads, kAnyone},
    {"bp_form_delete", bp_form_delete, "i", element(acl::kForm, 0, acl::kEdit)},
    {"bp_form_setworkarea", bp_form_setworkarea, "i", kAdmin},
    {"bp_form_getworkarea", bp_form_getworkarea, "", Access::Reads, kAnyone},
    {"bp_form_loadlinks", bp_form_loadlinks, "i", Access::Reads, kAnyone},
    {"bp_form_addlink", bp_form_addlink, "ii", element(acl::kForm, 0, acl::kEdit)},
    {"bp_form_deletelink", bp_form_deletelink, "ii", element(acl::kForm, 0, acl::kEdit)},
};

} // namespace procs_forms

std::span<const Procedure> formProcedures()
{
    return procs_forms::kProcedures;
}

} // namespace zdb
