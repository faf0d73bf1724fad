// The element tree's commands as the user reaches them: its context menu (with the work area
// script's tasks and the areas' commands), its keys, properties and find.
#include "program/workview/comtreeview.h"

#include "base/addins/addinsmanager.h"
#include "base/controls/bmenu.h"
#include "base/ui/appdata.h"
#include "base/ui/lookfeel.h"
#include "data/session/datasource.h"
#include "platform/ui/resources.h"
#include "program/shell/commandhooks.h"
#include "program/shell/elementkinds.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"
#include "program/workview/complistctrl.h"
#include "program/workview/treekinds.h"
#include "program/workview/treeviewids.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <functional>

// The top item and items without a node have no properties.
bool CComTreeView::CanShowProperties() const
{
    const QTreeWidgetItem* item = currentItem();
    return item && item != Root() && nodeOf(item);
}

// Three parties are asked in turn: the work area's script, which stops the rest by returning
// false, then the add-ins, which stop it by returning true, and last the node's own sheet.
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
    // A true result means that the rows may look different now.
    if (node->ShowProperties())
        RepaintItems();
}

// Favourites have no find, and there is none while a new element is still being named in its
// placeholder.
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
    // The search gives no result here: it calls back with the path of the element found, and the
    // tree then takes the focus and selects it. Without an installed hook the command does
    // nothing.
    if (const auto& find = extAreaHook(&CDocumentFactories::findElements))
        find(m_type, 0, [this](const CTreePath& path) {
            setFocus();
            SelectPath(path);
        });
}

// The entries act on the current item and not on the one under the pointer, so the item clicked is
// made current first. A click beside the items keeps the current one, and the menu is then for
// that.
void CComTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QTreeWidgetItem* item = itemAt(event->pos()))
        setCurrentItem(item);
    QTreeWidgetItem* item = currentItem();
    if (!item || !m_kind)
        return;
    QMenu menu(this);
    // The action carries its command as data whatever its text. The text has the command's own
    // number unless textId gives another, as for ID_EDIT_CLEAR, which is shown with the text of
    // IDS_BUTTON_DELETE.
    const auto add = [&](QMenu* into, UINT id, bool enabled, std::function<void()> run, UINT textId = 0) {
        QAction* a = into->addAction(comtreeview::loadText(textId ? textId : id));
        a->setData(id);
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, this, std::move(run));
    };
    // Among the favourites, an item that belongs to a group offers just the new folder, whatever
    // the general list says.
    std::vector<UINT> newCommands = NewElementCommands(m_type, nodeOf(item) != nullptr);
    if (m_type == etFavorites && favoritesGroupOf(item))
        newCommands = {ID_NEW_FAVORITES};
    const bool writable = !extIsReadOnly();
    QMenu* create = nullptr;
    if (!newCommands.empty()) {
        create = menu.addMenu(comtreeview::loadText(comtreeview::IDS_NEW_MENU));
        // In a read-only book the whole sub-menu is grey, so its own entries need no such test.
        create->setEnabled(writable);
        for (UINT command : newCommands) {
            add(create, command, true, [this, command] { NewElement(command); });
            // The text that add() loaded for the command is replaced by one that fits the kind of
            // element.
            if (m_type != etFavorites)
                create->actions().back()->setText(NewElementCommandText(m_type, command));
            else
                create->actions().back()->setText(loadText(comtreeview::IDS_NEW_FOLDER));
        }
    }
    const auto offered = [&](UINT command) { return AreaTreeCommand(m_type, command) != nullptr; };
    // These two join the sub-menu of new elements and are left out when the item has none.
    for (UINT top : {UINT(ID_NEW_MISC_REF), UINT(ID_NEW_ACCOUNT_PLAN)})
        if (offered(top) && create)
            add(create, top, writable, [this, top] { RunAreaCommand(top); });
    // Items without an id, such as the trash, are places and not elements, and most commands are
    // grey on them.
    const bool element = item != Root() && ItemId(item);
    // Changing the type writes to the book and needs it writable; the other command stays
    // available in a read-only one. Neither is for a shortcut.
    for (UINT command : {UINT(ID_CHANGE_TYPE), UINT(ID_RECIPES_COMMAND)})
        if (offered(command))
            add(&menu, command, element && !IsShortcutItem(item) && (command != ID_CHANGE_TYPE || writable),
                [this, command] { RunAreaCommand(command); });
    add(&menu, ID_RENAME, element && writable, [this] { Rename(); });
    add(
        &menu, ID_EDIT_CLEAR, CanDelete(), [this] { Delete(); }, IDS_BUTTON_DELETE);
    menu.addSeparator();
    // Accounts cannot be cut, nor can anything inside a shortcut; copying has neither limit.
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
        // A negative state leaves the command out, zero shows it grey and a positive one enables
        // it. The action keeps the element's id, not the node.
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

// Tab is caught here because QWidget::event() may spend it on moving the focus before
// keyPressEvent() is called.
bool CComTreeView::event(QEvent* event)
{
    // Tab moves on to the main window's next pane, as it does in the lists.
    if (event->type() == QEvent::KeyPress && PostNextPaneOnTab(*static_cast<QKeyEvent*>(event)))
        return true;
    return QTreeWidget::event(event);
}

void CComTreeView::keyPressEvent(QKeyEvent* event)
{
    // While a name is being edited, Delete, F2 and the clipboard keys must not act on the element,
    // so everything goes to the base class. Otherwise Rename(), ShowProperties() and Find() are
    // called without a test, as they check for themselves whether they may run.
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_F2) {
            Rename();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            Delete();
            return;
        }
        // Alt must be the only modifier. Enter on the keypad is another key in Qt and does not
        // count.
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

// Adds the entries that depend on the binder window and on the script. Nothing is added, not even
// a separator, when neither has something to offer.
void CComTreeView::addScriptEntries(QMenu& menu, QTreeWidgetItem* item)
{
    // The script gets 0 for the top item.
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
    // Numbers from 1 to 998 are the script's, moved up by the base so that they do not meet the
    // program's commands. Task 5 becomes base + 5, and fire() takes the base off again, so the
    // script hears 5.
    CBMenu tasks(text, comtreeview::ID_SCRIPT_MENU_BASE);
    tasks.m_nMinItem = 1;
    tasks.m_nMaxItem = 998;
    // The area is asked for again when the entry is chosen, since the one that built the menu may
    // not be the current one by then.
    const auto fire = [](UINT command) {
        if (CWorkArea* area = extGetWorkArea())
            area->FireOnPopup(long(command) - comtreeview::ID_SCRIPT_MENU_BASE);
    };
    try {
        tasks.Create();
    } catch (const CBMenu::Error&) {
        // A description that cannot be made into a menu leaves one entry that says so, and the
        // rest of the tree's menu still works.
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
    // actions() returns a copy of the list, so entries can be removed during the loop.
    // QWidget::addAction() does not take ownership, hence the new parent: without it the entries
    // would be deleted together with the description's menu.
    for (QAction* a : tasks.menu()->actions()) {
        tasks.menu()->removeAction(a);
        a->setParent(&menu);
        menu.addAction(a);
    }
    menu.addSeparator();
}
