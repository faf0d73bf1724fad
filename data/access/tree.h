#pragma once
// Paths of elements in their trees and the tree operations of the tree views: move a subtree,
// make shortcuts of a subtree, count and test tree items, delete tree items. A move, a copy and a
// delete each write in one transaction: the tree changes completely or not at all.

#include "base/foundation/elementtype.h"
#include "data/session/conventions.h"

#include <vector>

// One tree item taking part in a move or copy.
class CDDElem {
public:
    virtual ~CDDElem() = default;
    long Key = 0;
    bool IsShortcut = false;
    CTreePath Path;
    bool Done = false;
};

// The most ids a path may hold: the element and eight ancestors.
inline constexpr int kMaxTreePath = 9;

bool iDBCollectPath(long id, ElementType type, CTreePath& path);
bool iDBDoDragDropMove(ElementType type, const CTreePath& source, const CTreePath& destination, bool isShortcut);
bool iDBDoDragDropCopy(ElementType type, const CTreePath& source, const CTreePath& destination, bool isShortcut);
bool iDBTreeChildPresent(ElementType type, long element, long parent);
long iDBTreeCountShortcut(ElementType type, long id);
bool iDBLoadHasChildren(ElementType type, long id);
bool iDBTreeDeletePathes(ElementType type, const std::vector<CTreePath>& paths);
