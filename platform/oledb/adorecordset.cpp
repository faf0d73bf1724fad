/*
 * Runs a statement on a connection and lets a script walk through its rows, in one of two modes
 * that openOn picks. In client mode all rows sit in m_rows and m_index is the position; otherwise
 * m_source delivers one row at a time into m_current, with m_read, m_eof and m_empty tracking
 * progress. Open and Create both lead to openOn, moves go through forward or change m_index, and
 * shut undoes everything openOn set up. While open, the recordset is registered with its
 * connection, which can drain or close it. Cursor type, location and connection can be changed
 * only while it is closed.
 */
#include "platform/oledb/adorecordset.h"

#include "platform/com/errorinfo.h"
#include "platform/core/safearray.h"
#include "platform/oledb/adocommand.h"
#include "platform/oledb/adofields.h"
#include "platform/oledb/adovalues.h"

#include <algorithm>

namespace {

const QString kRecordsetSource = QStringLiteral("ADODB.Recordset");

const IID IID_AdoRecordset = {0x5b1c7a31, 0x8e0f, 0x4f52, {0x9d, 0x41, 0x2a, 0x61, 0x0e, 0x7c, 0x3b, 0x01}};

} // namespace

CAdoRecordset::CAdoRecordset()
{
    EnableAutomation();
}

CAdoRecordset::~CAdoRecordset()
{
    // The connection holds a plain pointer to this object, so it must be removed before the object
    // goes. m_connection is released only after this body, so the connection still exists here.
    if (m_attached)
        m_attached->Detach(this);
}

const DispatchMap& CAdoRecordset::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("Recordset"), IID_AdoRecordset);
        DispatchMapBuilder<CAdoRecordset>(m)
            .readOnly(u"Fields", DISPID_VALUE, &CAdoRecordset::GetFields)
            .method(u"Open", 1, &CAdoRecordset::Open,
                    {u"Source", u"ActiveConnection", u"CursorType", u"LockType", u"Options"})
            .optional(5)
            .method(u"Close", 2, &CAdoRecordset::Close)
            .readOnly(u"State", 3, &CAdoRecordset::GetState)
            .readOnly(u"EOF", 4, &CAdoRecordset::GetEOF)
            .readOnly(u"BOF", 5, &CAdoRecordset::GetBOF)
            .method(u"MoveNext", 6, &CAdoRecordset::MoveNext)
            .method(u"MovePrevious", 7, &CAdoRecordset::MovePrevious)
            .method(u"MoveFirst", 8, &CAdoRecordset::MoveFirst)
            .method(u"MoveLast", 9, &CAdoRecordset::MoveLast)
            .method(u"Move", 10, &CAdoRecordset::Move, {u"NumRecords", u"Start"})
            .optional(1)
            .readOnly(u"RecordCount", 11, &CAdoRecordset::GetRecordCount)
            .readOnly(u"AbsolutePosition", 12, &CAdoRecordset::GetAbsolutePosition)
            .method(u"GetRows", 13, &CAdoRecordset::GetRows, {u"Rows", u"Start", u"Fields"})
            .optional(3)
            .property(u"CursorType", 14, &CAdoRecordset::GetCursorType, &CAdoRecordset::SetCursorType)
            .property(u"CursorLocation", 15, &CAdoRecordset::GetCursorLocation, &CAdoRecordset::SetCursorLocation)
            .property(u"ActiveConnection", 16, &CAdoRecordset::GetActiveConnection, &CAdoRecordset::SetActiveConnection);
        return m;
    }();
    return map;
}

CAdoRecordset* CAdoRecordset::FromDispatch(IDispatch* dispatch)
{
    return dynamic_cast<CAdoRecordset*>(CAutomationObject::FromIDispatch(dispatch));
}

