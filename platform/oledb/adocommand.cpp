/*
 * Holds the text, type and parameters of a script's command and turns them into one statement that
 * its active connection runs. Execute checks the options, has MakeStatement gather text and
 * values, hands the statement to the connection's Run and wraps the rows in a recordset.
 * returnSlot decides which parameter, if any, stands for a procedure's return value: MakeStatement
 * leaves it out of the values and Execute writes the result into it. An open connection must be
 * set before Execute.
 */
#include "platform/oledb/adocommand.h"

#include "platform/core/safearray.h"
#include "platform/oledb/adoparameter.h"
#include "platform/oledb/adorecordset.h"
#include "platform/oledb/adovalues.h"
#include "platform/oledb/callescape.h"

namespace {

const QString kCommandSource = QStringLiteral("ADODB.Command");

const IID IID_AdoCommand = {0x5b1c7a36, 0x8e0f, 0x4f52, {0x9d, 0x41, 0x2a, 0x61, 0x0e, 0x7c, 0x3b, 0x01}};

// The elements of a one-dimensional array given by a script.
std::vector<COleVariant> arrayValues(const VARIANT& given)
{
    // VariantCopyInd follows a by-reference variant, so an array the script passes by reference is
    // accepted too; anything but a one-dimensional array raises an error.
    COleVariant a;
    VariantCopyInd(&a, &given);
    if (!(a.vt & VT_ARRAY) || !a.parray || SafeArrayGetDim(a.parray) != 1)
        ado::Throw(ado::adErrInvalidArgument, kCommandSource);
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(a.parray, 1, &lower);
    SafeArrayGetUBound(a.parray, 1, &upper);
    std::vector<COleVariant> values;
    // The bounds are the array's own: 1 to 3 gives three values, while an upper bound below the
    // lower gives an empty list.
    for (LONG i = lower; i <= upper; ++i) {
        COleVariant v;
        if ((a.vt & VT_TYPEMASK) == VT_VARIANT) {
            SafeArrayGetElement(a.parray, &i, &v);
        } else {
            // A typed array stores bare values, so the type goes into vt first and the element is
            // written into the variant's value union.
            COleVariant element;
            element.vt = VARTYPE(a.vt & VT_TYPEMASK);
            SafeArrayGetElement(a.parray, &i, &element.lVal);
            v = element;
        }
        values.push_back(v);
    }
    return values;
}

} // namespace

CAdoCommand::CAdoCommand() : m_parameters(new CAdoParameters)
{
    EnableAutomation();
    // This adopted reference owns the collection; m_parameters is a plain pointer to the same
    // object for typed access and is valid only while the reference is held.
    m_parametersKeep = ComPtr<IDispatch>::adopt(m_parameters->GetIDispatch(false));
}

CAdoCommand::~CAdoCommand() = default;

CAdoCommand* CAdoCommand::FromDispatch(IDispatch* dispatch)
{
    return dynamic_cast<CAdoCommand*>(CAutomationObject::FromIDispatch(dispatch));
}

const DispatchMap& CAdoCommand::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("Command"), IID_AdoCommand);
        DispatchMapBuilder<CAdoCommand>(m)
            .readOnly(u"Parameters", DISPID_VALUE, &CAdoCommand::GetParameters)
            .property(u"ActiveConnection", 1, &CAdoCommand::GetActiveConnection, &CAdoCommand::SetActiveConnection)
            .property(u"CommandText", 2, &CAdoCommand::GetCommandText, &CAdoCommand::SetCommandText)
            .property(u"CommandType", 3, &CAdoCommand::GetCommandType, &CAdoCommand::SetCommandType)
            .property(u"CommandTimeout", 4, &CAdoCommand::GetCommandTimeout, &CAdoCommand::SetCommandTimeout)
            .method(u"CreateParameter", 5, &CAdoCommand::CreateParameter,
                    {u"Name", u"Type", u"Direction", u"Size", u"Value"})
            .optional(5)
            .method(u"Execute", 6, &CAdoCommand::Execute, {u"RecordsAffected", u"Parameters", u"Options"})
            .optional(3);
        return m;
    }();
    return map;
}

COleVariant CAdoCommand::GetActiveConnection()
{
    return ado::ObjectValue(m_connection);
}

void CAdoCommand::SetActiveConnection(const VARIANT& connection)
{
    // A string opens a new connection at once; Nothing or an empty value clears the connection,
    // and Execute then refuses to run.
    m_connection = CAdoConnection::Resolve(connection, kCommandSource);
}

