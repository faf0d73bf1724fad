#pragma once
// Declarative dispatch tables.
//
// Every automation class describes its members once, in a DispatchMap: name, fixed DISPID,
// kind (method or property), typed parameters, result type, flags and documentation. The same
// table answers IDispatch (GetIDsOfNames case-insensitively, Invoke with the automation rules)
// and produces the class's type information (a dispinterface), so the two cannot disagree.
//
//   class CBook : public CCmdTarget {      // or CAutomationObject below the user interface
//   public:
//       CBook() { EnableAutomation(); }
//       const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
//       static const DispatchMap& dispatchMap()
//       {
//           static const DispatchMap map = [] {
//               DispatchMap m(QStringLiteral("IBook"), IID_IBook);
//               DispatchMapBuilder<CBook>(m)
//                   .property(u"Visible", 1, &CBook::GetVisible, &CBook::SetVisible)
//                   .readOnly(u"TypeName", 6, &CBook::GetTypeName)
//                   .method(u"Move", 21, &CBook::Move, {u"Left", u"Top", u"Width", u"Height"})
//                       .optional(4)
//                   .readOnly(u"Item", 8, &CBook::Item, {u"Index"})
//                   .alias(u"_Item", DISPID_VALUE, 8)
//                   .readOnly(u"_NewEnum", DISPID_NEWENUM, &CBook::NewEnum);
//               return m;
//           }();
//           return map;
//       }
//   };
//
// Rules of Invoke: the interface id must be IID_NULL; DISPATCH_METHOD and DISPATCH_PROPERTYGET
// both call a method or read a property; DISPATCH_PROPERTYPUT(REF) writes a property (the value
// is rgvarg[0], named DISPID_PROPERTYPUT or not) and a read-only one answers the exception
// CTL_E_SETNOTSUPPORTED; arguments come last-first in rgvarg after the named ones, which name
// parameters by index; a required argument left out gives DISP_E_PARAMNOTOPTIONAL, too many
// DISP_E_BADPARAMCOUNT, one that does not convert DISP_E_TYPEMISMATCH (or DISP_E_OVERFLOW) with
// its rgvarg index in puArgErr. Arguments given to a property that takes none and gives an
// object (obj.Items(2), obj.Items(2) = x) go to that object's default member.
//
// An event interface is a table without handlers (DispatchMap::addEvent); it describes the
// events in type information, and CConnectionPoint fires them.
//
// Parameter and result types are read from the member function's signature:
//   SHORT VT_I2, LONG VT_I4, BYTE VT_UI1, bool VT_BOOL, float VT_R4, double VT_R8,
//   QString VT_BSTR, COleCurrency VT_CY, COleDateTime VT_DATE, IDispatch* VT_DISPATCH,
//   IUnknown* VT_UNKNOWN, const VARIANT& / COleVariant VT_VARIANT (an optional argument that the
//   caller left out arrives as VT_ERROR with DISP_E_PARAMNOTFOUND), VARIANT* a by-reference
//   VARIANT: what the member stores there is written back to the caller's variable.
// A member returning IDispatch* / IUnknown* hands over one reference with the pointer.
// Members report errors by throwing COleDispatchException (errorinfo.h); Invoke turns it into
// DISP_E_EXCEPTION with EXCEPINFO filled.

#include <QString>
#include <QVarLengthArray>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/typeinfo.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"

class CAutomationObject;

// A by-reference VARIANT argument pointing at `target` (VT_BYREF | VT_VARIANT), for calls whose
// callee writes results back. No ownership.
VARIANT DispRef(VARIANT* target);

struct DispParam {
    QString name;
    VARTYPE vt = VT_VARIANT; // may carry VT_BYREF
    QString userType; // a type of the standard library or of the library being built
};

// The converted arguments of one call, in natural order (first argument first), each already of
// the parameter's declared type; and the result slot (never null: a scratch value when the
// caller wants no result).
class DispCall {
public:
    QVarLengthArray<VARIANT*, 8> args;
    VARIANT* result = nullptr;
    VARIANT& arg(size_t i) const { return *args[i]; }
};

