#include "program/workview/comtreeview.h"

#include "base/addins/addinsmanager.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "base/ui/inputdialog.h"
#include "base/ui/lookfeel.h"
#include "base/controls/bmenu.h"
#include "data/access/acl.h"
#include "data/access/accessmessages.h"
#include "data/access/tree.h"
#include "data/documents/favorites.h"
#include "data/operations/store.h"
#include "data/session/datasource.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/commandhooks.h"
#include "program/shell/elements.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/shell/elementkinds.h"
#include "program/shell/objecthooks.h"
#include "program/shell/site.h"
#include "program/workview/complistctrl.h"
#include "program/workview/treebranches.h"
#include "program/workview/treekinds.h"
#include "base/foundation/commandids.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace comtreeview {

enum : UINT {
    IDS_ALL_DOCUMENTS = 22258,
    IDS_TRASH = 22259,
    IDS_UNTEMPLATED = 22260,
    IDS_INCOMPLETE = 22261,
    IDS_NEW_FOLDER = 22262,
    IDS_COPY_OF = 22266,
    IDS_EMPTY_NAME = 28099,
    IDS_INTO_CHILD = 28252,
    IDS_ALREADY_THERE = 28258,
    IDS_SHORTCUT_IN_SHORTCUT = 28259,
    IDS_TARGET_SHORTCUTS_LINK = 28260,
    IDS_TARGET_SHORTCUTS_MOVE = 28261,
    IDS_TOP_LEVEL_ADMIN = 28264,
    IDS_SOURCE_SHORTCUTS = 28266,
    IDS_SHORTCUT_OF_SHORTCUT = 28267,
    IDS_NEW_MENU = 46401,
    IDS_UNKNOWN = 46402,
    IDS_SCRIPT_MENU_FAULT = 48200,
    // The work area script's entries: 3001-3998 its items, 3999 the entry of a faulty menu.
    ID_SCRIPT_MENU_BASE = 3000,
    ID_SCRIPT_MENU = 3999,
};

constexpr DWORD kOptRenameInDialog = 0x2;
constexpr int kMaxName = 260;

// Images of the virtual items and the favourites groups.
enum : int {
    IMG_TRASH_FULL = 40,
    IMG_MISSING = 42,
    IMG_ALL_DOCUMENTS = 43,
    IMG_INCOMPLETE = 45,
    IMG_TRASH_EMPTY = 47,
    IMG_UNTEMPLATED = 81,
    IMG_FAVORITES_0 = 12,
    IMG_FAVORITES_1 = 97
};

QString loadText(UINT id)
{
    return CResources::LoadString(id).section(QLatin1Char('\n'), -1);
}

} // namespace comtreeview

// The in-place editor of item names: the element's name (not its label) to edit, at most 260
// characters, and the end of the edit handed to the tree once the editor has closed.
class CTreeEditDelegate : public QStyledItemDelegate {
public:
    explicit CTreeEditDelegate(CComTreeView* tree) : QStyledItemDelegate(tree), m_tree(tree)
    {
        connect(this, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    if (hint == QAbstractItemDelegate::RevertModelCache)
                        finish(m_editing, nullptr);
                });
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        if (!item || (item != m_tree->m_placeholder && !m_tree->CanRename()))
            return nullptr;
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(comtreeview::kMaxName);
        m_editing = item;
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        CNode* node = item ? m_tree->nodeOf(item) : nullptr;
        static_cast<QLineEdit*>(editor)->setText(node && item != m_tree->m_placeholder ? node->m_name
                                                                                       : index.data().toString());
        static_cast<QLineEdit*>(editor)->selectAll();
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        finish(m_tree->itemFromIndex(index), std::make_shared<QString>(static_cast<QLineEdit*>(editor)->text()));
    }

private:
    // The tree changes its items after the editor has let go of them.
    void finish(QTreeWidgetItem* item, std::shared_ptr<QString> text) const
    {
        m_editing = nullptr;
        if (!item)
            return;
        QMetaObject::invokeMethod(
            m_tree,
            [tree = m_tree, item, text] {
                // The item may have gone meanwhile (a refill): only one the tree still holds is ended.
                if (item == tree->m_placeholder || tree->indexFromItem(item).isValid())
                    tree->EndLabelEdit(item, text.get());
            },
            Qt::QueuedConnection);
    }

    CComTreeView* m_tree;
    mutable QTreeWidgetItem* m_editing = nullptr;
};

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
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_pending && m_pending == currentItem())
            announce(m_pending, false);
    });
    // The branches the user opens or closes are kept for the next start.
    QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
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
    extRegisterArea<CWorkViewFactories>().site = [] {
        CComTreeView* tree = ContextWindow<CComTreeView>::Get();
        return tree ? tree->MakeSite() : nullptr;
    };
}

