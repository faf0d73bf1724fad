/*
 * Runs a modal dialog that shows the tree of one element kind and hands back the ID of the element
 * the user picks; elements can also be created, renamed, deleted and looked up there.
 * SelectElement gives the dialog a copy of the request and takes back only the chosen ID. New and
 * renamed labels are typed in the tree: m_creating and m_editing mark the item concerned, and OK,
 * Cancel and most commands wait meanwhile. When the editor closes, endEdit stores the element or
 * its new name and then brings the tree, the other windows and the work area up to date.
 */
#include "program/documents/selector.h"

#include "program/documents/elementfind.h"
#include "program/documents/elementtree.h"

#include "base/controls/flatbars.h"
#include "base/foundation/commandids.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "base/ui/inputdialog.h"
#include "base/ui/lookfeel.h"
#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/reference/misc.h"
#include "data/session/datasource.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/elementkinds.h"
#include "program/shell/elementnodes.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/workarea.h"
#include "program/workview/treekinds.h"

#include <QAbstractItemDelegate>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>

namespace selector {

enum : UINT {
    IDS_NEW_ELEMENT_BUTTON = 48301,
    kAddPictureCommand = 33233, // the command whose picture the new-element button shows
};
// A bit of the program's m_dwOptions: when it is set, OnRename asks for the name in an input
// dialog instead of opening the label.
constexpr DWORD kOptRenameInDialog = 0x2;
constexpr int kMaxName = 260;
// The deepest level below the top where OnNewCommand puts an element: an item at level 8 still
// takes a child, one at level 9 does not.
constexpr int kMaxDepth = 9;

// Hands the keys of the tree to the dialog while no label is being edited.
class KeyFilter : public QObject {
public:
    // The callback returns true for a key it has used up.
    explicit KeyFilter(std::function<bool(const QKeyEvent&)> onKey) : m_onKey(std::move(onKey)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true here keeps a used key from the tree, so its own handling of that key does
        // not run as well.
        if (event->type() == QEvent::KeyPress && m_onKey(*static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QKeyEvent&)> m_onKey;
};

} // namespace selector

BEGIN_MESSAGE_MAP(CSelectorDialog, CHCDialog)
ON_MESSAGE(WM_ZEM_SELECTPATH, OnSelectPathMessage)
ON_COMMAND(ID_SELECTOR_NEW, OnNewElement)
ON_COMMAND_RANGE(ID_NEW_ELEMENT_FIRST, ID_NEW_ELEMENT_LAST, OnNewCommand)
ON_COMMAND(ID_EDIT_CLEAR, OnDelete)
ON_COMMAND(ID_SELECTOR_DELETE, OnDelete)
ON_COMMAND(ID_RENAME, OnRename)
ON_COMMAND(ID_PROPERTIES, OnProperties)
ON_COMMAND(ID_SELECTOR_PROPERTIES, OnProperties)
ON_COMMAND(ID_EDIT_FIND, OnFind)
ON_UPDATE_COMMAND_UI(ID_SELECTOR_NEW, OnUpdateNew)
ON_UPDATE_COMMAND_UI_RANGE(ID_NEW_ELEMENT_FIRST, ID_NEW_ELEMENT_LAST, OnUpdateNewCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateDelete)
ON_UPDATE_COMMAND_UI(ID_SELECTOR_DELETE, OnUpdateDelete)
ON_UPDATE_COMMAND_UI(ID_RENAME, OnUpdateRename)
ON_UPDATE_COMMAND_UI(ID_PROPERTIES, OnUpdateProperties)
ON_UPDATE_COMMAND_UI(ID_SELECTOR_PROPERTIES, OnUpdateProperties)
END_MESSAGE_MAP()

CSelectorDialog::CSelectorDialog(long kind, const SELECTOR_PARAMS& request)
    : CHCDialog(IDD_SELECTOR), m_request(request), m_kind(kind), m_bar(std::make_unique<CButtonsCtrl>(IDR_SELECTOR_BAR))
{
    // The name holds the kind, so kind 2 uses "SelectDlg 2" and does not share its entry with the
    // other kinds.
    EnableSnap(QStringLiteral("SelectDlg %1").arg(kind), QSize(115, 115));
}

// Defaulted here, where the types behind the unique_ptr members are complete, as deleting through
// those pointers requires.
CSelectorDialog::~CSelectorDialog() = default;

// The tree is tied to all four sides and takes up the growth of the window; the bar only widens,
// and the two buttons follow the lower right corner.
void CSelectorDialog::OnAddSnapControls()
{
    AddSnap(IDC_SELECTOR_BAR, SNAP_LEFT | SNAP_RIGHT);
    AddSnap(IDC_SELECTOR_TREE, SNAP_LEFT | SNAP_TOP | SNAP_RIGHT | SNAP_BOTTOM);
    AddSnap(IDOK, SNAP_RIGHT | SNAP_BOTTOM);
    AddSnap(IDCANCEL, SNAP_RIGHT | SNAP_BOTTOM);
}

QTreeWidget* CSelectorDialog::tree() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_SELECTOR_TREE));
}

