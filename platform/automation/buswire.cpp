/*
 * Builds the bus names, picks the session bus address and converts between VARIANT values and what
 * D-Bus can carry. A value travels as a list of two: the VARIANT type number and a content whose
 * D-Bus type follows from it. An array's content is its bounds and its elements, each element
 * again such a pair, so the value and array functions call each other. Objects cross as paths,
 * through a function the caller passes in. Reading demands the exact types that writing produces
 * and fails with an HRESULT otherwise.
 */
#include "platform/automation/buswire.h"

#include "platform/core/bstr.h"
#include "platform/core/guid.h"
#include "platform/core/safearray.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

#include <vector>

namespace busauto {

// An element of a well-known bus name may not begin with a digit or hold braces, hence the
// removals and the letter before the digits. Bus names are compared with case, so upper case gives
// one spelling.
QString ClassBusName(REFCLSID clsid)
{
    QString hex = GuidToString(clsid);
    hex.remove(u'{').remove(u'}').remove(u'-');
    return QStringLiteral("ru.morvat.Automation.C") + hex.toUpper();
}

// Here too a letter keeps the last element from beginning with a digit: process 4321 gets the
// class's name followed by .P4321.
QString InstanceBusName(REFCLSID clsid, qint64 pid)
{
    return ClassBusName(clsid) + QStringLiteral(".P") + QString::number(pid);
}

// An empty result means there is no usable bus; the reason goes to why if the caller passed one.
QString SessionBusAddress(QString* why)
{
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        // With no address set, the socket named bus in the user's runtime directory is taken,
        // provided it exists.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString socket = runtime + QStringLiteral("/bus");
        if (runtime.isEmpty() || !QFileInfo(socket).exists()) {
            if (why)
                *why = QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
            return {};
        }
        address = QStringLiteral("unix:path=") + socket;
    }
    // Another transport (tcp, nonce-tcp, launchd ...) would reach beyond this user's own machine
    // session or through something else; the bridge is only for the local session bus.
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
        // An address may list several entries, and a connection may use any of them, so one bad
        // entry refuses the whole: unix:path=a;tcp:host=b gives an empty result.
        if (!entry.startsWith(QLatin1String("unix:"))) {
            if (why)
                *why = QStringLiteral("the session bus address is not a local socket: ") + address;
            return {};
        }
    }
    return address;
}

namespace {

// The type number goes along because several types share a D-Bus form: a VT_I4 of 5 and a VT_ERROR
// of 5 both have the int 5 as content.
QVariant pair(VARTYPE vt, const QVariant& content)
{
    return QVariantList{QVariant::fromValue(ushort(vt)), content};
}

} // namespace

// A list can come as a plain QVariantList, inside a QDBusVariant, which the recursion opens, or
// still packed in a QDBusArgument. When the answer is false, out is untouched.
bool WireList(const QVariant& v, QVariantList* out)
{
    if (v.metaType() == QMetaType::fromType<QVariantList>()) {
        *out = v.toList();
        return true;
    }
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return WireList(v.value<QDBusVariant>().variant(), out);
    if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        return false;
    const QDBusArgument arg = v.value<QDBusArgument>();
    // The signature is checked first, because the extraction below gives no error to test for when
    // the type differs.
    if (arg.currentSignature() != QLatin1String("av"))
        return false;
    arg >> *out;
    return true;
}

