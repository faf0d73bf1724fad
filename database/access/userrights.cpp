/*
 * Works out who the logged-on user is and what the access lists and document states let that user
 * see. The rights are read once by userRights and passed on to aclGranted and stateGranted, which
 * look up the entries of the user's holders and join their flags. ListViewer sits on top: it lets
 * an administrator through before any look-up and remembers each answer, so a long list costs one
 * check per distinct folder, state or element. rightsHideDocuments uses a viewer to find out
 * whether anything is hidden at all.
 */
#include "database/access/userrights.h"

#include "database/access/aclrules.h"
#include "database/access/holders.h"
#include "database/error.h"

#include <array>

namespace zdb {

namespace {

// Tied to the columns a1 to a8 and to the ten placeholders in aclGranted (the element, the root
// and eight ancestors); a change here needs both changed too.
constexpr int kPathDepth = 8;
// The kind of folders and the view bit of an access list and of a document state.
constexpr int kFolderKind = 0;
constexpr quint32 kView = 0x1;

// Only the address matters: it is the key of the memo, and the value is not read.
const char kWhoMemo = 0;

// The element's ancestors in its kind's tree, nearest first (its main place); none for kinds
// without a tree or an element without a place.
std::array<long, kPathDepth> mainPlaceAncestors(Connection& conn, int kind, long id)
{
    // Zeros mean no ancestor, so an element placed directly under element 1 gives 1 followed by
    // seven zeros.
    std::array<long, kPathDepth> out{};
    if (id == 0)
        return out;
    Statement q = conn.statement("SELECT a1, a2, a3, a4, a5, a6, a7, a8 FROM tree_items "
                                 "WHERE elem_type = ? AND elem_id = ? AND shortcut = 0");
    q.run({kind, qint64(id)});
    if (q.next())
        for (int i = 0; i < kPathDepth; ++i)
            out[size_t(i)] = long(q.integer(i));
    return out;
}

} // namespace

// The result may refer into `local`, so `local` must live at least as long as the reference is
// used.
const UserRights& userRights(Connection& conn, std::optional<UserRights>& local)
{
    if (const UserRights* kept = conn.memo<UserRights>(&kWhoMemo))
        return *kept;
    UserRights w;
    Dialect::Standing standing;
    try {
        standing = conn.dialect().standing(conn);
    } catch (const Error&) {
        // A book of the first revision, before its upgrade, has no rights and so restricts nobody.
        if (hasTable(conn, QStringLiteral("holder_rights")))
            throw;
        standing.admin = conn.dialect().isAdmin(conn);
        standing.groups = conn.dialect().groupsOf(conn, conn.user());
    }
    // An administrator's holders may stay empty, and then no access entry would be found; callers
    // have to test `admin` before asking for a grant.
    w.admin = standing.admin;
    // Restrictions are rare: the holders matter to an administrator only when some holder has one.
    if (!w.admin || !standing.restrictions.empty())
        w.holders = holdersOf(conn.user(), standing.groups);
    // Masks add up over the holders: 0x40 on a group and 0x2 on the user give 0x42.
    for (const auto& [holder, mask] : standing.restrictions)
        if (w.holders.contains(holder))
            w.restriction |= mask;
    local = std::move(w);
    if (const UserRights* kept = conn.keepMemo(&kWhoMemo, 0, *local))
        return *kept;
    return *local;
}

// The user's word on each of the ids (the element, its ancestors, the root), the entries of all
// the user's holders together, as the windows load them.
bool aclGranted(Connection& conn, const UserRights& who, int kind, long id, quint32 mask, bool tree)
{
    const std::array<long, kPathDepth> ancestors =
        tree ? mainPlaceAncestors(conn, kind, id) : std::array<long, kPathDepth>{};
    // Unused ancestor places repeat the root's 0; IN still returns each entry once per holder.
    QVariantList ids{qint64(id), 0};
    for (long a : ancestors)
        ids << qint64(a);
    std::vector<std::pair<long, quint32>> words;
    for (const QString& holder : who.holders) {
        Statement q = conn.statement("SELECT elem_id, flags FROM acl_entries WHERE holder = ? AND elem_type = ? "
                                     "AND elem_id IN (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q.run(QVariantList{holder, kind} + ids);
        while (q.next())
            words.emplace_back(long(q.integer(0)), quint32(q.integer(1)));
    }
    // No entry differs from an entry with flags 0, hence the optional. A group's 0x3 and the
    // user's 0x20000 on one element join to 0x20003.
    auto word = [&](long key) -> std::optional<quint32> {
        std::optional<quint32> out;
        for (const auto& [elem, flags] : words)
            if (elem == key)
                out = out.value_or(0) | flags;
        return out;
    };
    if (!tree)
        return word(id) && acl::decide(*word(id), mask) == acl::Decision::Granted;
    return acl::treeGranted(word, id, ancestors, mask, id != 0);
}

bool stateGranted(Connection& conn, const UserRights& who, long state, quint32 bits)
{
    if (state == 0 || bits == 0)
        return true;
    quint32 flags = 0;
    for (const QString& holder : who.holders) {
        Statement q = conn.statement("SELECT flags FROM state_flags WHERE holder = ? AND state_id = ?");
        q.run({holder, qint64(state)});
        while (q.next())
            flags |= quint32(q.integer(0));
    }
    // One shared bit is enough, unlike in an access list; a state without a row for the holders
    // grants nothing.
    return (flags & bits) != 0;
}

// The members' order matters: `local_` must be constructed before `who_`, which may refer into it.
// That is also why a viewer cannot be copied.
ListViewer::ListViewer(Connection& conn) : conn_(conn), who_(userRights(conn, local_)) {}

bool ListViewer::seesDocument(long folder, long state)
{
    if (who_.admin)
        return true;
    if (!seesElement(kFolderKind, folder))
        return false;
    auto [it, added] = states_.try_emplace(state, false);
    if (added)
        it->second = stateGranted(conn_, who_, state, kView);
    return it->second;
}

bool ListViewer::seesElement(int kind, long id)
{
    if (who_.admin)
        return true;
    auto [it, added] = elements_.try_emplace({kind, id}, false);
    if (added)
        it->second = aclGranted(conn_, who_, kind, id, kView, true);
    return it->second;
}

// For anyone but an administrator the rows are read into memory, so the names and values must be
// taken before `q` goes.
ResultSet ListViewer::visibleElements(Statement&& q, int kind)
{
    if (who_.admin)
        return ResultSet(std::move(q));
    std::vector<QVariantList> rows;
    const int columns = q.columnCount();
    QStringList names;
    for (int i = 0; i < columns; ++i)
        names << q.columnName(i);
    while (q.next()) {
        if (!seesElement(kind, long(q.integer(0))))
            continue;
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        rows.push_back(std::move(row));
    }
    return ResultSet(std::move(rows), {}, names);
}

bool rightsHideDocuments(Connection& conn)
{
    ListViewer viewer(conn);
    if (viewer.seesAll())
        return false;
    if (!viewer.seesElement(kFolderKind, 0))
        return true;
    // The ids are collected and each statement closed before the viewer runs queries of its own.
    std::vector<long> folders, states;
    {
        Statement q = conn.statement("SELECT fld_id FROM folders");
        q.run({});
        while (q.next())
            folders.push_back(long(q.integer(0)));
    }
    {
        Statement q = conn.statement("SELECT id FROM doc_states");
        q.run({});
        while (q.next())
            states.push_back(long(q.integer(0)));
    }
    for (const long folder : folders)
        if (!viewer.seesElement(kFolderKind, folder))
            return true;
    // The top is known to be visible by now, so folder 0 leaves the answer to the state alone.
    for (const long state : states)
        if (!viewer.seesDocument(0, state))
            return true;
    return false;
}

} // namespace zdb
