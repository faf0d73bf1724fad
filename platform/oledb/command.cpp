/*
 * Runs stored procedures for callers that work in OLE DB terms. A Command resolves its text to a
 * parsed call and a known procedure, collects parameter values by ordinal, and passes them on in
 * run(). Execute() returns the first result set as a Rowset, ExecuteMultiple() all of them in
 * order. Parameters and columns count from 1 for the caller and from 0 in the containers and
 * result sets behind them. Rowsets share ownership of the connection, so they can outlive the
 * command. Engine errors from running a procedure or stepping through rows are turned into
 * oledb::Exception.
 */
#include "platform/oledb/command.h"

#include "database/error.h"
#include "database/registry.h"

#include <QHash>
#include <QMutex>
#include <QUuid>
#include <cstring>

namespace oledb {

// Copies the text's UTF-16 bytes from the current byte offset. With "abc", six bytes long, reads
// of 4 give 4, then 2, then 0. The end shows only in the count, as the result is S_OK there too.
HRESULT SequentialStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    const qsizetype total = text_.size() * 2;
    const qsizetype n = std::min<qsizetype>(cb, total - offset_);
    if (n > 0)
        std::memcpy(pv, reinterpret_cast<const char*>(text_.utf16()) + offset_, size_t(n));
    offset_ += std::max<qsizetype>(n, 0);
    if (pcbRead)
        *pcbRead = ULONG(std::max<qsizetype>(n, 0));
    return S_OK;
}

// A Rowset made this way has no result set: it reports no columns, and its first MoveNext()
// returns the end.
Rowset::Rowset() = default;
Rowset::Rowset(std::unique_ptr<zdb::ResultSet> rs, std::shared_ptr<zdb::Connection> keep)
    : keep_(std::move(keep)), rs_(std::move(rs))
{}
Rowset::Rowset(Rowset&&) noexcept = default;
Rowset& Rowset::operator=(Rowset&&) noexcept = default;
Rowset::~Rowset() = default;

HRESULT Rowset::MoveNext()
{
    // Reset first, so that no column is readable when next() throws.
    onRow_ = false;
    if (!rs_)
        return DB_S_ENDOFROWSET;
    try {
        onRow_ = rs_->next();
    } catch (const zdb::Error& e) {
        throw Exception(E_FAIL, IID_IRowset, e.text(), e.sqlState());
    }
    return onRow_ ? S_OK : DB_S_ENDOFROWSET;
}

// Off a row the result is an invalid QVariant, from which GetStream() makes a null pointer and
// GetGuid() an all-zero GUID.
QVariant Rowset::raw(int column) const
{
    if (!onRow_ || column < 1)
        return {};
    return rs_->value(column - 1);
}

int Rowset::GetColumnCount() const
{
    return rs_ ? rs_->columnCount() : 0;
}

QString Rowset::GetColumnName(int column) const
{
    return rs_ && column >= 1 ? rs_->name(column - 1) : QString();
}

zdb::ColumnKind Rowset::GetColumnKind(int column) const
{
    return rs_ ? rs_->kind(column - 1) : zdb::ColumnKind::Value;
}

// The guard of the typed getters. rs_ needs no check of its own, because MoveNext() sets onRow_
// only with a result set present.
bool Rowset::readable(int column) const
{
    return onRow_ && column >= 1 && column <= rs_->columnCount();
}

// A column that cannot be read, off a row or out of range, counts as NULL and not as an error.
DBSTATUS Rowset::GetStatus(int column) const
{
    return !readable(column) || rs_->isNull(column - 1) ? DBSTATUS_S_ISNULL : DBSTATUS_S_OK;
}

// The number getters return 0 for an unreadable column; GetStatus() tells that from a stored 0.
qint16 Rowset::GetI2(int column) const
{
    return readable(column) ? qint16(rs_->integer(column - 1)) : 0;
}
qint32 Rowset::GetI4(int column) const
{
    return readable(column) ? qint32(rs_->integer(column - 1)) : 0;
}
quint32 Rowset::GetUI4(int column) const
{
    return readable(column) ? quint32(rs_->integer(column - 1)) : 0;
}
double Rowset::GetR8(int column) const
{
    return readable(column) ? rs_->real(column - 1) : 0;
}

GUID Rowset::GetGuid(int column) const
{
    // The value is parsed from its text; text that is no GUID gives the all-zero one.
    const QUuid u(raw(column).toString());
    GUID g{u.data1, u.data2, u.data3, {}};
    std::memcpy(g.Data4, u.data4, 8);
    return g;
}

