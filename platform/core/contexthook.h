#pragma once
// A hook that an area above installs in a class of a lower layer, kept in the current context: it
// ends with the context, and a new context (a test's) starts without it.

#include "platform/core/context.h"

template <class Owner, class Hook>
struct ContextHook {
    Hook hook;
};

// The current context's hook of type `Hook` for `Owner`: empty until an area sets it.
template <class Owner, class Hook>
Hook& zemHook()
{
    return zemState<ContextHook<Owner, Hook>>().hook;
}