using DispHandler = std::function<void(CAutomationObject*, DispCall&)>;

struct DispMember {
    enum Kind { Method, Property };
    QString name;
    DISPID dispid = DISPID_UNKNOWN;
    Kind kind = Method;
    VARTYPE resultVt = VT_EMPTY; // VT_EMPTY: no result
    QString resultUserType; // e.g. "OLE_COLOR", "IFontDisp"
    std::vector<DispParam> params; // a property's index parameters (not the value)
    int optionalCount = 0; // trailing parameters that may be left out
    WORD funcFlags = 0; // FUNCFLAG_* of the type information
    // A property described as a variable (VAR_DISPATCH) in the type information rather than as
    // get/put functions: property editors read an alias type (OLE_ALIGN ...) only from variables.
    bool variable = false;
    WORD varFlags = 0; // VARFLAG_* of such a variable (read-only is added)
    QString doc;
    DWORD helpContext = 0;
    DispHandler get; // the method, or the property's reader
    DispHandler put; // the property's writer; null: read-only
    VARTYPE putVt = VT_EMPTY; // type of the value a writer takes

    // Lets the last `count` parameters, which must be VARIANTs, be left out.
    void setOptional(int count)
    {
        if (count < 0 || size_t(count) > params.size())
            throw std::logic_error("more optional parameters than parameters");
        for (size_t i = params.size() - size_t(count); i < params.size(); ++i)
            if ((params[i].vt & ~VT_BYREF) != VT_VARIANT)
                throw std::logic_error("optional parameters are VARIANTs");
        optionalCount = count;
    }
};

class DispatchMap {
public:
    // `base`: the map of the base class, whose members this one extends (searched after ours).
    DispatchMap(QString interfaceName, const IID& iid, const DispatchMap* base = nullptr);
    ~DispatchMap();
    DispatchMap(const DispatchMap&) = delete;
    DispatchMap& operator=(const DispatchMap&) = delete;
    DispatchMap(DispatchMap&&) noexcept;

    const QString& interfaceName() const { return m_name; }
    const IID& iid() const { return m_iid; }
    const DispatchMap* base() const { return m_base; }
    void setDocumentation(const QString& doc, DWORD helpContext = 0)
    {
        m_doc = doc;
        m_help = helpContext;
    }

    DispMember& add(DispMember member);
    // An event (no handler): for event interfaces described by a table.
    DispMember& addEvent(const QString& name, DISPID dispid, std::vector<DispParam> params = {});

    const DispMember* find(DISPID dispid) const;
    const DispMember* findByName(const QString& name) const; // case-insensitive
    // All members, base first.
    std::vector<const DispMember*> allMembers() const;

    // The IDispatch halves for an object of this class.
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) const;
    HRESULT Invoke(CAutomationObject* object, DISPID dispid, REFIID riid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) const;

    // This table as a dispinterface (deriving from IDispatch of the standard library), made once
    // in a library of its own.
    HRESULT GetTypeInfo(ITypeInfo** ppTInfo) const;
    // Adds this table as a dispinterface to a library being built. User types are looked up in
    // that library first, then in the standard library.
    HRESULT AddToTypeLib(ICreateTypeLib2* lib, ITypeInfo** ppTInfo = nullptr, WORD major = 1, WORD minor = 0) const;

private:
    QString m_name;
    IID m_iid;
    const DispatchMap* m_base;
    QString m_doc;
    DWORD m_help = 0;
    std::vector<DispMember> m_members;
    mutable std::once_flag m_tiOnce;
    mutable ComPtr<ITypeInfo> m_typeInfo;
    mutable HRESULT m_tiResult = S_OK;
};

// Adds a class (coclass) to a library being built: `defaultIface` is flagged default,
// `sourceIface` (may be null) default source.
HRESULT AddCoClassToTypeLib(ICreateTypeLib2* lib, const QString& name, REFCLSID clsid, ITypeInfo* defaultIface,
                            ITypeInfo* sourceIface, const QString& doc = {}, WORD typeFlags = TYPEFLAG_FCANCREATE,
                            ITypeInfo** ppTInfo = nullptr);