QString Rowset::GetWStr(int column, DBLENGTH bytes) const
{
    if (bytes < 2 || GetStatus(column) != DBSTATUS_S_OK)
        return {};
    QString text = rs_->text(column - 1);
    // The size counts the bytes of a buffer with a closing NUL: 20 bytes keep 9 characters.
    const qsizetype keep = qsizetype(bytes / 2 - 1);
    if (text.size() > keep)
        text.truncate(keep);
    return text;
}

// A NULL leaves VT_EMPTY, not VT_NULL, so a caller that needs the difference asks GetStatus()
// first. The declared kind is looked at before the value's own type, because dates and money are
// read as plain numbers and would otherwise come out as such.
void Rowset::GetVariant(int column, VARIANT* out) const
{
    out->vt = VT_EMPTY; // written fresh: the caller hands an empty or cleared VARIANT
    if (GetStatus(column) != DBSTATUS_S_OK)
        return;
    switch (rs_->kind(column - 1)) {
    case zdb::ColumnKind::Date:
        out->vt = VT_DATE;
        out->date = rs_->real(column - 1);
        return;
    case zdb::ColumnKind::Money:
        out->vt = VT_CY;
        out->cyVal.int64 = rs_->integer(column - 1);
        return;
    case zdb::ColumnKind::Value: break;
    }
    const QVariant v = raw(column);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Bool:
        out->vt = VT_I4;
        out->lVal = v.toInt();
        return;
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qlonglong n = v.toLongLong();
        if (n >= INT32_MIN && n <= INT32_MAX) {
            out->vt = VT_I4;
            out->lVal = LONG(n);
        } else {
            // Larger integers become doubles here, where ado::FromEngine() gives VT_I8: 3000000000
            // is VT_R8.
            out->vt = VT_R8;
            out->dblVal = double(n);
        }
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        out->vt = VT_R8;
        out->dblVal = v.toDouble();
        return;
    default: {
        const QString text = v.toString();
        out->vt = VT_BSTR;
        // The length is passed along, so NULs within the text survive. The caller owns the string
        // and frees it by clearing the VARIANT.
        out->bstrVal = SysAllocStringLen(reinterpret_cast<LPCOLESTR>(text.utf16()), UINT(text.size()));
        return;
    }
    }
}

// NULL gives no stream, while an empty text gives a stream of no bytes.
std::unique_ptr<SequentialStream> Rowset::GetStream(int column) const
{
    const QVariant v = raw(column);
    if (v.isNull())
        return nullptr;
    return std::make_unique<SequentialStream>(v.toString());
}

MultipleResults::MultipleResults(std::vector<std::unique_ptr<zdb::ResultSet>> sets, std::shared_ptr<zdb::Connection> keep)
    : keep_(std::move(keep)), sets_(std::move(sets))
{}
MultipleResults::MultipleResults(MultipleResults&&) noexcept = default;
MultipleResults::~MultipleResults() = default;

// Hands each set over once, in order, together with a share of the connection. After the last one
// *out becomes an empty Rowset, so rows of an earlier result cannot be read by mistake.
HRESULT MultipleResults::GetResult(Rowset* out)
{
    if (next_ >= sets_.size()) {
        *out = Rowset();
        return DB_S_NORESULT;
    }
    *out = Rowset(std::move(sets_[next_++]), keep_);
    return S_OK;
}

namespace {

// Both pointers are borrowed: the parse lives in the cache of ParsedCallText(), and keeping the
// procedure for the whole process relies on it staying registered.
struct ResolvedCall {
    const CallText* call = nullptr;
    const zdb::Procedure* procedure = nullptr;
};

// The parse and the procedure of each distinct command text, found once per process: a program
// makes the same few hundred commands over and over.
ResolvedCall resolve(const QString& text)
{
    static QMutex mutex;
    static QHash<QString, ResolvedCall> known;
    {
        // The entry is copied out under the lock, as another thread's insert may move the table.
        // Parsing and searching run outside it, so two threads may both do them for a new text;
        // the later entry then replaces the earlier.
        QMutexLocker lock(&mutex);
        const auto it = known.constFind(text);
        if (it != known.constEnd())
            return *it;
    }
    ResolvedCall r;
    r.call = ParsedCallText(text);
    if (r.call)
        r.procedure = zdb::findProcedure(r.call->procedure);
    // Only complete results are kept; an unknown procedure is searched for again next time.
    if (r.procedure) {
        QMutexLocker lock(&mutex);
        known.insert(text, r);
    }
    return r;
}

} // namespace