void CAdoCommand::SetCommandType(LONG type)
{
    switch (type) {
    case ado::adCmdText:
    case ado::adCmdStoredProc:
    case ado::adCmdUnknown: m_type = type; return;
    case ado::adCmdTable: ado::Throw(ado::adErrFeatureNotAvailable, kCommandSource);
    default: ado::Throw(ado::adErrInvalidArgument, kCommandSource);
    }
}

void CAdoCommand::SetCommandTimeout(LONG seconds)
{
    if (seconds < 0)
        ado::Throw(ado::adErrInvalidArgument, kCommandSource);
    m_timeout = seconds;
}

IDispatch* CAdoCommand::GetParameters()
{
    m_parametersKeep->AddRef();
    return m_parametersKeep.get();
}

IDispatch* CAdoCommand::CreateParameter(const VARIANT& name, const VARIANT& type, const VARIANT& direction,
                                        const VARIANT& size, const VARIANT& value)
{
    auto* p = new CAdoParameter;
    // Adopted at once, so that an error raised by a later step frees the parameter; detach at the
    // end passes the reference to the caller. The parameter is not added to the command's
    // collection here.
    ComPtr<IDispatch> d = ComPtr<IDispatch>::adopt(p->GetIDispatch(false));
    if (!ado::IsMissing(name)) {
        COleVariant text;
        if (FAILED(VariantChangeType(&text, &name, 0, VT_BSTR)))
            ado::Throw(ado::adErrInvalidArgument, kCommandSource);
        p->SetName(BstrToQString(text.bstrVal));
    }
    p->SetType(ado::LongArg(type, ado::adEmpty, kCommandSource));
    p->SetDirection(ado::LongArg(direction, ado::adParamInput, kCommandSource));
    p->SetSize(ado::LongArg(size, 0, kCommandSource));
    if (!ado::IsMissing(value))
        p->SetValue(value);
    return d.detach();
}

IDispatch* CAdoCommand::returnSlot() const
{
    // Only the first parameter can take the return value. With the stored-procedure type that is
    // enough; otherwise the text must itself be a call that returns a value, such as "{? = call
    // Name(?)}".
    const auto& items = m_parameters->items();
    if (items.empty() || !CAdoParameter::FromDispatch(items.front())->ReceivesReturn())
        return nullptr;
    if (m_type == ado::adCmdStoredProc)
        return items.front();
    const oledb::CallText* call = oledb::ParsedCallText(m_text.trimmed());
    return call && call->returnsValue ? items.front().get() : nullptr;
}

CAdoConnection::Statement CAdoCommand::MakeStatement(const VARIANT* values)
{
    if (m_text.trimmed().isEmpty())
        ado::Throw(ado::adErrInvalidArgument, kCommandSource, QStringLiteral("The command has no text."));
    CAdoConnection::Statement statement;
    statement.text = m_text;
    statement.procedureName = m_type == ado::adCmdStoredProc;
    IDispatch* slot = returnSlot();
    statement.returnValue = statement.procedureName && slot;
    if (values && !ado::IsMissing(*values)) {
        statement.values = arrayValues(*values);
        return statement;
    }
    // A collection with a return slot and two inputs gives two values, because Statement::values
    // does not count the return value.
    for (const ComPtr<IDispatch>& item : m_parameters->items())
        if (item.get() != slot)
            statement.values.push_back(CAdoParameter::FromDispatch(item)->BoundValue());
    return statement;
}

IDispatch* CAdoCommand::Execute(VARIANT* recordsAffected, const VARIANT& parameters, const VARIANT& options)
{
    // -1 means that no options were given; it is compared before each bit test because -1 has
    // every bit set.
    const LONG how = ado::LongArg(options, -1, kCommandSource);
    if (how != -1 && (how & ado::adCmdTable))
        ado::Throw(ado::adErrFeatureNotAvailable, kCommandSource);
    // The choice is kept in m_type, so it also steers MakeStatement and returnSlot below, and
    // later calls.
    if (how != -1 && (how & ado::adCmdStoredProc))
        m_type = ado::adCmdStoredProc;
    CAdoConnection* connection = CAdoConnection::FromDispatch(m_connection);
    if (!connection || !connection->IsOpen())
        ado::Throw(ado::adErrInvalidConnection, kCommandSource);
    const CAdoConnection::Statement statement = MakeStatement(&parameters);
    CAdoConnection::Result result = connection->Run(statement);
    if (IDispatch* slot = returnSlot(); slot && result.returnValue)
        CAdoParameter::FromDispatch(slot)->Receive(COleVariant(LONG(*result.returnValue)));
    ado::StoreLong(recordsAffected, result.affected);
    return CAdoRecordset::Create(connection, std::move(result.rows), statement, connection->GetCursorLocation());
}
