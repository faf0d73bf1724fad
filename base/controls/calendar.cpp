/*
 * Shows a popup month calendar that edits the date behind m_pDate in place. Weeks are columns and
 * weekdays are rows, Monday first. Mouse and key input ends in SetDay, directly or through Step
 * and SelectCell; it writes the date, rebuilds m_sheet, repaints and then notifies the owner.
 * Painting and hit testing both take their geometry from Measure, ArrowRect and CellRect, so they
 * stay in step. Create must run before Show has any effect.
 */
#include "base/controls/calendar.h"

#include "base/ui/appdata.h"
#include "platform/ui/focuschain.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QCursor>
#include <QTimer>

#include <cstring>

namespace {

constexpr DWORD kEnglishFlag = 0x01000000; // option bit 24
constexpr DWORD kUkrainianFlag = 0x00800000; // option bit 23

// The first index of both tables is the result of language(), so the order of the rows is fixed by
// it. Months count from 0, unlike those of COleDateTime, and weekdays start on Monday to match the
// rows of m_sheet.
const char16_t* const kMonths[3][12] = {
    {u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь", u"Июль", u"Август", u"Сентябрь", u"Октябрь", u"Ноябрь",
     u"Декабрь"},
    // The first and fourth are written with a Latin i, as the program has always shown them.
    {u"Сiчень", u"Лютий", u"Березень", u"Квiтень", u"Травень", u"Червень", u"Липень", u"Серпень", u"Вересень",
     u"Жовтень", u"Листопад", u"Грудень"},
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
     u"November", u"December"},
};
const char16_t* const kWeekdays[3][7] = {
    {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"},
    {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Нд"},
    {u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su"},
};

// The row of the tables in the interface language: 0 Russian, 1 Ukrainian, 2 English.
int language()
{
    // English wins if both bits are set; without application data the language is Russian.
    const DWORD flags = extGetAppData() ? extGetAppData()->m_dwOptions : 0;
    return (flags & kEnglishFlag) ? 2 : (flags & kUkrainianFlag) ? 1 : 0;
}

QFont guiFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

} // namespace

CCalendar::~CCalendar()
{
    // The repeat timer is a child of the window and goes with it, so its callback cannot run on a
    // destroyed calendar.
    delete m_hWnd;
}

// The month must be 1 or more: 0 would index before the table, while 13 wraps round to January.
// The century rule gives February 28 days in 1900 and 29 in 2000.
int CCalendar::DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[(month - 1) % 12];
}

QString CCalendar::GetNameOfMonth(int index)
{
    if (index < 0 || index > 11)
        return {};
    return QString::fromUtf16(kMonths[language()][index]);
}

QString CCalendar::GetNameOfWeekday(int index)
{
    if (index < 0 || index > 6)
        return {};
    return QString::fromUtf16(kWeekdays[language()][index]);
}

CCalendar::Metrics CCalendar::Measure() const
{
    const QFontMetrics fm(guiFont());
    Metrics m;
    m.a = fm.averageCharWidth();
    m.h = fm.height();
    m.cx = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m.cy = m.cx;
    QRect rc;
    // Before the window exists the planned size stands in for the client area, so the geometry
    // methods work either way.
    if (m_hWnd)
        GetClientRect(rc);
    else
        rc = QRect(QPoint(), CalendarSize());
    m.inner = rc.adjusted(m.a, m.a, -m.a, -m.a);
    return m;
}

QSize CCalendar::CalendarSize() const
{
    const QFontMetrics fm(guiFont());
    const int a = fm.averageCharWidth(), h = fm.height();
    const int cy = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width holds six week columns of 2a + 8, two margins of a, and 3a + 8 for the weekday
    // names. The height holds seven rows of h + 2 and two arrow bands, the rest being margins and
    // gaps. With a = 7 and h = cy = 16 the size is 175 by 197.
    return {17 * a + 56, 7 * h + 2 * cy + 4 * a + 25};
}

BOOL CCalendar::Create(CWnd* owner, QPoint topLeft)
{
    m_pOwner = owner;
    CCustomCtrl::Create(nullptr, QRect(), kCalendarId);
    // Created without a parent and then made a popup; the owner receives the notifications but is
    // not the window's parent.
    QWidget* w = widget();
    w->hide();
    w->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    w->setFont(guiFont());
    w->setGeometry(QRect(topLeft, CalendarSize()));
    // Repeats the held arrow while the button stays down over it.
    m_timer = new QTimer(w);
    m_timer->setInterval(200);
    // OnLButtonDown makes the first step itself, and each tick adds one more. Releasing the button
    // or leaving the arrow just clears m_nPressed, so the next tick is what stops the timer.
    QObject::connect(m_timer, &QTimer::timeout, w, [this] {
        if (m_nPressed && (QApplication::mouseButtons() & Qt::LeftButton)
            && HitTest(m_hWnd->mapFromGlobal(QCursor::pos())) == m_nPressed)
            Step(m_nPressed);
        else
            m_timer->stop();
    });
    // An invalid date is overwritten with the current time, in the caller's own variable. This has
    // to precede FillSheet, which leaves the sheet blank for an invalid date.
    if (m_pDate && m_pDate->GetStatus() != COleDateTime::valid)
        *m_pDate = COleDateTime::GetCurrentTime();
    FillSheet();
    return TRUE;
}

// Gives the top left corner for the popup: below the anchor, or above it when there is no room
// below. QRect's right and bottom are inclusive, hence the + 1 terms; either way the popup shares
// one pixel row with the anchor. On a work area 1024 wide, a calendar of 175 at x = 950 moves to
// 849.
QPoint CCalendar::GetCalendarRect(const QRect& anchor) const
{
    const QSize size = CalendarSize();
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    int x = anchor.left();
    int y = anchor.bottom();
    if (x + size.width() > work.right() + 1)
        x = work.right() + 1 - size.width();
    if (anchor.left() < work.left())
        x = work.left();
    if (anchor.bottom() + size.height() > work.bottom() + 1)
        y = anchor.top() - size.height() + 1;
    return {x, y};
}

void CCalendar::FillSheet()
{
    std::memset(m_sheet, 0, sizeof m_sheet);
    if (!m_pDate || m_pDate->GetStatus() != COleDateTime::valid)
        return;
    const int year = m_pDate->GetYear(), month = m_pDate->GetMonth();
    const COleDateTime first(year, month, 1, 0, 0, 0);
    // Turns Sunday = 1 into Monday = 0. 1 March 2024 is a Friday, 6, and (6 + 5) % 7 = 4, so days
    // 1 to 3 fill rows 4 to 6 of the first column and day 4 starts the next. At worst a 31-day
    // month starts on row 6 and needs 37 cells, which six columns hold. Cells left at 0 are blank.
    int weekday = (first.GetDayOfWeek() + 5) % 7; // 1 = Sunday -> 6
    int week = 0;
    for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        m_sheet[week][weekday] = WORD(day);
        if (++weekday == 7) {
            weekday = 0;
            ++week;
        }
    }
}

