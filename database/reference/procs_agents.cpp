// Agents: the counterparties of the book in one tree (element kind 2 of tree_items). An agent has
// one main place in the tree and may have shortcuts under other groups.
//
// Own companies: the agents of kind 5 (an enterprise marked as one's own firm), and the agent
// that system parameter MY_COMPANY names, whatever its kind; that one comes first.

#include "database/changelog.h"
#include "database/reference/procedures.h"
#include "database/reference/records.h"

#include "database/reference/agentcolumns.h"
#include "database/reference/elementargs.h"
#include "database/reference/elementtree.h"
#include "database/reference/treeelement.h"
#include "database/rowversion.h"

namespace zdb {

namespace {

constexpr int kAgent = 2;

#define MY_COMPANY_ID "(SELECT num_value FROM sys_params WHERE name = 'MY_COMPANY')"
#define MY_COMPANIES " FROM agents a WHERE a.ag_type = 5 OR a.ag_id = " MY_COMPANY_ID " "

// What keeps an agent from being deleted, with the code bp_agent_candelete answers. Each
// statement takes the agent's id and gives a row while the agent is kept. Areas whose records
// point at agents add their check here.
const args::Keeper kKeepers[] = {
    {1, "SELECT 1 FROM tree_items WHERE elem_type = 2 AND a1 = ?"}, // has children
    {2, "SELECT 1 FROM sys_params WHERE name = 'MY_COMPANY' AND num_value = ?"}, // the own company
    {3, "SELECT 1 FROM bank_accounts WHERE ag_id = ?"}, // holds bank accounts
    {4, "SELECT 1 FROM series WHERE ag_from = ?"}, // supplied a batch
    {5, "SELECT 1 FROM recipe_entries WHERE ag_id = ?"}, // named in a recipe
    {6, "SELECT 1 FROM misc_items WHERE msc_refkind = 1 AND msc_reffolder = ?"}, // folder of a reference type
    {7, "SELECT 1 FROM transactions WHERE ag_to = ?"}, // the agent to of a posting
    {8, "SELECT 1 FROM transactions WHERE ag_from = ?"}, // the agent from of a posting
    {9, ZDB_OFFERED_IN_POSTING(1)}, // the analytic of a posting, offered by a reference type
    {10, "SELECT 1 FROM payroll_journal WHERE pj_agent = ?"}, // a line of the payroll journal
};

int keptBy(Connection& conn, int id)
{
    return args::keptBy(conn, kKeepers, id);
}

QString requiredName(const Call& c, int i)
{
    return args::requiredText(c, i, QStringLiteral("An agent needs a name."));
}

constexpr treeelement::Table kAgents{kAgent,
                                     "agent",
                                     "SELECT 1 FROM agents WHERE ag_guid = ?",
                                     "UPDATE agents SET ag_name = ? WHERE ag_id = ?",
                                     "DELETE FROM agents WHERE ag_id = ?",
                                     "An agent with this GUID exists already.",
                                     "The new agent got no id.",
                                     "The agent %1 does not exist."};

void requireRow(const Statement& q, int id)
{
    args::requireOneRow(q, treeelement::missing(kAgents, id));
}

// (name, type, parent, GUID or NULL) -> new id. The agent gets its main place under the parent
// (0 the top); a missing GUID is made here.
void bp_agent_createnew(Call& c)
{
    const QString name = requiredName(c, 0);
    const int type = c.argInt(1), parent = c.argInt(2);
    const QString guid = treeelement::guidArg(c, 3, kAgents);
    const elementtree::Ancestors place =
        elementtree::placeBelow(c.conn(), kAgent, parent,
                                QStringLiteral("The group %1 of the new agent does not exist.").arg(parent),
                                QStringLiteral("agent"));
    treeelement::requireGuidFree(c.conn(), kAgents, guid);
    const int id =
        treeelement::insertWithPlace(c.conn(), kAgents,
                                     "INSERT INTO agents (ag_type, ag_name, ag_guid) VALUES (?, ?, ?) RETURNING ag_id",
                                     {type, name, guid}, place);
    treeelement::created(c, kAgents, id);
}

// The versions of the cards (database/rowversion.h).
constexpr VersionedRows kAgentRows{"agents", "SELECT ag_version FROM agents WHERE ag_id = ?",
                                   "UPDATE agents SET ag_version = ag_version + 1 WHERE ag_id = ? RETURNING ag_version",
                                   "The agent"};

// (id, name).
void bp_agent_rename(Call& c)
{
    treeelement::rename(c, kAgents, c.argInt(0), requiredName(c, 1),
                        [](Connection& conn, int id) { moveRowVersion(conn, kAgentRows, id); });
}

// (id) -> 0 when the agent may be deleted, else the code of what keeps it (kKeepers).
void bp_agent_candelete(Call& c)
{
    c.setReturn(keptBy(c.conn(), c.argInt(0)));
}

// (id): the agent with all its places in the tree and its access-list entries. Refused while
// anything keeps it.
void bp_agent_delete(Call& c)
{
    const int id = c.argInt(0);
    args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM agents WHERE ag_id = ?"), id);
    if (const int code = keptBy(c.conn(), id); code == 1)
        throw Error(Error::Kind::Refused, QStringLiteral("The agent has agents below it and cannot be deleted."));
    else if (code >= 7 && code <= 9)
        throw Error(Error::Kind::Refused, QStringLiteral("The agent is used in postings and cannot be deleted."));
    else if (code != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("The agent is in use and cannot be deleted."));
    treeelement::removeRow(c.conn(), kAgents, id);
}

// (id, type).
void bp_agent_settype(Call& c)
{
    Statement q = c.conn().statement("UPDATE agents SET ag_type = ? WHERE ag_id = ?");
    q.run({c.argInt(1), c.argInt(0)});
    requireRow(q, c.argInt(0));
    changelog::write(c.conn(), kAgent, c.argInt(0), changelog::Action::Changed);
}

// (id). Row: the parent of the agent's main place (0 at the top); no row when it has none.
void bp_agent_getparent(Call& c)
{
    elementtree::addParentRow(c, kAgent, c.argInt(0));
}

// (GUID) -> the id of the agent with it; 0 when none.
void bp_agent_guid(Call& c)
{
    c.setReturn(args::idByGuid(c.conn(), "SELECT ag_id FROM agents WHERE ag_guid = ?", c.arg(0)));
}

// (id). Rows: each agent placed anywhere below the agent, once.
void bp_agent_nested2(Call& c)
{
    treeelement::nestedRows(c, "SELECT elem_id FROM (" ZDB_TREE_NESTED("2") ") n ORDER BY elem_id");
}

// (own id, text, kind) -> the number of other agents that carry the text, compared without
// regard to case or surrounding blanks: kind 0 in the code, 1 the VAT number, 2 the registration
// number - the three numbers that identify a counterparty, in the order of the agents' fields.
void bp_agent_duplicate(Call& c)
{
    const QString text = c.argText(1).trimmed().toLower();
    int count = 0;
    if (!text.isEmpty()) {
        Statement q = c.conn().statement(
            "SELECT count(*) FROM agents WHERE ag_id <> ? AND zem_fold(trim(CASE CAST(? AS INTEGER) WHEN 1 THEN ag_vatno "
            "WHEN 2 THEN ag_regno ELSE ag_code END)) = ?");
        q.run({c.argInt(0), c.argInt(2), text});
        if (q.next())
            count = q.value(0).toInt();
    }
    c.setReturn(count);
}

void bp_agent_countmycompanies(Call& c)
{
    Statement q = c.conn().statement("SELECT count(*)" MY_COMPANIES);
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

void bp_agent_firstmycompany(Call& c)
{
    Statement q = c.conn().statement("SELECT a.ag_id" MY_COMPANIES "ORDER BY CASE WHEN a.ag_id = " MY_COMPANY_ID
                                     " THEN 0 ELSE 1 END, zem_fold(a.ag_name), a.ag_id LIMIT 1");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

void bp_agent_mycompanies(Call& c)
{
    Statement q = c.conn().statement("SELECT a.ag_id, a.ag_name, a.ag_tag, a.ag_type, a.ag_code" MY_COMPANIES
                                     "ORDER BY CASE WHEN a.ag_id = " MY_COMPANY_ID " THEN 0 ELSE 1 END, "
                                     "zem_fold(a.ag_name), a.ag_id");
    q.run({});
    c.addResult(ResultSet(std::move(q)));
}

// (path 1..8, administrator flag, user name, view option, caller's flags). Rows: the items
// directly below the item at the path (the top for eight zeros), groups first, then by name. The
// view option (which name the lists show) and the caller's flags (what its tree inserts) are the
// client's own business: the rows are the same whatever they are. Visibility is the client's
// access-list filter; the flag and the name it sends are not trusted here and not used.
void bp_agent_tree(Call& c)
{
    static constexpr auto kTree =
        sqlJoin("SELECT ", zdbColumns(ZDB_AGENT_TREE_RECORD).text,
                " FROM tree_items t JOIN agents a ON a.ag_id = t.elem_id WHERE " ZDB_TREE_LEVEL(
                    "2") " ORDER BY CASE WHEN a.ag_type = 0 THEN 0 ELSE 1 END, zem_fold(a.ag_name), a.ag_id");
    treeelement::levelRows(c, kTree.text, zdbColumnKinds(ZDB_AGENT_TREE_RECORD));
}

// (pattern, field, like mode). Rows: the agents whose field matches the pattern without regard to
// case, by name, each with the path of its main place (the agent first). The field is the agents'
// searchable text by its index: 0 the name, 1 tag, 2 code, 3 VAT number, 4 registration number,
// 5 personnel number, 6 phone, 7 address, 8 e-mail, 9 web address, 10 contact, 11 country,
// 12 passport (any other: the name). Like mode 1: the field begins with the pattern; 2: the field
// is the pattern; any other: the field contains it. The pattern's characters are taken literally;
// an empty pattern finds nothing.
void bp_agent_like(Call& c)
{
    const QString pattern = args::likeLiteral(c.argText(0).toLower());
    const int mode = c.argInt(2);
    const QString like = mode == 2   ? pattern
                         : mode == 1 ? pattern + QLatin1Char('%')
                                     : QLatin1Char('%') + pattern + QLatin1Char('%');
    Statement q = c.conn().statement("SELECT a.ag_id, a.ag_type, a.ag_name, a.ag_tag, a.ag_code, " ZDB_TREE_MAIN_PATH(
        "a.ag_id") " FROM agents a LEFT JOIN tree_items t ON t.elem_type = 2 AND t.elem_id = a.ag_id AND t.shortcut = 0 "
                   "WHERE ? <> '' AND zem_fold(CASE CAST(? AS INTEGER) WHEN 1 THEN a.ag_tag WHEN 2 THEN a.ag_code "
                   "WHEN 3 THEN a.ag_vatno WHEN 4 THEN a.ag_regno WHEN 5 THEN a.ag_tabno WHEN 6 THEN a.ag_phone "
                   "WHEN 7 THEN a.ag_address WHEN 8 THEN a.ag_email WHEN 9 THEN a.ag_www WHEN 10 THEN a.ag_contact "
                   "WHEN 11 THEN a.ag_country WHEN 12 THEN a.ag_passport ELSE a.ag_name END) LIKE ? ESCAPE '\\' "
                   "ORDER BY zem_fold(a.ag_name), a.ag_id");
    q.run({pattern, c.argInt(1), like});
    c.addResult(ResultSet(std::move(q)));
}

// (seven ids, 0 in unused slots). Rows: those agents in the set layout.
void bp_agent_load7(Call& c)
{
    treeelement::setRows(c,
                         "SELECT " ZDB_AGENT_SET_COLUMNS "FROM agents a "
                         "WHERE a.ag_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY a.ag_id",
                         agentSetKinds());
}

// (id). Rows: each agent placed anywhere below the agent, once, nearest first, then by name;
// Extra is how many levels below the agent it stands at its nearest (1 directly below).
void bp_agent_nested(Call& c)
{
    static constexpr auto kNested =
        sqlJoin("SELECT ", zdbColumns(ZDB_AGENT_NESTED_RECORD).text,
                " FROM agents a JOIN (" ZDB_TREE_NESTED("2") ") n ON n.elem_id = a.ag_id "
                                                             "ORDER BY n.depth, zem_fold(a.ag_name), a.ag_id");
    treeelement::nestedRows(c, kNested.text, zdbColumnKinds(ZDB_AGENT_NESTED_RECORD));
}

// (id). Row: the card.
void bp_agent_load(Call& c)
{
    noteLoadedVersion(c.conn(), kAgentRows, c.argInt(0));
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_AGENT_CARD_RECORD).text, " FROM agents WHERE ag_id = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_AGENT_CARD_RECORD)));
}

// (id, name, tag, memo, code, address, phone, VAT number, registration number, personnel number,
// passport, date in, date out, contact, country, e-mail, web address): writes the card; kind,
// place and GUID are not changed here.
void bp_agent_save(Call& c)
{
    zdbCutSavedTexts(c, ZDB_AGENT_CARD_RECORD);
    const int id = c.argInt(0);
    QVariantList values{requiredName(c, 1)};
    for (int i = 2; i <= 10; ++i)
        values << c.arg(i);
    values << args::dateArg(c, 11, QStringLiteral("A date of the agent"))
           << args::dateArg(c, 12, QStringLiteral("A date of the agent"));
    for (int i = 13; i <= 16; ++i)
        values << c.arg(i);
    values << id;
    Statement q =
        c.conn().statement("UPDATE agents SET ag_name = ?, ag_tag = ?, ag_memo = ?, ag_code = ?, ag_address = ?, "
                           "ag_phone = ?, ag_vatno = ?, ag_regno = ?, ag_tabno = ?, ag_passport = ?, ag_datein = ?, "
                           "ag_dateout = ?, ag_contact = ?, ag_country = ?, ag_email = ?, ag_www = ? WHERE ag_id = ?");
    q.run(values);
    requireRow(q, id);
    saveRowVersion(c.conn(), kAgentRows, id);
    changelog::write(c.conn(), kAgent, id, changelog::Action::Changed);
}

const Procedure kProcedures[] = {
    {"bp_agent_createnew", bp_agent_createnew, "tiig", element(acl::kAgent, 2, acl::kEdit)},
    {"bp_agent_rename", bp_agent_rename, "it", element(acl::kAgent, 0, acl::kEdit)},
    {"bp_agent_candelete", bp_agent_candelete, "i", Access::Reads, kAnyone},
    {"bp_agent_delete", bp_agent_delete, "i", element(acl::kAgent, 0, acl::kEdit)},
    {"bp_agent_settype", bp_agent_settype, "ii", element(acl::kAgent, 0, acl::kEdit)},
    {"bp_agent_getparent", bp_agent_getparent, "i", Access::Reads, kAnyone},
    {"bp_agent_guid", bp_agent_guid, "v", Access::Reads, kAnyone},
    {"bp_agent_nested2", bp_agent_nested2, "i", Access::Reads, kAnyone},
    {"bp_agent_duplicate", bp_agent_duplicate, "iti", Access::Reads, kAnyone},
    {"bp_agent_countmycompanies", bp_agent_countmycompanies, "", Access::Reads, kAnyone},
    {"bp_agent_firstmycompany", bp_agent_firstmycompany, "", Access::Reads, kAnyone},
    {"bp_agent_tree", bp_agent_tree, "vvvvvvvvvvvv", Access::Reads, kAnyone},
    {"bp_agent_like", bp_agent_like, "tii", Access::Reads, kAnyone},
    {"bp_agent_load7", bp_agent_load7, "iiiiiii", Access::Reads, kAnyone},
    {"bp_agent_nested", bp_agent_nested, "i", Access::Reads, kAnyone},
    {"bp_agent_mycompanies", bp_agent_mycompanies, "", Access::Reads, kAnyone},
    {"bp_agent_load", bp_agent_load, "i", Access::Reads, kAnyone},
    {"bp_agent_save", bp_agent_save, "ivvvvvvvvvvddvvvv", element(acl::kAgent, 0, acl::kEdit)},
};

} // namespace

std::span<const Procedure> agentProcedures()
{
    return kProcedures;
}

} // namespace zdb
