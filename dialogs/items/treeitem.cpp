/*
 * Wraps a QTreeWidget as a scriptable tree whose nodes a script knows only by number. Two maps,
 * number to item and item to number, carry this: InsertNode fills them through registerNode,
 * node() resolves a script's number, and IdOf turns an item back into a number for events. Nodes
 * exist only while the window does; the design keeps just the styles, the mask colour and the
 * images. User actions reach the script through the widget's signals, the label delegate and the
 * input filter, whereas script changes mostly run with the widget's signals blocked so that they
 * do not echo back as events.
 */
#include "dialogs/items/treeitem.h"

#include "base/ui/appdata.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/items/itemargs.h"
#include "dialogs/items/imagestream.h"
#include "dialogs/items/olecolor.h"
#include "platform/core/archive.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <functional>

IMPLEMENT_SERIAL(CDlgTree, CDialogItem, 6)

namespace treeitem {

// {9DF9C652-6792-11D2-962F-0080480180F7}, events ...53, DlgTreeView ...54
constexpr IID IID_IDlgTree{0x9df9c652, 0x6792, 0x11d2, {0x96, 0x2f, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgTreeEvents{0x9df9c653, 0x6792, 0x11d2, {0x96, 0x2f, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgTreeView{0x9df9c654, 0x6792, 0x11d2, {0x96, 0x2f, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The numbers run on from 1 to 11 and identify the events to connected handlers. A new event
// belongs at the end, as one inserted in between would renumber those after it.
enum : DISPID {
    evOnExpand = 1,
    evOnNodeClick,
    evOnCollapse,
    evCanExpand,
    evCanCollapse,
    evBeforeLabelEdit,
    evAfterLabelEdit,
    evOnDblClick,
    evOnRClick,
    evOnKeyDown,
    evOnCheckChange,
};

constexpr DWORD kTreeStyles = 0x22B; // buttons, lines, label editing, selection always, tracking
// Data slots on each node for the script's parameter and the image index, counted from 0. The slot
// Qt::UserRole + 2 is taken as well: it holds the check state last seen, which the itemChanged
// handler compares against.
constexpr int kParamRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

const DispatchMap* treeEvents()
{
    static const DispatchMap* m = [] {
        const auto p = [](const char16_t* name, VARTYPE vt) { return DispParam{QString::fromUtf16(name), vt, {}}; };
        // Answers travel in a variant passed by reference, which the handler overwrites and the
        // caller reads after the event returns.
        const VARTYPE ref = VT_VARIANT | VT_BYREF;
        auto* e = new DispatchMap(QStringLiteral("IDlgTreeEvents"), IID_IDlgTreeEvents);
        e->addEvent(QStringLiteral("OnExpand"), evOnExpand, {p(u"Node", VT_I4)});
        e->addEvent(QStringLiteral("OnNodeClick"), evOnNodeClick, {p(u"Node", VT_I4)});
        e->addEvent(QStringLiteral("OnCollapse"), evOnCollapse, {p(u"Node", VT_I4)});
        e->addEvent(QStringLiteral("CanExpand"), evCanExpand, {p(u"Node", VT_I4), p(u"Enable", ref)});
        e->addEvent(QStringLiteral("CanCollapse"), evCanCollapse, {p(u"Node", VT_I4), p(u"Enable", ref)});
        e->addEvent(QStringLiteral("BeforeLabelEdit"), evBeforeLabelEdit, {p(u"Node", VT_I4), p(u"Cancel", ref)});
        e->addEvent(QStringLiteral("AfterLabelEdit"), evAfterLabelEdit,
                    {p(u"Node", VT_I4), p(u"NewString", VT_BSTR), p(u"Cancel", ref)});
        e->addEvent(QStringLiteral("OnDblClick"), evOnDblClick);
        e->addEvent(QStringLiteral("OnRClick"), evOnRClick);
        e->addEvent(QStringLiteral("OnKeyDown"), evOnKeyDown, {p(u"Code", VT_I2), p(u"Shift", VT_I2)});
        e->addEvent(QStringLiteral("OnCheckChange"), evOnCheckChange, {p(u"Node", VT_I4)});
        return e;
    }();
    return m;
}

// A Boolean passed by reference to a handler, read back afterwards.
bool AskHandlers(CDialogItem* item, DISPID id, LONG node, bool initial)
{
    COleVariant flag(initial);
    item->FireEvent(id, {COleVariant(node), DispRef(&flag)});
    // The initial value stands when no handler writes to the flag, and also when the written value
    // cannot be read as a Boolean. Callers therefore pass true for the Can- questions and false
    // for a Cancel.
    if (FAILED(VariantChangeType(&flag, &flag, 0, VT_BOOL)))
        return initial;
    return flag.boolVal != VARIANT_FALSE;
}

// Label editing asks the script before and after.
class TreeLabelDelegate final : public QStyledItemDelegate {
public:
    TreeLabelDelegate(CDlgTree* tree, QObject* parent) : QStyledItemDelegate(parent), m_tree(tree) {}
    // Returning no editor keeps the edit from starting, which is how a Cancel from the script
    // takes effect.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* view = qobject_cast<QTreeWidget*>(this->parent());
        const LONG id = view ? m_tree->IdOf(view->itemFromIndex(index)) : 0;
        if (AskHandlers(m_tree, evBeforeLabelEdit, id, false))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* view = qobject_cast<QTreeWidget*>(this->parent());
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!view || !line)
            return;
        // The script is asked before the model changes, so during AfterLabelEdit the node still
        // has its old text and the new one is only in the argument. A Cancel simply leaves the
        // model alone.
        const LONG id = m_tree->IdOf(view->itemFromIndex(index));
        COleVariant cancel(false);
        m_tree->FireEvent(evAfterLabelEdit, {COleVariant(id), COleVariant(line->text()), DispRef(&cancel)});
        if (SUCCEEDED(VariantChangeType(&cancel, &cancel, 0, VT_BOOL)) && cancel.boolVal != VARIANT_FALSE)
            return;
        model->setData(index, line->text());
    }

private:
    CDlgTree* m_tree;
};

// Keys and right clicks of the tree window.
class TreeInputFilter final : public QObject {
public:
    // As a child of the view, the filter is destroyed with it.
    TreeInputFilter(CDlgTree* tree, QTreeWidget* view) : QObject(view), m_tree(tree), m_view(view) {}
    // Mouse events arrive at the viewport and keys at the view itself, so the filter sits on both
    // and checks which one it is watching. Returning false lets the tree handle the event as usual
    // after the script has heard of it.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress && watched == m_view->viewport()
            && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            m_tree->FireEvent(evOnRClick);
        } else if (e->type() == QEvent::MouseButtonDblClick && watched == m_view->viewport()
                   && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            // A double click anywhere in the tree, on a node or beside the nodes.
            m_tree->FireEvent(evOnDblClick);
        } else if (e->type() == QEvent::KeyPress && watched == m_view) {
            auto* key = static_cast<QKeyEvent*>(e);
            // With check boxes on, Space is handled here and swallowed; passed on, it would reach
            // Qt's own toggling as well and undo the change. The script gets OnCheckChange for it
            // and no OnKeyDown.
            if (key->key() == Qt::Key_Space && m_tree->GetCheckBoxes()) {
                if (QTreeWidgetItem* item = m_view->currentItem()) {
                    const bool on = item->checkState(0) == Qt::Checked;
                    item->setCheckState(0, on ? Qt::Unchecked : Qt::Checked); // itemChanged tells the script
                }
                return true;
            }
            const auto [code, shift] = KeyDownArgs(key);
            m_tree->FireEvent(evOnKeyDown, {COleVariant(code, VT_I2), COleVariant(shift, VT_I2)});
        }
        return false;
    }

private:
    CDlgTree* m_tree;
    QTreeWidget* m_view;
};

// The member-less object ImageList hands out so that a script can test for images.
class ImageListHolder final : public CAutomationObject {
public:
    ImageListHolder() { EnableAutomation(); }
};

} // namespace treeitem

CDlgTree::CDlgTree()
{
    m_dwStyle |= treeitem::kTreeStyles;
    AddConnectionPoint(treeitem::IID_IDlgTreeEvents);
}

CDlgTree::~CDlgTree()
{
    clearMaps();
    if (m_pImageListObj)
        m_pImageListObj->Release();
}

// Clears the pointer after releasing it, because the destructor releases the same object when it
// is still set.
void CDlgTree::OnFinalRelease()
{
    clearMaps();
    if (m_pImageListObj) {
        m_pImageListObj->Release();
        m_pImageListObj = nullptr;
    }
    CDialogItem::OnFinalRelease();
}

const DialogKindInfo& CDlgTree::kindInfo()
{
    static const DialogKindInfo info{u"DlgTreeView", treeitem::CLSID_DlgTreeView, &CDlgTree::dispatchMap,
                                     &treeitem::treeEvents};
    return info;
}

const DispatchMap& CDlgTree::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgTree"), treeitem::IID_IDlgTree, &DialogControlMap());
        using I = CDlgTree;
        // The numbers identify the members to callers and must stay with their names. The
        // optional(3) covers the last three arguments of InsertNode, so only the text is required.
        DispatchMapBuilder<I>(m)
            .readOnly(u"Root", 1, &I::GetRoot)
            .property(u"LabelEdit", 2, &I::GetLabelEdit, &I::SetLabelEdit)
            .property(u"SelectedNode", 3, &I::GetSelectedNode, &I::SetSelectedNode)
            .property(u"MaskColor", 4, &I::GetMaskColor, &I::SetMaskColor)
            .userType(u"OLE_COLOR")
            .property(u"CheckBoxes", 5, &I::GetCheckBoxes, &I::SetCheckBoxes)
            .method(u"InsertNode", 6, &I::InsertNode, {u"Text", u"Image", u"Parent", u"InsertAt"})
            .optional(3)
            .method(u"ClearNodes", 7, &I::ClearNodes)
            .method(u"DeleteNode", 8, &I::DeleteNode, {u"Node"})
            .method(u"SetSysImageList", 9, &I::SetSysImageList)
            .property(u"NodeText", 10, &I::GetNodeText, &I::SetNodeText, {u"Node"})
            .property(u"NodeExpanded", 11, &I::GetNodeExpanded, &I::SetNodeExpanded, {u"Node"})
            .readOnly(u"ChildNode", 12, &I::GetChildNode, {u"Node"})
            .property(u"NodeParam", 13, &I::GetNodeParam, &I::SetNodeParam, {u"Node"})
            .readOnly(u"NodeHasChildren", 14, &I::GetNodeHasChildren, {u"Node"})
            .readOnly(u"NextSiblingNode", 15, &I::GetNextSiblingNode, {u"Node"})
            .property(u"NodeImage", 16, &I::GetNodeImage, &I::SetNodeImage, {u"Node"})
            .readOnly(u"NodeParent", 17, &I::GetNodeParent, {u"Node"})
            .property(u"NodeChecked", 18, &I::GetNodeChecked, &I::SetNodeChecked, {u"Node"})
            .property(u"ImageList", DISPID(0x80010042), &I::GetImageList, &I::SetImageList);
        return m;
    }();
    return map;
}

