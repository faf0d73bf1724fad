// The check of what a procedure declares it needs (registry.h, Needs) against the logged-on user,
// before the procedure runs: the windows grey what the user may not do, the book refuses it.
// Entries are read from the book with the rule the windows apply to their copy in memory
// (database/access/aclrules.h).

#include "database/gate.h"

#include "database/access/aclrules.h"
#include "database/access/userrights.h"
#include "database/error.h"
#include "database/operations/opcommon.h"
#include "database/registry.h"
#include "database/scriptsql.h"

#include <optional>
#include <vector>

namespace zdb {

namespace {

// The element kinds that have access lists.
constexpr int kAclKinds = 15;
// The reference area of the database (dialogs of currencies, units, banks ...): kind 11, id 2.
constexpr int kReferenceArea = 2;
// The user's restriction word: bit value 2 makes the user work read-only.
constexpr quint32 kReadOnlyRestriction = 0x2;

[[noreturn]] void refuse()
{
    // The text the windows show for a refused right.
    throw Error(Error::Kind::Refused, QStringLiteral("Доступ запрещен!"));
}

// A document in a state goes on only to the next states its holders were given (a document
// without a state may take any); staying in its state is no walk.
bool walkAllowed(Connection& conn, const UserRights& w, long from, long to)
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

void checkDocument(Connection& conn, const UserRights& w, const Needs& n, long op, const Call& call)
{
    if (op == 0) {
        if (n.kind >= 0 && call.argInt(n.kind) != 0
            && !aclGranted(conn, w, acl::kFolder, call.argInt(n.kind), acl::kCreateOps, true))
            refuse();
        return;
    }
    Statement q = conn.statement("SELECT op_state, op_folder FROM operations WHERE op_id = ?");
    q.run({qint64(op)});
    if (!q.next())
        return; // the procedure says that it is gone
    const long state = q.isNull(0) ? 0 : long(q.integer(0));
    const long folder = q.isNull(1) ? 0 : long(q.integer(1));
    if (!stateGranted(conn, w, state, n.stateBits))
        refuse();
    if (n.stateArg >= 0 && !walkAllowed(conn, w, state, call.argInt(n.stateArg)))
        refuse();
    // Whatever a procedure does to a document, the user must see its folder: what the loads
    // refuse is not renamed, moved out, trashed or changed either.
    if (!aclGranted(conn, w, acl::kFolder, folder, n.bits | acl::kVisible, true))
        refuse();
    if (n.folderArg >= 0 && !aclGranted(conn, w, acl::kFolder, call.argInt(n.folderArg), acl::kCreateOps, true))
        refuse();
}

// The operation (and the transaction, when one is named) are dated in the open period, as stored:
// nothing changes a document of a closed period, whatever part of it a procedure writes.
void requireOpenDocument(Connection& conn, long op, long transaction = 0)
{
    const ops::OpenPeriod period(conn);
    Statement q = conn.statement("SELECT op_date FROM operations WHERE op_id = ?");
    q.run({qint64(op)});
    if (q.next())
        period.require(q.real(0));
    if (transaction != 0) {
        Statement t = conn.statement("SELECT tr_date FROM transactions WHERE tr_id = ?");
        t.run({qint64(transaction)});
        if (t.next())
            period.require(t.real(0));
    }
}

constexpr int kDocumentKind = 9;

// The operations that an onDocument or attachment declaration names: the one its argument gives
// when its kind argument names a document, the owner of a document's attached file, and the
// document the file or the attachments go to.
std::vector<long> namedDocuments(Connection& conn, const Needs& n, const Call& call)
{
    std::vector<long> ops;
    if (n.docArg >= 0 && (n.docKindArg < 0 || call.argInt(n.docKindArg) == n.docKindValue)) {
        ops.push_back(call.argInt(n.docArg));
        if (n.ownerArg >= 0)
            ops.push_back(call.argInt(n.ownerArg));
    }
    if (n.extArg >= 0) {
        Statement q = conn.statement("SELECT ext_type, ext_owner FROM externals WHERE ext_id = ?");
        q.run({call.argInt(n.extArg)});
        if (q.next() && q.integer(0) == kDocumentKind) {
            ops.push_back(long(q.integer(1)));
            if (n.ownerArg >= 0)
                ops.push_back(call.argInt(n.ownerArg));
        }
    }
    std::erase(ops, 0);
    return ops;
}

// A report of turnovers and balances counts every document; the program refuses it to a user
// whose access lists hide some, and so does the book, whatever asks.
[[noreturn]] void refuseWholeBook(Connection& conn)
{
    throw Error(Error::Kind::Refused,
                QStringLiteral("The access lists of the user %1 hide part of the book: a report of turnovers and "
                               "balances would count what the user may not see, and is not made for this user. The "
                               "journal and the register of documents show what the user may see.")
                    .arg(conn.user()));
}

void checkNeeds(const Procedure& p, Call& call)
{
    const Needs& n = p.needs;
    if (n.who == Needs::Who::Anyone && !n.writes && n.dateArg < 0 && n.docArg < 0 && !n.wholeBook)
        return;
    Connection& conn = call.conn();
    std::optional<UserRights> local;
    const UserRights& w = userRights(conn, local);
    if (n.writes && (w.restriction & kReadOnlyRestriction) != 0)
        refuse();
    if (!w.admin) {
        switch (n.who) {
        case Needs::Who::Anyone: break;
        case Needs::Who::Undeclared:
        case Needs::Who::Admin: refuse();
        case Needs::Who::Area:
            if (!aclGranted(conn, w, acl::kDatabase, kReferenceArea, n.bits, false))
                refuse();
            break;
        case Needs::Who::Element: {
            const int kind = n.kind >= 0 ? n.kind : call.argInt(-n.kind - 1);
            const long id = n.arg < 0 ? 0 : call.argInt(n.arg);
            const bool named = n.kind >= 0 || (kind >= 0 && kind < kAclKinds && (id != 0 || n.writes));
            if (named && !aclGranted(conn, w, kind, id, n.bits, true))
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
        if (n.wholeBook && rightsHideDocuments(conn))
            refuseWholeBook(conn);
    }
    const std::vector<long> named = namedDocuments(conn, n, call);
    const Needs onDocument =
        n.extArg >= 0 ? document(0, acl::kStateEdit, acl::kChangeOps) : document(n.docArg, n.docStateBits, n.docBits);
    for (const long op : named) {
        if (!w.admin)
            checkDocument(conn, w, onDocument, op, call);
        if (!n.docRead)
            requireOpenDocument(conn, op);
    }
    if (n.openDocument && n.who == Needs::Who::Document && call.argInt(n.arg) != 0)
        requireOpenDocument(conn, call.argInt(n.arg));
    if (n.openDocument && n.who == Needs::Who::Row)
        for (int i = n.arg; i < n.arg + n.kind; ++i) {
            if (call.argInt(i) == 0)
                continue;
            Statement q = conn.statement("SELECT op_id FROM transactions WHERE tr_id = ?");
            q.run({call.argInt(i)});
            if (q.next())
                requireOpenDocument(conn, long(q.integer(0)), call.argInt(i));
        }
    if (n.dateArg >= 0 && !call.isNull(n.dateArg) && call.arg(n.dateArg).toDouble() != 0)
        ops::OpenPeriod(conn).require(call.arg(n.dateArg).toDouble());
}

// Script SQL reads whole tables: only for a user from whom the rights hide no document.
void checkScriptSqlReader(Connection& conn)
{
    if (rightsHideDocuments(conn))
        throw Error(Error::Kind::Refused,
                    QStringLiteral("A script's own SQL reads every document of the book, and the rights of the user "
                                   "%1 hide some of them: it is refused to this user.")
                        .arg(conn.user()));
}

} // namespace

void installNeedsCheck()
{
    setNeedsCheck(checkNeeds);
    setScriptSqlCheck(checkScriptSqlReader);
}

} // namespace zdb
