/*
 * Answers IDispatch calls from a table of members and describes the same table as type
 * information. GetIDsOfNames turns names into DISPIDs; Invoke finds the member, binds and converts
 * the arguments in an ArgumentFrame, runs the handler, writes changed values back and hands over
 * the result. A map may have a base map, and lookups try the derived map first. AddToTypeLib
 * writes the members into a type library, while GetTypeInfo builds a library for this map once and
 * keeps the outcome. The free functions at the end add coclasses, aliases and enums to a library.
 */
#include "platform/com/dispatchmap.h"

#include <QVarLengthArray>
#include <algorithm>
#include <deque>
#include <new>

#include "platform/com/automationobject.h"
#include "platform/com/errorinfo.h"
#include "platform/core/oleexception.h"
#include "platform/core/safearray.h"

// The VARIANT only borrows target, which has to outlive the call it is passed to. An assignment by
// the callee changes target directly, so no write-back is needed.
VARIANT DispRef(VARIANT* target)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}

DispatchMap::DispatchMap(QString interfaceName, const IID& iid, const DispatchMap* base)
    : m_name(std::move(interfaceName)), m_iid(iid), m_base(base)
{}

DispatchMap::~DispatchMap() = default;

// Written out because the std::once_flag behind GetTypeInfo cannot be moved. The new map starts
// with a fresh flag and no cached type information, so it builds its own on first request. A map
// that names the old object as its base keeps pointing at the old object.
DispatchMap::DispatchMap(DispatchMap&& o) noexcept
    : m_name(std::move(o.m_name)), m_iid(o.m_iid), m_base(o.m_base), m_doc(std::move(o.m_doc)), m_help(o.m_help),
      m_members(std::move(o.m_members))
{}

// Checks only this map's own members, so a DISPID used by the base map is accepted here and
// overrides the base member. Names are compared without case, as findByName does. A clash throws
// std::logic_error before anything is stored.
DispMember& DispatchMap::add(DispMember member)
{
    for (const DispMember& m : m_members) {
        if (m.dispid == member.dispid)
            throw std::logic_error("duplicate DISPID in dispatch map " + m_name.toStdString());
        if (m.name.compare(member.name, Qt::CaseInsensitive) == 0)
            throw std::logic_error("duplicate name in dispatch map " + m_name.toStdString());
    }
    m_members.push_back(std::move(member));
    return m_members.back();
}

DispMember& DispatchMap::addEvent(const QString& name, DISPID dispid, std::vector<DispParam> params)
{
    DispMember m;
    m.name = name;
    m.dispid = dispid;
    m.kind = DispMember::Method;
    m.params = std::move(params);
    return add(std::move(m));
}

const DispMember* DispatchMap::find(DISPID dispid) const
{
    for (const DispatchMap* map = this; map; map = map->m_base)
        for (const DispMember& m : map->m_members)
            if (m.dispid == dispid)
                return &m;
    return nullptr;
}

const DispMember* DispatchMap::findByName(const QString& name) const
{
    for (const DispatchMap* map = this; map; map = map->m_base)
        for (const DispMember& m : map->m_members)
            if (m.name.compare(name, Qt::CaseInsensitive) == 0)
                return &m;
    return nullptr;
}

// Puts the base members first and replaces an overridden one in its place, matching by DISPID.
// With base DISPIDs 1, 2 and own DISPIDs 2, 3 the result is base 1, own 2, own 3. AddToTypeLib
// numbers its functions and variables in this order.
std::vector<const DispMember*> DispatchMap::allMembers() const
{
    std::vector<const DispMember*> out;
    if (m_base)
        out = m_base->allMembers();
    for (const DispMember& m : m_members) {
        bool overridden = false;
        for (auto& o : out)
            if (o->dispid == m.dispid) {
                o = &m;
                overridden = true;
            }
        if (!overridden)
            out.push_back(&m);
    }
    return out;
}

