#pragma once
// The stored procedures of the database, one C++ function each, found by name. A procedure reads
// its arguments from a Call, runs bound SQL on the call's connection and leaves its return value
// and its result sets in the Call. Failures are thrown as zdb::Error.
//
// Each procedure is declared with its arguments and whether it writes; runProcedure() checks the
// arguments before anything runs and runs a writing procedure in one transaction (a savepoint
// when the connection already holds one), so a procedure's own code needs no guard of its own.

#include "database/connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace zdb {

// How a client that asks for a VARIANT should type a column's value.
enum class ColumnKind { Value, Date, Money };

// One result set, read row by row: either a live statement or rows the procedure built itself.
class ResultSet {
public:
    ResultSet(Statement&& statement, std::vector<ColumnKind> kinds = {});
    ResultSet(std::vector<QVariantList> rows, std::vector<ColumnKind> kinds = {});
    // Rows read elsewhere (a book server's), with the names of their columns.
    ResultSet(std::vector<QVariantList> rows, std::vector<ColumnKind> kinds, QStringList names);
    ResultSet(ResultSet&&) noexcept;
    ~ResultSet();

    bool next(); // throws Error when the engine fails while moving
    // Reads a live statement's rows to the end and keeps them, so that the work is done before
    // the procedure's transaction ends.
    void materialize();
    // Reads the rows and puts them in the order `less` gives (stable), for orders that SQL cannot
    // express on both engines.
    void sortRows(const std::function<bool(const QVariantList&, const QVariantList&)>& less);
    QVariant value(int column) const;
    // Typed readers that skip the QVariant of a live statement; they read as value() converts.
    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // The bytes a live statement's engine holds for the column before it is converted; -1 for
    // rows already read, or when the engine does not say.
    qint64 rawSize(int column) const { return statement_ ? statement_->rawSize(column) : -1; }
    ColumnKind kind(int column) const;
    int columnCount() const;
    // The column's name as the statement gives it; empty for rows the procedure built itself.
    QString name(int column) const
    {
        if (statement_)
            return statement_->columnName(column);
        return column >= 0 && column < names_.size() ? names_[column] : QString();
    }

private:
    std::optional<Statement> statement_;
    std::vector<QVariantList> rows_;
    int row_ = -1;
    std::vector<ColumnKind> kinds_;
    QStringList names_; // the statement's column names, kept by materialize()
};

class Call {
public:
    Call(Connection& conn, QVariantList args) : conn_(conn), args_(std::move(args)) {}

    Connection& conn() { return conn_; }
    // Procedure arguments, 0-based, in marker order (the return value is not among them). Read
    // in place: a save reads a hundred of them per document.
    const QVariant& arg(int i) const { return i >= 0 && i < args_.size() ? args_[i] : none(); }
    QVariantList& args() { return args_; }
    int argCount() const { return int(args_.size()); }
    bool isNull(int i) const { return arg(i).isNull(); }
    int argInt(int i) const
    {
        const QVariant& v = arg(i);
        // Ids and flags come as int (checkArguments keeps them so): read without a conversion.
        return v.typeId() == QMetaType::Int ? *static_cast<const int*>(v.constData()) : v.toInt();
    }
    QString argText(int i) const { return arg(i).toString(); }

    void setReturn(int value) { return_ = value; }
    std::optional<int> returnValue() const { return return_; }

    void addResult(ResultSet&& rs) { results_.push_back(std::move(rs)); }
    std::vector<ResultSet>& results() { return results_; }

private:
    static const QVariant& none()
    {
        static const QVariant kNone;
        return kNone;
    }

    Connection& conn_;
    QVariantList args_;
    std::optional<int> return_;
    std::vector<ResultSet> results_;
};

using ProcedureFn = void (*)(Call&);

enum class Access { Writes, Reads };

