#pragma once
// The logged-on user's rights as the book keeps them: the runner's check of what a procedure
// needs and the lists that leave out what the user may not see read them the same way, with the
// rule the windows apply to their copy in memory (database/access/aclrules.h).

#include "database/connection.h"
#include "database/registry.h"

#include <QStringList>
#include <map>
#include <optional>
#include <utility>

namespace zdb {

// Who is asking.
struct UserRights {
    bool admin = false;
    QStringList holders; // groups first, the user's own name last
    quint32 restriction = 0; // the user's restriction word (kind -5)
};

// The user's rights, kept for the rest of a transaction where the engine allows (a save calls a
// procedure per row); `local` holds them where no memo does.
const UserRights& userRights(Connection& conn, std::optional<UserRights>& local);

// The access list of the element (its own entry, those of its ancestors in its kind's tree when
// `tree`, the kind's root entry) grants every one of the bits' decisions to the user's holders.
bool aclGranted(Connection& conn, const UserRights& who, int kind, long id, quint32 mask, bool tree);

// The document state gives the user's holders one of the bits; state 0 gives everything.
bool stateGranted(Connection& conn, const UserRights& who, long state, quint32 bits);

// Whether the user's rights hide any document: a folder (or the top, for documents in none) whose
// access list does not grant the view right, or a document state that does not grant viewing.
// An administrator sees everything.
bool rightsHideDocuments(Connection& conn);

// What one list may show the user: an administrator everything; anyone else the documents of
// folders whose access list grants the view right and whose state grants viewing, and the
// elements whose access list grants viewing. Each folder, state and element is asked once.
class ListViewer {
public:
    explicit ListViewer(Connection& conn);
    ListViewer(const ListViewer&) = delete;
    ListViewer& operator=(const ListViewer&) = delete;
    bool seesAll() const { return who_.admin; }
    bool seesDocument(long folder, long state);
    bool seesElement(int kind, long id);
    // The rows of `q` (run already) whose elements of `kind`, their ids in the first column, the
    // user may see; the others are left out, their names with them. The columns keep their names.
    ResultSet visibleElements(Statement&& q, int kind);

private:
    Connection& conn_;
    std::optional<UserRights> local_;
    const UserRights& who_;
    std::map<std::pair<int, long>, bool> elements_;
    std::map<long, bool> states_;
};

} // namespace zdb
