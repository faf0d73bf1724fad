#include "database/registry.h"

#include <algorithm>

#include "database/error.h"
#include "database/oledate.h"
#include "database/remote.h"
#include "database/unit.h"

#include <QUuid>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zdb {

namespace {
// The connections of this thread's open units, one entry per unit (a connection is used on the
// thread that opened it).
thread_local std::vector<const Connection*> t_units;
} // namespace

CallUnit::CallUnit(Connection& conn) : conn_(conn)
{
    t_units.push_back(&conn_);
}

CallUnit::~CallUnit()
{
    for (auto it = t_units.end(); it != t_units.begin();) {
        if (*--it == &conn_) {
            t_units.erase(it);
            break;
        }
    }
}

bool inCallUnit(const Connection& conn)
{
    for (const Connection* c : t_units)
        if (c == &conn)
            return true;
    return false;
}

ResultSet::ResultSet(Statement&& statement, std::vector<ColumnKind> kinds)
    : statement_(std::move(statement)), kinds_(std::move(kinds))
{}

ResultSet::ResultSet(std::vector<QVariantList> rows, std::vector<ColumnKind> kinds)
    : rows_(std::move(rows)), kinds_(std::move(kinds))
{}

ResultSet::ResultSet(std::vector<QVariantList> rows, std::vector<ColumnKind> kinds, QStringList names)
    : rows_(std::move(rows)), kinds_(std::move(kinds)), names_(std::move(names))
{}

ResultSet::ResultSet(ResultSet&& other) noexcept
    : statement_(std::move(other.statement_)), rows_(std::move(other.rows_)), row_(other.row_),
      kinds_(std::move(other.kinds_)), names_(std::move(other.names_))
{
    other.statement_.reset();
}

void ResultSet::materialize()
{
    if (!statement_)
        return;
    const int columns = statement_->columnCount();
    for (int i = 0; i < columns; ++i)
        names_ << statement_->columnName(i);
    while (statement_->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << statement_->value(i);
        rows_.push_back(std::move(row));
    }
    if (kinds_.empty() && rows_.empty())
        kinds_.assign(size_t(columns), ColumnKind::Value);
    statement_.reset();
    row_ = -1;
}

void ResultSet::sortRows(const std::function<bool(const QVariantList&, const QVariantList&)>& less)
{
    materialize();
    std::stable_sort(rows_.begin(), rows_.end(), less);
    row_ = -1;
}

ResultSet::~ResultSet() = default;

bool ResultSet::next()
{
    if (statement_)
        return statement_->next();
    if (row_ + 1 >= int(rows_.size())) {
        row_ = int(rows_.size());
        return false;
    }
    ++row_;
    return true;
}

QVariant ResultSet::value(int column) const
{
    if (statement_)
        return statement_->value(column);
    if (row_ < 0 || row_ >= int(rows_.size()) || column < 0 || column >= rows_[row_].size())
        return {};
    return rows_[row_][column];
}

bool ResultSet::isNull(int column) const
{
    return statement_ ? statement_->isNull(column) : value(column).isNull();
}

qint64 ResultSet::integer(int column) const
{
    return statement_ ? statement_->integer(column) : value(column).toLongLong();
}

double ResultSet::real(int column) const
{
    return statement_ ? statement_->real(column) : value(column).toDouble();
}

QString ResultSet::text(int column) const
{
    return statement_ ? statement_->text(column) : value(column).toString();
}

int ResultSet::columnCount() const
{
    if (statement_)
        return statement_->columnCount();
    if (!names_.isEmpty())
        return int(names_.size());
    return rows_.empty() ? int(kinds_.size()) : int(rows_.front().size());
}

ColumnKind ResultSet::kind(int column) const
{
    return column >= 0 && column < int(kinds_.size()) ? kinds_[column] : ColumnKind::Value;
}

namespace {

bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

// An integer argument is read as 32 bits: a signed id, or an unsigned one whose bits read the
// same. A wider value would be cut to another id (2^32 + 1 to 1) and reach a row it does not name.
bool fits32Bits(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Long: {
        const qlonglong n = v.toLongLong();
        return n >= std::numeric_limits<int>::min() && n <= qlonglong(std::numeric_limits<quint32>::max());
    }
    case QMetaType::ULongLong:
    case QMetaType::ULong: return v.toULongLong() <= std::numeric_limits<quint32>::max();
    default: return true;
    }
}

