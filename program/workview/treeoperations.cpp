// The element tree's operations on elements: delete, the tree's own cut, copy and paste, and the
// moves, copies and shortcuts that a drop or a paste asks for.
#include "program/workview/comtreeview.h"

#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/documents/favorites.h"
#include "platform/ui/modal.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/workview/treekinds.h"
#include "program/workview/treeviewids.h"

#include <QLineEdit>

#include <algorithm>
// ---- delete ---------------------------------------------------------------------------------

bool CComTreeView::CanDelete() const
{
    QTreeWidgetItem* item = currentItem();
    if (!item || !ItemId(item) || IsInsideShortcut(item) || extIsReadOnly())
        return false;
    // A shortcut passes even with children, since Delete then removes tree paths and not the
    // element itself.
    if (IsShortcutItem(item))
        return true;
    const CNode* node = nodeOf(item);
    // The flag is asked besides the items because a level that was never opened has no child items
    // yet.
    return item->childCount() == 0 && !(node && (node->m_flags & CNode::HasChildren));
}

// Gathers the item's path and then those of its whole subtree, a parent before its children.
// Expanding comes before the loop because it fills a level not read so far; without it, deeper
// paths would be missed.
void CComTreeView::collectPaths(QTreeWidgetItem* item, std::vector<CTreePath>& paths)
{
    paths.push_back(CollectTreePath(item));
    item->setExpanded(true);
    for (int k = 0; k < item->childCount(); ++k)
        collectPaths(item->child(k), paths);
}

void CComTreeView::removeItemsOf(long id)
{
    // Shortcuts let one element show at several places, so the whole tree is searched for the id.
    QList<QTreeWidgetItem*> found;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (ItemId(*it) == id)
            found << *it;
    // The deepest go first, so that none is deleted twice with its parent.
    std::sort(found.begin(), found.end(), [this](auto* a, auto* b) { return Depth(a) > Depth(b); });
    std::vector<QTreeWidgetItem*> parents;
    for (QTreeWidgetItem* item : found) {
        QTreeWidgetItem* parent = item->parent();
        resetItem(item);
        if (currentItem() == item)
            setCurrentItem(parent);
        delete item;
        // A parent that is itself in the list will be deleted in a later round, so it is left out
        // of the refresh below, which would otherwise touch a freed item.
        if (std::find(found.begin(), found.end(), parent) == found.end())
            parents.push_back(parent);
    }
    for (QTreeWidgetItem* parent : parents)
        refreshHasChildren(parent);
}

