// The element tree's core: its items and their elements, filling level by level, the selection
// and its announcement, and the Site the work area describes.
#include "program/workview/comtreeview.h"

#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/access/accessmessages.h"
#include "data/access/tree.h"
#include "data/documents/favorites.h"
#include "data/operations/store.h"
#include "data/session/datasource.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/site.h"
#include "program/shell/workarea.h"
#include "program/workview/treebranches.h"
#include "program/workview/treeedit.h"
#include "program/workview/treekinds.h"
#include "program/workview/treeviewids.h"

#include <functional>

// Builds and drives a tree of one kind of element at a time, where each item holds only an id and
// the names and images come from the element registry. SwitchKind sets the kind and fill()
// rebuilds the items; deeper levels are read when an item is expanded and dropped again when it is
// collapsed. A change of the current item starts a timer, and announce() then sends the selection
// to onUpdate and the work area. m_filling silences these reactions during a rebuild, and
// CTreePath lists of ids carry the selection across it, since item pointers do not survive.
CComTreeView::CComTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("elementTree"));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setFont(extGetAppData()->GetUIFont());
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setItemDelegate(new CTreeEditDelegate(this));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSelectionDelay);
    // The item is announced only if it is still the current one when the delay ends; comparing the
    // pointers also covers a pending item that was reset to null meanwhile.
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_pending && m_pending == currentItem())
            announce(m_pending, false);
    });
    // The branches the user opens or closes are kept for the next start.
    QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // The level is filled before the branches are saved. While fill() runs nothing is saved,
        // because the expansions it makes itself are not the user's.
        onExpanded(item);
        if (!m_filling)
            SaveOpenBranches(*this, m_type);
    });
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        onCollapsed(item);
        if (!m_filling)
            SaveOpenBranches(*this, m_type);
    });
    QObject::connect(this, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* current) { onCurrentChanged(current); });
    ServeSite();
}

CComTreeView::~CComTreeView()
{
    if (m_site.Forget())
        extRegisterArea<CWorkViewFactories>().site = nullptr;
}

// The tree whose selection the work area's Site member describes is the one made last.
void CComTreeView::ServeSite()
{
    m_site.Set(this);
    // The callback captures no tree: it looks one up at each call and yields null when there is
    // none.
    extRegisterArea<CWorkViewFactories>().site = [] {
        CComTreeView* tree = ContextWindow<CComTreeView>::Get();
        return tree ? tree->MakeSite() : nullptr;
    };
}

// Describes the current item as a Site, or returns null when nothing is selected or the current
// item is the placeholder.
IDispatch* CComTreeView::MakeSite() const
{
    const QTreeWidgetItem* item = currentItem();
    if (!item || item == m_placeholder)
        return nullptr;
    CSiteInfo info;
    info.kind = m_type;
    info.id = ItemId(item);
    // A nonzero role is not enough here, because the favorites groups keep an image number in the
    // same role. The command's offset from ID_VIEW_UNTEMPLATED picks the type, so kTypes must
    // follow the order of the command ids: offset 0 gives etUntemplated, offset 1 etTrash.
    if (const UINT virtualCommand = item->data(0, VirtualRole).toUInt();
        virtualCommand >= ID_VIEW_UNTEMPLATED && virtualCommand <= ID_VIEW_ALL_DOCUMENTS) {
        static constexpr long kTypes[] = {etUntemplated, etTrash, etIncomplete, etAllDocuments};
        info.kind = kTypes[virtualCommand - ID_VIEW_UNTEMPLATED];
    } else if (m_type == etAccount && info.id == 0) {
        // When the only chart is not shown as an item, the root stands for it and has id 0, so the
        // chart's id is put in.
        info.id = m_defaultPlan;
    }
    // Type and name are set only when the registry finds a node; an item with id 0 is described
    // without them.
    if (const CNode* node = info.id ? CElementRegistry::FindNode(m_type, info.id) : nullptr) {
        info.type = short(node->m_type);
        info.name = node->m_name;
    }
    info.parentId = ItemId(item->parent());
    info.shortcut = IsShortcutItem(item);
    return CreateSite(info);
}