// Adds an alias (a named type such as OLE_COLOR that property editors recognise).
HRESULT AddAliasToTypeLib(ICreateTypeLib2* lib, const QString& name, REFGUID guid, VARTYPE vt,
                          ITypeInfo** ppTInfo = nullptr);

// Adds an enumeration of named 32-bit constants.
HRESULT AddEnumToTypeLib(ICreateTypeLib2* lib, const QString& name, const QString& doc,
                         const std::vector<std::pair<QString, LONG>>& values, ITypeInfo** ppTInfo = nullptr);

// ---------------------------------------------------------------------------------------
// Typed binding of member functions.

namespace dispatch_detail {

template <class T>
struct Arg; // C++ parameter type -> VARTYPE and extraction

template <>
struct Arg<SHORT> {
    static constexpr VARTYPE vt = VT_I2;
    static SHORT get(VARIANT& v) { return v.iVal; }
};
template <>
struct Arg<LONG> {
    static constexpr VARTYPE vt = VT_I4;
    static LONG get(VARIANT& v) { return v.lVal; }
};
template <>
struct Arg<BYTE> {
    static constexpr VARTYPE vt = VT_UI1;
    static BYTE get(VARIANT& v) { return v.bVal; }
};
template <>
struct Arg<bool> {
    static constexpr VARTYPE vt = VT_BOOL;
    static bool get(VARIANT& v) { return v.boolVal != VARIANT_FALSE; }
};
template <>
struct Arg<float> {
    static constexpr VARTYPE vt = VT_R4;
    static float get(VARIANT& v) { return v.fltVal; }
};
template <>
struct Arg<double> {
    static constexpr VARTYPE vt = VT_R8;
    static double get(VARIANT& v) { return v.dblVal; }
};
template <>
struct Arg<QString> {
    static constexpr VARTYPE vt = VT_BSTR;
    static QString get(VARIANT& v) { return BstrToQString(v.bstrVal); }
};
template <>
struct Arg<COleCurrency> {
    static constexpr VARTYPE vt = VT_CY;
    static COleCurrency get(VARIANT& v) { return COleCurrency(v.cyVal); }
};
template <>
struct Arg<COleDateTime> {
    static constexpr VARTYPE vt = VT_DATE;
    static COleDateTime get(VARIANT& v) { return COleDateTime(v.date); }
};
template <>
struct Arg<IDispatch*> {
    static constexpr VARTYPE vt = VT_DISPATCH;
    static IDispatch* get(VARIANT& v) { return v.pdispVal; }
};
template <>
struct Arg<IUnknown*> {
    static constexpr VARTYPE vt = VT_UNKNOWN;
    static IUnknown* get(VARIANT& v) { return v.punkVal; }
};
template <>
struct Arg<VARIANT> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static VARIANT& get(VARIANT& v) { return v; }
};
template <>
struct Arg<COleVariant> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static COleVariant get(VARIANT& v)
    {
        // The VoidValue (a request to ask the user) carries no data, and the copy refuses its
        // type: it is passed on as it is.
        if (v.vt != VT_VOID)
            return COleVariant(v);
        COleVariant passed;
        passed.vt = VT_VOID;
        return passed;
    }
};
template <>
struct Arg<VARIANT*> {
    static constexpr VARTYPE vt = VT_VARIANT | VT_BYREF;
    static VARIANT* get(VARIANT& v) { return v.pvarVal; }
};

template <class T>
using ArgOf = Arg<std::remove_cv_t<std::remove_reference_t<T>>>;

