/*
 * Runs the registered releases before ending the open book's objects; the releases stay registered
 * and run again at the next call.
 */
#include "data/session/bookcaches.h"

size_t BookStateSize()
{
    return zemState<CBookState>().objects.size();
}

std::vector<std::function<void()>>& extBookCacheReleases()
{
    return zemState<CBookState>().releases;
}

void ReleaseBookCaches()
{
    // By index: a release may add another.
    auto& releases = extBookCacheReleases();
    for (size_t k = 0; k < releases.size(); ++k)
        releases[k]();
    zemState<CBookState>().objects.clear();
}
