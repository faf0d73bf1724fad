#pragma once
// CCalendar: the month sheet that drops down from a date combo. Weekdays are its rows (Monday
// first) and weeks its columns; every change is written straight into the bound date, and the
// owner hears of it through WM_COMMAND with control id 501.

#include "base/controls/customctrl.h"
#include "platform/core/datetime.h"

#include <QString>

constexpr int kCalendarId = 501;
// Codes of the calendar's notifications: the date changed, shown, hidden; and the code sent to the
// owner's parent when a date was chosen.
constexpr int kCalChanged = 1;
constexpr int kCalShown = 7;
constexpr int kCalHidden = 8;
constexpr int kCalChosen = 9;

class CCalendar : public CCustomCtrl {
public:
    explicit CCalendar(COleDateTime* date = nullptr) : m_pDate(date) {}
    ~CCalendar() override;

    // Makes the popup owned by `owner` at the point (screen coordinates).
    BOOL Create(CWnd* owner, QPoint topLeft);
    // Where the popup goes for an anchor (screen coordinates): below it, or above when there is
    // no room below, kept inside the work area.
    QPoint GetCalendarRect(const QRect& anchor) const;
    QSize CalendarSize() const;
    void FillSheet();
    // The keyboard (Qt key codes); keypad + and - as Qt::Key_Plus and Qt::Key_Minus.
    void OnChar(int key);
    // Steps of the arrows: 1 previous month, 2 next month, 4 previous year, 8 next year.
    void Step(int arrow);
    void Show(bool show);

    static int DaysInMonth(int year, int month);
    // In the interface language: a month 0-11, a weekday 0-6 (Monday first), as the sheet shows them.
    static QString GetNameOfMonth(int index);
    static QString GetNameOfWeekday(int index);

    COleDateTime* m_pDate;
    CWnd* m_pOwner = nullptr;
    WORD m_sheet[6][7] = {}; // [week][weekday], weekday 0 = Monday; 0 = no day

    void OnPaint(QPainter& dc) override;
    void OnLButtonDown(QPoint point) override;
    void OnLButtonDblClk(QPoint point) override;
    void OnLButtonUp(QPoint point) override;
    void OnMouseMove(QPoint point, Qt::MouseButtons buttons) override;
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void OnHide() override;

private:
    struct Metrics {
        int a, h, cx, cy;
        QRect inner;
    };
    Metrics Measure() const;
    QRect ArrowRect(int arrow) const;
    QRect CellRect(int week, int weekday) const;
    int HitTest(QPoint point) const; // 1, 2, 4, 8 arrows, 256 the grid, 0 nothing
    void SelectCell(QPoint point, bool initial);
    void SetDay(int year, int month, int day);
    void Notify(int code);
    void NotifyChosen();

    int m_nPressed = 0;
    class QTimer* m_timer = nullptr;
    bool m_bDragging = false;
};