void CCalendar::Notify(int code)
{
    if (m_pOwner)
        m_pOwner->SendMessage(WM_COMMAND, MAKEWPARAM(kCalendarId, WORD(code)), reinterpret_cast<LPARAM>(m_hWnd));
}

void CCalendar::NotifyChosen()
{
    if (!m_pOwner)
        return;
    // Sent to the owner's parent under the owner's own id and window, so the choice looks like a
    // notification from the owner control.
    if (CWnd* parent = m_pOwner->GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(m_pOwner->GetDlgCtrlID()), WORD(kCalChosen)),
                            reinterpret_cast<LPARAM>(m_pOwner->m_hWnd));
}

// Needs a valid date in m_pDate. The time of day is read first and written back, and the day is
// cut to the month's length: from 31 January 2024 a step forward gives 29 February. The owner is
// told last, when date and sheet already agree.
void CCalendar::SetDay(int year, int month, int day)
{
    const int hour = m_pDate->GetHour(), minute = m_pDate->GetMinute(), second = m_pDate->GetSecond();
    m_pDate->SetDateTime(year, month, std::min(day, DaysInMonth(year, month)), hour, minute, second);
    FillSheet();
    if (m_hWnd)
        m_hWnd->update();
    Notify(kCalChanged);
}

// The arrow is 1 or 2 for the previous or next month and 4 or 8 for the previous or next year.
// Steps that would leave 1900 to 2099 do nothing and send no notification.
void CCalendar::Step(int arrow)
{
    if (!m_pDate || m_pDate->GetStatus() != COleDateTime::valid)
        return;
    int year = m_pDate->GetYear(), month = m_pDate->GetMonth();
    const int day = m_pDate->GetDay();
    switch (arrow) {
    case 1:
        if (year == 1900 && month == 1)
            return;
        if (--month == 0)
            month = 12, --year;
        break;
    case 2:
        if (year == 2099 && month == 12)
            return;
        if (++month == 13)
            month = 1, ++year;
        break;
    case 4:
        if (year == 1900)
            return;
        --year;
        break;
    case 8:
        if (year == 2099)
            return;
        ++year;
        break;
    default: return;
    }
    SetDay(year, month, day);
}