// The order matters: the query filter is set before the first level is read, the top item is
// filled before it is opened, and the wanted element is selected only when the slots are
// connected.
BOOL CSelectorDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    CWaitCursor wait;
    const QString title = AfxLoadString(IDS_SELECT_TITLE_FIRST + UINT(m_kind));
    // Without a caption from the caller, the window's own text serves as a pattern whose
    // placeholder takes the kind's title.
    SetWindowText(m_request.Caption.isEmpty() ? GetWindowText().arg(title) : m_request.Caption);
    // Indexed by m_kind, so the table serves kinds 0 to 6 only. SelectElement turns away kinds
    // outside etFolder to etTemplate before it makes the dialog.
    static constexpr UINT kIcons[] = {2107, 2103, 2104, 2105, 2106, 2110, 2108};
    m_hWnd->setWindowIcon(CResources::LoadIcon(kIcons[m_kind]));
    m_bar->SubclassDlgItem(IDC_SELECTOR_BAR, this);
    m_bar->SetWindowText2(m_bar->Caption().arg(AfxLoadString(IDS_SELECT_BAR_FIRST + UINT(m_kind))));
    // The new-element button's id is also the script debugger's switch elsewhere: its own words,
    // and the picture of the list bars' add button (33233), since that id has none of its own.
    if (QAction* add = m_bar->ToolBar().FindAction(ID_SELECTOR_NEW)) {
        add->setText(AfxLoadString(selector::IDS_NEW_ELEMENT_BUTTON));
        add->setIcon(QIcon(CResources::CommandImage(selector::kAddPictureCommand)));
    }

    QTreeWidget* t = tree();
    m_items = std::make_unique<CElementTreeItems>(t, m_kind);
    // Flag 8: every level query carries the value 2 to the book's tree procedures.
    m_items->SetQueryFilter((m_request.Flags & 8) ? 2 : 0);
    // Either of the bits 1 and 4 in Flags starts the tree at RootID, but only bit 1 gives the top
    // item that element's own label and picture. If the path cannot be read, m_rootPath stays
    // empty, which the code below and SelectPath take as a tree without a root of its own.
    const long root = m_request.RootID;
    // A tree that starts at the root reads its levels below the root's own place.
    if (root && (m_request.Flags & 5) && !iDBCollectPath(root, ElementType(m_kind), m_rootPath))
        m_rootPath.RemoveAll();
    m_top = m_items->Reset(m_kind, m_rootPath);
    if ((m_request.Flags & 1) && root && m_rootPath.GetSize()) {
        CNode* node = CElementRegistry::GetNode(root, m_kind);
        m_top->setText(0, node ? node->GetLabel() : QString());
        m_top->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(node ? ElementImage(node) : m_kind));
    } else {
        // Kind 0 takes the first string and each other kind the one at its number plus one: kind 2
        // loads IDS_SELECT_TOP_FIRST + 3, and offset 1 is skipped.
        m_top->setText(0, AfxLoadString(IDS_SELECT_TOP_FIRST + UINT(m_kind) + (m_kind ? 1 : 0)));
        m_top->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(int(m_kind)));
    }
    m_items->FillLevel(m_top);
    m_top->setExpanded(true);
    t->setCurrentItem(m_top);
    m_items->Connect();
    // Only the code opens a label, through editItem, which needs no trigger. A double click is
    // thus free for choosing, and F2 goes through OnRename with its checks.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // OK and the bar depend on the current item alone, so they are worked out again at each
    // change. The selection of the top above came before this connection; the calls at the end of
    // the method make up for it.
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] {
        updateOk();
        updateBar();
    });
    m_keys = std::make_unique<selector::KeyFilter>([this](const QKeyEvent& e) { return keyPressed(e); });
    t->installEventFilter(m_keys.get());
    // The end of a label edit: Enter commits the text, Escape and a lost focus without a commit
    // cancel. It is taken up once the view has closed the editor.
    QAbstractItemDelegate* delegate = t->itemDelegate();
    // The text is taken while the editor still exists and is kept on the item under role UserRole
    // + 10 until the timer below reads and clears it.
    QObject::connect(delegate, &QAbstractItemDelegate::commitData, t, [this](QWidget* editor) {
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && m_editing) {
            m_committed = true;
            m_editing->setData(0, Qt::UserRole + 10, edit->text());
        }
    });
    // Both marks are copied and reset at once, so the dialog counts as no longer editing before
    // endEdit runs.
    QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, t, [this] {
        QTreeWidgetItem* item = m_editing;
        const bool committed = m_committed;
        m_editing = nullptr;
        m_committed = false;
        // A second closeEditor for the same edit finds no item and ends here, so endEdit runs once
        // for each edit.
        if (!item)
            return;
        // endEdit may delete the item or move the selection, which must not happen while the view
        // is still inside its own closing of the editor. The zero timer puts it off to the next
        // turn of the event loop, and the tree as its context cancels it if the tree is destroyed
        // first.
        QTimer::singleShot(0, tree(), [this, item, committed] {
            const QString text = item->data(0, Qt::UserRole + 10).toString();
            item->setData(0, Qt::UserRole + 10, QVariant());
            // A null text tells endEdit that the edit was cancelled.
            endEdit(item, committed ? &text : nullptr);
        });
    });
    // Qt calls slots in the order of their connection, so m_editing is already null here and
    // Cancel is enabled again at once.
    QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, t, [this] { updateOk(); });
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(t, &QTreeWidget::customContextMenuRequested, t, [this](const QPoint& at) {
        QTreeWidget* view = tree();
        // The menu and its commands work on the current item, so the item under the pointer must
        // become current first. A click on empty space leaves the selection as it is.
        if (QTreeWidgetItem* item = view->itemAt(at))
            view->setCurrentItem(item);
        ShowItemMenu(view->viewport()->mapToGlobal(at));
    });
    // A double click chooses; on an element with children it opens them instead.
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem* item) {
        // This test covers children already read into the tree; the node's flag below covers those
        // that are not read yet.
        if (item == m_top || item->childCount())
            return;
        const CNode* node = CElementRegistry::GetNode(CElementTreeItems::ItemId(item), m_kind);
        // OnOK asks CanChoose again, so an empty group closes the dialog only if the request lets
        // groups be chosen.
        if (node && !(node->m_flags & CNode::HasChildren))
            OnOK();
    });

    // If no path is found for the wanted element, the top stays current.
    if (m_request.SelectedID) {
        CTreePath path;
        if (iDBCollectPath(m_request.SelectedID, ElementType(m_kind), path))
            SelectPath(path);
    }
    updateOk();
    updateBar();
    t->setFocus();
    // FALSE tells the dialog code that the focus has been set here, so it does not move it to the
    // first control.
    return FALSE;
}

