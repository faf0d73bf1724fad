// The small operations on one document: rename, link to another, owner company, extended text.
//
// The owner company is the own company the document belongs to: setting it moves the document to
// that company's journal and lists (op_company), and records it as set by hand (op_owner). The
// extended text is one long text of any length, kept apart from the document's row; an empty text
// removes it.
//
// Each of them changes what a loaded document carries: it moves the document's version on, so
// that another user's copy loaded before it is refused at its save rather than undo the change;
// and none of them changes a document dated in the closed period (declared .open()).

#include "database/journal/procedures.h"
#include "database/rowversion.h"
#include "database/reference/elementargs.h"

namespace zdb {

using namespace args;

namespace procs_documents {

const RowCheck kOperation = ZDB_ROW_SHARED("SELECT 1 FROM operations WHERE op_id = ?");

QString missing(int id)
{
    return QStringLiteral("The document %1 does not exist.").arg(id);
}

// (id, name): the name trimmed; a document needs a name no more than the client asks for.
void bp_document_rename(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("UPDATE operations SET op_name = ? WHERE op_id = ?");
    q.run({c.argText(1).trimmed(), id});
    requireOneRow(q, missing(id));
    moveOperationVersion(c.conn(), id);
}

// (id, linked id): 0 removes the link; the linked document must exist.
void bp_operation_link(Call& c)
{
    const int id = c.argInt(0), linked = c.argInt(1);
    if (linked != 0)
        requireExisting(c.conn(), kOperation, linked, missing(linked));
    Statement q = c.conn().statement("UPDATE operations SET op_link = ? WHERE op_id = ?");
    q.run({nullIfZero(linked), id});
    requireOneRow(q, missing(id));
    moveOperationVersion(c.conn(), id);
}

// (id, company): 0 for none; another company must exist.
void bp_operation_setowner(Call& c)
{
    const int id = c.argInt(0), owner = c.argInt(1);
    if (owner != 0)
        requireExisting(c.conn(), ZDB_ROW_SHARED("SELECT 1 FROM agents WHERE ag_id = ?"), owner,
                        QStringLiteral("The company %1 does not exist.").arg(owner));
    Statement q = c.conn().statement("UPDATE operations SET op_company = ?, op_owner = ? WHERE op_id = ?");
    q.run({owner, nullIfZero(owner), id});
    requireOneRow(q, missing(id));
    moveOperationVersion(c.conn(), id);
}

// (id, text).
void bp_operation_saveextext(Call& c)
{
    const int id = c.argInt(0);
    requireExisting(c.conn(), kOperation, id, missing(id));
    moveOperationVersion(c.conn(), id);
    const QString text = c.argText(1);
    if (text.isEmpty()) {
        c.conn().statement("DELETE FROM op_extexts WHERE op_id = ?").run({id});
        return;
    }
    c.conn()
        .statement("INSERT INTO op_extexts (op_id, ext_text) VALUES (?, ?) "
                   "ON CONFLICT (op_id) DO UPDATE SET ext_text = excluded.ext_text")
        .run({id, text});
}

// (id). Row: the text, when the document has one.
void bp_operation_loadextext(Call& c)
{
    Statement q = c.conn().statement("SELECT ext_text FROM op_extexts WHERE op_id = ?");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

const Procedure kProcedures[] = {
    {"bp_document_rename", bp_document_rename, "it", document(0, acl::kStateEdit, acl::kChangeOps).open()},
    {"bp_operation_link", bp_operation_link, "ii", document(0, acl::kStateEdit, acl::kChangeOps).open()},
    {"bp_operation_setowner", bp_operation_setowner, "ii", document(0, acl::kStateEdit, acl::kChangeOps).open()},
    {"bp_operation_saveextext", bp_operation_saveextext, "it", document(0, acl::kStateEdit, acl::kChangeOps).open()},
    {"bp_operation_loadextext", bp_operation_loadextext, "i", Access::Reads, seenDocument(0)},
};

} // namespace procs_documents

std::span<const Procedure> journalDocumentProcedures()
{
    return procs_documents::kProcedures;
}

} // namespace zdb
