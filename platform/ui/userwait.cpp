#include "platform/ui/userwait.h"

#include "platform/core/context.h"

#include <utility>

namespace {

struct UserWaitHookSlot {
    UserWaitHook hook;
};

} // namespace

UserWaitHook AfxSetUserWaitHook(UserWaitHook hook)
{
    return std::exchange(zemState<UserWaitHookSlot>().hook, std::move(hook));
}

bool AfxMayWaitForUser(const QString& what)
{
    const UserWaitHook& hook = zemState<UserWaitHookSlot>().hook;
    return !hook || hook(what);
}
