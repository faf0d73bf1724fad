/*
 * Shows the project as a tree: a root with the project's name, a node for each row of kGroups, and
 * the items beneath. An item's entry stores its id, through which the methods fetch the item from
 * the cache. Build fills the tree from scratch; AddItem, RemoveItem and RefreshItem then change
 * single entries. The label delegate handles renaming, while Enter and a double click end in
 * OpenSelected, which leaves the opening to the owner window.
 */
#include "program/templates/projecttree.h"

#include "base/controls/customctrl.h"
#include "base/ui/appdata.h"
#include "data/templates/forms.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "program/shell/workarea.h"
#include "program/templates/formitem.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <array>

namespace projecttree {

constexpr int kIdRole = Qt::UserRole;
// Holds the result of the last availability check, so an entry can be redrawn without repeating
// it.
constexpr int kMissingRole = Qt::UserRole + 1;
// The added 1 tells group 0 from entries without this data, which read as 0 and so give -1 in
// GroupIndex.
constexpr int kGroupRole = Qt::UserRole + 2; // group index + 1 on group entries
const QColor kMissingColour(192, 0, 0);

enum : UINT {
    IDS_GROUP_FORMS = 49413,
    IDS_GROUP_DIALOGS = 49414,
    IDS_GROUP_SHEETS = 49415,
    IDS_GROUP_MODULES = 49416,
    IDS_PROJECT_SUFFIX = 49420, // " (Проект)" after the book's or the project's name
};

// A row's position is the group index: Build creates the nodes in this order and GroupNode picks
// them by it. GroupOfType and Build also use 3 directly for the modules, so moving rows means
// changing them too.
const std::array<CProjectTree::Group, CProjectTree::kGroupCount> kGroups{{
    {IDS_GROUP_FORMS, FORM_ITEM_INFO::kForm, "zfm|zfc", 1},
    {IDS_GROUP_DIALOGS, FORM_ITEM_INFO::kDialog, "zdg|zdc", 2},
    {IDS_GROUP_SHEETS, FORM_ITEM_INFO::kSheet, "zsh|zsc", 3},
    {IDS_GROUP_MODULES, FORM_ITEM_INFO::kModule, "zvb|zvc|inc", 4},
}};

// Editing shows the item's name alone and renames the item when the name changed.
class LabelDelegate : public QStyledItemDelegate {
public:
    LabelDelegate(CProjectTree& tree) : QStyledItemDelegate(tree.tree()), m_tree(tree) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The flag stays set until destroyEditor. Meanwhile EnterFilter leaves Enter to the editor
        // and OpenSelected does nothing.
        m_tree.m_editing = true;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        m_tree.m_editing = false;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            if (CFormItem* item = GetFormItem(long(index.data(kIdRole).toLongLong())))
                line->setText(item->GetName());
    }
    // The typed text never goes straight into the model: Rename changes the item and the entry is
    // redrawn from it. An empty or unchanged name renames nothing. If the item has left the cache,
    // FindItem gets 0 and nothing is redrawn.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        CFormItem* item = GetFormItem(long(index.data(kIdRole).toLongLong()));
        if (line && item && !line->text().isEmpty() && line->text() != item->GetName())
            item->Rename(line->text());
        // Either way the entry shows the item's display text again.
        if (QTreeWidgetItem* entry = m_tree.FindItem(item ? item->m_id : 0))
            m_tree.RefreshItem(entry, false);
    }

private:
    CProjectTree& m_tree;
};

// Enter opens the selected item, as a double click does (not while a name is edited).
class EnterFilter : public QObject {
public:
    EnterFilter(CProjectTree& tree) : QObject(tree.tree()), m_tree(tree) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_tree.IsEditingLabel()) {
            m_tree.OpenSelected();
            // True consumes the key, so the tree does not act on it as well.
            return true;
        }
        return false;
    }

private:
    CProjectTree& m_tree;
};

} // namespace projecttree

const CProjectTree::Group& CProjectTree::GroupAt(int group)
{
    return projecttree::kGroups.at(size_t(group));
}

// Expects the extension without its dot, in any case: "ZFC" gives 0, "inc" gives 3 and ".zfm"
// gives -1.
int CProjectTree::GroupOfExtension(const QString& extension)
{
    for (int g = 0; g < kGroupCount; ++g)
        for (const QString& known : QString::fromLatin1(projecttree::kGroups[size_t(g)].extensions).split(u'|'))
            if (extension.compare(known, Qt::CaseInsensitive) == 0)
                return g;
    return -1;
}

