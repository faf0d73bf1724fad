#pragma once
// The members of the work area's script object (IWorkarea) that the areas above the shell carry
// out. Each area adds the members it owns when it registers in the context, by name and fixed
// DISPID, with functions that need no work area (lambdas without captures):
//
//     extWorkAreaMembers()
//         .readOnly(u"Curs", 6, [] { return CCurrencyHash::CreateCollection(); })
//         .readOnly(u"Cur", 53, [](LONG id) -> IDispatch* { ... }, {u"ID"});
//
// The parameter and result types come from the functions' signatures, as for the shell's own
// members (dispatchmap.h), and so do the type information and the argument conversions; a
// property's reader may not be void. The
// work area's table is the shell's members and the areas', in DISPID order, made at the first
// call in the context after a registration; a member of an area that is not registered is not
// there.

#include "platform/com/comptr.h"
#include "platform/com/dispatchmap.h"
#include "platform/core/olevariant.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class CWorkArea;

// Adds an area's members to the work area's table: the shell's DispatchMapBuilder for functions
// without an object.
class CWorkAreaMembers {
public:
    explicit CWorkAreaMembers(DispatchMap& map) : m_map(map) {}

    // A method. Parameter names in order; missing names are made up ("Param1"...).
    template <class F>
    CWorkAreaMembers& method(const char16_t* name, DISPID id, F fn, std::initializer_list<const char16_t*> names = {})
    {
        return add(name, id, +fn, names, DispMember::Method);
    }
    // A read-only property (writing it raises the "set not supported" error).
    template <class F>
    CWorkAreaMembers& readOnly(const char16_t* name, DISPID id, F get, std::initializer_list<const char16_t*> names = {})
    {
        return add(name, id, +get, names, DispMember::Property);
    }
    // A read-write property: the writer takes the reader's parameters, then the value.
    template <class G, class S>
    CWorkAreaMembers& property(const char16_t* name, DISPID id, G get, S set,
                               std::initializer_list<const char16_t*> names = {})
    {
        readOnly(name, id, get, names);
        return writer(+set);
    }
    // The last member's trailing parameters (VARIANTs) that may be left out.
    CWorkAreaMembers& optional(int count);

private:
    template <class R, class... A, size_t... I>
    static void call(R (*fn)(A...), DispCall& c, std::index_sequence<I...>)
    {
        using namespace dispatch_detail;
        if constexpr (std::is_void_v<R>)
            fn(ArgOf<A>::get(c.arg(I))...);
        else
            RetOf<R>::set(c.result, fn(ArgOf<A>::get(c.arg(I))...));
    }
    template <class R, class... A>
    CWorkAreaMembers& add(const char16_t* name, DISPID id, R (*fn)(A...), std::initializer_list<const char16_t*> names,
                          DispMember::Kind kind)
    {
        DispMember m;
        m.name = QString::fromUtf16(name);
        m.dispid = id;
        m.kind = kind;
        m.resultVt = dispatch_detail::RetOf<R>::vt;
        m.params = dispatch_detail::params<A...>(names);
        m.get = [fn](CAutomationObject*, DispCall& c) { call(fn, c, std::index_sequence_for<A...>{}); };
        if (kind == DispMember::Property && m.resultVt == VT_EMPTY)
            throw std::logic_error("a property has a value");
        m_last = &m_map.add(std::move(m));
        return *this;
    }
    template <class... B>
    CWorkAreaMembers& writer(void (*set)(B...))
    {
        static_assert(sizeof...(B) >= 1, "the writer takes the value");
        if (m_last->params.size() + 1 != sizeof...(B))
            throw std::logic_error("the writer takes the reader's parameters and the value");
        m_last->put = [set](CAutomationObject*, DispCall& c) { call(set, c, std::index_sequence_for<B...>{}); };
        using Last = std::tuple_element_t<sizeof...(B) - 1, std::tuple<B...>>;
        m_last->putVt = dispatch_detail::ArgOf<Last>::vt;
        return *this;
    }

    DispatchMap& m_map;
    DispMember* m_last = nullptr;
};

// The builder that adds an area's members to the work area's table in the current context.
CWorkAreaMembers extWorkAreaMembers();

// The work area's whole table in the current context: `own` (the shell's members) with the
// areas' members, in DISPID order, described by `documentation`.
const DispatchMap& WorkAreaTable(const DispatchMap& own, const QString& documentation);
// The context's type library of the work area; empty until it is made (again after a member
// was added).
ComPtr<ITypeLib>& WorkAreaTypeLib();

// Adds a part to the program's type library, made after the work area's and the application's
// classes: an area above the shell describes its objects and constants there for the object
// browser. The library is made again at its next use.
void extAddTypeLibPart(std::function<void(ICreateTypeLib2*)> part);
// The parts added in the current context, in the order of their registration.
const std::vector<std::function<void(ICreateTypeLib2*)>>& TypeLibParts();

// Calls an area's member by name as a script reads it (a put when `put`, the value last), for
// the tests of an area that make no work area; a dispatch exception as a COleDispatchException.
COleVariant CallWorkAreaMember(const QString& name, const std::vector<COleVariant>& args = {}, bool put = false);

// The GUID that a script hands a work-area member: the "{guid {...}}" text that the objects' GUID
// properties give, or the plain braced one; error 10000 for any other.
::GUID WorkAreaGuidArgument(const QString& text);
