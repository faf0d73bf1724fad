/*
 * Shows the book's enumerations and their values as a two-level tree and writes each change to the
 * database as it is made. Enumerations are read when the dialog opens, an enumeration's values
 * when it is first expanded. Each item carries its id and an image that tells values from
 * enumerations, while m_texts keeps the stored name and tag under id and flag. New and renamed
 * labels pass through the tree's in-place editor: OnNew or OnRename sets m_editing before the
 * editor opens, and onEditEnded writes the result or puts the old state back. Successful writes
 * and deletions also drop the program-wide enumeration cache.
 */
#include "program/items/enumsdialog.h"

#include "base/foundation/commandids.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "data/access/acl.h"
#include "data/reference/enums.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/accounts/reflist.h"
#include "program/items/enums.h"
#include "program/shell/commandhooks.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QMenu>
#include <QTreeWidget>

namespace {

enum : UINT {
    IDS_NAME_EMPTY = 28096,
    IDS_DELETE_VALUE = 28088,
    IDS_DELETE_ENUM = 28089,
    IDS_NEW_ENUM_VALUE = 49485, // the names a new value and a new enumeration start with
    IDS_NEW_ENUM = 49486,
    IDR_LIST_MENU = 806,
};
// The enumerations' pop-up among the program's list menus.
constexpr int kEnumsSubMenu = 4;

// The images also mark the kind of an item: flagOf reads the image back, so kValueImage must stay
// different from the other two.
constexpr int kRootImage = 36, kEnumImage = 34, kValueImage = 35;
// The limit in characters for names and tags alike. CEnumItemDialog refuses longer text, while
// write() cuts it.
constexpr int kTextWidth = 50;
constexpr ACL_COMMON_FLAGS kEnumsRight = ACL_COMMON_FLAGS(0x20);
// An enumeration's stand-in child, there only so that it can be expanded.
constexpr int kPlaceholderRole = Qt::UserRole + 7;

} // namespace

// ---- one item -----------------------------------------------------------------------------------

void CEnumItemDialog::DoDataExchange(CDataExchange* pDX)
{
    // Each DDV check directly follows the DDX call of its field, so a failed check puts the user
    // back in that field. The limit equals the one in write(), so text accepted here is not cut
    // later.
    DDX_Text(pDX, IDC_ENUM_ITEM_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, kTextWidth);
    DDX_Text(pDX, IDC_ENUM_ITEM_TAG, m_strTag);
    DDV_MaxChars(pDX, m_strTag, kTextWidth);
}

BOOL CEnumItemDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // The caption in the dialog's resource serves as a pattern, and arg() puts the id in its
    // place: "%1" with id 12 becomes "12".
    SetWindowText(GetWindowText().arg(m_nID));
    return TRUE;
}

void CEnumItemDialog::OnOK()
{
    // UpdateData fails when a text is too long, and the dialog then stays open. Only after it
    // succeeds does m_strName hold what was typed, so the test for an empty name has to follow it.
    // An empty tag is accepted.
    if (!UpdateData(TRUE))
        return;
    if (m_strName.isEmpty()) {
        AfxMessageBox(IDS_NAME_EMPTY, MB_OK | MB_ICONWARNING);
        GotoDlgCtrl(GetDlgItem(IDC_ENUM_ITEM_NAME));
        return;
    }
    CHCDialog::OnOK();
}

// ---- the tree -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEnumsDialog, CHCDialog)
ON_BN_CLICKED(ID_LIST_ADD, OnNew)
ON_BN_CLICKED(ID_LIST_CHANGE, OnRename)
ON_BN_CLICKED(ID_LIST_DELETE, OnDelete)
ON_BN_CLICKED(ID_PROPERTIES, OnProperties)
END_MESSAGE_MAP()

CEnumsDialog::CEnumsDialog() : CHCDialog(IDD_ENUMS) {}
CEnumsDialog::~CEnumsDialog() = default;

QTreeWidget* CEnumsDialog::tree() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_ENUMS_TREE));
}

// Anything without the value image counts as an enumeration, the root included, so callers must
// compare an item with m_root first.
int CEnumsDialog::flagOf(const QTreeWidgetItem* item)
{
    return reflist::Image(item) == kValueImage ? kValue : kEnum;
}