// Selects the element whose path is given, with the path running from the element up to the root.
// It returns false for an element outside the shown tree.
bool CSelectorDialog::SelectPath(const CTreePath& path)
{
    // From the top down: the ids below the tree's own top.
    std::vector<long> ids;
    // Zero entries are no elements and are dropped, so a RootID of 0 cannot match in the
    // comparison further down.
    for (qsizetype i = 0; i < path.GetSize(); ++i)
        if (path.GetAt(i))
            ids.push_back(long(path.GetAt(i)));
    if (m_rootPath.GetSize()) {
        // Entry 0 of the root's path is the root itself. With root 40 and the path 95, 60, 40, 7,
        // the search finds 40, the erase leaves 95, 60, and SelectIds receives 60, 95.
        const long root = long(m_rootPath.GetAt(0));
        const auto at = std::find(ids.begin(), ids.end(), root);
        // The path does not pass through the root, so the element has no place in this tree.
        if (at == ids.end())
            return false;
        ids.erase(at, ids.end());
    } else if (!ids.empty() && ids.back() == m_request.RootID) {
        // Without a stored root path the top may still stand for RootID; it is no item below the
        // top and must not be searched for there.
        ids.pop_back();
    }
    return m_items->SelectIds(std::vector<long>(ids.rbegin(), ids.rend()), false);
}

// The mark in wParam vouches that lParam points to a CTreePath. The path is read during the call,
// so the sender has to keep it alive only until the call returns.
LRESULT CSelectorDialog::OnSelectPathMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kSelectPathMark || !lParam)
        return 0;
    return SelectPath(*reinterpret_cast<const CTreePath*>(lParam)) ? 1 : 0;
}

// Tells CanChoose which elements only hold others and so cannot be picked unless bit 2 of Flags is
// set.
bool CSelectorDialog::IsGroup(const CNode& node) const
{
    // An account's type is the side of its balance (0 debit, 1 credit, 2 both, 3 off-balance):
    // only the charts above the accounts (negative types) group them. For the other kinds type 0
    // is the group, and items have a second group type, 1.
    if (m_kind == etAccount)
        return node.m_type < 0;
    return node.m_type == 0 || (m_kind == etEntity && node.m_type == 1);
}

// Whether the current item may be the answer. The ID is written to chosen only when the result is
// true, and chosen may be null when only the answer matters, as in updateOk.
bool CSelectorDialog::CanChoose(long* chosen) const
{
    QTreeWidgetItem* item = tree() ? tree()->currentItem() : nullptr;
    if (!item)
        return false;
    if (item == m_top) {
        // The top is an answer only with bit 16, and it stands for RootID, which is 0 when the
        // tree shows the whole kind.
        if (!(m_request.Flags & 16))
            return false;
        if (chosen)
            *chosen = m_request.RootID;
        return true;
    }
    const long id = CElementTreeItems::ItemId(item);
    // With bit 2 groups count as well, so the node need not be looked up at all.
    if (!(m_request.Flags & 2)) {
        const CNode* node = CElementRegistry::GetNode(id, m_kind);
        if (!node || IsGroup(*node))
            return false;
    }
    if (chosen)
        *chosen = id;
    return true;
}

void CSelectorDialog::updateOk()
{
    // OK and Cancel wait while a label is being edited.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!m_editing && CanChoose());
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->EnableWindow(!m_editing);
}

void CSelectorDialog::OnOK()
{
    long id = 0;
    // Asked again because a double click also leads here without passing the button and its
    // enabled state.
    if (!CanChoose(&id))
        return;
    m_request.SelectedID = id;
    CHCDialog::OnOK();
}

// ---- the commands on elements ---------------------------------------------------------------

bool CSelectorDialog::isShortcut(const QTreeWidgetItem* item) const
{
    return CElementTreeItems::IsShortcut(item);
}

// Items below a shortcut count as shortcuts too. A shortcut as parent therefore tells an item
// within the branch from the shortcut itself, which hangs under an ordinary item.
bool CSelectorDialog::insideShortcut(const QTreeWidgetItem* item) const
{
    return isShortcut(item) && isShortcut(item->parent());
}

