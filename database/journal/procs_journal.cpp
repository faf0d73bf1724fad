// The journal of a period and the document lists.
//
// What the procedures mean (the client only picks one and forwards its switches):
//
// - The period is whole days: from the first day's start to the end of the last day (a time of
//   day in either date is dropped). Documents in the recycle bin are never listed. Only the
//   documents of the own company that the client sends are listed (op_company, the company they
//   were saved under; 0 is the book without companies).
// - The element: Kind -1, or an id of 0, lists every document; a folder (0) its own documents, an
//   account (1) the documents with a transaction on the account or any account below it in the
//   chart, debit or credit; an agent (2) those with a transaction to or from it or any agent below
//   it in its tree (a group stands for its members, as the account of sub-accounts does); an
//   entity (3) likewise with a transaction on it or an entity below it; a misc analytic item (4)
//   those with a transaction on it; a binder (5) the documents filed in it; a template (6) the
//   documents it made. Shortcuts in a group are not its members. The document lists also take the documents linked
//   to an operation (15: their link names it), of every date, since a document's links do not
//   depend on the period shown. Other kinds list nothing.
// - bp_journal_load2 and bp_doclist_load2 (the default) take the documents dated in the period;
//   the journal shows every transaction of each: its second column is the number of the
//   operation's transactions less one (0 for an operation without transactions), so that the
//   client's "plus one" is the number of lines.
// - bp_journal_load and bp_doclist_load (option bit 18) go by the transactions' own dates: a
//   document is listed when one of its transactions that touch the element is dated in the period,
//   whatever the document's date, and the journal shows those transactions only (the count is
//   theirs, less one). A document without transactions is not listed this way.
// - The document list's switches: AllDocs 0 lists only documents made with a form, 1 those
//   without one too; Switch2 1 drops the period (the element's documents of every date);
//   ExtraLong, when not 0, lists only the documents in that state.
// - Rows come in the order of the document's date, then its id.
//
// The lists leave out the documents the logged-on user may not see: those of a folder whose
// access list does not grant the view right, and those in a state that does not grant viewing
// (database/access/userrights.h); the administrator sees them all. The procedures take no user name
// from the client. On PostgreSQL a user who connects directly holds the table rights of the book's
// users and reads the tables whole: the database enforces the rights to tables, not this filter.
//
// Every list is answered from indexes, bounded by the period: the documents of a company by date
// (operations_date) and the transactions of each (transactions_op); by the transactions' dates,
// the period's transactions (transactions_date, or the element's own index), then their documents
// by id.

#include "database/access/userrights.h"
#include "database/journal/idchunks.h"
#include "database/journal/procedures.h"
#include "database/journal/records.h"

#include <algorithm>

#include <cmath>