IDispatch* CComTreeView::MakeSite() const
{
    const QTreeWidgetItem* item = currentItem();
    if (!item || item == m_placeholder)
        return nullptr;
    CSiteInfo info;
    info.kind = m_type;
    info.id = ItemId(item);
    if (const UINT virtualCommand = item->data(0, VirtualRole).toUInt();
        virtualCommand >= ID_VIEW_UNTEMPLATED && virtualCommand <= ID_VIEW_ALL_DOCUMENTS) {
        static constexpr long kTypes[] = {etUntemplated, etTrash, etIncomplete, etAllDocuments};
        info.kind = kTypes[virtualCommand - ID_VIEW_UNTEMPLATED];
    } else if (m_type == etAccount && info.id == 0) {
        info.id = m_defaultPlan;
    }
    if (const CNode* node = info.id ? CElementRegistry::FindNode(m_type, info.id) : nullptr) {
        info.type = short(node->m_type);
        info.name = node->m_name;
    }
    info.parentId = ItemId(item->parent());
    info.shortcut = IsShortcutItem(item);
    return CreateSite(info);
}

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

bool CComTreeView::IsInsideShortcut(const QTreeWidgetItem* item) const
{
    return item && IsShortcutItem(item) && IsShortcutItem(item->parent());
}

int CComTreeView::Depth(const QTreeWidgetItem* item) const
{
    int depth = 0;
    for (const QTreeWidgetItem* i = item; i && i->parent(); i = i->parent())
        ++depth;
    return depth;
}

CTreePath CComTreeView::CollectTreePath(const QTreeWidgetItem* item) const
{
    CTreePath path;
    for (const QTreeWidgetItem* i = item; i && i->parent(); i = i->parent())
        if (long id = ItemId(i))
            path.Add(DWORD(id));
    if (m_type == etAccount && m_defaultPlan)
        path.Add(DWORD(m_defaultPlan));
    return path;
}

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
    for (CTreePath& path : m_savedPaths)
        path.RemoveAll();
    clearMarks();
    m_placeholder = nullptr;
    m_dragSource = nullptr;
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
    const CTreePath keep = current && current != Root() ? CollectTreePath(current) : CTreePath();
    const UINT virtualCommand = current ? current->data(0, VirtualRole).toUInt() : 0;
    CElementRegistry::Cache(m_type).RemoveAll();
    if (!extIsAdminMode())
        extGetIDataSource()->ReloadACL(ElementType(m_type));
    if (const int index = TreeKindIndex(m_type); index >= 0)
        m_savedPaths[size_t(index)] = keep;
    fill();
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
    m_filling = true;
    setUpdatesEnabled(false);
    m_timer.stop();
    m_pending = nullptr;
    m_cut = m_copy = m_dragSource = m_placeholder = nullptr;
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
            m_defaultPlan = ItemId(plan);
            root->setText(0, node->GetLabel());
            delete plan;
            fillLevel(root);
        }
    }
    RestoreOpenBranches(*this, m_type);
    addVirtualItems();
    const int index = TreeKindIndex(m_type);
    if (index < 0 || !SelectPath(m_savedPaths[size_t(index)]))
        if (!currentItem())
            setCurrentItem(root);
    setUpdatesEnabled(true);
    m_filling = false;
    scrollToItem(currentItem());
    onCurrentChanged(currentItem());
}

void CComTreeView::fillFavorites(QTreeWidgetItem* group, long kind)
{
    struct Rows : DBC_FAVORITES_QUERY {
        std::vector<long> ids;
        void OnRow(const FAVORITES_INFO& row) override
        {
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
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, comtreeview::loadText(v.text));
        item->setIcon(0, iconOf(v.image, false));
        item->setData(0, ImageRole, v.image);
        item->setData(0, VirtualRole, v.command);
        item->setData(0, FilledRole, true);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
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
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    refreshItem(item);
    return item;
}

QTreeWidgetItem* CComTreeView::addElementItem(QTreeWidgetItem* parent, long id, bool children, bool shortcut)
{
    QTreeWidgetItem* item = makeElementItem(id, children, shortcut);
    parent->addChild(item);
    return item;
}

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
    parent->addChildren(items);
    parent->setData(0, FilledRole, true);
}