// The top item stands for the request's root, so its element is 0 in a tree of the whole kind, and
// nodeOf then gives null.
long CSelectorDialog::elementOf(const QTreeWidgetItem* item) const
{
    return item == m_top ? m_request.RootID : CElementTreeItems::ItemId(item);
}

CNode* CSelectorDialog::nodeOf(const QTreeWidgetItem* item) const
{
    const long id = item ? elementOf(item) : 0;
    return id ? CElementRegistry::GetNode(id, m_kind) : nullptr;
}

bool CSelectorDialog::takesChildren(const CNode& node) const
{
    // Groups hold elements of their kind (items have a second sort of group, misc analytics their
    // values); others hold what their own kind lets them, such as an enterprise its departments.
    // Every chart and account holds accounts.
    return m_kind == etAccount || node.m_type == 0 || (m_kind == etMisc && node.m_type == -1)
           || (m_kind == etEntity && node.m_type == 1) || node.IsSelectable();
}

// Decides whether the bar's button and the Insert key can make something at the current item. It
// looks only at the first entry of the item's menu, because that is the one OnNewElement runs.
bool CSelectorDialog::canCreate() const
{
    const QTreeWidgetItem* item = tree() ? tree()->currentItem() : nullptr;
    if (!item || extIsReadOnly() || m_creating || isShortcut(item))
        return false;
    if (item == m_top) {
        if (m_kind == etMisc && !m_request.RootID)
            return false;
    } else {
        const CNode* node = nodeOf(item);
        if (!node || !takesChildren(*node))
            return false;
    }
    // Only where the item's menu has something to make.
    MenuItemTemplate menu;
    if (!typeMenu(item, menu) || menu.children.empty())
        return false;
    const MenuItemTemplate& first = menu.children.front();
    // These two commands are carried out by the work area's tree command, so they count only where
    // one exists for the kind.
    if (first.id == ID_NEW_ACCOUNT_PLAN || first.id == ID_NEW_MISC_REF)
        return AreaTreeCommand(m_kind, first.id) != nullptr;
    return first.popup || !first.children.empty()
           || (first.id >= ID_NEW_ELEMENT_FIRST && first.id <= ID_NEW_ELEMENT_LAST);
}

// Gives the place of an ordinary element's sub-menu within its kind's menu; shortcuts are sorted
// out by MenuType before. An agent of type 5, for example, gives 2, and an item of type 1 gives 1
// like a group of type 0.
int CSelectorDialog::elementMenuType(const CNode& node) const
{
    const long type = node.m_type;
    switch (m_kind) {
    case etAccount: return type == -1 ? 1 : 2;
    case etAgent:
        switch (type) {
        case 0: return 1;
        case 1:
        case 5: return 2; // enterprises and the own company
        case 2: return 3; // departments
        default: return 4; // employees and private persons
        }
    case etEntity: return type == 0 || type == 1 ? 1 : 2;
    case etMisc: {
        const auto* misc = dynamic_cast<const CMisc*>(&node);
        // An analytic whose values refer to another kind has a sub-menu of its own, 6; one with
        // its own values takes 1.
        if (type == -1)
            return misc && misc->m_refKind ? 6 : 1;
        return type == 0 ? 2 : 3;
    }
    default: return type == 0 ? 1 : 2;
    }
}

// Gives the place of the item's sub-menu within its kind's menu, which typeMenu then loads. The
// result is 0 for no item, for a top without a root element and for an element whose node cannot
// be had.
int CSelectorDialog::MenuType(const QTreeWidgetItem* item) const
{
    if (!item)
        return 0;
    // The user's own chart of accounts shows its accounts from the top: the top takes the
    // accounts' menu, every other item that of an account.
    const bool oneChart = m_kind == etAccount && extGetDefaultAccountPlan() != 0;
    if (item == m_top) {
        if (oneChart)
            return 3;
        if (const CNode* root = m_request.RootID ? nodeOf(item) : nullptr) {
            // The root is never a shortcut; a reference analytic root takes the analytics' menu.
            const int type = elementMenuType(*root);
            return m_kind == etMisc && type == 6 ? 1 : type;
        }
        return 0;
    }
    if (oneChart)
        return 2;
    // The shortcut numbers follow those of the ordinary elements: agents use 1 to 4, so a shortcut
    // is 5 and an item inside one is 6. Kinds without a case go on below as ordinary elements.
    if (isShortcut(item)) {
        const bool inside = insideShortcut(item);
        switch (m_kind) {
        case etFolder: return inside ? 3 : 2;
        case etAgent: return inside ? 6 : 5;
        case etEntity: return inside ? 4 : 3;
        case etMisc: return inside ? 5 : 4;
        default: break;
        }
    }
    if (m_kind == etFolder)
        return 1;
    const CNode* node = nodeOf(item);
    return node ? elementMenuType(*node) : 0;
}

// Picks the item's menu from the resource: the first level is indexed by the kind, the second by
// MenuType. On false the caller's menu is left as it was.
bool CSelectorDialog::typeMenu(const QTreeWidgetItem* item, MenuItemTemplate& menu) const
{
    const auto resource = CResources::LoadMenu(IDR_SELECTOR_MENU);
    if (!resource || m_kind < 0 || size_t(m_kind) >= resource->children.size())
        return false;
    const MenuItemTemplate& kind = resource->children[size_t(m_kind)];
    const size_t type = size_t(MenuType(item));
    if (kind.children.empty())
        return false;
    // A type the resource lacks takes the first sub-menu.
    menu = kind.children[type < kind.children.size() ? type : 0];
    return true;
}