// Icons are cached by image number. Shortcut icons use the key -1 - image, so image 0 gets -1 and
// image 5 gets -6, and neither meets the key of a plain icon.
QIcon CComTreeView::iconOf(int image, bool shortcut) const
{
    const int key = shortcut ? -1 - image : image;
    auto it = m_icons.find(key);
    if (it == m_icons.end()) {
        CImageList& list = extGetAppData()->GetTreeImageList();
        it = m_icons.emplace(key, QIcon(shortcut ? list.GetImageWithOverlay(image, 69) : list.GetImage(image))).first;
    }
    return it->second;
}

// Returns 0 for null and for items without an element (the root, the favorites groups, the virtual
// items), so callers may pass item->parent() unchecked.
long CComTreeView::ItemId(const QTreeWidgetItem* item) const
{
    return item ? long(item->data(0, IdRole).toLongLong()) : 0;
}

CNode* CComTreeView::nodeOf(const QTreeWidgetItem* item) const
{
    const long id = ItemId(item);
    return id ? CElementRegistry::FindNode(m_type, id) : nullptr;
}

long CComTreeView::elementTypeOf(const QTreeWidgetItem* item) const
{
    const CNode* node = nodeOf(item);
    return node ? node->m_type : 0;
}

bool CComTreeView::IsShortcutItem(const QTreeWidgetItem* item) const
{
    return item && item->data(0, ShortcutRole).toBool();
}

// True only below the top of a shortcut: the item and its parent must both be shortcuts. A
// shortcut placed under an ordinary element gives false.
bool CComTreeView::IsInsideShortcut(const QTreeWidgetItem* item) const
{
    return item && IsShortcutItem(item) && IsShortcutItem(item->parent());
}

// Counts the parents, so the root and the virtual items beside it are at 0 and the root's children
// at 1.
int CComTreeView::Depth(const QTreeWidgetItem* item) const
{
    int depth = 0;
    for (const QTreeWidgetItem* i = item; i && i->parent(); i = i->parent())
        ++depth;
    return depth;
}

// The path runs from the item up: element 30 under 20 under 10 gives 30, 20, 10. Top-level items
// and items with id 0 add nothing.
CTreePath CComTreeView::CollectTreePath(const QTreeWidgetItem* item) const
{
    CTreePath path;
    for (const QTreeWidgetItem* i = item; i && i->parent(); i = i->parent())
        if (long id = ItemId(i))
            path.Add(DWORD(id));
    // The chart the root stands for ends every path, even the root's own, so a query for the
    // root's level reads that chart's accounts.
    if (m_type == etAccount && m_defaultPlan)
        path.Add(DWORD(m_defaultPlan));
    return path;
}

// Looks only at children already in the tree; a level that was not filled yet must be expanded
// first.
QTreeWidgetItem* CComTreeView::FindChild(QTreeWidgetItem* parent, long id)
{
    if (!parent)
        return nullptr;
    for (int k = 0; k < parent->childCount(); ++k)
        if (ItemId(parent->child(k)) == id)
            return parent->child(k);
    return nullptr;
}

bool CComTreeView::granted(const QTreeWidgetItem* item, DWORD flag, bool message) const
{
    const long id = ItemId(item);
    bool ok = false;
    // Without an element the right is checked on the kind as a whole, and the refusal is shown
    // below. For an element the message flag goes to its rights object, and the early return keeps
    // this method from showing one too.
    if (id == 0) {
        ok = extAclIsItemFlagSimple(ElementType(m_type), 0, ACL_COMMON_FLAGS(flag));
    } else {
        CNode* node = CElementRegistry::GetNodeNoLoad(m_type, id);
        return node->m_rights.IsEnabled(ACL_COMMON_FLAGS(flag), message);
    }
    if (!ok && message)
        AccessShowMessage(IDS_ACCESS_DENIED);
    return ok;
}

