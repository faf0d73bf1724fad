#pragma once
// Controls of the common library that the dialogs use: the report list with sort arrows in its
// header, and the progress meter in the main frame's status bar.

#include "platform/ui/wnd.h"

#include <QString>

class QLabel;
class QProgressBar;
class QTreeWidget;
class CFrameWnd;

// A report-style list (a QTreeWidget without a tree) whose column captions come from one string
// resource, the parts separated by "|".
class CListCtrlWithArrows : public CWnd {
public:
    int m_nSortColumn = -1;
    bool m_bSortAscending = false;
    QString m_strCaptions;

    QTreeWidget* list() const;
    void SetCaptions(UINT nIDCaptions);
    void SetCaptions(const QString& captions);
    // Shows the sort arrow on a column (-1 for none): up when ascending. Sorting is the owner's.
    void SetSortMode(int column, bool ascending);
    // The width a column needs for its caption: 0 for no caption, else the text width + 8, and
    // 16 more for the arrow of the sort column.
    int GetHeaderWidth(int column) const;
    void InvalidateHeader();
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
