#pragma once
// The tree of the project window: the book (or its project file) at the root, the four groups
// of items under it (forms, dialogs, sheets, modules with the work-area module first), and the
// items of each group in order of name. An item whose file is missing is marked and drawn in
// dark red; the work-area module is drawn bold. Renaming an item edits its name alone.

#include "platform/ui/wnd.h"

#include <QString>

class CFormItem;
class QTreeWidget;
class QTreeWidgetItem;

// Posted by the tree to its owner, the project window, to open the selected item.
enum : UINT { ID_OPEN_ITEM = 30955 };

class CProjectTree : public CWnd {
public:
    enum : int { kGroupCount = 4 };
    enum : int { IMG_GROUP = 7, IMG_ROOT = 12, OVERLAY_MISSING = 1 };

    // A group of items: its caption's string, the registry type of its items, the extensions of
    // their files ("zfm|zfc") and its sub-menu of the tree's context menu.
    struct Group {
        UINT caption;
        short type;
        const char* extensions;
        int subMenu;
    };
    static const Group& GroupAt(int group);
    // The group whose extensions hold `extension` (any letter case, no dot); -1 for none.
    static int GroupOfExtension(const QString& extension);
    // The group that shows items of the type (the work-area module among the modules).
    static int GroupOfType(short type);

    // Makes the tree inside `parent`; Enter and a double click send ID_OPEN_ITEM to `owner`.
    BOOL Create(QWidget* parent, CWnd* owner);
    QTreeWidget* tree() const;

    // Empties the tree and fills it from the item cache.
    void Build();
    QTreeWidgetItem* Root() const;
    QTreeWidgetItem* GroupNode(int group) const;
    // Adds the cached item under its group (expanded) and answers its entry.
    QTreeWidgetItem* AddItem(long id);
    QTreeWidgetItem* FindItem(long id) const;
    void RemoveItem(long id);
    // Takes the item's text, image, mark and font again (the mark is looked up anew).
    void RefreshItem(QTreeWidgetItem* entry, bool recheckFile);
    // RefreshItem for every item, without looking for the files again.
    void RefreshAll();

    // The id of an item entry; 0 for the root, a group and nothing.
    static long ItemId(const QTreeWidgetItem* entry);
    // The selected item, null when the selection is not an item.
    CFormItem* SelectedItem() const;
    // The group index of a group entry, -1 for any other.
    int GroupIndex(const QTreeWidgetItem* entry) const;
    bool IsEditingLabel() const;
    // Starts editing the selected item's name.
    void EditSelectedLabel();
    // Asks the owner to open the selected item (not while a name is edited).
    void OpenSelected();
    // The root's caption: the book's title or its project file, and " (Проект)".
    static QString RootText();

    bool m_editing = false; // a name is being edited (kept by the tree's delegate)

private:
    CWnd* m_owner = nullptr;
};
