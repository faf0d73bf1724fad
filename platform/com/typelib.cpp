// In-memory type libraries: the builder (ICreateTypeLib2/ICreateTypeInfo2) and the reader
// (ITypeLib/ITypeInfo) are the same objects, so a library made at run time is read back exactly
// as it was described, and members can be removed and the description laid out again.

#include "platform/com/typeinfo.h"
#include "platform/com/refcounted.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

// A type as stored: a chain for VT_PTR / VT_SAFEARRAY, a handle for VT_USERDEFINED.
struct TypeNode {
    // A default node is VT_EMPTY with no handle and no inner type; an alias whose type was never
    // set reads back that way.
    VARTYPE vt = VT_EMPTY;
    // Index into m_refs of the description that owns the node, so it means nothing in another
    // description. It is set only for VT_USERDEFINED.
    HREFTYPE href = 0;
    // Shared so that copying a node is cheap. This is sound because a chain is not changed once
    // copyType has built it.
    std::shared_ptr<TypeNode> inner;
};

// Copies the caller's TYPEDESC chain by recursion, so the caller may free its own structures
// afterwards. A VT_PTR to a VT_USERDEFINED with handle 3 becomes a VT_PTR node whose inner node
// has href 3.
TypeNode copyType(const TYPEDESC& td)
{
    TypeNode n;
    n.vt = td.vt;
    // lptdesc and hreftype share a union, so vt decides which one may be read. A pointer or array
    // without a target is stored as a node without an inner type.
    if ((td.vt == VT_PTR || td.vt == VT_SAFEARRAY) && td.lptdesc)
        n.inner = std::make_shared<TypeNode>(copyType(*td.lptdesc));
    else if (td.vt == VT_USERDEFINED)
        n.href = td.hreftype;
    return n;
}

// Owns a VARIANT for the lifetime of the description.
struct OwnedVariant {
    VARIANT v;
    // The variant must be initialised before anything else touches it, since both assignment and
    // the destructor clear it.
    OwnedVariant() { VariantInit(&v); }
    OwnedVariant(const OwnedVariant& o)
    {
        // VariantCopy clears its target first, so the raw memory has to become a valid empty
        // variant beforehand. With a copy constructor declared and no move constructor, moving a
        // ParamInfo or VarInfo also copies the value through here.
        VariantInit(&v);
        VariantCopy(&v, const_cast<VARIANT*>(&o.v));
    }
    OwnedVariant& operator=(const OwnedVariant& o)
    {
        // Without this test a self-assignment would clear the value that it is about to copy.
        if (this != &o) {
            VariantClear(&v);
            VariantCopy(&v, const_cast<VARIANT*>(&o.v));
        }
        return *this;
    }
    ~OwnedVariant() { VariantClear(&v); }
};

// One parameter as stored. Its name is not here but in FuncInfo::names, one place further along
// than the parameter's own position.
struct ParamInfo {
    TypeNode type;
    USHORT flags = 0;
    // Set only when the flag PARAMFLAG_FHASDEFAULT came together with a value record. A separate
    // marker is needed because an empty variant can itself be a default.
    bool hasDefault = false;
    OwnedVariant def;
};

// One function as stored. The parameter count is not kept but taken from params.size(), so the two
// cannot drift apart.
struct FuncInfo {
    MEMBERID memid = 0;
    FUNCKIND funckind = FUNC_DISPATCH;
    INVOKEKIND invkind = INVOKE_FUNC;
    CALLCONV callconv = CC_STDCALL;
    SHORT cParamsOpt = 0;
    SHORT oVft = 0;
    WORD flags = 0;
    TypeNode ret;
    std::vector<ParamInfo> params;
    std::vector<SCODE> scodes;
    // Tells "no status codes" (known, empty list, reported as 0) from "not known" (reported as
    // -1).
    bool scodesKnown = false;
    // Stays empty after AddFuncDesc until SetFuncAndParamNames fills it; LayOut refuses a function
    // that still has no name. Entry k, for k of 1 or more, names parameter k - 1.
    std::vector<QString> names; // own name, then parameters
    QString doc;
    DWORD help = 0;
};

// One variable or constant as stored. The value counts only for VAR_CONST and is an empty variant
// for the other kinds.
struct VarInfo {
    MEMBERID memid = 0;
    VARKIND varkind = VAR_DISPATCH;
    WORD flags = 0;
    TypeNode type;
    OwnedVariant value; // VAR_CONST
    QString name;
    QString doc;
    DWORD help = 0;
};

// The materialised form handed to readers; kept until the matching Release call.
struct DescBlock {
    // A deque, because adding at the end leaves references to existing elements valid. Pointers
    // into it are stored in the TYPEDESCs, and a growing vector would leave them dangling.
    std::deque<TYPEDESC> nodes;
    // A vector, since readers need the parameters as one contiguous array. It must get its full
    // size before any element's address is taken.
    std::vector<ELEMDESC> params;
    // Also a deque, as each parameter's pparamdescex points at an element here while more may
    // still be added.
    std::deque<PARAMDESCEX> defaults;
    std::vector<SCODE> scodes;
    FUNCDESC func{};
    VARDESC var{};
    // Target of lpvarValue for constants, so the pointer stays good exactly as long as the block
    // does.
    VARIANT value;
    TYPEATTR attr{};
    DescBlock() { VariantInit(&value); }
    ~DescBlock()
    {
        VariantClear(&value);
        // Default values are raw VARIANTs inside a plain structure, so nothing else would free the
        // strings or objects they hold.
        for (PARAMDESCEX& d : defaults)
            VariantClear(&d.varDefaultValue);
    }
    // Turns a stored chain back into linked TYPEDESCs, with the outermost in out and the others in
    // nodes. For a pointer to VT_I4, out gets VT_PTR and points at a new node that holds VT_I4 and
    // a null pointer.
    void fill(TYPEDESC& out, const TypeNode& n)
    {
        out.vt = n.vt;
        out.lptdesc = nullptr;
        if (n.inner) {
            nodes.emplace_back();
            TYPEDESC& inner = nodes.back();
            // The recursion may add more nodes, yet the reference to this one holds because the
            // deque does not move its elements.
            fill(inner, *n.inner);
            out.lptdesc = &inner;
        } else if (n.vt == VT_USERDEFINED) {
            out.hreftype = n.href;
        }
    }
};

