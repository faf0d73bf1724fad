#pragma once
// The standard interfaces of the object model beyond IUnknown/IDispatch (which live in
// platform/core/unknown.h): enumerators, connection points, class information, per-property
// browsing, error information and class factories. Abstract only; the implementations are in
// the other files of this folder. Names, identifiers and member order follow the platform's
// public documentation.

#include "platform/core/unknown.h"
#include "platform/core/variant.h"

struct ITypeInfo;

// ---- task memory (caller-owned out arrays of IPerPropertyBrowsing) ----
void* CoTaskMemAlloc(size_t cb);
void CoTaskMemFree(void* pv);

extern const IID IID_IEnumVARIANT;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;
extern const IID IID_IEnumConnections;
extern const IID IID_IEnumConnectionPoints;
extern const IID IID_IProvideClassInfo;
extern const IID IID_IProvideClassInfo2;
extern const IID IID_IProvideMultipleClassInfo;
extern const IID IID_IPerPropertyBrowsing;
extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_ISupportErrorInfo;
extern const IID IID_IClassFactory;

// For Each over a collection: Next fills up to celt values and answers S_FALSE when fewer were
// left; Skip answers S_FALSE when it reached the end first; Clone copies the position.
struct IEnumVARIANT : IUnknown {
    virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;
};

struct IConnectionPointContainer;
struct IConnectionPoint;

struct CONNECTDATA {
    IUnknown* pUnk; // the sink (a reference for the receiver of an enumeration)
    DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
    virtual HRESULT Next(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cConnections) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** ppEnum) = 0;
};

struct IEnumConnectionPoints : IUnknown {
    virtual HRESULT Next(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cConnections) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** ppEnum) = 0;
};

struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
    virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
    virtual HRESULT Unadvise(DWORD dwCookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

struct IProvideClassInfo : IUnknown {
    virtual HRESULT GetClassInfo(ITypeInfo** ppTI) = 0;
};

inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

struct IProvideClassInfo2 : IProvideClassInfo {
    virtual HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) = 0;
};

inline constexpr DWORD MULTICLASSINFO_GETTYPEINFO = 0x1;
inline constexpr DWORD MULTICLASSINFO_GETNUMRESERVEDDISPIDS = 0x2;
inline constexpr DWORD MULTICLASSINFO_GETIIDPRIMARY = 0x4;
inline constexpr DWORD MULTICLASSINFO_GETIIDSOURCE = 0x8;
inline constexpr DWORD TIFLAGS_EXTENDDISPATCHONLY = 0x1;

struct IProvideMultipleClassInfo : IProvideClassInfo2 {
    virtual HRESULT GetMultiTypeInfoCount(ULONG* pcti) = 0;
    virtual HRESULT GetInfoOfIndex(ULONG iti, DWORD dwFlags, ITypeInfo** pptiCoClass, DWORD* pdwTIFlags,
                                   ULONG* pcdispidReserved, IID* piidPrimary, IID* piidSource) = 0;
};

// Counted arrays handed out by GetPredefinedStrings; the caller frees the elements and the
// arrays with CoTaskMemFree.
struct CALPOLESTR {
    ULONG cElems;
    LPOLESTR* pElems;
};
struct CADWORD {
    ULONG cElems;
    DWORD* pElems;
};

struct IPerPropertyBrowsing : IUnknown {
    virtual HRESULT GetDisplayString(DISPID dispID, BSTR* pBstr) = 0;
    virtual HRESULT MapPropertyToPage(DISPID dispID, CLSID* pClsid) = 0;
    virtual HRESULT GetPredefinedStrings(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) = 0;
    virtual HRESULT GetPredefinedValue(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) = 0;
};

struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* pGUID) = 0;
    virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
    virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
    virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID rguid) = 0;
    virtual HRESULT SetSource(LPOLESTR szSource) = 0;
    virtual HRESULT SetDescription(LPOLESTR szDescription) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR szHelpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT LockServer(BOOL fLock) = 0;
};
