// Type information made by the builder reads back the same, and dispatch tables describe
// themselves as the property pane and the object browser expect.

#include <gtest/gtest.h>

#include "platform/com/dispatchmap.h"
#include "platform/com/olefont.h"

namespace {

// Builds type libraries in memory, by hand through the creation interfaces or from dispatch maps,
// and reads them back through ITypeLib and ITypeInfo. Both sides are interfaces of the same
// object, so a test can build, lay out, read, edit and lay out again. Type references are handles
// that mean something only to the description that issued them, so they are resolved through that
// same description. Descriptors and attributes are released after use, and str frees the BSTR it
// converts, so a string may be passed to it only once.
QString str(BSTR b)
{
    QString s = BstrToQString(b);
    SysFreeString(b);
    return s;
}

// Lets a literal stand where the creation calls want a BSTR. The result has no length prefix and
// was not allocated, so never pass it to SysFreeString or to code that asks for its length.
BSTR bs(const char16_t* s)
{
    return const_cast<BSTR>(s);
}

const GUID LIBID_Test = {0x44444444, 1, 2, {1, 1, 1, 1, 1, 1, 1, 1}};
const GUID IID_IThing = {0x44444444, 1, 3, {1, 1, 1, 1, 1, 1, 1, 1}};
const GUID IID_IThingEvents = {0x44444444, 1, 4, {1, 1, 1, 1, 1, 1, 1, 1}};
const GUID CLSID_Thing = {0x44444444, 1, 5, {1, 1, 1, 1, 1, 1, 1, 1}};

// One row serves twice: as input when the type is built and as the expected values when it is read
// back. The optional parameters are the last ones in params.
struct Func {
    MEMBERID memid;
    INVOKEKIND kind;
    std::vector<VARTYPE> params;
    SHORT optional;
    WORD flags;
    VARTYPE ret;
};

// The returned description points into elems, so elems must outlive it, and another call with the
// same vector invalidates the earlier result.
FUNCDESC describe(const Func& f, std::vector<ELEMDESC>& elems)
{
    elems.clear();
    for (size_t i = 0; i < f.params.size(); ++i) {
        ELEMDESC e{};
        e.tdesc.vt = f.params[i];
        // With three parameters of which two are optional, index 0 is a plain input and indexes 1
        // and 2 are optional. optional must not exceed the parameter count, because the
        // subtraction is unsigned.
        e.paramdesc.wParamFlags = i >= f.params.size() - size_t(f.optional) ? PARAMFLAG_FOPT : PARAMFLAG_FIN;
        elems.push_back(e);
    }
    FUNCDESC fd{};
    fd.memid = f.memid;
    fd.funckind = FUNC_DISPATCH;
    fd.invkind = f.kind;
    fd.callconv = CC_STDCALL;
    fd.cParams = SHORT(f.params.size());
    fd.cParamsOpt = f.optional;
    fd.cScodes = -1;
    fd.lprgelemdescParam = elems.empty() ? nullptr : elems.data();
    fd.elemdescFunc.tdesc.vt = f.ret;
    fd.wFuncFlags = f.flags;
    return fd;
}

TEST(TypeInfo, BuiltLibraryReadsBackTheSame)
{
    ComPtr<ICreateTypeLib2> lib;
    ASSERT_EQ(CreateTypeLib2(SYS_WIN32, nullptr, &lib), S_OK);
    lib->SetGuid(LIBID_Test);
    lib->SetName(bs(u"TestLib"));
    lib->SetDocString(bs(u"Тестовая библиотека"));
    lib->SetHelpFileName(bs(u"script74.hlp"));
    lib->SetVersion(7, 4);
    lib->SetLcid(1033);

    ComPtr<ICreateTypeInfo> thing;
    ASSERT_EQ(lib->CreateTypeInfo(bs(u"IThing"), TKIND_DISPATCH, &thing), S_OK);
    ComPtr<ICreateTypeInfo> dup;
    // Type names are compared without regard to case. The refused type is not added, as the count
    // of four further down confirms.
    EXPECT_EQ(lib->CreateTypeInfo(bs(u"ithing"), TKIND_DISPATCH, &dup), TYPE_E_NAMECONFLICT);
    thing->SetGuid(IID_IThing);
    thing->SetDocString(bs(u"A thing"));
    thing->SetHelpContext(77);

    // OLE_COLOR from the standard library, referenced by a property.
    ComPtr<ITypeInfo> oleColor;
    ComPtr<ITypeLib> stdole;
    ASSERT_EQ(LoadRegTypeLib(LIBID_stdole, 2, 0, 0, &stdole), S_OK);
    for (UINT i = 0; i < stdole->GetTypeInfoCount(); ++i) {
        ComPtr<ITypeInfo> ti;
        stdole->GetTypeInfo(i, &ti);
        if (TypeInfoName(ti) == "OLE_COLOR")
            oleColor = ti;
    }
    ASSERT_TRUE(oleColor);
    HREFTYPE colorRef = 0;
    // The handle is valid only inside thing; it goes into the BackColor variable below.
    ASSERT_EQ(thing->AddRefTypeInfo(oleColor, &colorRef), S_OK);

    // The position in this table is the function index. The first two rows share member id 1 and
    // differ in kind, which makes them the read and write halves of one property.
    const Func funcs[] = {
        {1, INVOKE_PROPERTYGET, {}, 0, FUNCFLAG_FUIDEFAULT, VT_BSTR},
        {1, INVOKE_PROPERTYPUT, {VT_BSTR}, 0, 0, VT_VOID},
        {2, INVOKE_FUNC, {VT_I4, VT_VARIANT, VT_VARIANT}, 2, 0, VT_VARIANT},
        {3, INVOKE_FUNC, {}, 0, FUNCFLAG_FHIDDEN | FUNCFLAG_FRESTRICTED, VT_VOID},
    };
    std::vector<ELEMDESC> elems;
    for (UINT i = 0; i < std::size(funcs); ++i) {
        FUNCDESC fd = describe(funcs[i], elems);
        // elems is overwritten on the next pass, so the call has to take its own copy of the
        // parameters; the loop that reads them back relies on it.
        ASSERT_EQ(thing->AddFuncDesc(i, &fd), S_OK);
    }
    OLECHAR* n0[] = {bs(u"Caption")};
    OLECHAR* n2[] = {bs(u"Move"), bs(u"Left"), bs(u"Top"), bs(u"Width")};
    OLECHAR* n3[] = {bs(u"Secret")};
    // The getter and the setter are named separately, each with the property's name.
    ASSERT_EQ(thing->SetFuncAndParamNames(0, n0, 1), S_OK);
    ASSERT_EQ(thing->SetFuncAndParamNames(1, n0, 1), S_OK);
    // The member's name comes first, then its parameters in order: one plus three makes four.
    ASSERT_EQ(thing->SetFuncAndParamNames(2, n2, 4), S_OK);
    ASSERT_EQ(thing->SetFuncAndParamNames(3, n3, 1), S_OK);
    EXPECT_EQ(thing->SetFuncAndParamNames(3, n2, 4), E_INVALIDARG); // more names than parameters
    thing->SetFuncDocString(2, bs(u"Moves the thing"));
    thing->SetFuncHelpContext(2, 1234);

    VARDESC vd{};
    vd.memid = 10;
    vd.varkind = VAR_DISPATCH;
    vd.wVarFlags = VARFLAG_FREADONLY;
    vd.elemdescVar.tdesc.vt = VT_USERDEFINED;
    vd.elemdescVar.tdesc.hreftype = colorRef;
    ASSERT_EQ(thing->AddVarDesc(0, &vd), S_OK);
    thing->SetVarName(0, bs(u"BackColor"));
    // Laid out once all members and names are in place and before anything is read.
    ASSERT_EQ(thing->LayOut(), S_OK);

    ComPtr<ITypeInfo> thingInfo, eventsInfo, enumInfo, classInfo;
    // Asks the object being built for its reading interface; the class further down needs that
    // form to refer to it.
    thing.queryInterface(IID_ITypeInfo, thingInfo);
    DispatchMap events(QStringLiteral("IThingEvents"), IID_IThingEvents);
    events.addEvent(QStringLiteral("OnClick"), 1);
    // The by-reference flag is not kept as such: the parameter reads back as a pointer to a
    // VARIANT.
    events.addEvent(QStringLiteral("CanClose"), 2, {DispParam{QStringLiteral("Cancel"), VT_VARIANT | VT_BYREF, {}}});
    ASSERT_EQ(events.AddToTypeLib(lib, &eventsInfo), S_OK);
    ASSERT_EQ(AddEnumToTypeLib(lib, QStringLiteral("AlignTypes"), QStringLiteral("Константы выравнивания"),
                               {{QStringLiteral("zmLeft"), 0}, {QStringLiteral("zmRight"), 1}}, &enumInfo),
              S_OK);
    // The first interface becomes the class's default one and the second its default event source,
    // which the flags at indexes 0 and 1 confirm.
    ASSERT_EQ(AddCoClassToTypeLib(lib, QStringLiteral("Thing"), CLSID_Thing, thingInfo, eventsInfo,
                                  QStringLiteral("Электронная таблица"), TYPEFLAG_FCANCREATE, &classInfo),
              S_OK);

    // ---- read back ----
    ComPtr<ITypeLib> read;
    ASSERT_EQ(lib.queryInterface(IID_ITypeLib, read), S_OK);
    // The interface, the events, the enumeration and the class, in order of creation. OLE_COLOR is
    // only referred to and stays in its own library.
    ASSERT_EQ(read->GetTypeInfoCount(), 4u);
    TLIBATTR* la = nullptr;
    ASSERT_EQ(read->GetLibAttr(&la), S_OK);
    EXPECT_EQ(la->guid, LIBID_Test);
    EXPECT_EQ(la->wMajorVerNum, 7);
    EXPECT_EQ(la->wMinorVerNum, 4);
    EXPECT_EQ(la->lcid, 1033u);
    read->ReleaseTLibAttr(la);
    BSTR name = nullptr, doc = nullptr, file = nullptr;
    DWORD help = 0;
    // Index -1 stands for the library itself rather than one of its types.
    ASSERT_EQ(read->GetDocumentation(-1, &name, &doc, &help, &file), S_OK);
    EXPECT_EQ(str(name), "TestLib");
    EXPECT_EQ(str(doc), "Тестовая библиотека");
    EXPECT_EQ(str(file), "script74.hlp");
    TYPEKIND kinds[4];
    for (UINT i = 0; i < 4; ++i)
        read->GetTypeInfoType(i, &kinds[i]);
    EXPECT_EQ(kinds[0], TKIND_DISPATCH);
    EXPECT_EQ(kinds[2], TKIND_ENUM);
    EXPECT_EQ(kinds[3], TKIND_COCLASS);

    ComPtr<ITypeInfo> ti;
    ASSERT_EQ(read->GetTypeInfoOfGuid(IID_IThing, &ti), S_OK);
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
    // Read and write halves count as separate functions.
    EXPECT_EQ(ta->cFuncs, 4);
    EXPECT_EQ(ta->cVars, 1);
    EXPECT_EQ(ta->typekind, TKIND_DISPATCH);
    ti->ReleaseTypeAttr(ta);
    for (UINT i = 0; i < std::size(funcs); ++i) {
        FUNCDESC* fd = nullptr;
        ASSERT_EQ(ti->GetFuncDesc(i, &fd), S_OK);
        EXPECT_EQ(fd->memid, funcs[i].memid);
        EXPECT_EQ(fd->invkind, funcs[i].kind);
        EXPECT_EQ(fd->cParams, SHORT(funcs[i].params.size()));
        EXPECT_EQ(fd->cParamsOpt, funcs[i].optional);
        EXPECT_EQ(fd->wFuncFlags, funcs[i].flags);
        EXPECT_EQ(fd->elemdescFunc.tdesc.vt, funcs[i].ret);
        for (SHORT p = 0; p < fd->cParams; ++p)
            EXPECT_EQ(fd->lprgelemdescParam[p].tdesc.vt, funcs[i].params[size_t(p)]);
        ti->ReleaseFuncDesc(fd);
    }
    BSTR names[25];
    UINT count = 0;
    // Looks up by member id, not by function index; for this member both happen to be 2.
    ASSERT_EQ(ti->GetNames(2, names, 25, &count), S_OK);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(str(names[0]), "Move");
    EXPECT_EQ(str(names[1]), "Left");
    EXPECT_EQ(str(names[2]), "Top");
    EXPECT_EQ(str(names[3]), "Width");
    ASSERT_EQ(ti->GetDocumentation(2, &name, &doc, &help, nullptr), S_OK);
    EXPECT_EQ(str(name), "Move");
    EXPECT_EQ(str(doc), "Moves the thing");
    EXPECT_EQ(help, 1234u);
    // MEMBERID_NIL asks for the documentation of the type itself.
    ASSERT_EQ(ti->GetDocumentation(MEMBERID_NIL, &name, &doc, &help, nullptr), S_OK);
    EXPECT_EQ(str(name), "IThing");
    EXPECT_EQ(str(doc), "A thing");
    EXPECT_EQ(help, 77u);
    MEMBERID ids[2];
    // The first entry names the member and the rest name its parameters, in any case. The first
    // answer is the member id, 2; the second is the parameter's position, also 2, as Width follows
    // Left at 0 and Top at 1.
    OLECHAR* look[] = {bs(u"MOVE"), bs(u"width")};
    EXPECT_EQ(ti->GetIDsOfNames(look, 2, ids), S_OK);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 2);

