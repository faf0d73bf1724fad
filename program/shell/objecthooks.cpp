#include "program/shell/objecthooks.h"

#include "data/session/bookcaches.h"
#include "platform/core/context.h"

#include <set>

namespace {

// The areas registered in this context and the lists of their events.
struct ShellAreas {
    ShellAreas()
    {
        // The areas' cache releases run whenever a book closes.
        extBookCacheReleases().push_back([] {
            for (const auto& release : extAreaEvents().releaseCaches)
                release();
        });
    }
    CAreaEvents events;
    std::set<void (*)()> registered;
};

} // namespace

CAreaNotRegistered::CAreaNotRegistered(const char* area)
    : std::logic_error(std::string("The program area \"") + area + "\" is not registered")
{}

CAreaEvents& extAreaEvents()
{
    return zemState<ShellAreas>().events;
}

bool FirstRegistration(void (*area)())
{
    return zemState<ShellAreas>().registered.insert(area).second;
}
