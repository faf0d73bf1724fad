/*
 * Reads, changes and searches the agents kept as a tree in the database. The short record's static
 * operations wrap stored procedures for single elements, while the full record loads and saves a
 * whole card. The query class passes rows to OnRow, or to OnSetRow when agents are fetched by a
 * set of ids. Deleting takes two steps: DB_CanDelete asks whether anything keeps the agent, and
 * DB_Delete then runs without asking again. The pattern search tests each match against the access
 * lists, whereas nested agents and own companies are handed over without a test here.
 */
#include "data/reference/agents.h"

#include "base/foundation/texts.h"
#include "data/access/acl.h"
#include "data/reference/elementquery.h"
#include "data/session/datasource.h"
#include "data/session/executors.h"
#include "data/session/hooks.h"
#include "data/session/oledbexception.h"
#include "data/session/psession.h"
#include "data/session/record.h"
#include "database/reference/records.h"
#include "platform/oledb/command.h"

namespace {

// The card's reader and binder share one record definition, so a field added there reaches both
// loading and saving. Tree rows and nested rows fill the same type from different layouts, so each
// reader belongs to its own query.
DB_RECORD_READER(readAgentCard, FULL_AGENT_INFO, ZDB_AGENT_CARD_RECORD)
DB_RECORD_BINDER(bindAgentCard, FULL_AGENT_INFO, ZDB_AGENT_CARD_RECORD)
DB_RECORD_READER(readAgentTreeRow, SHORT_AGENT_INFO, ZDB_AGENT_TREE_RECORD)
DB_RECORD_READER(readAgentNestedRow, SHORT_AGENT_INFO, ZDB_AGENT_NESTED_RECORD)

} // namespace

// Expects the eleven columns in exactly this order, as the query by id set gets them. The row is
// cleared first, so card fields that have no column here hold defaults and not the values of the
// agent before.
void DB_ReadAgentSetRow(const oledb::Rowset& rs, FULL_AGENT_INFO& row)
{
    row = FULL_AGENT_INFO();
    row.ID = rs.GetI4(1);
    rs.GetWStr(2, row.Name);
    rs.GetWStr(3, row.Tag);
    row.Type = rs.GetI2(4);
    rs.GetWStr(5, row.Code);
    rs.GetWStr(6, row.TabNo);
    rs.GetWStr(7, row.VatNo);
    rs.GetWStr(8, row.RegNo);
    rs.GetWStr(9, row.ShortText);
    DB_ReadVariant(rs, 10, row.DateIn);
    DB_ReadVariant(rs, 11, row.DateOut);
}

// --- SHORT_AGENT_INFO ---------------------------------------------------------------------------

long SHORT_AGENT_INFO::DB_CreateNew(long parent, short type, const QString& name, ::GUID guid)
{
    return DB_CreateTreeElement(QStringLiteral("{? = call bp_agent_createnew} ?, ?, ?, ?"), parent, type, name, guid);
}

bool SHORT_AGENT_INFO::DB_Rename(long id, const QString& name)
{
    return DB_ExecProcRename(u"{call bp_agent_rename} ?, ?", id, name);
}

namespace {

// Why the book keeps an agent, by the code its check answers.
QString keptReason(long code)
{
    enum : unsigned { IDS_AGENT_HAS_CHILDREN = 47202, IDS_AGENT_IN_POSTINGS = 47203, IDS_AGENT_IN_USE = 47204 };
    // Code 1 means children and 7 to 9 mean postings. Any other code, such as 3 or 12, gets the
    // general text that the agent is in use.
    if (code == 1)
        return extLoadText(IDS_AGENT_HAS_CHILDREN);
    if (code >= 7 && code <= 9)
        return extLoadText(IDS_AGENT_IN_POSTINGS);
    return extLoadText(IDS_AGENT_IN_USE);
}

} // namespace