// Needs a well-formed call and a known procedure, else it throws. The syntax is checked first
// because the second message takes the procedure's name from the parse.
Command::Command(Session& session, const QString& text) : session_(session)
{
    const ResolvedCall resolved = resolve(text);
    call_ = resolved.call;
    if (!call_)
        throw Exception(DB_E_ERRORSINCOMMAND, IID_ICommand,
                        QStringLiteral("Syntax error in the command text '%1'.").arg(text));
    proc_ = resolved.procedure;
    if (!proc_)
        throw Exception(DB_E_NOTABLE, IID_ICommand,
                        QStringLiteral("Could not find stored procedure '%1'.").arg(call_->procedure));
    params_.resize(size_t(call_->parameterCount()));
    // The return value takes ordinal 1 and shifts the procedure's own parameters to 2 and up.
    // Marked as output, it is not demanded from the caller.
    if (call_->returnsValue)
        SetOutputI4(1, 0);
}

Command::~Command() = default;

// The setters go through here and throw for a bad ordinal, while the getters below answer 0, an
// empty value or the NULL status.
Command::Param& Command::param(int ordinal)
{
    if (ordinal < 1 || ordinal > int(params_.size()))
        throw Exception(DB_E_BADTYPE, IID_ICommand,
                        QStringLiteral("The command '%1' has no parameter %2.").arg(call_->procedure).arg(ordinal));
    return params_[size_t(ordinal - 1)];
}

// NULL drops the value passed along, yet still counts as set, which is what run() checks.
void Command::store(Param& p, bool isNull, QVariant value)
{
    p.status = isNull ? DBSTATUS_S_ISNULL : DBSTATUS_S_OK;
    p.value = isNull ? QVariant() : std::move(value);
    p.set = true;
}

void Command::SetI2(int ordinal, qint16 value)
{
    Param& p = param(ordinal);
    store(p, false, int(value));
}

void Command::SetI4(int ordinal, qint32 value, bool nullWhenEmpty)
{
    Param& p = param(ordinal);
    // With nullWhenEmpty a 0 is sent as NULL.
    store(p, nullWhenEmpty && value == 0, int(value));
}

void Command::SetUI4(int ordinal, quint32 value)
{
    Param& p = param(ordinal);
    // Widened to 64 bits: 4000000000 does not fit an int.
    store(p, false, qlonglong(value));
}

void Command::SetR8(int ordinal, double value)
{
    Param& p = param(ordinal);
    store(p, false, value);
}

void Command::SetWStr(int ordinal, const QString& text, DBLENGTH bytes, bool nullWhenEmpty)
{
    Param& p = param(ordinal);
    // The field keeps bytes / 2 - 1 characters; what is longer is cut, as the binding does.
    QString kept = text.left(qsizetype(bytes >= 2 ? bytes / 2 - 1 : 0));
    // The text ends at its first NUL, as in a C string buffer. The test for emptiness comes after
    // both cuts, so a text that begins with NUL is sent as NULL when nullWhenEmpty is set.
    const qsizetype nul = kept.indexOf(QChar(0));
    if (nul >= 0)
        kept.truncate(nul);
    store(p, nullWhenEmpty && kept.isEmpty(), kept);
}

void Command::SetGuid(int ordinal, const GUID& value, bool nullWhenEmpty)
{
    Param& p = param(ordinal);
    const QUuid u(value.Data1, value.Data2, value.Data3, value.Data4[0], value.Data4[1], value.Data4[2], value.Data4[3],
                  value.Data4[4], value.Data4[5], value.Data4[6], value.Data4[7]);
    // Sent as upper-case text in braces, the spelling in which ado::FromEngine() returns GUIDs.
    store(p, nullWhenEmpty && u.isNull(), u.toString(QUuid::WithBraces).toUpper());
}

