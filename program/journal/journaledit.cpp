/*
 * A one-line cell editor that its owner configures for each cell with a button kind, an input mode
 * and, for dates, a value. Keys that would leave the cell go to the owner's onKey, and the rest
 * edit the text through QLineEdit. For dates, m_date is the value and the text its display:
 * SetDate and the calendar write the text from it, and TakeTypedDate reads the text back into it.
 * Setting the button kind or the mode ends in resizeEvent, which lays out the button and the text
 * margins.
 */
#include "program/journal/journaledit.h"

#include "base/foundation/datetext.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QToolButton>

namespace {

QString dotsGlyph(int kind)
{
    switch (kind) {
    case CJournalEdit::ButtonCalendar: return QStringLiteral("▾");
    case CJournalEdit::ButtonArrow: return QStringLiteral("▾");
    default: return QStringLiteral("…");
    }
}

} // namespace

CJournalEdit::CJournalEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("journalEdit"));
    setFrame(false);
    setTextMargins(2, 0, 2, 0);
    m_tool = new QToolButton(this);
    // Clicking the button must not take the focus from the text being edited.
    m_tool->setFocusPolicy(Qt::NoFocus);
    m_tool->setCursor(Qt::ArrowCursor);
    QObject::connect(m_tool, &QToolButton::clicked, this, [this] { PressButton(); });
    hide();
}

void CJournalEdit::SetButtonKind(int kind)
{
    m_button = kind;
    m_tool->setText(dotsGlyph(kind));
    m_tool->setVisible(kind != ButtonNone);
    resizeEvent(nullptr);
}

void CJournalEdit::SetInputMode(int mode)
{
    m_mode = mode;
    // A cell that is all button or takes no typing keeps its text read-only.
    setReadOnly(mode == ModeReadOnly || mode == ModeButton);
    resizeEvent(nullptr);
}

void CJournalEdit::SetGreyed(bool grey)
{
    m_greyed = grey;
    paintBase();
}

void CJournalEdit::SetMarked(bool marked)
{
    m_marked = marked;
    paintBase();
}

void CJournalEdit::paintBase()
{
    QPalette p = palette();
    // A mark wins over grey. The plain colour comes from the application's palette because the
    // editor's own was overwritten by earlier calls.
    const QColor base = m_marked   ? QColor(255, 192, 192)
                        : m_greyed ? QColor(227, 227, 227)
                                   : QApplication::palette().color(QPalette::Base);
    p.setColor(QPalette::Base, base);
    setPalette(p);
}

int CJournalEdit::DateWidth(int height) const
{
    // For a text 65 pixels wide at height 20 the result is 65 + 8 + 20 + 2 = 95.
    const int button = std::max(height, 16); // as resizeEvent places it
    // Two pixels of margin on each side of the text, and the edit's own two on each side.
    return fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 8 + button + 2;
}

void CJournalEdit::resizeEvent(QResizeEvent* event)
{
    // The setters call this with null to lay out the button again without a size change; QLineEdit
    // must not receive a null event.
    if (event)
        QLineEdit::resizeEvent(event);
    if (!m_tool)
        return;
    if (m_mode == ModeButton && m_button != ButtonNone) {
        m_tool->setGeometry(0, 0, width(), height());
        return;
    }
    // The button is square but at least 16 wide: height 20 gives a right text margin of 22, height
    // 12 gives 18. The margin keeps text from running under the button.
    const int w = std::max(height(), 16);
    m_tool->setGeometry(width() - w, 0, w, height());
    setTextMargins(2, 0, m_button == ButtonNone ? 2 : w + 2, 0);
}

void CJournalEdit::SetDate(const COleDateTime& date)
{
    m_date = date;
    rewriteFromDate();
}

void CJournalEdit::rewriteFromDate()
{
    SetMarked(false);
    setText(extFormatDateTime(m_date));
    if (hasFocus())
        selectAll();
    // setText clears the modified flag, so it is set last. Enter then sends kStoreKey and the
    // owner stores the date.
    setModified(true);
}

bool CJournalEdit::TakeTypedDate()
{
    const COleDateTime today = COleDateTime::GetCurrentTime();
    // Parsing works on a local value, so m_date is untouched if the text fails.
    COleDateTime parsed = m_date;
    const QString typed = text().trimmed();
    if (typed.isEmpty()) {
        m_date = today;
        extTrimTime(m_date);
        return true;
    }
    if (!analizeDate(typed, parsed, today) || parsed.GetStatus() != COleDateTime::valid) {
        QApplication::beep();
        SetMarked(true);
        return false;
    }
    extTrimTime(parsed);
    m_date = parsed;
    SetMarked(false);
    return true;
}

