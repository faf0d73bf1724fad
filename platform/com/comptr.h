#pragma once
// ComPtr<T>: owns one reference to a reference-counted interface.
//
// Copying adds a reference, moving transfers it, destruction releases it. `&ptr` (or put())
// releases the current pointer and hands out the address for an out parameter, so
// `obj->QueryInterface(IID_IFoo, (void**)&foo)` and `CreateThing(&foo)` never leak.

#include <utility>

#include "platform/core/unknown.h"

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Takes a new reference (the caller keeps its own).
    ComPtr(T* p) noexcept : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& o) noexcept : ComPtr(o.m_p) {}
    ComPtr(ComPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    template <class U>
    ComPtr(const ComPtr<U>& o) noexcept : ComPtr(static_cast<T*>(o.get()))
    {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& o) noexcept
    {
        ComPtr(o).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept
    {
        ComPtr(std::move(o)).swap(*this);
        return *this;
    }
    ComPtr& operator=(T* p) noexcept
    {
        ComPtr(p).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    // Adopts a pointer that already carries a reference for us.
    static ComPtr adopt(T* p) noexcept
    {
        ComPtr r;
        r.m_p = p;
        return r;
    }
    void attach(T* p) noexcept
    {
        reset();
        m_p = p;
    }
    // Gives up ownership without releasing.
    [[nodiscard]] T* detach() noexcept
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void reset() noexcept
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    void swap(ComPtr& o) noexcept { std::swap(m_p, o.m_p); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    operator T*() const noexcept { return m_p; }

    // Address for an out parameter; the current pointer is released first.
    T** put() noexcept
    {
        reset();
        return &m_p;
    }
    T** operator&() noexcept { return put(); }

    // Hands a new reference to an out parameter (null-safe).
    HRESULT copyTo(T** out) const noexcept
    {
        if (!out)
            return E_POINTER;
        *out = m_p;
        if (m_p)
            m_p->AddRef();
        return S_OK;
    }

    // QueryInterface into another smart pointer.
    template <class U>
    HRESULT queryInterface(REFIID iid, ComPtr<U>& out) const noexcept
    {
        if (!m_p) {
            out.reset();
            return E_POINTER;
        }
        return m_p->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
    }

private:
    T* m_p = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) noexcept
{
    return a.get() == b.get();
}
template <class T>
bool operator==(const ComPtr<T>& a, std::nullptr_t) noexcept
{
    return a.get() == nullptr;
}