bool isReal(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// An integer kept as int when it fits, as the procedures read ids and flags with argInt().
QVariant integerValue(qlonglong n)
{
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? QVariant(int(n)) : QVariant(n);
}

// The value converted to the kind; an invalid QVariant when it does not convert.
QVariant convert(char kind, const QVariant& v)
{
    bool ok = false;
    switch (kind) {
    case 'i':
        if (isInteger(v))
            return v;
        if (isReal(v)) {
            const double d = v.toDouble();
            if (std::trunc(d) == d && std::abs(d) < 9.2e18)
                return integerValue(qlonglong(d));
            return {};
        }
        if (isText(v)) {
            const qlonglong n = v.toString().trimmed().toLongLong(&ok);
            return ok ? integerValue(n) : QVariant();
        }
        return {};
    case 'n':
        if (isInteger(v) || isReal(v))
            return v.toDouble();
        if (isText(v)) {
            const double d = v.toString().trimmed().toDouble(&ok);
            return ok && std::isfinite(d) ? QVariant(d) : QVariant();
        }
        return {};
    case 'd':
        if (isInteger(v) || isReal(v)) {
            const double d = v.toDouble();
            return std::isfinite(d) ? QVariant(d) : QVariant();
        }
        if (v.typeId() == QMetaType::QDateTime)
            return toOleDate(v.toDateTime());
        if (v.typeId() == QMetaType::QDate)
            return toOleDate(v.toDate().startOfDay());
        return {};
    case 'm': return isInteger(v) ? QVariant(v.toLongLong()) : QVariant();
    case 't':
        if (isText(v))
            return v;
        if (isInteger(v) || isReal(v) || v.typeId() == QMetaType::QUuid)
            return v.toString();
        return {};
    case 'g': {
        const QUuid u = v.typeId() == QMetaType::QUuid ? v.toUuid() : QUuid(v.toString());
        return isText(v) || v.typeId() == QMetaType::QUuid
                   ? (u.isNull() ? QVariant() : QVariant(u.toString(QUuid::WithBraces).toUpper()))
                   : QVariant();
    }
    default: return v;
    }
}

const char* kindName(char kind)
{
    switch (kind) {
    case 'i': return "an integer";
    case 'n': return "a number";
    case 'd': return "a date";
    case 'm': return "a money value";
    case 't': return "a text";
    case 'g': return "a GUID";
    default: return "a value";
    }
}

void checkArguments(const Procedure& p, Call& call)
{
    const int declared = int(std::strlen(p.args));
    QVariantList& args = call.args();
    if (args.size() != declared)
        throw Error(Error::Kind::BadInput, QStringLiteral("The procedure %1 takes %2 arguments; %3 were given.")
                                               .arg(QLatin1String(p.name))
                                               .arg(declared)
                                               .arg(args.size()));
    for (int i = 0; i < declared; ++i) {
        // What is already of its kind stays as it came.
        if (!(args[i].isNull() || p.args[i] == 'v' || (p.args[i] == 'i' && isInteger(args[i]))
              || (p.args[i] == 't' && isText(args[i])))) {
            QVariant converted = convert(p.args[i], args[i]);
            if (!converted.isValid())
                throw Error(Error::Kind::BadInput, QStringLiteral("Argument %1 of the procedure %2 is not %3: '%4'.")
                                                       .arg(i + 1)
                                                       .arg(QLatin1String(p.name), QLatin1String(kindName(p.args[i])),
                                                            args[i].toString().left(40)));
            args[i] = std::move(converted);
        }
        if (p.args[i] == 'i' && !fits32Bits(args[i]))
            throw Error(Error::Kind::BadInput, QStringLiteral("Argument %1 of the procedure %2 is out of range: '%3'.")
                                                   .arg(i + 1)
                                                   .arg(QLatin1String(p.name), args[i].toString().left(40)));
    }
}

// What a writing procedure leaves in its call is read before its transaction ends.
void finishResults(Call& call)
{
    for (ResultSet& rs : call.results())
        rs.materialize();
}

} // namespace