namespace {

// Compares the exact type and lets QVariant convert nothing: where an int is wanted, neither the
// string "5" nor the double 5.0 passes. out is written only on success.
template <class T>
bool take(const QVariant& v, T* out)
{
    if (v.metaType() != QMetaType::fromType<T>())
        return false;
    *out = v.value<T>();
    return true;
}

// The element of a typed array as a value of that type (references and strings copied).
HRESULT arrayElement(SAFEARRAY* array, VARTYPE elementType, const LONG* index, VARIANT* out)
{
    VariantInit(out);
    if (elementType == VT_VARIANT)
        return SafeArrayGetElement(array, index, out);
    // The members of the VARIANT's union start at one address, so a number, string or pointer can
    // be copied there alike. vt is set only after success, which lets the caller clear the value
    // in both cases.
    HRESULT hr = SafeArrayGetElement(array, index, &out->llVal);
    if (SUCCEEDED(hr))
        out->vt = elementType;
    return hr;
}

// An array dimensioned (1 To 3, 0 To 1) gives the bounds 1, 3, 0, 2, a lower bound and a count for
// each dimension, and six elements.
HRESULT arrayToWire(SAFEARRAY* array, VARTYPE elementType, const ObjectToPath& toPath, QVariant* wire)
{
    const UINT dims = array ? SafeArrayGetDim(array) : 0;
    if (!array || dims == 0)
        return DISP_E_BADVARTYPE;
    QVariantList bounds;
    std::vector<LONG> lower(dims), count(dims);
    qsizetype total = 1;
    for (UINT d = 0; d < dims; ++d) {
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(array, d + 1, &lo);
        SafeArrayGetUBound(array, d + 1, &hi);
        lower[d] = lo;
        count[d] = hi - lo + 1;
        total *= count[d];
        bounds << QVariant(int(lo)) << QVariant(int(count[d]));
    }
    if (total > kMaxArrayElements)
        return E_OUTOFMEMORY;
    QVariantList elements;
    elements.reserve(total);
    std::vector<LONG> index(lower);
    for (qsizetype n = 0; n < total; ++n) {
        VARIANT element;
        HRESULT hr = arrayElement(array, elementType, index.data(), &element);
        QVariant part;
        if (SUCCEEDED(hr))
            hr = ValueToWire(element, toPath, &part);
        // Cleared before hr is tested, so the early return leaves no string or reference behind.
        VariantClear(&element);
        if (FAILED(hr))
            return hr;
        elements << part;
        // Steps the index with the first dimension fastest: 2 by 3 elements from 0 go (0,0),
        // (1,0), (0,1), (1,1), (0,2), (1,2). arrayFromWire has to step in the same order, as no
        // index is sent.
        for (UINT d = 0; d < dims && ++index[d] == lower[d] + count[d]; ++d)
            index[d] = lower[d];
    }
    *wire = pair(VT_ARRAY | elementType, QVariantList{QVariant(bounds), QVariant(elements)});
    return S_OK;
}

// Each type let in here has its own case in ValueFromWire, except VT_VARIANT, whose elements bring
// their own types.
bool arrayElementTypeAllowed(VARTYPE vt)
{
    switch (vt) {
    case VT_VARIANT:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_BOOL:
    case VT_BSTR:
    case VT_ERROR:
    case VT_DISPATCH: return true;
    default: return false;
    }
}

// What SafeArrayPutElement takes: strings and objects themselves, other types by their address.
const void* elementSource(const VARIANT& element, VARTYPE elementType)
{
    switch (elementType) {
    case VT_VARIANT: return &element;
    case VT_BSTR: return element.bstrVal;
    case VT_DISPATCH: return element.pdispVal;
    default: return &element.llVal;
    }
}

HRESULT arrayFromWire(VARTYPE elementType, const QVariant& content, const PathToObject& toObject, VARIANT* value)
{
    // Bounds come in pairs, so their number must be even and not zero; more than 60 dimensions are
    // refused.
    QVariantList parts, bounds, elements;
    if (!arrayElementTypeAllowed(elementType) || !WireList(content, &parts) || parts.size() != 2
        || !WireList(parts[0], &bounds) || !WireList(parts[1], &elements) || bounds.isEmpty() || bounds.size() % 2
        || bounds.size() / 2 > 60)
        return DISP_E_TYPEMISMATCH;
    const UINT dims = UINT(bounds.size() / 2);
    std::vector<SAFEARRAYBOUND> shape(dims);
    qsizetype total = 1;
    for (UINT d = 0; d < dims; ++d) {
        int lo = 0, n = 0;
        if (!take(bounds[2 * d], &lo) || !take(bounds[2 * d + 1], &n) || n < 0)
            return DISP_E_TYPEMISMATCH;
        shape[d].lLbound = lo;
        shape[d].cElements = ULONG(n);
        // Tested after each dimension, so the product cannot go on growing through a long run of
        // large counts. A count of 0 is allowed and makes the array empty.
        total *= n;
        if (total > kMaxArrayElements)
            return E_OUTOFMEMORY;
    }
    // Checked before the array is created, so memory is taken only for as many elements as really
    // came.
    if (elements.size() != total)
        return DISP_E_TYPEMISMATCH;
    SAFEARRAY* array = SafeArrayCreate(elementType, dims, shape.data());
    if (!array)
        return E_OUTOFMEMORY;
    std::vector<LONG> index(dims);
    for (UINT d = 0; d < dims; ++d)
        index[d] = shape[d].lLbound;
    HRESULT hr = S_OK;
    for (qsizetype n = 0; n < total && SUCCEEDED(hr); ++n) {
        VARIANT element;
        VariantInit(&element);
        hr = ValueFromWire(elements[n], toObject, &element);
        // A typed array stores bare values without a type beside them, so each element must have
        // just that type; a VT_VARIANT array may mix them.
        if (SUCCEEDED(hr) && elementType != VT_VARIANT && element.vt != elementType)
            hr = DISP_E_TYPEMISMATCH;
        if (SUCCEEDED(hr))
            hr = SafeArrayPutElement(array, index.data(), elementSource(element, elementType));
        // The array has stored its own copy of a string or its own reference to an object, so the
        // element is cleared after success as well.
        VariantClear(&element);
        for (UINT d = 0; d < dims && ++index[d] == shape[d].lLbound + LONG(shape[d].cElements); ++d)
            index[d] = shape[d].lLbound;
    }
    if (FAILED(hr)) {
        // This also frees the elements stored so far.
        SafeArrayDestroy(array);
        return hr;
    }
    value->vt = VT_ARRAY | elementType;
    value->parray = array;
    return S_OK;
}

} // namespace

