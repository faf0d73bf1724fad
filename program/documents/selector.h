#pragma once
// The element selector: a modal tree of one kind of element (folders, accounts, counterparties,
// items, misc analytics, binders, templates) in which the user picks one. The tree reads each
// level from the book when it is first opened and takes texts and images from the element
// objects, so it shows what the main tree shows.

#include "base/foundation/messages.h"
#include "base/ui/hcdialog.h"
#include "data/session/conventions.h"
#include "program/shell/objecthooks.h"

#include <QPoint>

#include <memory>
#include <vector>

class CButtonsCtrl;
class CCmdUI;
struct MenuItemTemplate;
class CElementTreeItems;
class CNode;
class QKeyEvent;
class QObject;
class QTreeWidget;
class QTreeWidgetItem;

enum : UINT {
    IDD_SELECTOR = 546,
    IDC_SELECTOR_BAR = 11001,
    IDC_SELECTOR_TREE = 11002,
    IDR_SELECTOR_BAR = 17082,
    // One sub-menu per element kind, in it one per type of the selected element: the first entry
    // is what the new-element button makes there, the whole sub-menu is the tree's context menu.
    IDR_SELECTOR_MENU = 814,
    // The selector's own command ids beside the common ones (33014 properties, 57632 delete,
    // 33013 rename, 57636 find).
    ID_SELECTOR_PROPERTIES = 30929,
    ID_SELECTOR_NEW = 30962,
    ID_SELECTOR_DELETE = 30963,
    IDS_SELECT_TITLE_FIRST = 23121, // the kinds' titles, 23121-23127
    IDS_SELECT_TOP_FIRST = 22200, // the top items' captions
    IDS_SELECT_BAR_FIRST = 23128, // what the bar's caption names, 23128-23134
};
// WM_ZEM_SELECTPATH selects the element of the tree path in lParam when wParam carries this mark.
inline constexpr WPARAM kSelectPathMark = 26031999;

class CSelectorDialog : public CHCDialog {
public:
    CSelectorDialog(long kind, const SELECTOR_PARAMS& request);
    ~CSelectorDialog() override;

    SELECTOR_PARAMS m_request; // the chosen id goes into SelectedID on OK

    BOOL OnInitDialog() override;
    // Ends with OK only on an element that may be chosen (see CanChoose).
    void OnOK() override;

    QTreeWidget* tree() const;
    // Whether the selected item may be chosen, and the id it gives.
    bool CanChoose(long* id = nullptr) const;
    // Opens the tree down to the element of `path` (its own id first, then its ancestors' up to
    // the top) and selects it; false when a level does not hold the next id.
    bool SelectPath(const CTreePath& path);

    // The commands of the bar, the menu and the keys (Insert, Delete, F2, Alt+Enter, Ctrl+F).
    void OnNewElement(); // 30962: the new-element menu of the selected item, or its one command
    void OnNewCommand(UINT command); // 30650-30699
    // The index of the sub-menu of menu 814 (within the kind's) that the item takes.
    int MenuType(const QTreeWidgetItem* item) const;
    // The context menu: the selected item's whole sub-menu at the point (global).
    void ShowItemMenu(QPoint at);
    void OnDelete();
    void OnRename();
    void OnProperties();
    void OnFind();
    CButtonsCtrl& Bar() { return *m_bar; }
    // The item being named as a new element; null when none.
    QTreeWidgetItem* Creating() const { return m_creating; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnAddSnapControls() override;
    LRESULT OnSelectPathMessage(WPARAM wParam, LPARAM lParam);
    void OnUpdateNew(CCmdUI* ui);
    void OnUpdateNewCommand(CCmdUI* ui);
    void OnUpdateDelete(CCmdUI* ui);
    void OnUpdateRename(CCmdUI* ui);
    void OnUpdateProperties(CCmdUI* ui);

private:
    bool canCreate() const;
    // Whether new elements may be made under the element (groups and what its kind lets hold).
    bool takesChildren(const CNode& node) const;
    // The sub-menu of menu 814 for the item; false when the resource has none.
    bool typeMenu(const QTreeWidgetItem* item, MenuItemTemplate& menu) const;
    // The type of an element of this kind in menu 814, shortcuts aside (also for the root).
    int elementMenuType(const CNode& node) const;
    // Shows the entries of `menu` at the point, brought up to date by this dialog's handlers, and
    // sends the chosen command to the dialog.
    void execMenu(const MenuItemTemplate& menu, QPoint at);
    // 30685 and 30688: a new chart of accounts or reference analytic, made by its own dialog and
    // put under the top item.
    void makeTopElement(UINT command);
    bool canDelete() const;
    bool canRename() const;
    bool isShortcut(const QTreeWidgetItem* item) const;
    bool insideShortcut(const QTreeWidgetItem* item) const;
    // The element an item stands for: the root for the top item.
    long elementOf(const QTreeWidgetItem* item) const;
    CNode* nodeOf(const QTreeWidgetItem* item) const;
    // After a rename that the book took: the label anew, and the work area told.
    void renamed(CNode* node);
    void limitEditor();
    void refreshChildrenMark(QTreeWidgetItem* item);
    // Every item that shows the element, in tree order.
    std::vector<QTreeWidgetItem*> itemsOf(long id) const;
    void removeItemsOf(long id);
    void collectPaths(QTreeWidgetItem* item, std::vector<CTreePath>& paths);
    // The end of an in-place edit: `text` null when cancelled.
    void endEdit(QTreeWidgetItem* item, const QString* text);
    bool keyPressed(const QKeyEvent& event);
    void updateBar();
    void updateOk();
    // Whether the element only groups others of its kind and is not chosen without flag 2.
    bool IsGroup(const CNode& node) const;

    long m_kind;
    std::unique_ptr<CButtonsCtrl> m_bar;
    std::unique_ptr<QObject> m_keys;
    std::unique_ptr<CElementTreeItems> m_items;
    QTreeWidgetItem* m_creating = nullptr;
    UINT m_createCommand = 0;
    short m_createType = 0;
    QTreeWidgetItem* m_editing = nullptr;
    bool m_committed = false;
    QTreeWidgetItem* m_top = nullptr;
    CTreePath m_rootPath; // the root's path when the tree starts below it, else empty
};

// Runs the selector of ElementType `kind` on the request; true on OK with the chosen id in it.
bool SelectElement(SELECTOR_PARAMS& request, long kind);
// The selector for a misc analytic's value: when the request is restricted (flag 1) to an
// analytic whose values are counterparties or items, their selector, below the analytic's own
// folder when it names one; otherwise the misc selector. True on OK with the chosen id.
bool SelectMiscElement(SELECTOR_PARAMS& request);
