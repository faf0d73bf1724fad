#include "platform/core/context.h"

#include <atomic>

ZemContext::~ZemContext()
{
    clear();
}

void ZemContext::clear()
{
    // The latest made first: an object may use, while it goes, those made before it.
    std::lock_guard guard(mutex_);
    while (!slots_.empty()) {
        if (slots_.back().number < kQuickSlots)
            quick_[slots_.back().number].store(nullptr, std::memory_order_release);
        std::shared_ptr<void> object = std::move(slots_.back().object);
        slots_.pop_back();
        object.reset();
    }
}

size_t ZemContext::size()
{
    std::lock_guard guard(mutex_);
    return slots_.size();
}

size_t ZemContext::nextTypeNumber()
{
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void* ZemContext::find(const std::type_info& type) const
{
    const std::type_index key(type);
    for (const Slot& slot : slots_)
        if (slot.type == key)
            return slot.object.get();
    return nullptr;
}

ZemContext& ZemContext::processContext()
{
    static ZemContext process;
    ZemContext* none = nullptr;
    installed_.compare_exchange_strong(none, &process, std::memory_order_acq_rel);
    return process;
}

ScopedContext::ScopedContext()
    : own_(std::make_unique<ZemContext>()), previous_(ZemContext::installed_.load(std::memory_order_acquire))
{
    ZemContext::installed_.store(own_.get(), std::memory_order_release);
}

ScopedContext::~ScopedContext()
{
    // The objects go while their context is still the current one: their destructors may ask
    // for each other.
    own_.reset();
    ZemContext::installed_.store(previous_, std::memory_order_release);
}
