#pragma once
// The process's state in one place. Each layer keeps its process-wide objects (the application
// data, the data source, the hooks, the locks, the registries) in the current context, made at
// first use and destroyed with the context, the latest made first. The ext* accessors of the
// layers are thin accessors over it. A test that needs fresh state installs a context of its own
// for its run with ScopedContext; the previous one is back when the guard ends.
//
// The context is for the process, not for a thread: installing one while other threads use the
// current one is the caller's fault.

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

class ZemContext {
public:
    ZemContext() = default;
    ~ZemContext();
    ZemContext(const ZemContext&) = delete;
    ZemContext& operator=(const ZemContext&) = delete;

    // The context's object of type T, default-constructed at the first call. Once made, an
    // object is found without a lock or a search: each type has a number in the process, and the
    // context keeps its objects' addresses by number (conversions of values read the locale this
    // way at every call).
    template <class T>
    T& get()
    {
        const size_t number = typeNumber<T>();
        if (number < kQuickSlots)
            if (void* found = quick_[number].load(std::memory_order_acquire))
                return *static_cast<T*>(found);
        return make<T>(number);
    }

    // Ends every object, the latest made first, leaving the context empty (an object made while
    // the others go is ended too). The destructor does the same.
    void clear();
    // How many objects the context holds.
    size_t size();

    // The current context: the one a ScopedContext installed, else the process's own. One load
    // once the process's own was first asked for.
    static ZemContext& current()
    {
        if (ZemContext* context = installed_.load(std::memory_order_acquire))
            return *context;
        return processContext();
    }

private:
    // The first use of T in this context, or a type found by a search: one numbered beyond the
    // quick slots, or one made under another number (a copy of T in another library). Apart from
    // get() so that its quick path stays small.
    template <class T>
    [[gnu::noinline]] T& make(size_t number)
    {
        std::lock_guard guard(mutex_);
        if (void* found = find(typeid(T)))
            return *static_cast<T*>(found);
        // T's constructor may ask for the objects it needs: they are made first, and so outlive T.
        auto object = std::make_shared<T>();
        T& ref = *object;
        slots_.push_back({std::type_index(typeid(T)), std::move(object), number});
        if (number < kQuickSlots)
            quick_[number].store(&ref, std::memory_order_release);
        return ref;
    }

    friend class ScopedContext;
    // The installed context: null until the process's own is first asked for, which then stands
    // in it whenever no ScopedContext is installed.
    static inline std::atomic<ZemContext*> installed_{nullptr};
    static ZemContext& processContext();
    struct Slot {
        std::type_index type;
        std::shared_ptr<void> object;
        size_t number;
    };
    void* find(const std::type_info& type) const;

    // The types numbered beyond this are found by a search under the lock.
    static constexpr size_t kQuickSlots = 1024;
    // A number for each type that a context holds, given at its first use in the process.
    static size_t nextTypeNumber();
    template <class T>
    static size_t typeNumber()
    {
        static const size_t number = nextTypeNumber();
        return number;
    }

    std::recursive_mutex mutex_;
    std::vector<Slot> slots_;
    std::array<std::atomic<void*>, kQuickSlots> quick_{};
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
