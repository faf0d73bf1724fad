#pragma once
// The caches that belong to the open book (its currencies, rate kinds, units, operations ...) go
// when the book closes, before its connections do, and again when a book opens (the one before
// may have gone with its context, unclosed), so that each book the process opens reads its own.
// The areas that keep such caches add their release once, when the program starts: a registry
// of code like the class registry, not state of a book.

#include <functional>
#include <vector>

std::vector<std::function<void()>>& extBookCacheReleases();
// Runs every release (the data source does at a close and an open; the work area at its close).
void ReleaseBookCaches();
// Adds a release for every book from now on and gives true, so that a cache registers its own
// release where it is made (`[[maybe_unused]] static const bool released = ...`): it is emptied
// with its book whichever areas the program registered.
bool AddBookCacheRelease(std::function<void()> release);
