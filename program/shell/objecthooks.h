#pragma once
// Automation objects that areas above the shell make: the collections of tree elements (the
// automation model) and the Site snapshot of the element tree. The shell's own objects (the work
// area, element objects, the element finder) hand them out through these factories, so the shell
// needs no include of theirs; each area fills its factory once at start-up.

#include "platform/core/unknown.h"

#include <functional>
#include <vector>

struct CShellObjectFactories {
    // A new collection of tree elements of ElementType `kind` (0-6) holding `ids` in order;
    // `parent` is the element whose children they are (0: none, e.g. search results). One
    // reference for the caller.
    std::function<IDispatch*(long kind, const std::vector<long>& ids, long parent)> elementCollection;
    // A new Site object for the element tree's current item, or null when no item is selected
    // or no tree exists. One reference for the caller.
    std::function<IDispatch*()> site;
};

// The factories; an empty one means the area that makes the object is not linked (tests of the
// shell alone): callers then answer Nothing.
CShellObjectFactories& extShellObjectFactories();