QTreeWidgetItem* CEnumsDialog::addItem(QTreeWidgetItem* parent, long id, int flag, const QString& name, const QString& tag)
{
    auto* item = new QTreeWidgetItem(parent, {name});
    item->setData(0, Qt::UserRole, qlonglong(id));
    // editItem opens an editor only on an item that has this flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    reflist::SetImage(item, flag == kValue ? kValueImage : kEnumImage);
    // A new item has id 0 until the book has given it one, so its texts are not recorded yet;
    // onEditEnded adds them under the real id. The flag belongs to the key because an enumeration
    // and a value may have the same id.
    if (id)
        m_texts[{id, flag}] = {name, tag};
    return item;
}

BOOL CEnumsDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QTreeWidget* t = tree();
    t->setFont(extGetAppData()->GetUIFont());
    t->setHeaderHidden(true);
    // Editing starts only through editItem in OnNew and OnRename, which note the item in m_editing
    // first. An editor opened by a click would leave onEditEnded without an item to write.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_root = new QTreeWidgetItem(t, {GetWindowText()});
    reflist::SetImage(m_root, kRootImage);
    struct Rows : DBC_ENUMS {
        CEnumsDialog* dlg = nullptr;
        void OnRow(ENUM_INFO& row) override
        {
            QTreeWidgetItem* item = dlg->addItem(dlg->m_root, row.ID, kEnum, row.Name, row.Tag);
            // A tree item can be expanded only when it has a child, so an enumeration with values
            // gets a marked one that loadValues later replaces with the real values.
            if (row.HasValues) {
                auto* placeholder = new QTreeWidgetItem(item);
                placeholder->setData(0, kPlaceholderRole, true);
            }
        }
    } rows;
    rows.dlg = this;
    {
        CWaitCursor wait;
        rows.QueryNames(); // a failure was shown; the tree holds what was read
    }
    m_root->setExpanded(true);
    t->setCurrentItem(m_root);
    // The keys of the dialog's commands work on the tree, so the tree has the focus from the start
    // and not the first button of the bar.
    t->setFocus();
    // The handlers are connected after the tree is filled and the root is current, so building the
    // tree does not set them off.
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [this](QTreeWidgetItem* item) { onExpanded(item); });
    // The root stays open.
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [this](QTreeWidgetItem* item) {
        if (item == m_root)
            m_root->setExpanded(true);
    });
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] { UpdateControls(); });
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(t, &QWidget::customContextMenuRequested, t, [this](const QPoint& at) { ShowContextMenu(at); });
    // The delegate commits the text to the item before it closes the editor, so onEditEnded can
    // read the new text from the item itself. RevertModelCache is the hint given when the user
    // leaves with Escape.
    QObject::connect(t->itemDelegate(), &QAbstractItemDelegate::closeEditor, t,
                     [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                         onEditEnded(hint == QAbstractItemDelegate::RevertModelCache);
                     });
    reflist::PostKeyCommands(t, this,
                             {{Qt::Key_Insert, ID_LIST_ADD},
                              {Qt::Key_F2, ID_LIST_CHANGE},
                              {Qt::Key_Delete, ID_LIST_DELETE},
                              {int(Qt::Key_Return) | int(Qt::AltModifier), ID_PROPERTIES},
                              {int(Qt::Key_Enter) | int(Qt::AltModifier), ID_PROPERTIES}});
    UpdateControls();
    return TRUE;
}

bool CEnumsDialog::commandEnabled(UINT id) const
{
    const QTreeWidgetItem* item = tree()->currentItem();
    const bool element = item && item != m_root;
    // A new element goes below the current item: an enumeration under the root, a value under an
    // enumeration. A value takes no children, so adding is off there. The other commands need an
    // enumeration or a value and are off on the root.
    if (id == ID_LIST_ADD)
        return item && (item == m_root || (element && flagOf(item) == kEnum));
    return element;
}

void CEnumsDialog::UpdateControls()
{
    for (UINT id : {ID_LIST_ADD, ID_LIST_CHANGE, ID_LIST_DELETE, ID_PROPERTIES})
        if (CWnd* w = GetDlgItem(int(id)))
            w->EnableWindow(commandEnabled(id));
}