// CTypeInfo points back to its library, while the library owns CTypeInfo objects. CTypeInfo's
// methods that call the library are therefore defined after both classes.
class CTypeLib;

// One type description, both built and read through the same object. It has two IUnknown bases but
// a single count, which is the library's. Members are addressed by their position in the vectors,
// so inserting or deleting one shifts the positions after it. The vectors are not covered by a
// mutex, so building must not overlap with reading on another thread.
class CTypeInfo final : public ITypeInfo, public ICreateTypeInfo2 {
public:
    // The library pointer takes no reference; CTypeLib::CreateTypeInfo has already checked that
    // the name is not empty and not in use.
    CTypeInfo(CTypeLib* lib, QString name, TYPEKIND kind) : m_lib(lib), m_name(std::move(name)), m_kind(kind) {}

    // IUnknown: a description lives as long as its library; counting goes to the library.
    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ITypeInfo
    HRESULT GetTypeAttr(TYPEATTR** pp) override;
    HRESULT GetFuncDesc(UINT index, FUNCDESC** pp) override;
    HRESULT GetVarDesc(UINT index, VARDESC** pp) override;
    HRESULT GetNames(MEMBERID memid, BSTR* names, UINT cMax, UINT* pc) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* p) override;
    HRESULT GetImplTypeFlags(UINT index, INT* p) override;
    HRESULT GetIDsOfNames(OLECHAR** names, UINT c, MEMBERID* ids) override;
    HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* help, BSTR* file) override;
    HRESULT GetRefTypeInfo(HREFTYPE h, ITypeInfo** pp) override;
    HRESULT GetContainingTypeLib(ITypeLib** pp, UINT* pIndex) override;
    // All three Release methods find the block by the very address that the matching Get method
    // handed out.
    void ReleaseTypeAttr(TYPEATTR* p) override { releaseBlock(p); }
    void ReleaseFuncDesc(FUNCDESC* p) override { releaseBlock(p); }
    void ReleaseVarDesc(VARDESC* p) override { releaseBlock(p); }

    // ICreateTypeInfo2
    HRESULT SetGuid(REFGUID guid) override
    {
        m_guid = guid;
        return S_OK;
    }
    HRESULT SetTypeFlags(UINT f) override
    {
        // Only the low 16 bits are kept, the width of TYPEATTR::wTypeFlags.
        m_typeFlags = WORD(f);
        return S_OK;
    }
    HRESULT SetDocString(const OLECHAR* s) override
    {
        m_doc = OleStrToQString(s);
        return S_OK;
    }
    HRESULT SetHelpContext(DWORD h) override
    {
        m_help = h;
        return S_OK;
    }
    HRESULT SetVersion(WORD ma, WORD mi) override
    {
        m_major = ma;
        m_minor = mi;
        return S_OK;
    }
    HRESULT AddRefTypeInfo(ITypeInfo* ti, HREFTYPE* ph) override;
    HRESULT AddFuncDesc(UINT index, FUNCDESC* fd) override;
    HRESULT AddImplType(UINT index, HREFTYPE h) override;
    HRESULT SetImplTypeFlags(UINT index, INT flags) override;
    HRESULT AddVarDesc(UINT index, VARDESC* vd) override;
    HRESULT SetFuncAndParamNames(UINT index, OLECHAR** names, UINT c) override;
    HRESULT SetVarName(UINT index, const OLECHAR* name) override;
    HRESULT SetTypeDescAlias(TYPEDESC* td) override;
    HRESULT SetFuncDocString(UINT index, const OLECHAR* s) override;
    HRESULT SetVarDocString(UINT index, const OLECHAR* s) override;
    HRESULT SetFuncHelpContext(UINT index, DWORD h) override;
    HRESULT SetVarHelpContext(UINT index, DWORD h) override;
    HRESULT LayOut() override;
    HRESULT DeleteFuncDesc(UINT index) override;
    HRESULT DeleteFuncDescByMemId(MEMBERID memid, INVOKEKIND ik) override;
    HRESULT DeleteVarDesc(UINT index) override;
    HRESULT DeleteVarDescByMemId(MEMBERID memid) override;
    HRESULT SetName(const OLECHAR* s) override
    {
        m_name = OleStrToQString(s);
        return S_OK;
    }

    const QString& name() const { return m_name; }
    const GUID& guid() const { return m_guid; }
    TYPEKIND kind() const { return m_kind; }
    CTypeLib* lib() const { return m_lib; }
    QString doc() const { return m_doc; }
    DWORD help() const { return m_help; }