int CProjectTree::GroupOfType(short type)
{
    // The work area's module has a type of its own with no row in kGroups, and shares the modules'
    // group.
    if (type == FORM_ITEM_INFO::kWorkareaModule)
        return 3;
    for (int g = 0; g < kGroupCount; ++g)
        if (projecttree::kGroups[size_t(g)].type == type)
            return g;
    return -1;
}

BOOL CProjectTree::Create(QWidget* parent, CWnd* owner)
{
    m_owner = owner;
    auto* t = new QTreeWidget(parent);
    t->setHeaderHidden(true);
    t->setRootIsDecorated(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    t->setMouseTracking(true); // hot tracking
    t->setFrameShape(QFrame::StyledPanel);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    // Attaching must come before the delegate and the filter are made: both take tree() as their
    // parent, and tree() reads m_hWnd.
    AfxAttachNew(*this, t, QRect(), 0xE900);
    t->setItemDelegate(new projecttree::LabelDelegate(*this));
    AfxInstallEventFilter(t, new projecttree::EnterFilter(*this));
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem* entry, int) {
        // The root and the groups have id 0, so a double click on them opens nothing.
        if (ItemId(entry))
            OpenSelected();
    });
    // The root stays open.
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [t](QTreeWidgetItem* entry) {
        if (entry == t->topLevelItem(0))
            t->expandItem(entry);
    });
    t->setFont(extGetAppData()->GetUIFont());
    return TRUE;
}

QTreeWidget* CProjectTree::tree() const
{
    return qobject_cast<QTreeWidget*>(m_hWnd);
}

void CProjectTree::OpenSelected()
{
    // The command is posted, not sent, so it runs after the key or mouse event that caused it has
    // been handled.
    if (m_owner && !IsEditingLabel())
        m_owner->PostMessage(WM_COMMAND, ID_OPEN_ITEM, 0);
}

QString CProjectTree::RootText()
{
    const CAppData* app = extGetAppData();
    QString title;
    // The project name wins over the work area's title; with neither, the suffix stands alone.
    if (app && !app->m_strProjectName.isEmpty())
        title = app->m_strProjectName;
    else if (CWorkArea* area = extGetWorkArea())
        title = area->GetTitle();
    return title + CResources::LoadString(projecttree::IDS_PROJECT_SUFFIX);
}

void CProjectTree::Build()
{
    QTreeWidget* t = tree();
    if (!t)
        return;
    CWaitCursor wait;
    const CImageList& images = extGetAppData()->GetScriptImageList();
    // This deletes the old entries, so a QTreeWidgetItem pointer obtained before Build must not be
    // used after it.
    t->clear();
    auto* root = new QTreeWidgetItem(t, {RootText()});
    root->setIcon(0, images.ExtractIcon(IMG_ROOT));
    for (int g = 0; g < kGroupCount; ++g) {
        auto* node = new QTreeWidgetItem(root, {CResources::LoadString(projecttree::kGroups[size_t(g)].caption)});
        node->setIcon(0, images.ExtractIcon(IMG_GROUP));
        node->setData(0, projecttree::kGroupRole, g + 1);
        std::vector<long> ids;
        // The work area's module is collected first to stand ahead of the ordinary modules.
        if (g == 3)
            CollectFormItemsByType(FORM_ITEM_INFO::kWorkareaModule, ids);
        CollectFormItemsByType(projecttree::kGroups[size_t(g)].type, ids);
        for (long id : ids) {
            auto* entry = new QTreeWidgetItem(node);
            entry->setData(0, projecttree::kIdRole, qlonglong(id));
            entry->setFlags(entry->flags() | Qt::ItemIsEditable);
            RefreshItem(entry, true);
        }
    }
    t->expandItem(root);
    t->setCurrentItem(root);
}