IDispatch* CAdoRecordset::Create(CAdoConnection* connection, std::unique_ptr<ado::RowSource> rows,
                                 const CAdoConnection::Statement& statement, LONG cursorLocation)
{
    auto* rs = new CAdoRecordset;
    // Owns the new object from here on, so an exception in openOn releases it; detach at the end
    // passes the reference to the caller.
    ComPtr<IDispatch> d = ComPtr<IDispatch>::adopt(rs->GetIDispatch(false));
    // Must be set before openOn, which reads the location to choose the mode.
    rs->m_cursorLocation = cursorLocation;
    rs->m_connection = connection->GetIDispatch(false);
    // The lambda keeps its own copy of the statement but only a plain connection pointer, which
    // m_connection keeps valid.
    rs->openOn(connection, std::move(rows), [connection, statement] { return connection->Run(statement).rows; });
    return d.detach();
}

void CAdoRecordset::openOn(CAdoConnection* connection, std::unique_ptr<ado::RowSource> rows, Rerun rerun)
{
    if (!rows)
        return; // a statement without rows leaves the recordset closed
    // Static and keyset cursors need to scroll, so they hold their rows even with a server
    // location. A dynamic cursor on the server is not among them and becomes forward-only below; a
    // keyset one keeps its type unless the location is client.
    m_client =
        m_cursorLocation == ado::adUseClient || m_cursorType == ado::adOpenStatic || m_cursorType == ado::adOpenKeyset;
    // What the cursor became: rows held here scroll as a static set; a server stream reads forward.
    if (!m_client)
        m_cursorType = ado::adOpenForwardOnly;
    else if (m_cursorType != ado::adOpenKeyset || m_cursorLocation == ado::adUseClient)
        m_cursorType = ado::adOpenStatic;
    m_source = std::move(rows);
    m_rerun = std::move(rerun);
    m_open = true;
    // Registration comes before the first fetch, so that a failing read can be undone completely
    // by shut.
    m_attached = connection;
    connection->Attach(this);
    try {
        if (m_client) {
            ado::Row row;
            while (m_source->fetch(row))
                m_rows.push_back(row);
            // The columns are copied before the source is released, because columns() switches to
            // m_columns as soon as m_source is null.
            m_columns = m_source->columns();
            m_source.reset();
            // With no rows, index 0 equals the size, so EOF is true at once, and BOF is true
            // through the empty list.
            m_index = 0;
        } else {
            fetchFirst();
        }
    } catch (const oledb::Exception& e) {
        shut();
        // Uses the connection parameter, since shut has already cleared m_attached.
        ado::ThrowProvider(e, connection->ProviderSource());
    }
}

// Reads one row ahead so that EOF is right before the first move. m_empty is decided here and not
// touched by later moves, so BOF on a stream is true only when it had no rows. Callers handle the
// exceptions of the fetch.
void CAdoRecordset::fetchFirst()
{
    m_read = 0;
    m_eof = !m_source->fetch(m_current);
    m_empty = m_eof;
    if (!m_eof)
        m_read = 1;
}

// Steps one row on without checking the position; callers make sure that EOF has not been reached,
// which keeps m_index from passing the size of m_rows.
void CAdoRecordset::forward()
{
    if (m_client) {
        ++m_index;
        return;
    }
    try {
        m_eof = !m_source->fetch(m_current);
    } catch (const oledb::Exception& e) {
        // After a failed read m_current cannot count as a row. Marking the end makes Value raise
        // an error and keeps Drain from touching the stream, though the recordset stays open.
        m_eof = true;
        ado::ThrowProvider(e, m_attached ? m_attached->ProviderSource() : kRecordsetSource);
    }
    if (!m_eof)
        ++m_read;
}

// Returns to the closed state and may run on a partly opened recordset. The cursor settings and
// m_connection survive, so the recordset can be opened again.
void CAdoRecordset::shut()
{
    m_open = false;
    m_source.reset();
    m_rows.clear();
    m_current.clear();
    m_columns.clear();
    m_rerun = nullptr;
    m_index = -1;
    m_read = 0;
    m_eof = m_empty = true;
    if (m_attached) {
        m_attached->Detach(this);
        m_attached = nullptr;
    }
}

void CAdoRecordset::CloseByConnection()
{
    m_attached = nullptr; // the connection has let go of its list already
    shut();
}

