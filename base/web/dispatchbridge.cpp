/*
 * Lets page scripts use an automation object by member name. The three invokable methods differ
 * only in the flags and arguments they hand to invoke, which looks up the name, converts the
 * arguments, makes the call and turns the result, or the failure, into a value for the page.
 * Objects in results become child bridges, and such a bridge passed back as an argument is
 * unwrapped to its object again. Failures come back as values, so the page has to look for an
 * error member in the answer.
 */
#include "base/web/dispatchbridge.h"

#include "platform/core/bstr.h"
#include "platform/core/guid.h"
#include "platform/core/lcid.h"
#include "platform/core/variant.h"

#include <vector>

namespace {

// A page's value as an automation value (the caller clears it).
void fromQVariant(const QVariant& value, VARIANT& out)
{
    // Starts as VT_EMPTY, so the caller can clear the variant whichever branch is taken.
    VariantInit(&out);
    switch (value.typeId()) {
    case QMetaType::Bool:
        out.vt = VT_BOOL;
        out.boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // A number such as 3000000000 does not fit VT_I4 and goes on to the floating-point case.
        if (value.toLongLong() >= INT32_MIN && value.toLongLong() <= INT32_MAX) {
            out.vt = VT_I4;
            out.lVal = LONG(value.toLongLong());
            return;
        }
        [[fallthrough]];
    case QMetaType::Double:
    case QMetaType::Float: {
        // So 2.0 is passed as VT_I4 2, while 2.5 truncates to 2, differs from it and stays VT_R8.
        const double d = value.toDouble();
        // Whole numbers from a page are integers to the object, as a script's would be.
        if (d == double(LONG(d)) && d >= INT32_MIN && d <= INT32_MAX) {
            out.vt = VT_I4;
            out.lVal = LONG(d);
        } else {
            out.vt = VT_R8;
            out.dblVal = d;
        }
        return;
    }
    case QMetaType::QString: {
        const QString s = value.toString();
        out.vt = VT_BSTR;
        // The explicit length keeps zero characters inside the text. A null QString also comes
        // this way and becomes an empty text, not VT_NULL.
        out.bstrVal = SysAllocStringLen(reinterpret_cast<LPCOLESTR>(s.utf16()), UINT(s.size()));
        return;
    }
    case QMetaType::QObjectStar:
        if (auto* bridge = qobject_cast<CDispatchBridge*>(value.value<QObject*>())) {
            out.vt = VT_DISPATCH;
            out.pdispVal = bridge->Dispatch();
            // The variant needs a reference of its own, because invoke clears every argument after
            // the call and that releases one.
            out.pdispVal->AddRef();
            return;
        }
        break;
    default: break;
    }
    if (value.isNull() || !value.isValid())
        out.vt = VT_NULL;
}

QVariantMap failure(HRESULT hr, const EXCEPINFO* info)
{
    QVariantMap error;
    // The object's own code, when it gave one, goes before the general result of the call. The
    // number is signed while the fallback text is unsigned hex: E_POINTER gives -2147467261 and
    // 0x80004003.
    error[QStringLiteral("error")] = qlonglong(info && info->scode ? info->scode : hr);
    QString text = info ? BstrToQString(info->bstrDescription) : QString();
    if (text.isEmpty())
        text = QStringLiteral("0x%1").arg(quint32(hr), 8, 16, QLatin1Char('0'));
    error[QStringLiteral("description")] = text;
    return error;
}

} // namespace

CDispatchBridge::CDispatchBridge(IDispatch* dispatch, QObject* parent) : QObject(parent), m_dispatch(dispatch)
{
    // A null object is accepted here; each later member access then answers with E_POINTER.
    if (m_dispatch)
        m_dispatch->AddRef();
}

CDispatchBridge::~CDispatchBridge()
{
    if (m_dispatch)
        m_dispatch->Release();
}

QVariant CDispatchBridge::get(const QString& name)
{
    return invoke(name, DISPATCH_PROPERTYGET, {});
}

QVariant CDispatchBridge::put(const QString& name, const QVariant& value)
{
    return invoke(name, DISPATCH_PROPERTYPUT, {value});
}

QVariant CDispatchBridge::call(const QString& name, const QVariantList& args)
{
    // Both flags are passed because a script writes a method call and the reading of a property
    // with parameters in the same way; the object picks what fits.
    return invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

QVariant CDispatchBridge::invoke(const QString& name, WORD flags, const QVariantList& args)
{
    if (!m_dispatch)
        return failure(E_POINTER, nullptr);
    // GetIDsOfNames takes a pointer to writable characters, so the name is copied into a buffer of
    // its own, which also ends it with a zero.
    std::u16string wide(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
    LPOLESTR names[] = {wide.data()};
    DISPID id = 0;
    HRESULT hr = m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return failure(hr, nullptr);
    // Arguments go right to left.
    std::vector<VARIANT> values(size_t(args.size()));
    // With three arguments the first lands in values[2] and the last in values[0].
    for (qsizetype i = 0; i < args.size(); ++i)
        fromQVariant(args[i], values[size_t(args.size() - 1 - i)]);
    // Automation wants the new value of a property put passed as an argument named
    // DISPID_PROPERTYPUT. The other calls name no argument.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{values.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr, UINT(values.size()),
                      flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argErr = 0;
    hr = m_dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                            flags == DISPATCH_PROPERTYPUT ? nullptr : &result, &info, &argErr);
    // Frees the texts and releases the object references that fromQVariant put into the arguments.
    for (VARIANT& v : values)
        VariantClear(&v);
    // The answer must be made before the clean-up below: a bridge takes its own reference before
    // the result's is released, and failure reads the description before it is freed. After a put
    // the result is still VT_EMPTY, so success answers null.
    QVariant answer = SUCCEEDED(hr) ? toQVariant(result) : QVariant(failure(hr, &info));
    VariantClear(&result);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return answer;
}

QVariant CDispatchBridge::toQVariant(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: return QVariant::fromValue(nullptr);
    case VT_BOOL: return value.boolVal != VARIANT_FALSE;
    case VT_BSTR: return BstrToQString(value.bstrVal);
    // Each returned object gets a new bridge, even one returned before, and the bridges stay until
    // this one is deleted.
    case VT_DISPATCH:
        // The channel publishes the new object; it goes with this one.
        return value.pdispVal ? QVariant::fromValue<QObject*>(new CDispatchBridge(value.pdispVal, this))
                              : QVariant::fromValue(nullptr);
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_I1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_ERROR: {
        VARIANT n;
        VariantInit(&n);
        // Integers of all widths leave as one 64-bit type. One that does not convert goes on to
        // the attempts below.
        if (SUCCEEDED(VariantChangeType(&n, &value, 0, VT_I8)))
            return qlonglong(n.llVal);
        break;
    }
    default: break;
    }
    // Money, dates and the rest as numbers when they convert, else as their text.
    VARIANT d;
    VariantInit(&d);
    // Currency is stored in ten-thousandths, so 125000 comes out as 12.5; a date of 1.5 is one and
    // a half days.
    if (SUCCEEDED(VariantChangeType(&d, &value, 0, VT_R8)))
        return d.dblVal;
    return VariantToQString(value);
}
