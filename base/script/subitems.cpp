// The sub-items of a script document as the engine sees them: a generated class for the
// top-level item whose source properties are the sub-items, and a dispatch that answers them.
#include "base/script/scriptdocument.h"
#include "base/foundation/utilities.h"
#include "platform/com/typeinfo.h"
#include "platform/core/lcid.h"

namespace subitems {

// Sub-item n has the id base + n, so number 3 is 0x80010003. Type info, name lookup and Invoke
// must agree on this.
constexpr DISPID kSubItemBase = static_cast<DISPID>(0x80010000);

// The pointer leads into the string's own buffer and is good only while that string lives
// unchanged. A temporary passed in lasts until the end of the calling statement.
LPCOLESTR ole(const QString& s)
{
    return reinterpret_cast<LPCOLESTR>(s.utf16());
}

bool isSubItemId(DISPID id)
{
    // DISPID is signed, hence the cast before the shift. 0x80010003 gives 0x8001 and matches; an
    // ordinary id such as 5 gives 0. An index above 0xFFFF would leave this range.
    return (static_cast<quint32>(id) >> 16) == 0x8001u;
}

} // namespace subitems

// S_FALSE says the page has no item of its own; BuildTypeInfo then goes on to the items inside the
// page.
HRESULT CScriptDocument::GetPageItemAttr(int, ITypeInfo**, QString&, LONG)
{
    return S_FALSE;
}

// BuildTypeInfo takes this as a failure and gives up, so a document whose pages have item
// positions needs another answer.
HRESULT CScriptDocument::GetNextItemAttr(int, void*&, ITypeInfo**, QString&, LONG)
{
    return E_FAIL;
}

HRESULT CScriptDocument::GetNextItemDispID(int, void*&, LONG&)
{
    return E_FAIL;
}

// With this answer GetIDsOfNames passes names on to the document's own dispatch.
BOOL CScriptDocument::FindItemDispID(const QString&, LONG&)
{
    return FALSE;
}

