/*
 * Fills a tree widget with the elements of one kind, one level at a time. Expanding an item leads
 * to FillLevel, which turns the item into a path, queries the rows below it and adds an item for
 * each; collapsing an item other than the top deletes its children and clears its loaded mark, so
 * the next expansion queries again. The id, the loaded mark and the shortcut mark sit in data
 * roles of column 0, so the items carry the state themselves. Reset creates the top item the walks
 * start from, and Connect ties the widget's signals to this cycle.
 */
#include "program/documents/elementtree.h"

#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "data/access/tree.h"
#include "platform/ui/modal.h"
#include "program/shell/node.h"
#include "program/workview/treekinds.h"

#include <QTimer>
#include <QTreeWidget>

namespace elementtree {

constexpr int kIdRole = Qt::UserRole;
constexpr int kLoadedRole = Qt::UserRole + 1;
constexpr int kShortcutRole = Qt::UserRole + 2;

void setRow(QTreeWidgetItem* item, long kind, long id, bool children)
{
    CNode* node = CElementRegistry::GetNodeNoLoad(kind, id);
    item->setData(0, kIdRole, qlonglong(id));
    item->setText(0, node->GetLabel());
    item->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(ElementImage(node)));
    // The policy is set by hand because the children are not in the widget yet, and Qt by default
    // shows no arrow on an item without child items.
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

} // namespace elementtree

CElementTreeItems::CElementTreeItems(QTreeWidget* tree, long kind) : m_tree(tree), m_kind(kind)
{
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setFont(extGetAppData()->GetUIFont());
}

long CElementTreeItems::ItemId(const QTreeWidgetItem* item)
{
    return item ? long(item->data(0, elementtree::kIdRole).toLongLong()) : 0;
}

QTreeWidgetItem* CElementTreeItems::Reset(long kind, const CTreePath& rootPath)
{
    m_kind = kind;
    m_rootPath = rootPath;
    // Clearing deletes every item, the former top included, so item pointers kept from before are
    // no longer valid.
    m_tree->clear();
    m_top = new QTreeWidgetItem(m_tree);
    m_top->setData(0, elementtree::kIdRole, qlonglong(0));
    return m_top;
}

void CElementTreeItems::Connect()
{
    QObject::connect(m_tree, &QTreeWidget::itemExpanded, m_tree, [this](QTreeWidgetItem* item) { FillLevel(item); });
    QObject::connect(m_tree, &QTreeWidget::itemCollapsed, m_tree, [this](QTreeWidgetItem* item) { collapsed(item); });
}

bool CElementTreeItems::IsShortcut(const QTreeWidgetItem* item)
{
    return item && item->data(0, elementtree::kShortcutRole).toBool();
}

QTreeWidgetItem* CElementTreeItems::AddItem(QTreeWidgetItem* parent, long id, bool children, bool shortcut)
{
    auto* child = new QTreeWidgetItem(parent);
    elementtree::setRow(child, m_kind, id, children);
    if (shortcut) {
        child->setData(0, elementtree::kShortcutRole, true);
        child->setForeground(0, m_tree->palette().brush(QPalette::Disabled, QPalette::Text));
    }
    return child;
}

void CElementTreeItems::Refresh(QTreeWidgetItem* item)
{
    if (const long id = ItemId(item)) {
        CNode* node = CElementRegistry::GetNodeNoLoad(m_kind, id);
        item->setText(0, node->GetLabel());
        item->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(ElementImage(node)));
    }
}

CTreePath CElementTreeItems::PathOf(QTreeWidgetItem* item) const
{
    CTreePath path;
    // Ids run from the item upwards, then on through the root path: item 7 under 3 under the top,
    // with root path {2}, gives 7, 3, 2. The top adds nothing itself, as the root path stands for
    // it.
    for (QTreeWidgetItem* i = item; i && i != m_top; i = i->parent())
        path.Add(DWORD(ItemId(i)));
    for (qsizetype i = 0; i < m_rootPath.GetSize(); ++i)
        path.Add(m_rootPath.GetAt(i));
    return path;
}

void CElementTreeItems::FillLevel(QTreeWidgetItem* item)
{
    if (!item || item->data(0, elementtree::kLoadedRole).toBool())
        return;
    // SelectIds fills a level and then expands it, which calls here again through the signal; the
    // mark stops that second call from adding the rows twice.
    item->setData(0, elementtree::kLoadedRole, true);
    CWaitCursor wait;
    std::vector<TreeRow> rows;
    if (!QueryTreeLevel(m_kind, PathOf(item), rows, m_filter))
        return;
    for (const TreeRow& row : rows)
        AddItem(item, row.id, row.children, row.shortcut);
    if (rows.empty() && item != m_top)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CElementTreeItems::Collapse(QTreeWidgetItem* item)
{
    if (!item || item == m_top)
        return;
    // An item that is not expanded sends no collapse signal, so its level is dropped directly in
    // the other branch.
    if (item->isExpanded())
        item->setExpanded(false); // the collapse drops the level
    else
        collapsed(item);
}

// The top item stays open; another level is read again when it is next opened.
void CElementTreeItems::collapsed(QTreeWidgetItem* item)
{
    if (item == m_top) {
        // Reopening waits for the event loop, so that the widget finishes the collapse first.
        QTimer::singleShot(0, m_tree, [this] {
            if (m_top)
                m_top->setExpanded(true);
        });
        return;
    }
    qDeleteAll(item->takeChildren());
    item->setData(0, elementtree::kLoadedRole, false);
    // The arrow returns even if the level was found empty, so that the user can open it and have
    // it read again.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

// With ids {3, 7} and no 7 below 3, `partial` selects 3 and returns false; without it the current
// item stays as it was, though the levels walked remain open. Empty ids select the top and return
// true.
bool CElementTreeItems::SelectIds(const std::vector<long>& ids, bool partial)
{
    QTreeWidgetItem* item = m_top;
    bool complete = true;
    for (long id : ids) {
        FillLevel(item);
        item->setExpanded(true);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (ItemId(item->child(i)) == id)
                next = item->child(i);
        if (!next) {
            if (!partial)
                return false;
            complete = false;
            break;
        }
        item = next;
    }
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    return complete;
}
