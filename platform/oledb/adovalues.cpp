/*
 * Converts values between the engines' QVariant and automation's VARIANT, and raises the object
 * model's errors. FromEngine() and ToEngine() are the two directions; they are not mirror images,
 * since dates and money go to the engine as plain numbers. ToEngine() first passes its value
 * through PlainValue(), which strips references and objects. Four switch tables relate field
 * types, VARIANT types and sizes, and the remaining helpers deal with object values and with
 * optional and by-reference arguments. Script arguments that cannot be converted leave through
 * Throw().
 */
#include "platform/oledb/adovalues.h"

#include "platform/com/comptr.h"
#include "platform/com/errorinfo.h"
#include "platform/core/datetime.h"
#include "platform/core/safearray.h"

#include <QDateTime>
#include <QUuid>
#include <cstring>

namespace ado {

namespace {

// A number without a case gives an empty description.
QString textOf(AdoError error)
{
    switch (error) {
    case adErrInvalidArgument:
        return QStringLiteral(
            "Arguments are of the wrong type, out of the acceptable range, or in conflict with one another.");
    case adErrNoCurrentRecord:
        return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                              "The operation needs a current record.");
    case adErrFeatureNotAvailable:
        return QStringLiteral("The object or the provider cannot perform the requested operation.");
    case adErrItemNotFound:
        return QStringLiteral("Item cannot be found in the collection by the requested name or ordinal.");
    case adErrObjectClosed: return QStringLiteral("Operation is not allowed when the object is closed.");
    case adErrObjectOpen: return QStringLiteral("Operation is not allowed when the object is open.");
    case adErrInvalidConnection:
        return QStringLiteral("The connection cannot be used for this operation. It is either closed or "
                              "invalid in this context.");
    }
    return {};
}

} // namespace

void Throw(AdoError error, const QString& source)
{
    Throw(error, source, textOf(error));
}

void Throw(AdoError error, const QString& source, const QString& description)
{
    // The number becomes a failure code of the control facility: 3021 is 0xBCD, so a script sees
    // 0x800A0BCD.
    throw COleDispatchException::fromScode(MAKE_SCODE(1, FACILITY_CONTROL, error), description, source);
}

void ThrowProvider(const oledb::Exception& e, const QString& provider)
{
    throw COleDispatchException::fromScode(e.hr(), e.description(), provider);
}

COleVariant FromEngine(const QVariant& value)
{
    if (value.isNull())
        return COleVariant::Null();
    switch (value.typeId()) {
    case QMetaType::Bool: return COleVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qlonglong n = value.toLongLong();
        // 5 becomes VT_I4, while 3000000000, above INT32_MAX, becomes VT_I8.
        if (n >= INT32_MIN && n <= INT32_MAX)
            return COleVariant(LONG(n));
        COleVariant v;
        v.vt = VT_I8;
        v.llVal = n;
        return v;
    }
    case QMetaType::Double:
    case QMetaType::Float: return COleVariant(value.toDouble());
    case QMetaType::QDateTime: return COleVariant(COleDateTime::FromQDateTime(value.toDateTime()));
    // A date alone becomes midnight of that day, a value without a fraction.
    case QMetaType::QDate: return COleVariant(COleDateTime::FromQDateTime(value.toDate().startOfDay()));
    case QMetaType::QTime:
        // Day zero of automation dates is 30 December 1899, so only the time of day remains in the
        // value: 18:00 becomes 0.75.
        return COleVariant(COleDateTime::FromQDateTime(QDateTime(QDate(1899, 12, 30), value.toTime())));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
        void* data = nullptr;
        if (psa && SUCCEEDED(SafeArrayAccessData(psa, &data))) {
            // An empty blob becomes an array of no elements; there is nothing to copy.
            if (!bytes.isEmpty())
                std::memcpy(data, bytes.constData(), size_t(bytes.size()));
            // The lock must be given back, because an array still locked cannot be destroyed when
            // the variant is cleared.
            SafeArrayUnaccessData(psa);
        }
        COleVariant v;
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = psa;
        return v;
    }
    case QMetaType::QUuid: return COleVariant(value.toUuid().toString(QUuid::WithBraces).toUpper());
    default: return COleVariant(value.toString());
    }
}

// Copies the value with its references resolved, then replaces an object by its default property
// until something other than an object comes out. After four steps an object is returned as it is,
// and ToEngine() then rejects it by its type.
COleVariant PlainValue(const VARIANT& value, const QString& source)
{
    COleVariant plain;
    if (FAILED(VariantCopyInd(&plain, &value)))
        Throw(adErrInvalidArgument, source);
    // A field's value may itself be read through its default member once more; a few steps at most.
    for (int depth = 0; depth < 4 && (plain.vt == VT_DISPATCH || plain.vt == VT_UNKNOWN); ++depth) {
        // punkVal serves both types, since an IDispatch pointer is also an IUnknown pointer in the
        // same union. A null pointer (Nothing) has no default value and is an error.
        if (!plain.punkVal)
            Throw(adErrInvalidArgument, source);
        ComPtr<IDispatch> object;
        if (FAILED(plain.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(object.put()))) || !object)
            Throw(adErrInvalidArgument, source);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // Declared inside the loop so that each Invoke gets an empty result to fill.
        COleVariant inner;
        if (FAILED(object->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &inner, nullptr, nullptr)))
            Throw(adErrInvalidArgument, source);
        plain = inner;
    }
    return plain;
}

