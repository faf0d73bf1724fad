/*
 * Gathers the members that the areas register and merges them with the work area's own into one
 * table ordered by DISPID. The merged table and the type library are built on demand and kept in
 * one shared state; a new member registration discards both, so the next use rebuilds them. Area
 * members can also be called by name from C++, through the same Invoke that serves scripts.
 */
#include "program/shell/workareamembers.h"

#include "base/foundation/utilities.h"
#include "platform/com/errorinfo.h"
#include "platform/core/context.h"
#include "program/shell/automationerrors.h"
#include "program/shell/workarea.h"

#include <algorithm>
#include <memory>

namespace {

struct WorkAreaTables {
    // The areas' members, as they registered.
    DispatchMap areas{QStringLiteral("IWorkarea"), IID_IWorkarea};
    // The whole table, made at first use after the last registration.
    std::unique_ptr<DispatchMap> whole;
    // Tables that a later registration replaced: objects may still hold their members.
    std::vector<std::unique_ptr<DispatchMap>> replaced;
    ComPtr<ITypeLib> typeLib;
    std::vector<std::function<void(ICreateTypeLib2*)>> parts;
};

WorkAreaTables& tables()
{
    return zemState<WorkAreaTables>();
}

} // namespace

// Applies to the member added last, so it must directly follow that member in the chain.
CWorkAreaMembers& CWorkAreaMembers::optional(int count)
{
    m_last->setOptional(count);
    return *this;
}

CWorkAreaMembers extWorkAreaMembers()
{
    WorkAreaTables& t = tables();
    // The move leaves whole null, which makes WorkAreaTable build anew, while references it handed
    // out earlier stay valid.
    if (t.whole)
        t.replaced.push_back(std::move(t.whole));
    t.typeLib = nullptr;
    return CWorkAreaMembers(t.areas);
}

// The arguments count only when the table is built; later calls return the stored one whatever
// they pass.
const DispatchMap& WorkAreaTable(const DispatchMap& own, const QString& documentation)
{
    WorkAreaTables& t = tables();
    if (!t.whole) {
        std::vector<const DispMember*> members = own.allMembers();
        for (const DispMember* member : t.areas.allMembers())
            members.push_back(member);
        std::stable_sort(members.begin(), members.end(),
                         [](const DispMember* a, const DispMember* b) { return a->dispid < b->dispid; });
        auto whole = std::make_unique<DispatchMap>(own.interfaceName(), own.iid());
        whole->setDocumentation(documentation);
        for (const DispMember* member : members)
            whole->add(*member); // a name or DISPID taken twice is refused here
        // Stored only once complete, so an exception while adding leaves no half-filled table
        // behind.
        t.whole = std::move(whole);
    }
    return *t.whole;
}

ComPtr<ITypeLib>& WorkAreaTypeLib()
{
    return tables().typeLib;
}

void extAddTypeLibPart(std::function<void(ICreateTypeLib2*)> part)
{
    WorkAreaTables& t = tables();
    t.parts.push_back(std::move(part));
    t.typeLib = nullptr;
}

const std::vector<std::function<void(ICreateTypeLib2*)>>& TypeLibParts()
{
    return tables().parts;
}

COleVariant CallWorkAreaMember(const QString& name, const std::vector<COleVariant>& args, bool put)
{
    const DispatchMap& areas = tables().areas;
    const DispMember* member = areas.findByName(name);
    if (!member)
        throw std::logic_error("no work area member " + name.toStdString());
    // DISPPARAMS takes arguments last first: (a, b) goes as (b, a). For a put, the new value must
    // therefore come last in args, so that it lands in entry 0, the one the named DISPID
    // describes.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(*it); // borrowed: the caller's values outlive the call
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), put ? &named : nullptr, UINT(reversed.size()), put ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argErr = 0;
    const WORD flags = put ? WORD(DISPATCH_PROPERTYPUT) : WORD(DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    const HRESULT hr = areas.Invoke(nullptr, member->dispid, IID_NULL, flags, &params, &result, &info, &argErr);
    COleVariant value;
    // Taken over before the checks below, so the result is released even when they throw.
    value.Attach(result);
    if (hr == DISP_E_EXCEPTION) {
        const QString text = BstrToQString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        throw COleDispatchException(info.wCode, text);
    }
    if (FAILED(hr))
        throw std::runtime_error("work area member " + name.toStdString() + " failed");
    return value;
}

::GUID WorkAreaGuidArgument(const QString& text)
{
    ::GUID guid = String2Guid(text.trimmed());
    // The second attempt also accepts a registered ProgID. An all-zero GUID counts as unreadable
    // and is refused.
    if (guid == GUID_NULL)
        CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.trimmed().utf16()), &guid);
    if (guid == GUID_NULL)
        ThrowAutomationError(AUTO_E_BADARG);
    return guid;
}