namespace zdb {

namespace {

// What the request's element selects.
enum class Selection { All, Folder, Template, Account, Agent, Entity, Misc, Binder, Linked, Nothing };

Selection selectionOf(int kind, int id)
{
    if (kind == -1 || id == 0)
        return Selection::All;
    switch (kind) {
    case 0: return Selection::Folder;
    case 1: return Selection::Account;
    case 2: return Selection::Agent;
    case 3: return Selection::Entity;
    case 4: return Selection::Misc;
    case 5: return Selection::Binder;
    case 6: return Selection::Template;
    case 15: return Selection::Linked;
    default: return Selection::Nothing;
    }
}

// The period's bounds: the first day's start and the day after the last.
struct Period {
    double from;
    double to;
};

Period periodOf(const Call& c, int fromArg, int toArg)
{
    return {std::floor(c.arg(fromArg).toDouble()), std::floor(c.arg(toArg).toDouble()) + 1.0};
}

// The element and every element placed below it in its tree, as the table `name` (nine markers:
// the element's id).
#define JRN_BELOW(name, kind)                                                                                          \
    "WITH " name " (id) AS (SELECT CAST(? AS INTEGER) UNION SELECT elem_id FROM tree_items "                           \
    "WHERE elem_type = " kind " AND shortcut = 0 AND (a1 = ? OR a2 = ? OR a3 = ? OR a4 = ? OR a5 = ? "                 \
    "OR a6 = ? OR a7 = ? OR a8 = ?)) "
#define JRN_ACCOUNTS JRN_BELOW("accs", "1")
#define JRN_AGENTS JRN_BELOW("ags", "2")
#define JRN_ENTITIES JRN_BELOW("ents", "3")
#define JRN_ON_ACCOUNTS " AND (t.acc_db IN (SELECT id FROM accs) OR t.acc_cr IN (SELECT id FROM accs))"
#define JRN_ON_AGENT " AND (t.ag_to IN (SELECT id FROM ags) OR t.ag_from IN (SELECT id FROM ags))"
#define JRN_ON_ENTITY " AND t.ent_id IN (SELECT id FROM ents)"
// The analytic's rows of the period (markers: the item, the period's bounds).
#define JRN_ON_MISC                                                                                                    \
    " AND t.tr_id IN (SELECT m.tr_id FROM trans_misc m WHERE m.msc_id = ? AND m.tm_date >= ? AND m.tm_date < ?)"
#define JRN_IN_FOLDER " AND o.op_folder = ?"
#define JRN_BY_TEMPLATE " AND o.op_template = ?"
#define JRN_IN_BINDER " AND o.op_id IN (SELECT b.op_id FROM binder_docs b WHERE b.bnd_id = ?)"
// A transaction of the operation that touches the element (by the operation's date).
#define JRN_HAS(cond) " AND EXISTS (SELECT 1 FROM transactions t WHERE t.op_id = o.op_id" cond ")"
#define JRN_HAS_MISC                                                                                                   \
    " AND EXISTS (SELECT 1 FROM transactions t JOIN trans_misc m ON m.tr_id = t.tr_id "                                \
    "WHERE t.op_id = o.op_id AND m.msc_id = ?)"

// One statement for each selection (Nothing has none).
struct Texts {
    Sql all, folder, tmpl, account, agent, entity, misc, binder;