// Shows the entries as a pop-up menu and carries out the chosen one through the dialog's message
// map, so menu, bar and keys share the same handlers.
void CSelectorDialog::execMenu(const MenuItemTemplate& entries, QPoint at)
{
    QMenu menu(tree());
    AfxBuildMenu(&menu, entries);
    extUpdatePopupMenu(&menu, this);
    for (QMenu* sub : menu.findChildren<QMenu*>()) {
        extUpdatePopupMenu(sub, this);
        // The states are worked out again each time a sub-menu opens, in addition to the pass made
        // before the menu is shown.
        QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub] { extUpdatePopupMenu(sub, this); });
    }
    QAction* chosen = extExecPopupMenu(&menu, at);
    // A cancelled menu gives no action and a disabled entry counts as none, so command 0 is not
    // sent.
    if (const UINT command = chosen && chosen->isEnabled() ? AfxActionId(chosen) : 0)
        SendMessage(WM_COMMAND, command, 0);
}

void CSelectorDialog::ShowItemMenu(QPoint at)
{
    MenuItemTemplate menu;
    if (!m_creating && typeMenu(tree()->currentItem(), menu))
        execMenu(menu, at);
}

// A shortcut may go even with items below it, since only its places in the tree are removed. An
// item inside a shortcut's branch may not go on its own, and an element itself only when nothing
// is below it.
bool CSelectorDialog::canDelete() const
{
    const QTreeWidgetItem* item = tree() ? tree()->currentItem() : nullptr;
    if (!item || item == m_top || !CElementTreeItems::ItemId(item) || extIsReadOnly() || m_creating
        || insideShortcut(item))
        return false;
    if (isShortcut(item))
        return true;
    const CNode* node = nodeOf(item);
    // The item count sees children already in the tree, the flag those of a level not read yet.
    return item->childCount() == 0 && !(node && (node->m_flags & CNode::HasChildren));
}

// Shortcuts may be renamed too: the name belongs to the element, which is the same at each of its
// places.
bool CSelectorDialog::canRename() const
{
    const QTreeWidgetItem* item = tree() ? tree()->currentItem() : nullptr;
    return item && item != m_top && CElementTreeItems::ItemId(item) && !extIsReadOnly() && !m_creating;
}

void CSelectorDialog::OnUpdateNew(CCmdUI* ui)
{
    ui->Enable(canCreate());
}

void CSelectorDialog::OnUpdateNewCommand(CCmdUI* ui)
{
    // The entries of the menus; what each may make where is told when it is chosen.
    const bool top = ui->m_nID == ID_NEW_ACCOUNT_PLAN || ui->m_nID == ID_NEW_MISC_REF;
    ui->Enable(tree() && tree()->currentItem() && !extIsReadOnly() && !m_creating
               && (!top || AreaTreeCommand(m_kind, ui->m_nID)));
}

void CSelectorDialog::OnUpdateDelete(CCmdUI* ui)
{
    ui->Enable(canDelete());
}

void CSelectorDialog::OnUpdateRename(CCmdUI* ui)
{
    ui->Enable(canRename());
}

void CSelectorDialog::OnUpdateProperties(CCmdUI* ui)
{
    const QTreeWidgetItem* item = tree() ? tree()->currentItem() : nullptr;
    ui->Enable(item && item != m_top && CElementTreeItems::ItemId(item));
}

void CSelectorDialog::updateBar()
{
    if (m_bar)
        m_bar->OnUpdateCommandUI(this);
}

// Returns true for the keys the dialog takes, even when the command then finds nothing it may do.
// Modifiers are compared as a whole, so Shift+Delete is not taken for Delete.
bool CSelectorDialog::keyPressed(const QKeyEvent& e)
{
    // During a label edit all keys go on to their usual receivers, so that Delete, for one, does
    // not remove the element.
    if (m_editing)
        return false;
    const bool alt = e.modifiers() == Qt::AltModifier;
    if ((e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) && alt)
        OnProperties();
    else if (e.key() == Qt::Key_Insert && e.modifiers() == Qt::NoModifier)
        OnNewElement();
    else if (e.key() == Qt::Key_Delete && e.modifiers() == Qt::NoModifier)
        OnDelete();
    else if (e.key() == Qt::Key_F2 && e.modifiers() == Qt::NoModifier)
        OnRename();
    else if (e.key() == Qt::Key_F && e.modifiers() == Qt::ControlModifier)
        OnFind();
    else
        return false;
    return true;
}

void CSelectorDialog::OnNewElement()
{
    MenuItemTemplate menu;
    // canCreate has already made sure that the menu has at least one entry, which the use of
    // front() below relies on.
    if (!canCreate() || !typeMenu(tree()->currentItem(), menu))
        return;
    // The first entry of the item's menu: a choice of sorts under the bar's button, or the one
    // command there is.
    const MenuItemTemplate& first = menu.children.front();
    if (first.popup || !first.children.empty()) {
        const QRect button = m_bar->GetItemRect(ID_SELECTOR_NEW);
        // If the bar has no valid place for the button, the menu opens at the pointer.
        execMenu(first, button.isValid() ? button.bottomLeft() : QCursor::pos());
    } else if (first.id >= ID_NEW_ELEMENT_FIRST && first.id <= ID_NEW_ELEMENT_LAST) {
        // Posted rather than sent, so the label edit begins after the key press or click that led
        // here has been handled.
        PostMessage(WM_COMMAND, first.id, 0);
    }
}

