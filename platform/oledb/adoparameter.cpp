/*
 * Holds the parameters a script describes for a command and prepares their values for sending. A
 * script fills in a parameter's type, direction, size and value in any order, since the setters
 * check only their own argument; the pieces are combined when BoundValue is called. The collection
 * keeps counted references in the order of appending and finds entries by name or position through
 * one shared lookup. Only this file's own parameter objects get into it, and the other methods
 * rely on that when they cast an entry back.
 */
#include "platform/oledb/adoparameter.h"

#include "platform/com/enumerators.h"
#include "platform/oledb/adovalues.h"

namespace {

const QString kParameterSource = QStringLiteral("ADODB.Parameter");
const QString kCollection = QStringLiteral("ADODB.Parameters");

const IID IID_AdoParameter = {0x5b1c7a34, 0x8e0f, 0x4f52, {0x9d, 0x41, 0x2a, 0x61, 0x0e, 0x7c, 0x3b, 0x01}};
const IID IID_AdoParameters = {0x5b1c7a35, 0x8e0f, 0x4f52, {0x9d, 0x41, 0x2a, 0x61, 0x0e, 0x7c, 0x3b, 0x01}};

} // namespace

CAdoParameter::CAdoParameter()
{
    EnableAutomation();
}

// Gives null when the automation object behind the pointer is of another class, which is how
// Append recognises foreign objects.
CAdoParameter* CAdoParameter::FromDispatch(IDispatch* dispatch)
{
    return dynamic_cast<CAdoParameter*>(CAutomationObject::FromIDispatch(dispatch));
}

const DispatchMap& CAdoParameter::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("Parameter"), IID_AdoParameter);
        DispatchMapBuilder<CAdoParameter>(m)
            .property(u"Value", DISPID_VALUE, &CAdoParameter::GetValue, &CAdoParameter::SetValue)
            .property(u"Name", 1, &CAdoParameter::GetName, &CAdoParameter::SetName)
            .property(u"Type", 2, &CAdoParameter::GetType, &CAdoParameter::SetType)
            .property(u"Direction", 3, &CAdoParameter::GetDirection, &CAdoParameter::SetDirection)
            .property(u"Size", 4, &CAdoParameter::GetSize, &CAdoParameter::SetSize);
        return m;
    }();
    return map;
}

void CAdoParameter::SetDirection(LONG direction)
{
    if (direction < ado::adParamUnknown || direction > ado::adParamReturnValue)
        ado::Throw(ado::adErrInvalidArgument, kParameterSource);
    m_direction = direction;
}

void CAdoParameter::SetSize(LONG size)
{
    // Zero is allowed and means no limit: BoundValue cuts text only for a size above zero.
    if (size < 0)
        ado::Throw(ado::adErrInvalidArgument, kParameterSource);
    m_size = size;
}

void CAdoParameter::SetValue(const VARIANT& value)
{
    COleVariant v;
    // Copies through any reference, so the stored value does not depend on the script's variable
    // afterwards.
    VariantCopyInd(&v, &value);
    // This error code is how automation marks an omitted argument; it is stored as an empty value
    // instead of an error.
    if (v.vt == (VT_ERROR) && v.scode == DISP_E_PARAMNOTFOUND)
        v.Clear();
    // A field given as the value is read now: moving its recordset later does not change it.
    if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN)
        v = ado::PlainValue(v, kParameterSource);
    m_value = v;
}

bool CAdoParameter::ReceivesReturn() const
{
    return m_direction == ado::adParamReturnValue || m_direction == ado::adParamOutput
           || m_direction == ado::adParamInputOutput;
}

