#pragma once
// Type information: the descriptions of libraries, interfaces, classes, enumerations and aliases
// that the script engine, the property pane and the object browser read.
//
// The structures and interfaces follow the platform's documented layout and names so that code
// written against that documentation reads naturally here. Only the members that this system uses
// are declared. Everything is implemented in memory (typelib.cpp); there are no files.
//
//   ITypeLib / ITypeInfo          read side
//   ICreateTypeLib2 / ICreateTypeInfo2   builder side (CreateTypeLib2)
//   RegisterTypeLib / LoadRegTypeLib / LoadedTypeLibs   process-wide table of loaded libraries

#include <QString>
#include <vector>

#include "platform/com/comptr.h"
#include "platform/core/unknown.h"
#include "platform/core/variant.h"

typedef DWORD HREFTYPE;
constexpr MEMBERID MEMBERID_NIL = -1;

enum TYPEKIND {
    TKIND_ENUM,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
    TKIND_MAX
};
enum FUNCKIND { FUNC_VIRTUAL, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
enum CALLCONV {
    CC_FASTCALL = 0,
    CC_CDECL = 1,
    CC_MSCPASCAL = 2,
    CC_PASCAL = 2,
    CC_MACPASCAL = 3,
    CC_STDCALL = 4,
    CC_FPFASTCALL = 5,
    CC_SYSCALL = 6,
    CC_MPWCDECL = 7,
    CC_MPWPASCAL = 8,
    CC_MAX = 9
};
enum VARKIND { VAR_PERINSTANCE, VAR_STATIC, VAR_CONST, VAR_DISPATCH };
enum SYSKIND { SYS_WIN16, SYS_WIN32, SYS_MAC, SYS_WIN64 };
enum DESCKIND {
    DESCKIND_NONE,
    DESCKIND_FUNCDESC,
    DESCKIND_VARDESC,
    DESCKIND_TYPECOMP,
    DESCKIND_IMPLICITAPPOBJ,
    DESCKIND_MAX
};

enum : WORD {
    FUNCFLAG_FRESTRICTED = 0x1,
    FUNCFLAG_FSOURCE = 0x2,
    FUNCFLAG_FBINDABLE = 0x4,
    FUNCFLAG_FREQUESTEDIT = 0x8,
    FUNCFLAG_FDISPLAYBIND = 0x10,
    FUNCFLAG_FDEFAULTBIND = 0x20,
    FUNCFLAG_FHIDDEN = 0x40,
    FUNCFLAG_FUSESGETLASTERROR = 0x80,
    FUNCFLAG_FDEFAULTCOLLELEM = 0x100,
    FUNCFLAG_FUIDEFAULT = 0x200,
    FUNCFLAG_FNONBROWSABLE = 0x400,
    FUNCFLAG_FREPLACEABLE = 0x800,
    FUNCFLAG_FIMMEDIATEBIND = 0x1000
};
enum : WORD {
    VARFLAG_FREADONLY = 0x1,
    VARFLAG_FSOURCE = 0x2,
    VARFLAG_FBINDABLE = 0x4,
    VARFLAG_FREQUESTEDIT = 0x8,
    VARFLAG_FDISPLAYBIND = 0x10,
    VARFLAG_FDEFAULTBIND = 0x20,
    VARFLAG_FHIDDEN = 0x40,
    VARFLAG_FRESTRICTED = 0x80,
    VARFLAG_FDEFAULTCOLLELEM = 0x100,
    VARFLAG_FUIDEFAULT = 0x200,
    VARFLAG_FNONBROWSABLE = 0x400,
    VARFLAG_FREPLACEABLE = 0x800,
    VARFLAG_FIMMEDIATEBIND = 0x1000
};
enum : WORD {
    TYPEFLAG_FAPPOBJECT = 0x1,
    TYPEFLAG_FCANCREATE = 0x2,
    TYPEFLAG_FLICENSED = 0x4,
    TYPEFLAG_FPREDECLID = 0x8,
    TYPEFLAG_FHIDDEN = 0x10,
    TYPEFLAG_FCONTROL = 0x20,
    TYPEFLAG_FDUAL = 0x40,
    TYPEFLAG_FNONEXTENSIBLE = 0x80,
    TYPEFLAG_FOLEAUTOMATION = 0x100,
    TYPEFLAG_FRESTRICTED = 0x200,
    TYPEFLAG_FAGGREGATABLE = 0x400,
    TYPEFLAG_FREPLACEABLE = 0x800,
    TYPEFLAG_FDISPATCHABLE = 0x1000,
    TYPEFLAG_FREVERSEBIND = 0x2000,
    TYPEFLAG_FPROXY = 0x4000
};
enum : int {
    IMPLTYPEFLAG_FDEFAULT = 0x1,
    IMPLTYPEFLAG_FSOURCE = 0x2,
    IMPLTYPEFLAG_FRESTRICTED = 0x4,
    IMPLTYPEFLAG_FDEFAULTVTABLE = 0x8
};
enum : USHORT {
    PARAMFLAG_NONE = 0,
    PARAMFLAG_FIN = 0x1,
    PARAMFLAG_FOUT = 0x2,
    PARAMFLAG_FLCID = 0x4,
    PARAMFLAG_FRETVAL = 0x8,
    PARAMFLAG_FOPT = 0x10,
    PARAMFLAG_FHASDEFAULT = 0x20,
    PARAMFLAG_FHASCUSTDATA = 0x40
};
enum : WORD { LIBFLAG_FRESTRICTED = 0x1, LIBFLAG_FCONTROL = 0x2, LIBFLAG_FHIDDEN = 0x4, LIBFLAG_FHASDISKIMAGE = 0x8 };

struct TYPEDESC {
    union {
        TYPEDESC* lptdesc; // VT_PTR, VT_SAFEARRAY: the pointed-to / element type
        HREFTYPE hreftype; // VT_USERDEFINED: handle for GetRefTypeInfo
    };
    VARTYPE vt;
};
struct IDLDESC {
    ULONG_PTR dwReserved;
    USHORT wIDLFlags;
};
struct PARAMDESCEX {
    ULONG cBytes;
    VARIANT varDefaultValue;
};
struct PARAMDESC {
    PARAMDESCEX* pparamdescex;
    USHORT wParamFlags;
};
struct ELEMDESC {
    TYPEDESC tdesc;
    union {
        IDLDESC idldesc;
        PARAMDESC paramdesc;
    };
};
struct TYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    OLECHAR* lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias; // TKIND_ALIAS: the aliased type
    IDLDESC idldescType;
};
struct FUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    SHORT oVft;
    SHORT cScodes; // -1: status codes not known
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
};
struct VARDESC {
    MEMBERID memid;
    OLECHAR* lpstrSchema;
    union {
        ULONG oInst;
        VARIANT* lpvarValue;
    }; // VAR_CONST: the constant's value
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    VARKIND varkind;
};
struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