// ---- filling --------------------------------------------------------------------------------

void CComTreeView::SwitchKind(UINT command, const QString& title)
{
    m_timer.stop();
    // The path is saved under the old kind, so this must come before m_type changes. The root is
    // stored as an empty path, which SelectPath turns back into the root.
    if (const int index = TreeKindIndex(m_type); index >= 0) {
        QTreeWidgetItem* current = currentItem();
        m_savedPaths[size_t(index)] = current && current != Root() ? CollectTreePath(current) : CTreePath();
    }
    m_kind = FindTreeKind(command);
    m_command = command;
    m_type = m_kind ? m_kind->type : -1;
    m_title = title.isEmpty() ? CResources::LoadString(comtreeview::IDS_UNKNOWN) : title;
    fill();
}

void CComTreeView::Clear()
{
    m_timer.stop();
    m_pending = nullptr;
    // Forgetting the paths makes the next fill of any kind start at the root.
    for (CTreePath& path : m_savedPaths)
        path.RemoveAll();
    clearMarks();
    // Pointers to items are dropped before clear() deletes the items.
    m_placeholder = nullptr;
    m_dragSource = m_dragHover = nullptr;
    clear();
    m_command = 0;
    m_type = -1;
    m_kind = nullptr;
    m_last = CUpdateHint();
    m_lastSiteKind = m_lastSiteId = -1;
}

void CComTreeView::Refresh()
{
    if (!m_kind)
        return;
    QTreeWidgetItem* current = currentItem();
    // The selection is kept as ids, because fill() deletes the items. A virtual item has an empty
    // path, so its command is remembered separately.
    const CTreePath keep = current && current != Root() ? CollectTreePath(current) : CTreePath();
    const UINT virtualCommand = current ? current->data(0, VirtualRole).toUInt() : 0;
    CElementRegistry::Cache(m_type).RemoveAll();
    if (!extIsAdminMode())
        extGetIDataSource()->ReloadACL(ElementType(m_type));
    // fill() takes the selection from m_savedPaths, so the path has to be stored there before the
    // call.
    if (const int index = TreeKindIndex(m_type); index >= 0)
        m_savedPaths[size_t(index)] = keep;
    fill();
    // fill() has selected the root for the empty path; this moves the selection to the virtual
    // item and announces it without the delay.
    if (virtualCommand)
        SelectVirtual(virtualCommand);
    setFocus();
}

void CComTreeView::OnSettingsChanged(long what, long kind)
{
    if (what == SETTING_UI_FONT)
        setFont(extGetAppData()->GetUIFont());
    else if (what == SETTING_KIND_REFRESH && kind == m_type)
        m_refreshPending = true;
    else if (what == SETTING_TRASH)
        refreshTrashImage();
}

void CComTreeView::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    if (m_refreshPending) {
        // The flag is cleared first, because Refresh() itself sets the focus and would otherwise
        // ask for another refresh. The queued call lets the focus event finish before the items
        // are deleted.
        m_refreshPending = false;
        QMetaObject::invokeMethod(
            this, [this] { Refresh(); }, Qt::QueuedConnection);
    }
}

void CComTreeView::RepaintItems()
{
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        refreshItem(*it);
}

