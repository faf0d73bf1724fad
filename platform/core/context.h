#pragma once
// The process's state in one place. Each layer keeps its process-wide objects (the application
// data, the data source, the hooks, the locks, the registries) in the current context, made at
// first use and destroyed with the context, the latest made first. The ext* accessors of the
// layers are thin accessors over it. A test that needs fresh state installs a context of its own
// for its run with ScopedContext; the previous one is back when the guard ends.
//
// The context is for the process, not for a thread: installing one while other threads use the
// current one is the caller's fault.

#include <memory>
#include <cstddef>
#include <mutex>
#include <typeindex>
#include <vector>

class ZemContext {
public:
    ZemContext() = default;
    ~ZemContext();
    ZemContext(const ZemContext&) = delete;
    ZemContext& operator=(const ZemContext&) = delete;

    // The context's object of type T, default-constructed at the first call.
    template <class T>
    T& get()
    {
        std::lock_guard guard(mutex_);
        if (void* found = find(typeid(T)))
            return *static_cast<T*>(found);
        // T's constructor may ask for the objects it needs: they are made first, and so outlive T.
        auto object = std::make_shared<T>();
        T& ref = *object;
        slots_.push_back({std::type_index(typeid(T)), std::move(object)});
        return ref;
    }

    // Ends every object, the latest made first, leaving the context empty (an object made while
    // the others go is ended too). The destructor does the same.
    void clear();
    // How many objects the context holds.
    size_t size();

    // The current context: the one a ScopedContext installed, else the process's own.
    static ZemContext& current();

private:
    friend class ScopedContext;
    struct Slot {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    void* find(const std::type_info& type) const;

    std::recursive_mutex mutex_;
    std::vector<Slot> slots_;
};

// Installs a fresh context for the guard's life (a test's run), then destroys it and puts the
// previous one back. Guards nest.
class ScopedContext {
public:
    ScopedContext();
    ~ScopedContext();
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;

    ZemContext& context() { return *own_; }

private:
    std::unique_ptr<ZemContext> own_;
    ZemContext* previous_;
};

// The current context's object of type T (the form the ext* accessors use).
template <class T>
T& zemState()
{
    return ZemContext::current().get<T>();
}