void Command::SetVariant(int ordinal, const VARIANT& value, DBSTATUS status)
{
    Param& p = param(ordinal);
    const VARIANT* v = &value;
    while (v->vt == (VT_BYREF | VT_VARIANT))
        v = v->pvarVal;
    QVariant q;
    // A NULL status wins over the value, but the value's type is still checked, so an unsupported
    // one throws even then.
    bool isNull = status == DBSTATUS_S_ISNULL;
    switch (v->vt) {
    case VT_EMPTY:
    case VT_NULL: isNull = true; break;
    // Dates go as their day number and money as ten-thousandths: 12.50 is sent as 125000.
    case VT_DATE: q = v->date; break;
    case VT_CY: q = qlonglong(v->cyVal.int64); break;
    case VT_R8: q = v->dblVal; break;
    case VT_R4: q = double(v->fltVal); break;
    case VT_I2: q = int(v->iVal); break;
    case VT_I4: q = int(v->lVal); break;
    case VT_INT: q = int(v->intVal); break;
    case VT_UI1: q = int(v->bVal); break;
    case VT_BOOL: q = v->boolVal ? 1 : 0; break;
    case VT_I8: q = qlonglong(v->llVal); break;
    case VT_BSTR: q = OleStrToQString(v->bstrVal); break;
    default:
        throw Exception(DB_E_BADTYPE, IID_ICommand,
                        QStringLiteral("Parameter %1 has a value of type %2 that cannot be sent.").arg(ordinal).arg(v->vt));
    }
    store(p, isNull, q);
}

void Command::SetNull(int ordinal)
{
    Param& p = param(ordinal);
    store(p, true, {});
}

void Command::SetOutputI4(int ordinal, qint32 start)
{
    Param& p = param(ordinal);
    p.output = true;
    // The start value is what GetOutputI4() returns until something replaces it.
    store(p, false, int(start));
}

qint32 Command::GetOutputI4(int ordinal) const
{
    if (ordinal < 1 || ordinal > int(params_.size()))
        return 0;
    return params_[size_t(ordinal - 1)].value.toInt();
}

QVariant Command::GetParamValue(int ordinal) const
{
    if (ordinal < 1 || ordinal > int(params_.size()))
        return {};
    return params_[size_t(ordinal - 1)].value;
}

DBSTATUS Command::GetParamStatus(int ordinal) const
{
    if (ordinal < 1 || ordinal > int(params_.size()))
        return DBSTATUS_S_ISNULL;
    return params_[size_t(ordinal - 1)].status;
}

// Passes the input parameters in ordinal order and leaves the outputs out. For "{? = call p} ?, ?"
// params_ has three entries and args two, from ordinals 2 and 3. The values stay in params_, so a
// second run sends them again unless they are set anew.
zdb::Call Command::run()
{
    QVariantList args;
    args.reserve(qsizetype(params_.size()));
    for (size_t i = 0; i < params_.size(); ++i) {
        const Param& p = params_[i];
        if (p.output)
            continue;
        // A parameter that was never set is an error, whereas one set to NULL passes.
        if (!p.set)
            throw Exception(DB_E_PARAMNOTOPTIONAL, IID_ICommand,
                            QStringLiteral("Parameter %1 of '%2' has no value.").arg(i + 1).arg(call_->procedure));
        args.append(p.value);
    }
    zdb::Call call(session_.connection(), std::move(args));
    try {
        zdb::runProcedure(*proc_, call);
    } catch (const zdb::Error& e) {
        throw Exception(DB_E_ERRORSINCOMMAND, IID_ICommand, e.text(), e.sqlState());
    }
    // When the procedure returns no value the current one stays, which is 0 on a first run unless
    // the caller gave another start.
    if (call_->returnsValue)
        params_[0].value = call.returnValue().value_or(params_[0].value.toInt());
    return call;
}

// Further result sets are dropped with the call. A procedure without any gives an empty Rowset,
// which reads as having no rows.
Rowset Command::Execute()
{
    zdb::Call call = run();
    if (call.results().empty())
        return Rowset();
    return Rowset(std::make_unique<zdb::ResultSet>(std::move(call.results().front())), session_.sharedConnection());
}

MultipleResults Command::ExecuteMultiple()
{
    zdb::Call call = run();
    std::vector<std::unique_ptr<zdb::ResultSet>> sets;
    sets.reserve(call.results().size());
    // The sets are moved out because the call ends with this method; an empty list makes the first
    // GetResult() return DB_S_NORESULT.
    for (zdb::ResultSet& rs : call.results())
        sets.push_back(std::make_unique<zdb::ResultSet>(std::move(rs)));
    return MultipleResults(std::move(sets), session_.sharedConnection());
}

} // namespace oledb
