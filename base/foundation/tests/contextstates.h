#pragma once
// Checks that pieces of state belong to the context: each piece is set in one context, not seen
// in a second, kept by the first through the second's life and end, and gone with its context.

#include "platform/core/context.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// One piece of state: `change` sets it away from the program's start, `changed` tells whether
// the current context has it so.
struct ContextState {
    const char* name;
    std::function<void()> change;
    std::function<bool()> changed;
};

// Runs in the caller's context, which must start with none of the states changed.
inline void ExpectEachContextHasItsOwn(const std::vector<ContextState>& states)
{
    for (const ContextState& state : states) {
        SCOPED_TRACE(state.name);
        ASSERT_FALSE(state.changed());
        state.change();
        ASSERT_TRUE(state.changed());
        {
            ScopedContext second;
            EXPECT_FALSE(state.changed()) << "the first context's is seen in the second";
            state.change();
            EXPECT_TRUE(state.changed());
        }
        EXPECT_TRUE(state.changed()) << "the second context's end took the first one's";
    }
}

inline void ExpectAnEndedContextLeavesNothing(const std::vector<ContextState>& states)
{
    {
        ScopedContext ended;
        for (const ContextState& state : states)
            state.change();
    }
    ScopedContext next;
    for (const ContextState& state : states)
        EXPECT_FALSE(state.changed()) << state.name;
}
