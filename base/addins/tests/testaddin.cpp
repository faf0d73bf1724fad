// A small add-in library for the tests, built several times with different answers (compile
// definitions). It links nothing of the program: the few functions it needs (string allocation,
// the class record) are bound to the test program's exported symbols when it is loaded, as a real
// add-in's are bound to the program's.
//
// Definitions: ADDIN_LETTER (class identifier, names and display text), ADDIN_FLAGS,
// ADDIN_MENU_ITEMS (the actions it adds to the menu it is given), ADDIN_COMMAND (the command it
// answers) with ADDIN_COMMAND_RESULT, ADDIN_MAY_CLOSE, ADDIN_AFTER_REGISTER, ADDIN_RAISE_COMMAND
// (a DoCommand2 command it fails with an exception; 0 for none), ADDIN_ITEM_OBJECT (gives itself for any item name) and
// ADDIN_REGISTER_FAILS (its DllRegisterServer fails before recording anything).
//
// Besides the add-in's dispatch identifiers it answers DISPID 100, a property with the calls it
// received, "dispid(arguments);" each, so that the tests can see the walks; scripts read it by
// its name, Calls.

#include "base/addins/addinsmanager.h"
#include "base/addins/tests/testfactory.h"
#include "platform/com/interfaces.h"
#include "platform/core/variant.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

#define ADDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char16_t kLetter = ADDIN_LETTER;
constexpr CLSID kClsid{0xA0D0000u + DWORD(ADDIN_LETTER), 0x7E57, 0x4ADD, {0x80, 0, 0, 0, 0, 0, 0, 1}};
constexpr DISPID kDispIdCalls = 100;
constexpr const char16_t* kText = kLetter == u'A' ? u"Банк-клиент|Обмен выписками и платёжками с банком"
                                  : kLetter == u'B' ? u"Склад|Остатки товаров по местам хранения"
                                                    : u"Прочее|Расширение без описания";
const char kModuleMarker = 0; // an address inside this library

std::u16string progId(bool versioned)
{
    std::u16string name = u"ZemvikTest.AddIn";
    name += kLetter;
    if (versioned)
        name += u".1";
    return name;
}

std::u16string number(long n)
{
    std::u16string s;
    const bool negative = n < 0;
    unsigned long u = negative ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do {
        s.insert(s.begin(), char16_t(u'0' + u % 10));
        u /= 10;
    } while (u);
    return negative ? u"-" + s : s;
}

