#pragma once
// CJournalWnd: the journal tab. It lists the operations of the element selected in the tree that
// lie in the work period, one row per operation: a header line and two lines per transaction row,
// in seven columns under a header strip, with a margin of glyphs on the left. The window keeps
// only the light row records of the journal query; it reads an operation through the operation
// cache when a row is painted, seven rows at a time, so a month of a large book costs one indexed
// query and the rows on screen. The selected operation can be edited where it stands
// (journalediting.cpp): the row then becomes a small form whose cells an editor moves through,
// working on a copy of the operation that is saved and copied back into the cache.

#include "base/foundation/commandids.h"
#include "platform/ui/wnd.h"
#include "program/journal/journalcells.h"
#include "platform/core/contextwindow.h"
#include "program/workview/tabview.h"
#include "program/shell/ids.h"

#include <QFont>
#include <QWidget>

#include <vector>

class COperation;
class CJournalEdit;
class CTemplateRunner;
class QScrollBar;

// Commands of the journal.
enum : UINT {
    ID_JRN_EDIT = 31026,
    ID_JRN_COPY_OPERATION = 31027,
    ID_JRN_OPEN = 30942,
    // The edit mode.
    ID_JRN_SAVE_LEAVE = 30303,
    ID_JRN_CANCEL = 30305,
    ID_JRN_CHOOSE_TEMPLATE = 30307,
    ID_JRN_ADD_ROW = 30940,
    ID_JRN_DELETE_ROW = 30941,
    ID_JRN_SAVE = 30943,
    ID_JRN_DETACH_TEMPLATE = 31067,
    ID_JRN_SELECT_ALL = 33013,
};

// Strings and resources of the journal.
enum : UINT {
    IDR_JOURNAL_MENU = 805,
    IDC_JOURNAL = 1104, // the journal window's own id
    IDS_FILLING_JOURNAL = 22100,
    IDS_JRN_TITLE_MARK = 23242,
    IDS_JRN_TITLE_DOC = 23243,
    IDS_JRN_TITLE_NAME = 23244,
    IDS_JRN_TITLE_MEMO = 23245,
    IDS_DELETE_ROW_ASK = 28026,
    IDS_TO_TRASH_ASK = 28028,
    IDS_SAVE_FIRST_ASK = 28033,
    IDS_JRN_NAME_HINT = 38520,
};

class CJournalWnd : public QWidget, public CWnd, public CTabViewPane {
public:
    explicit CJournalWnd(QWidget* parent = nullptr);
    ~CJournalWnd() override;

    // ---- the list ----
    // Fills for a tree selection (a view command 30811..30822 and an element id) and selects
    // `select` (0: keeps the current operation).
    void Fill(long select, long viewCommand, long elementId);
    void Refresh();
    int RowCount() const { return int(m_rows.size()); }
    const CJournalElem& Row(int index) const { return m_rows[size_t(index)]; }
    int CurrentRow() const { return m_current; }
    int TopRow() const { return m_top; }
    long GetCurrentOperationID() const;
    void SelectRow(int index);
    // The operation shown on a row: the working copy while it is edited, else the cached one,
    // loaded with the six rows after it when it is not loaded yet.
    COperation* OperationOf(int index);
    bool IsScrollInRows() const { return RowCount() >= 200; }
    QScrollBar* VerticalBar() const { return m_vbar; }
    QString StatusText() const;
    QString CountText() const override { return StatusText(); }
    static long KindOfViewCommand(long command);
    long ViewCommand() const { return m_viewCommand; }
    long ElementId() const { return m_elementId; }

    // ---- commands (30939 ... 57637) ----
    bool OnJournalCommand(UINT id);
    bool IsCommandEnabled(UINT id) const;
    // The update handler of the journal's commands, for the menus, the bars and its own context
    // menu alike: enables the item and names the add-row entry after the marked row.
    void UpdateCommand(class CCmdUI* ui) const;