void CComTreeView::fill()
{
    // While this is set, changes of the current item are not announced, collapsed branches keep
    // their items and the open branches are not saved.
    m_filling = true;
    setUpdatesEnabled(false);
    m_timer.stop();
    m_pending = nullptr;
    m_cut = m_copy = m_dragSource = m_dragHover = m_placeholder = nullptr;
    // Reset before any level is read, since CollectTreePath would add the previous chart to the
    // new paths.
    m_defaultPlan = 0;
    clear();
    auto* root = new QTreeWidgetItem(this);
    root->setText(0, m_title);
    root->setIcon(0, iconOf(m_kind ? m_kind->rootImage : 0, false));
    root->setData(0, IdRole, 0);
    root->setData(0, ImageRole, m_kind ? m_kind->rootImage : 0);
    root->setData(0, FilledRole, true);
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
    if (m_type == etFavorites) {
        for (const auto& [text, image] : {std::pair{IDS_DOCUMENTS, int(comtreeview::IMG_FAVORITES_0)},
                                          std::pair{IDS_REPORTS, int(comtreeview::IMG_FAVORITES_1)}}) {
            auto* group = new QTreeWidgetItem(root);
            group->setText(0, comtreeview::loadText(text));
            group->setIcon(0, iconOf(image, false));
            group->setData(0, ImageRole, image);
            // The group's image number also serves as its mark; favoritesGroupOf recognises the
            // group by it.
            group->setData(0, VirtualRole, image);
            group->setData(0, FilledRole, true);
            fillFavorites(group, image == comtreeview::IMG_FAVORITES_1 ? 1 : 0);
        }
    } else {
        fillLevel(root);
    }
    root->setExpanded(true);
    // One chart of accounts: an administrator sees it opened, another user sees its accounts
    // directly under a root titled with the chart.
    if (m_type == etAccount && root->childCount() == 1 && !m_defaultPlan) {
        QTreeWidgetItem* plan = root->child(0);
        CNode* node = nodeOf(plan);
        if (extIsAdminMode() || !node || node->m_type != -1) {
            plan->setExpanded(true);
        } else {
            // The id and label are read before the item is deleted, and m_defaultPlan is set
            // before the root is filled again. With a chart of id 7 the root's path becomes just
            // 7, so fillLevel(root) reads the accounts of chart 7.
            m_defaultPlan = ItemId(plan);
            root->setText(0, node->GetLabel());
            delete plan;
            fillLevel(root);
        }
    }
    RestoreOpenBranches(*this, m_type);
    addVirtualItems();
    const int index = TreeKindIndex(m_type);
    // SelectPath returns false when part of the path is gone, yet it has selected the deepest
    // element it found. With 30 missing from 10, 20, 30 the selection stays on 20; the root is
    // taken only when nothing is current.
    if (index < 0 || !SelectPath(m_savedPaths[size_t(index)]))
        if (!currentItem())
            setCurrentItem(root);
    setUpdatesEnabled(true);
    m_filling = false;
    scrollToItem(currentItem());
    // The selection signals were ignored during the fill, so the final item is reported once by
    // hand, after m_filling is cleared.
    onCurrentChanged(currentItem());
}

void CComTreeView::fillFavorites(QTreeWidgetItem* group, long kind)
{
    struct Rows : DBC_FAVORITES_QUERY {
        std::vector<long> ids;
        void OnRow(const FAVORITES_INFO& row) override
        {
            // Each node is filled from its row before an item is made, because refreshItem takes
            // the item's label and image from the node.
            CNode* node = CElementRegistry::GetNodeNoLoad(etFavorites, row.ID);
            node->m_type = row.Kind;
            node->m_name = row.Name;
            node->UpdateLabel();
            ids.push_back(row.ID);
        }
    } rows;
    CWaitCursor wait;
    rows.QueryFolders(kind); // a failure was shown; the group keeps what was read
    for (long id : rows.ids)
        addElementItem(group, id, false, false);
    group->setExpanded(true);
}

// Accepts a group or a favorite in it and returns the group; the root and items of other kinds
// give null.
QTreeWidgetItem* CComTreeView::favoritesGroupOf(QTreeWidgetItem* item) const
{
    if (m_type != etFavorites || !item || item == Root())
        return nullptr;
    QTreeWidgetItem* group = ItemId(item) ? item->parent() : item;
    if (!group || group->parent() != Root())
        return nullptr;
    const int image = group->data(0, VirtualRole).toInt();
    return image == comtreeview::IMG_FAVORITES_0 || image == comtreeview::IMG_FAVORITES_1 ? group : nullptr;
}