void CCalendar::OnChar(int key)
{
    if (!m_pDate || m_pDate->GetStatus() != COleDateTime::valid)
        return;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Sent before hiding, so the choice arrives ahead of kCalHidden.
        NotifyChosen();
        Show(false);
        return;
    case Qt::Key_Escape: Show(false); return;
    case Qt::Key_PageUp: Step(1); return;
    case Qt::Key_PageDown: Step(2); return;
    default: break;
    }
    int delta = 0;
    // Weekdays run downwards, so up and down move by a day, left and right by a week.
    if (key == Qt::Key_Up || key == Qt::Key_Minus)
        delta = -1;
    else if (key == Qt::Key_Left)
        delta = -7;
    else if (key == Qt::Key_Down || key == Qt::Key_Plus)
        delta = 1;
    else if (key == Qt::Key_Right)
        delta = 7;
    if (!delta)
        return;
    int year = m_pDate->GetYear(), month = m_pDate->GetMonth();
    int day = m_pDate->GetDay() + delta;
    // Leaving the month lands on the nearest day of the neighbouring one, not on the exact count:
    // a week back from 3 March 2024 gives 29 February, not 25. The month changes first so that
    // DaysInMonth measures the new one.
    if (day < 1) {
        if (year == 1900 && month == 1)
            return;
        if (--month == 0)
            month = 12, --year;
        day = DaysInMonth(year, month);
    } else if (day > DaysInMonth(year, month)) {
        if (year == 2099 && month == 12)
            return;
        if (++month == 13)
            month = 1, ++year;
        day = 1;
    }
    SetDay(year, month, day);
}

void CCalendar::Show(bool show)
{
    // Asking for the state already in force does nothing, so the owner gets no repeated message.
    if (!m_hWnd || show == m_hWnd->isVisible())
        return;
    if (show) {
        // The date may have been changed through m_pDate while the calendar was hidden.
        FillSheet();
        m_hWnd->show();
        Notify(kCalShown);
    } else {
        m_hWnd->hide(); // OnHide tells the owner
    }
}

void CCalendar::OnHide()
{
    // Drops a press or drag cut short by the hiding, so the next showing does not start in the
    // middle of one.
    m_nPressed = 0;
    m_bDragging = false;
    Notify(kCalHidden);
}