struct ITypeLib;

extern const IID IID_ITypeInfo;
extern const IID IID_ITypeInfo2;
extern const IID IID_ITypeLib;
extern const IID IID_ICreateTypeInfo;
extern const IID IID_ICreateTypeInfo2;
extern const IID IID_ICreateTypeLib;
extern const IID IID_ICreateTypeLib2;

// Read side of one type description. Strings come back as BSTRs the caller frees; the
// descriptions from Get...Desc/GetTypeAttr are freed with the matching Release... call.
struct ITypeInfo : public IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** ppVarDesc) = 0;
    // Names of a member: the member's own name first, then its parameters.
    virtual HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
    // index -1 on a dual interface is not supported (no dual interfaces here).
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) = 0;
    virtual HRESULT GetIDsOfNames(OLECHAR** rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    // memid MEMBERID_NIL: the type description itself. Any out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                     BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
    virtual void ReleaseVarDesc(VARDESC* pVarDesc) = 0;
};

struct ITypeLib : public IUnknown {
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
    // index -1: the library itself.
    virtual HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                     BSTR* pBstrHelpFile) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;
};

// Builder side of one type description (answered by every type description that the builder
// made, also after LayOut, so that members can be removed and the description laid out again).
struct ICreateTypeInfo : public IUnknown {
    virtual HRESULT SetGuid(REFGUID guid) = 0;
    virtual HRESULT SetTypeFlags(UINT uTypeFlags) = 0;
    virtual HRESULT SetDocString(const OLECHAR* pStrDoc) = 0;
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;
    virtual HRESULT SetVersion(WORD wMajorVerNum, WORD wMinorVerNum) = 0;
    // Makes another type description referable from this one (VT_USERDEFINED, implemented
    // interfaces). The same description always gets the same handle.
    virtual HRESULT AddRefTypeInfo(ITypeInfo* pTInfo, HREFTYPE* phRefType) = 0;
    virtual HRESULT AddFuncDesc(UINT index, FUNCDESC* pFuncDesc) = 0;
    virtual HRESULT AddImplType(UINT index, HREFTYPE hRefType) = 0;
    virtual HRESULT SetImplTypeFlags(UINT index, INT implTypeFlags) = 0;
    virtual HRESULT AddVarDesc(UINT index, VARDESC* pVarDesc) = 0;
    virtual HRESULT SetFuncAndParamNames(UINT index, OLECHAR** rgszNames, UINT cNames) = 0;
    virtual HRESULT SetVarName(UINT index, const OLECHAR* szName) = 0;
    virtual HRESULT SetTypeDescAlias(TYPEDESC* pTDescAlias) = 0;
    virtual HRESULT SetFuncDocString(UINT index, const OLECHAR* szDocString) = 0;
    virtual HRESULT SetVarDocString(UINT index, const OLECHAR* szDocString) = 0;
    virtual HRESULT SetFuncHelpContext(UINT index, DWORD dwHelpContext) = 0;
    virtual HRESULT SetVarHelpContext(UINT index, DWORD dwHelpContext) = 0;
    // Checks the description (names given, member ids unique per kind, references valid).
    virtual HRESULT LayOut() = 0;
};

