#pragma once
// The one window of a kind (the application, the main frame, the work area, the journal ...) as
// the current context knows it. The window holds a ContextWindow, names itself when it opens and
// forgets itself when it goes, in the context it was named in even when another is current by
// then: a second context sees its own window or none, and a context that ended keeps nothing.

#include "platform/core/context.h"

#include <memory>

template <class T>
class ContextWindow {
public:
    ContextWindow() = default;
    ~ContextWindow() { Forget(); }
    ContextWindow(const ContextWindow&) = delete;
    ContextWindow& operator=(const ContextWindow&) = delete;

    // The current context's window of the kind, null while none is open.
    static T* Get() { return *zemState<Slot>().window; }

    // Names `window` as the current context's one.
    void Set(T* window)
    {
        Forget();
        std::shared_ptr<T*> slot = zemState<Slot>().window;
        *slot = window;
        m_window = window;
        m_slot = slot;
    }

    // Forgets the window named by Set, unless its context ended or has named another since.
    // True when the window was its context's one.
    bool Forget()
    {
        const std::shared_ptr<T*> slot = m_slot.lock();
        m_slot.reset();
        if (!slot || !m_window || *slot != m_window)
            return false;
        *slot = nullptr;
        return true;
    }

private:
    struct Slot {
        std::shared_ptr<T*> window = std::make_shared<T*>(nullptr);
    };
    T* m_window = nullptr;
    std::weak_ptr<T*> m_slot;
};
