#pragma once
// The stored procedures of the database, one C++ function each, found by name. A procedure reads
// its arguments from a Call, runs bound SQL on the call's connection and leaves its return value
// and its result sets in the Call. Failures are thrown as zdb::Error.

#include "database/connection.h"

#include <QString>
#include <QVariant>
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
        return statement_ ? statement_->columnName(column) : QString();
    }

private:
    std::optional<Statement> statement_;
    std::vector<QVariantList> rows_;
    int row_ = -1;
    std::vector<ColumnKind> kinds_;
};

class Call {
public:
    Call(Connection& conn, QVariantList args) : conn_(conn), args_(std::move(args)) {}

    Connection& conn() { return conn_; }
    // Procedure arguments, 0-based, in marker order (the return value is not among them).
    QVariant arg(int i) const { return i < args_.size() ? args_[i] : QVariant(); }
    int argCount() const { return int(args_.size()); }
    bool isNull(int i) const { return arg(i).isNull(); }
    int argInt(int i) const { return arg(i).toInt(); }
    QString argText(int i) const { return arg(i).toString(); }

    void setReturn(int value) { return_ = value; }
    std::optional<int> returnValue() const { return return_; }

    void addResult(ResultSet&& rs) { results_.push_back(std::move(rs)); }
    std::vector<ResultSet>& results() { return results_; }

private:
    Connection& conn_;
    QVariantList args_;
    std::optional<int> return_;
    std::vector<ResultSet> results_;
};

using ProcedureFn = void (*)(Call&);

struct Procedure {
    const char* name;
    ProcedureFn fn;
};

// Case-insensitive; null when the database has no such procedure.
const Procedure* findProcedure(QStringView name);
std::vector<const Procedure*> allProcedures();

// The lists of each area (procs_*.cpp).
std::span<const Procedure> systemProcedures();
std::span<const Procedure> serviceProcedures();

} // namespace zdb