void CEnumsDialog::ShowContextMenu(const QPoint& at)
{
    QTreeWidget* t = tree();
    // The item under the pointer becomes current before the menu is built, because commandEnabled
    // judges by the current item. A click on the empty area keeps the current item.
    if (QTreeWidgetItem* item = t->itemAt(at))
        t->setCurrentItem(item);
    const UINT chosen = extTrackPopupMenuUpdated(IDR_LIST_MENU, kEnumsSubMenu, m_hWnd, t->viewport()->mapToGlobal(at),
                                                 0, [this](QMenu* menu) {
                                                     for (QAction* a : menu->actions())
                                                         if (const UINT id = AfxActionId(a))
                                                             a->setEnabled(commandEnabled(id));
                                                 });
    // With a zero high word the message reads as BN_CLICKED, so a menu choice reaches the same
    // message map entries as the buttons.
    if (chosen)
        SendMessage(WM_COMMAND, chosen, 0);
}

void CEnumsDialog::onExpanded(QTreeWidgetItem* item)
{
    // Only the marked child calls for a read. Once loadValues has removed it, expanding the
    // enumeration again leaves its values as they are.
    if (item != m_root && item->childCount() && item->child(0)->data(0, kPlaceholderRole).toBool())
        loadValues(item);
}

void CEnumsDialog::loadValues(QTreeWidgetItem* enumItem)
{
    // The marked child goes first, so that the values read below are the only children.
    delete enumItem->takeChild(0);
    struct Rows : DBC_ENUMS {
        CEnumsDialog* dlg = nullptr;
        QTreeWidgetItem* parent = nullptr;
        void OnRow(ENUM_INFO& row) override { dlg->addItem(parent, row.ID, kValue, row.Name, row.Tag); }
    } rows;
    rows.dlg = this;
    rows.parent = enumItem;
    CWaitCursor wait;
    rows.QueryValue(reflist::Id(enumItem));
}

long CEnumsDialog::enumOf(const QTreeWidgetItem* item)
{
    // The book finds a value by its id within its own enumeration.
    return flagOf(item) == kValue && item->parent() ? reflist::Id(item->parent()) : 0;
}

// Stores both texts together, so a caller that changes just one must pass the other as it is
// stored. On success id holds the element's id, also for a new one that came in as 0. On failure
// id and the cache are left alone. Updating m_texts and the tree is left to the caller.
bool CEnumsDialog::write(int flag, long& id, const QString& name, const QString& tag, long enumId)
{
    ENUM_INFO info;
    info.ID = id;
    info.Name = name.left(kTextWidth);
    info.Tag = tag.left(kTextWidth);
    info.EnumID = enumId;
    if (!(flag == kValue ? info.DB_UpdateValue() : info.DB_UpdateName()))
        return false;
    id = info.ID;
    // The cached enumerations may still hold the old texts, so they are dropped and read again on
    // next use.
    ReleaseAllEnums();
    return true;
}

void CEnumsDialog::OnNew()
{
    QTreeWidgetItem* current = tree()->currentItem();
    if (!current || m_editing || (current != m_root && flagOf(current) != kEnum))
        return;
    const bool value = current != m_root;
    if (value) {
        current->setExpanded(true); // its values first, so the new one comes last
        // Kept for onEditEnded, which passes it to write() as the new value's enumeration.
        m_newEnumId = reflist::Id(current);
    }
    QTreeWidgetItem* item = addItem(current, 0, value ? kValue : kEnum,
                                    CResources::LoadString(value ? IDS_NEW_ENUM_VALUE : IDS_NEW_ENUM), QString());
    tree()->setCurrentItem(item);
    // Set before editItem, as onEditEnded ignores a closing editor when m_editing is null. While
    // it is set, the other commands return without doing anything.
    m_editing = item;
    m_editingNew = true;
    tree()->editItem(item);
}

void CEnumsDialog::OnRename()
{
    QTreeWidgetItem* item = tree()->currentItem();
    if (!item || item == m_root || m_editing)
        return;
    m_editing = item;
    m_editingNew = false;
    tree()->editItem(item);
}

void CEnumsDialog::removeNew()
{
    // The parent has to be fetched before the item is deleted, since it becomes the current item
    // afterwards.
    QTreeWidgetItem* parent = m_editing->parent();
    delete m_editing;
    tree()->setCurrentItem(parent ? parent : m_root);
}

