#pragma once
// Helpers for the object-model tests: calling IDispatch the way a script engine does.

#include <QString>
#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/errorinfo.h"
#include "platform/core/olevariant.h"

struct CallResult {
    HRESULT hr = S_OK;
    COleVariant value;
    LONG errorNumber = 0;
    QString description;
    UINT argErr = 0;
};

// args in natural order; named: (dispids of the trailing named arguments, last `named.size()`
// entries of args).
inline CallResult invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args = {},
                         std::vector<DISPID> named = {})
{
    CallResult r;
    // Named arguments come first in rgvarg, positional ones after them in reverse order.
    const size_t nNamed = named.size();
    const size_t nPos = args.size() - nNamed;
    std::vector<VARIANT> rg;
    for (size_t j = 0; j < nNamed; ++j)
        rg.push_back(args[nPos + j]);
    for (size_t i = 0; i < nPos; ++i)
        rg.push_back(args[nPos - 1 - i]);
    DISPPARAMS dp{rg.empty() ? nullptr : rg.data(), named.empty() ? nullptr : named.data(), UINT(rg.size()),
                  UINT(nNamed)};
    EXCEPINFO ei{};
    VARIANT result;
    VariantInit(&result);
    r.hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &dp, &result, &ei, &r.argErr);
    r.value.Attach(result);
    if (r.hr == DISP_E_EXCEPTION) {
        r.errorNumber = DispExceptionNumber(ei);
        r.description = BstrToQString(ei.bstrDescription);
    }
    ClearExcepInfo(&ei);
    return r;
}

inline DISPID dispidOf(IDispatch* d, const QString& name, HRESULT* hr = nullptr)
{
    BSTR n = QStringToBstr(name);
    DISPID id = DISPID_UNKNOWN;
    HRESULT h = d->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
    SysFreeString(n);
    if (hr)
        *hr = h;
    return id;
}

inline CallResult invokeByName(IDispatch* d, const QString& name, WORD flags, std::vector<VARIANT> args = {})
{
    HRESULT hr = S_OK;
    DISPID id = dispidOf(d, name, &hr);
    if (FAILED(hr)) {
        CallResult r;
        r.hr = hr;
        return r;
    }
    return invoke(d, id, flags, std::move(args));
}

// Takes the thread's error object and gives its description; "<none>" when there is none.
inline QString takeErrorDescription()
{
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK)
        return QStringLiteral("<none>");
    BSTR desc = nullptr;
    info->GetDescription(&desc);
    QString text = BstrToQString(desc);
    SysFreeString(desc);
    return text;
}

inline VARIANT missingArg()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

inline VARIANT i4(LONG x)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = x;
    return v;
}