void CComTreeView::addVirtualItems()
{
    struct Virtual {
        long type;
        UINT text;
        int image;
        DWORD right;
        UINT command;
    };
    static constexpr Virtual kVirtual[] = {
        {etFolder, comtreeview::IDS_INCOMPLETE, comtreeview::IMG_INCOMPLETE, 512, ID_VIEW_INCOMPLETE},
        {etFolder, comtreeview::IDS_TRASH, comtreeview::IMG_TRASH_EMPTY, 256, ID_VIEW_TRASH},
        {etFolder, comtreeview::IDS_ALL_DOCUMENTS, comtreeview::IMG_ALL_DOCUMENTS, 1024, ID_VIEW_ALL_DOCUMENTS},
        {etTemplate, comtreeview::IDS_UNTEMPLATED, comtreeview::IMG_UNTEMPLATED, 256, ID_VIEW_UNTEMPLATED},
    };
    for (const Virtual& v : kVirtual) {
        if (v.type != m_type || !extAclIsItemFlagSimple(ElementType(m_type), 0, ACL_COMMON_FLAGS(v.right)))
            continue;
        // The item is added to the tree itself, beside the root and not under it, so its path is
        // empty and SelectVirtual finds it among the top-level items.
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, comtreeview::loadText(v.text));
        item->setIcon(0, iconOf(v.image, false));
        item->setData(0, ImageRole, v.image);
        item->setData(0, VirtualRole, v.command);
        item->setData(0, FilledRole, true);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // The table gives the trash its empty image; this puts in the one that fits its contents.
    refreshTrashImage();
}

void CComTreeView::refreshTrashImage()
{
    if (m_type != etFolder)
        return;
    for (int k = 0; k < topLevelItemCount(); ++k)
        if (QTreeWidgetItem* item = topLevelItem(k); item->data(0, VirtualRole).toUInt() == ID_VIEW_TRASH) {
            const int image = DB_IsTrashEmtpy() ? comtreeview::IMG_TRASH_EMPTY : comtreeview::IMG_TRASH_FULL;
            item->setIcon(0, iconOf(image, false));
            // ImageRole must change with the icon, because announce() sends the image from the
            // role.
            item->setData(0, ImageRole, image);
        }
}

QTreeWidgetItem* CComTreeView::makeElementItem(long id, bool children, bool shortcut)
{
    auto* item = new QTreeWidgetItem();
    item->setData(0, IdRole, qlonglong(id));
    item->setData(0, ShortcutRole, shortcut);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
                   | Qt::ItemIsDropEnabled);
    // The indicator lets the user open an item whose children are not in the tree yet; opening it
    // makes onExpanded read them.
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Needs the id and shortcut roles set above: without an id refreshItem would leave the item
    // without text or icon.
    refreshItem(item);
    return item;
}

QTreeWidgetItem* CComTreeView::addElementItem(QTreeWidgetItem* parent, long id, bool children, bool shortcut)
{
    QTreeWidgetItem* item = makeElementItem(id, children, shortcut);
    parent->addChild(item);
    return item;
}

// Items with id 0 are skipped and keep the text they were given. An element with no node in the
// registry gets the missing text and image.
void CComTreeView::refreshItem(QTreeWidgetItem* item)
{
    if (!item || !ItemId(item))
        return;
    const bool shortcut = IsShortcutItem(item);
    if (CNode* node = nodeOf(item)) {
        item->setText(0, node->GetLabel());
        const int image = ElementImage(node);
        item->setData(0, ImageRole, image);
        item->setIcon(0, iconOf(image, shortcut));
    } else {
        item->setText(0, CResources::LoadString(IDS_MISSING_ELEMENT));
        item->setData(0, ImageRole, int(comtreeview::IMG_MISSING));
        item->setIcon(0, iconOf(comtreeview::IMG_MISSING, shortcut));
    }
}