void CAdoRecordset::Drain()
{
    // Held rows have no source, and a stream at its end has nothing left to read.
    if (m_source && !m_eof)
        m_source->drain();
}

void CAdoRecordset::CheckOpen() const
{
    if (!m_open)
        ado::Throw(ado::adErrObjectClosed, kRecordsetSource);
}

void CAdoRecordset::Open(const VARIANT& source, const VARIANT& activeConnection, const VARIANT& cursorType,
                         const VARIANT& lockType, const VARIANT& options)
{
    Q_UNUSED(lockType); // every recordset is read-only
    if (m_open)
        ado::Throw(ado::adErrObjectOpen, kRecordsetSource);
    // A connection set earlier through ActiveConnection stays in use when the argument is omitted.
    if (!ado::IsMissing(activeConnection))
        m_connection = CAdoConnection::Resolve(activeConnection, kRecordsetSource);
    if (!ado::IsMissing(cursorType))
        SetCursorType(ado::LongArg(cursorType, ado::adOpenForwardOnly, kRecordsetSource));
    // -1 stands for no options given. It has all bits set, so the tests below must exclude it
    // before looking at single flags, or it would match both table and stored procedure.
    const LONG how = ado::LongArg(options, -1, kRecordsetSource);

    const VARIANT* s = &source;
    while (s->vt == (VT_BYREF | VT_VARIANT) && s->pvarVal)
        s = s->pvarVal;
    CAdoConnection::Statement statement;
    if (s->vt == VT_DISPATCH || s->vt == (VT_BYREF | VT_DISPATCH)) {
        CAdoCommand* command = CAdoCommand::FromDispatch(s->vt == VT_DISPATCH ? s->pdispVal : *s->ppdispVal);
        if (!command)
            ado::Throw(ado::adErrInvalidArgument, kRecordsetSource);
        statement = command->MakeStatement(nullptr);
        // A command brings its own connection, which replaces one given as an argument.
        m_connection = command->Connection();
    } else if (s->vt == VT_BSTR || s->vt == (VT_BYREF | VT_BSTR)) {
        statement.text = BstrToQString(s->vt == VT_BSTR ? s->bstrVal : *s->pbstrVal);
        if (how != -1 && (how & ado::adCmdTable))
            ado::Throw(ado::adErrFeatureNotAvailable, kRecordsetSource);
        statement.procedureName = how != -1 && (how & ado::adCmdStoredProc);
    } else {
        ado::Throw(ado::adErrInvalidArgument, kRecordsetSource);
    }
    CAdoConnection* connection = CAdoConnection::FromDispatch(m_connection);
    if (!connection || !connection->IsOpen())
        ado::Throw(ado::adErrInvalidConnection, kRecordsetSource);
    CAdoConnection::Result result = connection->Run(statement);
    // Without rows openOn returns early and the recordset stays closed, with no error. The plain
    // pointer in the lambda is valid as long as m_connection is unchanged, which the setters
    // ensure while open.
    openOn(connection, std::move(result.rows), [connection, statement] { return connection->Run(statement).rows; });
}

void CAdoRecordset::Close()
{
    CheckOpen();
    shut();
}

bool CAdoRecordset::GetEOF()
{
    CheckOpen();
    return m_client ? m_index >= long(m_rows.size()) : m_eof;
}

bool CAdoRecordset::GetBOF()
{
    CheckOpen();
    // A stream that has moved past its first row still reports false, since it can never stand
    // before that row again.
    return m_client ? (m_index < 0 || m_rows.empty()) : m_empty;
}

const COleVariant& CAdoRecordset::Value(int index)
{
    // Both tests are needed: held rows can stand before the first row as well as after the last.
    // The column index is not checked here. The returned reference into m_current is good only
    // until the next move.
    if (GetEOF() || GetBOF())
        ado::Throw(ado::adErrNoCurrentRecord, kRecordsetSource);
    const ado::Row& row = m_client ? m_rows[size_t(m_index)] : m_current;
    return row[size_t(index)];
}