struct ICreateTypeInfo2 : public ICreateTypeInfo {
    virtual HRESULT DeleteFuncDesc(UINT index) = 0;
    virtual HRESULT DeleteFuncDescByMemId(MEMBERID memid, INVOKEKIND invKind) = 0;
    virtual HRESULT DeleteVarDesc(UINT index) = 0;
    virtual HRESULT DeleteVarDescByMemId(MEMBERID memid) = 0;
    virtual HRESULT SetName(const OLECHAR* szName) = 0;
};

struct ICreateTypeLib : public IUnknown {
    virtual HRESULT CreateTypeInfo(const OLECHAR* szName, TYPEKIND tkind, ICreateTypeInfo** ppCTInfo) = 0;
    virtual HRESULT SetName(const OLECHAR* szName) = 0;
    virtual HRESULT SetVersion(WORD wMajorVerNum, WORD wMinorVerNum) = 0;
    virtual HRESULT SetGuid(REFGUID guid) = 0;
    virtual HRESULT SetDocString(const OLECHAR* szDoc) = 0;
    virtual HRESULT SetHelpFileName(const OLECHAR* szHelpFileName) = 0;
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;
    virtual HRESULT SetLcid(LCID lcid) = 0;
    virtual HRESULT SetLibFlags(UINT uLibFlags) = 0;
    // Nothing to write: libraries live in memory. Kept for callers written to the contract.
    virtual HRESULT SaveAllChanges() = 0;
};

struct ICreateTypeLib2 : public ICreateTypeLib {
    virtual HRESULT DeleteTypeInfo(const OLECHAR* szName) = 0;
};

// Creates an empty library in memory; the file name is ignored (libraries are not saved).
HRESULT CreateTypeLib2(SYSKIND syskind, const OLECHAR* szFile, ICreateTypeLib2** ppctlib);

// The process-wide table of loaded libraries. Libraries that provide objects register their type
// library once (RegisterTypeLib); LoadRegTypeLib finds the best match for a GUID and version
// (same major version, at least the wanted minor, highest minor wins). The object browser lists
// LoadedTypeLibs().
HRESULT RegisterTypeLib(ITypeLib* ptlib);
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor);
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
std::vector<ComPtr<ITypeLib>> LoadedTypeLibs();

// The standard automation library ("stdole", {00020430-0000-0000-C000-000000000046}, 2.0; 1.0
// answers with it too): IUnknown, IDispatch, IEnumVARIANT, IFontDisp, IPictureDisp, the
// OLE_COLOR/OLE_HANDLE/... aliases and the StdFont/StdPicture classes. Registered on first use.
extern const GUID LIBID_stdole;
ITypeLib* StdOleTypeLib(); // no reference added; lives for the process

// Aliases (of VT_I4) that tell the property list which list of choices a value takes. They stand
// in the standard library so that every dispatch table can name them as a user type.
extern const GUID GUID_OLE_COLOR; // "OLE_COLOR" (VT_UI4): a colour
extern const GUID GUID_OLE_ALIGN; // "OLE_ALIGN": left, right, centre
extern const GUID GUID_OLE_LISTVIEW; // "OLE_LISTVIEW": icon, small icon, list, report
extern const GUID GUID_OLE_DATATYPE; // "OLE_DATATYPE": long, double, currency, date, string
extern const GUID GUID_OLE_ORIENTATION; // "OLE_ORIENTATION": default, portrait, landscape
extern const GUID GUID_OLE_LINESTYLE; // "OLE_LINESTYLE": the line styles of the sheets
extern const GUID GUID_OLE_PAGEPRINT; // "OLE_PAGEPRINT": on which pages a part is printed

// Small conveniences for readers of type information.
QString TypeInfoName(ITypeInfo* ti); // the description's own name
HRESULT GetTypeInfoOfGuid(REFGUID libid, WORD major, WORD minor, REFGUID guid,
                          ITypeInfo** ppTInfo); // look-up through LoadRegTypeLib
