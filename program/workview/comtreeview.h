#pragma once
// CComTreeView: the elements of one kind as a tree (folders, the chart of accounts, agents,
// entities, misc analytics, binders, templates, favourites). It fills itself level by level from
// the element objects, announces the selected element to the other views half a second after the
// selection settles, and is where elements are created, renamed, deleted, cut, copied, pasted,
// moved, copied and linked by shortcuts under the access lists and tree rules of the book.

#include "base/foundation/commandids.h"
#include "platform/core/contextwindow.h"
#include "program/workview/updatehint.h"
#include "program/shell/ids.h"

#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

class CComListCtrl;
class QLineEdit;
class QMenu;
class CNode;
struct TreeKind;

class CComTreeView : public QTreeWidget {
public:
    // Item data.
    enum Role { IdRole = Qt::UserRole + 1, VirtualRole, ShortcutRole, ImageRole, FilledRole };
    // The commands of the tree.
    enum : UINT {
        ID_MOVE = 31000,
        ID_SHORTCUT = 31001,
        ID_DROP_CANCEL = 31002,
        ID_COPY_HERE = 31003,
        ID_PASTE_COPY = 31004,
        ID_PASTE_SHORTCUT = 31005,
        ID_NEW_FAVORITES = 33351, // a favourites folder, on a group or one of its folders
    };
    static constexpr int kSelectionDelay = 500; // ms
    static constexpr int kMaxDepth = 9; // levels below the root that may hold children

    explicit CComTreeView(QWidget* parent = nullptr);
    ~CComTreeView() override;

    // Where announcements and the hint of a selection change go (the work page's views).
    std::function<void(long hint, const CUpdateHint*)> onUpdate;

    // Hint 10: shows the kind of a view command under a title ("<<Неизвестно>>" when empty).
    void SwitchKind(UINT command, const QString& title);
    // Hint 20: the database closed.
    void Clear();
    // Refresh (33117): releases the kind's objects and fills again, keeping the selection.
    void Refresh();