    Sql of(Selection s) const
    {
        switch (s) {
        case Selection::Folder: return folder;
        case Selection::Template: return tmpl;
        case Selection::Account: return account;
        case Selection::Agent: return agent;
        case Selection::Entity: return entity;
        case Selection::Misc: return misc;
        case Selection::Binder: return binder;
        default: return all;
        }
    }
};

// --- the journal ---------------------------------------------------------------------------------

// Markers: company, from, to, then the element's.
#define JRN_BY_DOC                                                                                                     \
    "SELECT o.op_id, (SELECT CASE WHEN count(*) > 0 THEN count(*) - 1 ELSE 0 END FROM transactions c "                 \
    "WHERE c.op_id = o.op_id), o.op_state, o.op_folder FROM operations o "                                             \
    "WHERE o.op_company = ? AND o.op_date >= ? AND o.op_date < ? AND o.op_done < 100"
#define JRN_BY_DOC_ORDER " ORDER BY o.op_date, o.op_id"

const Texts kJournalByDocDate{
    JRN_BY_DOC JRN_BY_DOC_ORDER,
    JRN_BY_DOC JRN_IN_FOLDER JRN_BY_DOC_ORDER,
    JRN_BY_DOC JRN_BY_TEMPLATE JRN_BY_DOC_ORDER,
    JRN_ACCOUNTS JRN_BY_DOC JRN_HAS(JRN_ON_ACCOUNTS) JRN_BY_DOC_ORDER,
    JRN_AGENTS JRN_BY_DOC JRN_HAS(JRN_ON_AGENT) JRN_BY_DOC_ORDER,
    JRN_ENTITIES JRN_BY_DOC JRN_HAS(JRN_ON_ENTITY) JRN_BY_DOC_ORDER,
    JRN_BY_DOC JRN_HAS_MISC JRN_BY_DOC_ORDER,
    JRN_BY_DOC JRN_IN_BINDER JRN_BY_DOC_ORDER,
};

// By the transactions' dates, in two steps, each from its index: the documents that have
// transactions of the element in the period, with their number (markers: from, to, then the
// transaction's element) ...
#define JRN_TRANS_OPS "SELECT t.op_id, count(*) FROM transactions t WHERE t.tr_date >= ? AND t.tr_date < ?"
#define JRN_TRANS_GROUP " GROUP BY t.op_id"

const Texts kTransOps{
    JRN_TRANS_OPS JRN_TRANS_GROUP,
    JRN_TRANS_OPS JRN_TRANS_GROUP,
    JRN_TRANS_OPS JRN_TRANS_GROUP,
    JRN_ACCOUNTS JRN_TRANS_OPS JRN_ON_ACCOUNTS JRN_TRANS_GROUP,
    JRN_AGENTS JRN_TRANS_OPS JRN_ON_AGENT JRN_TRANS_GROUP,
    JRN_ENTITIES JRN_TRANS_OPS JRN_ON_ENTITY JRN_TRANS_GROUP,
    JRN_TRANS_OPS JRN_ON_MISC JRN_TRANS_GROUP,
    JRN_TRANS_OPS JRN_TRANS_GROUP,
};

// ... then those documents by id (markers: company, the ids, the folder or template). A join
// would let PostgreSQL read every document of the book to match them.
#define JRN_OPS_OF_IDS                                                                                                 \
    "SELECT o.op_id, o.op_state, o.op_folder, o.op_date FROM operations o "                                            \
    "WHERE o.op_company = ? AND o.op_done < 100 AND o.op_id IN (" JRN_ID_MARKS ")"
const Sql kJournalOfIds[] = {JRN_OPS_OF_IDS, JRN_OPS_OF_IDS JRN_IN_FOLDER, JRN_OPS_OF_IDS JRN_BY_TEMPLATE,
                             JRN_OPS_OF_IDS JRN_IN_BINDER};

// Which of the by-id statements (plain, folder, template, binder) and its tail.
int ofIdsVariant(Selection s)
{
    switch (s) {
    case Selection::Folder: return 1;
    case Selection::Template: return 2;
    case Selection::Binder: return 3;
    default: return 0;
    }
}

QVariantList ofIdsTail(Selection s, int id)
{
    return ofIdsVariant(s) == 0 ? QVariantList{} : QVariantList{id};
}

// The element's markers after the statement's own. The analytic's, going by the transactions'
// dates, carry the period too.
void addElementArgs(QVariantList& args, Selection s, int id, const Period* transPeriod)
{
    switch (s) {
    case Selection::Folder:
    case Selection::Template:
    case Selection::Binder: args << id; break;
    case Selection::Misc:
        args << id;
        if (transPeriod)
            args << transPeriod->from << transPeriod->to;
        break;
    default: break;
    }
}

// The markers of the elements below the account, agent or entity (JRN_BELOW), which come first.
QVariantList belowArgs(Selection s, int id)
{
    QVariantList args;
    if (s == Selection::Account || s == Selection::Agent || s == Selection::Entity)
        for (int i = 0; i < 9; ++i)
            args << id;
    return args;
}

// The documents with transactions of the element dated in the period, by id, with their number.
std::vector<std::pair<int, qint64>> transOps(Connection& conn, Selection s, int id, const Period& p)
{
    QVariantList args = belowArgs(s, id);
    args << p.from << p.to;
    if (ofIdsVariant(s) == 0)
        addElementArgs(args, s, id, &p);
    Statement q = conn.statement(kTransOps.of(s));
    q.run(args);
    std::vector<std::pair<int, qint64>> out;
    while (q.next())
        out.push_back({int(q.integer(0)), q.integer(1)});
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> idsOf(const std::vector<std::pair<int, qint64>>& ops)
{
    std::vector<int> ids;
    ids.reserve(ops.size());
    for (const auto& op : ops)
        ids.push_back(op.first);
    return ids;
}

// The work area's document views in the journal, by the documents' own dates (markers: company,
// from, to; a favorites folder's id last): documents without a template, those not complete,
// those in the trash, a favorites folder's documents.
#define JRN_VIEW(condition)                                                                                            \
    "SELECT o.op_id, (SELECT CASE WHEN count(*) > 0 THEN count(*) - 1 ELSE 0 END FROM transactions c "                 \
    "WHERE c.op_id = o.op_id), o.op_state, o.op_folder FROM operations o "                                             \
    "WHERE o.op_company = ? AND o.op_date >= ? AND o.op_date < ? AND " condition JRN_BY_DOC_ORDER

const Sql* journalViewText(int kind)
{
    static const Sql untemplated = JRN_VIEW("o.op_done < 100 AND (o.op_template IS NULL OR o.op_template = 0)"),
                     incomplete = JRN_VIEW("o.op_done < 100 AND o.op_done <> 2"), trash = JRN_VIEW("o.op_done >= 100"),
                     favorites = JRN_VIEW("o.op_done < 100 AND o.op_id IN (SELECT f.elem_id FROM favorite_items f "
                                          "WHERE f.fav_id = ? AND f.elem_kind = 0)");
    switch (kind) {
    case 30: return &untemplated;
    case 31: return &incomplete;
    case 34: return &trash;
    case 39: return &favorites;
    default: return nullptr;
    }
}

// The rows the user may see, the document's state and folder in the columns given; an
// administrator's go on as the statement reads them.
void addVisible(Call& c, Statement&& q, int stateColumn, int folderColumn, std::vector<ColumnKind> kinds = {})
{
    ListViewer viewer(c.conn());
    if (viewer.seesAll()) {
        c.addResult(ResultSet(std::move(q), std::move(kinds)));
        return;
    }
    std::vector<QVariantList> rows;
    const int columns = q.columnCount();
    while (q.next())
        if (viewer.seesDocument(long(q.integer(folderColumn)), long(q.integer(stateColumn))))
            rows.push_back(jrn::rowOf(q, columns));
    c.addResult(ResultSet(std::move(rows), std::move(kinds)));
}

void addVisible(Call& c, std::vector<QVariantList> rows, int stateColumn, int folderColumn,
                std::vector<ColumnKind> kinds = {})
{
    ListViewer viewer(c.conn());
    if (!viewer.seesAll())
        std::erase_if(rows, [&](const QVariantList& row) {
            return !viewer.seesDocument(long(row[folderColumn].toLongLong()), long(row[stateColumn].toLongLong()));
        });
    c.addResult(ResultSet(std::move(rows), std::move(kinds)));
}

// The journal's columns of a document's state and folder.
constexpr int kJournalState = 2, kJournalFolder = 3;

// (kind, id, from, to, company). Rows: operation, transactions shown less one, state, folder.
void journal(Call& c, bool byTransDate)
{
    const int kind = c.argInt(0), id = c.argInt(1), company = c.argInt(4);
    // The document views are no element: without this they would list every document.
    if (const Sql* view = journalViewText(kind)) {
        const Period p = periodOf(c, 2, 3);
        QVariantList args{company, p.from, p.to};
        if (kind == 39)
            args << id;
        Statement q = c.conn().statement(*view);
        q.run(args);
        addVisible(c, std::move(q), kJournalState, kJournalFolder);
        return;
    }
    const Selection s = selectionOf(kind, id);
    // The journal lists no linked documents: that selection belongs to the document lists.
    if (s == Selection::Nothing || s == Selection::Linked) {
        c.addResult(ResultSet(std::vector<QVariantList>{}));
        return;
    }
    const Period p = periodOf(c, 2, 3);
    if (byTransDate) {
        const auto ops = transOps(c.conn(), s, id, p);
        std::vector<QVariantList> rows;
        jrn::forIdChunks(c.conn(), kJournalOfIds[ofIdsVariant(s)], {company}, idsOf(ops), ofIdsTail(s, id),
                         [&](const Statement& q) {
                             const int op = int(q.integer(0));
                             const auto it = std::lower_bound(ops.begin(), ops.end(), std::pair<int, qint64>{op, 0});
                             rows.push_back({op, it->second - 1, q.value(1), q.value(2), q.value(3)});
                         });
        jrn::sortByDateAndId(rows, 4, 0);
        for (QVariantList& row : rows)
            row.removeLast(); // the date, which only ordered them
        addVisible(c, std::move(rows), kJournalState, kJournalFolder);
        return;
    }
    QVariantList args = belowArgs(s, id);
    args << company << p.from << p.to;
    addElementArgs(args, s, id, nullptr);
    Statement q = c.conn().statement(kJournalByDocDate.of(s));
    q.run(args);
    addVisible(c, std::move(q), kJournalState, kJournalFolder);
}

void bp_journal_load(Call& c)
{
    journal(c, true);
}

void bp_journal_load2(Call& c)
{
    journal(c, false);
}

// (transaction). Rows: id, analytic item, slot - by slot.
void bp_misc_trans(Call& c)
{
    Statement q = c.conn().statement("SELECT tm_id, msc_id, tm_no FROM trans_misc WHERE tr_id = ? ORDER BY tm_no");
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q)));
}