template <class R>
struct Ret; // C++ result type -> VARTYPE and storing
template <>
struct Ret<void> {
    static constexpr VARTYPE vt = VT_EMPTY;
};
template <>
struct Ret<SHORT> {
    static constexpr VARTYPE vt = VT_I2;
    static void set(VARIANT* r, SHORT x)
    {
        r->vt = VT_I2;
        r->iVal = x;
    }
};
template <>
struct Ret<LONG> {
    static constexpr VARTYPE vt = VT_I4;
    static void set(VARIANT* r, LONG x)
    {
        r->vt = VT_I4;
        r->lVal = x;
    }
};
template <>
struct Ret<BYTE> {
    static constexpr VARTYPE vt = VT_UI1;
    static void set(VARIANT* r, BYTE x)
    {
        r->vt = VT_UI1;
        r->bVal = x;
    }
};
template <>
struct Ret<bool> {
    static constexpr VARTYPE vt = VT_BOOL;
    static void set(VARIANT* r, bool x)
    {
        r->vt = VT_BOOL;
        r->boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
    }
};
template <>
struct Ret<float> {
    static constexpr VARTYPE vt = VT_R4;
    static void set(VARIANT* r, float x)
    {
        r->vt = VT_R4;
        r->fltVal = x;
    }
};
template <>
struct Ret<double> {
    static constexpr VARTYPE vt = VT_R8;
    static void set(VARIANT* r, double x)
    {
        r->vt = VT_R8;
        r->dblVal = x;
    }
};
template <>
struct Ret<QString> {
    static constexpr VARTYPE vt = VT_BSTR;
    static void set(VARIANT* r, const QString& x)
    {
        r->vt = VT_BSTR;
        r->bstrVal = QStringToBstr(x);
    }
};
template <>
struct Ret<COleCurrency> {
    static constexpr VARTYPE vt = VT_CY;
    static void set(VARIANT* r, const COleCurrency& x)
    {
        COleVariant v(x);
        *r = v.Detach();
    }
};
template <>
struct Ret<COleDateTime> {
    static constexpr VARTYPE vt = VT_DATE;
    static void set(VARIANT* r, const COleDateTime& x)
    {
        COleVariant v(x);
        *r = v.Detach();
    }
};
template <>
struct Ret<IDispatch*> {
    static constexpr VARTYPE vt = VT_DISPATCH;
    static void set(VARIANT* r, IDispatch* x)
    {
        r->vt = VT_DISPATCH;
        r->pdispVal = x;
    }
};
template <>
struct Ret<IUnknown*> {
    static constexpr VARTYPE vt = VT_UNKNOWN;
    static void set(VARIANT* r, IUnknown* x)
    {
        r->vt = VT_UNKNOWN;
        r->punkVal = x;
    }
};
template <>
struct Ret<COleVariant> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static void set(VARIANT* r, COleVariant x) { *r = x.Detach(); }
};
template <>
struct Ret<VARIANT> {
    static constexpr VARTYPE vt = VT_VARIANT;
    static void set(VARIANT* r, const VARIANT& x) { *r = x; }
};

template <class R>
using RetOf = Ret<std::remove_cv_t<std::remove_reference_t<R>>>;

template <class T, class R, class... A, size_t... I>
void call(T* obj, R (T::*fn)(A...), DispCall& c, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>)
        (obj->*fn)(ArgOf<A>::get(c.arg(I))...);
    else
        RetOf<R>::set(c.result, (obj->*fn)(ArgOf<A>::get(c.arg(I))...));
}

template <class... A>
std::vector<DispParam> params(std::initializer_list<const char16_t*> names)
{
    std::vector<DispParam> out;
    VARTYPE vts[] = {ArgOf<A>::vt..., VT_EMPTY};
    auto it = names.begin();
    for (size_t i = 0; i < sizeof...(A); ++i) {
        DispParam p;
        p.vt = vts[i];
        p.name = it != names.end() ? QString::fromUtf16(*it++) : QStringLiteral("Param%1").arg(i + 1);
        out.push_back(p);
    }
    return out;
}

} // namespace dispatch_detail

template <class T>
class DispatchMapBuilder {
public:
    explicit DispatchMapBuilder(DispatchMap& map) : m_map(map) {}

