// The element tree's drags: an element dragged inside the tree and its drop menu, and rows of
// the work view's lists dropped onto an element or the trash.
#include "program/workview/comtreeview.h"

#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "program/shell/elements.h"
#include "program/shell/node.h"
#include "program/workview/complistctrl.h"
#include "program/workview/treekinds.h"
#include "program/workview/treeviewids.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
void CComTreeView::startDrag(Qt::DropActions actions)
{
    QTreeWidgetItem* item = currentItem();
    if (extIsReadOnly() || !item || item == Root() || !ItemId(item) || IsShortcutItem(item)
        || IsShortcutItem(item->parent()))
        return;
    if (CNode* node = nodeOf(item); node && !node->m_rights.IsEnabled(acl0040, false))
        return;
    m_dragSource = item;
    QTreeWidget::startDrag(actions);
    m_dragSource = nullptr;
}

namespace comtreeview {

// The list whose rows a drag carries; null for any other drag.
CComListCtrl* listOfRows(const QMimeData* data)
{
    return data ? dynamic_cast<CComListCtrl*>(data->property(kListOfRows).value<QObject*>()) : nullptr;
}

} // namespace comtreeview

CComListCtrl* CComTreeView::listDrop(const QDropEvent* event, long& element, bool& trash) const
{
    CComListCtrl* list = comtreeview::listOfRows(event->mimeData());
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    element = target && target != Root() ? ItemId(target) : 0;
    trash = target && target->data(0, VirtualRole).toUInt() == ID_VIEW_TRASH;
    if (!list || !target)
        return nullptr;
    if (trash)
        return list->CanDropOnTrash() ? list : nullptr;
    // The other places of the documents (incomplete, all) take nothing; the root is the lists'.
    if (!element && target != Root())
        return nullptr;
    return list->CanDropOnElement(m_type, element) ? list : nullptr;
}

void CComTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Rows of a list are taken over any element; where they may go is judged as the drag moves.
    if (comtreeview::listOfRows(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QTreeWidget::dragEnterEvent(event);
}

void CComTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    long element = 0;
    bool trash = false;
    if (listDrop(event, element, trash)) {
        event->acceptProposedAction();
        return;
    }
    if (event->source() == this && m_dragSource && CanDropOn(m_dragSource, target)) {
        QTreeWidget::dragMoveEvent(event);
        event->accept();
    } else {
        event->ignore();
    }
}

void CComTreeView::dropEvent(QDropEvent* event)
{
    long element = 0;
    bool trash = false;
    if (CComListCtrl* list = listDrop(event, element, trash)) {
        // The list does the work; the drag's own action is left to nobody.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (trash)
            list->DropOnTrash();
        else
            list->DropOnElement(m_type, element, event->modifiers() & Qt::ControlModifier);
        return;
    }
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    QTreeWidgetItem* source = m_dragSource;
    // The tree moves nothing itself: the drop menu decides.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (event->source() == this && source && CanDropOn(source, target) && TargetAccepts(source, target))
        dropMenu(source, target, mapToGlobal(event->position().toPoint()));
}

void CComTreeView::dropMenu(QTreeWidgetItem* source, QTreeWidgetItem* target, const QPoint& global)
{
    if (m_type == etAccount && target != Root()) {
        // Accounts of two charts can only be linked.
        if (NodePlanId(nodeOf(source)) != NodePlanId(nodeOf(target)) && NodePlanId(nodeOf(source))
            && NodePlanId(nodeOf(target))) {
            QMenu menu(this);
            QAction* link = menu.addAction(comtreeview::loadText(ID_SHORTCUT));
            menu.addSeparator();
            menu.addAction(comtreeview::loadText(ID_DROP_CANCEL));
            if (menu.exec(global) == link)
                MakeShortcut(source, target);
            return;
        }
    }
    QMenu menu(this);
    QAction* move = menu.addAction(comtreeview::loadText(ID_MOVE));
    QAction* copy = target == Root() ? nullptr : menu.addAction(comtreeview::loadText(ID_COPY_HERE));
    QAction* link = menu.addAction(comtreeview::loadText(ID_SHORTCUT));
    menu.addSeparator();
    menu.addAction(comtreeview::loadText(ID_DROP_CANCEL));
    QAction* chosen = menu.exec(global);
    if (chosen == move)
        Move(source, target);
    else if (chosen && chosen == copy)
        CopyElement(source, target);
    else if (chosen == link)
        MakeShortcut(source, target);
}