void CDlgTree::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, treeitem::IID_IDlgTree, treeitem::CLSID_DlgTreeView, treeitem::IID_IDlgTreeEvents);
}

// Stores the mask colour, then the images, then five reserved values; nodes are not stored. The
// image list call stands outside the branches because it serves both directions.
void CDlgTree::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << LONG(m_crMask);
    } else {
        LONG mask = 0;
        ar >> mask;
        m_crMask = COLORREF(mask);
    }
    SerializeMarkedImageList(ar, m_imageList);
    SerializeReserved(ar, 5);
}

void CDlgTree::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    // Copying onto itself is skipped, so the image list is never both source and target. Nodes and
    // the object handed out by ImageList stay with their own tree.
    if (auto* s = dynamic_cast<const CDlgTree*>(&source); s && s != this) {
        m_crMask = s->m_crMask;
        CopyImageList(m_imageList, s->m_imageList);
    }
}

CDialogItem* CDlgTree::Clone() const
{
    return CloneItem(*this);
}

QTreeWidget* CDlgTree::tree() const
{
    return qobject_cast<QTreeWidget*>(m_hWnd);
}

// The two maps mirror each other and are emptied together; an entry left in one alone would lead
// to an item that no longer exists.
void CDlgTree::clearMaps()
{
    m_itemById.clear();
    m_idByItem.clear();
}