void CJournalEdit::PressButton()
{
    if (m_button == ButtonNone)
        return;
    // A date cell opens its own calendar and onButton is not called. F4 comes through here too, so
    // without a button it does nothing.
    if (m_mode == ModeDate) {
        dropCalendar();
        return;
    }
    if (onButton)
        onButton();
}

void CJournalEdit::dropCalendar()
{
    // A text that does not read as a date (it beeps) leaves the calendar at today.
    if (isModified() && !TakeTypedDate())
        m_date = COleDateTime(0.0);
    if (m_date.GetStatus() != COleDateTime::valid || m_date.m_dt == 0) {
        m_date = COleDateTime::GetCurrentTime();
        extTrimTime(m_date);
    }
    // Shows the date the calendar opens at, replacing an unreadable text and removing its mark.
    rewriteFromDate();
    if (!m_calendar) {
        // Created on first use and then kept; as a child it is destroyed with the editor, while
        // the popup flag makes it a separate window placed in screen coordinates.
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setObjectName(QStringLiteral("journalCalendar"));
        QObject::connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) {
            m_date = COleDateTime(day.year(), day.month(), day.day(), 0, 0, 0);
            rewriteFromDate();
            m_calendar->hide();
            setFocus();
        });
    }
    m_calendar->setSelectedDate(QDate(m_date.GetYear(), m_date.GetMonth(), m_date.GetDay()));
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
}

bool CJournalEdit::atStart() const
{
    // A fully selected text counts as both start and end, and so does an empty one, so Left or
    // Right leaves such a cell at once.
    return (cursorPosition() == 0 && !hasSelectedText()) || selectedText() == text();
}

bool CJournalEdit::atEnd() const
{
    return (cursorPosition() == text().size() && !hasSelectedText()) || selectedText() == text();
}

bool CJournalEdit::forward(int key, Qt::KeyboardModifiers modifiers)
{
    // Without a handler the answer is false; the key handlers below drop the key either way.
    return onKey && onKey(key, modifiers);
}

bool CJournalEdit::event(QEvent* e)
{
    // Tab belongs to the journal's cell order, not to the focus chain.
    if (e->type() == QEvent::KeyPress) {
        // Caught here because QWidget handles Tab before keyPressEvent. Backtab is sent as Tab
        // too, and the Shift modifier still tells the direction.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            forward(Qt::Key_Tab, key->modifiers());
            return true;
        }
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // The window's shortcuts must not take the editor's own keys.
        e->accept();
        return true;
    }
    return QLineEdit::event(e);
}

void CJournalEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const auto mods = event->modifiers();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_calendar && m_calendar->isVisible())
            m_calendar->hide();
        forward(isModified() ? kStoreKey : Qt::Key_Return, mods);
        return;
    case Qt::Key_Escape:
        // The flag is cleared before the key is forwarded, so the owner no longer finds a changed
        // text.
        setModified(false);
        if (m_calendar)
            m_calendar->hide();
        forward(Qt::Key_Escape, mods);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: forward(key, mods); return;
    case Qt::Key_Left:
    case Qt::Key_Home:
        if (atStart()) {
            forward(key, mods);
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_End:
        if (atEnd()) {
            forward(key, mods);
            return;
        }
        break;
    case Qt::Key_F2:
        // F2 switches between the whole text selected and the caret at its end, after which Left
        // moves within the text instead of leaving the cell.
        if (selectedText() == text())
            end(false);
        else
            selectAll();
        return;
    case Qt::Key_F4: PressButton(); return;
    default: break;
    }
    // The keys handled above work in these modes too; others stop here.
    if (m_mode == ModeReadOnly || m_mode == ModeButton)
        return;
    // One character outside the set drops the whole key press. Backspace and Delete are let
    // through first because their events can carry a control character as text.
    if (m_mode == ModeNumber && !event->text().isEmpty() && key != Qt::Key_Backspace && key != Qt::Key_Delete) {
        static const QString allowed = QStringLiteral(",-.=0123456789");
        for (QChar c : event->text())
            if (!allowed.contains(c))
                return;
    }
    QLineEdit::keyPressEvent(event);
}
