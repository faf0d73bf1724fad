/*
 * Opens a database session from a connection string, runs statements on it and looks after the
 * recordsets attached to it. Execute goes through Run, as commands do; Run sends procedure names
 * and call-escape texts to runProcedure and other text to runSql, and raises provider failures to
 * the script under the provider's name. m_recordsets lists the attached recordsets without owning
 * them: they are drained before another statement or transaction step where the engine needs it,
 * and closed before the session. The connection string can be changed only while the connection is
 * closed.
 */
#include "platform/oledb/adoconnection.h"

#include "database/connection.h"
#include "database/error.h"
#include "platform/com/errorinfo.h"
#include "platform/oledb/adorecordset.h"
#include "platform/oledb/adovalues.h"
#include "platform/oledb/command.h"
#include "platform/oledb/connstring.h"
#include "platform/oledb/udl.h"

#include <algorithm>

namespace {

const QString kSource = QStringLiteral("ADODB.Connection");
const QString kPassword = QStringLiteral("Password");
const QString kUserId = QStringLiteral("User ID");

const IID IID_AdoConnection = {0x00000550, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

QString textArg(const VARIANT& v)
{
    if (ado::IsMissing(v))
        return {};
    COleVariant text;
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)))
        ado::Throw(ado::adErrInvalidArgument, kSource);
    return BstrToQString(text.bstrVal);
}

} // namespace

CAdoConnection::CAdoConnection()
{
    EnableAutomation();
}

CAdoConnection::~CAdoConnection()
{
    // closeAll rather than Close, because Close raises an error on a connection that is not open.
    closeAll();
}

const DispatchMap& CAdoConnection::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("Connection"), IID_AdoConnection);
        DispatchMapBuilder<CAdoConnection>(m)
            .property(u"ConnectionString", DISPID_VALUE, &CAdoConnection::GetConnectionString,
                      &CAdoConnection::SetConnectionString)
            .property(u"CommandTimeout", 2, &CAdoConnection::GetCommandTimeout, &CAdoConnection::SetCommandTimeout)
            .property(u"ConnectionTimeout", 3, &CAdoConnection::GetConnectionTimeout,
                      &CAdoConnection::SetConnectionTimeout)
            .readOnly(u"Version", 4, &CAdoConnection::GetVersion)
            .method(u"Close", 5, &CAdoConnection::Close)
            .method(u"Execute", 6, &CAdoConnection::Execute, {u"CommandText", u"RecordsAffected", u"Options"})
            .optional(2)
            .method(u"BeginTrans", 7, &CAdoConnection::BeginTrans)
            .method(u"CommitTrans", 8, &CAdoConnection::CommitTrans)
            .method(u"RollbackTrans", 9, &CAdoConnection::RollbackTrans)
            // The data library opens the connection it hands to scripts by this number.
            .method(u"Open", 10, &CAdoConnection::Open, {u"ConnectionString", u"UserID", u"Password", u"Options"})
            .optional(4)
            .property(u"CursorLocation", 11, &CAdoConnection::GetCursorLocation, &CAdoConnection::SetCursorLocation)
            .property(u"Provider", 12, &CAdoConnection::GetProvider, &CAdoConnection::SetProvider)
            .readOnly(u"State", 13, &CAdoConnection::GetState);
        return m;
    }();
    return map;
}

CAdoConnection* CAdoConnection::FromDispatch(IDispatch* dispatch)
{
    return dynamic_cast<CAdoConnection*>(CAutomationObject::FromIDispatch(dispatch));
}

ComPtr<IDispatch> CAdoConnection::Resolve(const VARIANT& value, const QString& source)
{
    const VARIANT* v = &value;
    // Scripts may pass a variable by reference, even through several levels; the loop goes down to
    // the variant that holds the value.
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    if (ado::IsMissing(*v) || v->vt == VT_NULL)
        return nullptr;
    if (v->vt == VT_DISPATCH || v->vt == (VT_BYREF | VT_DISPATCH)) {
        IDispatch* d = v->vt == VT_DISPATCH ? v->pdispVal : *v->ppdispVal;
        if (!d)
            return nullptr;
        if (!FromDispatch(d))
            ado::Throw(ado::adErrInvalidConnection, source);
        return d;
    }
    if (v->vt == VT_BSTR || v->vt == (VT_BYREF | VT_BSTR)) {
        auto* connection = new CAdoConnection;
        // The reference is held before Open runs, so a failed opening releases the new object as
        // the error passes through.
        ComPtr<IDispatch> d = ComPtr<IDispatch>::adopt(connection->GetIDispatch(false));
        const COleVariant missing = COleVariant::Missing();
        connection->Open(*v, missing, missing, missing);
        return d;
    }
    ado::Throw(ado::adErrInvalidArgument, source);
}

