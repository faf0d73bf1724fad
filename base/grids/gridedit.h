#pragma once
// The grid's one in-place editor and its popups. The same window serves every kind of cell: a
// text box, a text box with a push button, a date box with a drop-down month calendar, a push
// button, a check box or radio button, or a box that drops a list. It filters typed characters,
// passes navigation keys on to the grid and reports to the grid with WM_COMMAND notifications
// (control id 504); the grid commits its text.

#include "platform/core/datetime.h"
#include "platform/ui/wnd.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class CGridControl;
class CGridControlEdit;
class CGridEditWidget;
class QCalendarWidget;
class QLineEdit;
class QListWidget;
class QKeyEvent;
class QPainter;

constexpr UINT IDC_GRID_EDIT = 504;
constexpr UINT IDC_GRID_LIST = 505;
constexpr UINT IDC_GRID_CALENDAR = 501;

// Notification codes of the editor to its grid.
constexpr WORD GN_CELLCLICK = 0; // activate the current cell
constexpr WORD GN_DATEPICKED = 1; // the text was set from the calendar (posted)
constexpr WORD GN_TEXTCHANGED = 0x607; // a typed character changed the text

// Notification codes of the calendar to the editor.
constexpr WORD GCN_DATECHANGED = 1;
constexpr WORD GCN_SHOWN = 7;
constexpr WORD GCN_HIDDEN = 8;

// The virtual key of a Qt key event (0 for keys the platform has no code for).
UINT GridVirtualKey(const QKeyEvent* e);

// Keeps a popup that drops below a control (screen coordinates) inside the desktop's work area:
// moved right or left into it, and above the control when it would leave the bottom.
void FitPopupToWorkArea(QRect& popup, int controlHeight);
void FitPopupToWorkArea(QRect& popup, int controlHeight, const QRect& workArea);

// The drop-down list of a combo cell: a popup list that reports its choice to the editor.
class CGridListBox : public CWnd {
public:
    CGridListBox() = default;
    ~CGridListBox() override;

    CGridControlEdit* m_pEdit = nullptr;

    BOOL Create(CGridControlEdit* owner);
    QListWidget* list() const;

    void ResetContent();
    int AddString(const QString& text);
    int GetCount() const;
    int GetCurSel() const;
    void SetCurSel(int index);
    QString GetText(int index) const;

    // Reactions of the list window.
    void OnLButtonUp();
    void OnChar(UINT ch);
    void OnKillFocus();
};

// The drop-down month calendar of a date cell, in the small form the grid needs: it shows the
// editor's date, moves it with the keys the editor passes on, and reports changes to the editor.
class CGridCalendar : public CWnd {
public:
    CGridCalendar() = default;
    ~CGridCalendar() override;

    BOOL Create(CGridControlEdit* owner, QPoint topLeft);
    void Destroy();
    // Shows the owner's date.
    void FillSheet();
    // Where the calendar goes below the anchor (screen coordinates), kept on the work area.
    QPoint GetCalendarRect(const QRect& anchor) const;
    // Page Up/Down a month, the arrows a day or a week, the keypad's plus and minus a day.
    void OnChar(UINT key);
    QCalendarWidget* calendar() const;
    // Shows (without taking the focus) or hides the calendar; the owner hears of it.
    void Show(bool show);
    bool IsVisible() const;
    void Notify(WORD code);
    // The user picked a day with the mouse.
    void OnPicked();

private:
    CGridControlEdit* m_pOwner = nullptr;
};

class CGridControlEdit : public CWnd {
    friend class CGridEditWidget;
    friend class CGridListBox;
    friend class CGridCalendar;

public:
    explicit CGridControlEdit(CGridControl* owner);
    ~CGridControlEdit() override;

    CGridControl* m_pGrid;
    int m_nCellType = 0;
    COLORREF m_clrCellBack = 0;
    QPoint m_ptCell{-1, -1};
    int m_nDropSelection = -1;
    bool m_bCalendarHidden = true;
    bool m_bPopupActive = false;
    CGridCalendar m_wndCalendar;
    CGridListBox m_wndList;
    QString m_strDate;
    COleDateTime m_date;

    // Makes the editor window (a child of the grid's client area, hidden); align 1 right, 2 centre.
    BOOL Create(QWidget* parent, int align);
    QLineEdit* edit() const;

    // The edit control's own state.
    bool GetModify() const;
    void SetModify(bool modified);
    void SelectAll();
    void SetText(const QString& text);
    QString GetText() const;

    // The cell's kind changed: the text keeps clear of the button.
    void RecalcButton();
    int GetButtonWidth() const;
    bool HasButton() const { return m_nCellType >= 2 && m_nCellType <= 7; }
    // The button's rectangle in the editor window.
    QRect ButtonRect() const;
    void ShowCalendar(bool show);
    void DropList();
    void OnDateChanged();
    void OnListSelect();

protected:
    // Messages of the editor window; a true answer means the key was used.
    bool OnKeyDown(UINT key, UINT flags);
    bool OnSysKeyDown(UINT key);
    // False when the character was refused.
    bool OnChar(UINT ch, const std::function<void()>& defaultProcessing);
    void OnNcLButtonDown();
    void OnKillFocus();
    void OnCalendarShown() { m_bCalendarHidden = false; }
    void OnCalendarHidden() { m_bCalendarHidden = true; }
    void CalendarKey(UINT key);
    void NotifyGrid(WORD code, bool post = false);
    void DrawButton(QPainter& dc, const QRect& rect, bool pressed);

    DECLARE_MESSAGE_MAP()

private:
    CGridEditWidget* m_widget = nullptr;
};