// wire is written only on success.
HRESULT ValueToWire(const VARIANT& given, const ObjectToPath& toPath, QVariant* wire)
{
    VARIANT v;
    VariantInit(&v);
    // The copy follows a VT_BYREF value to what it points at, so the cases below need no
    // by-reference forms. It is owned here, so the cases leave by break and reach the VariantClear
    // at the end.
    HRESULT hr = VariantCopyInd(&v, &given);
    if (FAILED(hr))
        return hr;
    hr = S_OK;
    switch (v.vt) {
    // D-Bus has no null, so a 0 fills the place; ValueFromWire does not look at it.
    case VT_EMPTY:
    case VT_NULL: *wire = pair(v.vt, QVariant(int(0))); break;
    // The D-Bus byte is unsigned, so a signed one travels as a short and -5 stays -5.
    case VT_I1: *wire = pair(v.vt, QVariant::fromValue(short(v.cVal))); break;
    case VT_UI1: *wire = pair(v.vt, QVariant::fromValue(uchar(v.bVal))); break;
    case VT_I2: *wire = pair(v.vt, QVariant::fromValue(short(v.iVal))); break;
    case VT_UI2: *wire = pair(v.vt, QVariant::fromValue(ushort(v.uiVal))); break;
    case VT_I4:
    case VT_ERROR: *wire = pair(v.vt, QVariant(int(v.lVal))); break;
    case VT_INT: *wire = pair(v.vt, QVariant(int(v.intVal))); break;
    case VT_UI4: *wire = pair(v.vt, QVariant(uint(v.ulVal))); break;
    case VT_UINT: *wire = pair(v.vt, QVariant(uint(v.uintVal))); break;
    case VT_I8: *wire = pair(v.vt, QVariant(qlonglong(v.llVal))); break;
    // Currency is a whole number of ten-thousandths: 1.5 travels as 15000, without rounding
    // through a double.
    case VT_CY: *wire = pair(v.vt, QVariant(qlonglong(v.cyVal.int64))); break;
    case VT_UI8: *wire = pair(v.vt, QVariant(qulonglong(v.ullVal))); break;
    // D-Bus has no single-precision type, and a double holds a float exactly.
    case VT_R4: *wire = pair(v.vt, QVariant(double(v.fltVal))); break;
    case VT_R8: *wire = pair(v.vt, QVariant(v.dblVal)); break;
    case VT_DATE: *wire = pair(v.vt, QVariant(v.date)); break;
    case VT_BOOL: *wire = pair(v.vt, QVariant(v.boolVal != VARIANT_FALSE)); break;
    case VT_BSTR: *wire = pair(v.vt, QVariant(BstrToQString(v.bstrVal))); break;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // A VT_UNKNOWN can go out only if it also offers IDispatch, and it arrives as VT_DISPATCH.
        // The path "/" stands for a null object, for which toPath is not asked.
        IDispatch* object = nullptr;
        if (v.punkVal && FAILED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object)))) {
            hr = DISP_E_BADVARTYPE;
            break;
        }
        QString path = QStringLiteral("/");
        if (object) {
            hr = toPath ? toPath(object, &path) : DISP_E_BADVARTYPE;
            object->Release();
        }
        if (SUCCEEDED(hr))
            *wire = pair(VT_DISPATCH, QVariant::fromValue(QDBusObjectPath(path)));
        break;
    }
    default:
        hr = (v.vt & VT_ARRAY) ? arrayToWire(v.parray, VARTYPE(v.vt & VT_TYPEMASK), toPath, wire) : DISP_E_BADVARTYPE;
        break;
    }
    VariantClear(&v);
    return hr;
}