QString CAdoConnection::ProviderSource() const
{
    auto cs = oledb::ConnectionString::parse(m_connectionString);
    const QString provider = cs ? cs->provider().trimmed() : QString();
    // A string with "Provider=X" gives "X provider"; without a name the source is plain
    // "Provider".
    return provider.isEmpty() ? QStringLiteral("Provider") : QStringLiteral("%1 provider").arg(provider);
}

void CAdoConnection::Open(const VARIANT& connectionString, const VARIANT& userId, const VARIANT& password,
                          const VARIANT& options)
{
    Q_UNUSED(options); // asynchronous opening is not offered; every opening completes here
    if (IsOpen())
        ado::Throw(ado::adErrObjectOpen, kSource);
    // An empty argument keeps the string set earlier through the property. A given one goes
    // through SetConnectionString, which takes the password out and replaces the one kept before.
    const QString given = textArg(connectionString);
    if (!given.isEmpty())
        SetConnectionString(given);
    auto cs = oledb::ConnectionString::parse(m_connectionString);
    if (!cs || m_connectionString.trimmed().isEmpty())
        ado::Throw(ado::adErrInvalidConnection, kSource,
                   QStringLiteral("The connection string is empty or not a list of Key=Value pairs."));
    const QString user = textArg(userId);
    const QString secret = textArg(password);
    if (!user.isEmpty())
        cs->set(kUserId, user);
    // The password goes into this copy only. cs takes the user ID and is what m_connectionString
    // receives at the end, so the readable string never has the password. A password argument wins
    // over the one taken from the string.
    oledb::ConnectionString full = *cs;
    if (!secret.isEmpty())
        full.set(kPassword, secret);
    else if (!m_password.isEmpty())
        full.set(kPassword, m_password);
    // "File Name=" names a data-link file that holds the rest of the connection.
    const oledb::UdlResult link = oledb::ExpandDataLink(full.toString());
    if (link.hr != S_OK)
        ado::Throw(ado::adErrInvalidConnection, kSource, link.error);
    try {
        m_dataSource.Initialize(link.initString);
        m_session.Open(m_dataSource);
    } catch (const oledb::Exception& e) {
        // The session can fail after the data source is initialized; closing the source undoes
        // that first half, so a later Open does not start from a half-open state.
        m_dataSource.Close();
        ado::ThrowProvider(e, ProviderSource());
    }
    // Reached only on success, so a failed opening does not store the user ID argument. A
    // data-link name is kept as given, not expanded.
    m_connectionString = cs->toString();
}

void CAdoConnection::closeAll()
{
    // Closing a recordset takes it off the list; work on a copy.
    const std::vector<CAdoRecordset*> open = std::exchange(m_recordsets, {});
    // Recordsets close first, while the session they belong to is still open.
    for (CAdoRecordset* rs : open)
        rs->CloseByConnection();
    m_session.Close(); // gives up an open transaction
    m_dataSource.Close();
    // Opening again after this needs the password to be given anew, since the connection string
    // lacks it.
    m_password.clear(); // kept for the open connection only
}

void CAdoConnection::Close()
{
    if (!IsOpen())
        ado::Throw(ado::adErrObjectClosed, kSource);
    closeAll();
}

void CAdoConnection::Attach(CAdoRecordset* recordset)
{
    // The pointer is borrowed: a recordset must be detached before it is destroyed, or closeAll
    // and makeRoom would call a dead object.
    m_recordsets.push_back(recordset);
}

void CAdoConnection::Detach(CAdoRecordset* recordset)
{
    m_recordsets.erase(std::remove(m_recordsets.begin(), m_recordsets.end(), recordset), m_recordsets.end());
}

QString CAdoConnection::GetConnectionString()
{
    return m_connectionString;
}

void CAdoConnection::SetConnectionString(const QString& text)
{
    if (IsOpen())
        ado::Throw(ado::adErrObjectOpen, kSource);
    // Parsing comes before any change, so a malformed text leaves the earlier string and password
    // in place.
    auto cs = oledb::ConnectionString::parse(text);
    if (!cs)
        ado::Throw(ado::adErrInvalidArgument, kSource,
                   QStringLiteral("The connection string is not a list of Key=Value pairs."));
    // The password stays in memory until the connection closes and is never given back.
    m_password = cs->value(kPassword);
    cs->remove(kPassword);
    m_connectionString = cs->toString();
}

void CAdoConnection::SetCommandTimeout(LONG seconds)
{
    if (seconds < 0)
        ado::Throw(ado::adErrInvalidArgument, kSource);
    m_commandTimeout = seconds;
}

