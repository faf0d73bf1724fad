#pragma once
// What the reference dialogs share: report lists whose rows carry the id of what they show, with
// the columns named by one string resource, the user-interface font and the small system images;
// and the base of a dialog built around such a list, whose buttons follow the selection and whose
// double click does what the dialog's mode says.

#include "base/foundation/commandids.h"
#include "base/ui/hcdialog.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

class QTreeWidget;
class QTreeWidgetItem;

namespace reflist {

// A report list of the dialog set up for single rows: captions of the string (parts separated by
// "|"), the user-interface font, no tree decoration.
QTreeWidget* Setup(const CWnd* dialog, int id, UINT captions);
// A new last row with the texts, the small system image and the id.
QTreeWidgetItem* Append(QTreeWidget* list, const QStringList& texts, long id, int image = -1);
void SetImage(QTreeWidgetItem* item, int image);
int Image(const QTreeWidgetItem* item);
long Id(const QTreeWidgetItem* item);
int SelectedRow(const QTreeWidget* list);
long SelectedId(const QTreeWidget* list);
// Selects and shows the row (nothing for a row out of range, the selection then cleared).
void Select(QTreeWidget* list, int row);
// Selects the row of the id; false when no row has it.
bool SelectId(QTreeWidget* list, long id);
int RowOfId(const QTreeWidget* list, long id);
// Removes the row and selects the one now at its place, or the last row.
void RemoveRow(QTreeWidget* list, int row);
// The two rows exchange texts, images and ids; the selection moves with the row that was selected.
void SwapRows(QTreeWidget* list, int a, int b);
// Each column but the last fits its contents, the last takes the rest.
void FitColumns(QTreeWidget* list);
// Keys on the list that post commands to the dialog: (key with its modifiers, command).
void PostKeyCommands(QWidget* list, CWnd* dialog, std::initializer_list<std::pair<int, UINT>> keys);
// The keys of every list with a button bar: Insert adds (ID_LIST_ADD), F2 changes
// (ID_LIST_CHANGE) and Delete deletes (ID_LIST_DELETE).
void PostListKeys(QWidget* list, CWnd* dialog);

} // namespace reflist

// The report list of every dialog built on CRefListDialog.
enum : UINT { IDC_REF_LIST = 11000 };

// A modal dialog around one report list (IDC_REF_LIST). In management mode OK is hidden and
// Cancel reads "Close"; a double click chooses in selection mode and edits otherwise.
class CRefListDialog : public CHCDialog {
public:
    explicit CRefListDialog(UINT nIDTemplate) : CHCDialog(nIDTemplate) {}

    bool m_bSelect = true;
    QTreeWidget* list() const;

    BOOL OnInitDialog() override;
    // Enables the dialog's buttons for the current selection.
    virtual void UpdateControls() {}

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelection() { UpdateControls(); }
    // The command a double click on a row sends in management mode.
    virtual UINT EditCommand() const { return ID_LIST_CHANGE; }
    // A double click chooses the row in selection mode and edits it otherwise.
    virtual void OnListDoubleClick() { PostMessage(WM_COMMAND, m_bSelect ? UINT(IDOK) : EditCommand()); }
    void EnableControls(std::initializer_list<int> ids, bool on);
    void ShowControls(std::initializer_list<int> ids, bool on);
    // After the first change a management dialog can no longer be cancelled, only closed.
    void ChangedToClose();
};