// What a procedure asks of the logged-on user, declared beside its registration and checked by
// runProcedure() before the procedure runs. Administrators (and the owner of a book without users)
// pass every right; the closed period and a user's read-only restriction hold for everyone.
//   kAnyone        any logged-on user (reads open to all, and what belongs to the user alone)
//   kAnyWriter     any logged-on user who may change the book (refused read-only)
//   kAdmin         administrators only
//   area(bits)     the rights of the database's reference area (kind 11, id 2) that open the
//                  dialogs of currencies, units, price lists, banks, enumerations, autonumbering...
//   element(kind, arg, bits)  the bits on the element of that access-list kind whose id the
//                  argument gives (0: the kind's top), decided along its place in the tree
//   visible(kind, arg)        the element may be seen (a read; not refused read-only)
//   elementIn(kindArg, arg, bits), visibleIn(kindArg, arg)  the same, the kind given by an argument
//   document(arg, state, folder)  the operation the argument names: the action bits of its
//                  document state and the bits on its folder; a new one (id 0) passes
//   seenDocument(arg)  the operation the argument names may be seen: the view right of its folder
//                  and of its document state (a read; not refused read-only); seenRow(arg) the
//                  same for the operation of the transaction the argument names
//   row(arg, state, folder[, count])  the same for the operations of the transactions that the
//                  argument (and the count - 1 after it) name
// and then .period(arg): the date the argument gives must lie in the book's open period; and
// .walk(arg) (with document): the state the argument gives an operation that has a state must be
// one of the next states the user's holders may take it to from the state it is in; and .into(arg)
// (with document): the folder the argument gives (0: no folder, the root's entry) must grant the
// right to create documents in it; and .open() (with document or row): the operations they name
// must be dated in the book's open period, as stored (for everyone); and .onDocument(arg, state,
// folder[, kindArg]): besides what the rest declares, the operation the argument names needs those
// bits of its state and its folder and must be dated in the open period (only where the argument
// kindArg, when given, names the document kind).
struct Needs {
    enum class Who : quint8 { Undeclared, Anyone, Admin, Area, Element, Document, Row };
    Who who = Who::Undeclared;
    qint8 kind = 0; // Element: the access-list kind, or -1 - the argument that gives it;
                    // Document: the argument that names a new one's folder;
                    // Row: how many arguments name transactions
    qint8 arg = -1; // the argument that names the element, operation or transaction
    quint16 bits = 0; // the access-list bits (Area, Element; Document and Row: of the folder)
    quint8 stateBits = 0; // Document, Row: the action bits of the document state
    bool writes = false; // refused to a user who works read-only
    qint8 dateArg = -1; // the argument whose date must lie in the open period
    qint8 stateArg = -1; // Document: the argument that gives the operation's new state
    qint8 folderArg = -1; // Document: the argument that gives the folder it moves to
    bool openDocument = false; // Document, Row: the operations' stored dates lie in the open period
    qint8 docArg = -1; // onDocument: the argument that names the operation
    qint8 docKindArg = -1; // onDocument: the argument whose kind must be the document's
    qint8 docKindValue = 9; // onDocument: the value of that argument that names a document
    quint8 docStateBits = 0; // onDocument: the action bits of its state
    quint16 docBits = 0; // onDocument: the bits on its folder
    bool docRead = false; // onDocument: a read (the view rights; any period)
    qint8 extArg = -1; // attachment: the argument that names an attached file
    qint8 ownerArg = -1; // attachment, onDocument: the argument that names the element it goes to
    bool wholeBook = false; // counts every document: refused to a user whose rights hide some

    constexpr Needs period(int date) const
    {
        Needs n = *this;
        n.dateArg = qint8(date);
        return n;
    }
    constexpr Needs walk(int state) const
    {
        Needs n = *this;
        n.stateArg = qint8(state);
        return n;
    }
    constexpr Needs into(int folder) const
    {
        Needs n = *this;
        n.folderArg = qint8(folder);
        return n;
    }
    constexpr Needs open() const
    {
        Needs n = *this;
        n.openDocument = true;
        return n;
    }
    constexpr Needs onDocument(int arg, unsigned state, unsigned folder, int kindArg = -1) const
    {
        Needs n = *this;
        n.docArg = qint8(arg);
        n.docStateBits = quint8(state);
        n.docBits = quint16(folder);
        n.docKindArg = qint8(kindArg);
        return n;
    }
    // An attachment named by the argument `ext` (and the element of its kind the argument `owner`
    // names, when given): where it belongs to a document, that document needs the right to change
    // it, in the open period, as onDocument.
    constexpr Needs attachment(int ext, int owner = -1) const
    {
        Needs n = *this;
        n.extArg = qint8(ext);
        n.ownerArg = qint8(owner);
        return n;
    }
    // A second document a declaration with onDocument changes (the target of a copy or a move).
    constexpr Needs alsoOwner(int owner) const
    {
        Needs n = *this;
        n.ownerArg = qint8(owner);
        return n;
    }
    bool declared() const { return who != Who::Undeclared; }
};