void CAdoConnection::SetConnectionTimeout(LONG seconds)
{
    if (IsOpen())
        ado::Throw(ado::adErrObjectOpen, kSource);
    if (seconds < 0)
        ado::Throw(ado::adErrInvalidArgument, kSource);
    m_connectionTimeout = seconds;
}

void CAdoConnection::SetCursorLocation(LONG location)
{
    if (location != ado::adUseServer && location != ado::adUseClient)
        ado::Throw(ado::adErrInvalidArgument, kSource);
    m_cursorLocation = location;
}

QString CAdoConnection::GetProvider()
{
    auto cs = oledb::ConnectionString::parse(m_connectionString);
    const QString provider = cs ? cs->provider() : QString();
    // With no provider in the string the name reported is "SQLite"; the string itself is not
    // changed.
    return provider.isEmpty() ? QStringLiteral("SQLite") : provider;
}

void CAdoConnection::SetProvider(const QString& provider)
{
    if (IsOpen())
        ado::Throw(ado::adErrObjectOpen, kSource);
    auto cs = oledb::ConnectionString::parse(m_connectionString);
    if (!cs)
        cs = oledb::ConnectionString();
    cs->set(QStringLiteral("Provider"), provider);
    m_connectionString = cs->toString();
}

void CAdoConnection::checkTransaction(HRESULT hr, const QString& refusal)
{
    // The callers pass S_OK for a closed connection, so this test has to come before the success
    // test; otherwise a call on a closed connection would appear to succeed.
    if (!IsOpen())
        ado::Throw(ado::adErrObjectClosed, kSource);
    if (SUCCEEDED(hr))
        return;
    const QString text = hr == oledb::XACT_E_XTIONEXISTS
                             ? QStringLiteral("A transaction is already open on this connection.")
                         : hr == oledb::XACT_E_NOTRANSACTION ? QStringLiteral("No transaction is open.")
                                                             : refusal;
    throw COleDispatchException::fromScode(hr, text, ProviderSource());
}

void CAdoConnection::drainForTransaction()
{
    if (!IsOpen())
        return;
    try {
        // A transaction step is another statement to the engine, so where results are streamed the
        // open recordsets must read their remaining rows first.
        makeRoom();
    } catch (const oledb::Exception& e) {
        ado::ThrowProvider(e, ProviderSource());
    }
}

HRESULT CAdoConnection::transactionStep(HRESULT (oledb::Session::*step)())
{
    drainForTransaction();
    // A closed connection is left to checkTransaction, which raises the error. A refusal comes
    // back as the HRESULT, while a thrown failure is raised here.
    if (!IsOpen())
        return S_OK;
    try {
        return (m_session.*step)();
    } catch (const oledb::Exception& e) { // a lost link to the server, with its state
        ado::ThrowProvider(e, ProviderSource());
    }
}

// One transaction at a time: the engines have no nested ones.
LONG CAdoConnection::BeginTrans()
{
    checkTransaction(transactionStep(&oledb::Session::StartTransaction),
                     QStringLiteral("The database refused to begin a transaction."));
    return 1;
}

void CAdoConnection::CommitTrans()
{
    checkTransaction(transactionStep(&oledb::Session::Commit),
                     QStringLiteral("The database refused to commit the transaction."));
}

void CAdoConnection::RollbackTrans()
{
    drainForTransaction();
    checkTransaction(IsOpen() ? m_session.Abort() : S_OK,
                     QStringLiteral("The database refused to roll the transaction back."));
}

void CAdoConnection::makeRoom()
{
    // A PostgreSQL connection streams one result at a time and drops it when another statement
    // runs; the open streams read the rest of their rows first. SQLite reads side by side.
    if (m_session.connection().dialect().engine() != zdb::Engine::PostgreSQL)
        return;
    // The loop walks m_recordsets itself, so Drain must not attach or detach a recordset.
    for (CAdoRecordset* rs : m_recordsets)
        rs->Drain();
}

CAdoConnection::Result CAdoConnection::Run(const Statement& statement)
{
    if (!IsOpen())
        ado::Throw(ado::adErrInvalidConnection, kSource);
    try {
        // Room is made inside the try, so that a failure while reading the remaining rows is
        // raised in the same way as one of the statement itself.
        makeRoom();
        if (statement.procedureName) {
            // A procedure named alone is called with a marker for each value.
            QString text = QStringLiteral("{%1call %2}")
                               .arg(statement.returnValue ? QStringLiteral("? = ") : QString(), statement.text.trimmed());
            for (size_t i = 0; i < statement.values.size(); ++i)
                text += i == 0 ? QStringLiteral(" ?") : QStringLiteral(", ?");
            return runProcedure(text, statement.values);
        }
        if (statement.text.trimmed().startsWith(u'{'))
            return runProcedure(statement.text, statement.values);
        return runSql(statement.text, statement.values);
    } catch (const oledb::Exception& e) {
        ado::ThrowProvider(e, ProviderSource());
    }
}

