#pragma once
// Controls of the common library: the sort of report lists with its arrow in the header (the
// dialogs' report list and the work area's lists sort through it), and the progress meter in
// the main frame's status bar.

#include "platform/ui/wnd.h"

#include <QString>

#include <functional>
#include <vector>

class QCollator;
class QHeaderView;
class QLabel;
class QProgressBar;
class QTreeWidget;
class CFrameWnd;
class COleDateTime;

// How the texts of a column compare when a list is sorted by it.
enum class SortKind {
    Text, // in the user's collation: case ignored, runs of digits as numbers
    CaseText, // character by character, case counted
    Number, // figures as the user writes them ("1 234,50"); no figure counts as 0
    Date, // dates as the user writes them; an empty or unreadable date comes first
};

// The key by which a list sorts a date: its days, and for no date or an invalid one a key before
// every date.
double DateSortKey(const COleDateTime& date);

// The collation of the texts of lists: the language of the user's locale, case ignored.
QCollator ListCollator();

// The rows of a list in their sorted order (element i: the row that goes to place i) by their
// texts in one column. Rows that compare equal keep their order, in either direction.
std::vector<int> SortedRows(int count, const std::function<QString(int row)>& textOf, SortKind kind, bool descending);

// The sort of a report list: the column (-1: none) and its direction, as header clicks and sort
// commands set them, and the header's arrow that shows them. Ordering the rows is its owner's.
class CListSort {
public:
    // What a click on a column other than the sort column does to the direction.
    enum NewColumn { NewColumnAscending, NewColumnKeepsDirection };
    // Whether the captions keep room for the arrow while no column is sorted (the header then
    // sizes every caption alike, sorted or not).
    enum ArrowRoom { RoomWhenSorted, RoomAlways };

    explicit CListSort(NewColumn newColumn = NewColumnAscending, ArrowRoom room = RoomWhenSorted)
        : m_newColumn(newColumn), m_room(room)
    {}

    int Column() const { return m_column; }
    bool Descending() const { return m_descending; }
    // The header that shows the arrow from now on (null: none).
    void SetHeader(QHeaderView* header);
    void Set(int column, bool descending);
    // A click on a column's caption: the sort column reverses, another becomes the sort column.
    void Click(int column);

private:
    void drawArrow();

    NewColumn m_newColumn;
    ArrowRoom m_room;
    int m_column = -1;
    bool m_descending = false;
    QHeaderView* m_header = nullptr;
};

// A report-style list (a QTreeWidget without a tree) whose column captions come from one string
// resource, the parts separated by "|", and that sorts by a clicked column with an arrow in its
// header.
class CListCtrlWithArrows : public CWnd {
public:
    QString m_strCaptions;

    QTreeWidget* list() const;
    void SetCaptions(UINT nIDCaptions);
    void SetCaptions(const QString& captions);
    int SortColumn() const { return m_sort.Column(); }
    bool SortAscending() const { return !m_sort.Descending(); }
    // Shows the sort arrow on a column (-1 for none): up when ascending. The rows stay as they are.
    void SetSortMode(int column, bool ascending);
    // A click on a column's caption: the sort column reverses, another sorts ascending; then the
    // rows are sorted.
    void OnHeaderClick(int column);
    // Orders the rows by the sort column, each column's texts compared by its kind (a column
    // without one compares as text); the selection and the current row stay.
    void SortItems() { SortItemsBy(SortColumn(), SortAscending()); }
    // The same by a column and direction that the arrow need not show (-1: the rows stay).
    void SortItemsBy(int column, bool ascending);
    // The kinds of the columns, by column.
    std::vector<SortKind> m_sortKinds;
    // The width a column needs for its caption: 0 for no caption, else the text width + 8, and
    // 16 more for the arrow of the sort column.
    int GetHeaderWidth(int column) const;
    void InvalidateHeader();

private:
    CListSort m_sort;
};

// While it lives, a caption and a progress bar in the first pane of the main frame's status bar.
class CMeter {
public:
    // Shows nothing; SetPos answers -1.
    CMeter() = default;
    // The range is kept whole (not cut to 16 bits). The bar is at most 250 pixels wide.
    CMeter(const QString& caption, int lower, int upper);
    CMeter(UINT nIDCaption, int lower, int upper);
    ~CMeter();
    CMeter(const CMeter&) = delete;
    CMeter& operator=(const CMeter&) = delete;

    // Moves the bar; the previous position, or -1 when the meter has no window.
    int SetPos(int position);
    bool HasWindow() const { return m_bar != nullptr; }

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};