private:
    // Exactly one of the two pointers is set by AddRefTypeInfo. A handle is the position in
    // m_refs; entries are added at the end and not removed, so a handle stays valid for the life
    // of the description.
    struct RefEntry {
        ITypeInfo* raw = nullptr; // a description of the same library (no reference: no cycle)
        ComPtr<ITypeInfo> foreign; // a description of another library
        ITypeInfo* get() const { return raw ? raw : foreign.get(); }
    };
    // href is a handle into m_refs, and flags holds the IMPLTYPEFLAG bits, 0 until
    // SetImplTypeFlags is called.
    struct ImplEntry {
        HREFTYPE href;
        INT flags;
    };

    template <class T>
    void releaseBlock(T* p);
    const FuncInfo* findFunc(MEMBERID memid) const;
    const VarInfo* findVar(MEMBERID memid) const;
    // True if each user type in the chain uses a handle that AddRefTypeInfo has already given out.
    bool validRef(const TypeNode& n) const;

    // Not counted: the library owns this object, and a reference back would keep both alive for
    // ever.
    CTypeLib* m_lib;
    QString m_name;
    TYPEKIND m_kind;
    GUID m_guid{};
    WORD m_typeFlags = 0;
    QString m_doc;
    DWORD m_help = 0;
    WORD m_major = 0, m_minor = 0;
    // Used only for TKIND_ALIAS; SetTypeDescAlias refuses the other kinds.
    TypeNode m_alias;
    std::vector<FuncInfo> m_funcs;
    std::vector<VarInfo> m_vars;
    std::vector<ImplEntry> m_impl;
    std::vector<RefEntry> m_refs;
    // Guards m_out only, so that several readers can fetch and release descriptions at the same
    // time.
    QMutex m_outMutex;
    // Blocks now in readers' hands, keyed by the address of the attr, func or var member inside
    // them. The unique_ptr keeps that address fixed when the map rehashes. Blocks that were not
    // released are freed with the description.
    std::unordered_map<const void*, std::unique_ptr<DescBlock>> m_out;
};

// The library owns its descriptions and carries the one reference count for itself and all of
// them. Holding any description therefore keeps the whole library alive, and the raw pointers
// between descriptions rest on this.
class CTypeLib final : public CRefCounted<ITypeLib, ICreateTypeLib2> {
public:
    explicit CTypeLib(SYSKIND sys) : m_sys(sys) {}

    UINT GetTypeInfoCount() override { return UINT(m_infos.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** pp) override
    {
        if (!pp)
            return E_INVALIDARG;
        *pp = nullptr;
        if (index >= m_infos.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *pp = m_infos[index].get();
        // Counts for the returned description too, because CTypeInfo::Release passes the caller's
        // later Release on to this library.
        AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* p) override
    {
        if (!p)
            return E_INVALIDARG;
        if (index >= m_infos.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *p = m_infos[index]->kind();
        return S_OK;
    }
    // Returns the first match in order of creation. Descriptions taken out by DeleteTypeInfo are
    // not searched.
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** pp) override
    {
        if (!pp)
            return E_INVALIDARG;
        *pp = nullptr;
        for (auto& ti : m_infos) {
            if (IsEqualGUID(ti->guid(), guid)) {
                *pp = ti.get();
                AddRef();
                return S_OK;
            }
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // The caller gets its own copy, so later changes to the library do not show in it. It has to
    // come back through ReleaseTLibAttr, which does the matching delete.
    HRESULT GetLibAttr(TLIBATTR** pp) override
    {
        if (!pp)
            return E_INVALIDARG;
        *pp = new TLIBATTR{m_guid, m_lcid, m_sys, m_major, m_minor, m_flags};
        return S_OK;
    }
    // Each out pointer is optional. An unset help file gives a null string rather than an empty
    // one.
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help, BSTR* file) override
    {
        if (index == -1) {
            if (name)
                *name = QStringToBstr(m_name);
            if (doc)
                *doc = QStringToBstr(m_doc);
            if (help)
                *help = m_help;
            if (file)
                *file = m_helpFile.isEmpty() ? nullptr : QStringToBstr(m_helpFile);
            return S_OK;
        }
        if (index < 0 || size_t(index) >= m_infos.size())
            return TYPE_E_ELEMENTNOTFOUND;
        // MEMBERID_NIL asks the description for its own name and documentation instead of a
        // member's.
        return m_infos[size_t(index)]->GetDocumentation(MEMBERID_NIL, name, doc, help, file);
    }
    void ReleaseTLibAttr(TLIBATTR* p) override { delete p; }

    HRESULT CreateTypeInfo(const OLECHAR* szName, TYPEKIND kind, ICreateTypeInfo** pp) override
    {
        if (!pp || !szName)
            return E_INVALIDARG;
        *pp = nullptr;
        QString name = OleStrToQString(szName);
        if (name.isEmpty())
            return E_INVALIDARG;
        // Names are unique regardless of case: with "Font" present, "FONT" gives
        // TYPE_E_NAMECONFLICT. The name of a deleted description is free again, since m_removed is
        // not looked at.
        for (auto& ti : m_infos)
            if (ti->name().compare(name, Qt::CaseInsensitive) == 0)
                return TYPE_E_NAMECONFLICT;
        // Held by unique_ptr so that the object stays put when the vector grows; callers and
        // RefEntry::raw keep plain pointers to it.
        m_infos.push_back(std::make_unique<CTypeInfo>(this, name, kind));
        *pp = static_cast<ICreateTypeInfo2*>(m_infos.back().get());
        AddRef();
        return S_OK;
    }
    HRESULT SetName(const OLECHAR* s) override
    {
        m_name = OleStrToQString(s);
        return S_OK;
    }
    HRESULT SetVersion(WORD ma, WORD mi) override
    {
        m_major = ma;
        m_minor = mi;
        return S_OK;
    }
    HRESULT SetGuid(REFGUID g) override
    {
        m_guid = g;
        return S_OK;
    }
    HRESULT SetDocString(const OLECHAR* s) override
    {
        m_doc = OleStrToQString(s);
        return S_OK;
    }
    HRESULT SetHelpFileName(const OLECHAR* s) override
    {
        m_helpFile = OleStrToQString(s);
        return S_OK;
    }
    HRESULT SetHelpContext(DWORD h) override
    {
        m_help = h;
        return S_OK;
    }
    HRESULT SetLcid(LCID l) override
    {
        m_lcid = l;
        return S_OK;
    }
    HRESULT SetLibFlags(UINT f) override
    {
        m_flags = WORD(f);
        return S_OK;
    }
    HRESULT SaveAllChanges() override { return S_OK; }
    HRESULT DeleteTypeInfo(const OLECHAR* szName) override
    {
        // The description leaves the library's list but stays alive with the library: readers
        // may still hold it, and other descriptions may refer to it.
        QString name = OleStrToQString(szName);
        for (auto it = m_infos.begin(); it != m_infos.end(); ++it) {
            if ((*it)->name().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Ownership must move out before the erase, which would otherwise destroy the
            // description.
            m_removed.push_back(std::move(*it));
            // Later descriptions move down one index. The iterator is no longer valid after this,
            // hence the immediate return.
            m_infos.erase(it);
            return S_OK;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }

    // Compares addresses, not names. A deleted description is no longer in the list and gives -1,
    // which GetContainingTypeLib passes on as the largest UINT.
    int indexOf(const CTypeInfo* ti) const
    {
        for (size_t i = 0; i < m_infos.size(); ++i)
            if (m_infos[i].get() == ti)
                return int(i);
        return -1;
    }
    const QString& helpFile() const { return m_helpFile; }
    LCID lcid() const { return m_lcid; }

private:
    // The casts matter: the read side and the builder side are different base subobjects with
    // different addresses. IID_IUnknown always yields the ITypeLib side, so callers can compare
    // identities.
    void* findInterface(REFIID iid) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ITypeLib))
            return static_cast<ITypeLib*>(this);
        if (IsEqualGUID(iid, IID_ICreateTypeLib) || IsEqualGUID(iid, IID_ICreateTypeLib2))
            return static_cast<ICreateTypeLib2*>(this);
        return nullptr;
    }
    SYSKIND m_sys;
    GUID m_guid{};
    LCID m_lcid = 0;
    WORD m_major = 0, m_minor = 0, m_flags = 0;
    QString m_name, m_doc, m_helpFile;
    DWORD m_help = 0;
    // The position here is the index that GetTypeInfo and GetDocumentation take.
    std::vector<std::unique_ptr<CTypeInfo>> m_infos;
    // Deleted descriptions, kept until the library itself goes so that pointers to them stay
    // valid.
    std::vector<std::unique_ptr<CTypeInfo>> m_removed;
};

// IID_IUnknown always yields the ITypeInfo side, which keeps the identity pointer stable. One
// ICreateTypeInfo2 pointer serves both builder interfaces, since the second derives from the
// first.
HRESULT CTypeInfo::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ITypeInfo))
        *ppv = static_cast<ITypeInfo*>(this);
    else if (IsEqualGUID(iid, IID_ICreateTypeInfo) || IsEqualGUID(iid, IID_ICreateTypeInfo2))
        *ppv = static_cast<ICreateTypeInfo2*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}