// Makes a dispatch interface with one property getter per sub-item and a class whose default
// interface it is. The result is kept, and m_typeLib serves as the sign that it exists, so later
// calls return at once.
HRESULT CScriptDocument::BuildTypeInfo()
{
    if (m_typeLib)
        return S_OK;
    GUID libGuid{}, classGuid{};
    CoCreateGuid(&libGuid);
    CoCreateGuid(&classGuid);
    ComPtr<ICreateTypeLib2> lib;
    HRESULT hr = CreateTypeLib2(SYS_WIN32, nullptr, &lib);
    if (FAILED(hr))
        return hr;
    lib->SetGuid(libGuid);
    lib->SetVersion(1, 0);
    lib->SetLcid(0x800);
    ComPtr<ITypeInfo> dispatchInfo;
    hr = StdOleTypeLib()->GetTypeInfoOfGuid(IID_IDispatch, dispatchInfo.put());
    ComPtr<ICreateTypeInfo> sub;
    if (SUCCEEDED(hr))
        hr = lib->CreateTypeInfo(subitems::ole(QStringLiteral("SubLib")), TKIND_DISPATCH, sub.put());
    HREFTYPE ref = 0;
    if (SUCCEEDED(hr)) {
        // This GUID is the one GetInfoOfIndex reports as primary for index 0, so the two must stay
        // the same. The library and the class get new GUIDs at each build.
        sub->SetGuid(m_subItemGuid);
        sub->SetVersion(1, 0);
        hr = sub->AddRefTypeInfo(dispatchInfo.get(), &ref);
    }
    if (SUCCEEDED(hr))
        hr = sub->AddImplType(0, ref);

    // Serves both as the function's position and as the low part of its id. Items without type
    // info take no number, so the numbering has no gaps.
    LONG index = 0;
    auto addItem = [&](ITypeInfo* itemInfo, const QString& name) {
        HREFTYPE itemRef = 0;
        HRESULT r = sub->AddRefTypeInfo(itemInfo, &itemRef);
        // The lambda takes over the caller's reference and gives it back on success and failure
        // alike; callers must not release it again.
        itemInfo->Release();
        if (FAILED(r))
            return r;
        TYPEDESC pointee{};
        pointee.vt = VT_USERDEFINED;
        pointee.hreftype = itemRef;
        FUNCDESC fd{};
        fd.memid = subitems::kSubItemBase + index;
        fd.funckind = FUNC_DISPATCH;
        fd.invkind = INVOKE_PROPERTYGET;
        fd.callconv = CC_STDCALL;
        fd.cScodes = -1;
        fd.elemdescFunc.tdesc.vt = VT_PTR;
        // The property returns a pointer to the item's own type. `pointee` has to live until
        // AddFuncDesc has read the description.
        fd.elemdescFunc.tdesc.lptdesc = &pointee;
        // Marks the returned object as a source of events, which lets the engine connect handlers
        // to the sub-item.
        fd.wFuncFlags = FUNCFLAG_FSOURCE;
        r = sub->AddFuncDesc(static_cast<UINT>(index), &fd);
        OLECHAR* names[] = {const_cast<OLECHAR*>(subitems::ole(name))};
        if (SUCCEEDED(r))
            r = sub->SetFuncAndParamNames(static_cast<UINT>(index), names, 1);
        ++index;
        return r;
    };
    for (int page = 0; SUCCEEDED(hr) && page < GetPageCount(); ++page) {
        ITypeInfo* itemInfo = nullptr;
        QString name;
        HRESULT r = GetPageItemAttr(page, &itemInfo, name, index);
        // S_FALSE, or an answer without type info, skips the item; a failure status ends the whole
        // build.
        if (r == S_OK && itemInfo)
            r = addItem(itemInfo, name);
        if (FAILED(r)) {
            hr = r;
            break;
        }
        // GetNextItemAttr moves `pos` on through its reference, and a null position ends the page.
        for (void* pos = GetStartItemPosition(page); pos && SUCCEEDED(hr);) {
            itemInfo = nullptr;
            name.clear();
            r = GetNextItemAttr(page, pos, &itemInfo, name, index);
            if (r == S_OK && itemInfo)
                r = addItem(itemInfo, name);
            if (FAILED(r))
                hr = r;
        }
    }
    ComPtr<ITypeInfo> subInfo;
    if (SUCCEEDED(hr))
        hr = sub->LayOut();
    if (SUCCEEDED(hr))
        hr = sub.queryInterface(IID_ITypeInfo, subInfo);
    ComPtr<ICreateTypeInfo> cls;
    if (SUCCEEDED(hr))
        hr = lib->CreateTypeInfo(subitems::ole(GetTopLevelName()), TKIND_COCLASS, cls.put());
    if (SUCCEEDED(hr)) {
        cls->SetGuid(classGuid);
        cls->SetVersion(1, 0);
        hr = cls->AddRefTypeInfo(subInfo.get(), &ref);
    }
    if (SUCCEEDED(hr))
        hr = cls->AddImplType(0, ref);
    if (SUCCEEDED(hr))
        hr = cls->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
    if (SUCCEEDED(hr))
        hr = cls->LayOut();
    ComPtr<ITypeInfo> classInfo;
    ComPtr<ITypeLib> typeLib;
    if (SUCCEEDED(hr))
        hr = cls.queryInterface(IID_ITypeInfo, classInfo);
    if (SUCCEEDED(hr))
        hr = lib.queryInterface(IID_ITypeLib, typeLib);
    if (FAILED(hr))
        return hr;
    // The members are set after the last step that can fail. A failed build therefore leaves
    // m_typeLib empty, and the next call starts over.
    m_classTypeInfo = classInfo;
    m_typeLib = typeLib;
    return S_OK;
}