    VARDESC* vdr = nullptr;
    ASSERT_EQ(ti->GetVarDesc(0, &vdr), S_OK);
    EXPECT_EQ(vdr->wVarFlags, VARFLAG_FREADONLY);
    ASSERT_EQ(vdr->elemdescVar.tdesc.vt, VT_USERDEFINED);
    ComPtr<ITypeInfo> alias;
    // The handle leads across libraries to the alias in the standard one.
    ASSERT_EQ(ti->GetRefTypeInfo(vdr->elemdescVar.tdesc.hreftype, &alias), S_OK);
    EXPECT_EQ(TypeInfoName(alias), "OLE_COLOR");
    ti->ReleaseVarDesc(vdr);
    ASSERT_EQ(alias->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->typekind, TKIND_ALIAS);
    EXPECT_EQ(ta->tdescAlias.vt, VT_UI4);
    EXPECT_EQ(GuidToString(ta->guid), "{66504301-BE0F-101A-8BBB-00AA00300CAB}");
    alias->ReleaseTypeAttr(ta);

    // The enumeration's constants and the class's implemented interfaces.
    ComPtr<ITypeInfo> en;
    read->GetTypeInfo(2, &en);
    // Variables are found by index, so this is the second constant, zmRight. The value belongs to
    // the description and must be read before it is released.
    ASSERT_EQ(en->GetVarDesc(1, &vdr), S_OK);
    EXPECT_EQ(vdr->varkind, VAR_CONST);
    EXPECT_EQ(vdr->lpvarValue->lVal, 1);
    en->ReleaseVarDesc(vdr);
    ASSERT_EQ(read->GetDocumentation(2, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(str(name), "AlignTypes");
    EXPECT_EQ(str(doc), "Константы выравнивания");

    ComPtr<ITypeInfo> co;
    ASSERT_EQ(read->GetTypeInfoOfGuid(CLSID_Thing, &co), S_OK);
    INT flags = 0;
    HREFTYPE href = 0;
    ComPtr<ITypeInfo> impl;
    ASSERT_EQ(co->GetImplTypeFlags(0, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    ASSERT_EQ(co->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    // An implemented interface is reached in two steps: its index gives a handle, and the handle
    // gives the type.
    co->GetRefTypeOfImplType(1, &href);
    ASSERT_EQ(co->GetRefTypeInfo(href, &impl), S_OK);
    EXPECT_EQ(TypeInfoName(impl), "IThingEvents");
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(impl->GetFuncDesc(1, &fd), S_OK);
    ASSERT_EQ(fd->cParams, 1);
    EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.vt, VT_PTR); // by reference
    EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.lptdesc->vt, VT_VARIANT);
    impl->ReleaseFuncDesc(fd);
    ComPtr<ITypeLib> owner;
    // Starts at a value that is not the expected one, so the check shows that the call wrote it.
    UINT index = 9;
    ASSERT_EQ(co->GetContainingTypeLib(&owner, &index), S_OK);
    EXPECT_EQ(owner.get(), read.get());
    EXPECT_EQ(index, 3u);

    // Members can be removed and the description laid out again.
    ComPtr<ICreateTypeInfo2> edit;
    ASSERT_EQ(ti.queryInterface(IID_ICreateTypeInfo2, edit), S_OK);
    // The kind has to match as well as the id: member 2 is a method, so there is no getter to
    // delete.
    EXPECT_EQ(edit->DeleteFuncDescByMemId(2, INVOKE_PROPERTYGET), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(edit->DeleteFuncDescByMemId(2, INVOKE_FUNC), S_OK);
    EXPECT_EQ(edit->LayOut(), S_OK);
    EXPECT_EQ(ti->GetNames(2, names, 25, &count), TYPE_E_ELEMENTNOTFOUND);
    // A second getter with member id 1. Adding it succeeds, and the clash with the existing one is
    // reported only when the type is laid out.
    FUNCDESC again = describe(funcs[0], elems);
    ASSERT_EQ(edit->AddFuncDesc(0, &again), S_OK);
    edit->SetFuncAndParamNames(0, n0, 1);
    EXPECT_EQ(edit->LayOut(), TYPE_E_DUPLICATEID);
}

TEST(TypeInfo, RegisteredLibrariesAreFoundByVersion)
{
    ComPtr<ICreateTypeLib2> lib;
    CreateTypeLib2(SYS_WIN32, nullptr, &lib);
    const GUID id = {0x55555555, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    lib->SetGuid(id);
    lib->SetVersion(7, 4);
    ComPtr<ITypeLib> read;
    lib.queryInterface(IID_ITypeLib, read);
    ASSERT_EQ(RegisterTypeLib(read), S_OK);
    struct Case {
        WORD major, minor;
        HRESULT hr;
    };
    // The major version must match exactly, and the registered minor version must be at least the
    // one requested: 7.4 serves 7.0 and 7.4, but not 7.5 or 6.0.
    for (Case c : {Case{7, 0, S_OK}, Case{7, 4, S_OK}, Case{7, 5, TYPE_E_LIBNOTREGISTERED},
                   Case{6, 0, TYPE_E_LIBNOTREGISTERED}}) {
        ComPtr<ITypeLib> found;
        EXPECT_EQ(LoadRegTypeLib(id, c.major, c.minor, 0, &found), c.hr) << c.major << "." << c.minor;
        if (c.hr == S_OK) {
            // The registry hands back the very object that was registered, not a copy.
            EXPECT_EQ(found.get(), read.get());
        }
    }
    bool listed = false, stdListed = false;
    for (const auto& l : LoadedTypeLibs()) {
        // Compares by identity. The standard library is expected in the list although this test
        // never registers it.
        listed = listed || l.get() == read.get();
        stdListed = stdListed || l.get() == StdOleTypeLib();
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(stdListed);
    ComPtr<ITypeLib> std1;
    // The standard library also answers to version 1.0 and to a nonzero locale.
    EXPECT_EQ(LoadRegTypeLib(LIBID_stdole, 1, 0, 0x800, &std1), S_OK);
    ComPtr<ITypeInfo> idispatch;
    EXPECT_EQ(std1->GetTypeInfoOfGuid(IID_IDispatch, &idispatch), S_OK);
    // Registration outlasts the test's own pointers, so it is undone here, under the exact
    // version.
    EXPECT_EQ(UnRegisterTypeLib(id, 7, 4), S_OK);
    ComPtr<ITypeLib> gone;
    EXPECT_EQ(LoadRegTypeLib(id, 7, 0, 0, &gone), TYPE_E_LIBNOTREGISTERED);
}

// A library made at run time whose properties lead to classes of another library, as a script
// document's generated sub-item interface does; removing a member and laying out again.
TEST(TypeInfo, RunTimeLibraryReferencesOtherLibraries)
{
    ComPtr<ICreateTypeLib2> lib;
    CreateTypeLib2(SYS_WIN32, u"", &lib);
    lib->SetLcid(0x800);
    ComPtr<ICreateTypeInfo> sub;
    ASSERT_EQ(lib->CreateTypeInfo(bs(u"SubLib"), TKIND_DISPATCH, &sub), S_OK);
    ComPtr<ITypeInfo> idispatch, stdFont;
    ASSERT_EQ(GetTypeInfoOfGuid(LIBID_stdole, 1, 0, IID_IDispatch, &idispatch), S_OK);
    ASSERT_EQ(GetTypeInfoOfGuid(LIBID_stdole, 2, 0, CLSID_StdFont, &stdFont), S_OK);
    HREFTYPE hDispatch = 0, hFont = 0;
    ASSERT_EQ(sub->AddRefTypeInfo(idispatch, &hDispatch), S_OK);
    // Makes IDispatch the base of the new interface.
    ASSERT_EQ(sub->AddImplType(0, hDispatch), S_OK);
    ASSERT_EQ(sub->AddRefTypeInfo(stdFont, &hFont), S_OK);
    for (UINT i = 0; i < 3; ++i) {
        // fd points to this local, which ends with the pass, so the call must copy the nested type
        // too. The check on the reference to StdFont reads it back.
        TYPEDESC inner{};
        inner.vt = VT_USERDEFINED;
        inner.hreftype = hFont;
        FUNCDESC fd{};
        // The ids run from 0x80010000 to 0x80010002; as a signed MEMBERID they are negative.
        fd.memid = MEMBERID(0x80010000 + i);
        fd.funckind = FUNC_DISPATCH;
        fd.invkind = INVOKE_PROPERTYGET;
        fd.callconv = CC_STDCALL;
        fd.cScodes = -1;
        // The result is a pointer to an object of the referenced class, so it takes two levels:
        // VT_PTR, then the user type.
        fd.elemdescFunc.tdesc.vt = VT_PTR;
        fd.elemdescFunc.tdesc.lptdesc = &inner;
        fd.wFuncFlags = FUNCFLAG_FSOURCE;
        ASSERT_EQ(sub->AddFuncDesc(i, &fd), S_OK);
        QString name = QStringLiteral("cmd%1").arg(i);
        BSTR n = QStringToBstr(name);
        ASSERT_EQ(sub->SetFuncAndParamNames(i, &n, 1), S_OK);
        // The name can be freed at once, as the description keeps its own.
        SysFreeString(n);
    }
    ASSERT_EQ(sub->LayOut(), S_OK);
    ComPtr<ITypeInfo> read;
    sub.queryInterface(IID_ITypeInfo, read);
    lib.reset();
    sub.reset(); // the type information keeps its library alive

    FUNCDESC* fd = nullptr;
    ASSERT_EQ(read->GetFuncDesc(2, &fd), S_OK);
    EXPECT_EQ(fd->memid, MEMBERID(0x80010002));
    EXPECT_EQ(fd->wFuncFlags, FUNCFLAG_FSOURCE);
    ComPtr<ITypeInfo> target;
    ASSERT_EQ(read->GetRefTypeInfo(fd->elemdescFunc.tdesc.lptdesc->hreftype, &target), S_OK);
    EXPECT_EQ(TypeInfoName(target), "StdFont");
    read->ReleaseFuncDesc(fd);
    // A handle this type never issued is refused.
    EXPECT_EQ(read->GetRefTypeInfo(99, &target), TYPE_E_ELEMENTNOTFOUND);

    ComPtr<ICreateTypeInfo2> edit;
    // The editing interface can still be had from the reading one after the creator's pointers are
    // gone.
    ASSERT_EQ(read.queryInterface(IID_ICreateTypeInfo2, edit), S_OK);
    // Takes out the middle one of three, leaving two.
    EXPECT_EQ(edit->DeleteFuncDescByMemId(MEMBERID(0x80010001), INVOKE_PROPERTYGET), S_OK);
    EXPECT_EQ(edit->LayOut(), S_OK);
    TYPEATTR* ta = nullptr;
    read->GetTypeAttr(&ta);
    EXPECT_EQ(ta->cFuncs, 2);
    // The locale was set on the library before the type was created, and the type reports it.
    EXPECT_EQ(ta->lcid, 0x800u);
    read->ReleaseTypeAttr(ta);
}

// What the property pane reads: get/put pairs by member id, user types by name.
TEST(TypeInfo, DispatchTableDescribesItself)
{
    ComPtr<ITypeInfo> ti;
    // The description is produced from the same table that serves the font's automation calls.
    ASSERT_EQ(CStdFont::dispatchMap().GetTypeInfo(&ti), S_OK);
    TYPEATTR* ta = nullptr;
    ti->GetTypeAttr(&ta);
    EXPECT_EQ(ta->guid, IID_IFontDisp);
    EXPECT_EQ(ta->cFuncs, 16); // eight properties, each read and written
    EXPECT_EQ(ta->cImplTypes, 1);
    ti->ReleaseTypeAttr(ta);
    HREFTYPE href = 0;
    ti->GetRefTypeOfImplType(0, &href);
    ComPtr<ITypeInfo> base;
    ASSERT_EQ(ti->GetRefTypeInfo(href, &base), S_OK);
    EXPECT_EQ(TypeInfoName(base), "IDispatch");
    FUNCDESC* fd = nullptr;
    // A property takes two neighbouring entries, the getter and then the setter, so the second
    // property is at 2 and 3.
    ASSERT_EQ(ti->GetFuncDesc(2, &fd), S_OK); // Size get
    EXPECT_EQ(fd->memid, DISPID_FONT_SIZE);
    EXPECT_EQ(fd->invkind, INVOKE_PROPERTYGET);
    EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_CY);
    ti->ReleaseFuncDesc(fd);
    ASSERT_EQ(ti->GetFuncDesc(3, &fd), S_OK); // Size put
    EXPECT_EQ(fd->invkind, INVOKE_PROPERTYPUT);
    EXPECT_EQ(fd->cParams, 1);
    ti->ReleaseFuncDesc(fd);

    // A table with a user-typed result, an object result, a default alias and an enumerator.
    struct CObj : CAutomationObject {
        LONG Color() { return 0; }
        IDispatch* Font() { return nullptr; }
        IDispatch* Item(LONG) { return nullptr; }
        IUnknown* NewEnum() { return nullptr; }
    };
    DispatchMap m(QStringLiteral("IObj"), GUID{0x66666666, 0, 0, {}});
    // userType and doc apply to the entry added just before them. The function indexes follow the
    // order here: BackColor 0, Font 1, Item 2, its alias 3 and _NewEnum 4.
    DispatchMapBuilder<CObj>(m)
        .readOnly(u"BackColor", 1, &CObj::Color)
        .userType(u"OLE_COLOR")
        .doc(QStringLiteral("Фон"), 5)
        .readOnly(u"Font", DISPID_FONT, &CObj::Font)
        .userType(u"IFontDisp")
        .readOnly(u"Item", 8, &CObj::Item, {u"Index"})
        .alias(u"_Item", DISPID_VALUE, 8)
        .readOnly(u"_NewEnum", DISPID_NEWENUM, &CObj::NewEnum);
    ComPtr<ITypeInfo> oi;
    ASSERT_EQ(m.GetTypeInfo(&oi), S_OK);
    ASSERT_EQ(oi->GetFuncDesc(0, &fd), S_OK);
    // For a number the user type replaces the plain type directly.
    ASSERT_EQ(fd->elemdescFunc.tdesc.vt, VT_USERDEFINED);
    ComPtr<ITypeInfo> ref;
    oi->GetRefTypeInfo(fd->elemdescFunc.tdesc.hreftype, &ref);
    EXPECT_EQ(TypeInfoName(ref), "OLE_COLOR");
    oi->ReleaseFuncDesc(fd);
    ASSERT_EQ(oi->GetFuncDesc(1, &fd), S_OK);
    // For an object the user type sits behind a pointer.
    ASSERT_EQ(fd->elemdescFunc.tdesc.vt, VT_PTR);
    ASSERT_EQ(fd->elemdescFunc.tdesc.lptdesc->vt, VT_USERDEFINED);
    oi->GetRefTypeInfo(fd->elemdescFunc.tdesc.lptdesc->hreftype, &ref);
    EXPECT_EQ(TypeInfoName(ref), "IFontDisp");
    oi->ReleaseFuncDesc(fd);
    ASSERT_EQ(oi->GetFuncDesc(3, &fd), S_OK);
    // The alias is an entry of its own, with the default member id and hidden from browsers,
    // though it stands for Item.
    EXPECT_EQ(fd->memid, DISPID_VALUE);
    EXPECT_EQ(fd->wFuncFlags, FUNCFLAG_FHIDDEN);
    oi->ReleaseFuncDesc(fd);
    ASSERT_EQ(oi->GetFuncDesc(4, &fd), S_OK);
    EXPECT_EQ(fd->memid, DISPID_NEWENUM);
    // The enumerator gets its flags without being asked; the builder call names none.
    EXPECT_EQ(fd->wFuncFlags, FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN);
    EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_UNKNOWN);
    oi->ReleaseFuncDesc(fd);
    BSTR doc = nullptr;
    DWORD help = 0;
    oi->GetDocumentation(1, nullptr, &doc, &help, nullptr);
    EXPECT_EQ(str(doc), "Фон");
    EXPECT_EQ(help, 5u);

    // An unknown user type is an error, not a silent VARIANT.
    DispatchMap bad(QStringLiteral("IBad"), GUID{0x77777777, 0, 0, {}});
    DispatchMapBuilder<CObj>(bad).readOnly(u"X", 1, &CObj::Color).userType(u"NoSuchType");
    // The error surfaces when the description is built, not at the userType call.
    EXPECT_EQ(bad.GetTypeInfo(&oi), TYPE_E_UNDEFINEDTYPE);
}

// A property declared as a variable reads back as a dispatch variable of its alias type, read-only
// without a writer, with its documentation; the functions keep their own indexes.
TEST(TypeInfo, PropertyAsVariableCarriesItsAlias)
{
    struct CObj : CAutomationObject {
        LONG Align() { return 0; }
        void SetAlign(LONG) {}
        LONG Id() { return 0; }
        void Run() {}
    };
    DispatchMap m(QStringLiteral("IVars"), GUID{0x66666667, 0, 0, {}});
    // asVariable moves the property just added from the functions to the variables. Alignment and
    // ID become variables 0 and 1, which leaves Run as the only function.
    DispatchMapBuilder<CObj>(m)
        .property(u"Alignment", 3, &CObj::Align, &CObj::SetAlign)
        .userType(u"OLE_LINESTYLE")
        .asVariable()
        .doc(QStringLiteral("Линия"), 7)
        .readOnly(u"ID", 4, &CObj::Id)
        .asVariable(VARFLAG_FUIDEFAULT)
        .method(u"Run", 5, &CObj::Run);
    ComPtr<ITypeInfo> ti;
    ASSERT_EQ(m.GetTypeInfo(&ti), S_OK);
    TYPEATTR* ta = nullptr;
    ti->GetTypeAttr(&ta);
    EXPECT_EQ(ta->cVars, 2);
    EXPECT_EQ(ta->cFuncs, 1);
    ti->ReleaseTypeAttr(ta);

    VARDESC* vd = nullptr;
    ASSERT_EQ(ti->GetVarDesc(0, &vd), S_OK);
    EXPECT_EQ(vd->memid, 3);
    EXPECT_EQ(vd->varkind, VAR_DISPATCH);
    // The property has a setter, so no read-only flag appears.
    EXPECT_EQ(vd->wVarFlags, 0);
    ASSERT_EQ(vd->elemdescVar.tdesc.vt, VT_USERDEFINED);
    ComPtr<ITypeInfo> alias;
    // Resolved before vd is released, since the handle is stored in it.
    ASSERT_EQ(ti->GetRefTypeInfo(vd->elemdescVar.tdesc.hreftype, &alias), S_OK);
    ti->ReleaseVarDesc(vd);
    TYPEATTR* aa = nullptr;
    alias->GetTypeAttr(&aa);
    EXPECT_EQ(aa->guid, GUID_OLE_LINESTYLE);
    EXPECT_EQ(aa->typekind, TKIND_ALIAS);
    alias->ReleaseTypeAttr(aa);
    BSTR name = nullptr, doc = nullptr;
    DWORD help = 0;
    // Documentation is found by member id, here 3, for variables as for functions.
    ti->GetDocumentation(3, &name, &doc, &help, nullptr);
    EXPECT_EQ(str(name), "Alignment");
    EXPECT_EQ(str(doc), "Линия");
    EXPECT_EQ(help, 7u);

    ASSERT_EQ(ti->GetVarDesc(1, &vd), S_OK);
    // ID has no setter, so the read-only flag is added to the one passed to asVariable.
    EXPECT_EQ(vd->wVarFlags, VARFLAG_FREADONLY | VARFLAG_FUIDEFAULT);
    EXPECT_EQ(vd->elemdescVar.tdesc.vt, VT_I4);
    ti->ReleaseVarDesc(vd);

    // A method or an indexed property cannot be a variable.
    DispatchMap bad(QStringLiteral("IBadVar"), GUID{0x66666668, 0, 0, {}});
    // Kept in a named builder so that the method is added outside the check and only asVariable is
    // expected to throw. This mistake is reported at once, unlike an unknown user type.
    DispatchMapBuilder<CObj> b(bad);
    b.method(u"Run", 5, &CObj::Run);
    EXPECT_THROW(b.asVariable(), std::logic_error);
}

} // namespace
