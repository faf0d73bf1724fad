/*
 * Ties a CObject subclass to one static CRuntimeClass record with its name, size, schema, factory
 * and base link. A class puts a DECLARE_ macro in its body and the matching IMPLEMENT_ macro in
 * one source file; the three levels add, in turn, type tests, creation by name and reading from an
 * archive. GetRuntimeClass is virtual, so IsKindOf and IsSerializable called through a CObject
 * pointer consult the record of the object's own class. The DYNCREATE and SERIAL forms also define
 * a static AFX_CLASSINIT, whose constructor enters the record in the name table.
 */
#pragma once
// The class library's root object with run-time class information: a class is known by
// its name and schema so that archives can create it again (dynamic creation).
// Classes register themselves through IMPLEMENT_SERIAL / IMPLEMENT_DYNCREATE.

#include "platform/core/types.h"

class CArchive;
class CObject;

// A schema with this bit accepts any stored schema; the object reads it with
// CArchive::GetObjectSchema.
inline constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;

// An aggregate filled by position in ZEM_IMPLEMENT_RUNTIMECLASS and for classCObject, so a change
// to the order of the fields must be made in both places too.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)(); // null: not dynamically creatable
    // Null only for CObject among the records built here, which is where a walk up the chain ends.
    const CRuntimeClass* m_pBaseClass;

    // The macro-made factories use new, so the caller owns the object they return.
    CObject* CreateObject() const; // null when not creatable
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    // A registered class by name (exact, case-sensitive), or null.
    static const CRuntimeClass* FromName(const char* lpszClassName);
    static void Register(const CRuntimeClass* pClass);
};

class CObject {
public:
    virtual ~CObject() = default;
    // A subclass without a DECLARE_ macro inherits its base's override and is therefore reported
    // as that base.
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    bool IsKindOf(const CRuntimeClass* pClass) const;
    bool IsSerializable() const;

    static const CRuntimeClass classCObject;

protected:
    // Protected, so a plain CObject cannot be created or copied on its own, while subclasses can
    // still be copied.
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Registers a class at static-initialisation time.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(const CRuntimeClass* pNewClass) { CRuntimeClass::Register(pNewClass); }
};

// RUNTIME_CLASS(CFoo) becomes &CFoo::classCFoo. The name is pasted onto "class", so it must be
// unqualified: a namespace prefix would break the token.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Leaves the access level public, so members declared after it need their own access specifier.
#define DECLARE_DYNAMIC(class_name)                                                                                    \
public:                                                                                                                \
    static const CRuntimeClass class##class_name;                                                                      \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                                  \
    DECLARE_DYNAMIC(class_name)                                                                                        \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)                                                                                     \
    DECLARE_DYNCREATE(class_name)                                                                                      \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

// The base is stored by address, so the base class must have a record of its own under the same
// naming scheme. sizeof needs the complete class definition at this point.
#define ZEM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                                       \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), wSchema,   \
                                                         pfnNew, RUNTIME_CLASS(base_class_name)};                      \
    const CRuntimeClass* class_name::GetRuntimeClass() const                                                           \
    {                                                                                                                  \
        return RUNTIME_CLASS(class_name);                                                                              \
    }

// The record has no factory and is not registered: IsKindOf works, but FromName does not find the
// class.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                                 \
    ZEM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

// Needs a default constructor; since CreateObject is a member, that constructor may be private or
// protected. The registration object is static to its source file and runs before FromName can
// find the class.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                               \
    CObject* class_name::CreateObject()                                                                                \
    {                                                                                                                  \
        return new class_name;                                                                                         \
    }                                                                                                                  \
    ZEM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)                          \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

// wSchema may carry the flag bit: VERSIONABLE_SCHEMA | 2 gives 0x80000002. A value of 0xFFFF would
// make IsSerializable return false. The generated operator calls ar.ReadObject, so CArchive must
// be fully defined where the macro is used. The static_cast does no run-time check; the expected
// type is conveyed by the record passed to ReadObject.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                                         \
    CObject* class_name::CreateObject()                                                                                \
    {                                                                                                                  \
        return new class_name;                                                                                         \
    }                                                                                                                  \
    ZEM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)                         \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                                          \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& pOb)                                              \
    {                                                                                                                  \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                                      \
        return ar;                                                                                                     \
    }
