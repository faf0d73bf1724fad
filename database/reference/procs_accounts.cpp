// Charts of accounts and their accounts in one tree (element kind 1 of tree_items). A chart stands
// at the top with a negative kind; groups (kind 0) and accounts (other kinds) stand below it, an
// account may have sub-accounts below it. The chart of an element is the top of its main place.
//
// Codes: a non-empty code names one element of its chart (charts: one chart), so that a code
// typed by the user finds one account. Codes and names are stored without surrounding blanks.

#include "database/changelog.h"
#include "database/reference/procedures.h"
#include "database/reference/records.h"

#include "database/reference/codeorder.h"
#include "database/reference/elementargs.h"
#include "database/reference/elementtree.h"
#include "database/reference/placerules.h"
#include "database/reference/procs_enums.h"
#include "database/reference/treeelement.h"
#include "database/rowversion.h"

namespace zdb {

namespace procs_accounts {

constexpr int kAccount = 1; // the accounts' kind in tree_items
constexpr int kChartKind = -1; // the kind a new chart gets

// The chart of a tree item `m`: the item's last ancestor, or the element itself at the top.
#define ZDB_ACC_CHART(m)                                                                                               \
    "CASE WHEN " m ".a1 = 0 THEN " m ".elem_id ELSE COALESCE(NULLIF(" m ".a8, 0), NULLIF(" m ".a7, 0), "               \
    "NULLIF(" m ".a6, 0), NULLIF(" m ".a5, 0), NULLIF(" m ".a4, 0), NULLIF(" m ".a3, 0), "                             \
    "NULLIF(" m ".a2, 0), " m ".a1) END"
// The text of a chart `p` that its accounts carry: its code, or the start of its name when it has
// no code.
#define ZDB_ACC_PLAN_TEXT(p) "COALESCE(NULLIF(" p ".acc_code, ''), substr(" p ".acc_name, 1, 50))"
// The main place `m` of the account `a` and its chart `p`.
#define ZDB_ACC_MAIN_PLACE                                                                                             \
    " JOIN tree_items m ON m.elem_type = 1 AND m.elem_id = a.acc_id AND m.shortcut = 0 "                               \
    "JOIN accounts p ON p.acc_id = " ZDB_ACC_CHART("m") " "

using elementtree::Ancestors;

// What keeps an element of the account tree from being deleted, with the code that
// bp_account_candelete answers. Each statement takes the id and gives a row while it is kept.
// Areas whose records point at accounts add their check here.
const args::Keeper kKeepers[] = {
    {1, "SELECT 1 FROM tree_items WHERE elem_type = 1 AND a1 = ?"}, // has children or shortcuts below
    {2, "SELECT 1 FROM bank_accounts WHERE acc_id = ?"}, // the ledger account of a bank account
    {3, "SELECT 1 FROM entities WHERE ent_acc = ?"}, // the account of an entity's card
    {4, "SELECT 1 FROM transactions WHERE acc_db = ?"}, // debited by a posting
    {5, "SELECT 1 FROM transactions WHERE acc_cr = ?"}, // credited by a posting
};

int keptBy(Connection& conn, int id)
{
    return args::keptBy(conn, kKeepers, id);
}

std::optional<Ancestors> mainPlace(Connection& conn, int id)
{
    return elementtree::mainPlace(conn, kAccount, id);
}

int chartOf(int id, const Ancestors& anc)
{
    for (int i = 7; i >= 0; --i)
        if (anc[size_t(i)] != 0)
            return anc[size_t(i)];
    return id;
}

QString requiredName(const Call& c, int i)
{
    return args::requiredText(c, i, QStringLiteral("An account needs a name."));
}

// A GUID argument that may be NULL: the stored form, or a new one when NULL.
QString guidOrNew(const Call& c, int i)
{
    const QString guid = args::optionalGuid(c, i, QStringLiteral("account"));
    return guid.isEmpty() ? args::newGuidText() : guid;
}

void requireFreeGuid(Connection& conn, const QString& guid)
{
    Statement q = conn.statement("SELECT 1 FROM accounts WHERE acc_guid = ?");
    q.run({guid});
    if (q.next())
        throw Error(Error::Kind::Refused, QStringLiteral("An account with this GUID exists already."));
}

// Refuses a non-empty code that another element of the same scope carries: the chart's elements
// for an account or group (scope = the chart's id), the charts for a chart (scope 0).
void requireFreeCode(Connection& conn, const QString& code, int ownId, int scope)
{
    if (code.isEmpty())
        return;
    Statement q = conn.statement("SELECT 1 FROM accounts a JOIN tree_items m ON m.elem_type = 1 AND m.elem_id = a.acc_id "
                                 "AND m.shortcut = 0 WHERE a.acc_code = ? AND a.acc_id <> ? "
                                 "AND CASE WHEN a.acc_type < 0 THEN 0 ELSE " ZDB_ACC_CHART("m") " END = ?");
    q.run({code, ownId, scope});
    if (q.next())
        throw Error(Error::Kind::Refused,
                    scope == 0
                        ? QStringLiteral("A chart of accounts with the code %1 exists already.").arg(code)
                        : QStringLiteral("The chart of accounts has an account with the code %1 already.").arg(code));
}

int insertAccount(Connection& conn, int type, const QString& code, const QString& name, const QString& guid)
{
    Statement q =
        conn.statement("INSERT INTO accounts (acc_type, acc_code, acc_name, acc_guid) VALUES (?, COALESCE(?, ''), ?, ?) "
                       "RETURNING acc_id");
    q.run({type, code, name, guid});
    if (!q.next())
        throw Error(Error::Kind::Engine, QStringLiteral("The new account got no id."));
    return q.value(0).toInt();
}

// Like pattern: the text's own characters taken literally, with % around as asked.
constexpr int kOffBalance = 3; // the balance kind of off-balance accounts and their sections

// Where an account row keeps what its order reads.
struct OrderColumns {
    int chart; // -1: every row is of one chart
    int code;
    int balanceKind;
    int name;
    int id;
};

// Charts (when the rows mix them) as made, then codes by their numbers with the off-balance
// accounts last, then names and ids: sections without a code keep the chart's own order.
void sortAccountRows(ResultSet& rows, OrderColumns at)
{
    rows.sortRows([at](const QVariantList& a, const QVariantList& b) {
        if (at.chart >= 0) {
            const qint64 ca = a[at.chart].toLongLong(), cb = b[at.chart].toLongLong();
            if (ca != cb)
                return ca < cb;
        }
        const int byCode = extCompareAccounts(a[at.balanceKind].toInt() == kOffBalance, a[at.code].toString(),
                                              b[at.balanceKind].toInt() == kOffBalance, b[at.code].toString());
        if (byCode != 0)
            return byCode < 0;
        if (at.name >= 0) {
            const int byName = a[at.name].toString().compare(b[at.name].toString(), Qt::CaseInsensitive);
            if (byName != 0)
                return byName < 0;
        }
        return a[at.id].toLongLong() < b[at.id].toLongLong();
    });
}

QString literalLike(const QString& text, bool anyBefore)
{
    return (anyBefore ? QStringLiteral("%") : QString()) + args::likeLiteral(text) + QLatin1Char('%');
}

// (code, name, kind, parent, GUID or NULL). Row: new id, its chart, the chart's text. The parent
// is a chart, group or account; an account always belongs to a chart, so parent 0 is refused, and
// negative kinds are the charts' own. A missing GUID is made here.
void bp_account_createnew(Call& c)
{
    const QString code = c.argText(0).trimmed();
    const QString name = requiredName(c, 1);
    const int type = c.argInt(2), parent = c.argInt(3);
    const QString guid = guidOrNew(c, 4);
    if (type < 0)
        throw Error(Error::Kind::BadInput, QStringLiteral("Negative kinds are those of the charts of accounts."));
    if (parent == 0)
        throw Error(Error::Kind::BadInput, QStringLiteral("An account belongs to a chart of accounts."));
    const Ancestors place =
        elementtree::placeBelow(c.conn(), kAccount, parent,
                                QStringLiteral("The parent %1 of the new account does not exist.").arg(parent),
                                QStringLiteral("account"));
    const int chart = chartOf(parent, place);
    requireFreeGuid(c.conn(), guid);
    requireFreeCode(c.conn(), code, 0, chart);
    const int id = insertAccount(c.conn(), type, code, name, guid);
    elementtree::insertMainPlace(c.conn(), kAccount, id, place);
    Statement q = c.conn().statement("SELECT " ZDB_ACC_PLAN_TEXT("p") " FROM accounts p WHERE p.acc_id = ?");
    q.run({chart});
    const QString planText = q.next() ? q.value(0).toString() : QString();
    c.addResult(ResultSet(std::vector<QVariantList>{{id, chart, planText}}));
    changelog::write(c.conn(), kAccount, id, changelog::Action::Added);
}

// (code, name, GUID or NULL) -> the new chart's id. A chart stands at the top of the tree.
void bp_accplan_createnew(Call& c)
{
    const QString code = c.argText(0).trimmed();
    const QString name = requiredName(c, 1);
    const QString guid = guidOrNew(c, 2);
    requireFreeGuid(c.conn(), guid);
    requireFreeCode(c.conn(), code, 0, 0);
    const int id = insertAccount(c.conn(), kChartKind, code, name, guid);
    elementtree::insertMainPlace(c.conn(), kAccount, id, {});
    c.setReturn(id);
    changelog::write(c.conn(), kAccount, id, changelog::Action::Added);
}

void requireRow(const Statement& q, int id)
{
    args::requireOneRow(q, QStringLiteral("The account %1 does not exist.").arg(id));
}

// The versions of the cards (database/rowversion.h).
constexpr VersionedRows kAccountRows{
    "accounts", "SELECT acc_version FROM accounts WHERE acc_id = ?",
    "UPDATE accounts SET acc_version = acc_version + 1 WHERE acc_id = ? RETURNING acc_version", "The account"};

// (id, name).
void bp_account_rename(Call& c)
{
    const QString name = requiredName(c, 1);
    Statement q = c.conn().statement("UPDATE accounts SET acc_name = ? WHERE acc_id = ?");
    q.run({name, c.argInt(0)});
    requireRow(q, c.argInt(0));
    moveRowVersion(c.conn(), kAccountRows, c.argInt(0));
    changelog::write(c.conn(), kAccount, c.argInt(0), changelog::Action::Changed);
}

// (id) -> 0 when the element may be deleted, else the code of what keeps it (kKeepers).
void bp_account_candelete(Call& c)
{
    c.setReturn(keptBy(c.conn(), c.argInt(0)));
}

// (id): the element with all its places in the tree and its access-list entries. Refused while
// anything keeps it.
void bp_account_delete(Call& c)
{
    const int id = c.argInt(0);
    args::lockRow(c.conn(), ZDB_ROW_FOR_DELETE("SELECT 1 FROM accounts WHERE acc_id = ?"), id);
    if (const int code = keptBy(c.conn(), id); code == 1)
        throw Error(Error::Kind::Refused, QStringLiteral("The account has accounts below it and cannot be deleted."));
    else if (code == 4 || code == 5)
        throw Error(Error::Kind::Refused, QStringLiteral("The account is used in postings and cannot be deleted."));
    else if (code != 0)
        throw Error(Error::Kind::Refused, QStringLiteral("The account is in use and cannot be deleted."));
    {
        Statement q = c.conn().statement("DELETE FROM accounts WHERE acc_id = ?");
        q.run({id});
        requireRow(q, id);
    }
    elementtree::removePlaces(c.conn(), kAccount, id);
    changelog::write(c.conn(), kAccount, id, changelog::Action::Deleted);
}

// (id). Rows: every sub-account, that is every element whose main place lies anywhere below the
// element's main place. Shortcuts placed below it are views of accounts that belong elsewhere and
// are not its sub-accounts, so that the turnover of an account and its sub-accounts counts each
// account once.
void bp_account_subs(Call& c)
{
    const int id = c.argInt(0);
    Statement q = c.conn().statement("SELECT elem_id FROM tree_items WHERE elem_type = 1 AND shortcut = 0 AND ? <> 0 "
                                     "AND ? IN (a1, a2, a3, a4, a5, a6, a7, a8) ORDER BY elem_id");
    q.run({id, id});
    c.addResult(ResultSet(std::move(q)));
}

// (id) -> the number of sub-accounts directly below the element (shortcuts not counted).
void bp_account_hassub(Call& c)
{
    Statement q =
        c.conn().statement("SELECT count(*) FROM tree_items WHERE elem_type = 1 AND shortcut = 0 AND a1 = ? AND ? <> 0");
    q.run({c.argInt(0), c.argInt(0)});
    c.setReturn(q.next() ? q.value(0).toInt() : 0);
}

// (id). Row: the parent of the element's main place (0 for a chart); no row when it has none.
void bp_account_getparent(Call& c)
{
    elementtree::addParentRow(c, kAccount, c.argInt(0));
}

// (id). Row: the chart of the element (a chart's own id for a chart); no row when it has no place.
void bp_account_plan(Call& c)
{
    std::vector<QVariantList> rows;
    const int id = c.argInt(0);
    if (const std::optional<Ancestors> anc = mainPlace(c.conn(), id))
        rows.push_back({chartOf(id, *anc)});
    c.addResult(ResultSet(std::move(rows)));
}

// (GUID) -> the id of the element with it; 0 when none.
void bp_account_guid(Call& c)
{
    c.setReturn(args::idByGuid(c.conn(), "SELECT acc_id FROM accounts WHERE acc_guid = ?", c.arg(0)));
}

// (path 1..8, administrator flag, user name, view option). Rows: the items directly below the
// item at the path (the charts for eight zeros), by code, then by name; each with its own chart
// (for a shortcut, the chart of the account's main place). The view option is the client's own
// business (what its tree shows of a row) and changes no row. Visibility is the client's
// access-list filter; the flag and the name it sends are not trusted here and not used.
void bp_account_tree(Call& c)
{
    static constexpr auto kTree =
        sqlJoin("SELECT ", zdbColumns(ZDB_ACCOUNT_TREE_RECORD).text,
                " FROM tree_items t JOIN accounts a ON a.acc_id = t.elem_id" ZDB_ACC_MAIN_PLACE
                "WHERE " ZDB_TREE_LEVEL("1") " ORDER BY a.acc_code, zem_fold(a.acc_name), a.acc_id");
    Statement q = c.conn().statement(kTree.text);
    q.run(elementtree::levelArgs(c, 0));
    ResultSet rows(std::move(q));
    // id, has children, code, chart, chart text, name, kind, balance kind, ...
    sortAccountRows(rows, {.chart = -1, .code = 2, .balanceKind = 7, .name = 5, .id = 0});
    c.addResult(std::move(rows));
}

// (chart). Rows: id, code, chart, kind of every group and account below the chart, or below
// every chart for 0: the lookup table of codes. Charts themselves are not in it.
void bp_account_hash(Call& c)
{
    const int chart = c.argInt(0);
    Statement q =
        c.conn().statement("SELECT a.acc_id, a.acc_code, p.acc_id, a.acc_type FROM accounts a" ZDB_ACC_MAIN_PLACE
                           "WHERE a.acc_type >= 0 AND (? = 0 OR p.acc_id = ?) ORDER BY p.acc_id, a.acc_code, a.acc_id");
    q.run({chart, chart});
    c.addResult(ResultSet(std::move(q)));
}

// (pattern, field, field again, chart). Rows: the groups and accounts that match, by chart (as
// made) and code. Field 1: the code begins with the pattern (codes nest: "36" finds 36, 361, 3611);
// 2: the name contains it; 3: the tag contains it; any other: the code begins with it or the
// name contains it. The third parameter repeats the field and is not read. Chart 0 searches every
// chart. Case is not regarded; the pattern's characters are taken literally; an empty pattern
// finds nothing.
void bp_account_like(Call& c)
{
    const QString pattern = c.argText(0).toLower();
    int field = c.argInt(1);
    if (field < 1 || field > 3)
        field = 0;
    const int chart = c.argInt(3);
    Statement q = c.conn().statement(
        "SELECT a.acc_id, a.acc_type, a.acc_name, a.acc_tag, a.acc_code, a.acc_s_type, p.acc_id, " ZDB_ACC_PLAN_TEXT(
            "p") " FROM accounts a" ZDB_ACC_MAIN_PLACE "WHERE a.acc_type >= 0 AND ? <> '' AND (? = 0 OR p.acc_id = ?) AND ("
                 "(CAST(? AS INTEGER) IN (0, 1) AND zem_fold(a.acc_code) LIKE ? ESCAPE '\\') OR "
                 "(CAST(? AS INTEGER) IN (0, 2) AND zem_fold(a.acc_name) LIKE ? ESCAPE '\\') OR "
                 "(CAST(? AS INTEGER) = 3 AND zem_fold(COALESCE(a.acc_tag, '')) LIKE ? ESCAPE '\\')) "
                 "ORDER BY p.acc_id, a.acc_code, a.acc_id");
    const QString begins = literalLike(pattern, false), contains = literalLike(pattern, true);
    q.run({pattern, chart, chart, field, begins, field, contains, field, contains});
    ResultSet rows(std::move(q));
    // id, kind, name, tag, code, balance kind, chart, ...
    sortAccountRows(rows, {.chart = 6, .code = 4, .balanceKind = 5, .name = -1, .id = 0});
    c.addResult(std::move(rows));
}

// (seven ids, 0 in unused slots). Rows: id, kind, name, tag, memo, code, flag, balance kind, GUID.
void bp_account_load7(Call& c)
{
    treeelement::setRows(c, "SELECT acc_id, acc_type, acc_name, acc_tag, acc_memo, acc_code, acc_flag, acc_s_type, acc_guid "
                            "FROM accounts WHERE acc_id IN (?, ?, ?, ?, ?, ?, ?) ORDER BY acc_id");
}

// (id). Row: the card.
void bp_account_load(Call& c)
{
    noteLoadedVersion(c.conn(), kAccountRows, c.argInt(0));
    static constexpr auto kLoad =
        sqlJoin("SELECT ", zdbColumns(ZDB_ACCOUNT_CARD_RECORD).text, " FROM accounts WHERE acc_id = ?");
    Statement q = c.conn().statement(kLoad.text);
    q.run({c.argInt(0)});
    c.addResult(ResultSet(std::move(q), zdbColumnKinds(ZDB_ACCOUNT_CARD_RECORD)));
}

// (id, kind, name, tag, memo, code, flag, balance kind): writes the card. A chart stays a chart
// and an account an account (the sign of the kind); place and GUID are not changed here.
void bp_account_save(Call& c)
{
    zdbCutSavedTexts(c, ZDB_ACCOUNT_CARD_RECORD);
    const int id = c.argInt(0), type = c.argInt(1);
    const QString name = requiredName(c, 2);
    const QString code = c.argText(5).trimmed();
    int oldType = 0;
    {
        Statement q = c.conn().statement("SELECT acc_type FROM accounts WHERE acc_id = ?");
        q.run({id});
        if (!q.next())
            throw Error(Error::Kind::NotFound, QStringLiteral("The account %1 does not exist.").arg(id));
        oldType = q.value(0).toInt();
    }
    if ((oldType < 0) != (type < 0))
        throw Error(Error::Kind::BadInput, oldType < 0
                                               ? QStringLiteral("A chart of accounts keeps a negative kind.")
                                               : QStringLiteral("Negative kinds are those of the charts of accounts."));
    if (const std::optional<Ancestors> anc = mainPlace(c.conn(), id))
        requireFreeCode(c.conn(), code, id, type < 0 ? 0 : chartOf(id, *anc));
    c.conn()
        .statement("UPDATE accounts SET acc_type = ?, acc_name = ?, acc_tag = ?, acc_memo = ?, acc_code = COALESCE(?, ''), "
                   "acc_flag = ?, acc_s_type = ? WHERE acc_id = ?")
        .run({type, name, c.arg(3), c.arg(4), code, c.arg(6), c.arg(7), id});
    saveRowVersion(c.conn(), kAccountRows, id);
    changelog::write(c.conn(), kAccount, id, changelog::Action::Changed);
}

const Procedure kProcedures[] = {
    {"bp_account_createnew", bp_account_createnew, "tviiv", element(acl::kAccount, 3, acl::kEdit)},
    {"bp_accplan_createnew", bp_accplan_createnew, "tvv", element(acl::kAccount, -1, acl::kEdit)},
    {"bp_account_rename", bp_account_rename, "it", element(acl::kAccount, 0, acl::kEdit)},
    {"bp_account_candelete", bp_account_candelete, "i", Access::Reads, kAnyone},
    {"bp_account_delete", bp_account_delete, "i", element(acl::kAccount, 0, acl::kEdit)},
    {"bp_account_subs", bp_account_subs, "i", Access::Reads, kAnyone},
    {"bp_account_hassub", bp_account_hassub, "i", Access::Reads, kAnyone},
    {"bp_account_getparent", bp_account_getparent, "i", Access::Reads, kAnyone},
    {"bp_account_plan", bp_account_plan, "i", Access::Reads, kAnyone},
    {"bp_account_guid", bp_account_guid, "v", Access::Reads, kAnyone},
    {"bp_account_tree", bp_account_tree, "vvvvvvvvvvv", Access::Reads, kAnyone},
    {"bp_account_hash", bp_account_hash, "i", Access::Reads, kAnyone},
    {"bp_account_like", bp_account_like, "tivi", Access::Reads, kAnyone},
    {"bp_account_load7", bp_account_load7, "iiiiiii", Access::Reads, kAnyone},
    {"bp_account_load", bp_account_load, "i", Access::Reads, kAnyone},
    {"bp_account_save", bp_account_save, "iivvvtvv", element(acl::kAccount, 0, acl::kEdit)},
};

} // namespace procs_accounts

// A moved account takes its code into the chart it lands in, where the code must be free; a
// chart keeps its code among the charts wherever it stands. A shortcut belongs to the chart of its
// account's main place and brings no code into another chart.
void placerules::accountPlace(Connection& conn, int element, const Ancestors& anc, bool shortcut)
{
    if (shortcut)
        return;
    Statement q = conn.statement("SELECT acc_code, acc_type FROM accounts WHERE acc_id = ?");
    q.run({element});
    if (!q.next())
        throw Error(Error::Kind::NotFound, QStringLiteral("The account %1 does not exist.").arg(element));
    const QString code = q.value(0).toString();
    // As at creation: a chart stands at the top of the tree, an account below a chart.
    const bool chart = q.value(1).toInt() < 0, top = anc[0] == 0;
    if (chart && !top)
        throw Error(Error::Kind::Refused, QStringLiteral("A chart of accounts stands at the top of the tree."));
    if (!chart && top)
        throw Error(Error::Kind::BadInput, QStringLiteral("An account belongs to a chart of accounts."));
    if (!chart)
        procs_accounts::requireFreeCode(conn, code, element, procs_accounts::chartOf(element, anc));
}

std::span<const Procedure> accountProcedures()
{
    static const std::vector<Procedure> all = [] {
        std::vector<Procedure> v(std::begin(procs_accounts::kProcedures), std::end(procs_accounts::kProcedures));
        for (const Procedure& p : enumProcedures())
            v.push_back(p);
        return v;
    }();
    return all;
}

} // namespace zdb
