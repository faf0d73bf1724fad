#pragma once
// CDateCombo: a combo box whose edit part takes typed dates ("%d/%m/%Y", day first in every
// language) and whose drop-down is the month sheet of CCalendar; and the data exchange of dates.
//
// Typed text is read against the reference date, which completes a partial date (a day alone
// takes the month and year from it). Text that is not a date is refused with a message and kept
// in the field: the stored date never changes behind the user's back.

#include "base/controls/calendar.h"
#include "base/foundation/messages.h"
#include "platform/core/datetime.h"
#include "platform/ui/wnd.h"

#include <QString>

class CDataExchange;
class QComboBox;
class QLineEdit;

// A date combo answers WM_DATECOMBO_GETBASE (the reference date) and WM_DATECOMBO_GETDATE (the
// committed date) when wParam is this tag, into the COleDateTime that lParam points to.
constexpr WPARAM kDateComboTag = 0x5A44434Fu;
// "Неправильная дата. Введите дату в виде дд/мм/гггг."
constexpr UINT IDS_BAD_DATE = 45000;

// The edit part: filters typed characters and hands the calendar keys to the combo.
class CComboEdit : public CWnd {
public:
    bool m_bDateTime = false;
    bool m_bEditable = true;
    class CDateCombo* m_pCombo = nullptr;

    QLineEdit* edit() const;
    // Whether a typed character goes into the field.
    bool Accepts(QChar c) const;

protected:
    friend class CDateCombo;
    bool PreQtEvent(QEvent* event) override;
};

class CDateCombo : public CWnd {
public:
    CDateCombo();
    ~CDateCombo() override;

    // In date-and-time mode, the typed text is not read when the combo loses the focus.
    bool m_bNoParseOnKill = true;
    COleDateTime m_date;
    COleDateTime m_base; // the reference date: today at midnight

    BOOL Create(QWidget* parent, const QRect& rect, int id);
    // Takes the place of a dialog's combo box.
    BOOL SubclassDlgItem(int id, CWnd* dialog);
    QComboBox* combo() const;
    CComboEdit& Edit() { return m_edit; }
    CCalendar& Calendar() { return m_calendar; }
    void SetDateTimeMode(bool on) { m_edit.m_bDateTime = on; }

    void SetDate(const COleDateTime& date);
    const COleDateTime& GetDate() const { return m_date; }
    QString GetDateAsText() const;
    // Reads modified text into the date; false (after the message) when it is not a date.
    bool KillFocusDate();
    // The same for a caller about to use the date (a dialog's button): a text already refused is
    // refused again without a second message.
    bool CommitTyped();
    // Opens the calendar at the typed date; false when the text is not a date.
    bool DropDown();
    void CloseUp();
    bool IsDroppedDown() const;
    // Keys the edit part hands over (Tab, Enter, Esc, + and -, and the calendar's keys while it is
    // shown).
    void OnEditKey(int key, Qt::KeyboardModifiers modifiers);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The combo box is the focus proxy of its edit part: the focus changes and the keys reach the
    // combo box, which hands them to the edit directly, past the edit's filter. They are the
    // edit part's to handle.
    bool PreQtEvent(QEvent* event) override;
    void SetEditorText();
    void Refresh();
    bool ReadText(COleDateTime& date) const;
    bool InDialog() const;
    void Setup();

    CCalendar m_calendar;
    CComboEdit m_edit;
    bool m_bRefusing = false;
    QString m_refused; // the text last refused, until the date is shown again
};

void DDX_Date(CDataExchange* pDX, int nIDC, COleDateTime& value);
void DDX_DateTime(CDataExchange* pDX, int nIDC, COleDateTime& value);
