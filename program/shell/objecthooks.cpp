#include "program/shell/objecthooks.h"

#include "data/session/bookcaches.h"

CShellObjectFactories& extShellObjectFactories()
{
    // Filled once when the program starts, like the shell's command table: not per-book state.
    // The areas' cache releases run whenever a book closes.
    static CShellObjectFactories factories = [] {
        extBookCacheReleases().push_back([] {
            for (const auto& release : extShellObjectFactories().releaseCaches)
                release();
        });
        return CShellObjectFactories{};
    }();
    return factories;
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