// Builds an empty tree from the design settings and connects its signals to the script's events.
// The view is the context of each connection, so they end when it is destroyed.
QWidget* CDlgTree::CreateControl(QWidget* parent)
{
    auto* view = new QTreeWidget(parent);
    view->setHeaderHidden(true);
    view->setColumnCount(1);
    view->setRootIsDecorated(true);
    view->setFont(extGetAppData()->GetUIFont());
    view->setItemDelegate(new treeitem::TreeLabelDelegate(this, view));
    // Label editing is decided here once, from the style; SetLabelEdit works only in the designer,
    // so the triggers need no later update.
    view->setEditTriggers(HasStyle(TVS_EDITLABELS_) ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                                    : QAbstractItemView::NoEditTriggers);
    auto* filter = new treeitem::TreeInputFilter(this, view);
    AfxInstallEventFilter(view, filter);
    AfxInstallEventFilter(view->viewport(), filter);
    // The signal comes when the node is already open, so a refusal from CanExpand has to close it
    // again. Signals are blocked for that, otherwise closing would ask CanCollapse and fire
    // OnCollapse. Only an accepted change fires OnExpand.
    QObject::connect(view, &QTreeWidget::itemExpanded, view, [this, view](QTreeWidgetItem* item) {
        const LONG id = IdOf(item);
        if (!id)
            return;
        if (!treeitem::AskHandlers(this, treeitem::evCanExpand, id, true)) {
            const QSignalBlocker quiet(view);
            item->setExpanded(false);
            return;
        }
        FireEvent(treeitem::evOnExpand, {COleVariant(id)});
    });
    // The mirror image of expanding: a refused collapse opens the node again without events.
    QObject::connect(view, &QTreeWidget::itemCollapsed, view, [this, view](QTreeWidgetItem* item) {
        const LONG id = IdOf(item);
        if (!id)
            return;
        if (!treeitem::AskHandlers(this, treeitem::evCanCollapse, id, true)) {
            const QSignalBlocker quiet(view);
            item->setExpanded(true);
            return;
        }
        FireEvent(treeitem::evOnCollapse, {COleVariant(id)});
    });
    // OnNodeClick follows the current node, not the mouse: moving with the keys or setting
    // SelectedNode fires it too, and clicking the node that is already current does not.
    QObject::connect(view, &QTreeWidget::currentItemChanged, view, [this](QTreeWidgetItem* current) {
        if (current)
            FireEvent(treeitem::evOnNodeClick, {COleVariant(IdOf(current))});
    });
    // This signal comes for any change of an item's data, text and icon included, so the last
    // check state in the extra slot tells real check changes apart. Going from unchecked (0) to
    // checked (2) finds 0 in the slot and fires once. The slot is written before the event; the
    // nested signal from that write finds equal values and stays quiet. A node whose slot is still
    // unset only has its state recorded.
    QObject::connect(view, &QTreeWidget::itemChanged, view, [this](QTreeWidgetItem* item) {
        const Qt::CheckState state = item->checkState(0);
        const QVariant last = item->data(0, Qt::UserRole + 2);
        item->setData(0, Qt::UserRole + 2, int(state));
        if (GetCheckBoxes() && last.isValid() && last.toInt() != int(state))
            FireEvent(treeitem::evOnCheckChange, {COleVariant(IdOf(item))});
    });
    // The running setting lives in this property, so that a script can switch the boxes without
    // touching the style kept for the design.
    view->setProperty("zemCheckBoxes", HasStyle(TVS_CHECKBOXES_));
    clearMaps();
    // A new window starts with the tree's own images until the script calls SetSysImageList again.
    m_bSysImages = false;
    PlaceControl(view);
    return view;
}

