/*
 * Implements run-time type tests over a chain of CRuntimeClass records linked by m_pBaseClass, and
 * a process-wide table from class name to record. Register fills the table and FromName reads it,
 * both under one mutex; CreateObject calls the record's factory.
 */
#include "platform/core/object.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {
struct Registry {
    std::mutex lock;
    std::unordered_map<std::string, const CRuntimeClass*> byName;
};
Registry& registry()
{
    // Built on first use, so a registration from another file's static initialiser finds it ready
    // whatever the initialisation order.
    static Registry r;
    return r;
}
} // namespace

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

bool CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // Compares addresses, starting with this class, so a class counts as derived from itself; a
    // null pBaseClass gives false.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byName.find(lpszClassName);
    return it == r.byName.end() ? nullptr : it->second;
}

void CRuntimeClass::Register(const CRuntimeClass* pClass)
{
    if (!pClass || !pClass->m_lpszClassName)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Only the pointer is kept, so the record must outlive its use here; a repeated name replaces
    // the earlier entry.
    r.byName[pClass->m_lpszClassName] = pClass;
}