// The number returned is the library's count, not the number of holders of this description.
ULONG CTypeInfo::AddRef()
{
    return m_lib->AddRef();
}
ULONG CTypeInfo::Release()
{
    // This may destroy the library and this object with it, so no member may be touched after the
    // call.
    return m_lib->Release();
}

// Erasing the entry destroys the block and, with it, every nested type, default value and status
// code the reader was given. Null is ignored, and an address that is not in m_out changes nothing.
template <class T>
void CTypeInfo::releaseBlock(T* p)
{
    if (!p)
        return;
    QMutexLocker lock(&m_outMutex);
    m_out.erase(static_cast<const void*>(p));
}

// Builds a snapshot in a new block, so the reader's copy is not affected by later edits. The block
// is filled before the mutex is taken, as no other thread can know of it yet.
HRESULT CTypeInfo::GetTypeAttr(TYPEATTR** pp)
{
    if (!pp)
        return E_INVALIDARG;
    auto block = std::make_unique<DescBlock>();
    TYPEATTR& a = block->attr;
    a.guid = m_guid;
    a.lcid = m_lib->lcid();
    a.memidConstructor = MEMBERID_NIL;
    a.memidDestructor = MEMBERID_NIL;
    a.typekind = m_kind;
    a.cFuncs = WORD(m_funcs.size());
    a.cVars = WORD(m_vars.size());
    a.cImplTypes = WORD(m_impl.size());
    // A dispatch interface exposes the seven slots of IDispatch.
    a.cbSizeVft = WORD((m_kind == TKIND_DISPATCH ? 7 : 0) * sizeof(void*));
    a.cbAlignment = WORD(sizeof(void*));
    a.wTypeFlags = m_typeFlags;
    a.wMajorVerNum = m_major;
    a.wMinorVerNum = m_minor;
    // For the other kinds tdescAlias keeps the zeros from the block's initialisation.
    if (m_kind == TKIND_ALIAS)
        block->fill(a.tdescAlias, m_alias);
    *pp = &a;
    QMutexLocker lock(&m_outMutex);
    // The key is an address inside the block. Moving the unique_ptr does not move the block, so
    // the pointer already given to the caller stays good.
    m_out[&a] = std::move(block);
    return S_OK;
}