HRESULT DispatchMap::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) const
{
    if (!IsEqualGUID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids)
        return E_INVALIDARG;
    if (count == 0)
        return S_OK;
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    const DispMember* m = findByName(OleStrToQString(names[0]));
    if (!m)
        return DISP_E_UNKNOWNNAME;
    ids[0] = m->dispid;
    HRESULT hr = S_OK;
    // The names after the first are parameter names, and their ids are zero-based positions in the
    // declaration, the same numbers bindArguments expects for named arguments. One unknown name
    // makes the result DISP_E_UNKNOWNNAME, but the others keep their ids.
    for (UINT i = 1; i < count; ++i) {
        QString name = OleStrToQString(names[i]);
        for (size_t k = 0; k < m->params.size(); ++k)
            if (m->params[k].name.compare(name, Qt::CaseInsensitive) == 0)
                ids[i] = DISPID(k);
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

namespace {

// An argument counts as missing when there is none, or when it holds the DISP_E_PARAMNOTFOUND
// error value, directly or behind one VARIANT reference. That error value is how Automation
// callers spell an omitted optional argument.
bool isMissing(const VARIANT* v)
{
    if (!v)
        return true;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    return v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND;
}

// Stores `value` through a typed by-reference argument, converting to the referenced type.
HRESULT writeBack(VARIANT* ref, const VARIANT& value)
{
    // VT_BYREF | VT_I2 gives VT_I2, so a value holding the double 3.0 is stored as the short 3 in
    // the caller's variable. Conversion comes first: if it fails, the variable and its old
    // contents stay as they were.
    VARTYPE base = VARTYPE(ref->vt & ~VT_BYREF);
    COleVariant converted;
    HRESULT hr = VariantChangeType(&converted, &value, 0, base);
    if (FAILED(hr))
        return hr;
    if (base & VT_ARRAY) {
        // The caller's array variable gets the array the member left; its old array goes.
        if (*ref->pparray)
            SafeArrayDestroy(*ref->pparray);
        *ref->pparray = converted.parray;
        converted.vt = VT_EMPTY;
        return S_OK;
    }
    switch (base) {
    case VT_I2: *ref->piVal = converted.iVal; break;
    case VT_I4: *ref->plVal = converted.lVal; break;
    case VT_UI1: *ref->pbVal = converted.bVal; break;
    case VT_I1: *ref->pcVal = converted.cVal; break;
    case VT_UI2: *ref->puiVal = converted.uiVal; break;
    case VT_UI4: *ref->pulVal = converted.ulVal; break;
    case VT_I8: *ref->pllVal = converted.llVal; break;
    case VT_UI8: *ref->pullVal = converted.ullVal; break;
    case VT_INT: *ref->pintVal = converted.intVal; break;
    case VT_UINT: *ref->puintVal = converted.uintVal; break;
    case VT_R4: *ref->pfltVal = converted.fltVal; break;
    case VT_R8: *ref->pdblVal = converted.dblVal; break;
    case VT_CY: *ref->pcyVal = converted.cyVal; break;
    case VT_DATE: *ref->pdate = converted.date; break;
    case VT_BOOL: *ref->pboolVal = converted.boolVal; break;
    case VT_ERROR: *ref->pscode = converted.scode; break;
    case VT_BSTR:
        // For strings and objects the caller's variable owns its contents: the old value is given
        // back before the new one replaces it, and converted is emptied so that ownership passes
        // on instead of ending at return.
        SysFreeString(*ref->pbstrVal);
        *ref->pbstrVal = converted.bstrVal;
        converted.vt = VT_EMPTY;
        break;
    case VT_DISPATCH:
        if (*ref->ppdispVal)
            (*ref->ppdispVal)->Release();
        *ref->ppdispVal = converted.pdispVal;
        converted.vt = VT_EMPTY;
        break;
    case VT_UNKNOWN:
        if (*ref->ppunkVal)
            (*ref->ppunkVal)->Release();
        *ref->ppunkVal = converted.punkVal;
        converted.vt = VT_EMPTY;
        break;
    default: return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// Reports a failure in both places a caller may look: the EXCEPINFO, when one was passed, and the
// error information text, whose source falls back to AutomationSourceName(). Returning
// DISP_E_EXCEPTION tells the caller to read them.
HRESULT raise(const COleDispatchException& e, EXCEPINFO* ei)
{
    if (ei)
        e.fillExcepInfo(ei);
    SetErrorInfoText(e.m_strSource.isEmpty() ? AutomationSourceName() : e.m_strSource, e.m_strDescription);
    return DISP_E_EXCEPTION;
}

// index is a position in the caller's rgvarg, not a declared parameter number, so it counts in the
// reversed order of the arguments.
HRESULT failArg(UINT* argErr, UINT index, HRESULT hr)
{
    if (argErr)
        *argErr = index;
    return hr;
}

// One call's arguments on their way to a member, for the declared parameters of the call (for a
// write, the index parameters and the value): where each comes from in the caller's arguments,
// its value of the declared type, and the caller's by-reference arguments to write back. Calls
// rarely have more than a handful of arguments, so the working arrays live on the stack.
struct ArgumentFrame {
    explicit ArgumentFrame(size_t n)
        : src(qsizetype(n), nullptr), srcIndex(qsizetype(n), 0), temps(qsizetype(n)), refs(qsizetype(n)),
          writeBacks(qsizetype(n), nullptr)
    {
        // The arrays have their full size from here on and are not resized later, since refs and
        // call.args hold pointers into temps and refs. A copy of the frame would point into the
        // original, which is why copying is deleted.
        call.args.resize(qsizetype(n));
    }
    ArgumentFrame(const ArgumentFrame&) = delete;
    ArgumentFrame& operator=(const ArgumentFrame&) = delete;

    size_t size() const { return size_t(src.size()); }

    // src[k] is the caller's argument for declared parameter k, or null when none was given;
    // srcIndex[k] is its place in rgvarg, for error reports.
    QVarLengthArray<VARIANT*, 8> src;
    QVarLengthArray<UINT, 8> srcIndex;
    // temps owns the converted values and frees them with the frame; refs holds the by-reference
    // VARIANTs that point into temps or at a caller's variable.
    QVarLengthArray<COleVariant, 8> temps;
    QVarLengthArray<VARIANT, 8> refs;
    QVarLengthArray<VARIANT*, 8> writeBacks;
    DispCall call;
};

// Bind: which of the caller's arguments stands for each declared parameter. Positional arguments
// come in reverse order after the named ones; a write's value is rgvarg[0], whether or not the
// caller named it DISPID_PROPERTYPUT.
HRESULT bindArguments(ArgumentFrame& f, const DISPPARAMS& dp, bool put, UINT* argErr)
{
    // For f(a, b, third:=c) rgvarg is c, b, a with cNamedArgs 1. The named argument goes to slot
    // 2; positional is 3 - 1 = 2, and the last loop takes rgvarg[2] = a for slot 0 and rgvarg[1] =
    // b for slot 1.
    const size_t n = f.size();
    UINT named = dp.cNamedArgs;
    UINT firstPositional = named;
    if (put) {
        if (dp.cArgs == 0)
            return DISP_E_PARAMNOTOPTIONAL;
        if (named > 1)
            return DISP_E_NONAMEDARGS;
        if (named == 1 && dp.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
        // For a write n is the number of index parameters plus one, and the last slot is the
        // value. firstPositional is 1 even when the value was not named, so p(2) = x leaves one
        // positional argument, 2, for slot 0.
        f.src[n - 1] = &dp.rgvarg[0];
        f.srcIndex[n - 1] = 0;
        firstPositional = 1;
    } else {
        for (UINT j = 0; j < named; ++j) {
            DISPID idx = dp.rgdispidNamedArgs[j];
            if (idx < 0 || size_t(idx) >= n || f.src[size_t(idx)])
                return failArg(argErr, j, DISP_E_PARAMNOTFOUND);
            f.src[size_t(idx)] = &dp.rgvarg[j];
            f.srcIndex[size_t(idx)] = j;
        }
    }
    const UINT positional = dp.cArgs - firstPositional;
    const size_t positionalSlots = put ? n - 1 : n;
    // Too many arguments fail here, which also keeps the loop below inside src. Too few pass;
    // convertArguments decides whether the empty slots are optional.
    if (positional > positionalSlots)
        return DISP_E_BADPARAMCOUNT;
    for (UINT i = 0; i < positional; ++i) {
        UINT at = dp.cArgs - 1 - i;
        if (f.src[i])
            return failArg(argErr, at, DISP_E_PARAMNOTFOUND); // named and positional for one parameter
        f.src[i] = &dp.rgvarg[at];
        f.srcIndex[i] = at;
    }
    return S_OK;
}

// Convert: each bound argument to its declared type; a missing one stays missing where the
// parameter is optional. A by-reference VARIANT parameter gets a reference to the caller's
// variable, or to a copy that is written back after the call.
HRESULT convertArguments(ArgumentFrame& f, const DispMember& m, UINT* argErr)
{
    const size_t n = f.size();
    const size_t nIndex = m.params.size();
    // Trailing index parameters declared optional may be left out, by a writer too (p.Value3 = x);
    // a writer's value never may.
    const size_t firstOptional = nIndex - std::min(nIndex, size_t(m.optionalCount));
    // With three index parameters and optionalCount 1, firstOptional is 3 - 1 = 2: slots 0 and 1
    // must be filled, slot 2 may be missing. Slot nIndex exists only in a write and holds the
    // value, converted to putVt.
    for (size_t k = 0; k < n; ++k) {
        VARIANT* s = f.src[k];
        const VARTYPE vt = k < nIndex ? m.params[k].vt : m.putVt;
        if (s && (s->vt & VT_BYREF) && !s->byref) // a reference to nothing
            return failArg(argErr, f.srcIndex[k], E_INVALIDARG);
        if (isMissing(s)) {
            if (k < firstOptional || k >= nIndex)
                return failArg(argErr, s ? f.srcIndex[k] : 0, DISP_E_PARAMNOTOPTIONAL);
            f.temps[k] = COleVariant::Missing();
            if (vt == (VT_VARIANT | VT_BYREF)) {
                f.refs[k] = DispRef(&f.temps[k]);
                f.call.args[k] = &f.refs[k];
            } else {
                f.call.args[k] = &f.temps[k];
            }
            continue;
        }
        HRESULT hr = S_OK;
        if (vt == (VT_VARIANT | VT_BYREF)) {
            VARIANT* target = nullptr;
            // A VARIANT reference goes straight through, so the handler writes to the caller's
            // variable at once. Other arguments are copied by value, and only a typed reference is
            // remembered for write-back; an assignment to a plain value is lost with the frame.
            if (s->vt == (VT_BYREF | VT_VARIANT)) {
                target = s->pvarVal;
            } else {
                hr = VariantCopyInd(&f.temps[k], s);
                target = &f.temps[k];
                if (s->vt & VT_BYREF)
                    f.writeBacks[k] = s;
            }
            f.refs[k] = DispRef(target);
            f.call.args[k] = &f.refs[k];
        } else if (vt == VT_VARIANT) {
            // The global VoidValue (type 24, a request to ask the user) carries no data, and the
            // copy functions refuse the type: it is passed on as it is.
            const VARIANT* plain = s->vt == (VT_BYREF | VT_VARIANT) && s->pvarVal ? s->pvarVal : s;
            if (plain->vt == VT_VOID)
                f.temps[k].vt = VT_VOID;
            else
                hr = VariantCopyInd(&f.temps[k], s);
            f.call.args[k] = &f.temps[k];
        } else {
            // VariantCopyInd first follows a reference and yields a plain value, then
            // VariantChangeType brings it to the declared type. A VT_BYREF | VT_I2 argument for a
            // VT_I4 parameter becomes a VT_I2 and then a VT_I4.
            COleVariant plain;
            hr = VariantCopyInd(&plain, s);
            if (SUCCEEDED(hr))
                hr = VariantChangeType(&f.temps[k], &plain, 0, vt);
            f.call.args[k] = &f.temps[k];
        }
        if (FAILED(hr))
            return failArg(argErr, f.srcIndex[k], hr);
    }
    return S_OK;
}

// Call: the member's handler; what it throws becomes the caller's exception information.
HRESULT callMember(const DispHandler& handler, CAutomationObject* object, DispCall& call, EXCEPINFO* ei)
{
    // Failures leave an IDispatch call as status codes, so the exceptions caught here are turned
    // into one. bad_alloc derives from std::exception and has to be caught before it.
    try {
        handler(object, call);
    } catch (const COleDispatchException& e) {
        return raise(e, ei);
    } catch (const COleException& e) {
        return raise(COleDispatchException::fromScode(e.m_sc, QString()), ei);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        return raise(COleDispatchException::fromScode(E_FAIL, QString::fromUtf8(e.what())), ei);
    }
    return S_OK;
}

// Write back: the values the member left in the copies of typed by-reference arguments.
HRESULT writeBackArguments(ArgumentFrame& f, UINT* argErr)
{
    for (size_t k = 0; k < f.size(); ++k) {
        if (!f.writeBacks[k])
            continue;
        HRESULT hr = writeBack(f.writeBacks[k], f.temps[k]);
        if (FAILED(hr))
            return failArg(argErr, f.srcIndex[k], hr);
    }
    return S_OK;
}

} // namespace

// Checks the form of the call, finds the member, forwards to a default member where that applies,
// then binds, converts, calls, writes back and returns the result. The handler runs only after
// binding and conversion have succeeded, so a wrong argument is refused before the member does
// anything. result, ei and argErr may be null.
HRESULT DispatchMap::Invoke(CAutomationObject* object, DISPID dispid, REFIID riid, WORD flags, DISPPARAMS* dp,
                            VARIANT* result, EXCEPINFO* ei, UINT* argErr) const
{
    if (!IsEqualGUID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!dp)
        dp = &none;
    if ((dp->cArgs && !dp->rgvarg) || dp->cNamedArgs > dp->cArgs || (dp->cNamedArgs && !dp->rgdispidNamedArgs))
        return E_INVALIDARG;
    if (result)
        VariantInit(result);

    const DispMember* m = find(dispid);
    if (!m)
        return DISP_E_MEMBERNOTFOUND;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (!put && !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
        return DISP_E_MEMBERNOTFOUND;
    if (put && m->kind != DispMember::Property)
        return DISP_E_MEMBERNOTFOUND;

    // obj.Items(2) where Items takes no parameters and gives an object: the arguments go to that
    // object's default member (reading or writing it), as scripts expect of a collection reached
    // through a property. A method is never called for this: its arguments are its own, and
    // running it (an Add that makes an element, say) to reach another member would be a side
    // effect the caller did not ask for.
    const UINT valueArgs = put ? 1 : 0;
    // valueArgs leaves out the value of a write: obj.Items(2) = x has 2 arguments, more than 1,
    // and is forwarded, while obj.Items = x has just 1 and is an ordinary write to Items.
    if (m->kind == DispMember::Property && m->params.empty() && m->get && m->resultVt == VT_DISPATCH
        && dp->cArgs > valueArgs) {
        DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
        COleVariant inner;
        // Called without arguments, so the test above fails in the inner call and the recursion
        // ends after one level.
        HRESULT hr = Invoke(object, dispid, riid, DISPATCH_PROPERTYGET, &noArgs, &inner, ei, argErr);
        if (FAILED(hr))
            return hr;
        if (inner.vt != VT_DISPATCH || !inner.pdispVal)
            return DISP_E_BADPARAMCOUNT;
        // flags and dp go on unchanged, so named arguments and the value of a write keep their
        // meaning. inner holds the object's reference until the call returns.
        return inner.pdispVal->Invoke(DISPID_VALUE, riid, LOCALE_USER_DEFAULT, flags, dp, result, ei, argErr);
    }

    // Methods keep their handler in get, so that slot serves calls and property reads alike.
    const DispHandler& handler = put ? m->put : m->get;
    if (put && !handler) {
        return raise(COleDispatchException::fromScode(CTL_E_SETNOTSUPPORTED, QStringLiteral("Property is read-only")),
                     ei);
    }
    if (!handler)
        return DISP_E_MEMBERNOTFOUND;

    ArgumentFrame frame(put ? m->params.size() + 1 : m->params.size());
    HRESULT hr = bindArguments(frame, *dp, put, argErr);
    if (SUCCEEDED(hr))
        hr = convertArguments(frame, *m, argErr);
    if (FAILED(hr))
        return hr;
    // Gives the handler a place for its result even when the caller wants none; the destructor
    // then frees it.
    COleVariant scratch;
    frame.call.result = &scratch;
    hr = callMember(handler, object, frame.call, ei);
    if (SUCCEEDED(hr))
        hr = writeBackArguments(frame, argErr);
    if (FAILED(hr))
        return hr;
    // Handed over last, after the write-back, so a failed write-back returns no value. Detach
    // passes ownership to the caller.
    if (result)
        *result = scratch.Detach();
    return S_OK;
}

// ---- type information ----

namespace {

// Looks for a type by name without case, first in the library being built, then in the standard
// OLE library. A type of the new library therefore has to be added before a member that mentions
// it. A null lib skips the first search, and out is left alone when nothing matches.
HRESULT findUserType(ICreateTypeLib2* lib, const QString& name, ComPtr<ITypeInfo>& out)
{
    ComPtr<ITypeLib> read;
    if (lib && SUCCEEDED(lib->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(read.put())))) {
        for (UINT i = 0; i < read->GetTypeInfoCount(); ++i) {
            ComPtr<ITypeInfo> ti;
            if (SUCCEEDED(read->GetTypeInfo(i, &ti)) && TypeInfoName(ti).compare(name, Qt::CaseInsensitive) == 0) {
                out = ti;
                return S_OK;
            }
        }
    }
    ITypeLib* std = StdOleTypeLib();
    for (UINT i = 0; std && i < std->GetTypeInfoCount(); ++i) {
        ComPtr<ITypeInfo> ti;
        if (SUCCEEDED(std->GetTypeInfo(i, &ti)) && TypeInfoName(ti).compare(name, Qt::CaseInsensitive) == 0) {
            out = ti;
            return S_OK;
        }
    }
    return TYPE_E_UNDEFINEDTYPE;
}

// Builds TYPEDESC chains whose nodes live as long as the builder.
class TypeDescMaker {
public:
    TypeDescMaker(ICreateTypeLib2* lib, ICreateTypeInfo* cti) : m_lib(lib), m_cti(cti) {}

    // VT_I2 | VT_BYREF becomes VT_PTR to VT_I2. A user type takes the place of the base type: an
    // enum gives VT_USERDEFINED, an interface gives VT_PTR to VT_USERDEFINED, and an interface by
    // reference gives a pointer to that pointer. VT_EMPTY, used for a member without a result, is
    // described as VT_VOID.
    HRESULT make(VARTYPE vt, const QString& userType, TYPEDESC& out)
    {
        if (vt == VT_EMPTY) {
            out.vt = VT_VOID;
            out.lptdesc = nullptr;
            return S_OK;
        }
        if (vt & VT_BYREF) {
            m_nodes.emplace_back();
            TYPEDESC& inner = m_nodes.back();
            HRESULT hr = make(VARTYPE(vt & ~VT_BYREF), userType, inner);
            out.vt = VT_PTR;
            out.lptdesc = &inner;
            return hr;
        }
        if (!userType.isEmpty()) {
            ComPtr<ITypeInfo> ti;
            HRESULT hr = findUserType(m_lib, userType, ti);
            if (FAILED(hr))
                return hr;
            HREFTYPE href = 0;
            hr = m_cti->AddRefTypeInfo(ti, &href);
            if (FAILED(hr))
                return hr;
            TYPEATTR* attr = nullptr;
            hr = ti->GetTypeAttr(&attr);
            if (FAILED(hr))
                return hr;
            bool isInterface = attr->typekind == TKIND_DISPATCH || attr->typekind == TKIND_INTERFACE
                               || attr->typekind == TKIND_COCLASS;
            ti->ReleaseTypeAttr(attr);
            if (isInterface) {
                m_nodes.emplace_back();
                TYPEDESC& inner = m_nodes.back();
                inner.vt = VT_USERDEFINED;
                inner.hreftype = href;
                out.vt = VT_PTR;
                out.lptdesc = &inner;
            } else {
                out.vt = VT_USERDEFINED;
                out.hreftype = href;
            }
            return S_OK;
        }
        out.vt = vt;
        out.lptdesc = nullptr;
        return S_OK;
    }

private:
    ICreateTypeLib2* m_lib;
    ICreateTypeInfo* m_cti;
    // A deque, because emplace_back leaves the addresses of existing elements valid; the lptdesc
    // pointers and the inner reference held across the recursion in make depend on that.
    std::deque<TYPEDESC> m_nodes;
};

// Adds one function entry; a readable and writable property takes two, with the same DISPID and
// name but different kinds. AddFuncDesc has to come first, since it creates the entry at index to
// which names, documentation and help context are then attached.
HRESULT addFunc(ICreateTypeInfo* cti, TypeDescMaker& types, UINT index, const DispMember& m, INVOKEKIND kind,
                const std::vector<DispParam>& params, VARTYPE retVt, const QString& retUser, int optional)
{
    std::vector<ELEMDESC> elems(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        elems[i] = ELEMDESC{};
        HRESULT hr = types.make(params[i].vt, params[i].userType, elems[i].tdesc);
        if (FAILED(hr))
            return hr;
        // With three parameters and optional 1, 3 - 1 = 2, so only i = 2 gets the optional flag.
        bool opt = int(i) >= int(params.size()) - optional;
        elems[i].paramdesc.wParamFlags = USHORT(PARAMFLAG_FIN | (opt ? PARAMFLAG_FOPT : 0));
        if (params[i].vt & VT_BYREF)
            elems[i].paramdesc.wParamFlags |= PARAMFLAG_FOUT;
    }
    FUNCDESC fd{};
    fd.memid = m.dispid;
    fd.funckind = FUNC_DISPATCH;
    fd.invkind = kind;
    fd.callconv = CC_STDCALL;
    fd.cParams = SHORT(params.size());
    fd.cParamsOpt = SHORT(optional);
    fd.cScodes = -1;
    fd.lprgelemdescParam = elems.empty() ? nullptr : elems.data();
    fd.wFuncFlags = m.funcFlags;
    HRESULT hr = types.make(retVt, retUser, fd.elemdescFunc.tdesc);
    if (FAILED(hr))
        return hr;
    hr = cti->AddFuncDesc(index, &fd);
    if (FAILED(hr))
        return hr;
    std::vector<QString> names{m.name};
    // A writer's value parameter stays unnamed.
    size_t named = kind == INVOKE_FUNC || kind == INVOKE_PROPERTYGET ? params.size() : params.size() - 1;
    // names starts with the member itself, so n parameters give n + 1 names, or n for a writer,
    // whose last parameter is the value.
    for (size_t i = 0; i < named; ++i)
        names.push_back(params[i].name);
    std::vector<BSTR> raw;
    for (const QString& s : names)
        raw.push_back(QStringToBstr(s));
    hr = cti->SetFuncAndParamNames(index, raw.data(), UINT(raw.size()));
    for (BSTR b : raw)
        SysFreeString(b);
    if (FAILED(hr))
        return hr;
    if (!m.doc.isEmpty()) {
        BSTR d = QStringToBstr(m.doc);
        cti->SetFuncDocString(index, d);
        SysFreeString(d);
    }
    return cti->SetFuncHelpContext(index, m.helpContext);
}

// Starts a type description in a library being built: name, GUID, version 1.0 unless told,
// flags and documentation.
HRESULT startTypeInfo(ICreateTypeLib2* lib, const QString& name, TYPEKIND kind, REFGUID guid, WORD typeFlags,
                      const QString& doc, ComPtr<ICreateTypeInfo>& cti)
{
    if (!lib)
        return E_INVALIDARG;
    BSTR n = QStringToBstr(name);
    HRESULT hr = lib->CreateTypeInfo(n, kind, &cti);
    SysFreeString(n);
    if (FAILED(hr))
        return hr;
    cti->SetGuid(guid);
    cti->SetVersion(1, 0);
    cti->SetTypeFlags(typeFlags);
    if (!doc.isEmpty()) {
        BSTR d = QStringToBstr(doc);
        cti->SetDocString(d);
        SysFreeString(d);
    }
    return S_OK;
}

// Describes a property as a variable instead of a get and put function pair. Without a put handler
// it is marked read-only, matching the refusal Invoke gives to a write.
HRESULT addVar(ICreateTypeInfo* cti, TypeDescMaker& types, UINT index, const DispMember& m)
{
    VARDESC vd{};
    vd.memid = m.dispid;
    vd.varkind = VAR_DISPATCH;
    vd.wVarFlags = WORD(m.varFlags | (m.put ? 0 : VARFLAG_FREADONLY));
    HRESULT hr = types.make(m.resultVt, m.resultUserType, vd.elemdescVar.tdesc);
    if (FAILED(hr) || FAILED(hr = cti->AddVarDesc(index, &vd)))
        return hr;
    BSTR name = QStringToBstr(m.name);
    hr = cti->SetVarName(index, name);
    SysFreeString(name);
    if (FAILED(hr))
        return hr;
    if (!m.doc.isEmpty()) {
        BSTR d = QStringToBstr(m.doc);
        cti->SetVarDocString(index, d);
        SysFreeString(d);
    }
    return cti->SetVarHelpContext(index, m.helpContext);
}

} // namespace

HRESULT DispatchMap::AddToTypeLib(ICreateTypeLib2* lib, ITypeInfo** pp, WORD major, WORD minor) const
{
    if (pp)
        *pp = nullptr;
    ComPtr<ICreateTypeInfo> cti;
    HRESULT hr = startTypeInfo(lib, m_name, TKIND_DISPATCH, m_iid, TYPEFLAG_FDISPATCHABLE, m_doc, cti);
    if (FAILED(hr))
        return hr;
    cti->SetVersion(major, minor);
    cti->SetHelpContext(m_help);

    ComPtr<ITypeInfo> idispatch;
    hr = findUserType(lib, QStringLiteral("IDispatch"), idispatch);
    if (FAILED(hr))
        return hr;
    HREFTYPE href = 0;
    if (FAILED(hr = cti->AddRefTypeInfo(idispatch, &href)) || FAILED(hr = cti->AddImplType(0, href)))
        return hr;

    TypeDescMaker types(lib, cti);
    // Functions and variables are numbered separately in a type description, so each kind has its
    // own counter from 0.
    UINT index = 0;
    UINT varIndex = 0;
    for (const DispMember* m : allMembers()) {
        const VARTYPE ret = m->resultVt;
        if (m->variable) {
            hr = addVar(cti, types, varIndex++, *m);
        } else if (m->kind == DispMember::Method) {
            hr = addFunc(cti, types, index++, *m, INVOKE_FUNC, m->params, ret, m->resultUserType, m->optionalCount);
        } else {
            hr = addFunc(cti, types, index++, *m, INVOKE_PROPERTYGET, m->params, ret, m->resultUserType,
                         m->optionalCount);
            if (SUCCEEDED(hr) && m->put) {
                std::vector<DispParam> params = m->params;
                // The value is a writer's last parameter, after the index parameters, the same
                // place bindArguments gives it. The kind depends on putVt: objects are described
                // as set by reference, other types by value.
                params.push_back(DispParam{QStringLiteral("Value"), m->putVt, m->resultUserType});
                const bool object = m->putVt == VT_DISPATCH || m->putVt == VT_UNKNOWN;
                hr = addFunc(cti, types, index++, *m, object ? INVOKE_PROPERTYPUTREF : INVOKE_PROPERTYPUT, params,
                             VT_EMPTY, QString(), 0);
            }
        }
        if (FAILED(hr))
            return hr;
    }
    if (FAILED(hr = cti->LayOut()))
        return hr;
    if (pp)
        return cti->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(pp));
    return S_OK;
}

HRESULT DispatchMap::GetTypeInfo(ITypeInfo** pp) const
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    // Concurrent first callers wait for one build. A failure status is kept as well: later calls
    // return m_tiResult without another try.
    std::call_once(m_tiOnce, [this] {
        ComPtr<ICreateTypeLib2> lib;
        m_tiResult = CreateTypeLib2(SYS_WIN32, nullptr, &lib);
        if (FAILED(m_tiResult))
            return;
        lib->SetGuid(m_iid);
        BSTR name = QStringToBstr(m_name + QStringLiteral("Lib"));
        lib->SetName(name);
        SysFreeString(name);
        lib->SetVersion(1, 0);
        m_tiResult = AddToTypeLib(lib, &m_typeInfo);
    });
    if (FAILED(m_tiResult))
        return m_tiResult;
    return m_typeInfo.copyTo(pp);
}

HRESULT AddCoClassToTypeLib(ICreateTypeLib2* lib, const QString& name, REFCLSID clsid, ITypeInfo* defaultIface,
                            ITypeInfo* sourceIface, const QString& doc, WORD typeFlags, ITypeInfo** pp)
{
    if (pp)
        *pp = nullptr;
    ComPtr<ICreateTypeInfo> cti;
    HRESULT hr = startTypeInfo(lib, name, TKIND_COCLASS, clsid, typeFlags, doc, cti);
    if (FAILED(hr))
        return hr;
    UINT index = 0;
    // The source flag marks the interface as one the class calls on its sinks, not one it answers
    // itself.
    const std::pair<ITypeInfo*, INT> impls[] = {{defaultIface, IMPLTYPEFLAG_FDEFAULT},
                                                {sourceIface, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
    for (auto [ti, flags] : impls) {
        // A missing interface does not use up an index: with only sourceIface given, it becomes
        // entry 0.
        if (!ti)
            continue;
        HREFTYPE href = 0;
        if (FAILED(hr = cti->AddRefTypeInfo(ti, &href)) || FAILED(hr = cti->AddImplType(index, href))
            || FAILED(hr = cti->SetImplTypeFlags(index, flags)))
            return hr;
        ++index;
    }
    if (FAILED(hr = cti->LayOut()))
        return hr;
    if (pp)
        return cti->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(pp));
    return S_OK;
}

HRESULT AddAliasToTypeLib(ICreateTypeLib2* lib, const QString& name, REFGUID guid, VARTYPE vt, ITypeInfo** pp)
{
    if (pp)
        *pp = nullptr;
    ComPtr<ICreateTypeInfo> cti;
    HRESULT hr = startTypeInfo(lib, name, TKIND_ALIAS, guid, 0, QString(), cti);
    if (FAILED(hr))
        return hr;
    // Only vt is filled in, without a pointed-to or user-defined type, so the alias has to stand
    // for a simple type.
    TYPEDESC td{};
    td.vt = vt;
    if (FAILED(hr = cti->SetTypeDescAlias(&td)) || FAILED(hr = cti->LayOut()))
        return hr;
    if (pp)
        return cti->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(pp));
    return S_OK;
}

HRESULT AddEnumToTypeLib(ICreateTypeLib2* lib, const QString& name, const QString& doc,
                         const std::vector<std::pair<QString, LONG>>& values, ITypeInfo** pp)
{
    if (pp)
        *pp = nullptr;
    ComPtr<ICreateTypeInfo> cti;
    HRESULT hr = startTypeInfo(lib, name, TKIND_ENUM, GUID_NULL, 0, doc, cti);
    if (FAILED(hr))
        return hr;
    UINT index = 0;
    for (const auto& [valueName, value] : values) {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = value;
        VARDESC vd{};
        // The first value gets 0x40000000, the second 0x40000001, and so on; the id comes from the
        // position, not from the constant.
        vd.memid = MEMBERID(0x40000000 + index);
        vd.varkind = VAR_CONST;
        vd.lpvarValue = &v;
        vd.elemdescVar.tdesc.vt = VT_I4;
        if (FAILED(hr = cti->AddVarDesc(index, &vd)))
            return hr;
        BSTR vn = QStringToBstr(valueName);
        hr = cti->SetVarName(index, vn);
        SysFreeString(vn);
        if (FAILED(hr))
            return hr;
        ++index;
    }
    if (FAILED(hr = cti->LayOut()))
        return hr;
    if (pp)
        return cti->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(pp));
    return S_OK;
}
