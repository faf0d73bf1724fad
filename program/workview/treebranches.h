#pragma once
// The branches of the element tree that the user opened, kept in the user's profile for each
// book and kind of element, so that the tree opens them again at the next start, as a desktop
// program does.

class CComTreeView;

// Writes the opened branches of the tree's kind for the open book.
void SaveOpenBranches(CComTreeView& tree, long type);
// Opens the branches kept for the kind and the open book; those whose elements are gone or out of
// reach are passed over.
void RestoreOpenBranches(CComTreeView& tree, long type);
