/*
 * Keeps operation templates through stored procedures: simple actions go to shared one-call
 * helpers, while cards and scripts bind their own parameters. Listing queries read each row into
 * one reused buffer, test it where access matters, and pass it to OnRow or add it to the caller's
 * array. The access test needs the element's place in the tree, which comes either from path
 * columns in the row or from the tree query itself. The own company's number, taken from the
 * system parameters, limits the calls that deal with operations.
 */
#include "data/templates/templates.h"

#include "data/templates/links.h"

#include "data/access/acl.h"
#include "data/reference/elementquery.h"
#include "data/session/datasource.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/record.h"
#include "data/session/rowquery.h"
#include "data/session/sysparams.h"
#include "database/templates/records.h"

namespace {

DB_RECORD_READER(readTemplateCard, FULL_TEMPLATE_INFO, ZDB_TEMPLATE_CARD_RECORD)
DB_RECORD_BINDER(bindTemplateCard, FULL_TEMPLATE_INFO, ZDB_TEMPLATE_CARD_RECORD)

qint32 designMode()
{
    return DbIsDesignMode() ? 1 : 0;
}

// The list layout of the form, nested and search rows: id, type, name, tag, memo.
void readListRow(const oledb::Rowset& rs, SHORT_TEMPLATE_INFO& row)
{
    // The reset matters because the buffer is reused: fields that this layout lacks, such as
    // FormID, return to their defaults and do not carry over from another row.
    row = SHORT_TEMPLATE_INFO();
    row.ID = rs.GetI4(1);
    row.Type = rs.GetI2(2);
    rs.GetWStr(3, row.Name);
    rs.GetWStr(4, row.Tag);
    rs.GetWStr(5, row.Memo);
}

// Whether the user may see the template at the main-place path that its row carries.
bool visibleAt(long id, const CTreePath& path)
{
    // An administrator passes before the access lists are consulted.
    return extIsAdminMode() || extAclIsItemVisibleTree(etTemplate, id, path);
}

} // namespace

bool DB_LoadPairLinks(const QString& text, long id, std::vector<long>& first, std::vector<long>& second)
{
    return DB_RunRowQuery(
        text, [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            // The two tests are independent, not an if and else. For id 5 the pair (5, 8) adds 8
            // to the second list, (3, 5) adds 3 to the first, and (5, 5) adds 5 to both.
            const long a = rs.GetI4(1), b = rs.GetI4(2);
            if (a == id)
                second.push_back(b);
            if (b == id)
                first.push_back(a);
        });
}

// --- SHORT_TEMPLATE_INFO ------------------------------------------------------------------------

long SHORT_TEMPLATE_INFO::DB_CreateNew(long parent, short type, const QString& name, ::GUID guid)
{
    CDbWaitCursor wait;
    return DbReported(0L, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call bp_template_createnew} ?, ?, ?, ?"));
        // Marker 1 is the procedure's return value. It is declared as output before the call and
        // read after it, which shifts the inputs to markers 2 to 5.
        cmd.SetOutputI4(1, 0);
        cmd.SetWStr(2, name, 512); // an empty name travels as an empty text
        cmd.SetI2(3, type);
        cmd.SetI4(4, qint32(parent));
        cmd.SetGuid(5, guid, true);
        cmd.Execute();
        return long(cmd.GetOutputI4(1));
    });
}

bool SHORT_TEMPLATE_INFO::DB_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_template_rename} ?, ?", id, name);
}

bool SHORT_TEMPLATE_INFO::CopyText(long source, long target, long form)
{
    // One record serves both halves of the copy. Loading overwrites its FormID and Name with those
    // of the source, so the target's id and form are set after the load; set earlier, the form
    // would be lost. A source without a row counts as read, and the target then receives an empty
    // text.
    FULL_TEMPLATE_INFO info;
    info.ID = source;
    QString text;
    if (!info.DB_LoadScript(text))
        return false;
    info.ID = target;
    info.FormID = form;
    return info.DB_SaveScript(text, true);
}

bool SHORT_TEMPLATE_INFO::LoadLinks(long id, std::vector<long>& first, std::vector<long>& second)
{
    return DB_LoadPairLinks(QStringLiteral("{call bp_template_loadlinks} ?"), id, first, second);
}

bool SHORT_TEMPLATE_INFO::AddLink(long first, long second)
{
    return DB_ExecProcId2(u"{call bp_template_addlink} ?, ?", first, second);
}