// The designer has no nodes to show, so it draws only a box with the item's name in the palette's
// colours.
void CDlgTree::DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const
{
    const QPalette palette = QApplication::palette();
    DrawNamedBox(painter, pixels, font, palette.color(QPalette::Base), palette.color(QPalette::Text));
}

// The items belong to the window, so the maps must not keep pointers to them once it is detached.
void CDlgTree::OnDetachWindow()
{
    clearMaps();
}

void CDlgTree::requireWindow() const
{
    if (!tree())
        ThrowDialogError(DLG_E_NOT_CREATED);
}

// The common way from a script's number to an item. It raises an error when there is no window or
// the number is unknown, so callers can use the result without testing for null.
QTreeWidgetItem* CDlgTree::node(LONG id) const
{
    requireWindow();
    const auto it = m_itemById.find(id);
    if (it == m_itemById.end())
        ThrowDialogError(DLG_E_BAD_NODE);
    return it->second;
}

// Gives 0 for a null or unregistered item. The pointer serves only as a search key and is not
// followed, and registerNode never hands out 0, so 0 can mean "no node".
LONG CDlgTree::IdOf(QTreeWidgetItem* item) const
{
    const auto it = m_idByItem.find(item);
    return it == m_idByItem.end() ? 0 : it->second;
}

