// The element tree's drags: an element dragged inside the tree and its drop menu, rows of the
// work view's lists dropped onto an element or the trash, and Space opening or closing the item a
// drag hovers over.
#include "program/workview/comtreeview.h"

#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "platform/ui/wnd.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/workview/complistctrl.h"
#include "program/workview/treekinds.h"
#include "program/workview/treeviewids.h"
#include "platform/ui/userwait.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <functional>
#include <memory>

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

// Watches the keys while a drag is over the tree. The drag's own loop takes every key; this filter
// joins the application's after the drag has started, so it sees a key before the loop does.
class DragKeys : public QObject {
public:
    explicit DragKeys(std::function<void()> onSpace) : m_onSpace(std::move(onSpace))
    {
        AfxInstallEventFilter(QCoreApplication::instance(), this);
    }
    ~DragKeys() override { AfxRemoveEventFilter(QCoreApplication::instance(), this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space)
            return false;
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            m_onSpace();
        return true;
    }

private:
    std::function<void()> m_onSpace;
};

} // namespace comtreeview

bool CComTreeView::rowsMayLandOn(const QTreeWidgetItem* target, int dragKind) const
{
    const UINT place = target->data(0, VirtualRole).toUInt();
    switch (dragKind) {
    case 1: // documents: into a folder, the folders' root or the trash
        return m_type == etFolder && (target == Root() || ItemId(target) || place == ID_VIEW_TRASH);
    case 2: // reports and attached files: anywhere but the places of the documents
    case 3: return place != ID_VIEW_TRASH && place != ID_VIEW_INCOMPLETE && place != ID_VIEW_ALL_DOCUMENTS;
    default: return false;
    }
}

CComListCtrl* CComTreeView::listDrop(const QDropEvent* event, long& element, bool& trash, bool& selected) const
{
    CComListCtrl* list = comtreeview::listOfRows(event->mimeData());
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    element = target && target != Root() ? ItemId(target) : 0;
    trash = target && target->data(0, VirtualRole).toUInt() == ID_VIEW_TRASH;
    selected = target && target == currentItem();
    if (!list || !target)
        return nullptr;
    // The lists show the selected item's rows: that item takes them as any other of its place
    // would, and the drop there only beeps.
    if (selected)
        return rowsMayLandOn(target, list->GetDragKind()) ? list : nullptr;
    if (trash)
        return list->CanDropOnTrash() ? list : nullptr;
    // The other places of the documents (incomplete, all) take nothing; the root is the lists'.
    if (!element && target != Root())
        return nullptr;
    return list->CanDropOnElement(m_type, element) ? list : nullptr;
}

void CComTreeView::toggleDragHover()
{
    QTreeWidgetItem* item = m_dragHover;
    if (!item || item == Root()
        || (item->childCount() == 0 && item->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator))
        return;
    item->setExpanded(!item->isExpanded());
}

void CComTreeView::endDragFeedback()
{
    m_dragHover = nullptr;
    m_dragKeys.reset();
}

void CComTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    const bool rows = comtreeview::listOfRows(event->mimeData()) != nullptr;
    if ((rows || event->source() == this) && !m_dragKeys)
        m_dragKeys = std::make_unique<comtreeview::DragKeys>([this] { toggleDragHover(); });
    // Rows of a list are taken over any element; where they may go is judged as the drag moves.
    if (rows) {
        event->acceptProposedAction();
        return;
    }
    QTreeWidget::dragEnterEvent(event);
}

void CComTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    long element = 0;
    bool trash = false, selected = false;
    if (listDrop(event, element, trash, selected)) {
        m_dragHover = target;
        event->acceptProposedAction();
        return;
    }
    // The tree's own drag hovers over any item, whether or not it may land there.
    const bool own = event->source() == this && m_dragSource;
    m_dragHover = own ? target : nullptr;
    if (own && CanDropOn(m_dragSource, target)) {
        QTreeWidget::dragMoveEvent(event);
        event->accept();
    } else {
        event->ignore();
    }
}

void CComTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    endDragFeedback();
    QTreeWidget::dragLeaveEvent(event);
}

void CComTreeView::dropEvent(QDropEvent* event)
{
    endDragFeedback();
    long element = 0;
    bool trash = false, selected = false;
    if (CComListCtrl* list = listDrop(event, element, trash, selected)) {
        // The list does the work; the drag's own action is left to nobody.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (selected)
            QApplication::beep(); // the rows are where they were dropped
        else if (trash)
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
            if (AfxExecPopupMenu(menu, global) == link)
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
    QAction* chosen = AfxExecPopupMenu(menu, global);
    if (chosen == move)
        Move(source, target);
    else if (chosen && chosen == copy)
        CopyElement(source, target);
    else if (chosen == link)
        MakeShortcut(source, target);
}