bool SHORT_TEMPLATE_INFO::DeleteLink(long first, long second)
{
    return DB_ExecProcId2(u"{call bp_template_deletelink} ?, ?", first, second);
}

long SHORT_TEMPLATE_INFO::CountOps(long id)
{
    // The company narrows the count, so operations that other companies made from the same
    // template are not included.
    return DB_ExecProcCount(u"{call bp_template_ops} ?, ?", id, extGetSysParams()->MyCompany);
}

bool SHORT_TEMPLATE_INFO::Unlink(long id, COleDateTime& date)
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_template_unlink} ?, ?, ?"));
        cmd.SetI4(1, qint32(id));
        // The date is bound second, between the template and the company. LoadTmlDate binds the
        // same three values in the same order, and for one date the two split the operations
        // between them: those before it here, those on or after it there.
        cmd.SetVariant(2, COleVariant(date));
        cmd.SetI4(3, qint32(extGetSysParams()->MyCompany));
        cmd.Execute();
        return true;
    });
}

bool SHORT_TEMPLATE_INFO::LoadTmlDate(long id, COleDateTime& date, std::vector<long>& ids)
{
    return DB_RunRowQuery(
        QStringLiteral("{call bp_template_loaddocdate} ?, ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(id));
            cmd.SetVariant(2, COleVariant(date));
            cmd.SetI4(3, qint32(extGetSysParams()->MyCompany));
        },
        [&](const oledb::Rowset& rs) { ids.push_back(rs.GetI4(1)); });
}

long SHORT_TEMPLATE_INFO::DB_GetGUID(::GUID guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_template_guid} ?", guid);
}

LoadResult SHORT_TEMPLATE_INFO::DB_GetParent(long id, long& parent)
{
    // Id 0 stands for the top of the tree, so no call is made and the parent variable keeps its
    // value.
    if (id == 0)
        return LoadResult(0);
    return DB_ExecProcLoadLong(u"{call bp_template_getparent} ?", id, parent);
}

// --- FULL_TEMPLATE_INFO -------------------------------------------------------------------------

LoadResult FULL_TEMPLATE_INFO::DB_Load()
{
    if (ID == 0)
        return LoadResult(0);
    // The card is read into a separate record, so a failure or a missing row leaves the caller's
    // record as it was. The id is copied in first and so survives the assignment below whether or
    // not the reader sets it.
    FULL_TEMPLATE_INFO row;
    row.ID = ID;
    const LoadResult result = DbReported(LoadResultFailed, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call bp_template_load} ?"));
        cmd.SetI4(1, qint32(ID));
        oledb::Rowset rs = cmd.Execute();
        if (rs.MoveNext() != S_OK)
            return LoadResultNoRow;
        readTemplateCard(rs, row);
        return LoadResultLoaded;
    });
    // The whole record is replaced, so a field that the card does not carry goes back to its
    // default.
    if (result == LoadResultLoaded)
        *this = row;
    return result;
}

bool FULL_TEMPLATE_INFO::DB_Save()
{
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_template_save} ?, ?, ?, ?, ?, ?"));
        cmd.SetI4(1, qint32(ID));
        bindTemplateCard(cmd, 1, *this);
        cmd.Execute();
        return true;
    });
}

bool FULL_TEMPLATE_INFO::DB_LoadScript(QString& text)
{
    // The text is emptied before the call, so after a failure or without a row the caller holds an
    // empty text and not an old one. The form and name are different: they keep their values
    // unless a row was read.
    text.clear();
    QString read;
    long form = 0;
    QString name;
    bool gotRow = false;
    const bool ok = DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_template_loadscript} ?"));
        cmd.SetI4(1, qint32(ID));
        oledb::Rowset rs = cmd.Execute();
        // A missing row is not a failure: the result is true, and gotRow stays false to protect
        // the record's fields.
        if (rs.MoveNext() != S_OK)
            return true;
        read = DB_ReadLongText(rs, 1); // whole, however long, in pieces of whole UTF-16 units
        form = rs.GetI4(2);
        name = rs.GetWStr(3, 512);
        gotRow = true;
        return true;
    });
    if (ok && gotRow) {
        text = read;
        FormID = form;
        Name = name;
    }
    return ok;
}