// --- the document lists --------------------------------------------------------------------------

constexpr auto kDocColumns = zdbColumns(ZDB_DOCLIST_RECORD);
const std::vector<ColumnKind> kDocKinds = zdbColumnKinds(ZDB_DOCLIST_RECORD);
// The record's columns of the document's state and folder.
constexpr int kDocStateColumn = 8, kDocFolderColumn = 25;

// Markers: company, from, to, all documents, state, state, then the element's.
#define DOC_BY_DOC                                                                                                     \
    " FROM operations o WHERE o.op_company = ? AND o.op_date >= ? AND o.op_date < ? AND o.op_done < 100 "              \
    "AND (? = 1 OR o.op_form IS NOT NULL) AND (? = 0 OR o.op_state = ?)"
#define DOC_ORDER " ORDER BY o.op_date, o.op_id"

constexpr auto kDocAll = sqlJoin("SELECT ", kDocColumns.text, DOC_BY_DOC DOC_ORDER);
constexpr auto kDocFolder = sqlJoin("SELECT ", kDocColumns.text, DOC_BY_DOC JRN_IN_FOLDER DOC_ORDER);
constexpr auto kDocTemplate = sqlJoin("SELECT ", kDocColumns.text, DOC_BY_DOC JRN_BY_TEMPLATE DOC_ORDER);
constexpr auto kDocAccount =
    sqlJoin(JRN_ACCOUNTS "SELECT ", kDocColumns.text, DOC_BY_DOC JRN_HAS(JRN_ON_ACCOUNTS) DOC_ORDER);