LONG CDlgTree::registerNode(QTreeWidgetItem* item)
{
    // The number is the low 31 bits of the item's address, which keeps it positive in a LONG. Two
    // 64-bit addresses can agree in those bits: items at 0x100005000 and 0x200005000 both give
    // 0x5000, so the second one counts up to 0x5001.
    LONG id = LONG(reinterpret_cast<quintptr>(item) & 0x7FFFFFFF);
    if (id == 0)
        id = 1;
    while (m_itemById.count(id))
        ++id;
    m_itemById[id] = item;
    m_idByItem[item] = id;
    return id;
}

// Takes a whole subtree out of both maps, children first, without deleting anything. It walks the
// live items, so it has to run before they are destroyed.
void CDlgTree::forget(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    if (auto it = m_idByItem.find(item); it != m_idByItem.end()) {
        m_itemById.erase(it->second);
        m_idByItem.erase(it);
    }
}

// The index is stored even when the list has no such image; the node then shows no icon, but
// SetSysImageList can look the same index up in the other list later. A negative index means no
// image.
void CDlgTree::setImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, treeitem::kImageRole, image);
    const CImageList* list = m_bSysImages ? &extGetAppData()->GetTreeImageList() : &m_imageList;
    item->setIcon(0, image >= 0 && image < list->GetImageCount() ? list->ExtractIcon(image) : QIcon());
}

// The root is the first top-level node. An empty tree raises an error here instead of returning 0.
LONG CDlgTree::GetRoot()
{
    requireWindow();
    if (tree()->topLevelItemCount() == 0)
        ThrowDialogError(DLG_E_BAD_NODE);
    return IdOf(tree()->topLevelItem(0));
}

bool CDlgTree::GetLabelEdit()
{
    return HasStyle(TVS_EDITLABELS_);
}

void CDlgTree::SetLabelEdit(bool on)
{
    RequireDesign();
    setStyleBits(TVS_EDITLABELS_, on);
}

// Returns 0 when no node is current.
LONG CDlgTree::GetSelectedNode()
{
    requireWindow();
    return IdOf(tree()->currentItem());
}

// Signals are left on here, so a change of the current node reaches the script as OnNodeClick.
void CDlgTree::SetSelectedNode(LONG id)
{
    QTreeWidgetItem* item = node(id);
    tree()->setCurrentItem(item);
    tree()->scrollToItem(item);
}

void CDlgTree::SetMaskColor(LONG color)
{
    RequireDesign(DLG_E_RUNTIME_UNAVAILABLE);
    COLORREF rgb = 0;
    if (!TranslateOleColor(color, rgb))
        ThrowDialogError(DLG_E_INVALID_VALUE);
    // Setting the same colour again has to stop here, or it would throw the images away for
    // nothing.
    if (rgb == m_crMask)
        return;
    // The images were cut with the old transparent colour.
    m_imageList.DeleteImageList();
    m_crMask = rgb;
    MarkModified();
}

// The window's property counts while running, the style otherwise; both the event handlers and
// InsertNode rely on this distinction.
bool CDlgTree::GetCheckBoxes()
{
    if (QTreeWidget* t = tree())
        return t->property("zemCheckBoxes").toBool();
    return HasStyle(TVS_CHECKBOXES_);
}

void CDlgTree::SetCheckBoxes(bool on)
{
    if (QTreeWidget* t = tree()) {
        // The window changes; the design keeps its setting.
        t->setProperty("zemCheckBoxes", on);
        // Blocked so that resetting the nodes does not reach the itemChanged handler. Switching on
        // gives every registered node an empty box and fills its state slot, so that the user's
        // first tick counts as a change. Switching off removes the check state altogether, since
        // an unchecked state would still draw a box.
        const QSignalBlocker quiet(t);
        for (const auto& [item, id] : m_idByItem) {
            if (on) {
                item->setCheckState(0, Qt::Unchecked);
                item->setData(0, Qt::UserRole + 2, int(Qt::Unchecked));
            } else {
                item->setData(0, Qt::CheckStateRole, QVariant());
            }
        }
        return;
    }
    setStyleBits(TVS_CHECKBOXES_, on);
}