void CComTreeView::onExpanded(QTreeWidgetItem* item)
{
    if (!ItemId(item) || item->data(0, FilledRole).toBool())
        return;
    CElementRegistry::GetNode(ItemId(item), m_type);
    fillLevel(item);
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CComTreeView::resetItem(QTreeWidgetItem* item)
{
    // Whatever pointed into the children goes with them.
    for (QTreeWidgetItem** p : {&m_cut, &m_copy, &m_pending, &m_dragSource})
        if (*p && *p != item && isInSubtree(*p, item))
            *p = nullptr;
    if (m_placeholder && isInSubtree(m_placeholder, item))
        m_placeholder = nullptr;
    std::vector<long> ids;
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* i) {
        for (int k = 0; k < i->childCount(); ++k) {
            ids.push_back(ItemId(i->child(k)));
            collect(i->child(k));
        }
    };
    collect(item);
    const bool wasBlocked = blockSignals(true);
    item->setExpanded(false);
    qDeleteAll(item->takeChildren());
    blockSignals(wasBlocked);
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
    const bool selectionInside = before && before != item && isInSubtree(before, item);
    if (selectionInside)
        setCurrentItem(item);
    resetItem(item);
    refreshItem(item);
    if (selectionInside)
        announce(item, false);
}

// ---- selection ------------------------------------------------------------------------------

void CComTreeView::onCurrentChanged(QTreeWidgetItem* current)
{
    if (m_filling)
        return;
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
        hint.command = long(virtualCommand);
        hint.itemText = item->text(0);
        hint.elementType = kTypes[virtualCommand - ID_VIEW_UNTEMPLATED];
        hint.flag = hint.flag || virtualCommand == ID_VIEW_INCOMPLETE;
    }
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
    for (qsizetype i = path.GetSize() - 1; i >= 0; --i) {
        if (current == Root() && m_defaultPlan && long(path.GetAt(i)) == m_defaultPlan)
            continue; // the root is the user's chart
        if (current != Root())
            current->setExpanded(true);
        QTreeWidgetItem* child = FindChild(current, long(path.GetAt(i)));
        if (!child) {
            whole = false;
            break;
        }
        current = child;
    }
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
            AnnounceNow();
            return true;
        }
    }
    return false;
}

