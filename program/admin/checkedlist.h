#pragma once
// CCheckedList: the rights page's list: one text column and two check-box columns (allowed and
// denied), where ticking one box of a row clears the other. The state lives in the cells' texts
// ("1" ticked, "0" not ticked, "2" disabled); each change made by a click is told to the parent
// as a control notification of its own.

#include "platform/ui/wnd.h"

class QPainter;
class QRect;
class QTreeWidget;

constexpr int CLN_CHANGED = -125;
constexpr UINT IDS_CHECKED_LIST_COLUMNS = 23102;

// The pictures of the rights' states, as the rights dialogs draw them: 0 empty box, 1 allowed,
// 2 disabled box, 3 denied, 5 the deciding allow, 6 the deciding deny.
void DrawRightStateImage(QPainter& painter, const QRect& cell, int image);

class CCheckedList : public CWnd {
public:
    // Takes over the dialog's list control: three columns with their captions, rows drawn here,
    // columns that the user can neither move nor resize.
    bool SubclassDlgItem(int id, CWnd* parent);
    QTreeWidget* list() const;

    int AddRow(const QString& text, DWORD data);
    int GetRowCount() const;
    QString GetState(int row, int column) const;
    void SetState(int row, int column, const QString& state);
    DWORD GetRowData(int row) const;
    void DeleteAllRows();

    // A click on a cell: toggles a check-box cell that is not disabled and tells the parent.
    // False when nothing changed (column 0, no row, a disabled cell).
    bool ClickCell(int row, int column);

private:
    CWnd* m_parent = nullptr;
    int m_id = 0;
};