// Only the text is required. Without a parent the node goes to the top level, without a position
// it goes last, and images count from 1, so image 1 is index 0 in the list and image 0 means none.
LONG CDlgTree::InsertNode(const QString& text, const COleVariant& image, const COleVariant& parent,
                          const COleVariant& insertAt)
{
    requireWindow();
    QTreeWidgetItem* under = IsOmitted(parent) ? nullptr : node(ArgToLong(parent));
    // Positions are 1 for first, 2 for last and 3 for sorted by text; anything else is refused.
    const LONG at = IsOmitted(insertAt) ? 2 : ArgToLong(insertAt);
    if (at < 1 || at > 3)
        ThrowDialogError(DLG_E_INVALID_VALUE);
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (!IsOmitted(image))
        setImage(item, int(ArgToLong(image) - 1));
    QTreeWidget* t = tree();
    const int count = under ? under->childCount() : t->topLevelItemCount();
    int place = count;
    if (at == 1) {
        place = 0;
    } else if (at == 3) {
        // Stops before the first sibling that sorts after the new text, ignoring case. Inserting
        // "Beta" among "alpha", "beta" and "Gamma" passes the first two and gives place 2, so an
        // equal text goes behind its equals. The result is in order only if the siblings already
        // were.
        place = 0;
        while (place < count) {
            const QTreeWidgetItem* sibling = under ? under->child(place) : t->topLevelItem(place);
            if (QString::compare(text, sibling->text(0), Qt::CaseInsensitive) < 0)
                break;
            ++place;
        }
    }
    // Blocks the signals of the widget, not those of its model, so the view still takes in the new
    // row while the script hears nothing.
    const QSignalBlocker quiet(t);
    if (under)
        under->insertChild(place, item);
    else
        t->insertTopLevelItem(place, item);
    if (GetCheckBoxes()) {
        // The state slot is filled along with the box. Left unset, it would make the itemChanged
        // handler only record the user's first tick and fire no OnCheckChange.
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole + 2, int(Qt::Unchecked));
    }
    return registerNode(item);
}

void CDlgTree::ClearNodes()
{
    requireWindow();
    // Clearing also drops the current node; blocked signals keep this and the removal from firing
    // events.
    const QSignalBlocker quiet(tree());
    tree()->clear();
    clearMaps();
}

// An unknown number is ignored here, where the other members raise an error through node(). A
// missing window is still an error.
void CDlgTree::DeleteNode(LONG id)
{
    requireWindow();
    const auto it = m_itemById.find(id);
    if (it == m_itemById.end())
        return;
    QTreeWidgetItem* item = it->second;
    // The subtree leaves the maps while its items still exist. The delete then removes the item
    // from the tree and destroys its children with it.
    forget(item);
    delete item;
}

void CDlgTree::SetSysImageList()
{
    requireWindow();
    m_bSysImages = true;
    // The element images take over the nodes already there, not only those inserted later.
    std::function<void(QTreeWidgetItem*)> refresh = [&](QTreeWidgetItem* item) {
        // Nodes that were never given an image have an empty slot and are skipped. The others get
        // their stored index looked up again, now in the application's list because the flag is
        // already set.
        const QVariant image = item->data(0, treeitem::kImageRole);
        if (image.isValid())
            setImage(item, image.toInt());
        for (int i = 0; i < item->childCount(); ++i)
            refresh(item->child(i));
    };
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        refresh(tree()->topLevelItem(i));
}

QString CDlgTree::GetNodeText(LONG id)
{
    return node(id)->text(0);
}

void CDlgTree::SetNodeText(LONG id, const QString& text)
{
    QTreeWidgetItem* item = node(id);
    const QSignalBlocker quiet(tree());
    item->setText(0, text);
}

bool CDlgTree::GetNodeExpanded(LONG id)
{
    return node(id)->isExpanded();
}

void CDlgTree::SetNodeExpanded(LONG id, bool on)
{
    QTreeWidgetItem* item = node(id);
    // The old state is read before the change so that the events below come only for a real
    // change.
    const bool was = item->isExpanded();
    {
        // A script's change fires no Can- or On- events of a shown tree.
        const QSignalBlocker quiet(tree());
        item->setExpanded(on);
    }
    // A tree that is not visible, such as one being filled before its dialog shows, does report
    // the change, with OnExpand or OnCollapse fired by hand. The Can- questions are not asked, so
    // a handler cannot refuse it.
    if (!tree()->isVisible()) {
        if (on && !was)
            FireEvent(treeitem::evOnExpand, {COleVariant(id)});
        else if (!on && was)
            FireEvent(treeitem::evOnCollapse, {COleVariant(id)});
    }
}