constexpr auto kDocAgent = sqlJoin(JRN_AGENTS "SELECT ", kDocColumns.text, DOC_BY_DOC JRN_HAS(JRN_ON_AGENT) DOC_ORDER);
constexpr auto kDocEntity =
    sqlJoin(JRN_ENTITIES "SELECT ", kDocColumns.text, DOC_BY_DOC JRN_HAS(JRN_ON_ENTITY) DOC_ORDER);
constexpr auto kDocMisc = sqlJoin("SELECT ", kDocColumns.text, DOC_BY_DOC JRN_HAS_MISC DOC_ORDER);
constexpr auto kDocBinder = sqlJoin("SELECT ", kDocColumns.text, DOC_BY_DOC JRN_IN_BINDER DOC_ORDER);

// The documents linked to one (markers: the operation, company, all documents, state, state),
// from the index of links.
constexpr auto kDocLinked = sqlJoin("SELECT ", kDocColumns.text,
                                    " FROM operations o WHERE o.op_link = ? AND o.op_company = ? AND o.op_done < 100 "
                                    "AND (? = 1 OR o.op_form IS NOT NULL) AND (? = 0 OR o.op_state = ?)" DOC_ORDER);

// The work area's document views (markers as DOC_BY_DOC): documents without a template, those
// not complete, those in the trash; and a favorites folder's documents (its id last).
constexpr auto kDocUntemplated =
    sqlJoin("SELECT ", kDocColumns.text, DOC_BY_DOC " AND (o.op_template IS NULL OR o.op_template = 0)" DOC_ORDER);