// Builds a complete copy of one function; all pointers in the result lead into the same block. The
// result therefore outlives a later DeleteFuncDesc and ends with ReleaseFuncDesc.
HRESULT CTypeInfo::GetFuncDesc(UINT index, FUNCDESC** pp)
{
    if (!pp)
        return E_INVALIDARG;
    *pp = nullptr;
    if (index >= m_funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    const FuncInfo& f = m_funcs[index];
    auto block = std::make_unique<DescBlock>();
    FUNCDESC& d = block->func;
    d.memid = f.memid;
    d.funckind = f.funckind;
    d.invkind = f.invkind;
    d.callconv = f.callconv;
    d.cParams = SHORT(f.params.size());
    d.cParamsOpt = f.cParamsOpt;
    d.oVft = f.oVft;
    d.wFuncFlags = f.flags;
    block->scodes = f.scodes;
    // Known codes report their number, which may be 0; unknown ones report -1.
    d.cScodes = f.scodesKnown ? SHORT(f.scodes.size()) : SHORT(-1);
    d.lprgscode = block->scodes.empty() ? nullptr : block->scodes.data();
    block->fill(d.elemdescFunc.tdesc, f.ret);
    // Sized once, before the loop takes references to elements; growing it later would invalidate
    // those and the array pointer set below.
    block->params.resize(f.params.size());
    for (size_t i = 0; i < f.params.size(); ++i) {
        ELEMDESC& e = block->params[i];
        block->fill(e.tdesc, f.params[i].type);
        e.paramdesc.wParamFlags = f.params[i].flags;
        e.paramdesc.pparamdescex = nullptr;
        if (f.params[i].hasDefault) {
            block->defaults.emplace_back();
            PARAMDESCEX& ex = block->defaults.back();
            ex.cBytes = sizeof(PARAMDESCEX);
            // The record must hold a valid empty variant before VariantCopy, which clears its
            // target first.
            VariantInit(&ex.varDefaultValue);
            VariantCopy(&ex.varDefaultValue, const_cast<VARIANT*>(&f.params[i].def.v));
            e.paramdesc.pparamdescex = &ex;
        }
    }
    d.lprgelemdescParam = block->params.empty() ? nullptr : block->params.data();
    *pp = &d;
    QMutexLocker lock(&m_outMutex);
    m_out[&d] = std::move(block);
    return S_OK;
}

// Works as GetFuncDesc does, with a single type and, for a constant, its value.
HRESULT CTypeInfo::GetVarDesc(UINT index, VARDESC** pp)
{
    if (!pp)
        return E_INVALIDARG;
    *pp = nullptr;
    if (index >= m_vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    const VarInfo& v = m_vars[index];
    auto block = std::make_unique<DescBlock>();
    VARDESC& d = block->var;
    d.memid = v.memid;
    d.varkind = v.varkind;
    d.wVarFlags = v.flags;
    d.lpstrSchema = nullptr;
    block->fill(d.elemdescVar.tdesc, v.type);
    d.elemdescVar.paramdesc = {nullptr, 0};
    // lpvarValue and oInst share a union, so varkind tells the reader which one is meaningful. The
    // value is a copy inside the block and must not be used after ReleaseVarDesc.
    if (v.varkind == VAR_CONST) {
        VariantCopy(&block->value, const_cast<VARIANT*>(&v.value.v));
        d.lpvarValue = &block->value;
    } else {
        d.oInst = 0;
    }
    *pp = &d;
    QMutexLocker lock(&m_outMutex);
    m_out[&d] = std::move(block);
    return S_OK;
}

// Returns the first function with this id. A property's get and put may share one id: with the get
// at index 0 and the put at index 1, the get is found. The pointer is good only until m_funcs
// changes.
const FuncInfo* CTypeInfo::findFunc(MEMBERID memid) const
{
    for (const FuncInfo& f : m_funcs)
        if (f.memid == memid)
            return &f;
    return nullptr;
}

const VarInfo* CTypeInfo::findVar(MEMBERID memid) const
{
    for (const VarInfo& v : m_vars)
        if (v.memid == memid)
            return &v;
    return nullptr;
}

// A function is preferred if a variable has the same id. The caller owns the strings that are
// written.
HRESULT CTypeInfo::GetNames(MEMBERID memid, BSTR* names, UINT cMax, UINT* pc)
{
    if (!names || !pc)
        return E_INVALIDARG;
    *pc = 0;
    std::vector<QString> found;
    if (const FuncInfo* f = findFunc(memid))
        found = f->names;
    else if (const VarInfo* v = findVar(memid))
        found = {v->name};
    else
        return TYPE_E_ELEMENTNOTFOUND;
    // Writes as many names as fit: with three names and room for two, two are written and *pc
    // becomes 2.
    UINT n = 0;
    for (; n < cMax && n < found.size(); ++n)
        names[n] = QStringToBstr(found[n]);
    *pc = n;
    return S_OK;
}

// The result is a handle of this description, to be resolved with GetRefTypeInfo on the same
// object.
HRESULT CTypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* p)
{
    if (!p)
        return E_INVALIDARG;
    if (index >= m_impl.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *p = m_impl[index].href;
    return S_OK;
}

HRESULT CTypeInfo::GetImplTypeFlags(UINT index, INT* p)
{
    if (!p)
        return E_INVALIDARG;
    if (index >= m_impl.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *p = m_impl[index].flags;
    return S_OK;
}

// names[0] is the member and the rest are names of its parameters; case does not matter. For a
// function stored as "Item" with the parameter "Index", asking for "item" and "index" gives the
// function's member id and 0.
HRESULT CTypeInfo::GetIDsOfNames(OLECHAR** names, UINT c, MEMBERID* ids)
{
    if (!names || !ids || c == 0)
        return E_INVALIDARG;
    // Marks every entry as not found, so a caller can see after a failure which names were
    // unknown.
    for (UINT i = 0; i < c; ++i)
        ids[i] = MEMBERID_NIL;
    QString first = OleStrToQString(names[0]);
    const FuncInfo* func = nullptr;
    for (const FuncInfo& f : m_funcs)
        if (!f.names.empty() && f.names[0].compare(first, Qt::CaseInsensitive) == 0) {
            func = &f;
            break;
        }
    if (!func) {
        for (const VarInfo& v : m_vars)
            if (v.name.compare(first, Qt::CaseInsensitive) == 0) {
                ids[0] = v.memid;
                // A variable has no parameters, so any further name is unknown. Its own id has
                // been stored all the same.
                return c == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        return DISP_E_UNKNOWNNAME;
    }
    ids[0] = func->memid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < c; ++i) {
        QString name = OleStrToQString(names[i]);
        // Starts at 1 because entry 0 is the function's own name; the id of a parameter is its
        // position counted from 0, hence k - 1.
        for (size_t k = 1; k < func->names.size(); ++k)
            if (func->names[k].compare(name, Qt::CaseInsensitive) == 0)
                ids[i] = MEMBERID(k - 1);
        // Parameter positions are never negative, so -1 can only mean that no match was found. The
        // loop goes on so that the remaining names are still resolved.
        if (ids[i] == MEMBERID_NIL)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// MEMBERID_NIL is tested first and stands for the description itself; then functions are searched
// before variables. The help file is always the library's, whichever member is asked for.
HRESULT CTypeInfo::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* help, BSTR* file)
{
    QString n, d;
    DWORD h = 0;
    if (memid == MEMBERID_NIL) {
        n = m_name;
        d = m_doc;
        h = m_help;
    } else if (const FuncInfo* f = findFunc(memid)) {
        n = f->names.empty() ? QString() : f->names[0];
        d = f->doc;
        h = f->help;
    } else if (const VarInfo* v = findVar(memid)) {
        n = v->name;
        d = v->doc;
        h = v->help;
    } else {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    if (name)
        *name = QStringToBstr(n);
    // A missing doc string comes back as null, while the name is passed through QStringToBstr even
    // when it is empty.
    if (doc)
        *doc = d.isEmpty() ? nullptr : QStringToBstr(d);
    if (help)
        *help = h;
    if (file)
        *file = m_lib->helpFile().isEmpty() ? nullptr : QStringToBstr(m_lib->helpFile());
    return S_OK;
}

// The handle is a plain index into m_refs. The reference added here belongs to the caller and
// keeps the library of the referred description alive.
HRESULT CTypeInfo::GetRefTypeInfo(HREFTYPE h, ITypeInfo** pp)
{
    if (!pp)
        return E_INVALIDARG;
    *pp = nullptr;
    if (h >= m_refs.size() || !m_refs[h].get())
        return TYPE_E_ELEMENTNOTFOUND;
    *pp = m_refs[h].get();
    (*pp)->AddRef();
    return S_OK;
}

// Both results are optional; AddRefTypeInfo, for one, asks for the library alone. The library
// comes back with a reference that the caller must release.
HRESULT CTypeInfo::GetContainingTypeLib(ITypeLib** pp, UINT* pIndex)
{
    if (pIndex)
        *pIndex = UINT(m_lib->indexOf(this));
    if (pp) {
        *pp = m_lib;
        m_lib->AddRef();
    }
    return S_OK;
}

// Gives handles in order of first use, starting at 0. If A got 0 and B got 1, adding A again
// returns 0 and stores nothing. Call this before describing a member that uses the type, because
// AddFuncDesc, AddVarDesc and AddImplType reject unknown handles.
HRESULT CTypeInfo::AddRefTypeInfo(ITypeInfo* ti, HREFTYPE* ph)
{
    if (!ti || !ph)
        return E_INVALIDARG;
    for (size_t i = 0; i < m_refs.size(); ++i)
        if (m_refs[i].get() == ti) {
            *ph = HREFTYPE(i);
            return S_OK;
        }
    RefEntry e;
    ComPtr<ITypeLib> owner;
    ti->GetContainingTypeLib(&owner, nullptr);
    // A reference to a sibling would count on this very library, which could then never reach
    // zero. Siblings are therefore held as plain pointers, and only descriptions of other
    // libraries are counted.
    if (owner.get() == static_cast<ITypeLib*>(m_lib))
        e.raw = ti;
    else
        e.foreign = ti;
    m_refs.push_back(std::move(e));
    *ph = HREFTYPE(m_refs.size() - 1);
    return S_OK;
}

// Follows the chain to its end, so a pointer to an array of a user type is checked as well. Types
// without a handle pass.
bool CTypeInfo::validRef(const TypeNode& n) const
{
    if (n.vt == VT_USERDEFINED)
        return n.href < m_refs.size();
    return n.inner ? validRef(*n.inner) : true;
}

// Stores a deep copy, so the caller keeps ownership of fd and all it points to. An index equal to
// the current count appends; a smaller one inserts and shifts later functions up. All checks come
// before the insert, so a failed call leaves the description as it was.
HRESULT CTypeInfo::AddFuncDesc(UINT index, FUNCDESC* fd)
{
    if (!fd || fd->cParams < 0 || (fd->cParams > 0 && !fd->lprgelemdescParam))
        return E_INVALIDARG;
    if (index > m_funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    if (m_kind != TKIND_DISPATCH && m_kind != TKIND_INTERFACE && m_kind != TKIND_MODULE)
        return TYPE_E_BADMODULEKIND;
    FuncInfo f;
    f.memid = fd->memid;
    f.funckind = fd->funckind;
    f.invkind = fd->invkind;
    f.callconv = fd->callconv;
    f.cParamsOpt = fd->cParamsOpt;
    f.oVft = fd->oVft;
    f.flags = fd->wFuncFlags;
    f.ret = copyType(fd->elemdescFunc.tdesc);
    // A negative count means "not known". A count given without a list is stored as known but
    // empty, and so reads back as 0.
    if (fd->cScodes >= 0) {
        f.scodesKnown = true;
        if (fd->lprgscode)
            f.scodes.assign(fd->lprgscode, fd->lprgscode + fd->cScodes);
    }
    for (SHORT i = 0; i < fd->cParams; ++i) {
        const ELEMDESC& e = fd->lprgelemdescParam[i];
        ParamInfo p;
        p.type = copyType(e.tdesc);
        p.flags = e.paramdesc.wParamFlags;
        // The flag alone is not enough, since the record pointer may be null. In that case the
        // flag is stored but no default value is.
        if ((p.flags & PARAMFLAG_FHASDEFAULT) && e.paramdesc.pparamdescex) {
            p.hasDefault = true;
            VariantCopy(&p.def.v, &e.paramdesc.pparamdescex->varDefaultValue);
        }
        f.params.push_back(std::move(p));
    }
    // The number of optional parameters must lie between 0 and the parameter count, so -1 is
    // refused too.
    if (f.cParamsOpt < 0 || f.cParamsOpt > SHORT(f.params.size()))
        return E_INVALIDARG;
    if (!validRef(f.ret))
        return TYPE_E_ELEMENTNOTFOUND;
    for (const ParamInfo& p : f.params)
        if (!validRef(p.type))
            return TYPE_E_ELEMENTNOTFOUND;
    m_funcs.insert(m_funcs.begin() + index, std::move(f));
    return S_OK;
}

// The handle must come from AddRefTypeInfo on this same description. Inserting before the end
// shifts the indexes that SetImplTypeFlags and the readers use.
HRESULT CTypeInfo::AddImplType(UINT index, HREFTYPE h)
{
    if (h >= m_refs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    if (index > m_impl.size())
        return TYPE_E_ELEMENTNOTFOUND;
    m_impl.insert(m_impl.begin() + index, ImplEntry{h, 0});
    return S_OK;
}

HRESULT CTypeInfo::SetImplTypeFlags(UINT index, INT flags)
{
    if (index >= m_impl.size())
        return TYPE_E_ELEMENTNOTFOUND;
    m_impl[index].flags = flags;
    return S_OK;
}

// Follows the same order as AddFuncDesc: copy, check, then insert, so a failure changes nothing.
// The variable has no name until SetVarName is called.
HRESULT CTypeInfo::AddVarDesc(UINT index, VARDESC* vd)
{
    if (!vd)
        return E_INVALIDARG;
    if (index > m_vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    VarInfo v;
    v.memid = vd->memid;
    v.varkind = vd->varkind;
    v.flags = vd->wVarFlags;
    v.type = copyType(vd->elemdescVar.tdesc);
    if (!validRef(v.type))
        return TYPE_E_ELEMENTNOTFOUND;
    // Only for a constant does the union hold a pointer; for the other kinds lpvarValue must not
    // be read.
    if (vd->varkind == VAR_CONST) {
        if (!vd->lpvarValue)
            return E_INVALIDARG;
        VariantCopy(&v.value.v, vd->lpvarValue);
    }
    m_vars.insert(m_vars.begin() + index, std::move(v));
    return S_OK;
}

// Replaces all names at once. A function with two parameters takes one to three names, and four
// are refused; names left off the end make those parameters unknown to GetIDsOfNames.
HRESULT CTypeInfo::SetFuncAndParamNames(UINT index, OLECHAR** names, UINT c)
{
    if (index >= m_funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    FuncInfo& f = m_funcs[index];
    // A property put may leave its last (value) parameter unnamed.
    if (!names || c == 0 || c > f.params.size() + 1)
        return E_INVALIDARG;
    f.names.clear();
    for (UINT i = 0; i < c; ++i)
        f.names.push_back(OleStrToQString(names[i]));
    return S_OK;
}

HRESULT CTypeInfo::SetVarName(UINT index, const OLECHAR* name)
{
    if (index >= m_vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    m_vars[index].name = OleStrToQString(name);
    return S_OK;
}

HRESULT CTypeInfo::SetTypeDescAlias(TYPEDESC* td)
{
    if (!td)
        return E_INVALIDARG;
    if (m_kind != TKIND_ALIAS)
        return TYPE_E_WRONGTYPEKIND;
    m_alias = copyType(*td);
    return S_OK;
}

HRESULT CTypeInfo::SetFuncDocString(UINT index, const OLECHAR* s)
{
    if (index >= m_funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    // An empty text reads back as a null string from GetDocumentation.
    m_funcs[index].doc = OleStrToQString(s);
    return S_OK;
}

HRESULT CTypeInfo::SetVarDocString(UINT index, const OLECHAR* s)
{
    if (index >= m_vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    m_vars[index].doc = OleStrToQString(s);
    return S_OK;
}

HRESULT CTypeInfo::SetFuncHelpContext(UINT index, DWORD h)
{
    if (index >= m_funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    m_funcs[index].help = h;
    return S_OK;
}

HRESULT CTypeInfo::SetVarHelpContext(UINT index, DWORD h)
{
    if (index >= m_vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    m_vars[index].help = h;
    return S_OK;
}

// Checks and changes nothing, so it can be run again after every edit. It stops at the first
// problem found.
HRESULT CTypeInfo::LayOut()
{
    // Every member needs a name, and one member id may appear once per kind of invocation.
    for (size_t i = 0; i < m_funcs.size(); ++i) {
        if (m_funcs[i].names.empty() || m_funcs[i].names[0].isEmpty())
            return TYPE_E_INCONSISTENTPROPFUNCS;
        // Each function is compared with those before it. A get and a put that share id 5 pass,
        // whereas two gets with id 5 give TYPE_E_DUPLICATEID.
        for (size_t k = 0; k < i; ++k)
            if (m_funcs[k].memid == m_funcs[i].memid && m_funcs[k].invkind == m_funcs[i].invkind)
                return TYPE_E_DUPLICATEID;
    }
    for (size_t i = 0; i < m_vars.size(); ++i) {
        if (m_vars[i].name.isEmpty())
            return TYPE_E_INCONSISTENTPROPFUNCS;
        // Variables have no kind of invocation, so here the id alone must be unique. Functions and
        // variables are not compared with each other.
        for (size_t k = 0; k < i; ++k)
            if (m_vars[k].memid == m_vars[i].memid)
                return TYPE_E_DUPLICATEID;
    }
    return S_OK;
}

HRESULT CTypeInfo::DeleteFuncDesc(UINT index)
{
    if (index >= m_funcs.size())
        return TYPE_E_ELEMENTNOTFOUND;
    // Functions after this one move down an index, so delete from the highest index down when
    // removing several.
    m_funcs.erase(m_funcs.begin() + index);
    return S_OK;
}

// Needs the kind as well as the id, because the get and put of a property can share an id; the
// other one stays.
HRESULT CTypeInfo::DeleteFuncDescByMemId(MEMBERID memid, INVOKEKIND ik)
{
    for (auto it = m_funcs.begin(); it != m_funcs.end(); ++it) {
        if (it->memid == memid && it->invkind == ik) {
            // The erase invalidates the iterator, so the loop must not go on.
            m_funcs.erase(it);
            return S_OK;
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CTypeInfo::DeleteVarDesc(UINT index)
{
    if (index >= m_vars.size())
        return TYPE_E_ELEMENTNOTFOUND;
    m_vars.erase(m_vars.begin() + index);
    return S_OK;
}

HRESULT CTypeInfo::DeleteVarDescByMemId(MEMBERID memid)
{
    for (auto it = m_vars.begin(); it != m_vars.end(); ++it) {
        if (it->memid == memid) {
            m_vars.erase(it);
            return S_OK;
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

// ---- the table of loaded libraries ----

struct LibKey {
    GUID guid;
    WORD major, minor;
    // Orders by GUID, then major, then minor version. The versions of one library thus stand
    // together with rising minor numbers, which LoadRegTypeLib relies on. The GUID order is plain
    // byte order and has no meaning beyond being consistent.
    bool operator<(const LibKey& o) const
    {
        int c = memcmp(&guid, &o.guid, sizeof(GUID));
        if (c != 0)
            return c < 0;
        if (major != o.major)
            return major < o.major;
        return minor < o.minor;
    }
};

// The mutex guards the map. Each entry holds a reference, so a registered library lives at least
// until it is unregistered or replaced.
struct LibTable {
    QMutex mutex;
    std::map<LibKey, ComPtr<ITypeLib>> libs;
};

LibTable& libTable()
{
    static LibTable* t = new LibTable; // outlives every static object that may still use it
    return *t;
}

} // namespace

HRESULT CreateTypeLib2(SYSKIND syskind, const OLECHAR*, ICreateTypeLib2** pp)
{
    if (!pp)
        return E_INVALIDARG;
    *pp = new CTypeLib(syskind);
    return S_OK;
}

// Registers a library under a version given by the caller instead of its own, so that one library
// can answer for several versions. LoadedTypeLibs still lists it once.
HRESULT RegisterTypeLibVersion(ITypeLib* lib, REFGUID guid, WORD major, WORD minor)
{
    LibTable& t = libTable();
    QMutexLocker lock(&t.mutex);
    t.libs[LibKey{guid, major, minor}] = lib;
    return S_OK;
}

// The GUID and version are read at this moment, so set them before registering; later changes to
// the library do not move its entry. Registering the same GUID and version again replaces the
// earlier library.
HRESULT RegisterTypeLib(ITypeLib* lib)
{
    if (!lib)
        return E_INVALIDARG;
    TLIBATTR* a = nullptr;
    HRESULT hr = lib->GetLibAttr(&a);
    if (FAILED(hr))
        return hr;
    // The key copies the values, so the attributes can be released before the table is touched.
    LibKey key{a->guid, a->wMajorVerNum, a->wMinorVerNum};
    lib->ReleaseTLibAttr(a);
    LibTable& t = libTable();
    QMutexLocker lock(&t.mutex);
    t.libs[key] = lib;
    return S_OK;
}

// Needs the exact version, unlike LoadRegTypeLib. Only the table's reference is dropped; holders
// of the library can go on using it.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD major, WORD minor)
{
    LibTable& t = libTable();
    QMutexLocker lock(&t.mutex);
    return t.libs.erase(LibKey{libID, major, minor}) ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT LoadRegTypeLib(REFGUID guid, WORD major, WORD minor, LCID, ITypeLib** pp)
{
    if (!pp)
        return E_INVALIDARG;
    *pp = nullptr;
    // Done before the mutex is taken: registering locks the same mutex, which is not recursive.
    StdOleTypeLib(); // the standard library is always there
    LibTable& t = libTable();
    QMutexLocker lock(&t.mutex);
    ITypeLib* best = nullptr;
    // The map runs through minor versions in rising order, so the last match is the highest one.
    // With 2.0, 2.3 and 3.0 registered, asking for 2.1 gives 2.3, and asking for 2.4 finds
    // nothing.
    for (auto& [key, lib] : t.libs)
        if (IsEqualGUID(key.guid, guid) && key.major == major && key.minor >= minor)
            best = lib.get();
    if (!best)
        return TYPE_E_LIBNOTREGISTERED;
    // Must happen while the mutex is held; otherwise another thread could unregister the library
    // and free it before the reference is taken.
    best->AddRef();
    *pp = best;
    return S_OK;
}

// Returns a snapshot whose entries hold their own references, so the caller can walk it without
// the mutex while libraries come and go.
std::vector<ComPtr<ITypeLib>> LoadedTypeLibs()
{
    StdOleTypeLib();
    LibTable& t = libTable();
    QMutexLocker lock(&t.mutex);
    std::vector<ComPtr<ITypeLib>> out;
    for (auto& [key, lib] : t.libs) {
        // A library registered under several versions has several entries with the same pointer,
        // and is listed only at the first.
        bool seen = false;
        for (auto& o : out)
            seen = seen || o.get() == lib.get();
        if (!seen)
            out.push_back(lib);
    }
    return out;
}

// Returns an empty string both for null and when the documentation cannot be read.
QString TypeInfoName(ITypeInfo* ti)
{
    if (!ti)
        return {};
    BSTR name = nullptr;
    if (FAILED(ti->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)))
        return {};
    // The text is copied into the QString first, so the BSTR, which belongs to this function, can
    // then be freed.
    QString s = BstrToQString(name);
    SysFreeString(name);
    return s;
}

// Failure codes of either step are passed on as they are, with *pp null if no library was found.
HRESULT GetTypeInfoOfGuid(REFGUID libid, WORD major, WORD minor, REFGUID guid, ITypeInfo** pp)
{
    if (!pp)
        return E_INVALIDARG;
    *pp = nullptr;
    ComPtr<ITypeLib> lib;
    HRESULT hr = LoadRegTypeLib(libid, major, minor, 0, &lib);
    if (FAILED(hr))
        return hr;
    // The local library reference ends here. A description made by this builder stays valid, since
    // its own reference counts on the library.
    return lib->GetTypeInfoOfGuid(guid, pp);
}