QRect CCalendar::ArrowRect(int arrow) const
{
    const Metrics m = Measure();
    const QRect& r = m.inner;
    switch (arrow) {
    case 1: return {r.left(), r.top(), m.cx, m.cy};
    case 2: return {r.right() + 1 - m.cx, r.top(), m.cx, m.cy};
    case 4: return {r.left(), r.bottom() + 1 - m.cy, m.cx, m.cy};
    case 8: return {r.right() + 1 - m.cx, r.bottom() + 1 - m.cy, m.cx, m.cy};
    default: return {};
    }
}

// Weeks step to the right, weekdays down. With a = 7, h = 16, arrows of 16 and the inner area
// starting at (7, 7), week 1 and weekday 0 give a cell of 22 by 18 at (52, 32).
QRect CCalendar::CellRect(int week, int weekday) const
{
    const Metrics m = Measure();
    const int top = m.inner.top() + m.cy + m.a + 2 + weekday * (m.h + 2);
    const int left = m.inner.left() + m.cx + m.a + week * (2 * m.a + 8);
    return {left, top, 2 * m.a + 8, m.h + 2};
}

// Returns the arrow code, 256 for the sheet area or 0. The sheet area also takes in the weekday
// names and gaps, so 256 does not promise a day; SelectCell looks for the cell.
int CCalendar::HitTest(QPoint p) const
{
    for (int arrow : {1, 2, 4, 8})
        if (ArrowRect(arrow).contains(p))
            return arrow;
    const Metrics m = Measure();
    const int shrink = m.cy / 2 + 2 * m.a;
    if (m.inner.adjusted(0, shrink, 0, -shrink).contains(p))
        return 256;
    return 0;
}

void CCalendar::SelectCell(QPoint p, bool initial)
{
    for (int week = 0; week < 6; ++week)
        for (int wd = 0; wd < 7; ++wd) {
            if (!CellRect(week, wd).contains(p))
                continue;
            const int day = m_sheet[week][wd];
            // Leaves early on the selected day, so a drag within one cell does not notify the
            // owner again and again.
            if (day == m_pDate->GetDay())
                return;
            if (day) {
                SetDay(m_pDate->GetYear(), m_pDate->GetMonth(), day);
            } else if (initial) {
                // Blank cells before the 1st lie in week 0 and those after the last day in week 4
                // or 5, so the week tells which month to go to. A drag passes false and crosses
                // blanks without changing the month.
                Step(week <= 2 ? 1 : 2);
            }
            return;
        }
}

void CCalendar::OnLButtonDown(QPoint point)
{
    if (!m_hWnd->rect().contains(point)) {
        Show(false);
        return;
    }
    const int hit = HitTest(point);
    // The arrow codes fill the low four bits, which 256 does not touch.
    if (hit & 15) {
        m_nPressed = hit;
        Step(hit);
        m_timer->start();
        m_hWnd->update();
    } else if (hit == 256) {
        m_bDragging = true;
        SelectCell(point, true);
    }
}

void CCalendar::OnLButtonDblClk(QPoint point)
{
    if (HitTest(point) != 256) {
        // A quick second click on an arrow arrives as a double-click and must count as another
        // step.
        OnLButtonDown(point);
        return;
    }
    SelectCell(point, true);
    NotifyChosen();
    Show(false);
}

void CCalendar::OnLButtonUp(QPoint)
{
    m_bDragging = false;
    if (m_nPressed) {
        m_nPressed = 0;
        m_hWnd->update();
    }
}

void CCalendar::OnMouseMove(QPoint point, Qt::MouseButtons buttons)
{
    if (m_bDragging && (buttons & Qt::LeftButton))
        SelectCell(point, false);
    // Leaving the arrow ends the press for good; moving back does not resume the repeat without a
    // new click.
    if (m_nPressed && HitTest(point) != m_nPressed) {
        m_nPressed = 0;
        m_hWnd->update();
    }
}

