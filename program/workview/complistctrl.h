#pragma once
// CComListCtrl: the list on which every element list of the work area is built (documents,
// reports, attached files). It owns what the lists share: the columns of a column table, the
// sort column and direction with the header's arrow, the user's column widths and order in the
// profile, hiding and showing columns, the view styles, in-place rename, the cut and copy marks,
// find next and the status-bar count. What a row means is the subclass's.

#include "base/ui/controls.h"
#include "platform/ui/wintypes.h"
#include "program/shell/columns.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QWidget>

#include <functional>
#include <span>
#include <unordered_set>
#include <vector>

class CCmdTarget;
class CFindFlatDialog;
class COleCurrency;
class QKeyEvent;
class QLineEdit;
class QListView;
struct CUpdateHint;
struct FIND_BAR_PARAMS;
class QStackedLayout;
class QTreeView;

// The rows of a list: the key of the object each shows (0 for none), an image and one text per
// column. Sorting orders the rows by one column without touching the texts.
class CListModel : public QAbstractTableModel {
public:
    struct Row {
        quint32 key = 0;
        int image = -1;
        int state = 0; // a state image of the subclass's (0: none)
        std::vector<QString> texts; // by column id; column 0 is the icon column
    };

    explicit CListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetColumns(std::span<const ColumnDescriptor> columns);
    void SetRows(std::vector<Row> rows);
    void AppendRows(std::vector<Row> rows);
    // Replaces a row's image, state and texts and redraws it.
    void UpdateRow(int row, Row data);
    const Row& RowAt(int row) const { return m_rows[size_t(row)]; }
    int RowCount() const { return int(m_rows.size()); }
    void SetText(int row, int column, const QString& text);
    void RemoveRow(int row);
    // Orders the rows by a column: right-aligned columns as numbers, the others as texts in the
    // user's collation (SortedRows); rows that compare equal keep their order.
    void SortByColumn(int column, bool descending);
    // Orders the rows by a comparison of the subclass's (stable).
    void SortRows(const std::function<bool(const Row& a, const Row& b)>& less);
    void SetCutKeys(const std::unordered_set<quint32>* keys) { m_cut = keys; }
    // A caption that replaces the column table's string (empty: the table's again).
    void SetCaption(int column, const QString& text);
    std::function<QIcon(int image)> iconOf;
    // The picture of column 0 when the subclass draws it (an image with its state image).
    std::function<QIcon(const Row& row)> decorationOf;
    // A text colour of the subclass's for a cell; an invalid colour keeps the list's own.
    std::function<QColor(const Row& row, int column)> colorOf;
    // Rows with an object may be dragged under this type, their keys as the data (empty: no
    // dragging).
    QString dragMime;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Called by setData with the new text of a row's name; true accepts the text.
    std::function<bool(int row, const QString& text)> onRename;
    int m_nameColumn = 1;

private:
    std::vector<ColumnDescriptor> m_columns;
    std::vector<Row> m_rows;
    const std::unordered_set<quint32>* m_cut = nullptr;
    std::vector<QString> m_captions;
};

// The property of a drag's data that names the list whose rows it carries (a QObject*).
inline constexpr char kListOfRows[] = "zemListOfRows";

// Tab in a list or in the element tree, with Shift too (the panes are only walked forward), posts
// the main window's next-pane command; true when the key was such a Tab.
bool PostNextPaneOnTab(const QKeyEvent& key);

class CComListCtrl : public QWidget {
public:
    enum ViewStyle { ViewSmallIcons = 59408, ViewLarge = 59409, ViewList = 59410, ViewReport = 59411 };

    explicit CComListCtrl(QWidget* parent = nullptr);
    ~CComListCtrl() override;

    // Builds the columns of the table and reads the user's layout under the two value names.
    void SetupColumns(std::span<const ColumnDescriptor> table, const QString& widthsEntry, const QString& orderEntry);
    void SaveLayout();

    CListModel* Model() const { return m_model; }
    QTreeView* ReportView() const { return m_report; }

    // Column widths by column id (0: hidden) and the display order (position -> column id).
    std::vector<int> ColumnWidths() const;
    std::vector<int> ColumnOrder() const;
    void SetColumnWidth(int column, int width);
    // Message 0x4AF: shows (90 pixels when it had none) or hides a column.
    void ShowColumn(int column, bool show);
    void FitColumn(int column);
    void FitAllColumns();
    // Until the user sizes a column (or the profile holds the widths the user set), the columns
    // take the width of their contents, shrunk where the pane is narrower than them all.
    bool WidthsChosen() const { return m_widthsChosen; }

    int SortColumn() const { return m_sort.Column(); }
    bool SortDescending() const { return m_sort.Descending(); }
    // A click on a header: the current sort column reverses, another becomes the sort column in
    // the same direction.
    void OnHeaderClick(int column);
    // Commands 30936 and 30937 for a column.
    void SortBy(int column, bool descending);

    void SetViewStyle(ViewStyle style);
    ViewStyle GetViewStyle() const { return m_style; }
    // Command 30780: report -> small icons -> list -> report.
    void CycleViewStyle();

    // Selection by row index, in selection order.
    std::vector<int> SelectedRows() const;
    std::vector<quint32> CollectSelectedItemData() const;
    // The same keys as ids of the book's elements.
    std::vector<long> SelectedIds() const;
    void SelectRow(int row);
    void DeselectAllItems();
    // Command 57642: every row with an object.
    void SelectAll();
    bool DeleteItemByData(quint32 key);
    // The status-bar count: "Выбрано: %d" for two or more selected rows, else "Всего: %d".
    QString CountText() const;

