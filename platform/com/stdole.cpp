// The standard automation library: the base interfaces every dispinterface derives from, the
// aliases that tell property editors what a value means (OLE_COLOR is a colour), and the standard
// font and picture classes.

#include <mutex>

#include "platform/com/dispatchmap.h"
#include "platform/com/olefont.h"
#include "platform/com/olepicture.h"

// Builds one type library in memory, the first time it is asked for, and keeps it for the whole
// process. StdOleTypeLib creates the library, lets buildStdOle fill it, registers the readable
// side of it and returns the same pointer from then on. The filling order matters: IUnknown comes
// before the interfaces derived from it, and the font and picture dispinterfaces come before the
// classes that refer to them. If creation or filling fails, StdOleTypeLib returns null.
const GUID LIBID_stdole = {0x00020430, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Registers a library under a version of our choosing (typelib.cpp).
HRESULT RegisterTypeLibVersion(ITypeLib* lib, REFGUID guid, WORD major, WORD minor);

const GUID GUID_OLE_COLOR = {0x66504301, 0xBE0F, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const GUID GUID_OLE_ALIGN = {0x65D26BD4, 0xE177, 0x11D2, {0x9F, 0x96, 0x00, 0x80, 0x48, 0x01, 0x80, 0xF7}};
const GUID GUID_OLE_LISTVIEW = {0x649065A4, 0x00D6, 0x11D3, {0x9F, 0xC2, 0x00, 0x80, 0x48, 0x01, 0x80, 0xF7}};
const GUID GUID_OLE_DATATYPE = {0xBADA3944, 0x22E6, 0x11D3, {0xA0, 0x1F, 0x00, 0x80, 0x48, 0x01, 0x80, 0xF7}};
const GUID GUID_OLE_ORIENTATION = {0xF8B42B47, 0x452B, 0x11D3, {0xA0, 0x66, 0x00, 0x80, 0x48, 0x01, 0x80, 0xF7}};
const GUID GUID_OLE_LINESTYLE = {0x888655FA, 0x4DD8, 0x11D3, {0xA0, 0x79, 0x00, 0x80, 0x48, 0x01, 0x80, 0xF7}};
const GUID GUID_OLE_PAGEPRINT = {0xCDDB8C2C, 0x4884, 0x11D4, {0xA2, 0x25, 0x00, 0x80, 0x48, 0x01, 0x80, 0xF7}};

namespace {

const GUID GUID_OLE_HANDLE = {0x66504313, 0xBE0F, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// Creates an empty type in lib and gives it its GUID; the caller still has to set flags, add a
// base and lay it out. The pointer in out is meant for use only after a success code.
HRESULT addType(ICreateTypeLib2* lib, const char16_t* name, TYPEKIND kind, REFGUID guid, ComPtr<ICreateTypeInfo>& out)
{
    HRESULT hr = lib->CreateTypeInfo(const_cast<OLECHAR*>(name), kind, &out);
    if (FAILED(hr))
        return hr;
    out->SetGuid(guid);
    return S_OK;
}

// Stops at the first failing step and passes its code on. The library may then be half filled, so
// the caller drops it rather than publishing it.
HRESULT buildStdOle(ICreateTypeLib2* lib)
{
    lib->SetGuid(LIBID_stdole);
    lib->SetName(const_cast<OLECHAR*>(u"stdole"));
    lib->SetDocString(const_cast<OLECHAR*>(u"OLE Automation"));
    lib->SetVersion(2, 0);
    HRESULT hr;

    ComPtr<ICreateTypeInfo> unknown, dispatch, enumVariant;
    if (FAILED(hr = addType(lib, u"IUnknown", TKIND_INTERFACE, IID_IUnknown, unknown)))
        return hr;
    unknown->SetTypeFlags(TYPEFLAG_FHIDDEN | TYPEFLAG_FRESTRICTED);
    if (FAILED(hr = unknown->LayOut()))
        return hr;
    // AddRefTypeInfo takes an ITypeInfo, so the IUnknown just created is read back through that
    // interface to serve as the base below.
    ComPtr<ITypeInfo> unknownInfo;
    unknown.queryInterface(IID_ITypeInfo, unknownInfo);
    // Adds an interface that has IUnknown as its base and no methods of its own. The href is valid
    // only inside the type info that issued it, so each derived type makes its own reference.
    // LayOut comes last because it works from the base set before it.
    auto addDerived = [&](const char16_t* name, REFIID iid, ComPtr<ICreateTypeInfo>& cti) {
        HRESULT r = addType(lib, name, TKIND_INTERFACE, iid, cti);
        if (FAILED(r))
            return r;
        cti->SetTypeFlags(TYPEFLAG_FHIDDEN | TYPEFLAG_FRESTRICTED);
        HREFTYPE href = 0;
        if (FAILED(r = cti->AddRefTypeInfo(unknownInfo, &href)) || FAILED(r = cti->AddImplType(0, href)))
            return r;
        return cti->LayOut();
    };
    if (FAILED(hr = addDerived(u"IDispatch", IID_IDispatch, dispatch)))
        return hr;
    if (FAILED(hr = addDerived(u"IEnumVARIANT", IID_IEnumVARIANT, enumVariant)))
        return hr;

    if (FAILED(hr = AddAliasToTypeLib(lib, QStringLiteral("OLE_COLOR"), GUID_OLE_COLOR, VT_UI4)))
        return hr;
    if (FAILED(hr = AddAliasToTypeLib(lib, QStringLiteral("OLE_HANDLE"), GUID_OLE_HANDLE, VT_I4)))
        return hr;
    // These aliases share the type VT_I4, so only the name and GUID tell a property editor which
    // of them a property uses.
    const std::pair<const char16_t*, const GUID*> editorAliases[] = {{u"OLE_ALIGN", &GUID_OLE_ALIGN},
                                                                     {u"OLE_LISTVIEW", &GUID_OLE_LISTVIEW},
                                                                     {u"OLE_DATATYPE", &GUID_OLE_DATATYPE},
                                                                     {u"OLE_ORIENTATION", &GUID_OLE_ORIENTATION},
                                                                     {u"OLE_LINESTYLE", &GUID_OLE_LINESTYLE},
                                                                     {u"OLE_PAGEPRINT", &GUID_OLE_PAGEPRINT}};
    for (auto [name, guid] : editorAliases)
        if (FAILED(hr = AddAliasToTypeLib(lib, QString::fromUtf16(name), *guid, VT_I4)))
            return hr;

    ComPtr<ITypeInfo> fontDisp, pictureDisp;
    if (FAILED(hr = CStdFont::dispatchMap().AddToTypeLib(lib, &fontDisp, 1, 0)))
        return hr;
    if (FAILED(hr = CStdPicture::dispatchMap().AddToTypeLib(lib, &pictureDisp, 1, 0)))
        return hr;
    if (FAILED(hr = AddCoClassToTypeLib(lib, QStringLiteral("StdFont"), CLSID_StdFont, fontDisp, nullptr)))
        return hr;
    return AddCoClassToTypeLib(lib, QStringLiteral("StdPicture"), CLSID_StdPicture, pictureDisp, nullptr);
}

} // namespace

// The returned pointer carries no added reference, so a caller must not release it unless it has
// called AddRef. A failed build is not tried again: the lambda returns normally, which uses up the
// once flag.
ITypeLib* StdOleTypeLib()
{
    static ITypeLib* lib = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        ComPtr<ICreateTypeLib2> create;
        if (FAILED(CreateTypeLib2(SYS_WIN32, nullptr, &create)) || FAILED(buildStdOle(create)))
            return;
        ComPtr<ITypeLib> read;
        if (FAILED(create.queryInterface(IID_ITypeLib, read)))
            return;
        // The same object is registered under both versions, though its own attributes say 2.0.
        RegisterTypeLibVersion(read, LIBID_stdole, 2, 0);
        RegisterTypeLibVersion(read, LIBID_stdole, 1, 0); // older callers ask for 1.0
        lib = read.detach(); // kept for the process
    });
    return lib;
}
