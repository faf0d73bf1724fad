// The process context: one object per type, made at first use, gone latest first; a scoped
// context is fresh and gives the previous one back.
#include "platform/core/context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_gone;

struct Counter {
    int value = 0;
};

struct Early {
    ~Early() { g_gone.push_back("early"); }
};

// Made after Early, which it asks for while it is made: Early is then made first.
struct Late {
    Late() { zemState<Early>(); }
    ~Late()
    {
        // Still there while Late goes.
        g_gone.push_back(zemState<Counter>().value == 7 ? "late, counter kept" : "late, counter lost");
    }
};

} // namespace

TEST(Context, ObjectsAreMadeOnceAndGoLatestFirst)
{
    g_gone.clear();
    {
        ScopedContext context;
        zemState<Counter>().value = 7;
        EXPECT_EQ(&zemState<Counter>(), &context.context().get<Counter>());
        zemState<Late>();
        EXPECT_EQ(zemState<Counter>().value, 7);
    }
    EXPECT_EQ(g_gone, (std::vector<std::string>{"late, counter kept", "early"}));
}

TEST(Context, AScopedContextIsFreshAndGivesThePreviousBack)
{
    ScopedContext outer;
    zemState<Counter>().value = 1;
    {
        ScopedContext inner;
        EXPECT_EQ(zemState<Counter>().value, 0);
        zemState<Counter>().value = 2;
    }
    EXPECT_EQ(zemState<Counter>().value, 1);
    EXPECT_EQ(&ZemContext::current(), &outer.context());
}

TEST(Context, ClearEndsEveryObjectAndLeavesTheContextUsable)
{
    g_gone.clear();
    ScopedContext scoped;
    ZemContext& context = scoped.context();
    context.get<Late>();
    context.get<Counter>().value = 3;
    EXPECT_EQ(context.size(), 3u);
    context.clear();
    EXPECT_EQ(context.size(), 0u);
    EXPECT_EQ(g_gone, (std::vector<std::string>{"late, counter lost", "early"}));
    EXPECT_EQ(context.get<Counter>().value, 0);
}

// An object asked for while the context clears, after it went, is made anew, never the one that
// went.
TEST(Context, AnObjectAskedForAfterItWentIsMadeAnew)
{
    g_gone.clear();
    ScopedContext scoped;
    zemState<Late>();
    zemState<Counter>().value = 7; // made after Late, so it goes first
    scoped.context().clear();
    EXPECT_EQ(g_gone, (std::vector<std::string>{"late, counter lost", "early"}));
}