void CAdoRecordset::MoveNext()
{
    if (GetEOF())
        ado::Throw(ado::adErrNoCurrentRecord, kRecordsetSource);
    forward();
}

void CAdoRecordset::MovePrevious()
{
    CheckOpen();
    if (!m_client)
        ado::Throw(ado::adErrFeatureNotAvailable, kRecordsetSource,
                   QStringLiteral("The recordset reads forward only and cannot move backward."));
    // From the first row the step below leads to -1, which is BOF; from behind the last row it
    // leads back to the last one.
    if (GetBOF())
        ado::Throw(ado::adErrNoCurrentRecord, kRecordsetSource);
    --m_index;
}

void CAdoRecordset::MoveFirst()
{
    CheckOpen();
    if (m_client) {
        if (m_rows.empty())
            ado::Throw(ado::adErrNoCurrentRecord, kRecordsetSource);
        m_index = 0;
        return;
    }
    // A stream of one row that was moved past also has m_read 1, but m_eof is set then, so it does
    // run again.
    if (m_read == 1 && !m_eof)
        return; // on the first row already: nothing to read again
    if (!m_rerun)
        ado::Throw(ado::adErrFeatureNotAvailable, kRecordsetSource);
    // A forward stream starts over by running its statement again.
    m_source.reset();
    try {
        // Executes the statement a second time, so the rows may differ from the first run.
        // m_source is null meanwhile, and a Drain call arriving during the run does nothing.
        m_source = m_rerun();
    } catch (...) {
        // The old stream is gone: the recordset cannot stay open on nothing.
        shut();
        throw;
    }
    if (!m_source) {
        shut();
        ado::Throw(ado::adErrObjectClosed, kRecordsetSource);
    }
    try {
        fetchFirst();
    } catch (const oledb::Exception& e) {
        // The name is fetched before shut, which clears m_attached.
        const QString provider = m_attached ? m_attached->ProviderSource() : kRecordsetSource;
        shut();
        ado::ThrowProvider(e, provider);
    }
}

void CAdoRecordset::MoveLast()
{
    CheckOpen();
    if (!m_client)
        ado::Throw(ado::adErrFeatureNotAvailable, kRecordsetSource,
                   QStringLiteral("The recordset reads forward only and cannot move to its last row."));
    if (m_rows.empty())
        ado::Throw(ado::adErrNoCurrentRecord, kRecordsetSource);
    m_index = long(m_rows.size()) - 1;
}

void CAdoRecordset::Move(LONG count, const VARIANT& start)
{
    CheckOpen();
    if (!ado::IsMissing(start))
        ado::Throw(ado::adErrFeatureNotAvailable, kRecordsetSource);
    if (count == 0) {
        // A move of nothing still needs a current record.
        if (GetEOF() || GetBOF())
            ado::Throw(ado::adErrNoCurrentRecord, kRecordsetSource);
        return;
    }
    // Moving further in a direction whose end is already reached is an error, whereas arriving at
    // that end during the move is not.
    if ((count > 0 && GetEOF()) || (count < 0 && GetBOF()))
        ado::Throw(ado::adErrNoCurrentRecord, kRecordsetSource);
    if (!m_client) {
        if (count < 0)
            ado::Throw(ado::adErrFeatureNotAvailable, kRecordsetSource,
                       QStringLiteral("The recordset reads forward only and cannot move backward."));
        // Stops quietly at the end: a move of 10 with 3 rows left finishes at EOF.
        for (LONG i = 0; i < count && !m_eof; ++i)
            forward();
        return;
    }
    const long size = long(m_rows.size());
    // Keeps the position between -1 (BOF) and the size (EOF). With 5 rows and index 3, a move of 4
    // gives 7 and ends at 5; a move of -9 ends at -1.
    m_index = std::clamp<long>(m_index + count, -1, size);
}

LONG CAdoRecordset::GetRecordCount()
{
    CheckOpen();
    // The length of a stream is not known before it is read to its end, so -1 is given.
    return m_client ? LONG(m_rows.size()) : -1;
}