QTreeWidgetItem* CProjectTree::Root() const
{
    return tree() ? tree()->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* CProjectTree::GroupNode(int group) const
{
    QTreeWidgetItem* root = Root();
    // The range check also takes the -1 that GroupOfType returns for an unknown type, in which
    // case AddItem adds nothing.
    return root && group >= 0 && group < root->childCount() ? root->child(group) : nullptr;
}

QTreeWidgetItem* CProjectTree::AddItem(long id)
{
    const CFormItem* item = GetFormItem(id);
    QTreeWidgetItem* node = item ? GroupNode(GroupOfType(item->m_type)) : nullptr;
    if (!node)
        return nullptr;
    // In its place by name, as the tree was built.
    int at = 0;
    // Stops at the first entry of the same type with a greater name: "Invoice" added to "Bill" and
    // "Order" goes to index 1. An equal name is passed, so the new entry follows it. Entries of
    // another type are passed too, which keeps an ordinary module behind the work area's. With no
    // greater name the entry goes last.
    while (at < node->childCount()) {
        const CFormItem* other = GetFormItem(ItemId(node->child(at)));
        if (other && other->m_type == item->m_type && other->m_name > item->m_name)
            break;
        ++at;
    }
    auto* entry = new QTreeWidgetItem;
    entry->setData(0, projecttree::kIdRole, qlonglong(id));
    entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    node->insertChild(at, entry);
    RefreshItem(entry, true);
    node->setExpanded(true);
    tree()->setCurrentItem(entry);
    return entry;
}

QTreeWidgetItem* CProjectTree::FindItem(long id) const
{
    // Id 0 means "no item"; it is what ItemId gives for the root and the groups.
    if (id == 0)
        return nullptr;
    for (int g = 0; g < kGroupCount; ++g)
        if (QTreeWidgetItem* node = GroupNode(g))
            for (int k = 0; k < node->childCount(); ++k)
                if (ItemId(node->child(k)) == id)
                    return node->child(k);
    return nullptr;
}

void CProjectTree::RemoveItem(long id)
{
    // Deleting an entry also takes it out of its parent node; for an id not in the tree this
    // deletes null, which does nothing.
    delete FindItem(id);
}

void CProjectTree::RefreshItem(QTreeWidgetItem* entry, bool recheckFile)
{
    const CFormItem* item = GetFormItem(ItemId(entry));
    if (!item)
        return;
    // Without a recheck the entry keeps the missing state stored by the last one.
    if (recheckFile)
        entry->setData(0, projecttree::kMissingRole, !item->IsAvailable());
    const bool missing = entry->data(0, projecttree::kMissingRole).toBool();
    const CImageList& images = extGetAppData()->GetScriptImageList();
    entry->setText(0, item->DisplayText());
    entry->setIcon(0, missing ? QIcon(images.GetImageWithOverlay(item->GetImage(), OVERLAY_MISSING))
                              : images.ExtractIcon(item->GetImage()));
    // The other branch clears the colour role, so an item that is available again loses the red
    // and returns to the tree's default colour.
    if (missing)
        entry->setForeground(0, projecttree::kMissingColour);
    else
        entry->setData(0, Qt::ForegroundRole, QVariant());
    // Starting from the tree's font and setting bold either way means no earlier weight lingers on
    // the entry.
    QFont font = tree()->font();
    font.setBold(item->m_type == FORM_ITEM_INFO::kWorkareaModule);
    entry->setFont(0, font);
}

// Redraws texts, icons and fonts from the items but does not check the files again, so the missing
// marks stay as they were.
void CProjectTree::RefreshAll()
{
    for (int g = 0; g < kGroupCount; ++g)
        if (QTreeWidgetItem* node = GroupNode(g))
            for (int k = 0; k < node->childCount(); ++k)
                RefreshItem(node->child(k), false);
}

// Data that was never set converts to 0, so a null entry, the root and a group all give 0, which
// callers test to tell items from the rest.
long CProjectTree::ItemId(const QTreeWidgetItem* entry)
{
    return entry ? long(entry->data(0, projecttree::kIdRole).toLongLong()) : 0;
}

CFormItem* CProjectTree::SelectedItem() const
{
    return tree() ? GetFormItem(ItemId(tree()->currentItem())) : nullptr;
}

int CProjectTree::GroupIndex(const QTreeWidgetItem* entry) const
{
    return entry ? entry->data(0, projecttree::kGroupRole).toInt() - 1 : -1;
}

bool CProjectTree::IsEditingLabel() const
{
    return m_editing;
}

void CProjectTree::EditSelectedLabel()
{
    // The id test keeps the root and the groups from being edited. editItem goes through the
    // delegate's createEditor, which sets m_editing.
    if (QTreeWidget* t = tree(); t && ItemId(t->currentItem()))
        t->editItem(t->currentItem());
}