COleVariant CAdoParameter::BoundValue() const
{
    // Pure output directions send NULL whatever value is stored, while an input-output parameter
    // goes on and sends its own value.
    if (m_direction == ado::adParamOutput || m_direction == ado::adParamReturnValue)
        return COleVariant::Null();
    const VARTYPE vt = ado::VarTypeOf(m_type);
    // Empty and NULL skip the conversion: VariantChangeType would turn empty into 0 or an empty
    // text, and it refuses NULL.
    if (vt == VT_EMPTY || m_value.vt == VT_EMPTY || m_value.vt == VT_NULL)
        return m_value;
    COleVariant converted;
    if (FAILED(VariantChangeType(&converted, &m_value, 0, vt)))
        ado::Throw(ado::adErrInvalidArgument, kParameterSource,
                   QStringLiteral("The value of parameter '%1' does not convert to its type %2.").arg(m_name).arg(m_type));
    // A text longer than the parameter's size is cut to it, as the column would hold it.
    if (vt == VT_BSTR && m_size > 0 && LONG(SysStringLen(converted.bstrVal)) > m_size)
        return COleVariant(BstrToQString(converted.bstrVal).left(m_size));
    return converted;
}

CAdoParameters::CAdoParameters()
{
    EnableAutomation();
}

const DispatchMap& CAdoParameters::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("Parameters"), IID_AdoParameters);
        DispatchMapBuilder<CAdoParameters>(m)
            .property(u"Item", DISPID_VALUE, &CAdoParameters::Item, &CAdoParameters::SetItem, {u"Index"})
            .readOnly(u"Count", 1, &CAdoParameters::GetCount)
            .method(u"Append", 2, &CAdoParameters::Append, {u"Object"})
            .method(u"Delete", 3, &CAdoParameters::Delete, {u"Index"})
            .method(u"Refresh", 4, &CAdoParameters::Refresh)
            .method(u"_NewEnum", DISPID_NEWENUM, &CAdoParameters::NewEnum);
        return m;
    }();
    return map;
}

// Returns a position that is valid in m_items or raises item not found, so callers index with the
// result directly. Names are compared without case, and the first of several equal names is taken.
size_t CAdoParameters::position(const VARIANT& index)
{
    COleVariant plain;
    VariantCopyInd(&plain, &index);
    if (plain.vt == VT_BSTR) {
        const QString name = BstrToQString(plain.bstrVal);
        // The cast result is used without a null test because Append admits nothing but
        // CAdoParameter objects.
        for (size_t i = 0; i < m_items.size(); ++i)
            if (CAdoParameter::FromDispatch(m_items[i])->GetName().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        ado::Throw(ado::adErrItemNotFound, kCollection);
    }
    const LONG at = ado::LongArg(plain, -1, kCollection);
    // The negative test must come first: -1 cast to size_t would become a huge number.
    if (at < 0 || size_t(at) >= m_items.size())
        ado::Throw(ado::adErrItemNotFound, kCollection);
    return size_t(at);
}

IDispatch* CAdoParameters::Item(const VARIANT& index)
{
    IDispatch* d = m_items[position(index)].get();
    // The caller receives a reference of its own; the collection's reference stays in m_items.
    d->AddRef();
    return d;
}

void CAdoParameters::SetItem(const VARIANT& index, const VARIANT& value)
{
    CAdoParameter::FromDispatch(m_items[position(index)])->SetValue(value);
}

void CAdoParameters::Append(IDispatch* parameter)
{
    if (!parameter || !CAdoParameter::FromDispatch(parameter))
        ado::Throw(ado::adErrInvalidArgument, kCollection);
    // Stores a further reference to the caller's object, not a copy, so later changes to that
    // parameter show here. Names are not checked for duplicates.
    m_items.emplace_back(parameter);
}

void CAdoParameters::Delete(const VARIANT& index)
{
    // A bad index raises inside position, before anything is erased. Entries behind the deleted
    // one move down by one position.
    m_items.erase(m_items.begin() + std::ptrdiff_t(position(index)));
}

IUnknown* CAdoParameters::NewEnum()
{
    std::vector<COleVariant> values;
    // The enumerator works on its own list, so a script may append or delete during a For Each
    // without disturbing the loop.
    for (const ComPtr<IDispatch>& p : m_items)
        values.push_back(ado::ObjectValue(p));
    return CreateVariantEnumerator(std::move(values));
}