void CComTreeView::Delete()
{
    QTreeWidgetItem* item = currentItem();
    if (!CanDelete() || !granted(item, 0x8, true))
        return;
    // Both are read now because the item itself is deleted further down.
    const long id = ItemId(item);
    QTreeWidgetItem* parent = item->parent();
    if (m_type == etFavorites) {
        // The folder goes with its references; the documents and reports stay.
        if (AfxMessageBox(IDS_CONFIRM_DELETE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK || !FAVORITES_INFO::DB_Delete(id))
            return;
        removeItemsOf(id);
        CElementRegistry::ReleaseNode(m_type, id);
    } else if (IsShortcutItem(item)) {
        if (AfxMessageBox(IDS_DELETE_SHORTCUT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        std::vector<CTreePath> paths;
        {
            CWaitCursor wait;
            collectPaths(item, paths);
        }
        // The book is changed first; if that fails, the tree still shows the shortcut.
        if (!iDBTreeDeletePathes(ElementType(m_type), paths))
            return;
        resetItem(item);
        setCurrentItem(parent);
        delete item;
        refreshHasChildren(parent);
    } else {
        if (m_type == etAgent && id == extGetAppData()->m_nMyCompanyID) {
            AfxMessageBox(IDS_OWN_COMPANY, MB_OK | MB_ICONERROR);
            return;
        }
        CNode* node = CElementRegistry::GetNode(id, m_type);
        CWorkArea* area = extGetWorkArea();
        // The node and the work area can each refuse, and both are asked before the user has to
        // confirm. There may be no work area, which counts as consent.
        if (!node->CanDelete() || (area && !area->FireCanDelete(m_type, id)))
            return;
        // The count only picks the question: 1 gets the plain one, 2 or more the one about
        // shortcuts.
        const bool shortcuts = iDBTreeCountShortcut(ElementType(m_type), id) >= 2;
        if (AfxMessageBox(shortcuts ? UINT(IDS_HAS_SHORTCUTS_DELETE) : UINT(IDS_CONFIRM_DELETE),
                          MB_OKCANCEL | MB_ICONQUESTION)
            != IDOK)
            return;
        if (!node->Delete())
            return;
        // The items go before the node is released, so none is left showing an element whose node
        // was given up. The work area hears of the deletion last, once the tree matches the book.
        removeItemsOf(id);
        CElementRegistry::ReleaseNode(m_type, id);
        if (area)
            area->FireAfterDelete(m_type, id);
    }
    clearMarks();
    announce(currentItem(), false);
}

// ---- cut, copy, paste and the moves ---------------------------------------------------------

bool CComTreeView::isInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* top) const
{
    // The walk starts at the item itself, so an item counts as lying in its own subtree.
    for (const QTreeWidgetItem* i = item; i; i = i->parent())
        if (i == top)
            return true;
    return false;
}

void CComTreeView::markSubtree(QTreeWidgetItem* item, bool cut, bool on)
{
    // A null item is allowed, so clearMarks can call this without asking whether anything is
    // marked.
    if (!item)
        return;
    QFont font = item->font(0);
    if (cut)
        font.setStrikeOut(on);
    else
        font.setBold(on);
    item->setFont(0, font);
    // An empty brush brings back the default colour; only a cut that is being switched on turns
    // the text gray.
    item->setForeground(0, cut && on ? QBrush(Qt::gray) : QBrush());
    for (int k = 0; k < item->childCount(); ++k)
        markSubtree(item->child(k), cut, on);
}

void CComTreeView::clearMarks()
{
    // The flag must match how the item was marked, since a cut is undone through the strikeout and
    // a copy through the bold font.
    markSubtree(m_cut, true, false);
    markSubtree(m_copy, false, false);
    m_cut = m_copy = nullptr;
}

void CComTreeView::Cut()
{
    // A name being edited takes the text commands.
    if (QLineEdit* edit = editor())
        return edit->cut();
    QTreeWidgetItem* item = currentItem();
    if (!item || item == Root() || !ItemId(item) || m_type == etAccount || IsInsideShortcut(item))
        return;
    // Old marks go before the new one is set, as clearMarks empties both pointers. After a cut or
    // a copy, just one of m_cut and m_copy is set.
    clearMarks();
    m_cut = item;
    markSubtree(item, true, true);
}

void CComTreeView::Copy()
{
    if (QLineEdit* edit = editor())
        return edit->copy();
    QTreeWidgetItem* item = currentItem();
    // Unlike Cut, this takes accounts and items inside a shortcut, because copying leaves the
    // source where it is.
    if (!item || item == Root() || !ItemId(item))
        return;
    clearMarks();
    m_copy = item;
    markSubtree(item, false, true);
}

bool CComTreeView::CanPaste() const
{
    QTreeWidgetItem* target = currentItem();
    // Only a cut counts here; a copied item is pasted through PasteAs. The cut item and everything
    // below it are ruled out as targets.
    if (!m_cut || m_type == etAccount || !target || isInSubtree(target, m_cut) || IsShortcutItem(target))
        return false;
    return target == Root() || ItemId(target) != 0;
}

void CComTreeView::Paste()
{
    if (QLineEdit* edit = editor())
        return edit->paste();
    if (!CanPaste())
        return;
    QTreeWidgetItem* source = m_cut;
    QTreeWidgetItem* target = currentItem();
    // CanDropOn adds the refusal of the item's present parent, which CanPaste lets through. The
    // marks are cleared even when the move is refused, so another try needs a new cut.
    if (CanDropOn(source, target) && TargetAccepts(source, target))
        Move(source, target);
    clearMarks();
}

void CComTreeView::PasteAs(UINT command)
{
    QTreeWidgetItem* source = m_copy;
    QTreeWidgetItem* target = currentItem();
    if (!source || !target || !CanDropOn(source, target) || !TargetAccepts(source, target))
        return;
    // Any command other than ID_PASTE_COPY makes a shortcut.
    if (command == ID_PASTE_COPY)
        CopyElement(source, target);
    else
        MakeShortcut(source, target);
    markSubtree(m_copy, false, false);
    m_copy = nullptr;
}

bool CComTreeView::CanDropOn(QTreeWidgetItem* source, QTreeWidgetItem* target) const
{
    if (!source || !target || source == target || source == Root())
        return false;
    // With A holding B, A cannot be dropped on B, which would put it below itself, nor B on A,
    // where it already is.
    if (IsShortcutItem(target) || isInSubtree(target, source) || target == source->parent())
        return false;
    if (target != Root() && !ItemId(target))
        return false;
    return true;
}

bool CComTreeView::TargetAccepts(QTreeWidgetItem* source, QTreeWidgetItem* target) const
{
    CNode* sourceNode = nodeOf(source);
    CNode* targetNode = target == Root() ? nullptr : nodeOf(target);
    // The root, or a side without a node, counts as accepting; otherwise the target's node
    // decides.
    return !sourceNode || !targetNode || targetNode->CanMoveTo(sourceNode);
}

bool CComTreeView::Move(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    if (!source || !target || (target != Root() && !ItemId(target)) || !ItemId(source))
        return false;
    if (target != Root() && nodeOf(target) && !granted(target, 0x2, true))
        return false;
    if (!granted(source, 0x40, true))
        return false;
    const long sourceId = ItemId(source);
    const long targetId = ItemId(target);
    const ElementType type = ElementType(m_type);
    if (iDBTreeChildPresent(type, sourceId, targetId)) {
        AfxMessageBox(comtreeview::IDS_ALREADY_THERE, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // A target that stands at two or more places is refused; the top, with id 0, skips this test.
    if (targetId && iDBTreeCountShortcut(type, targetId) >= 2) {
        AfxMessageBox(comtreeview::IDS_TARGET_SHORTCUTS_MOVE, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const bool sourceIsShortcut = IsShortcutItem(source);
    // An element with shortcuts cannot be moved, but one of its shortcuts can, so the count is
    // asked only for an item that is no shortcut itself.
    if (!sourceIsShortcut && iDBTreeCountShortcut(type, sourceId) > 1) {
        AfxMessageBox(comtreeview::IDS_SOURCE_SHORTCUTS, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Both paths are collected while the items still stand in the tree, and the tree is changed
    // only after the book took the move.
    const CTreePath sourcePath = CollectTreePath(source);
    const CTreePath targetPath = CollectTreePath(target);
    if (!iDBDoDragDropMove(type, sourcePath, targetPath, sourceIsShortcut))
        return false;
    QTreeWidgetItem* oldParent = source->parent();
    resetItem(source);
    if (currentItem() == source)
        setCurrentItem(oldParent);
    // Paste clears the marks after this returns, so a pointer to the item must be dropped before
    // the item is deleted.
    if (m_cut == source)
        m_cut = nullptr;
    if (m_copy == source)
        m_copy = nullptr;
    delete source;
    if (target != Root()) {
        resetItem(target);
        refreshHasChildren(target);
        target->setExpanded(true);
    } else {
        addElementItem(target, sourceId, iDBLoadHasChildren(type, sourceId), sourceIsShortcut);
    }
    if (oldParent != Root())
        refreshHasChildren(oldParent);
    setCurrentItem(target);
    announce(target, false);
    // The work area is told last, when the tree already shows the new place.
    if (CWorkArea* area = extGetWorkArea())
        area->FireOnDragDrop(m_type, sourceId, targetId);
    return true;
}

bool CComTreeView::MakeShortcut(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    if (!source || !target || !ItemId(source))
        return false;
    const long sourceId = ItemId(source);
    const long targetId = ItemId(target);
    // Compares ids and not items, so a second item of the same element is caught too.
    if (sourceId == targetId) {
        AfxMessageBox(comtreeview::IDS_INTO_CHILD, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (IsShortcutItem(target)) {
        AfxMessageBox(comtreeview::IDS_SHORTCUT_IN_SHORTCUT, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (IsShortcutItem(source)) {
        AfxMessageBox(comtreeview::IDS_SHORTCUT_OF_SHORTCUT, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    CWaitCursor wait;
    const ElementType type = ElementType(m_type);
    if (targetId && !granted(target, 0x2, true))
        return false;
    if (iDBTreeChildPresent(type, sourceId, targetId)) {
        AfxMessageBox(comtreeview::IDS_ALREADY_THERE, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (targetId && iDBTreeCountShortcut(type, targetId) >= 2) {
        AfxMessageBox(comtreeview::IDS_TARGET_SHORTCUTS_LINK, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!iDBDoDragDropCopy(type, CollectTreePath(source), CollectTreePath(target), true))
        return false;
    QTreeWidgetItem* made = nullptr;
    if (target == Root()) {
        made = addElementItem(target, sourceId, iDBLoadHasChildren(type, sourceId), true);
    } else {
        resetItem(target);
        refreshHasChildren(target);
        target->setExpanded(true);
        made = FindChild(target, sourceId);
    }
    // The lookup under the target may find nothing; the shortcut exists in the book all the same,
    // so the result is still true.
    if (made) {
        scrollToItem(made);
        setCurrentItem(made);
    }
    return true;
}

bool CComTreeView::CopyElement(QTreeWidgetItem* source, QTreeWidgetItem* target)
{
    CNode* sourceNode = nodeOf(source);
    if (!source || !target || !sourceNode || IsShortcutItem(target) || (target != Root() && !ItemId(target)))
        return false;
    if (!granted(target, 0x2, true))
        return false;
    ::NewElement request;
    request.parent = ItemId(target);
    request.subKind = short(sourceNode->m_type);
    request.text = comtreeview::loadText(comtreeview::IDS_COPY_OF) + sourceNode->m_name;
    // CreateTreeElement splits an account's text at the first blank, so the code has to come
    // first; otherwise the first word would be taken for it.
    if (m_type == etAccount)
        request.text = NodeCode(sourceNode) + QLatin1Char(' ') + request.text;
    const long id = CreateTreeElement(m_type, request);
    if (!id)
        return false;
    CNode* made = CElementRegistry::GetNodeNoLoad(m_type, id);
    made->UpdateLabel();
    made->CopyFrom(sourceNode);
    QTreeWidgetItem* item = nullptr;
    // A filled level is not read again by expanding, so the item is added by hand. An unfilled one
    // is read when it expands and brings the new element along; adding it there as well would show
    // it twice.
    if (target == Root() || target->data(0, FilledRole).toBool()) {
        item = addElementItem(target, id, false, false);
        target->setExpanded(true);
    } else {
        target->setExpanded(true);
        item = FindChild(target, id);
    }
    refreshHasChildren(target);
    if (item) {
        scrollToItem(item);
        setCurrentItem(item);
    }
    return true;
}