// Gives the first child, or 0 for a leaf. Together with NextSiblingNode, which also ends in 0, a
// script can walk the whole tree from Root.
LONG CDlgTree::GetChildNode(LONG id)
{
    QTreeWidgetItem* item = node(id);
    return item->childCount() ? IdOf(item->child(0)) : 0;
}

LONG CDlgTree::GetNodeParam(LONG id)
{
    // A node whose parameter was never set gives 0.
    return LONG(node(id)->data(0, treeitem::kParamRole).toInt());
}

void CDlgTree::SetNodeParam(LONG id, LONG value)
{
    node(id)->setData(0, treeitem::kParamRole, int(value));
}

bool CDlgTree::GetNodeHasChildren(LONG id)
{
    return node(id)->childCount() > 0;
}

LONG CDlgTree::GetNextSiblingNode(LONG id)
{
    QTreeWidgetItem* item = node(id);
    // A top-level node has no parent item, so its position and its siblings come from the tree
    // itself. The last of three siblings has index 2, and 2 + 1 >= 3 gives 0.
    QTreeWidgetItem* parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : tree()->indexOfTopLevelItem(item);
    const int count = parent ? parent->childCount() : tree()->topLevelItemCount();
    if (index + 1 >= count)
        return 0;
    return IdOf(parent ? parent->child(index + 1) : tree()->topLevelItem(index + 1));
}

// The reverse of the shift in SetNodeImage: index 0 is reported as 1. A node without an image
// gives 0, whether its slot is empty or holds -1.
LONG CDlgTree::GetNodeImage(LONG id)
{
    const QVariant image = node(id)->data(0, treeitem::kImageRole);
    return image.isValid() ? LONG(image.toInt() + 1) : 0;
}

void CDlgTree::SetNodeImage(LONG id, LONG image)
{
    setImage(node(id), int(image - 1));
}

LONG CDlgTree::GetNodeParent(LONG id)
{
    QTreeWidgetItem* parent = node(id)->parent();
    // A top-level node raises an error rather than returning 0, so a script climbing upwards has
    // to be ready for it.
    if (!parent)
        ThrowDialogError(DLG_E_NOT_CREATED);
    return IdOf(parent);
}

bool CDlgTree::GetNodeChecked(LONG id)
{
    return node(id)->checkState(0) == Qt::Checked;
}

void CDlgTree::SetNodeChecked(LONG id, bool on)
{
    QTreeWidgetItem* item = node(id);
    // Without check boxes the call does nothing, because setting a state would make a box appear
    // on this one node. An unknown number has already raised its error above.
    if (!GetCheckBoxes())
        return;
    // With signals blocked the itemChanged handler does not run, so the state slot is updated by
    // hand. If a script's tick left the slot at 0, the user's next untick would compare 0 with 0
    // and fire no OnCheckChange.
    const QSignalBlocker quiet(tree());
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    item->setData(0, Qt::UserRole + 2, int(item->checkState(0)));
}

// Returns null when there are no images, which is what a script tests for. The holder is created
// on first use, and the tree keeps one reference of its own until OnFinalRelease or the
// destructor; the AddRef is for the caller.
IDispatch* CDlgTree::GetImageList()
{
    if (!m_imageList.IsCreated() || m_imageList.GetImageCount() == 0)
        return nullptr;
    if (!m_pImageListObj)
        m_pImageListObj = (new treeitem::ImageListHolder)->GetIDispatch(false);
    m_pImageListObj->AddRef();
    return m_pImageListObj;
}

void CDlgTree::SetImageList(IDispatch* picture)
{
    RequireDesign(DLG_E_RUNTIME_UNAVAILABLE);
    // The old images go in any case, so passing null just empties the list. The new ones are cut
    // with the present mask colour, so MaskColor has to be set first: changing it later drops the
    // images again.
    m_imageList.DeleteImageList();
    MarkModified();
    if (picture)
        ImageListFromPicture(m_imageList, picture, m_crMask);
}