void CEnumsDialog::onEditEnded(bool reverted)
{
    QTreeWidgetItem* item = m_editing;
    if (!item)
        return;
    m_editing = nullptr;
    const int flag = flagOf(item);
    const QString text = item->text(0);
    // A new item exists only in the tree until write() succeeds, so giving up, an empty name or a
    // failed write removes it again.
    if (m_editingNew) {
        m_editing = item; // removeNew works on it
        long id = 0;
        if (reverted) {
            removeNew();
        } else if (text.isEmpty()) {
            AfxMessageBox(IDS_NAME_EMPTY, MB_OK | MB_ICONWARNING);
            removeNew();
        } else if (!write(flag, id, text, QString(), flag == kValue ? m_newEnumId : 0)) {
            removeNew();
        } else {
            item->setData(0, Qt::UserRole, qlonglong(id));
            // The label editor sets no limit, so the item is cut just as write() cuts the name: of
            // 60 typed characters, the database, the tree and m_texts all hold the first 50.
            item->setText(0, text.left(kTextWidth));
            m_texts[{id, flag}] = {text.left(kTextWidth), QString()};
        }
        m_editing = nullptr;
        UpdateControls();
        return;
    }
    long id = reflist::Id(item);
    // The reference stays valid during write(), which does not touch m_texts. It provides the old
    // name to put back and the tag that a rename must keep.
    Texts& stored = m_texts[{id, flag}];
    // An unchanged name costs no write and leaves the cache in place.
    if (reverted || text == stored.name) {
        item->setText(0, stored.name);
        return;
    }
    if (text.isEmpty()) {
        AfxMessageBox(IDS_NAME_EMPTY, MB_OK | MB_ICONWARNING);
        item->setText(0, stored.name);
        return;
    }
    if (!write(flag, id, text, stored.tag, enumOf(item))) {
        item->setText(0, stored.name);
        return;
    }
    stored.name = text.left(kTextWidth);
    item->setText(0, stored.name);
}

void CEnumsDialog::OnDelete()
{
    QTreeWidgetItem* item = tree()->currentItem();
    if (!item || item == m_root || m_editing)
        return;
    const int flag = flagOf(item);
    const long id = reflist::Id(item);
    // Cancel is the default button, so pressing Enter at once deletes nothing.
    if (AfxMessageBox(flag == kValue ? IDS_DELETE_VALUE : IDS_DELETE_ENUM, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)
        != IDOK)
        return;
    if (!(flag == kValue ? ENUM_INFO::DB_DeleteValue(id) : ENUM_INFO::DB_DeleteName(id)))
        return;
    ReleaseAllEnums();
    m_texts.erase({id, flag});
    // Read before the item is deleted; the parent then becomes current, and UpdateControls sets
    // the buttons for it.
    QTreeWidgetItem* parent = item->parent();
    delete item;
    tree()->setCurrentItem(parent ? parent : m_root);
    UpdateControls();
}

void CEnumsDialog::OnProperties()
{
    QTreeWidgetItem* item = tree()->currentItem();
    if (!item || item == m_root || m_editing)
        return;
    const int flag = flagOf(item);
    long id = reflist::Id(item);
    Texts& stored = m_texts[{id, flag}];
    CEnumItemDialog dlg;
    // The dialog starts from the stored texts, not the tree's label, because the tree does not
    // show the tag. When OK changes neither text, nothing is written.
    dlg.m_nID = id;
    dlg.m_strName = stored.name;
    dlg.m_strTag = stored.tag;
    if (dlg.DoModal() != IDOK || (dlg.m_strName == stored.name && dlg.m_strTag == stored.tag))
        return;
    if (!write(flag, id, dlg.m_strName, dlg.m_strTag, enumOf(item)))
        return;
    stored = {dlg.m_strName, dlg.m_strTag};
    item->setText(0, stored.name);
}

void ShowEnumsDialog()
{
    CEnumsDialog dlg;
    dlg.DoModal();
}

void RegisterEnumsCommand()
{
    // Guards against registering the command a second time.
    if (!FirstRegistration(&RegisterEnumsCommand))
        return;
    extRegisterShellCommand(ID_ENUMS_COMMAND, ServiceMenuCommand(kEnumsRight, [] {
                                // Drops the cached enumerations before the dialog opens, so later
                                // lookups read them again even if nothing is changed in it.
                                ReleaseAllEnums();
                                ShowEnumsDialog();
                            }));
}
