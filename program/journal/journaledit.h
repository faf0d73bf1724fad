#pragma once
// CJournalEdit: the one-line editor that moves from cell to cell of the journal while a row is
// edited. It may carry a button at its right edge (a selector, the calendar of a date) and take
// the whole cell as its button; it hands the journal the keys that move between cells, and tells
// it when Enter is pressed on a changed text (the journal then stores the cell and stays).

#include "platform/core/datetime.h"

#include <QLineEdit>

#include <functional>

class QCalendarWidget;
class QToolButton;

class CJournalEdit : public QLineEdit {
public:
    enum Button { ButtonDots = 0, ButtonCalendar = 1, ButtonArrow = 5, ButtonNone = 6 };
    enum Mode { ModeText = 0, ModeNumber = 1, ModeDate = 2, ModeReadOnly = 3, ModeButton = 4 };
    // The key code that stands for Enter on a changed text.
    static constexpr int kStoreKey = Qt::Key_Print;

    explicit CJournalEdit(QWidget* parent);

    void SetButtonKind(int kind);
    void SetInputMode(int mode);
    int ButtonKind() const { return m_button; }
    int InputMode() const { return m_mode; }
    void SetDate(const COleDateTime& date);
    COleDateTime GetDate() const { return m_date; }
    // Parses the typed date against today (an empty text is today): false (a beep) when it is no
    // date; the date then stays as it was and the text is marked.
    bool TakeTypedDate();
    void SetGreyed(bool grey);
    // A text the cell cannot take is marked until it is mended or the cell is loaded again.
    void SetMarked(bool marked);
    bool IsMarked() const { return m_marked; }
    // The width that shows a whole date beside the button at the height given: a date cell's
    // editor is never narrower, so that no digit of the day scrolls out of sight.
    int DateWidth(int height) const;
    // Presses the button as a click would: the calendar of a date, else the owner's handler.
    void PressButton();
    QCalendarWidget* Calendar() const { return m_calendar; }

    // The keys the owner handles (navigation, Tab, Enter, Escape, kStoreKey); true: consumed.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> onKey;
    std::function<void()> onButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rewriteFromDate();
    void paintBase();
    void dropCalendar();
    bool atStart() const;
    bool atEnd() const;
    bool forward(int key, Qt::KeyboardModifiers modifiers);

    int m_button = ButtonArrow;
    int m_mode = ModeText;
    bool m_greyed = false, m_marked = false;
    COleDateTime m_date;
    QToolButton* m_tool = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};
