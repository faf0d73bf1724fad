#pragma once
// What the parameter and fact lists share: the three columns (name, type, value) with the images
// of their types, a sort setting of their own kind kept for the whole run, the keys that post the
// list's commands to its parent, the grey of a read-only list, and the texts and lookups of the
// references their editors take.

#include "base/ui/controls.h"
#include "data/session/conventions.h"

#include <QString>

#include <functional>

class QTreeWidgetItem;

enum : UINT {
    IDS_VALUE_COLUMNS = 22219,
    IDS_NO_VALUE = 22252,
    IDS_ENUM_NONE = 22285, // an enumeration's entry for no value
    IDS_DEFAULT_CAPTIONS = 22241,
    IDM_VALUES = 809,
};

// One column and direction shared by all lists of a kind in the process.
struct ValueListSort {
    int column = 0;
    bool ascending = true;
};

class CValueListCtrl : public CListCtrlWithArrows {
public:
    // A key press that becomes a command of the parent; kNoCommand swallows the key.
    static constexpr UINT kNoCommand = 0;
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        UINT command;
    };

    bool m_bReadOnly = false;

    // Takes over the dialog's list control and sets it up (font, styles, images, columns).
    void Attach(int id, CWnd* dialog, ValueListSort& sort, std::vector<Key> keys, UINT doubleClick);
    QTreeWidgetItem* Selected() const;
    // Sorts the rows by the shared setting.
    void Sort();
    // The parent's command states are refreshed after every selection change and edit.
    std::function<void()> m_onStateChange;
    // The menu of the list (sub-menu `designer` when the program may change definitions, else
    // `plain`) at the point, or under the selected row for the keyboard; false for a read-only list.
    bool ShowContextMenu(const QPoint& screen, int designer, int plain);
    // The right button of the mouse opens that menu.
    void EnableContextMenu(int designer, int plain);

    // The row image of a value type: a reference, a yes/no or the type code + 6.
    static int TypeImage(int type, long refKind);
    // The captions of a yes/no value: the stored text, or the default pair when it is empty.
    static QStringList BoolCaptions(const QString& stored);
    // Definitions may be changed: designer mode; `admin` asks for the administrator too.
    static bool DesignAllowed(bool admin);

protected:
    bool PreQtEvent(QEvent* event) override;
    void SetRowTexts(QTreeWidgetItem* item, const QString& name, const QString& type, const QString& value, int image);
    void selectRow(QTreeWidgetItem* item);

private:
    void onHeaderClick(int column);
    ValueListSort* m_sort = nullptr;
    std::vector<Key> m_keys;
};

// What the dialogs of values share.
class QComboBox;
class QLineEdit;
QComboBox* ComboOf(const CWnd* dialog, int id);
void ShowControl(CWnd* dialog, int id, bool on);
// OK/Cancel with the question icon, Cancel preselected; true for OK.
bool ConfirmDelete(UINT id);
// The values of an enumeration, "no value" (0) first, the current one selected.
void FillEnumValues(QComboBox* box, long enumId, long current);
// The reference a reference field's typed text names: nothing for an emptied field, the
// previous one when the text names nothing. The field then shows the reference's text again.
long TakeReferenceText(QLineEdit* edit, long refKind, long root, long previous);

// Elements (reference kinds 1-7) are chosen in the program's element selector when it has one.
bool CanSelectReference(long refKind);
// Runs that selector from the id; true with the chosen id.
bool SelectReference(long refKind, long& id);

// The text of what a reference value points at, as the editors and lists show it.
QString ReferenceFieldText(long refKind, long id, long root);
// The id a typed text names for the reference kind; 0 when nothing matches.
long FindReferenceByText(long refKind, const QString& text);