// ---- rename and new elements ----------------------------------------------------------------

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
        if (extInputDialog(IDS_RENAME_CAPTION, IDS_RENAME_PROMPT, text) && text != node->m_name && node->Rename(text)) {
            node->UpdateLabel();
            refreshItem(item);
            if (CWorkArea* area = extGetWorkArea())
                area->FireOnChanged(m_type, node->m_id);
        }
        return;
    }
    setFocus();
    editItem(item);
}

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
    if (item == Root() && !extIsAdminMode() && !m_defaultPlan) {
        AfxMessageBox(comtreeview::IDS_TOP_LEVEL_ADMIN, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (IsShortcutItem(item)) {
        AfxMessageBox(IDS_INSIDE_SHORTCUT, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (Depth(item) >= kMaxDepth) {
        AfxMessageBox(IDS_TOO_DEEP, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    item->setExpanded(true);
    auto* placeholder = new QTreeWidgetItem(item);
    placeholder->setText(0, text);
    placeholder->setIcon(0, iconOf(image, false));
    placeholder->setData(0, ImageRole, image);
    placeholder->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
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

void CComTreeView::EndLabelEdit(QTreeWidgetItem* item, const QString* text)
{
    const bool isPlaceholder = item && item == m_placeholder;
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
    if (text->trimmed().isEmpty()) {
        AfxMessageBox(comtreeview::IDS_EMPTY_NAME, MB_OK | MB_ICONINFORMATION);
        return giveUp();
    }
    if (isPlaceholder) {
        QTreeWidgetItem* parent = item->parent();
        if (!granted(parent, 0x2, true))
            return giveUp();
        ::NewElement request;
        request.parent = parent == Root() && m_defaultPlan ? m_defaultPlan : ItemId(parent);
        request.subKind = m_newSubKind;
        request.text = *text;
        const long id = CreateTreeElement(m_type, request);
        if (!id)
            return giveUp();
        m_placeholder = nullptr;
        item->setData(0, IdRole, qlonglong(id));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
                       | Qt::ItemIsDropEnabled);
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        item->setData(0, FilledRole, true);
        refreshItem(item);
        if (CNode* parentNode = nodeOf(parent))
            parentNode->m_flags |= CNode::HasChildren;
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
    giveUp();
}

bool CComTreeView::RunAreaCommand(UINT command)
{
    const auto found = AreaTreeCommand(m_type, command);
    QTreeWidgetItem* item = currentItem();
    if (!found || !item || m_placeholder)
        return false;
    long id = item == Root() ? 0 : ItemId(item);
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

// ---- delete ---------------------------------------------------------------------------------

bool CComTreeView::CanDelete() const
{
    QTreeWidgetItem* item = currentItem();
    if (!item || !ItemId(item) || IsInsideShortcut(item) || extIsReadOnly())
        return false;
    if (IsShortcutItem(item))
        return true;
    const CNode* node = nodeOf(item);
    return item->childCount() == 0 && !(node && (node->m_flags & CNode::HasChildren));
}

void CComTreeView::collectPaths(QTreeWidgetItem* item, std::vector<CTreePath>& paths)
{
    paths.push_back(CollectTreePath(item));
    item->setExpanded(true);
    for (int k = 0; k < item->childCount(); ++k)
        collectPaths(item->child(k), paths);
}

void CComTreeView::removeItemsOf(long id)
{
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
        if (!node->CanDelete() || (area && !area->FireCanDelete(m_type, id)))
            return;
        const bool shortcuts = iDBTreeCountShortcut(ElementType(m_type), id) >= 2;
        if (AfxMessageBox(shortcuts ? UINT(IDS_HAS_SHORTCUTS_DELETE) : UINT(IDS_CONFIRM_DELETE),
                          MB_OKCANCEL | MB_ICONQUESTION)
            != IDOK)
            return;
        if (!node->Delete())
            return;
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
    for (const QTreeWidgetItem* i = item; i; i = i->parent())
        if (i == top)
            return true;
    return false;
}

void CComTreeView::markSubtree(QTreeWidgetItem* item, bool cut, bool on)
{
    if (!item)
        return;
    QFont font = item->font(0);
    if (cut)
        font.setStrikeOut(on);
    else
        font.setBold(on);
    item->setFont(0, font);
    item->setForeground(0, cut && on ? QBrush(Qt::gray) : QBrush());
    for (int k = 0; k < item->childCount(); ++k)
        markSubtree(item->child(k), cut, on);
}

void CComTreeView::clearMarks()
{
    markSubtree(m_cut, true, false);
    markSubtree(m_copy, false, false);
    m_cut = m_copy = nullptr;
}

void CComTreeView::Cut()
{
    QTreeWidgetItem* item = currentItem();
    if (!item || item == Root() || !ItemId(item) || m_type == etAccount || IsInsideShortcut(item))
        return;
    clearMarks();
    m_cut = item;
    markSubtree(item, true, true);
}

void CComTreeView::Copy()
{
    QTreeWidgetItem* item = currentItem();
    if (!item || item == Root() || !ItemId(item))
        return;
    clearMarks();
    m_copy = item;
    markSubtree(item, false, true);
}

bool CComTreeView::CanPaste() const
{
    QTreeWidgetItem* target = currentItem();
    if (!m_cut || m_type == etAccount || !target || isInSubtree(target, m_cut) || IsShortcutItem(target))
        return false;
    return target == Root() || ItemId(target) != 0;
}

void CComTreeView::Paste()
{
    if (!CanPaste())
        return;
    QTreeWidgetItem* source = m_cut;
    QTreeWidgetItem* target = currentItem();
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
    if (targetId && iDBTreeCountShortcut(type, targetId) >= 2) {
        AfxMessageBox(comtreeview::IDS_TARGET_SHORTCUTS_MOVE, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const bool sourceIsShortcut = IsShortcutItem(source);
    if (!sourceIsShortcut && iDBTreeCountShortcut(type, sourceId) > 1) {
        AfxMessageBox(comtreeview::IDS_SOURCE_SHORTCUTS, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const CTreePath sourcePath = CollectTreePath(source);
    const CTreePath targetPath = CollectTreePath(target);
    if (!iDBDoDragDropMove(type, sourcePath, targetPath, sourceIsShortcut))
        return false;
    QTreeWidgetItem* oldParent = source->parent();
    resetItem(source);
    if (currentItem() == source)
        setCurrentItem(oldParent);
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
    if (m_type == etAccount)
        request.text = NodeCode(sourceNode) + QLatin1Char(' ') + request.text;
    const long id = CreateTreeElement(m_type, request);
    if (!id)
        return false;
    CNode* made = CElementRegistry::GetNodeNoLoad(m_type, id);
    made->UpdateLabel();
    made->CopyFrom(sourceNode);
    QTreeWidgetItem* item = nullptr;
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

// ---- mouse and keyboard ---------------------------------------------------------------------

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

bool CComTreeView::CanShowProperties() const
{
    const QTreeWidgetItem* item = currentItem();
    return item && item != Root() && nodeOf(item);
}

void CComTreeView::ShowProperties()
{
    QTreeWidgetItem* item = currentItem();
    if (!CanShowProperties())
        return;
    CNode* node = nodeOf(item);
    const long id = node->m_id;
    if (CWorkArea* area = extGetWorkArea(); area && !area->FireOnProperties(m_type, id))
        return;
    if (CAddInsManager::OnElementProperties(id, SHORT(m_type), node->m_type))
        return;
    if (node->ShowProperties())
        RepaintItems();
}

bool CComTreeView::CanFind() const
{
    return m_kind && m_type != etFavorites && m_type >= etFolder && m_type <= etTemplate && !m_placeholder;
}

void CComTreeView::Find()
{
    if (!CanFind())
        return;
    if (CWorkArea* area = extGetWorkArea(); area && !area->FireOnFindElement(m_type))
        return;
    if (const auto& find = extAreaHook(&CDocumentFactories::findElements))
        find(m_type, 0, [this](const CTreePath& path) {
            setFocus();
            SelectPath(path);
        });
}

void CComTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QTreeWidgetItem* item = itemAt(event->pos()))
        setCurrentItem(item);
    QTreeWidgetItem* item = currentItem();
    if (!item || !m_kind)
        return;
    QMenu menu(this);
    const auto add = [&](QMenu* into, UINT id, bool enabled, std::function<void()> run, UINT textId = 0) {
        QAction* a = into->addAction(comtreeview::loadText(textId ? textId : id));
        a->setData(id);
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, this, std::move(run));
    };
    std::vector<UINT> newCommands = NewElementCommands(m_type, nodeOf(item) != nullptr);
    if (m_type == etFavorites && favoritesGroupOf(item))
        newCommands = {ID_NEW_FAVORITES};
    const bool writable = !extIsReadOnly();
    QMenu* create = nullptr;
    if (!newCommands.empty()) {
        create = menu.addMenu(comtreeview::loadText(comtreeview::IDS_NEW_MENU));
        create->setEnabled(writable);
        for (UINT command : newCommands) {
            add(create, command, true, [this, command] { NewElement(command); });
            if (m_type != etFavorites)
                create->actions().back()->setText(NewElementCommandText(m_type, command));
            else
                create->actions().back()->setText(loadText(comtreeview::IDS_NEW_FOLDER));
        }
    }
    const auto offered = [&](UINT command) { return AreaTreeCommand(m_type, command) != nullptr; };
    for (UINT top : {UINT(ID_NEW_MISC_REF), UINT(ID_NEW_ACCOUNT_PLAN)})
        if (offered(top) && create)
            add(create, top, writable, [this, top] { RunAreaCommand(top); });
    const bool element = item != Root() && ItemId(item);
    for (UINT command : {UINT(ID_CHANGE_TYPE), UINT(ID_RECIPES_COMMAND)})
        if (offered(command))
            add(&menu, command, element && !IsShortcutItem(item) && (command != ID_CHANGE_TYPE || writable),
                [this, command] { RunAreaCommand(command); });
    add(&menu, ID_RENAME, element && writable, [this] { Rename(); });
    add(
        &menu, ID_EDIT_CLEAR, CanDelete(), [this] { Delete(); }, IDS_BUTTON_DELETE);
    menu.addSeparator();
    add(&menu, ID_EDIT_CUT, element && writable && m_type != etAccount && !IsInsideShortcut(item), [this] { Cut(); });
    add(&menu, ID_EDIT_COPY, element && writable, [this] { Copy(); });
    add(&menu, ID_EDIT_PASTE, CanPaste() && writable, [this] { Paste(); });
    add(&menu, ID_PASTE_COPY, m_copy && writable, [this] { PasteAs(ID_PASTE_COPY); });
    add(&menu, ID_PASTE_SHORTCUT, m_copy && writable, [this] { PasteAs(ID_PASTE_SHORTCUT); });
    menu.addSeparator();
    add(&menu, ID_REFRESH, true, [this] { Refresh(); });
    menu.addSeparator();
    // A template's editor and its program as text, as the template area offers them.
    if (const auto& commandState = extAreaHook(&CTemplateFactories::templateCommandState);
        m_type == etTemplate && commandState && nodeOf(item)) {
        CNode* node = nodeOf(item);
        for (UINT command : {30700u, 31039u})
            if (const int state = commandState(command, node); state >= 0)
                add(&menu, command, state > 0,
                    [command, id = node->m_id] { extArea<CTemplateFactories>().runTemplateCommand(command, id); });
    }
    // Access to all elements of the tree's kind, which the administration area carries out: only
    // for an administrator in design mode, as the element sheets' access pages.
    if (const CShellCommand* access = extFindShellCommand(ID_ALL_ELEMENTS_ACCESS);
        access && extIsAdminMode() && extGetAppData()->m_bDesignMode) {
        add(&menu, ID_ALL_ELEMENTS_ACCESS, true, [run = access->run] { run(); });
        menu.addSeparator();
    }
    add(&menu, ID_EDIT_FIND, CanFind(), [this] { Find(); });
    addScriptEntries(menu, item);
    add(&menu, ID_PROPERTIES, CanShowProperties(), [this] { ShowProperties(); });
    extExecPopupMenu(&menu, event->globalPos());
}

void CComTreeView::keyPressEvent(QKeyEvent* event)
{
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_F2) {
            Rename();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            Delete();
            return;
        }
        if (event->key() == Qt::Key_Return && event->modifiers() == Qt::AltModifier) {
            ShowProperties();
            return;
        }
        if (event->key() == Qt::Key_F5) {
            Refresh();
            return;
        }
        if (event->matches(QKeySequence::Find)) {
            Find();
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            Cut();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            Copy();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            Paste();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CComTreeView::addScriptEntries(QMenu& menu, QTreeWidgetItem* item)
{
    const long id = item == Root() ? 0 : ItemId(item);
    // A binder opens in the main frame's binder window.
    if (const CShellCommand* open = extFindShellCommand(ID_BINDER_WINDOW_OPEN); open && m_type == etBinder && id) {
        QAction* a = menu.addAction(comtreeview::loadText(ID_BINDER_WINDOW_OPEN));
        a->setData(UINT(ID_BINDER_WINDOW_OPEN));
        QObject::connect(a, &QAction::triggered, this, [run = open->run] { run(); });
        menu.addSeparator();
    }
    // The work area's script may offer tasks of its own for the element; a chosen one comes back
    // to it with its number.
    CWorkArea* area = extGetWorkArea();
    QString text;
    if (area)
        area->FireOnAllTasksMenu(m_type, id, text);
    if (text.isEmpty())
        return;
    CBMenu tasks(text, comtreeview::ID_SCRIPT_MENU_BASE);
    tasks.m_nMinItem = 1;
    tasks.m_nMaxItem = 998;
    const auto fire = [](UINT command) {
        if (CWorkArea* area = extGetWorkArea())
            area->FireOnPopup(long(command) - comtreeview::ID_SCRIPT_MENU_BASE);
    };
    try {
        tasks.Create();
    } catch (const CBMenu::Error&) {
        QAction* a = menu.addAction(comtreeview::loadText(comtreeview::IDS_SCRIPT_MENU_FAULT));
        a->setData(UINT(comtreeview::ID_SCRIPT_MENU));
        menu.addSeparator();
        return;
    }
    // Every command of the description, sub-menus included, reaches the script.
    for (QAction* a : tasks.menu()->findChildren<QAction*>())
        if (const UINT command = a->data().toUInt();
            command > comtreeview::ID_SCRIPT_MENU_BASE && command < comtreeview::ID_SCRIPT_MENU)
            QObject::connect(a, &QAction::triggered, this, [fire, command] { fire(command); });
    // The entries move into the tree's menu, their sub-menus with them: the description's own
    // menu goes when this returns.
    for (QMenu* sub : tasks.menu()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        sub->setParent(&menu, sub->windowFlags());
    for (QAction* a : tasks.menu()->actions()) {
        tasks.menu()->removeAction(a);
        a->setParent(&menu);
        menu.addAction(a);
    }
    menu.addSeparator();
}