LONG CAdoRecordset::GetAbsolutePosition()
{
    CheckOpen();
    // An empty set has no position at all, not one before its first row.
    if (!m_client || m_rows.empty())
        return ado::adPosUnknown;
    if (m_index < 0)
        return ado::adPosBOF;
    if (m_index >= long(m_rows.size()))
        return ado::adPosEOF;
    // Scripts count positions from 1, so index 0 is reported as 1.
    return LONG(m_index + 1);
}

IDispatch* CAdoRecordset::GetFields()
{
    CheckOpen();
    return CAdoFields::Create(this);
}

COleVariant CAdoRecordset::GetRows(const VARIANT& rows, const VARIANT& start, const VARIANT& fields)
{
    CheckOpen();
    if (!ado::IsMissing(start) || !ado::IsMissing(fields))
        ado::Throw(ado::adErrFeatureNotAvailable, kRecordsetSource);
    // Without a number the rest of the rows is taken; that constant is negative, which switches
    // off the limit in the loop.
    const LONG wanted = ado::LongArg(rows, ado::adGetRowsRest, kRecordsetSource);
    if (wanted < ado::adGetRowsRest)
        ado::Throw(ado::adErrInvalidArgument, kRecordsetSource);
    if (GetEOF() || GetBOF())
        ado::Throw(ado::adErrNoCurrentRecord, kRecordsetSource);
    std::vector<ado::Row> taken;
    while (!GetEOF() && (wanted < 0 || LONG(taken.size()) < wanted)) {
        // The row is copied before forward overwrites m_current. The recordset ends up on the row
        // after the last one taken. Collecting first also gives the row count for the bounds, and
        // a failing read leaves no array to free.
        taken.push_back(m_client ? m_rows[size_t(m_index)] : m_current);
        forward();
    }
    // Fields by rows, as scripts index it: a(field, row).
    SAFEARRAYBOUND bounds[2] = {{ULONG(ColumnCount()), 0}, {ULONG(taken.size()), 0}};
    // Three columns and ten rows give an array indexed from (0, 0) to (2, 9).
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!psa)
        throw COleDispatchException::fromScode(E_OUTOFMEMORY, QString(), kRecordsetSource);
    for (LONG r = 0; r < LONG(taken.size()); ++r)
        for (LONG f = 0; f < ColumnCount(); ++f) {
            const LONG at[2] = {f, r};
            // Stores a copy of the value, so the array does not depend on the collected rows.
            SafeArrayPutElement(psa, at, &taken[size_t(r)][size_t(f)]);
        }
    COleVariant result;
    result.vt = VT_ARRAY | VT_VARIANT;
    // The result now owns the array, so it must not be destroyed here.
    result.parray = psa;
    return result;
}

void CAdoRecordset::SetCursorType(LONG type)
{
    // The mode is fixed in openOn, so a change while open would no longer match how the rows are
    // held.
    if (m_open)
        ado::Throw(ado::adErrObjectOpen, kRecordsetSource);
    if (type < ado::adOpenUnspecified || type > ado::adOpenStatic)
        ado::Throw(ado::adErrInvalidArgument, kRecordsetSource);
    m_cursorType = type == ado::adOpenUnspecified ? LONG(ado::adOpenForwardOnly) : type;
}

void CAdoRecordset::SetCursorLocation(LONG location)
{
    if (m_open)
        ado::Throw(ado::adErrObjectOpen, kRecordsetSource);
    if (location != ado::adUseServer && location != ado::adUseClient)
        ado::Throw(ado::adErrInvalidArgument, kRecordsetSource);
    m_cursorLocation = location;
}

COleVariant CAdoRecordset::GetActiveConnection()
{
    return ado::ObjectValue(m_connection);
}

void CAdoRecordset::SetActiveConnection(const VARIANT& connection)
{
    // m_attached and the rerun lambda point to the connection that m_connection keeps alive;
    // replacing it while open could leave them dangling.
    if (m_open)
        ado::Throw(ado::adErrObjectOpen, kRecordsetSource);
    m_connection = CAdoConnection::Resolve(connection, kRecordsetSource);
}
