// The element tree's in-place editing: renaming an element, naming a new one in its placeholder,
// and the commands that areas above the shell carry out on the current item.
#include "program/workview/comtreeview.h"

#include "base/ui/appdata.h"
#include "base/ui/inputdialog.h"
#include "data/access/acl.h"
#include "data/session/datasource.h"
#include "platform/ui/modal.h"
#include "program/shell/elementkinds.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/workview/treeedit.h"
#include "program/workview/treekinds.h"
#include "program/workview/treeviewids.h"

#include <QLineEdit>

// An edit ends in one of two ways, and both lead to finish(): an accepted text comes through
// setModelData(), a cancelled edit through closeEditor with RevertModelCache. Other hints are
// ignored here, because the text has been handed over by then.
CTreeEditDelegate::CTreeEditDelegate(CComTreeView* tree) : QStyledItemDelegate(tree), m_tree(tree)
{
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
        if (hint == QAbstractItemDelegate::RevertModelCache)
            finish(m_editing, nullptr);
    });
}

QWidget* CTreeEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    // The placeholder has no id yet and would fail CanRename(), so it is let through by name.
    // Returning null refuses the edit.
    if (!item || (item != m_tree->m_placeholder && !m_tree->CanRename()))
        return nullptr;
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(comtreeview::kMaxName);
    // The closeEditor signal does not tell the item, so it is remembered for a cancelled edit.
    m_editing = item;
    return edit;
}

void CTreeEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    CNode* node = item ? m_tree->nodeOf(item) : nullptr;
    // A placeholder has no name of its own and offers the suggested text that it shows.
    static_cast<QLineEdit*>(editor)->setText(node && item != m_tree->m_placeholder ? node->m_name
                                                                                   : index.data().toString());
    static_cast<QLineEdit*>(editor)->selectAll();
}

void CTreeEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // The model is left as it is: the item shows its old label until the tree has accepted the new
    // name.
    finish(m_tree->itemFromIndex(index), std::make_shared<QString>(static_cast<QLineEdit*>(editor)->text()));
}

// A null text means that the edit was cancelled, which differs from an empty text.
void CTreeEditDelegate::finish(QTreeWidgetItem* item, std::shared_ptr<QString> text) const
{
    m_editing = nullptr;
    if (!item)
        return;
    // Queued, so that the editor is done with the item before EndLabelEdit() deletes it or opens a
    // message box. The text is shared because the editor that held it may be gone by then. With
    // the tree as context, the call is dropped if the tree is destroyed first.
    QMetaObject::invokeMethod(
        m_tree,
        [tree = m_tree, item, text] {
            // The item may have gone meanwhile (a refill): only one the tree still holds is ended.
            if (item == tree->m_placeholder || tree->indexFromItem(item).isValid())
                tree->EndLabelEdit(item, text.get());
        },
        Qt::QueuedConnection);
}

// ---- CComTreeView: rename and new elements --------------------------------------------------