    UINT KindCommand() const { return m_command; }
    // The chart of accounts a user who is not an administrator works in when the book has one
    // (its accounts hang directly under the root); 0 otherwise.
    long DefaultPlan() const { return m_defaultPlan; }
    long KindType() const { return m_type; }
    QTreeWidgetItem* Root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    long ItemId(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* FindChild(QTreeWidgetItem* parent, long id);
    // The ids from the item up to the root's child (the root itself gives an empty path).
    CTreePath CollectTreePath(const QTreeWidgetItem* item) const;
    // Selects the element at the end of a path (message WM_ZEM_SELECTPATH), expanding the way; true when the
    // whole path was found.
    bool SelectPath(const CTreePath& path);
    // Selects the virtual item of a view command (30811-30814) and announces it.
    bool SelectVirtual(UINT command);
    // WM_ZEM_SETTINGCHANGE: SETTING_UI_FONT; SETTING_KIND_REFRESH, the kind of lParam is refreshed
    // when the tree next gets the focus.
    void OnSettingsChanged(long what, long kind);
    // Message WM_ZEM_ELEMCHANGED for the kind shown: the items take their objects' texts again.
    void RepaintItems();
    // Message 0x4B8: the pending selection is announced now.
    void AnnounceNow();
    const CUpdateHint& LastAnnounced() const { return m_last; }
    // Whether a selection waits for its moment to be announced.
    bool AnnouncePending() const { return m_timer.isActive(); }
    // The work area's Site object for the current item; null when no item is selected.
    IDispatch* MakeSite() const;
    // This tree answers the shell's Site requests from now on (a new tree does so when made).
    void ServeSite();

    // Commands, each refusing with its message where the rules say so.
    bool CanRename() const;
    void Rename();
    bool NewElement(UINT command);
    // A command that an area above the shell carries out on the current item (type change,
    // recipes, a new reference analytic); false when none is registered or nothing changed.
    bool RunAreaCommand(UINT command);
    // Ends the naming of the placeholder or the rename of an item (the in-place editor's end);
    // a null text cancels.
    void EndLabelEdit(QTreeWidgetItem* item, const QString* text);
    QTreeWidgetItem* Placeholder() const { return m_placeholder; }
    bool CanDelete() const;
    void Delete();
    // Properties (33014, Alt+Enter) of the selected element whose object is cached: the work
    // area's OnProperties event, then an add-in, may take it over; else the element's sheet.
    bool CanShowProperties() const;
    void ShowProperties();
    // Find (57636, Ctrl+F): the work area's OnFindElement may take it over; else the find dialog
    // of the kind, whose go-to selects the found element here. Not in the favourites.
    bool CanFind() const;
    void Find();
    void Cut();
    void Copy();
    bool CanPaste() const;
    void Paste();
    void PasteAs(UINT command); // 31004 a copy, 31005 a shortcut
    // The drop menu's commands between two items.
    bool Move(QTreeWidgetItem* source, QTreeWidgetItem* target);
    bool MakeShortcut(QTreeWidgetItem* source, QTreeWidgetItem* target);
    bool CopyElement(QTreeWidgetItem* source, QTreeWidgetItem* target);
    // Whether the item could be dropped on the target (the no-entry cases of a drag).
    bool CanDropOn(QTreeWidgetItem* source, QTreeWidgetItem* target) const;
    // Whether the target's element takes the source's in, asked on a drop or paste only: a
    // refusal is told to the user.
    bool TargetAccepts(QTreeWidgetItem* source, QTreeWidgetItem* target) const;

    QTreeWidgetItem* CutItem() const { return m_cut; }
    QTreeWidgetItem* CopyItem() const { return m_copy; }
    bool IsShortcutItem(const QTreeWidgetItem* item) const;
    bool IsInsideShortcut(const QTreeWidgetItem* item) const;
    int Depth(const QTreeWidgetItem* item) const;

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class CTreeEditDelegate;

    void fill();
    // A list of the work view whose rows are dragged onto the item's element (the root's 0 for
    // the lists that take it), onto the trash, or back onto the selected item whose rows the
    // lists show; null for any other drag, target or list that refuses it.
    CComListCtrl* listDrop(const QDropEvent* event, long& element, bool& trash, bool& selected) const;
    // Whether rows of a drag kind (1 documents, 2 reports, 3 attached files) may land on an item.
    bool rowsMayLandOn(const QTreeWidgetItem* target, int dragKind) const;
    // Space while a drag hovers over the tree: opens or closes the hovered item (not the root).
    void toggleDragHover();
    // The drag has left the tree or ended on it.
    void endDragFeedback();
    // The in-place editor while a name is being edited; null otherwise.
    QLineEdit* editor() const;
    // The favourites folders of a kind (0 documents, 1 reports) under their group item.
    void fillFavorites(QTreeWidgetItem* group, long kind);
    // The favourites group an item is or lies in; null outside the favourites.
    QTreeWidgetItem* favoritesGroupOf(QTreeWidgetItem* item) const;
    void fillLevel(QTreeWidgetItem* parent);
    QTreeWidgetItem* makeElementItem(long id, bool children, bool shortcut);
    QTreeWidgetItem* addElementItem(QTreeWidgetItem* parent, long id, bool children, bool shortcut);
    void addVirtualItems();
    // The trash item shows whether the trash holds documents (image 40) or not (47).
    void refreshTrashImage();
    // The binder window's entry of the binders tree and the work area script's own entries.
    void addScriptEntries(QMenu& menu, QTreeWidgetItem* item);
    void refreshItem(QTreeWidgetItem* item);
    void refreshHasChildren(QTreeWidgetItem* item);
    void resetItem(QTreeWidgetItem* item);
    void onExpanded(QTreeWidgetItem* item);
    void onCollapsed(QTreeWidgetItem* item);
    void onCurrentChanged(QTreeWidgetItem* current);
    void announce(QTreeWidgetItem* item, bool afterEdit);
    void clearMarks();
    void markSubtree(QTreeWidgetItem* item, bool cut, bool on);
    bool isInSubtree(const QTreeWidgetItem* item, const QTreeWidgetItem* top) const;
    CNode* nodeOf(const QTreeWidgetItem* item) const;
    CNode* rootNode() const;
    bool granted(const QTreeWidgetItem* item, DWORD flag, bool message) const;
    long elementTypeOf(const QTreeWidgetItem* item) const;
    void collectPaths(QTreeWidgetItem* item, std::vector<CTreePath>& paths);
    void removeItemsOf(long id);
    void dropMenu(QTreeWidgetItem* source, QTreeWidgetItem* target, const QPoint& global);
    QIcon iconOf(int image, bool shortcut) const;

    const TreeKind* m_kind = nullptr;
    UINT m_command = 0;
    long m_type = -1;
    QString m_title;
    long m_defaultPlan = 0;
    bool m_refreshPending = false;
    std::array<CTreePath, 8> m_savedPaths;
    QTimer m_timer;
    QTreeWidgetItem* m_pending = nullptr;
    QTreeWidgetItem* m_cut = nullptr;
    QTreeWidgetItem* m_copy = nullptr;
    QTreeWidgetItem* m_placeholder = nullptr;
    UINT m_placeholderCommand = 0;
    short m_newSubKind = 0;
    QTreeWidgetItem* m_dragSource = nullptr;
    // The item a drag hovers over that may take it, and the keys watched while it does.
    QTreeWidgetItem* m_dragHover = nullptr;
    std::unique_ptr<QObject> m_dragKeys;
    bool m_filling = false;
    CUpdateHint m_last;
    mutable std::unordered_map<int, QIcon> m_icons; // by image; shortcuts by -1 - image
    long m_lastSiteKind = -1, m_lastSiteId = -1;
    // Names this tree as the one the work area's Site member describes.
    ContextWindow<CComTreeView> m_site;
};