// Without report the shared check answers silently. With it the code itself is fetched, because
// the user is to see the reason and a plain yes or no would lose it.
bool SHORT_AGENT_INFO::DB_CanDelete(long id, bool report)
{
    constexpr const char16_t* kCommand = u" {? = call bp_agent_candelete} ?";
    if (!report)
        return DB_ExecProcCanDelete(kCommand, id, false);
    // Asked before a delete from the tree: the user learns what keeps the agent.
    const long code = DB_ExecProcReturnValue(kCommand, id, -1);
    // Only 0 allows the delete. A positive code shows its reason, while a negative one, such as
    // the -1 handed to the call, refuses without a message from here.
    if (code > 0)
        DbShowMessage(keptReason(code), DbMessageIcon::Information);
    return code == 0;
}

bool SHORT_AGENT_INFO::DB_Delete(long id)
{
    return DB_ExecProcId(u" {call bp_agent_delete} ?", id);
}

bool SHORT_AGENT_INFO::DB_ChangeType(long id, short type)
{
    // The type is widened to long because the shared executor takes two numbers of that size.
    return DB_ExecProcId2(u"{call bp_agent_settype} ?,? ", id, long(type));
}

LoadResult SHORT_AGENT_INFO::DB_GetParent(long id, long& parent)
{
    // Id 0 has no parent to look up: nothing is called and the parent argument keeps its value.
    if (id == 0)
        return LoadResult(0);
    return DB_ExecProcLoadLong(u"{call bp_agent_getparent} ?", id, parent);
}

long SHORT_AGENT_INFO::DB_GetGUID(::GUID guid)
{
    return DB_ExecProcFindGuid(u"{? = call bp_agent_guid} ?", guid);
}

bool SHORT_AGENT_INFO::DB_LoadNested(long id, CSet<long>& set)
{
    set.SetAt(id); // stays even when the call fails
    // Rows go into the set as they arrive, and the set is not emptied first, so calls for several
    // agents can gather their ids in one set.
    return DB_RunRowQuery(
        QStringLiteral("{call bp_agent_nested2} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) { set.SetAt(rs.GetI4(1)); });
}

// False stands for no match, for an empty text and for a failed call alike; only true is a
// definite answer.
bool SHORT_AGENT_INFO::DB_HasDuplicate(const QString& text, int kind, long ownId)
{
    if (text.isEmpty())
        return false;
    // A kind outside 0 to 2 is treated as 0, so both -1 and 3 run the same search as kind 0.
    if (kind < 0 || kind > 2)
        kind = 0;
    return DbReported(false, [&] {
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral("{? = call bp_agent_duplicate} ?, ?, ?"));
        // Marker 1 is the return value, read after Execute; the inputs follow from 2.
        cmd.SetOutputI4(1, 0);
        cmd.SetI4(2, qint32(ownId));
        cmd.SetWStr(3, text, 512);
        cmd.SetI4(4, kind);
        cmd.Execute();
        return cmd.GetOutputI4(1) > 0;
    });
}

long SHORT_AGENT_INFO::DB_GetMyCompanyCount()
{
    return DB_ExecProcReturnLong(u"{call bp_agent_countmycompanies}");
}

long SHORT_AGENT_INFO::DB_GetFirstMyCompanyID()
{
    return DB_ExecProcReturnLong(u"{call bp_agent_firstmycompany}");
}

long SHORT_AGENT_INFO::DB_FindOne(FindOneMode, const COleVariant&)
{
    return 0;
}

// --- FULL_AGENT_INFO ----------------------------------------------------------------------------

LoadResult FULL_AGENT_INFO::DB_Load()
{
    // The id to load must already be in ID, as the payroll's month totals set it before they call
    // this.
    return DB_LoadCard(*this, QStringLiteral("{call bp_agent_load} ?"), readAgentCard);
}

bool FULL_AGENT_INFO::DB_Save()
{
    // The markers in the call text must match the fields that the binder sends from 1 on. A field
    // added to the card's record needs a marker here and a parameter in the procedure.
    return DB_SaveCard(QStringLiteral("{call bp_agent_save} ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?"),
                       [&](oledb::Command& cmd) { bindAgentCard(cmd, 1, *this); });
}

// --- DBC_AGENT_QUERY ----------------------------------------------------------------------------

void DBC_AGENT_QUERY::OnRow(SHORT_AGENT_INFO&) {}
// Both handlers do nothing by default, so a derived class overrides just the one its query calls:
// OnSetRow for the id set, OnRow for the others.
void DBC_AGENT_QUERY::OnSetRow(FULL_AGENT_INFO&) {}

bool DBC_AGENT_QUERY::Query(QUERY_TREE& query)
{
    return DB_QueryTreeLevel<SHORT_AGENT_INFO>(QStringLiteral(" {call bp_agent_tree} ?,?,?,?,?,?,?,?,?,?,?,?"), etAgent,
                                               query, readAgentTreeRow, [&](SHORT_AGENT_INFO& row) { OnRow(row); });
}

bool DBC_AGENT_QUERY::Query(QUERY_LIKE& query)
{
    CDbWaitCursor wait;
    SHORT_AGENT_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_agent_like} ?, ?, ?"),
        [&](oledb::Command& cmd) {
            cmd.SetWStr(1, query.Pattern, 512);
            cmd.SetI4(2, query.Short1);
            cmd.SetI4(3, query.Short2);
        },
        [&](const oledb::Rowset& rs) {
            row = SHORT_AGENT_INFO();
            row.ID = rs.GetI4(1);
            row.Type = rs.GetI2(2);
            rs.GetWStr(3, row.Name);
            rs.GetWStr(4, row.Tag);
            rs.GetWStr(5, row.Code);
            // Column 6 brings the agent's path, so visibility is judged without climbing the
            // parents by further calls. A hidden match is skipped and the search goes on.
            if (extAclIsItemVisibleTree(etAgent, row.ID, DB_ReadMainPath(rs, 6)))
                OnRow(row);
        });
}