// Asks the database again whether the element has children and brings the node's flag and the
// indicator in line. When it has none, its items are removed; a level already shown is not read
// anew.
void CComTreeView::refreshHasChildren(QTreeWidgetItem* item)
{
    const long id = ItemId(item);
    if (!item || !id)
        return;
    const bool children = iDBLoadHasChildren(ElementType(m_type), id);
    if (CNode* node = nodeOf(item))
        node->m_flags = children ? (node->m_flags | CNode::HasChildren) : (node->m_flags & ~DWORD(CNode::HasChildren));
    if (!children)
        qDeleteAll(item->takeChildren());
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
    refreshItem(item);
}

void CComTreeView::fillLevel(QTreeWidgetItem* parent)
{
    std::vector<TreeRow> rows;
    CWaitCursor wait;
    QueryTreeLevel(m_type, CollectTreePath(parent), rows);
    // New items take over the parent's strike-out and bold, so a level opened after its parent was
    // marked looks like the parent.
    const bool cut = parent->font(0).strikeOut();
    const bool bold = parent->font(0).bold();
    // The items are made whole first and join the tree in one step.
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(rows.size()));
    for (const TreeRow& row : rows) {
        QTreeWidgetItem* item = makeElementItem(row.id, row.children, row.shortcut);
        if (cut || bold) {
            QFont font = item->font(0);
            font.setStrikeOut(cut);
            font.setBold(bold);
            item->setFont(0, font);
        }
        items << item;
    }
    // The rows are added to whatever the parent holds, without a check for duplicates, so the
    // parent must be empty here.
    parent->addChildren(items);
    parent->setData(0, FilledRole, true);
}

void CComTreeView::onExpanded(QTreeWidgetItem* item)
{
    if (!ItemId(item) || item->data(0, FilledRole).toBool())
        return;
    CElementRegistry::GetNode(ItemId(item), m_type);
    fillLevel(item);
    // The row promised children but the query gave none, so the indicator is taken away.
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CComTreeView::resetItem(QTreeWidgetItem* item)
{
    // Whatever pointed into the children goes with them.
    for (QTreeWidgetItem** p : {&m_cut, &m_copy, &m_pending, &m_dragSource, &m_dragHover})
        if (*p && *p != item && isInSubtree(*p, item))
            *p = nullptr;
    if (m_placeholder && isInSubtree(m_placeholder, item))
        m_placeholder = nullptr;
    // The ids of the whole subtree are gathered while the items still exist, because the nodes are
    // released only after the items are gone.
    std::vector<long> ids;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* i) {
        for (int k = 0; k < i->childCount(); ++k) {
            ids.push_back(ItemId(i->child(k)));
            collect(i->child(k));
        }
    };
    collect(item);
    // Blocked signals keep setExpanded(false) from calling onCollapsed again and the removal from
    // reporting a selection change. The earlier state is restored, not simply switched on.
    const bool wasBlocked = blockSignals(true);
    item->setExpanded(false);
    qDeleteAll(item->takeChildren());
    blockSignals(wasBlocked);
    // Marks the level as unread, so the next expansion queries it again.
    item->setData(0, FilledRole, false);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    for (long id : ids)
        CElementRegistry::ReleaseNode(m_type, id);
}

void CComTreeView::onCollapsed(QTreeWidgetItem* item)
{
    if (!ItemId(item) || m_filling)
        return;
    QTreeWidgetItem* before = currentItem();
    // A selection inside the branch moves to the collapsed item before resetItem deletes the
    // children.
    const bool selectionInside = before && before != item && isInSubtree(before, item);
    if (selectionInside)
        setCurrentItem(item);
    resetItem(item);
    refreshItem(item);
    // The move above started the delay; announcing here stops the timer, so the item is sent at
    // once and only one time.
    if (selectionInside)
        announce(item, false);
}

// ---- selection ------------------------------------------------------------------------------

void CComTreeView::onCurrentChanged(QTreeWidgetItem* current)
{
    if (m_filling)
        return;
    // Each change restarts the delay, so a quick walk through the items announces only the one it
    // ends on. The hint that a change is coming goes out immediately, even when no item is
    // current.
    m_timer.stop();
    m_pending = current;
    if (onUpdate)
        onUpdate(HINT_SELECTION_CHANGING, nullptr);
    if (current)
        m_timer.start();
}