constexpr auto kDocIncomplete = sqlJoin("SELECT ", kDocColumns.text, DOC_BY_DOC " AND o.op_done <> 2" DOC_ORDER);
constexpr auto kDocTrash =
    sqlJoin("SELECT ", kDocColumns.text,
            " FROM operations o WHERE o.op_company = ? AND o.op_date >= ? AND o.op_date < ? "
            "AND o.op_done >= 100 AND (? = 1 OR o.op_form IS NOT NULL) AND (? = 0 OR o.op_state = ?)" DOC_ORDER);
constexpr auto kDocFavorites = sqlJoin("SELECT ", kDocColumns.text,
                                       DOC_BY_DOC " AND o.op_id IN (SELECT f.elem_id FROM favorite_items f "
                                                  "WHERE f.fav_id = ? AND f.elem_kind = 0)" DOC_ORDER);

// The statement of a document view's kind code, null for the element kinds.
const Sql* docViewText(int kind)
{
    static const Sql untemplated = kDocUntemplated.text, incomplete = kDocIncomplete.text, trash = kDocTrash.text,
                     favorites = kDocFavorites.text;
    switch (kind) {
    case 30: return &untemplated;
    case 31: return &incomplete;
    case 34: return &trash;
    case 39: return &favorites;
    default: return nullptr;
    }
}

const Texts kDocsByDocDate{kDocAll.text,   kDocFolder.text, kDocTemplate.text, kDocAccount.text,
                           kDocAgent.text, kDocEntity.text, kDocMisc.text,     kDocBinder.text};

// By the transactions' dates: the documents of transOps() by id (markers: company, all documents,
// state, state, the ids, the folder or template).
#define DOC_OF_IDS                                                                                                     \
    " FROM operations o WHERE o.op_company = ? AND o.op_done < 100 AND (? = 1 OR o.op_form IS NOT NULL) "              \
    "AND (? = 0 OR o.op_state = ?) AND o.op_id IN (" JRN_ID_MARKS ")"
constexpr auto kDocOfIds = sqlJoin("SELECT ", kDocColumns.text, DOC_OF_IDS);
constexpr auto kDocOfIdsFolder = sqlJoin("SELECT ", kDocColumns.text, DOC_OF_IDS JRN_IN_FOLDER);
constexpr auto kDocOfIdsTemplate = sqlJoin("SELECT ", kDocColumns.text, DOC_OF_IDS JRN_BY_TEMPLATE);
constexpr auto kDocOfIdsBinder = sqlJoin("SELECT ", kDocColumns.text, DOC_OF_IDS JRN_IN_BINDER);
const Sql kDocsOfIds[] = {kDocOfIds.text, kDocOfIdsFolder.text, kDocOfIdsTemplate.text, kDocOfIdsBinder.text};

