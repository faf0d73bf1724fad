#pragma once
// Report elements: the reports users attach to an element, or to every element of a kind, as
// script objects. CBRepElems lists the reports of one (kind, element id); CBRepElem is one report
// definition, which can be run for its element.

#include "platform/com/interfaces.h"

// A new listing of the reports of the element `id` of ElementType `elementType` (its own and
// those of every element of the kind), one reference for the caller.
IDispatch* CreateRepElems(long elementType, long id);
// The report definition `reportId` as a new report element, or null when it does not load.
IDispatch* LoadRepElem(long reportId);