QVariant ToEngine(const VARIANT& value, const QString& source)
{
    const COleVariant plain = PlainValue(value, source);
    const VARIANT* v = &plain;
    switch (v->vt) {
    case VT_EMPTY:
    case VT_NULL: return QVariant();
    // VARIANT_TRUE is -1; the engine gets 1.
    case VT_BOOL: return v->boolVal != VARIANT_FALSE ? 1 : 0;
    case VT_UI1: return int(v->bVal);
    case VT_I1: return int(v->cVal);
    case VT_I2: return int(v->iVal);
    case VT_UI2: return int(v->uiVal);
    case VT_I4: return int(v->lVal);
    case VT_INT: return int(v->intVal);
    // Goes up to 4294967295, too wide for an int.
    case VT_UI4: return qlonglong(v->ulVal);
    case VT_UINT: return qlonglong(v->uintVal);
    case VT_I8: return qlonglong(v->llVal);
    case VT_UI8: return qulonglong(v->ullVal);
    case VT_R4: return double(v->fltVal);
    case VT_R8: return v->dblVal;
    case VT_DATE: return v->date;
    // 12.50 is held as 125000 and goes out as that integer.
    case VT_CY: return qlonglong(v->cyVal.int64);
    case VT_BSTR: return BstrToQString(v->bstrVal);
    case VT_ARRAY | VT_UI1: {
        void* data = nullptr;
        const ULONG n = SafeArrayElementCount(v->parray);
        if (FAILED(SafeArrayAccessData(v->parray, &data)))
            Throw(adErrInvalidArgument, source);
        // The bytes are copied here, before the array is unlocked.
        QByteArray bytes(static_cast<const char*>(data), qsizetype(n));
        SafeArrayUnaccessData(v->parray);
        return bytes;
    }
    default: Throw(adErrInvalidArgument, source);
    }
}

// VT_NULL would fall to the default as well, so RowSource::fetch() passes over NULLs before it
// asks.
DataType TypeOfValue(VARTYPE vt)
{
    switch (vt) {
    case VT_I2: return adSmallInt;
    case VT_I4:
    case VT_INT: return adInteger;
    case VT_R4: return adSingle;
    case VT_R8: return adDouble;
    case VT_CY: return adCurrency;
    case VT_DATE: return adDate;
    case VT_BOOL: return adBoolean;
    case VT_UI1: return adUnsignedTinyInt;
    case VT_I1: return adTinyInt;
    case VT_I8: return adBigInt;
    case VT_ARRAY | VT_UI1: return adVarBinary;
    default: return adVarWChar;
    }
}

// An unlisted type answers adVarWChar, which QueryRows takes as not known yet, leaving the choice
// to the first value.
DataType TypeOfColumn(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Bool: return adBoolean;
    case QMetaType::Short:
    case QMetaType::UShort: return adSmallInt;
    case QMetaType::Int: return adInteger;
    // An unsigned 32-bit value can exceed the signed range, so it counts as 64-bit.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return adBigInt;
    case QMetaType::Float: return adSingle;
    case QMetaType::Double: return adDouble;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: return adDate;
    case QMetaType::QByteArray: return adVarBinary;
    case QMetaType::QUuid: return adGUID;
    default: return adVarWChar;
    }
}

VARTYPE VarTypeOf(long type)
{
    switch (type) {
    case adSmallInt: return VT_I2;
    case adInteger: return VT_I4;
    case adSingle: return VT_R4;
    case adDouble: return VT_R8;
    case adCurrency: return VT_CY;
    case adDate: return VT_DATE;
    case adBoolean: return VT_BOOL;
    case adTinyInt: return VT_I1;
    case adUnsignedTinyInt: return VT_UI1;
    case adBigInt: return VT_I8;
    case adBSTR:
    case adVarChar:
    case adVarWChar:
    case adLongVarWChar:
    case adWChar:
    // GUIDs travel as text in braces, as FromEngine() writes them.
    case adGUID: return VT_BSTR;
    default: return VT_EMPTY;
    }
}

long FixedSize(long type)
{
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt: return 1;
    case adSmallInt:
    // An automation boolean takes 16 bits.
    case adBoolean: return 2;
    case adInteger:
    case adSingle: return 4;
    case adDouble:
    case adCurrency:
    case adDate:
    case adBigInt: return 8;
    // The binary size, although the value itself travels as text of 38 characters.
    case adGUID: return 16;
    default: return 0;
    }
}

COleVariant ObjectValue(IDispatch* object)
{
    COleVariant v;
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    // Clearing the variant releases the object, so a borrowed pointer needs this added reference;
    // otherwise the caller's own one would be used up.
    if (object)
        object->AddRef();
    return v;
}

void StoreLong(VARIANT* target, LONG value)
{
    if (!target)
        return;
    // Frees a string or object the variant held before its type is overwritten; it would leak
    // otherwise.
    VariantClear(target);
    target->vt = VT_I4;
    target->lVal = value;
}

// Automation passes an omitted optional argument as VT_ERROR with DISP_E_PARAMNOTFOUND. References
// to variants are followed first, since the argument may arrive that way. VT_NULL does not count
// as missing.
bool IsMissing(const VARIANT& value)
{
    const VARIANT* v = &value;
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    return v->vt == VT_EMPTY || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

long LongArg(const VARIANT& v, long fallback, const QString& source)
{
    if (IsMissing(v))
        return fallback;
    COleVariant n;
    // The conversion also takes numbers in text: "12" gives 12. A value that cannot become a
    // 32-bit integer is an argument error and does not yield the fallback.
    if (FAILED(VariantChangeType(&n, &v, 0, VT_I4)))
        Throw(adErrInvalidArgument, source);
    return n.lVal;
}

} // namespace ado
