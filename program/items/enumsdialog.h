#pragma once
// The enumerations dialog: the book's enumerations under one root, each with its values below
// it, made, renamed, described and deleted in place; every change is written at once.

#include "base/ui/hcdialog.h"

#include <map>
#include <utility>

class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

enum : UINT {
    IDD_ENUMS = 473,
    IDD_ENUM_ITEM = 478,
    IDC_ENUM_ITEM_NAME = 1045, // one enumeration's or value's name and tag
    IDC_ENUM_ITEM_TAG = 1036,
    ID_ENUMS_COMMAND = 31068,
    IDC_ENUMS_TREE = 11002,
};

// The name and tag of one enumeration or value.
class CEnumItemDialog : public CHCDialog {
public:
    CEnumItemDialog() : CHCDialog(IDD_ENUM_ITEM) {}

    long m_nID = 0;
    QString m_strName, m_strTag;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // An empty name is refused.
    void OnOK() override;
};

class CEnumsDialog : public CHCDialog {
public:
    CEnumsDialog();
    ~CEnumsDialog() override;

    QTreeWidget* tree() const;
    QTreeWidgetItem* root() const { return m_root; }

    BOOL OnInitDialog() override;
    void OnNew();
    void OnRename();
    void OnDelete();
    void OnProperties();
    // Enables the commands for the current item.
    void UpdateControls();
    // A right click at the point of the tree's viewport: the item there becomes the current one
    // and the dialog's commands are offered in a pop-up menu.
    void ShowContextMenu(const QPoint& at);

protected:
    DECLARE_MESSAGE_MAP()

private:
    enum Flag { kEnum = 0, kValue = 1 };
    struct Texts {
        QString name;
        QString tag;
    };
    using Key = std::pair<long, int>; // element id, flag

    static int flagOf(const QTreeWidgetItem* item);
    // Whether the command applies to the current item.
    bool commandEnabled(UINT id) const;
    // A value's enumeration; 0 for an enumeration.
    static long enumOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, long id, int flag, const QString& name, const QString& tag);
    void loadValues(QTreeWidgetItem* enumItem);
    void onExpanded(QTreeWidgetItem* item);
    // The end of a label edit: `reverted` when the user gave it up.
    void onEditEnded(bool reverted);
    // Writes an enumeration or a value; the id the book gives comes back for a new one.
    bool write(int flag, long& id, const QString& name, const QString& tag, long enumId);
    void removeNew();

    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_editing = nullptr; // the item whose label is edited
    bool m_editingNew = false;
    long m_newEnumId = 0; // a new value's enumeration
    std::map<Key, Texts> m_texts;
};

// Runs the dialog on a fresh read of the enumerations.
void ShowEnumsDialog();
// The frame's command 31068, for a user with the database's right 0x20.
void RegisterEnumsCommand();
