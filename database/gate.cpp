// The check of what a procedure declares it needs (registry.h, Needs) against the logged-on user,
// before the procedure runs: the windows grey what the user may not do, the book refuses it.
// Entries are read from the book with the rule the windows apply to their copy in memory
// (database/access/aclrules.h).

#include "database/gate.h"

#include "database/access/aclrules.h"
#include "database/access/holders.h"
#include "database/error.h"
#include "database/operations/opcommon.h"
#include "database/registry.h"
#include "database/schema.h"

#include <array>
#include <optional>

namespace zdb {

namespace {

constexpr int kAncestors = 8;
// The element kinds that have access lists.
constexpr int kAclKinds = 15;
// The reference area of the database (dialogs of currencies, units, banks ...): kind 11, id 2.
constexpr int kReferenceArea = 2;
// The user's restriction word (kind -5): bit value 2 makes the user work read-only.
constexpr int kRestrictionKind = -5;
constexpr quint32 kReadOnlyRestriction = 0x2;

const char kWhoMemo = 0;

// Who is asking, kept for the rest of a transaction where the engine allows (a save calls a
// procedure per row).
struct Who {
    bool admin = false;
    QStringList holders;
    quint32 restriction = 0;
};

[[noreturn]] void refuse()
{
    // The text the windows show for a refused right.
    throw Error(Error::Kind::Refused, QStringLiteral("Доступ запрещен!"));
}

const Who& who(Connection& conn, std::optional<Who>& local)
{
    if (const Who* kept = conn.memo<Who>(&kWhoMemo))
        return *kept;
    Who w;
    w.admin = conn.dialect().isAdmin(conn);
    // Restrictions are rare: the holders are asked for only when some holder has one.
    std::vector<std::pair<QString, quint32>> restricted;
    try {
        Statement any = conn.statement("SELECT holder, mask FROM holder_rights WHERE kind = ? AND mask <> 0");
        any.run({kRestrictionKind});
        while (any.next())
            restricted.emplace_back(any.text(0), quint32(any.integer(1)));
    } catch (const Error&) {
        // A book of the first revision, before its upgrade, has no rights and so restricts nobody.
        if (hasTable(conn, QStringLiteral("holder_rights")))
            throw;
    }
    if (!w.admin || !restricted.empty())
        w.holders = currentHolders(conn);
    for (const auto& [holder, mask] : restricted)
        if (w.holders.contains(holder))
            w.restriction |= mask;
    local = std::move(w);
    if (const Who* kept = conn.keepMemo(&kWhoMemo, 0, *local))
        return *kept;
    return *local;
}

// The element's ancestors in its kind's tree, nearest first (its main place); none for kinds
// without a tree or an element without a place.
std::array<long, kAncestors> ancestorsOf(Connection& conn, int kind, long id)
{
    std::array<long, kAncestors> out{};
    if (id == 0)
        return out;
    Statement q = conn.statement("SELECT a1, a2, a3, a4, a5, a6, a7, a8 FROM tree_items "
                                 "WHERE elem_type = ? AND elem_id = ? AND shortcut = 0");
    q.run({kind, qint64(id)});
    if (q.next())
        for (int i = 0; i < kAncestors; ++i)
            out[size_t(i)] = long(q.integer(i));
    return out;
}

// The user's word on each of the ids (the element, its ancestors, the root), the entries of all
// the user's holders together, as the windows load them.
bool granted(Connection& conn, const Who& w, int kind, long id, quint32 mask, bool tree)
{
    const std::array<long, kAncestors> ancestors = tree ? ancestorsOf(conn, kind, id) : std::array<long, kAncestors>{};
    QVariantList ids{qint64(id), 0};
    for (long a : ancestors)
        ids << qint64(a);
    std::vector<std::pair<long, quint32>> words;
    for (const QString& holder : w.holders) {
        Statement q = conn.statement("SELECT elem_id, flags FROM acl_entries WHERE holder = ? AND elem_type = ? "
                                     "AND elem_id IN (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q.run(QVariantList{holder, kind} + ids);
        while (q.next())
            words.emplace_back(long(q.integer(0)), quint32(q.integer(1)));
    }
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

bool stateAllows(Connection& conn, const Who& w, long state, quint32 bits)
{
    if (state == 0 || bits == 0)
        return true;
    quint32 flags = 0;
    for (const QString& holder : w.holders) {
        Statement q = conn.statement("SELECT flags FROM state_flags WHERE holder = ? AND state_id = ?");
        q.run({holder, qint64(state)});
        while (q.next())
            flags |= quint32(q.integer(0));
    }
    return (flags & bits) != 0;
}

// A document in a state goes on only to the next states its holders were given (a document
// without a state may take any); staying in its state is no walk.
bool walkAllowed(Connection& conn, const Who& w, long from, long to)
{
    if (from == 0 || to == from)
        return true;
    for (const QString& holder : w.holders) {
        Statement q = conn.statement("SELECT 1 FROM state_next WHERE state_id = ? AND holder = ? AND next_id = ?");
        q.run({qint64(from), holder, qint64(to)});
        if (q.next())
            return true;
    }
    return false;
}

void checkDocument(Connection& conn, const Who& w, const Needs& n, long op, const Call& call)
{
    if (op == 0) {
        if (n.kind >= 0 && call.argInt(n.kind) != 0
            && !granted(conn, w, acl::kFolder, call.argInt(n.kind), acl::kCreateOps, true))
            refuse();
        return;
    }
    Statement q = conn.statement("SELECT op_state, op_folder FROM operations WHERE op_id = ?");
    q.run({qint64(op)});
    if (!q.next())
        return; // the procedure says that it is gone
    const long state = q.isNull(0) ? 0 : long(q.integer(0));
    const long folder = q.isNull(1) ? 0 : long(q.integer(1));
    if (!stateAllows(conn, w, state, n.stateBits))
        refuse();
    if (n.stateArg >= 0 && !walkAllowed(conn, w, state, call.argInt(n.stateArg)))
        refuse();
    if (n.bits != 0 && !granted(conn, w, acl::kFolder, folder, n.bits, true))
        refuse();
}

void checkNeeds(const Procedure& p, Call& call)
{
    const Needs& n = p.needs;
    if (n.who == Needs::Who::Anyone && !n.writes && n.dateArg < 0)
        return;
    Connection& conn = call.conn();
    std::optional<Who> local;
    const Who& w = who(conn, local);
    if (n.writes && (w.restriction & kReadOnlyRestriction) != 0)
        refuse();
    if (!w.admin) {
        switch (n.who) {
        case Needs::Who::Anyone: break;
        case Needs::Who::Undeclared:
        case Needs::Who::Admin: refuse();
        case Needs::Who::Area:
            if (!granted(conn, w, acl::kDatabase, kReferenceArea, n.bits, false))
                refuse();
            break;
        case Needs::Who::Element: {
            const int kind = n.kind >= 0 ? n.kind : call.argInt(-n.kind - 1);
            const long id = n.arg < 0 ? 0 : call.argInt(n.arg);
            const bool named = n.kind >= 0 || (kind >= 0 && kind < kAclKinds && (id != 0 || n.writes));
            if (named && !granted(conn, w, kind, id, n.bits, true))
                refuse();
            break;
        }
        case Needs::Who::Document: checkDocument(conn, w, n, call.argInt(n.arg), call); break;
        case Needs::Who::Row:
            for (int i = n.arg; i < n.arg + n.kind; ++i) {
                if (call.argInt(i) == 0)
                    continue;
                Statement q = conn.statement("SELECT op_id FROM transactions WHERE tr_id = ?");
                q.run({call.argInt(i)});
                if (q.next())
                    checkDocument(conn, w, n, long(q.integer(0)), call);
            }
            break;
        }
    }
    if (n.dateArg >= 0 && !call.isNull(n.dateArg) && call.arg(n.dateArg).toDouble() != 0)
        ops::OpenPeriod(conn).require(call.arg(n.dateArg).toDouble());
}

} // namespace

void installNeedsCheck()
{
    setNeedsCheck(checkNeeds);
}

} // namespace zdb