// Removes getters by member id from the type info found under the document's dispatch GUID. The
// library itself is kept; ReleaseTypeInfo is what drops it.
void CScriptDocument::ClearTypeInfo()
{
    if (!m_typeLib)
        return;
    GUID iid = GUID_NULL;
    GetGUID(guidDispatch, iid);
    ComPtr<ITypeInfo> info;
    ComPtr<ICreateTypeInfo2> create;
    if (FAILED(m_typeLib->GetTypeInfoOfGuid(iid, info.put()))
        || FAILED(info.queryInterface(IID_ICreateTypeInfo2, create)))
        return;
    // S_FALSE means there is no item to remove and counts as success, so the walk goes on.
    auto remove = [&](HRESULT answer, LONG index) {
        return answer == S_FALSE ? S_OK
                                 : create->DeleteFuncDescByMemId(subitems::kSubItemBase + index, INVOKE_PROPERTYGET);
    };
    HRESULT hr = S_OK;
    for (int page = 0; SUCCEEDED(hr) && page < GetPageCount(); ++page) {
        LONG index = 0;
        HRESULT answer = GetNextPageDispID(page, index);
        hr = FAILED(answer) ? answer : remove(answer, index);
        for (void* pos = GetStartItemPosition(page); pos && SUCCEEDED(hr);) {
            answer = GetNextItemDispID(page, pos, index);
            hr = FAILED(answer) ? answer : remove(answer, index);
        }
    }
    create->LayOut();
}

QString CScriptDocument::GetGuidString() const
{
    return Guid2String(m_subItemGuid).toUpper();
}

// Both go together: with m_typeLib left behind, BuildTypeInfo would report success while
// GetClassInfo had no class to hand out.
void CScriptDocument::ReleaseTypeInfo()
{
    m_classTypeInfo.reset();
    m_typeLib.reset();
}

HRESULT CScriptDocument::XDispatch2::GetTypeInfoCount(UINT* count)
{
    // False asks for the pointer without an added reference, so nothing is released here.
    return owner()->GetIDispatch(false)->GetTypeInfoCount(count);
}

HRESULT CScriptDocument::XDispatch2::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo)
{
    if (!typeInfo)
        return E_POINTER;
    *typeInfo = nullptr;
    if (index != 0)
        return E_INVALIDARG;
    auto* doc = static_cast<CScriptDocument*>(owner());
    GUID iid = GUID_NULL;
    // This describes the document's own dispatch interface, not the generated one with the
    // sub-items.
    doc->GetGUID(guidDispatch, iid);
    return doc->GetTypeInfoOfGuid(lcid, iid, typeInfo);
}

HRESULT CScriptDocument::XDispatch2::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    auto* doc = static_cast<CScriptDocument*>(owner());
    LONG index = 0;
    // Sub-items are looked up first, so one of them hides a document member of the same name.
    // Index 2 is returned as 0x80010002, and the mask keeps the id in the range isSubItemId
    // accepts.
    if (names && ids && count > 0 && doc->FindItemDispID(OleStrToQString(names[0]), index)) {
        ids[0] = subitems::kSubItemBase + (index & 0xFFFF);
        return S_OK;
    }
    return doc->GetIDispatch(false)->GetIDsOfNames(iid, names, count, lcid, ids);
}

HRESULT CScriptDocument::XDispatch2::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                            VARIANT* result, EXCEPINFO* excep, UINT* argErr)
{
    auto* doc = static_cast<CScriptDocument*>(owner());
    if (!subitems::isSubItemId(id))
        return doc->GetIDispatch(false)->Invoke(id, iid, lcid, flags, params, result, excep, argErr);
    // Script engines often set the method and property-get bits together for a read, so either one
    // will do. Assignments to a sub-item are refused.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) || !result)
        return DISP_E_MEMBERNOTFOUND;
    VariantClear(result);
    // A plain value takes precedence over an object. The mask undoes the base: 0x80010003 asks for
    // item 3.
    if (doc->GetItemValue(id & 0xFFFF, *result))
        return S_OK;
    IDispatch* item = doc->GetItemDispatch(id & 0xFFFF);
    if (!item)
        return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_DISPATCH;
    // The caller releases this pointer with the variant. No reference is added here, so it has to
    // come with the one from GetItemDispatch.
    result->pdispVal = item;
    return S_OK;
}