void setBool(VARIANT* v, bool b)
{
    if (v) {
        v->vt = VT_BOOL;
        v->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

void setLong(VARIANT* v, LONG n)
{
    if (v) {
        v->vt = VT_I4;
        v->lVal = n;
    }
}

void setText(VARIANT* v, const std::u16string& text)
{
    if (v) {
        v->vt = VT_BSTR;
        v->bstrVal = SysAllocString(text.c_str());
    }
}

class TestAddIn final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (count != 1 || !names || !names[0] || !ids)
            return DISP_E_UNKNOWNNAME;
        // Names are compared as scripts write them, in any case.
        const std::u16string_view name = names[0], calls = u"Calls";
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
        if (!std::equal(name.begin(), name.end(), calls.begin(), calls.end(),
                        [&](char16_t a, char16_t b) { return lower(a) == lower(b); }))
            return DISP_E_UNKNOWNNAME;
        ids[0] = kDispIdCalls;
        return S_OK;
    }

    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT*) override
    {
        const UINT count = params ? params->cArgs : 0;
        // The n-th argument in natural order (the record keeps them last first).
        auto arg = [&](UINT n) -> VARIANT* { return n < count ? &params->rgvarg[count - 1 - n] : nullptr; };
        auto longArg = [&](UINT n) -> LONG {
            VARIANT* v = arg(n);
            return !v ? 0 : v->vt == VT_I2 ? v->iVal : v->lVal;
        };
        if (id == kDispIdCalls && (flags & DISPATCH_PROPERTYGET)) {
            setText(result, m_calls);
            return S_OK;
        }
        std::u16string call = number(id) + u"(";
        for (UINT n = 0; n < count; ++n) {
            if (n)
                call += u",";
            const VARIANT* v = arg(n);
            call += v->vt == VT_BSTR                     ? std::u16string(v->bstrVal)
                    : (v->vt == VT_I4 || v->vt == VT_I2) ? number(longArg(n))
                                                         : u"?";
        }
        m_calls += call + u");";

        switch (id) {
        case ADDIN_DISPID_KEY: {
            OLECHAR text[40];
            StringFromGUID2(kClsid, text, 40);
            setText(result, text);
            return S_OK;
        }
        case ADDIN_DISPID_TEXT: setText(result, kText); return S_OK;
        case ADDIN_DISPID_ELEMENT_PROPERTIES:
        case ADDIN_DISPID_OPEN_ELEMENT_REPORT:
        case ADDIN_DISPID_ACTIONS_MENU: setBool(result, false); return S_OK;
        case ADDIN_DISPID_ELEMENT_REPORTS: {
            // A report row of its own, "Отчёт A" ..., in the list it is given.
            const std::u16string name = u"Отчёт " + std::u16string(1, kLetter);
            CAddInsManager::AppendElementReport(longArg(3), name.c_str(), u"от надстройки");
            return S_OK;
        }
        case ADDIN_DISPID_TERMINATE: return S_OK;
        case ADDIN_DISPID_FILL_ACTIONS_MENU:
            // Its items, "Действие A1" ..., from the first command it is given.
            for (LONG n = 0; n < ADDIN_MENU_ITEMS; ++n) {
                const std::u16string text = u"Действие " + std::u16string(1, kLetter) + number(n + 1);
                CAddInsManager::AppendMenuW(longArg(0), 0, UINT(longArg(1) + n), text.c_str());
            }
            setLong(result, ADDIN_MENU_ITEMS);
            return S_OK;
        case ADDIN_DISPID_HAS_ACTIONS_MENU: setBool(result, ADDIN_MENU_ITEMS > 0); return S_OK;
        case ADDIN_DISPID_CLOSE_ALL_DOCUMENTS: setBool(result, ADDIN_MAY_CLOSE); return S_OK;
        case ADDIN_DISPID_GET_ITEM_NAME2:
            if (result) {
                result->vt = VT_DISPATCH;
                result->pdispVal = ADDIN_ITEM_OBJECT ? this : nullptr;
                if (ADDIN_ITEM_OBJECT)
                    AddRef();
            }
            return S_OK;
        case ADDIN_DISPID_DO_COMMAND:
            setLong(result, longArg(0) == ADDIN_COMMAND ? ADDIN_COMMAND_RESULT : 0);
            return S_OK;
        case ADDIN_DISPID_DO_COMMAND2:
            if (ADDIN_RAISE_COMMAND != 0 && longArg(0) == ADDIN_RAISE_COMMAND) {
                if (excep) {
                    *excep = EXCEPINFO{};
                    excep->wCode = 1001;
                    excep->bstrDescription = SysAllocString(u"Команда не выполнена");
                }
                return DISP_E_EXCEPTION;
            }
            // The by-reference argument receives ten times the command.
            if (VARIANT* out = arg(2); out && out->vt == (VT_BYREF | VT_VARIANT) && out->pvarVal) {
                out->pvarVal->vt = VT_I4;
                out->pvarVal->lVal = longArg(0) * 10;
            }
            setLong(result, longArg(0) == ADDIN_COMMAND ? ADDIN_COMMAND_RESULT : 0);
            return S_OK;
        case ADDIN_DISPID_AFTER_REGISTER: setBool(result, ADDIN_AFTER_REGISTER); return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    ~TestAddIn() override = default;
    std::atomic<ULONG> m_refs{1};
    std::u16string m_calls;
};

TestClassFactory g_factory([](REFIID riid, void** ppv) {
    auto* addIn = new TestAddIn;
    const HRESULT hr = addIn->QueryInterface(riid, ppv);
    addIn->Release();
    return hr;
});

} // namespace

ADDIN_EXPORT HRESULT DllRegisterServer()
{
#ifdef ADDIN_REGISTER_FAILS
    return E_FAIL;
#endif
    const std::u16string versioned = progId(true), independent = progId(false);
    return CAddInsManager::RegisterClassW(&kModuleMarker, kClsid, versioned.c_str(), independent.c_str(),
                                          u"Test add-in", ADDIN_CLASS_BOTH);
}

ADDIN_EXPORT HRESULT DllGetAddInCLSID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = kClsid;
    return S_OK;
}

ADDIN_EXPORT HRESULT DllGetAddInFlags(DWORD* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = ADDIN_FLAGS;
    return S_OK;
}

ADDIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(clsid, kClsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}
