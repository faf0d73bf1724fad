/*
 * Keeps a per-context list of close callbacks that objects join on construction and leave on
 * destruction.
 */
#include "base/ui/libraryexit.h"

#include "platform/core/context.h"

#include <algorithm>
#include <vector>

struct LibraryExits {
    std::vector<CLibraryExit*> living;
};

CLibraryExit::CLibraryExit(std::function<void()> close) : m_exits(&zemState<LibraryExits>()), m_close(std::move(close))
{
    m_exits->living.push_back(this);
}

CLibraryExit::~CLibraryExit()
{
    std::erase(m_exits->living, this);
}

void CloseLibraryWindows()
{
    const std::vector<CLibraryExit*>& living = zemState<LibraryExits>().living;
    // Copied in reverse, so an entry registered by a callback neither disturbs the iteration nor
    // runs in this pass.
    const std::vector<CLibraryExit*> exits(living.rbegin(), living.rend());
    for (CLibraryExit* exit : exits)
        exit->m_close();
}