bool CCalendar::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_F4) {
        Show(false);
        // The calendar is closed first, then focus moves on from the owner, backwards for Backtab
        // or Shift. F4 closes without moving it.
        if (key != Qt::Key_F4 && m_pOwner)
            AfxFocusNextTabStop(m_pOwner->widget(), key != Qt::Key_Tab || (modifiers & Qt::ShiftModifier));
        return true;
    }
    // Must be tested before OnChar, which would take the Down key as a move to the next day.
    if (key == Qt::Key_Down && (modifiers & Qt::AltModifier)) {
        Show(false);
        return true;
    }
    OnChar(key);
    return true;
}

void CCalendar::OnPaint(QPainter& dc)
{
    const Metrics m = Measure();
    QRect rc;
    GetClientRect(rc);
    const QPalette& pal = m_hWnd->palette();
    dc.fillRect(rc, pal.color(QPalette::Button));
    dc.setPen(pal.color(QPalette::Dark));
    dc.drawRect(rc.adjusted(0, 0, -1, -1));
    QStyle* style = m_hWnd->style();
    for (int arrow : {1, 2, 4, 8}) {
        QStyleOption opt;
        opt.initFrom(m_hWnd);
        opt.rect = ArrowRect(arrow);
        opt.state |= QStyle::State_Raised;
        // The held arrow is drawn sunken, which is why each change of m_nPressed by the mouse asks
        // for a repaint.
        if (m_nPressed == arrow)
            opt.state = (opt.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
        style->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &dc, m_hWnd);
        style->drawPrimitive((arrow == 1 || arrow == 4) ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight,
                             &opt, &dc, m_hWnd);
    }
    // Without a valid date the frame and the arrows are still drawn, but no names, year or days.
    if (!m_pDate || m_pDate->GetStatus() != COleDateTime::valid)
        return;
    dc.setPen(pal.color(QPalette::ButtonText));
    const QRect topBand(m.inner.left() + m.cx, m.inner.top(), m.inner.width() - 2 * m.cx, std::max(m.h, m.cy));
    dc.drawText(topBand, Qt::AlignCenter, GetNameOfMonth(m_pDate->GetMonth() - 1));
    const QRect bottomBand(topBand.left(), m.inner.bottom() + 1 - topBand.height(), topBand.width(), topBand.height());
    dc.drawText(bottomBand, Qt::AlignCenter, QString::number(m_pDate->GetYear()));
    // Etched lines above and below the sheet.
    const int shrink = m.cy / 2 + 2 * m.a + 1;
    for (int y : {m.inner.top() + shrink, m.inner.bottom() - shrink}) {
        dc.setPen(pal.color(QPalette::Dark));
        dc.drawLine(m.inner.left(), y, m.inner.right(), y);
        dc.setPen(pal.color(QPalette::Light));
        dc.drawLine(m.inner.left(), y + 1, m.inner.right(), y + 1);
    }
    for (int wd = 0; wd < 7; ++wd) {
        const QColor colour = wd == 6 ? QColor(255, 0, 0) : pal.color(QPalette::ButtonText);
        const QRect row = CellRect(0, wd);
        dc.setPen(colour);
        dc.drawText(QRect(m.inner.left(), row.top(), 2 * m.a + 10, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    GetNameOfWeekday(wd));
        for (int week = 0; week < 6; ++week) {
            const int day = m_sheet[week][wd];
            if (!day)
                continue;
            const QRect cell = CellRect(week, wd);
            // Dark lines at the top and left and light ones at the bottom and right make the
            // selected day look pressed in.
            if (day == m_pDate->GetDay()) {
                dc.setPen(pal.color(QPalette::Dark));
                dc.drawLine(cell.topLeft(), cell.topRight());
                dc.drawLine(cell.topLeft(), cell.bottomLeft());
                dc.setPen(pal.color(QPalette::Light));
                dc.drawLine(cell.bottomLeft(), cell.bottomRight());
                dc.drawLine(cell.topRight(), cell.bottomRight());
            }
            // The frame above leaves the light pen set, so the row's colour, red for Sunday, has
            // to be chosen again for the number.
            dc.setPen(colour);
            dc.drawText(cell, Qt::AlignCenter, QString::number(day));
        }
    }
}
