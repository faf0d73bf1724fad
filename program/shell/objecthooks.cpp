#include "program/shell/objecthooks.h"

#include "data/session/bookcaches.h"
#include "platform/core/context.h"

#include <set>

namespace {

// What the areas above the shell registered in this context, and the tables they filled.
struct ShellObjects {
    ShellObjects()
    {
        // The areas' cache releases run whenever a book closes.
        extBookCacheReleases().push_back([] {
            for (const auto& release : extShellObjectFactories().releaseCaches)
                release();
        });
    }
    CShellObjectFactories factories;
    std::set<void (*)()> registered;
};

} // namespace

CShellObjectFactories& extShellObjectFactories()
{
    return zemState<ShellObjects>().factories;
}

bool FirstRegistration(void (*area)())
{
    return zemState<ShellObjects>().registered.insert(area).second;
}

COleVariant MemberObject(IDispatch* object)
{
    COleVariant value;
    if (object) {
        value.vt = VT_DISPATCH;
        value.pdispVal = object;
    }
    return value;
}