HRESULT CScriptDocument::XProvideMultipleClassInfo::GetClassInfo(ITypeInfo** typeInfo)
{
    if (!typeInfo)
        return E_POINTER;
    *typeInfo = nullptr;
    auto* doc = static_cast<CScriptDocument*>(owner());
    // The class is built when first asked for. The member keeps its own reference, so the caller
    // gets an added one.
    if (HRESULT hr = doc->BuildTypeInfo(); FAILED(hr))
        return hr;
    *typeInfo = doc->m_classTypeInfo.get();
    (*typeInfo)->AddRef();
    return S_OK;
}

HRESULT CScriptDocument::XProvideMultipleClassInfo::GetGUID(DWORD kind, GUID* guid)
{
    if (!guid)
        return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    static_cast<CScriptDocument*>(owner())->GetGUID(guidEvents, *guid);
    return S_OK;
}

HRESULT CScriptDocument::XProvideMultipleClassInfo::GetMultiTypeInfoCount(ULONG* count)
{
    if (!count)
        return E_INVALIDARG;
    *count = static_cast<CScriptDocument*>(owner())->GetClassInfoCount();
    return S_OK;
}

// Index 0 is the generated class with the sub-items, index 1 the document's own class. Each flag
// is handled by itself, and its out pointers are required only when that flag is set.
HRESULT CScriptDocument::XProvideMultipleClassInfo::GetInfoOfIndex(ULONG index, DWORD flags, ITypeInfo** classInfo,
                                                                   DWORD* typeInfoFlags, ULONG* reservedIds,
                                                                   IID* primary, IID* source)
{
    auto* doc = static_cast<CScriptDocument*>(owner());
    // An index above 1 still runs through the flags, so the wanted outputs are cleared before
    // E_FAIL is returned.
    HRESULT result = index > 1 ? E_FAIL : S_OK;
    ComPtr<ITypeInfo> info;
    if (flags & MULTICLASSINFO_GETTYPEINFO) {
        if (!classInfo || !typeInfoFlags)
            return E_INVALIDARG;
        *classInfo = nullptr;
        *typeInfoFlags = 0;
        if (HRESULT hr = doc->BuildTypeInfo(); FAILED(hr))
            return hr;
        if (index == 0) {
            info = doc->m_classTypeInfo;
        } else if (index == 1) {
            GUID clsid = GUID_NULL;
            doc->GetGUID(guidClass, clsid);
            if (HRESULT hr = doc->GetTypeInfoOfGuid(LOCALE_USER_DEFAULT, clsid, info.put()); FAILED(hr))
                return hr;
        }
    }
    if (flags & MULTICLASSINFO_GETNUMRESERVEDDISPIDS) {
        if (!reservedIds)
            return E_INVALIDARG;
        *reservedIds = 256;
    }
    if (flags & MULTICLASSINFO_GETIIDPRIMARY) {
        if (!primary)
            return E_INVALIDARG;
        *primary = GUID_NULL;
        if (index == 0)
            *primary = doc->m_subItemGuid;
        else if (index == 1)
            doc->GetGUID(guidDispatch, *primary);
    }
    if (flags & MULTICLASSINFO_GETIIDSOURCE) {
        if (!source)
            return E_INVALIDARG;
        *source = GUID_NULL;
        // For index 0 the source stays GUID_NULL: the generated class leads to objects that raise
        // events and names no event interface itself.
        if (index == 1)
            doc->GetGUID(guidEvents, *source);
    }
    // Handed over last. If a later flag fails on a missing pointer, `info` releases its reference
    // and the caller's pointer stays null.
    if ((flags & MULTICLASSINFO_GETTYPEINFO) && SUCCEEDED(result))
        *classInfo = info.detach();
    return result;
}
