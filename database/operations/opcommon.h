#pragma once
// What the procedures of operations share: the open period of the book, the look-up (and lock) of
// a stored operation, the references of a transaction, the document log.

#include "database/error.h"
#include "database/registry.h"
#include "database/rowversion.h"

#include <optional>

namespace zdb::ops {

// A deleted operation (in the recycle bin) keeps its state with this added.
constexpr int kDeleted = 100;

// The period in which documents may be written: from START_DATE to the end of END_DATE, either
// end open when the book has none (or the date 0). The administration moves it to close months.
class OpenPeriod {
public:
    // As the book stores it; kept for the rest of the transaction where the engine allows
    // (Connection::memo), until the book's settings are next written.
    explicit OpenPeriod(Connection& conn);
    // From the stored START_DATE and END_DATE (NULL or 0: that end is open).
    OpenPeriod(const QVariant& start, const QVariant& end);
    OpenPeriod() = default; // open at both ends
    bool contains(double date) const;
    // Throws Refused with a clear text unless the date lies in the period.
    void require(double date) const;

private:
    std::optional<double> start_, end_;
};

// The operations' versions and their move live with the other rows' versions
// (database/rowversion.h), where the journal's procedures reach them too.
using zdb::kOperationRows;
using zdb::moveOperationVersion;

struct StoredOperation {
    int done = 0;
    double date = 0;
    int company = 0;
};

// The stored operation, its row locked for the rest of the transaction on PostgreSQL (another
// user's save, move or deletion of it waits). Throws NotFound when it is gone. Where the engine
// allows (Connection::memo), the answer is kept until the operations are next written.
StoredOperation lockOperation(Connection& conn, int id);
// The same, refused (Refused) while the operation lies in the recycle bin.
StoredOperation lockLiveOperation(Connection& conn, int id);
// Keeps what the save of an operation has just written to its row as lockOperation would read
// it, so that the saves of its transactions need not read it back.
void keepOperation(Connection& conn, int id, const StoredOperation& written);

// What the saves of a new operation's transactions leave known, for the steps that follow them in
// the same transaction (where the engine allows, Connection::memo): each of those saves writes
// its row with the operation's stored state, so that while nothing else writes the transactions,
// the closing step has nothing to change; and the date of the transaction written last, which its
// analytics rows copy.
class WrittenRows {
public:
    // Before the save of a transaction of the operation: whether its rows are known to carry
    // the state `done` so far.
    WrittenRows(Connection& conn, int op, int done);
    // The rows of a new operation: none yet.
    static void keepNew(Connection& conn, int op, int done);
    // After the save wrote the transaction (with the operation's state) and nothing else.
    void written(int transaction, double date) const;
    // The rows of the operation all carry the state `done`.
    static bool settled(Connection& conn, int op, int done);
    // The date of the transaction as its save wrote it, when that is the last one written and
    // nothing has written the transactions since.
    static std::optional<double> dateOf(Connection& conn, int transaction);

private:
    Connection& conn_;
    int op_, done_;
    bool settled_;
};

struct LiveOperation {
    StoredOperation stored;
    OpenPeriod period;
};

// What the save of one transaction checks, read in one look-up since a document of many rows
// asks it once per row: the operation as lockLiveOperation finds it (and locks it), the open
// period, and whether each element that the transaction refers to (accounts, agents, entities, units,
// series, bank accounts: a null value refers to none) exists (locked against deletion). The
// arguments are those of the transaction's save; its operation is argument 1.
class TransactionTarget {
public:
    explicit TransactionTarget(Call& c);
    const LiveOperation& live() const { return live_; }
    // Throws NotFound naming the first reference whose element does not exist.
    void requireReferences() const;

private:
    // From what the transaction has looked up already (the open period, this operation, the
    // elements referred to); false when any of it has to be read.
    bool fromMemo(Connection& conn, int op);

    Call& call_;
    LiveOperation live_;
    unsigned missing_ = 0; // a bit per reference given whose element is not there
};

// A line of the change log for a document, while the book logs documents (LOGDOC ON).
void logDocument(Connection& conn, int id, int action, int changeFlags);

// "dd.MM.yyyy" of an automation date.
QString dayText(double date);

} // namespace zdb::ops