QLineEdit* CComTreeView::editor() const
{
    // The editor stands on the viewport while it edits; a closed one is hidden at once.
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    // isVisibleTo() asks about the editor itself, so it is found even while the window is hidden.
    for (QLineEdit* edit : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (edit->isVisibleTo(this))
            return edit;
    return nullptr;
}

// Tells whether the name can be edited in place. It is false when the options ask for a dialog,
// although Rename() still works then.
bool CComTreeView::CanRename() const
{
    QTreeWidgetItem* item = currentItem();
    if (!item || item == Root() || !ItemId(item) || (extGetAppData()->m_dwOptions & comtreeview::kOptRenameInDialog)
        || extIsReadOnly())
        return false;
    CNode* node = nodeOf(item);
    return node && node->m_rights.IsEnabled(acl0004, false);
}

void CComTreeView::Rename()
{
    QTreeWidgetItem* item = currentItem();
    if (!item || item == Root() || !ItemId(item) || extIsReadOnly())
        return;
    if (extGetAppData()->m_dwOptions & comtreeview::kOptRenameInDialog) {
        CNode* node = nodeOf(item);
        if (!node || !node->m_rights.IsEnabled(acl0004, true))
            return;
        QString text = node->m_name;
        // The conditions run in order: an unchanged name never reaches the node, and the tree and
        // the script hear only of a rename that succeeded.
        if (extInputDialog(IDS_RENAME_CAPTION, IDS_RENAME_PROMPT, text) && text != node->m_name && node->Rename(text)) {
            node->UpdateLabel();
            refreshItem(item);
            announce(item, true); // the caption above the tree and the views name it anew
            if (CWorkArea* area = extGetWorkArea())
                area->FireOnChanged(m_type, node->m_id);
        }
        return;
    }
    setFocus();
    // This asks the delegate for an editor, and createEditor() checks the rights through
    // CanRename().
    editItem(item);
}

// Puts a placeholder under the current item and opens its editor. True means only that the naming
// has begun: the element is created in EndLabelEdit(), or never if the user gives up. One
// placeholder can exist at a time.
bool CComTreeView::NewElement(UINT command)
{
    if (!m_kind || extIsReadOnly() || m_placeholder)
        return false;
    QTreeWidgetItem* item = currentItem();
    // A favourites folder joins the flat list of its group.
    if (QTreeWidgetItem* group = favoritesGroupOf(item))
        item = group;
    else if (!item || (item != Root() && !ItemId(item)))
        return false;
    QString text;
    int image = 0;
    short subKind = 0;
    if (m_type == etFavorites) {
        if (command != ID_NEW_FAVORITES || !favoritesGroupOf(item))
            return false;
        image = item->data(0, VirtualRole).toInt();
        // The sub-kind tells the two sorts of favourites group apart, and the group's image
        // decides it.
        subKind = image == comtreeview::IMG_FAVORITES_1 ? 1 : 0;
        text = loadText(comtreeview::IDS_NEW_FOLDER);
    } else {
        NewElementLook look;
        if (!NewElementOf(m_type, command, look))
            return false;
        // A misc group or value goes under an element of its analytic.
        if (m_type == etMisc && command != ID_NEW_MISC_KIND && !nodeOf(item))
            return false;
        subKind = look.subKind;
        text = comtreeview::loadText(look.textId);
        image = look.image;
    }
    if (!granted(item, 0x2, true))
        return false;
    // A user who is not an administrator may add at the top only with a default chart, since the
    // top item then stands for that chart.
    if (item == Root() && !extIsAdminMode() && !m_defaultPlan) {
        AfxMessageBox(comtreeview::IDS_TOP_LEVEL_ADMIN, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (IsShortcutItem(item)) {
        AfxMessageBox(IDS_INSIDE_SHORTCUT, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The new element would be one level below this item, so an item already at the limit takes
    // none.
    if (Depth(item) >= kMaxDepth) {
        AfxMessageBox(IDS_TOO_DEEP, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    item->setExpanded(true);
    auto* placeholder = new QTreeWidgetItem(item);
    placeholder->setText(0, text);
    placeholder->setIcon(0, iconOf(image, false));
    placeholder->setData(0, ImageRole, image);
    // It cannot be dragged or dropped on until it is a real element; EndLabelEdit() adds those
    // flags.
    placeholder->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    // Must be set before editItem(), because createEditor() recognises the placeholder by this
    // pointer.
    m_placeholder = placeholder;
    m_placeholderCommand = command;
    m_newSubKind = subKind;
    m_timer.stop();
    setCurrentItem(placeholder);
    scrollToItem(placeholder);
    setFocus();
    editItem(placeholder);
    return true;
}

// Finishes both a rename and the naming of a new element. Each failure goes through giveUp(),
// which removes a placeholder or puts an existing item's label back.
void CComTreeView::EndLabelEdit(QTreeWidgetItem* item, const QString* text)
{
    const bool isPlaceholder = item && item == m_placeholder;
    // The parent is read before the item is deleted, and the pointer is cleared first so that
    // nothing called during the deletion finds a dying placeholder.
    const auto giveUp = [&] {
        if (isPlaceholder) {
            QTreeWidgetItem* parent = item->parent() ? item->parent() : Root();
            m_placeholder = nullptr;
            delete item;
            setCurrentItem(parent);
            announce(parent, false);
        } else {
            refreshItem(item);
        }
    };
    if (!item)
        return;
    if (!text)
        return giveUp();
    // Blanks alone count as no name; any other text is passed on as typed.
    if (text->trimmed().isEmpty()) {
        AfxMessageBox(comtreeview::IDS_EMPTY_NAME, MB_OK | MB_ICONINFORMATION);
        return giveUp();
    }
    if (isPlaceholder) {
        QTreeWidgetItem* parent = item->parent();
        // The right was checked before the editor opened and is asked for again now that the
        // element is really created.
        if (!granted(parent, 0x2, true))
            return giveUp();
        ::NewElement request;
        // Under the top item the parent is the default chart if there is one. With a default chart
        // 12, a new account there gets parent 12 and not the top item's own id.
        request.parent = parent == Root() && m_defaultPlan ? m_defaultPlan : ItemId(parent);
        request.subKind = m_newSubKind;
        request.text = *text;
        const long id = CreateTreeElement(m_type, request);
        if (!id)
            return giveUp();
        // From here the placeholder is the element's own item: it gets the id, the usual flags and
        // the mark that its children are loaded, as a new element has none.
        m_placeholder = nullptr;
        item->setData(0, IdRole, qlonglong(id));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
                       | Qt::ItemIsDropEnabled);
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        item->setData(0, FilledRole, true);
        refreshItem(item);
        if (CNode* parentNode = nodeOf(parent))
            parentNode->m_flags |= CNode::HasChildren;
        // The script is told last, when the tree already shows the element.
        announce(item, true);
        if (CWorkArea* area = extGetWorkArea())
            area->FireAfterCreate(m_type, id);
        return;
    }
    CNode* node = nodeOf(item);
    if (node && *text != node->m_name && node->Rename(*text)) {
        node->UpdateLabel();
        refreshItem(item);
        announce(item, true);
        if (CWorkArea* area = extGetWorkArea())
            area->FireOnChanged(m_type, node->m_id);
        return;
    }
    // Reached when the name is unchanged or the rename failed.
    giveUp();
}

// Runs a command supplied by an area on the current item. False means that it is not offered for
// this kind, that a placeholder is being named or that the command itself reported failure.
bool CComTreeView::RunAreaCommand(UINT command)
{
    const auto found = AreaTreeCommand(m_type, command);
    QTreeWidgetItem* item = currentItem();
    if (!found || !item || m_placeholder)
        return false;
    long id = item == Root() ? 0 : ItemId(item);
    // The id goes in as the current element, 0 for the top item. After a command that makes a new
    // top element it is read as the id of that element.
    if (!found(id))
        return false;
    // A new reference analytic and a new chart of accounts are top elements.
    if (command != ID_NEW_MISC_REF && command != ID_NEW_ACCOUNT_PLAN) {
        refreshItem(item);
        RepaintItems();
        return true;
    }
    // A new top element: the tree shows it under its top item and the scripts hear of it.
    auto* added = new QTreeWidgetItem(Root());
    // Set up like an item that EndLabelEdit() has finished, but without a placeholder, as the
    // command has already created the element.
    added->setData(0, IdRole, qlonglong(id));
    added->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
                    | Qt::ItemIsDropEnabled);
    added->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    added->setData(0, FilledRole, true);
    refreshItem(added);
    setCurrentItem(added);
    announce(added, true);
    if (CWorkArea* area = extGetWorkArea())
        area->FireAfterCreate(m_type, id);
    return true;
}