// (kind, id, from, to, all documents, no period, state, company). Rows: the document-list record.
void docList(Call& c, bool byTransDate)
{
    const int kind = c.argInt(0), id = c.argInt(1), company = c.argInt(7), state = c.argInt(6);
    const int allDocs = c.argInt(4) != 0 ? 1 : 0;
    // The document views go by the documents' own dates whatever the option says.
    if (const Sql* view = docViewText(kind)) {
        const Period p = c.argInt(5) != 0 ? Period{-1.0e7, 1.0e7} : periodOf(c, 2, 3);
        QVariantList args{company, p.from, p.to, allDocs, state, state};
        if (kind == 39)
            args << id;
        Statement q = c.conn().statement(*view);
        q.run(args);
        addVisible(c, std::move(q), kDocStateColumn, kDocFolderColumn, kDocKinds);
        return;
    }
    const Selection s = selectionOf(kind, id);
    if (s == Selection::Nothing) {
        c.addResult(ResultSet(std::vector<QVariantList>{}, kDocKinds));
        return;
    }
    if (s == Selection::Linked) {
        Statement q = c.conn().statement(kDocLinked.text);
        q.run({id, company, allDocs, state, state});
        addVisible(c, std::move(q), kDocStateColumn, kDocFolderColumn, kDocKinds);
        return;
    }
    // Without the period, every date: the bounds lie beyond any book's days.
    const Period p = c.argInt(5) != 0 ? Period{-1.0e7, 1.0e7} : periodOf(c, 2, 3);
    if (byTransDate) {
        std::vector<QVariantList> rows;
        jrn::forIdChunks(c.conn(), kDocsOfIds[ofIdsVariant(s)], {company, allDocs, state, state},
                         idsOf(transOps(c.conn(), s, id, p)), ofIdsTail(s, id),
                         [&](const Statement& q) { rows.push_back(jrn::rowOf(q, int(kDocKinds.size()))); });
        jrn::sortByDateAndId(rows, 2, 0);
        addVisible(c, std::move(rows), kDocStateColumn, kDocFolderColumn, kDocKinds);
        return;
    }
    QVariantList args = belowArgs(s, id);
    args << company << p.from << p.to << allDocs << state << state;
    addElementArgs(args, s, id, nullptr);
    Statement q = c.conn().statement(kDocsByDocDate.of(s));
    q.run(args);
    addVisible(c, std::move(q), kDocStateColumn, kDocFolderColumn, kDocKinds);
}

void bp_doclist_load(Call& c)
{
    docList(c, true);
}

void bp_doclist_load2(Call& c)
{
    docList(c, false);
}

// (seven ids, 0 for none). Rows: the documents of those ids, in the recycle bin or not, whatever
// their company; by id.
void bp_doclist_load7(Call& c)
{
    static constexpr auto kLoad = sqlJoin("SELECT ", kDocColumns.text,
                                          " FROM operations o WHERE o.op_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY o.op_id");
    QVariantList ids;
    for (int i = 0; i < 7; ++i)
        ids << c.argInt(i);
    Statement q = c.conn().statement(kLoad.text);
    q.run(ids);
    // Seven ids name documents of any folder: those the user may not see are left out.
    addVisible(c, std::move(q), kDocStateColumn, kDocFolderColumn, kDocKinds);
}

const Procedure kProcedures[] = {
    {"bp_journal_load", bp_journal_load, "iiddi", Access::Reads, visibleIn(0, 1)},
    {"bp_journal_load2", bp_journal_load2, "iiddi", Access::Reads, visibleIn(0, 1)},
    {"bp_misc_trans", bp_misc_trans, "i", Access::Reads, seenRow(0)},
    {"bp_doclist_load", bp_doclist_load, "iiddiiii", Access::Reads, visibleIn(0, 1)},
    {"bp_doclist_load2", bp_doclist_load2, "iiddiiii", Access::Reads, visibleIn(0, 1)},
    {"bp_doclist_load7", bp_doclist_load7, "iiiiiii", Access::Reads, kAnyone},
};

} // namespace

Sql journalStatement(bool byTransDate, bool ofAccount)
{
    const Texts& texts = byTransDate ? kTransOps : kJournalByDocDate;
    return ofAccount ? texts.account : texts.all;
}

Sql docListStatement(bool byTransDate, bool ofAccount)
{
    const Texts& texts = byTransDate ? kTransOps : kDocsByDocDate;
    return ofAccount ? texts.account : texts.all;
}

Sql docLinkedStatement()
{
    return kDocLinked.text;
}

std::span<const Procedure> journalQueryProcedures()
{
    return kProcedures;
}

} // namespace zdb