CAdoConnection::Result CAdoConnection::runProcedure(const QString& text, const std::vector<COleVariant>& values)
{
    // The same path as the data library's own calls: the procedure registry through a command.
    oledb::Command command(m_session, text);
    const oledb::CallText& call = command.callText();
    // Markers are numbered from 1 and a return value takes the first: for "{? = call Name(?, ?)}"
    // the output is 1 and the two values are 2 and 3. Without a return value they are 1 and 2.
    int ordinal = 1;
    if (call.returnsValue)
        command.SetOutputI4(ordinal++, 0);
    // Too many values are refused before any is bound; fewer than the markers pass this test.
    if (int(values.size()) > call.markers)
        throw oledb::Exception(oledb::DB_E_ERRORSINCOMMAND, oledb::IID_ICommand,
                               QStringLiteral("'%1' takes %2 parameters; %3 were given.")
                                   .arg(call.procedure)
                                   .arg(call.markers)
                                   .arg(values.size()));
    for (const COleVariant& value : values)
        command.SetVariant(ordinal++, ado::PlainValue(value, kSource));
    oledb::Rowset rowset = command.Execute();
    Result result;
    if (call.returnsValue)
        result.returnValue = command.GetOutputI4(1);
    // A rowset without columns means the procedure gave no rows: rows stays null, and affected
    // keeps its -1 in either case.
    if (rowset.GetColumnCount() > 0)
        result.rows = ado::MakeProcedureRows(std::move(rowset));
    return result;
}

CAdoConnection::Result CAdoConnection::runSql(const QString& text, const std::vector<COleVariant>& values)
{
    // The script's own SQL is the one text that reaches the engine at run time: running it is
    // what a script asks of this object. Its values still travel bound to the "?" markers.
    std::vector<QVariant> bound;
    bound.reserve(values.size());
    for (const COleVariant& value : values)
        bound.push_back(ado::ToEngine(value, kSource));
    try {
        zdb::Statement query = m_session.connection().scriptStatement(text);
        query.run(QVariantList(bound.begin(), bound.end()));
        Result result;
        // A statement with columns hands its rows on and leaves affected at -1; an UPDATE that
        // touches 3 rows gives affected 3 and null rows.
        if (query.columnCount() > 0)
            result.rows = ado::MakeQueryRows(m_session.sharedConnection(), std::move(query));
        else
            result.affected = query.rowsAffected();
        return result;
    } catch (const zdb::Error& e) {
        zdb::Connection& conn = m_session.connection();
        if (!conn.lost())
            throw oledb::Exception(oledb::DB_E_ERRORSINCOMMAND, oledb::IID_ICommand, e.text(), e.sqlState());
        // A script's own statement may have written: the link is opened again, the statement
        // is not repeated.
        try {
            conn.recover();
        } catch (const zdb::Error& lost) {
            throw oledb::Exception(oledb::DB_E_ERRORSINCOMMAND, oledb::IID_ICommand, lost.text(), lost.sqlState());
        }
        // The link works again, but the script still gets an error: the first failure's text, with
        // the state that says the statement was not repeated. Running it again is left to the
        // script.
        throw oledb::Exception(oledb::DB_E_ERRORSINCOMMAND, oledb::IID_ICommand, e.text(),
                               QString::fromLatin1(zdb::kNotRepeatedSqlState));
    }
}

IDispatch* CAdoConnection::Execute(const QString& commandText, VARIANT* recordsAffected, const VARIANT& options)
{
    // Run would refuse as well, but with the invalid-connection error; a direct call reports a
    // closed object instead.
    if (!IsOpen())
        ado::Throw(ado::adErrObjectClosed, kSource);
    // -1 stands for options left out. All its bits are set, so each bit test is preceded by a
    // comparison with it; otherwise a plain call would be taken for a table command.
    const LONG how = ado::LongArg(options, -1, kSource);
    Statement statement;
    statement.text = commandText;
    if (how != -1 && (how & ado::adCmdTable))
        ado::Throw(ado::adErrFeatureNotAvailable, kSource);
    statement.procedureName = how != -1 && (how & ado::adCmdStoredProc);
    Result result = Run(statement);
    ado::StoreLong(recordsAffected, result.affected);
    return CAdoRecordset::Create(this, std::move(result.rows), statement, m_cursorLocation);
}