// value->vt stays VT_EMPTY until the content is accepted, so after a failure VariantClear has
// nothing to free. Callers depend on this when they clear all their values after an error.
HRESULT ValueFromWire(const QVariant& wire, const PathToObject& toObject, VARIANT* value)
{
    VariantInit(value);
    QVariantList parts;
    ushort vt = 0;
    if (!WireList(wire, &parts) || parts.size() != 2 || !take(parts[0], &vt))
        return DISP_E_TYPEMISMATCH;
    const QVariant& c = parts[1];
    bool ok = true;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL: break;
    case VT_I1: {
        short s = 0;
        // A short holds more than a signed byte, so 200 is refused here and does not become -56.
        ok = take(c, &s) && s >= -128 && s <= 127;
        value->cVal = CHAR(s);
        break;
    }
    case VT_UI1: ok = take(c, &value->bVal); break;
    case VT_I2: ok = take(c, &value->iVal); break;
    case VT_UI2: ok = take(c, &value->uiVal); break;
    case VT_I4:
    case VT_ERROR: {
        int n = 0;
        ok = take(c, &n);
        value->lVal = n;
        break;
    }
    case VT_INT: ok = take(c, &value->intVal); break;
    case VT_UI4: {
        uint n = 0;
        ok = take(c, &n);
        value->ulVal = n;
        break;
    }
    case VT_UINT: ok = take(c, &value->uintVal); break;
    case VT_I8: {
        qlonglong n = 0;
        ok = take(c, &n);
        value->llVal = n;
        break;
    }
    case VT_CY: {
        qlonglong n = 0;
        ok = take(c, &n);
        value->cyVal.int64 = n;
        break;
    }
    case VT_UI8: {
        qulonglong n = 0;
        ok = take(c, &n);
        value->ullVal = n;
        break;
    }
    case VT_R4: {
        double d = 0;
        ok = take(c, &d);
        value->fltVal = FLOAT(d);
        break;
    }
    case VT_R8: ok = take(c, &value->dblVal); break;
    case VT_DATE: ok = take(c, &value->date); break;
    case VT_BOOL: {
        bool b = false;
        ok = take(c, &b);
        // Whatever non-zero number boolVal held on the sending side, true arrives as VARIANT_TRUE,
        // which is -1.
        value->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case VT_BSTR: {
        QString s;
        if (!(ok = take(c, &s)))
            break;
        value->bstrVal = QStringToBstr(s);
        break;
    }
    case VT_DISPATCH: {
        QDBusObjectPath path;
        if (!(ok = take(c, &path)))
            break;
        value->pdispVal = nullptr;
        // toObject hands over a reference that value then owns; "/" leaves the pointer null.
        if (path.path() != QLatin1String("/")) {
            HRESULT hr = toObject ? toObject(path.path(), &value->pdispVal) : DISP_E_TYPEMISMATCH;
            if (FAILED(hr))
                return hr;
        }
        break;
    }
    default:
        // The type number 8195 is VT_ARRAY with VT_I4, and the mask leaves the VT_I4. Arrays held
        // in a VT_VARIANT array pass through here again, one level down.
        if (vt & VT_ARRAY)
            return arrayFromWire(VARTYPE(vt & VT_TYPEMASK), c, toObject, value);
        return DISP_E_TYPEMISMATCH;
    }
    if (!ok)
        return DISP_E_TYPEMISMATCH;
    value->vt = vt;
    return S_OK;
}

} // namespace busauto
