/*
 * Answers a property editor's questions by asking the object's hooks and turning their Qt values
 * into COM ones. A hook that returns false becomes E_NOTIMPL; otherwise the results are copied
 * into memory that the caller owns. Predefined choices go out as two parallel arrays, where the
 * cookie at an index belongs to the text at the same index.
 */
#include "platform/com/classinfo.h"

#include <algorithm>

// Either argument may be null. Each list is reset after it is freed, so a second call finds no
// elements and null arrays.
void FreePredefinedStrings(CALPOLESTR* strings, CADWORD* cookies)
{
    if (strings) {
        for (ULONG i = 0; i < strings->cElems; ++i)
            CoTaskMemFree(strings->pElems[i]);
        CoTaskMemFree(strings->pElems);
        *strings = CALPOLESTR{0, nullptr};
    }
    if (cookies) {
        CoTaskMemFree(cookies->pElems);
        *cookies = CADWORD{0, nullptr};
    }
}

HRESULT MakePredefinedStrings(const QStringList& texts, const std::vector<DWORD>& cookies, CALPOLESTR* strings,
                              CADWORD* cookiesOut)
{
    if (!strings || !cookiesOut)
        return E_POINTER;
    *strings = CALPOLESTR{0, nullptr};
    *cookiesOut = CADWORD{0, nullptr};
    // Surplus cookies are ignored: 3 texts with 5 cookies give two lists of 3, while 3 texts with
    // 2 cookies are refused because the copy loop would read past the end.
    if (cookies.size() < size_t(texts.size()))
        return E_INVALIDARG;
    const size_t n = size_t(texts.size());
    // An empty list still asks for one element, so the null test below does not depend on what a
    // zero-byte allocation returns.
    auto* elems = static_cast<LPOLESTR*>(CoTaskMemAlloc(std::max<size_t>(n, 1) * sizeof(LPOLESTR)));
    auto* values = static_cast<DWORD*>(CoTaskMemAlloc(std::max<size_t>(n, 1) * sizeof(DWORD)));
    if (!elems || !values) {
        CoTaskMemFree(elems);
        CoTaskMemFree(values);
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < n; ++i) {
        const QString& t = texts[qsizetype(i)];
        auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((size_t(t.size()) + 1) * sizeof(OLECHAR)));
        if (!copy) {
            // Only the entries before i hold allocated texts; the rest of the array is still
            // uninitialised.
            for (size_t k = 0; k < i; ++k)
                CoTaskMemFree(elems[k]);
            CoTaskMemFree(elems);
            CoTaskMemFree(values);
            return E_OUTOFMEMORY;
        }
        std::copy(t.utf16(), t.utf16() + t.size(), reinterpret_cast<char16_t*>(copy));
        copy[t.size()] = 0;
        elems[i] = copy;
        values[i] = cookies[i];
    }
    *strings = CALPOLESTR{ULONG(n), elems};
    *cookiesOut = CADWORD{ULONG(n), values};
    return S_OK;
}

HRESULT XPerPropertyBrowsing::GetDisplayString(DISPID dispID, BSTR* pBstr)
{
    if (!pBstr)
        return E_POINTER;
    QString text;
    if (!m_hooks->PerProperty_GetDisplayString(dispID, text))
        return E_NOTIMPL;
    *pBstr = QStringToBstr(text);
    return S_OK;
}

HRESULT XPerPropertyBrowsing::MapPropertyToPage(DISPID, CLSID*)
{
    return E_NOTIMPL;
}

HRESULT XPerPropertyBrowsing::GetPredefinedStrings(DISPID dispID, CALPOLESTR* strings, CADWORD* cookies)
{
    if (!strings || !cookies)
        return E_POINTER;
    QStringList texts;
    std::vector<DWORD> values;
    // A hook that returns true but supplies fewer cookies than texts ends in E_INVALIDARG from
    // MakePredefinedStrings.
    if (!m_hooks->PerProperty_GetPredefinedStrings(dispID, texts, values))
        return E_NOTIMPL;
    return MakePredefinedStrings(texts, values, strings, cookies);
}

HRESULT XPerPropertyBrowsing::GetPredefinedValue(DISPID dispID, DWORD cookie, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    return m_hooks->PerProperty_GetPredefinedValue(dispID, cookie, value) ? S_OK : E_NOTIMPL;
}
