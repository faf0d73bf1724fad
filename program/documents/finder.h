#pragma once
// The document finder of scripts (Workarea.Finder): criteria by field name and comparison text,
// the search, and the operations found as a collection. The criteria stay across searches until
// NewFind; every search replaces the ids found.

struct IDispatch;

// A new finder with one reference for the caller.
IDispatch* CreateDocumentFinder();