void CComTreeView::AnnounceNow()
{
    m_timer.stop();
    announce(currentItem(), false);
}

void CComTreeView::announce(QTreeWidgetItem* item, bool afterEdit)
{
    // Nothing is announced while a placeholder item exists, whichever item is passed.
    if (!item || m_placeholder)
        return;
    m_timer.stop();
    CUpdateHint hint;
    hint.command = long(m_command);
    hint.value = ItemId(item);
    hint.text = Root() ? Root()->text(0) : QString();
    hint.image = item->data(0, ImageRole).toInt();
    hint.elementType = m_type;
    hint.path = CollectTreePath(item);
    hint.flag = afterEdit;
    if (m_type == etMisc && item != Root()) {
        // The analytic kind the item belongs to: its ancestor right under the root.
        QTreeWidgetItem* top = item;
        while (top->parent() && top->parent() != Root())
            top = top->parent();
        // With A under the root, B under A and C under B, announcing C climbs to A and sends A's
        // name; announcing A itself sends an empty text.
        if (top == item) {
            hint.text.clear();
        } else {
            CNode* node = nodeOf(top);
            hint.text = node ? node->m_name : QStringLiteral("<<undefined>>");
        }
    }
    if (item == Root() && m_defaultPlan)
        hint.value = m_defaultPlan; // the root stands for the user's chart
    if (const UINT virtualCommand = item->data(0, VirtualRole).toUInt();
        virtualCommand >= ID_VIEW_UNTEMPLATED && virtualCommand <= ID_VIEW_ALL_DOCUMENTS) {
        static constexpr long kTypes[] = {etUntemplated, etTrash, etIncomplete, etAllDocuments};
        // A virtual item sends its own command and type in place of the tree's, and the incomplete
        // documents set the flag even when no edit came before.
        hint.command = long(virtualCommand);
        hint.itemText = item->text(0);
        hint.elementType = kTypes[virtualCommand - ID_VIEW_UNTEMPLATED];
        hint.flag = hint.flag || virtualCommand == ID_VIEW_INCOMPLETE;
    }
    // Stored before the call, so a listener that asks the tree for its last hint already gets this
    // one.
    m_last = hint;
    if (onUpdate)
        onUpdate(HINT_SELECTION, &hint);
    if (CWorkArea* area = extGetWorkArea(); area && item != Root())
        area->FireOnSiteChanged(m_type, ItemId(item));
}

bool CComTreeView::SelectPath(const CTreePath& path)
{
    QTreeWidgetItem* current = Root();
    if (!current)
        return false;
    bool whole = true;
    // Paths start at the element, so they are walked from the end: the outermost ancestor comes
    // first.
    for (qsizetype i = path.GetSize() - 1; i >= 0; --i) {
        if (current == Root() && m_defaultPlan && long(path.GetAt(i)) == m_defaultPlan)
            continue; // the root is the user's chart
        // Expanding emits the signal that makes onExpanded fill the level; without it FindChild
        // would not see children that were not read yet. The root's level is filled by fill().
        if (current != Root())
            current->setExpanded(true);
        QTreeWidgetItem* child = FindChild(current, long(path.GetAt(i)));
        if (!child) {
            whole = false;
            break;
        }
        current = child;
    }
    // Also reached with an empty path, which selects the root and returns true. Outside a fill the
    // announcement follows after the usual delay.
    setCurrentItem(current);
    scrollToItem(current);
    return whole;
}

bool CComTreeView::SelectVirtual(UINT command)
{
    for (int k = 0; k < topLevelItemCount(); ++k) {
        QTreeWidgetItem* item = topLevelItem(k);
        if (item->data(0, VirtualRole).toUInt() == command) {
            setCurrentItem(item);
            // Announced at once, unlike a selection made through SelectPath. False means that no
            // top-level item has the command, for example because the user lacks the right to it.
            AnnounceNow();
            return true;
        }
    }
    return false;
}
