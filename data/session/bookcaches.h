#pragma once
// The objects that belong to the open book (its currencies, rate kinds, units, operations ...):
// each is a type of its own, made at first use (`extBookState<Cache>()`) and ended, the latest
// made first, when the book closes, before its connections go, and again when a book opens (the
// one before may have gone with its context, unclosed), so that each book the process opens reads
// its own. A cache lets go of what it holds in its destructor; what must happen at a close
// (a choice written to the profile) is the destructor of an object made when it first matters.
// The store is kept in the current context, so a test's context ends its book's objects too.

#include "platform/core/context.h"

#include <cstddef>
#include <functional>
#include <vector>

struct CBookState {
    ZemContext objects;
    // Run at every close and open before the objects end: the caches of the areas that keep
    // their own (the shell's factories add theirs when they are made).
    std::vector<std::function<void()>> releases;
};

// The open book's object of type T, made at the first call after the book opened.
template <class T>
T& extBookState()
{
    return zemState<CBookState>().objects.get<T>();
}

// How many objects the open book holds (0 after a close).
size_t BookStateSize();

std::vector<std::function<void()>>& extBookCacheReleases();
// Runs the releases and ends the book's objects (the data source does at a close and an open;
// the work area at its close).
void ReleaseBookCaches();