namespace {
NeedsCheck g_needsCheck = nullptr;
} // namespace

void setNeedsCheck(NeedsCheck check)
{
    g_needsCheck = check;
}

namespace {

void runChecked(const Procedure& p, Call& call)
{
    // Before anything of the procedure runs, and outside its transaction: a refusal leaves no
    // trace. Without a checker (a core alone) nothing but an administrator could pass.
    if (g_needsCheck)
        g_needsCheck(p, call);
    else if (!(p.needs.who == Needs::Who::Anyone && !p.needs.writes && p.needs.dateArg < 0)
             && !call.conn().dialect().isAdmin(call.conn()))
        throw Error(Error::Kind::Refused, QStringLiteral("Доступ запрещен!"));
    if (p.access == Access::Reads) {
        Connection::ReadScope scope(call.conn());
        try {
            p.fn(call);
        } catch (...) {
            call.results().clear();
            call.conn().releaseSnapshot(); // a failed read starts afresh
            throw;
        }
        return;
    }
    Connection& conn = call.conn();
    // Inside a unit (CallUnit) its owner undoes whatever fails, this procedure's work with the
    // rest: neither a transaction nor a savepoint of its own is needed.
    const bool covered = conn.inTransaction() && inCallUnit(conn);
    const bool nested = conn.inTransaction() && !covered;
    std::optional<WriteGuard> guard;
    if (nested)
        // Inside a transaction the client (or an outer procedure) holds: a savepoint of the same
        // name each time, as the engines take the most recent one of a name. Its statements are
        // prepared once per connection: a save of many rows opens one for every call.
        conn.statement("SAVEPOINT zdb_call").run({});
    else if (!covered)
        guard.emplace(conn);
    try {
        p.fn(call);
        finishResults(call);
    } catch (...) {
        call.results().clear(); // their statements go back before the rollback
        if (nested) {
            conn.statement("ROLLBACK TO SAVEPOINT zdb_call").run({});
            conn.statement("RELEASE SAVEPOINT zdb_call").run({});
        }
        throw;
    }
    if (nested)
        conn.statement("RELEASE SAVEPOINT zdb_call").run({});
    else if (guard)
        guard->commit();
}

} // namespace

namespace {

// A procedure of a connection to a book server runs there. The named locks a session takes are
// noted here too, to be taken again should the link go and come back.
void runRemote(RemoteSession& remote, const Procedure& p, Call& call)
{
    remote.call(p, call, call.conn().versionNotes());
    const int result = call.returnValue().value_or(-1);
    if (result < 0)
        return;
    if (std::strcmp(p.name, "bp_applock") == 0)
        call.conn().noteLock(call.argText(0), 1);
    else if (std::strcmp(p.name, "bp_appunlock") == 0)
        call.conn().noteLock(call.argText(0), -1);
}

void runOnce(const Procedure& p, Call& call)
{
    if (RemoteSession* remote = call.conn().remote())
        runRemote(*remote, p, call);
    else
        runChecked(p, call);
}

} // namespace

void runProcedure(const Procedure& p, Call& call)
{
    checkArguments(p, call);
    Connection& conn = call.conn();
    // Only a read outside any transaction is repeated after a lost link: whatever else was under
    // way may have been written (or was rolled back with the transaction the server dropped).
    const bool repeatable = p.access == Access::Reads && !conn.inTransaction();
    // A link already known to be lost (an earlier call found the server down) carries nothing of
    // this call yet: outside a transaction it is opened again first, and the call runs as on any
    // sound link. Inside one the loss is the transaction's, and the call says so below.
    if (conn.lost() && !conn.inTransaction())
        conn.recover();
    try {
        runOnce(p, call);
        return;
    } catch (...) {
        if (!conn.lost())
            throw;
        call.results().clear();
    }
    conn.recover(); // throws when the server does not answer or the locks went
    if (!repeatable)
        throw Error(Error::Kind::Lost,
                    QStringLiteral("The connection to the server was lost while the procedure %1 ran; it was "
                                   "not repeated.")
                        .arg(QLatin1String(p.name)),
                    QString::fromLatin1(kNotRepeatedSqlState));
    runOnce(p, call);
}

} // namespace zdb