inline constexpr Needs kAnyone{Needs::Who::Anyone};
inline constexpr Needs kAnyWriter{Needs::Who::Anyone, 0, -1, 0, 0, true};
inline constexpr Needs kAdmin{Needs::Who::Admin, 0, -1, 0, 0, true};
constexpr Needs area(unsigned bits)
{
    return {Needs::Who::Area, 0, -1, quint16(bits), 0, true};
}
constexpr Needs element(int kind, int arg, unsigned bits)
{
    return {Needs::Who::Element, qint8(kind), qint8(arg), quint16(bits), 0, true};
}
constexpr Needs visible(int kind, int arg)
{
    return {Needs::Who::Element, qint8(kind), qint8(arg), 0x1, 0, false};
}
// The same where an argument gives the kind: only the kinds that have access lists (0-14) are
// asked; the other codes (document views, the bin, favorites) name no element.
constexpr Needs elementIn(int kindArg, int arg, unsigned bits)
{
    return {Needs::Who::Element, qint8(-kindArg - 1), qint8(arg), quint16(bits), 0, true};
}
constexpr Needs visibleIn(int kindArg, int arg)
{
    return {Needs::Who::Element, qint8(-kindArg - 1), qint8(arg), 0x1, 0, false};
}
// A new operation (id 0) needs kCreateOps on the folder the argument newIn names, when given.
constexpr Needs document(int arg, unsigned stateBits, unsigned folderBits, int newIn = -1)
{
    return {Needs::Who::Document, qint8(newIn), qint8(arg), quint16(folderBits), quint8(stateBits), true};
}
// The operation the argument names, where the argument kindArg names the document kind, may be
// seen (a read, in any period).
constexpr Needs seenOnDocument(int arg, int kindArg)
{
    Needs n{Needs::Who::Anyone};
    n.docArg = qint8(arg);
    n.docKindArg = qint8(kindArg);
    n.docStateBits = 0x1;
    n.docBits = 0x1;
    n.docRead = true;
    return n;
}
// Counts every document of the book (turnovers and balances): refused to a user whose rights hide
// some of them, as the reports of the program are.
constexpr Needs wholeBookReader()
{
    Needs n{Needs::Who::Anyone};
    n.wholeBook = true;
    return n;
}
constexpr Needs seenDocument(int arg)
{
    return {Needs::Who::Document, -1, qint8(arg), 0x1, 0x1, false};
}
// The transaction the argument names may be seen: the view rights of its operation (a read).
constexpr Needs seenRow(int arg)
{
    return {Needs::Who::Row, 1, qint8(arg), 0x1, 0x1, false};
}
// `count` arguments from `arg` on each name a transaction (0 for none).
constexpr Needs row(int arg, unsigned stateBits, unsigned folderBits, int count = 1)
{
    return {Needs::Who::Row, qint8(count), qint8(arg), quint16(folderBits), quint8(stateBits), true};
}

// The access-list kinds and bits that the declarations name.
namespace acl {
inline constexpr int kFolder = 0, kAccount = 1, kAgent = 2, kEntity = 3, kMisc = 4, kBinder = 5, kTemplate = 6,
                     kMethodCode = 7, kUserTable = 8, kReport = 10, kDatabase = 11, kPriceList = 13, kForm = 14;
inline constexpr unsigned kVisible = 0x1, kEdit = 0x4;
// The reference area's rights (kind 11, id 2).
inline constexpr unsigned kCurrencies = 0x1, kUnits = 0x2, kPriceLists = 0x4, kPriceKinds = 0x8, kBanks = 0x10,
                          kEnums = 0x20, kTaxReports = 0x40, kAutonums = 0x80;
// A folder's rights on the operations in it; a binder's right to file them.
inline constexpr unsigned kCreateOps = 0x1000, kChangeOps = 0x2000, kDeleteOps = 0x4000, kMoveOps = 0x8000,
                          kFileOps = 0x100;
// The action bits of a document state.
inline constexpr unsigned kStateEdit = 2, kStateRows = 4, kStateDelete = 8;
} // namespace acl

// A procedure as the registry knows it. `args` has one letter per argument, in marker order:
//   i  integer            n  number             d  date (an automation date, a number)
//   m  money (a count of ten-thousandths, an integer)
//   t  text               g  GUID (text)        v  any value, passed as it came
// NULL is accepted for every kind; what NULL means is the procedure's own rule. A call with
// another count of arguments, or a value that does not convert to its kind, is refused before the
// procedure runs; values that convert reach it converted (text "12" for an integer as 12).
// Procedures that only read are declared Access::Reads and run outside any transaction of ours.
// Every procedure declares its Needs; one without (the first constructor) is refused to all but
// administrators, and the catalogue's test lists it.
struct Procedure {
    constexpr Procedure(const char* n, ProcedureFn f, const char* a = "", Access ac = Access::Writes)
        : name(n), fn(f), args(a), access(ac)
    {}
    constexpr Procedure(const char* n, ProcedureFn f, const char* a, Needs ne) : name(n), fn(f), args(a), needs(ne) {}
    constexpr Procedure(const char* n, ProcedureFn f, const char* a, Access ac, Needs ne)
        : name(n), fn(f), args(a), access(ac), needs(ne)
    {}

    const char* name;
    ProcedureFn fn;
    const char* args = "";
    Access access = Access::Writes;
    Needs needs;
};

// The check of a procedure's Needs against the session's user (database/gate.cpp); it throws
// Error (Refused) with the message the user is shown. The catalogue installs it.
using NeedsCheck = void (*)(const Procedure&, Call&);
void setNeedsCheck(NeedsCheck check);

// Checks and converts the call's arguments (Error::Kind::BadInput), then runs the procedure:
// a writing one in a transaction of its own, or in a savepoint of the transaction the connection
// holds; whatever fails leaves nothing of the procedure's work behind.
void runProcedure(const Procedure& procedure, Call& call);

// Case-insensitive; null when the database has no such procedure.
const Procedure* findProcedure(QStringView name);
std::vector<const Procedure*> allProcedures();

// The lists of each area (procs_*.cpp).
std::span<const Procedure> systemProcedures();
std::span<const Procedure> serviceProcedures();

} // namespace zdb