    // A method. Parameter names in order; missing names are made up ("Param1"...).
    template <class R, class... A>
    DispatchMapBuilder& method(const char16_t* name, DISPID id, R (T::*fn)(A...),
                               std::initializer_list<const char16_t*> names = {})
    {
        DispMember m;
        m.name = QString::fromUtf16(name);
        m.dispid = id;
        m.kind = DispMember::Method;
        m.resultVt = dispatch_detail::RetOf<R>::vt;
        m.params = dispatch_detail::params<A...>(names);
        m.get = [fn](CAutomationObject* o, DispCall& c) {
            dispatch_detail::call(static_cast<T*>(o), fn, c, std::index_sequence_for<A...>{});
        };
        if (id == DISPID_NEWENUM)
            m.funcFlags |= FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN;
        m_last = &m_map.add(std::move(m));
        return *this;
    }

    // A read-write property; the reader may take index parameters, which the writer then takes
    // first, followed by the value.
    template <class R, class... A, class... B>
    DispatchMapBuilder& property(const char16_t* name, DISPID id, R (T::*get)(A...), void (T::*set)(B...),
                                 std::initializer_list<const char16_t*> names = {})
    {
        static_assert(sizeof...(B) == sizeof...(A) + 1, "the writer takes the reader's parameters and the value");
        readOnly(name, id, get, names);
        m_last->put = [set](CAutomationObject* o, DispCall& c) {
            dispatch_detail::call(static_cast<T*>(o), set, c, std::index_sequence_for<B...>{});
        };
        using Last = std::tuple_element_t<sizeof...(B) - 1, std::tuple<B...>>;
        m_last->putVt = dispatch_detail::ArgOf<Last>::vt;
        return *this;
    }

    // A read-only property (writing it raises the "set not supported" error).
    template <class R, class... A>
    DispatchMapBuilder& readOnly(const char16_t* name, DISPID id, R (T::*get)(A...),
                                 std::initializer_list<const char16_t*> names = {})
    {
        static_assert(!std::is_void_v<R>, "a property has a value");
        method(name, id, get, names);
        m_last->kind = DispMember::Property;
        return *this;
    }

    // Modifiers of the member added last.
    DispatchMapBuilder& optional(int count)
    {
        m_last->setOptional(count);
        return *this;
    }
    DispatchMapBuilder& flags(WORD funcFlags)
    {
        m_last->funcFlags |= funcFlags;
        return *this;
    }
    DispatchMapBuilder& doc(const QString& text, DWORD helpContext = 0)
    {
        m_last->doc = text;
        m_last->helpContext = helpContext;
        return *this;
    }
    // The result (or a property's value) is of a named user type, e.g. u"OLE_COLOR".
    DispatchMapBuilder& userType(const char16_t* typeName)
    {
        m_last->resultUserType = QString::fromUtf16(typeName);
        return *this;
    }
    // A property without index parameters that the type information shows as a variable.
    DispatchMapBuilder& asVariable(WORD varFlags = 0)
    {
        if (m_last->kind != DispMember::Property || !m_last->params.empty())
            throw std::logic_error("only a property without parameters is a variable");
        m_last->variable = true;
        m_last->varFlags = varFlags;
        return *this;
    }
    // A method with a result that the type information shows as a read-only property.
    DispatchMapBuilder& asProperty()
    {
        m_last->kind = DispMember::Property;
        return *this;
    }

    // A second name and DISPID for an existing member (e.g. "_Item" at DISPID_VALUE for Item);
    // hidden from browsers.
    DispatchMapBuilder& alias(const char16_t* name, DISPID id, DISPID existing)
    {
        const DispMember* src = m_map.find(existing);
        if (!src)
            throw std::logic_error("alias of an unknown member");
        DispMember m = *src;
        m.name = QString::fromUtf16(name);
        m.dispid = id;
        m.funcFlags |= FUNCFLAG_FHIDDEN;
        m_last = &m_map.add(std::move(m));
        return *this;
    }

private:
    DispatchMap& m_map;
    DispMember* m_last = nullptr;
};