    // The commands every list carries, after the subclass's own: the view styles (59408-59411)
    // with their radio mark, the style button 30780, and Cut and Copy (57635, 57634) with their
    // states. TRUE when the command is one of them; a question for a handler runs nothing.
    BOOL ListCmdMsg(UINT id, int code, void* extra);
    // While a name is edited in place, Cut, Copy and Paste (57635, 57634, 57637) are the
    // editor's, before any command of the rows: TRUE when the command was taken so.
    BOOL EditorCmdMsg(UINT id, int code, void* extra);
    // The in-place editor of a row's name while it is open; null otherwise.
    QLineEdit* InPlaceEditor() const;

    // Cut and copy marks (commands 57635 and 57634).
    void Cut();
    void Copy();
    const std::unordered_set<quint32>& CutMarks() const { return m_cutMarks; }
    const std::vector<quint32>& CopyMarks() const { return m_copyMarks; }
    void ClearCutMarks();
    void ClearIdList() { m_copyMarks.clear(); }

    // Find next (message 0x4B3): from the row after the first selected one, wrapping; false and
    // the message of the search when no other row matches.
    bool FindNext(const QString& text, bool backwards);
    // The find bar's request: a text, or a sum where the list allows it (message 0x4B3).
    bool FindNext(const FIND_BAR_PARAMS& request);
    // Command 57636: opens the find bar, or brings the open one to the top.
    void OpenFindBar();
    // Closes the find bar, when one is open.
    void ClosePopup();
    CFindFlatDialog* FindBar() const { return m_findBar; }
    // Rename (33013) of the one selected row with an object: in place, or by a dialog when the
    // options ask for it.
    void RenameSelected();
    // Activation of the one selected row.
    void OpenSelected();
    // Whether the rows are drawn with grid lines (the option the lists follow).
    bool GridLines() const { return m_gridLines; }
    // Message WM_ZEM_SETTINGCHANGE wParam 2: the options of opening, renaming and grid lines changed.
    void OnAppOptionsChanged(long what);
    // A command of the header's pop-up menu for the column under the click.
    void RunHeaderCommand(UINT id, int column);

    // The document list's header menu is a sub-menu of its own.
    bool m_usesFirstHeaderSubmenu = false;

    // The work view's notifications (the hint numbers of updatehint.h): the tree's selection
    // (11), the columns to create (18), the pane hiding (19), the book closing (20), a
    // selection about to change (25). The lists of elements fill themselves from them.
    virtual void OnViewNotify(long code, const CUpdateHint* hint) {}
    // The selected rows dragged onto an element of the tree: whether they may go to it, and the
    // drop itself, a copy when Ctrl is held as the desktop's drag copies, else a move.
    virtual bool CanDropOnElement(long kind, long element) { return false; }
    virtual bool DropOnElement(long kind, long element, bool copy) { return false; }
    // The same onto the trash of the folders tree.
    virtual bool CanDropOnTrash() { return false; }
    virtual bool DropOnTrash() { return false; }
    // What the rows are to a tree they are dragged over: 1 documents, 2 reports, 3 attached
    // files (0: none). The tree takes its selected item by it, where the drop only beeps.
    virtual int GetDragKind() const { return 0; }
    // Called as a drag of rows starts, before the selection is counted.
    virtual void PrepareDrag() {}
    // Whether the drag's cursor shows a copy while Ctrl is held (a drop with Ctrl copies either way).
    virtual bool CanDragCopy() const { return true; }
    // Whether a drag of the selected rows may start: rows go only onto the element tree beside the
    // list, so none starts in a read-only book, while that tree is hidden, or while it shows the
    // trash or the incomplete documents (whose rows go nowhere).
    bool MayStartDrag();
    // The row whose key is `key`, or -1.
    int FindRow(quint32 key) const;

protected:
    // The Insert key in the list.
    virtual void OnInsertKey() {}
    // Runs the list's command of an editing key pressed in it (Delete, copy, cut, paste); false
    // when the key is none of them or the list has no handler for its command.
    bool RunKeyCommand(const QKeyEvent& key);
    virtual bool CanCopyItems() { return true; }
    virtual void RenameItemByDialog(int row) {}
    virtual void OpenItemWithoutData(int row) {}
    virtual void OpenItem(quint32 key) {}
    virtual bool RenameItem(quint32 key, const QString& text) { return false; }
    // Orders the rows after the sort column or direction changed.
    virtual void SortItems() {}
    virtual int GetFirstColumnWidth() { return 20; }
    virtual bool CanFindBySum() { return false; }
    virtual int FindItemByText(int row, const QString& text) { return -1; }
    virtual int FindItemBySum(int row, const COleCurrency& sum) { return -1; }

    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows the sub-menu of the pop-up menu at the point, its commands enabled by the target's
    // update handlers, and runs the chosen command there (the list's own command half).
    void RunContextMenu(CCmdTarget* target, UINT menu, int subMenu, const QPoint& global);

private:
    void headerMenu(const QPoint& global, int column);
    void hiddenColumnsDialog();
    void applyEditOptions();
    void applyGridLines();
    void fitToContents();

    CListModel* m_model = nullptr;
    QStackedLayout* m_stack = nullptr;
    QTreeView* m_report = nullptr;
    QListView* m_icons = nullptr;
    ViewStyle m_style = ViewReport;
    // The captions keep the arrow's room while no column is sorted: the columns fitted to them
    // do not change width at the first sort.
    CListSort m_sort{CListSort::NewColumnKeepsDirection, CListSort::RoomAlways};
    std::vector<ColumnDescriptor> m_table;
    QString m_widthsEntry, m_orderEntry;
    bool m_widthsChosen = false, m_fitting = false, m_gridLines = false;
    std::unordered_set<quint32> m_cutMarks;
    std::vector<quint32> m_copyMarks;
    CFindFlatDialog* m_findBar = nullptr;
};
