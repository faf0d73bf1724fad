#include "data/session/bookcaches.h"

#include <utility>

std::vector<std::function<void()>>& extBookCacheReleases()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}

void ReleaseBookCaches()
{
    // By index: a release may register another cache's release for the next book.
    auto& releases = extBookCacheReleases();
    for (size_t k = 0; k < releases.size(); ++k)
        releases[k]();
}

bool AddBookCacheRelease(std::function<void()> release)
{
    extBookCacheReleases().push_back(std::move(release));
    return true;
}
