#pragma once
// The tree of one element kind that the choosing dialogs show: each level read from the book when
// it is first opened (and again after it was closed), texts and images from the element objects,
// so that it shows what the main tree shows; and the walk down a tree path to one element.

#include "data/session/conventions.h"

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class CElementTreeItems {
public:
    // The tree, its top item (id 0) and the path of the element the top stands for (empty: the
    // kind's root).
    CElementTreeItems(QTreeWidget* tree, long kind);

    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidgetItem* Top() const { return m_top; }
    long Kind() const { return m_kind; }
    // Empties the tree and puts a new top item in it, below which the levels are read.
    QTreeWidgetItem* Reset(long kind, const CTreePath& rootPath = CTreePath());
    // Connects expansion (reads the level) and collapse (drops it, the top stays open).
    void Connect();

    // The value the level queries carry for the book's tree procedures (QUERY_TREE::Filter).
    void SetQueryFilter(long filter) { m_filter = filter; }
    void FillLevel(QTreeWidgetItem* item);
    CTreePath PathOf(QTreeWidgetItem* item) const;
    // Opens the levels of `ids` (from the top down) and selects the last one; true when every id
    // was found. A missing step selects the deepest item found when `partial`, else nothing.
    bool SelectIds(const std::vector<long>& ids, bool partial);

    static long ItemId(const QTreeWidgetItem* item);
    // Whether the item is a shortcut: a second place of its element.
    static bool IsShortcut(const QTreeWidgetItem* item);
    // Adds an element's item at the end of the parent's children.
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, long id, bool children, bool shortcut);
    // Closes the item and drops its level, to be read again when it is opened.
    void Collapse(QTreeWidgetItem* item);
    // The item takes its element's text and image again.
    void Refresh(QTreeWidgetItem* item);

private:
    void collapsed(QTreeWidgetItem* item);

    QTreeWidget* m_tree;
    long m_kind;
    QTreeWidgetItem* m_top = nullptr;
    CTreePath m_rootPath;
    long m_filter = 0;
};