bool FULL_TEMPLATE_INFO::DB_SaveScript(const QString& text, bool updateForm)
{
    // A record without an id has no row to write to, so it is refused without a call or a message.
    if (ID == 0)
        return false;
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{call bp_template_savescript} ?, ?, ?, ?"));
        cmd.SetI4(1, qint32(ID));
        // The whole text travels: a script is never cut, however long.
        cmd.SetWStr(2, text, oledb::DBLENGTH(text.size() + 1) * 2);
        // The form is sent whatever updateForm says; the flag in marker 4 tells the procedure
        // whether to store it.
        cmd.SetI4(3, qint32(FormID), true);
        cmd.SetI2(4, updateForm ? 1 : 0);
        cmd.Execute();
        return true;
    });
}

// --- free functions -----------------------------------------------------------------------------

bool DB_Template_CanDelete(long id)
{
    return DB_ExecProcCanDelete(u" {? = call bp_template_candelete} ?", id, true);
}

bool DB_Template_Delete(long id)
{
    return DB_ExecProcId(u" {call bp_template_delete} ?", id);
}

bool DB_Template_FindLike(QUERY_LIKE& like, CGArray<SHORT_TEMPLATE_INFO>& found)
{
    SHORT_TEMPLATE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_template_like} ?, ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetWStr(1, like.Pattern, 512);
            // The field searched: 0 the name, 1 the tag (as folders and binders are searched).
            cmd.SetI4(2, like.Short1 == 1 ? 1 : 0);
            cmd.SetI4(3, designMode());
        },
        [&](const oledb::Rowset& rs) {
            readListRow(rs, row);
            // The search covers the whole tree: what the access lists hide stays out here.
            const CTreePath path = DB_ReadMainPath(rs, 6);
            // A row has to pass both tests: first that the search itself wants it, judged with its
            // path, then that the user may see it at that path. The path starts at column 6, right
            // after the five columns of the list layout.
            if (DB_LikeRowWanted(like, row, path) && visibleAt(row.ID, path))
                found.Add(row);
        });
}

// --- DBC_TEMPLATE_QUERY -------------------------------------------------------------------------

bool DBC_TEMPLATE_QUERY::Query(QUERY_TREE& query)
{
    SHORT_TEMPLATE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_template_tree} ?,?,?,?,?,?,?,?,?,?,?,?"),
        [&](oledb::Command& cmd) {
            // The path fills markers 1 to 8, so the rest start at 9; a change to its depth would
            // move them all.
            DB_SetTreePathParams(cmd, 1, query);
            // The book answers for the logged-on user whatever these say; they travel as always.
            cmd.SetI4(9, extIsAdminMode() ? 1 : 0);
            cmd.SetWStr(10, extGetIDataSource()->UserName, 40);
            cmd.SetI2(11, query.ViewMode);
            cmd.SetI4(12, designMode());
        },
        [&](const oledb::Rowset& rs) {
            // This procedure has its own column order, with the type in column 5 and not 2, so
            // readListRow does not fit here.
            row = SHORT_TEMPLATE_INFO();
            row.ID = rs.GetI4(1);
            // The rows carry no path of their own. They are the children of the place described by
            // the query, so the query serves as the path for each of them, and a hidden row is
            // dropped before its other columns are read.
            if (!extAclIsItemVisibleTree(etTemplate, row.ID, query))
                return;
            row.HasChildren = rs.GetI4(2);
            rs.GetWStr(3, row.Name);
            rs.GetWStr(4, row.Tag);
            row.Type = rs.GetI2(5);
            row.FormID = rs.GetI4(6);
            row.IsShortcut = rs.GetI4(7);
            OnRow(row);
        });
}

bool DBC_TEMPLATE_QUERY::QueryForm(long form)
{
    // Read once, so that the choice of procedure and the row test below cannot disagree. For an
    // administrator the path columns are not touched, so the first procedure need not return them;
    // the second must have them from column 6.
    const bool admin = extIsAdminMode();
    SHORT_TEMPLATE_INFO row;
    return DB_RunRowQuery(
        admin ? QStringLiteral(" {call bp_template_form} ?, ?") : QStringLiteral(" {call bp_template_form2} ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetI4(1, qint32(form));
            cmd.SetI4(2, designMode());
        },
        [&](const oledb::Rowset& rs) {
            readListRow(rs, row);
            if (admin || visibleAt(row.ID, DB_ReadMainPath(rs, 6)))
                OnRow(row);
        });
}

bool DBC_TEMPLATE_QUERY::QueryNested(long group)
{
    SHORT_TEMPLATE_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_template_nested} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(group)); },
        [&](const oledb::Rowset& rs) {
            // Neither access lists nor design mode are applied on this side, so OnRow receives
            // each row that the procedure returns.
            readListRow(rs, row);
            OnRow(row);
        });
}
