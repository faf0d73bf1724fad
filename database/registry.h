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

// A procedure as the registry knows it. `args` has one letter per argument, in marker order:
//   i  integer            n  number             d  date (an automation date, a number)
//   m  money (a count of ten-thousandths, an integer)
//   t  text               g  GUID (text)        v  any value, passed as it came
// NULL is accepted for every kind; what NULL means is the procedure's own rule. A call with
// another count of arguments, or a value that does not convert to its kind, is refused before the
// procedure runs; values that convert reach it converted (text "12" for an integer as 12).
// Procedures that only read are declared Access::Reads and run outside any transaction of ours.
struct Procedure {
    const char* name;
    ProcedureFn fn;
    const char* args = "";
    Access access = Access::Writes;
};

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