// Makes an element that belongs directly under the top, wherever the current item stands. Here no
// label is typed first: the work area's command makes the element and returns its ID, and only
// then is an item added.
void CSelectorDialog::makeTopElement(UINT command)
{
    const auto make = AreaTreeCommand(m_kind, command);
    long id = 0;
    // No command for the kind, a command that failed or one that gave no ID all leave the tree
    // unchanged.
    if (!make || !make(id) || !id)
        return;
    // The element's record is read before its item shows it.
    if (CNode* node = CElementRegistry::GetNode(id, m_kind))
        node->UpdateLabel();
    QTreeWidgetItem* made = m_items->AddItem(m_top, id, false, false);
    tree()->setCurrentItem(made);
    tree()->scrollToItem(made);
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_KIND_REFRESH, m_kind);
    if (CWorkArea* area = extGetWorkArea())
        area->FireAfterCreate(m_kind, id);
    updateOk();
    updateBar();
}

// Starts a new element under the current item: a provisional item without an ID is added and its
// label opened. Nothing is stored until endEdit receives the text.
void CSelectorDialog::OnNewCommand(UINT command)
{
    QTreeWidget* t = tree();
    QTreeWidgetItem* item = t->currentItem();
    if (!item || extIsReadOnly() || m_creating)
        return;
    if (isShortcut(item)) {
        AfxMessageBox(IDS_INSIDE_SHORTCUT, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Counts the steps from the current item up to the top: the top gives 0, its direct children
    // 1. The new element would stand one level deeper, so 9 is refused.
    int depth = 0;
    for (QTreeWidgetItem* i = item; i && i != m_top; i = i->parent())
        ++depth;
    if (depth >= selector::kMaxDepth) {
        AfxMessageBox(IDS_TOO_DEEP, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (command == ID_NEW_ACCOUNT_PLAN || command == ID_NEW_MISC_REF) {
        makeTopElement(command);
        return;
    }
    NewElementLook look;
    // Gives the provisional text, the picture and the subtype for the command; false means that
    // the kind has no such element.
    if (!NewElementOf(m_kind, command, look))
        return;
    CNode* parent = nodeOf(item);
    if (item != m_top && (!parent || !takesChildren(*parent)))
        return;
    // A misc group or value goes under an element of an analytic.
    if (m_kind == etMisc && command != ID_NEW_MISC_KIND && !parent)
        return;
    // The existing children are read before the new item is added, so it is appended after them.
    m_items->FillLevel(item);
    item->setExpanded(true);
    // At a top without an element there is no parent whose rights could be asked, and the creation
    // goes on.
    if (parent && !parent->m_rights.IsEnabled(ACL_COMMON_FLAGS(0x2), true))
        return;
    // An item marked childless shows no children: the new one must show.
    if (item != m_top)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    auto* made = new QTreeWidgetItem(item);
    made->setText(0, AfxLoadString(look.textId));
    made->setIcon(0, extGetAppData()->GetTreeImageList().ExtractIcon(look.image));
    // The item is editable only for this one edit; endEdit takes the flag away again once the
    // element is stored.
    made->setFlags(made->flags() | Qt::ItemIsEditable);
    // From here until endEdit clears it, m_creating keeps the create, delete and rename commands
    // and the item menu from starting.
    m_creating = made;
    m_createCommand = command;
    m_createType = look.subKind;
    t->setCurrentItem(made);
    t->scrollToItem(made);
    t->setFocus();
    m_editing = made;
    // Needed here although the change of selection above has already updated the buttons:
    // m_editing was not yet set then.
    updateOk();
    t->editItem(made);
    limitEditor();
}

// Has to follow editItem, since the line edit it limits does not exist before that.
void CSelectorDialog::limitEditor()
{
    // Closed editors linger hidden until deleted: the open one is the one shown.
    for (QLineEdit* edit : tree()->findChildren<QLineEdit*>())
        if (edit->isVisible())
            edit->setMaxLength(selector::kMaxName);
}

// Brings the node's HasChildren flag and the item's expander in line with the book. The delete
// check and the double click read the flag, so it has to be renewed after a child is added or
// removed.
void CSelectorDialog::refreshChildrenMark(QTreeWidgetItem* item)
{
    if (!item || item == m_top)
        return;
    // The book knows also for an item whose level was never read.
    const long id = CElementTreeItems::ItemId(item);
    // An item without an ID cannot be asked about in the book, so its items in the tree decide.
    const bool children = id ? iDBLoadHasChildren(ElementType(m_kind), id) : item->childCount() > 0;
    if (CNode* node = nodeOf(item)) {
        if (children)
            node->m_flags |= CNode::HasChildren;
        else
            node->m_flags &= ~DWORD(CNode::HasChildren);
    }
    // The expander is shown even when no child item exists yet, so that the user can open a level
    // that has not been read.
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// An element stands at several places when it has shortcuts. The result holds only places already
// read into the tree, each parent before its children; removeItemsOf relies on that order.
std::vector<QTreeWidgetItem*> CSelectorDialog::itemsOf(long id) const
{
    std::vector<QTreeWidgetItem*> found;
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        if (*it != m_top && CElementTreeItems::ItemId(*it) == id)
            found.push_back(*it);
    return found;
}

// Finishes a label edit, with a null text when it was cancelled. The item is either the
// provisional one, whose element is now stored, or that of an existing element, which is renamed.
void CSelectorDialog::endEdit(QTreeWidgetItem* item, const QString* text)
{
    QTreeWidget* t = tree();
    if (item == m_creating) {
        // Cleared before anything else: giveUp deletes the item it points to, and the bar's update
        // would find the commands still blocked.
        m_creating = nullptr;
        QTreeWidgetItem* parent = item->parent();
        // Takes the provisional item away again and returns to its parent, whose expander may have
        // been changed for the new child. It serves for a cancelled edit, a blank name and a
        // failed creation alike.
        const auto giveUp = [&] {
            delete item;
            refreshChildrenMark(parent);
            t->setCurrentItem(parent);
            updateOk();
            updateBar();
        };
        if (!text || text->trimmed().isEmpty())
            return giveUp();
        NewElement request;
        request.parent = elementOf(parent);
        // At a top without a root the parent is 0, and an account then goes into the default
        // chart.
        if (m_kind == etAccount && !request.parent)
            request.parent = extGetIDataSource()->SysParams.DefaultPlan;
        request.subKind = m_createType;
        request.text = *text;
        const long id = CreateTreeElement(m_kind, request);
        if (!id)
            return giveUp();
        // With the ID on it, the provisional item becomes an ordinary one that the lookups by ID
        // can find.
        item->setData(0, Qt::UserRole, qlonglong(id));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_items->Refresh(item);
        refreshChildrenMark(parent);
        // Another place of the parent shows the new element when it is opened again.
        if (const long parentId = CElementTreeItems::ItemId(parent))
            for (QTreeWidgetItem* other : itemsOf(parentId))
                if (other != parent && isShortcut(other))
                    m_items->Collapse(other);
        t->viewport()->update();
        extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_KIND_REFRESH, m_kind);
        if (CWorkArea* area = extGetWorkArea())
            area->FireAfterCreate(m_kind, id);
        t->setCurrentItem(item);
    } else if (CNode* node = nodeOf(item)) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // The name is stored only if it differs, is not blank and the node accepts it. The
        // trimming serves the blank test alone; the text is stored as typed.
        if (text && *text != node->m_name && !text->trimmed().isEmpty() && node->Rename(*text))
            renamed(node);
        // Done after a cancelled edit as well, because OnRename has replaced the label by the
        // plain name.
        m_items->Refresh(item);
    }
    updateOk();
    updateBar();
}

void CSelectorDialog::renamed(CNode* node)
{
    node->UpdateLabel();
    // A rename here is the same change as one in the tree: the work area's script hears of it.
    if (CWorkArea* area = extGetWorkArea())
        area->FireOnChanged(m_kind, node->m_id);
}

void CSelectorDialog::OnRename()
{
    QTreeWidget* t = tree();
    QTreeWidgetItem* item = t->currentItem();
    if (!canRename())
        return;
    CNode* node = nodeOf(item);
    if (!node)
        return;
    if (extGetAppData()->m_dwOptions & selector::kOptRenameInDialog) {
        QString text = node->m_name;
        if (extInputDialog(IDS_RENAME_CAPTION, IDS_RENAME_PROMPT, text) && text != node->m_name && node->Rename(text)) {
            renamed(node);
            m_items->Refresh(item);
        }
        return;
    }
    if (!node->m_rights.IsEnabled(acl0004, false))
        return;
    // The edit shows the plain name, which the label may extend.
    item->setText(0, node->m_name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    t->setFocus();
    // Set before the editor opens, since the slots for commit and close find the item through it.
    m_editing = item;
    updateOk();
    t->editItem(item);
    limitEditor();
}

// Lists the path of the item and of all items below it, parents first. Unread levels are filled on
// the way, because their paths must be in the list too.
void CSelectorDialog::collectPaths(QTreeWidgetItem* item, std::vector<CTreePath>& paths)
{
    paths.push_back(m_items->PathOf(item));
    m_items->FillLevel(item);
    for (int k = 0; k < item->childCount(); ++k)
        collectPaths(item->child(k), paths);
}

// Takes all places of a deleted element out of the tree. The parents are noted as IDs and not as
// items, and looked up afresh after the removal.
void CSelectorDialog::removeItemsOf(long id)
{
    std::vector<QTreeWidgetItem*> found = itemsOf(id);
    std::vector<long> parents;
    for (QTreeWidgetItem* item : found)
        if (const long parent = CElementTreeItems::ItemId(item->parent()); parent && parent != id)
            parents.push_back(parent);
    // Deepest first, so that no item is removed with an ancestor before it is reached.
    std::reverse(found.begin(), found.end());
    for (QTreeWidgetItem* item : found) {
        QTreeWidgetItem* parent = item->parent();
        // The selection moves to the parent first, so that the current item is not the one being
        // deleted.
        if (tree()->currentItem() == item)
            tree()->setCurrentItem(parent);
        delete item;
        refreshChildrenMark(parent);
    }
    // The parent elements show their mark wherever else they stand.
    for (long parent : parents)
        for (QTreeWidgetItem* item : itemsOf(parent))
            refreshChildrenMark(item);
}

void CSelectorDialog::OnDelete()
{
    QTreeWidgetItem* item = tree()->currentItem();
    if (!canDelete())
        return;
    const long id = CElementTreeItems::ItemId(item);
    QTreeWidgetItem* parent = item->parent();
    // Deleting a shortcut removes only the paths of its branch; the element itself stays in the
    // book.
    if (isShortcut(item)) {
        if (AfxMessageBox(IDS_DELETE_SHORTCUT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        std::vector<CTreePath> paths;
        {
            CWaitCursor wait;
            collectPaths(item, paths);
        }
        if (!iDBTreeDeletePathes(ElementType(m_kind), paths))
            return;
        tree()->setCurrentItem(parent);
        delete item;
        refreshChildrenMark(parent);
    } else {
        // The program goes on naming its own company: that one stays.
        if (m_kind == etAgent && id == extGetAppData()->m_nMyCompanyID) {
            AfxMessageBox(IDS_OWN_COMPANY, MB_OK | MB_ICONERROR);
            return;
        }
        CNode* node = nodeOf(item);
        CWorkArea* area = extGetWorkArea();
        // The node and then the work area may refuse, both before the user is asked.
        if (!node || !node->CanDelete() || (area && !area->FireCanDelete(m_kind, id)))
            return;
        // The count picks the question: at 1 the plain one is asked, at 2 or more the one that
        // speaks of shortcuts.
        const bool shortcuts = iDBTreeCountShortcut(ElementType(m_kind), id) >= 2;
        if (AfxMessageBox(shortcuts ? UINT(IDS_HAS_SHORTCUTS_DELETE) : UINT(IDS_CONFIRM_DELETE),
                          MB_OKCANCEL | MB_ICONQUESTION)
            != IDOK)
            return;
        if (!node->Delete())
            return;
        if (area)
            area->FireAfterDelete(m_kind, id);
        // The items go before the registry releases the node, so no place in the tree still shows
        // the element by then.
        removeItemsOf(id);
        CElementRegistry::ReleaseNode(m_kind, id);
    }
    extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_KIND_REFRESH, m_kind);
    updateOk();
    updateBar();
}

void CSelectorDialog::OnProperties()
{
    QTreeWidgetItem* item = tree()->currentItem();
    if (!item || item == m_top || !CElementTreeItems::ItemId(item))
        return;
    const long id = CElementTreeItems::ItemId(item);
    // If the work area returns false, the dialog shows no properties of its own.
    if (CWorkArea* area = extGetWorkArea(); area && !area->FireOnProperties(m_kind, id))
        return;
    if (CNode* node = nodeOf(item); node && node->ShowProperties())
        m_items->Refresh(item);
}

void CSelectorDialog::OnFind()
{
    if (CWorkArea* area = extGetWorkArea(); area && !area->FireOnFindElement(m_kind))
        return;
    // A misc selector below a root keeps the search to the root's analytic.
    long analytic = 0;
    if (m_kind == etMisc && m_request.RootID) {
        FULL_MISC_INFO root;
        root.ID = m_request.RootID;
        // If the root cannot be loaded, the number stays 0, the same as for a search without a
        // root.
        if (root.DB_Load() == LoadResultLoaded)
            analytic = root.MscNo;
    }
    CFindDialog dlg(m_kind, CFindDialog::ToWindow(this), analytic);
    dlg.DoModal();
}

// Lets the user choose an element of the kind. On Cancel or an unknown kind it returns false and
// leaves the request as it was; on OK only SelectedID changes.
bool SelectElement(SELECTOR_PARAMS& request, long kind)
{
    if (kind < etFolder || kind > etTemplate)
        return false;
    CSelectorDialog dlg(kind, request);
    if (dlg.DoModal() != IDOK)
        return false;
    request.SelectedID = dlg.m_request.SelectedID;
    return true;
}

// Chooses a value of an analytic. Where the root analytic refers to agents or entities, their own
// tree is shown instead, so SelectedID is then the ID of an agent or entity and not of a misc
// element.
bool SelectMiscElement(SELECTOR_PARAMS& request)
{
    auto* type = (request.Flags & 1) && request.RootID
                     ? dynamic_cast<CMisc*>(CElementRegistry::GetMiscNode(request.RootID))
                     : nullptr;
    // Loaded before its type, reference kind and folder are read below.
    if (type)
        type->Load();
    if (!type || type->m_type != SHORT_MISC_INFO::kAnalyticType
        || (type->m_refKind != SHORT_MISC_INFO::kRefAgents && type->m_refKind != SHORT_MISC_INFO::kRefEntities))
        return SelectElement(request, etMisc);
    // RootID and bit 1 describe the misc tree and must not reach the other kind's tree; the
    // remaining bits are kept. With m_refFolder 300 the tree starts at element 300 under its own
    // label, with 0 it shows the whole kind.
    SELECTOR_PARAMS referred = request;
    referred.Flags &= ~DWORD(1);
    referred.RootID = 0;
    if (type->m_refFolder) {
        referred.Flags |= 1;
        referred.RootID = type->m_refFolder;
    }
    if (!SelectElement(referred, type->m_refKind == SHORT_MISC_INFO::kRefAgents ? etAgent : etEntity))
        return false;
    request.SelectedID = referred.SelectedID;
    return true;
}