    // ---- in-place editing (journalediting.cpp) ----
    bool IsEditing() const { return m_editing; }
    int EditedRow() const { return m_editRow; }
    COperation* WorkingCopy() const { return m_work; }
    CJournalEdit* Editor() const { return m_editor; }
    int CurrentColumn() const { return m_curColumn; }
    int CurrentLine() const { return m_curLine; }
    int FirstShownTrans() const { return m_firstTrans; }
    int MarkedTrans() const { return m_marked; }
    bool BeginEdit();
    bool EndEdit();
    void CancelEdit();
    bool SaveEdited();
    bool IsCellEditable(int line, int column);
    bool MoveToCell(int column, int line);
    void LoadCellEditor(int column);
    bool StoreCellEditor(int column);
    // Stores the current cell; false while it holds a text it cannot take (a date that does not
    // parse): the cell is then neither left nor is anything saved.
    bool StoreCurrentCell();
    void RunTemplate(bool allEvents);
    bool NewOperation(long templateId);
    void AddTransRow();
    bool DeleteTransRow();
    // The transaction row of a line of the edited row (-1 for the header line).
    int TransOfLine(int line) const { return line > 0 ? m_firstTrans + (line + 1) / 2 - 1 : -1; }
    // Keys of the editor and of the window while editing.
    bool OnEditKey(int key, Qt::KeyboardModifiers modifiers);
    void OnEditorButton();

    void OnViewUpdate(long hint, const CUpdateHint* data) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Metrics.
    int LineHeight() const { return m_lineHeight; }
    int HeaderHeight() const { return m_headerHeight; }
    int MarginWidth() const { return m_marginWidth; }
    int RowHeight(int index) const;
    int ColumnLeft(int column) const;
    // The row under a point of the body (the last row below the rows; -1 with no rows).
    int RowAt(int y) const;
    void CreateFonts();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class CJournalPainter;
    void setRowCount(bool keepCurrent);
    void updateScrollBar();
    void onScroll(int value);
    void ensureVisible(int index);
    void fitLastColumn();
    int hitTest(const QPoint& p, int* column) const;
    int clientHeight() const;
    int clientWidth() const;
    void removeRow(int index);
    void appendSaved(long id);
    // Moves the row at index to its place in the journal's order (the document's date, then its
    // id) among the other rows, which stand in that order; the current and the edited row follow
    // their rows. The new index.
    int placeRow(int index, const COleDateTime& date, long id);
    // A document saved elsewhere: its row, when listed, takes its place for a changed date.
    void placeChanged(long id);
    void deleteCurrent();
    void restoreCurrent();
    void emptyTrash();
    void openCurrent();
    bool newInView();
    void copyOperation(long id);
    void paste();
    void showProperties();
    // Edit mode helpers (journalediting.cpp).
    void leaveEdit();
    void placeEditor();
    void editorSettings(int column, int line, int& button, int& mode) const;
    bool isLockedLook(int line, int column);
    void afterRowsChanged();
    void updateInnerBar();
    void scrollInner(int delta);
    bool takeTypedDate();
    void recalc();
    void editClick(const QPoint& p);
    int lineAt(int y) const;
    void editTransactionLists(int row);
    // The header's form, through the project's form selector.
    void chooseForm();
    long targetFolder() const;

    std::vector<CJournalElem> m_rows;
    CJournalEdit* m_editor = nullptr;
    QScrollBar* m_vbar = nullptr;
    QScrollBar* m_innerBar = nullptr;
    bool m_newRow = false;
    int m_editRow = -1;
    long m_lockedId = 0; // the operation whose named lock the edit took (0 none)
    bool m_editing = false;
    COperation* m_work = nullptr; // the working copy (one reference)
    CTemplateRunner* m_runner = nullptr;
    QFont m_font, m_italic;
    int m_top = 0;
    int m_current = -1;
    int m_curColumn = 0;
    int m_curLine = 0;
    int m_firstTrans = 0;
    int m_marked = -1;
    int m_lineHeight = 16, m_marginWidth = 16, m_headerHeight = 18, m_avgChar = 6;
    std::array<int, CJournalColumns::kCount> m_widths{};
    long m_copied = 0;
    bool m_cut = false;
    long m_cutFolder = 0;
    int m_dragColumn = -1;
    int m_dragStartX = 0, m_dragX = -1;
    bool m_updatingBar = false;
    long m_viewCommand = 0, m_elementId = 0;
    bool m_haveSelection = false;
    bool m_filledForSelection = false;
    ContextWindow<CJournalWnd> m_named;
};

class COleDispatchException;
// The error of an automation call made for the user, as a message box.
void JournalShowError(const COleDispatchException& e);
// The element selector of a kind (0-6) with `id` preselected; false when cancelled or missing
// (told).
bool JournalSelectElement(long kind, long& id, long root = 0);

// The journal of the tabbed view, null when none was made.
CJournalWnd* extGetJournalWnd();
