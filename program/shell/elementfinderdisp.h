#pragma once
// The element finder for scripts: criteria on the fields of one kind of element, the search, its
// results as a collection.

#include "platform/com/interfaces.h"

// A new finder of ElementType `elementType` (0-6) with the finder's extra value (for misc
// analytics, the analytic searched; 0 for all), one reference for the caller; null for a kind
// outside 0-6.
IDispatch* CreateElementFinderDisp(long elementType, long extra);

#include <functional>

class CElementFinder;

// ElementFinder.Browse: the find dialog of the finder's kind, which an area above the shell
// installs (in the context). The dialog starts from the finder's state (kind, extra value,
// criteria, results) and leaves its own in it, whichever button closed it.
using ElementBrowser = std::function<void(CElementFinder& finder)>;
ElementBrowser& ElementBrowseHook();
