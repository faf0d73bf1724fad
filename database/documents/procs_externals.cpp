// Attached external files: references to files outside the book, each attached to one element
// (ext_type its kind, ext_owner its id) or, with 100 added to the kind, shared by every element
// of that kind (the owner then says only where it was first attached). The files themselves are
// the client's business; the book keeps their names.

#include "database/documents/procedures.h"
#include "database/documents/records.h"

#include "database/reference/elementargs.h"

namespace zdb {

namespace procs_externals {

constexpr int kShared = 100; // added to the kind of an attachment shared by all elements

QString missing(int id)
{
    return QStringLiteral("The attached file %1 does not exist.").arg(id);
}

// (kind, owner). Rows: the element's own attachments, then those shared by every element of the
// kind; each group by name.
void bp_external_load(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", zdbColumns(ZDB_EXTERNAL_RECORD).text,
                                          " FROM externals WHERE (ext_type = ? AND ext_owner = ?) OR ext_type = ? "
                                          "ORDER BY ext_type, zem_fold(ext_name), ext_id");
    const int kind = c.argInt(0);
    Statement q = c.conn().statement(kLoad.text);
    q.run({kind, c.argInt(1), kind + kShared});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_EXTERNAL_RECORD)));
}

// (type, owner, name, file name) -> new id. Texts are kept as given, an empty one as empty. A
// file attached to a document changes it: the user needs the right to change it, in the open
// period (declared onDocument), and the document must exist.
void bp_external_create(Call& c)
{
    constexpr int kDocumentKind = 9;
    if (c.argInt(0) == kDocumentKind && c.argInt(1) != 0)
        args::requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM operations WHERE op_id = ?"), c.argInt(1),
                              QStringLiteral("The document %1 does not exist.").arg(c.argInt(1)));
    Statement q = c.conn().statement("INSERT INTO externals (ext_type, ext_owner, ext_name, ext_file) "
                                     "VALUES (?, ?, ?, ?) RETURNING ext_id");
    q.run({c.argInt(0), c.argInt(1), args::textArg(c, 2), args::textArg(c, 3)});
    if (!q.next())
        throw Error(Error::Kind::Engine, QStringLiteral("The new attached file got no id."));
    c.setReturn(q.value(0).toInt());
}

// (id, name).
void bp_external_rename(Call& c)
{
    args::changeOne(c, "UPDATE externals SET ext_name = ? WHERE ext_id = ?", {c.argText(1).trimmed()}, missing);
}

// (id, target owner): the attachment goes to the other element of its kind.
void bp_external_move(Call& c)
{
    args::changeOne(c, "UPDATE externals SET ext_owner = ? WHERE ext_id = ?", {c.argInt(1)}, missing);
}

// (id, target owner): a copy of the attachment, note included, for the other element.
void bp_external_copy(Call& c)
{
    args::changeOne(c,
                    "INSERT INTO externals (ext_type, ext_owner, ext_name, ext_file, ext_memo) "
                    "SELECT ext_type, ?, ext_name, ext_file, ext_memo FROM externals WHERE ext_id = ?",
                    {c.argInt(1)}, missing);
}

// (id).
void bp_external_delete(Call& c)
{
    args::changeOne(c, "DELETE FROM externals WHERE ext_id = ?", {}, missing);
}

// (id, name, file name, memo): each NULL when empty; the kind stays.
void bp_external_save(Call& c)
{
    args::changeOne(c, "UPDATE externals SET ext_name = ?, ext_file = ?, ext_memo = ? WHERE ext_id = ?",
                    {c.arg(1), c.arg(2), c.arg(3)}, missing);
}

// (kind, source owner, target owner): copies of the source element's own attachments for the
// target element. Shared ones are the target's already.
void bp_external_copy2(Call& c)
{
    c.conn()
        .statement("INSERT INTO externals (ext_type, ext_owner, ext_name, ext_file, ext_memo) "
                   "SELECT ext_type, ?, ext_name, ext_file, ext_memo FROM externals "
                   "WHERE ext_type = ? AND ext_owner = ? ORDER BY ext_id")
        .run({c.argInt(2), c.argInt(0), c.argInt(1)});
}

// (kind, source owner, target owner): the source element's own attachments go to the target.
void bp_external_move2(Call& c)
{
    c.conn()
        .statement("UPDATE externals SET ext_owner = ? WHERE ext_type = ? AND ext_owner = ?")
        .run({c.argInt(2), c.argInt(0), c.argInt(1)});
}

// (id): the attachment becomes shared by every element of its kind; one shared already stays as
// it is.
void bp_external_mult(Call& c)
{
    const int id = c.argInt(0);
    if (!args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM externals WHERE ext_id = ?"), id))
        throw Error(Error::Kind::NotFound, missing(id));
    c.conn().statement("UPDATE externals SET ext_type = ext_type + 100 WHERE ext_id = ? AND ext_type < 100").run({id});
}

const Procedure kProcedures[] = {
    {"bp_external_load", bp_external_load, "ii", Access::Reads, seenOnDocument(1, 0)},
    {"bp_external_create", bp_external_create, "iitt", kAnyWriter.onDocument(1, acl::kStateEdit, acl::kChangeOps, 0)},
    {"bp_external_rename", bp_external_rename, "it", kAnyWriter.attachment(0)},
    {"bp_external_move", bp_external_move, "ii", kAnyWriter.attachment(0, 1)},
    {"bp_external_copy", bp_external_copy, "ii", kAnyWriter.attachment(0, 1)},
    {"bp_external_delete", bp_external_delete, "i", kAnyWriter.attachment(0)},
    {"bp_external_save", bp_external_save, "ittt", kAnyWriter.attachment(0)},
    {"bp_external_copy2", bp_external_copy2, "iii",
     kAnyWriter.onDocument(1, acl::kStateEdit, acl::kChangeOps, 0).alsoOwner(2)},
    {"bp_external_move2", bp_external_move2, "iii",
     kAnyWriter.onDocument(1, acl::kStateEdit, acl::kChangeOps, 0).alsoOwner(2)},
    {"bp_external_mult", bp_external_mult, "i", kAnyWriter.attachment(0)},
};

} // namespace procs_externals

std::span<const Procedure> externalProcedures()
{
    return procs_externals::kProcedures;
}

} // namespace zdb