bool DBC_AGENT_QUERY::Query(const CSet<long>& set)
{
    // The full record is used because these rows bring numbers and dates that the tree's rows do
    // not carry to OnRow. DB_ReadAgentSetRow clears it for each agent.
    FULL_AGENT_INFO row;
    return DB_QueryIdSet(QStringLiteral("{call bp_agent_load7} ?,?,?,?,?,?,?"), set, [&](oledb::Rowset& rs) {
        DB_ReadAgentSetRow(rs, row);
        OnSetRow(row);
    });
}

bool DBC_AGENT_QUERY::QueryNested(long id)
{
    SHORT_AGENT_INFO row;
    return DB_RunRowQuery(
        QStringLiteral("{call bp_agent_nested} ?"), [&](oledb::Command& cmd) { cmd.SetI4(1, qint32(id)); },
        [&](const oledb::Rowset& rs) {
            // Cleared for each agent, since a handler may have changed the buffer it was given.
            row = SHORT_AGENT_INFO();
            readAgentNestedRow(rs, row);
            OnRow(row);
        });
}

bool DBC_AGENT_QUERY::QueryMyCompanies()
{
    SHORT_AGENT_INFO row;
    return DB_RunRowQuery(
        QStringLiteral(" {call bp_agent_mycompanies}"), [](oledb::Command&) {},
        [&](const oledb::Rowset& rs) {
            row = SHORT_AGENT_INFO();
            // The type is in column 4 here, after name and tag, but in column 2 in the pattern
            // search, so the two blocks of reads cannot be exchanged.
            row.ID = rs.GetI4(1);
            rs.GetWStr(2, row.Name);
            rs.GetWStr(3, row.Tag);
            row.Type = rs.GetI2(4);
            rs.GetWStr(5, row.Code);
            OnRow(row);
        });
}
