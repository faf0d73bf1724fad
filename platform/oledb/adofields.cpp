/*
 * Gives scripts a column collection over a recordset and an object for each column they ask for.
 * Neither holds row data: the collection hands out objects that carry a column index, and their
 * getters turn that index into column details or a value through the recordset. Both keep a
 * counted reference to the recordset beside the plain pointer they call through, so that pointer
 * stays valid while they live. Reading through either raises an error once the recordset is
 * closed.
 */
#include "platform/oledb/adofields.h"

#include "platform/com/enumerators.h"
#include "platform/core/safearray.h"
#include "platform/oledb/adorecordset.h"
#include "platform/oledb/adovalues.h"

namespace {

const QString kFieldsSource = QStringLiteral("ADODB.Fields");

const IID IID_AdoFields = {0x5b1c7a32, 0x8e0f, 0x4f52, {0x9d, 0x41, 0x2a, 0x61, 0x0e, 0x7c, 0x3b, 0x01}};
const IID IID_AdoField = {0x5b1c7a33, 0x8e0f, 0x4f52, {0x9d, 0x41, 0x2a, 0x61, 0x0e, 0x7c, 0x3b, 0x01}};

} // namespace

CAdoFields::CAdoFields(CAdoRecordset* recordset) : m_keep(recordset->GetIDispatch(false)), m_recordset(recordset)
{
    EnableAutomation();
}

IDispatch* CAdoFields::Create(CAdoRecordset* recordset)
{
    return (new CAdoFields(recordset))->GetIDispatch(false);
}

const DispatchMap& CAdoFields::dispatchMap()
{
    // Built once on first use and shared by all collections. DISPID_VALUE makes Item the default
    // member, and DISPID_NEWENUM is the id a script's For Each asks for.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("Fields"), IID_AdoFields);
        DispatchMapBuilder<CAdoFields>(m)
            .readOnly(u"Item", DISPID_VALUE, &CAdoFields::Item, {u"Index"})
            .readOnly(u"Count", 1, &CAdoFields::GetCount)
            .method(u"_NewEnum", DISPID_NEWENUM, &CAdoFields::NewEnum);
        return m;
    }();
    return map;
}

LONG CAdoFields::GetCount()
{
    m_recordset->CheckOpen();
    return m_recordset->ColumnCount();
}

// Finds a column by name, ignoring case, or by zero-based position. When two columns share a name
// the first one wins.
IDispatch* CAdoFields::Item(const VARIANT& index)
{
    m_recordset->CheckOpen();
    const VARIANT* v = &index;
    // Scripts may pass a variant that refers to another variant, so the chain is followed to its
    // innermost value before that is copied.
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    COleVariant plain;
    VariantCopyInd(&plain, v);
    if (plain.vt == VT_BSTR) {
        const QString name = BstrToQString(plain.bstrVal);
        for (int i = 0; i < m_recordset->ColumnCount(); ++i)
            if (m_recordset->ColumnAt(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return CAdoField::Create(m_recordset, i);
        ado::Throw(ado::adErrItemNotFound, kFieldsSource);
    }
    // The fallback of -1 fails the range test below, so an index without a number ends as item not
    // found.
    const LONG at = ado::LongArg(plain, -1, kFieldsSource);
    if (at < 0 || at >= m_recordset->ColumnCount())
        ado::Throw(ado::adErrItemNotFound, kFieldsSource);
    return CAdoField::Create(m_recordset, int(at));
}

IUnknown* CAdoFields::NewEnum()
{
    m_recordset->CheckOpen();
    std::vector<COleVariant> items;
    // Create returns a reference that is already counted, and adopt takes it over without adding a
    // second one that nobody would release.
    for (int i = 0; i < m_recordset->ColumnCount(); ++i)
        items.push_back(ado::ObjectValue(ComPtr<IDispatch>::adopt(CAdoField::Create(m_recordset, i))));
    return CreateVariantEnumerator(std::move(items));
}

CAdoField::CAdoField(CAdoRecordset* recordset, int index)
    : m_keep(recordset->GetIDispatch(false)), m_recordset(recordset), m_index(index)
{
    EnableAutomation();
}

IDispatch* CAdoField::Create(CAdoRecordset* recordset, int index)
{
    return (new CAdoField(recordset, index))->GetIDispatch(false);
}

const DispatchMap& CAdoField::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("Field"), IID_AdoField);
        DispatchMapBuilder<CAdoField>(m)
            .readOnly(u"Value", DISPID_VALUE, &CAdoField::GetValue)
            .readOnly(u"Name", 1, &CAdoField::GetName)
            .readOnly(u"Type", 2, &CAdoField::GetType)
            .readOnly(u"DefinedSize", 3, &CAdoField::GetDefinedSize)
            .readOnly(u"ActualSize", 4, &CAdoField::GetActualSize);
        return m;
    }();
    return map;
}

int CAdoField::checked() const
{
    m_recordset->CheckOpen();
    // The test uses the present column count: with three columns, index 3 raises an error and
    // index 2 passes. ColumnAt and Value do no range check themselves, so the getters go through
    // here first.
    if (m_index >= m_recordset->ColumnCount())
        ado::Throw(ado::adErrItemNotFound, QStringLiteral("ADODB.Field"));
    return m_index;
}

COleVariant CAdoField::GetValue()
{
    return m_recordset->Value(checked());
}

QString CAdoField::GetName()
{
    return m_recordset->ColumnAt(checked()).name;
}

LONG CAdoField::GetType()
{
    const ado::Column& c = m_recordset->ColumnAt(checked());
    // Type 0 is reported only when the column's type is known to be that; an undetermined type is
    // shown as wide text.
    return c.typeKnown || c.type ? LONG(c.type) : LONG(ado::adVarWChar);
}

LONG CAdoField::GetDefinedSize()
{
    return m_recordset->ColumnAt(checked()).definedSize;
}

LONG CAdoField::GetActualSize()
{
    // Sizes follow the value in the current row, not the column's declaration: "abc" gives 3
    // characters rather than its bytes, and a byte array gives its element count.
    const COleVariant& v = m_recordset->Value(checked());
    switch (v.vt) {
    case VT_NULL: return 0;
    case VT_BSTR: return LONG(SysStringLen(v.bstrVal));
    case VT_ARRAY | VT_UI1: return LONG(SafeArrayElementCount(v.parray));
    default: return ado::FixedSize(ado::TypeOfValue(v.vt));
    }
}
