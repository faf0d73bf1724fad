/*
 * Implements a date field whose drop-down is a calendar, and the dialog data exchange for dates.
 * Keys and focus changes pass through the edit's filter, which swallows unwanted characters and
 * routes special keys to the combo. Typed text becomes the date when the field is left, when the
 * calendar opens or when the date is asked for by message; unreadable text is refused and stays in
 * place. The calendar writes straight into the combo's date and reports by WM_COMMAND, upon which
 * the text is rewritten and the parent notified.
 */
#include "base/controls/datecombo.h"

#include "base/foundation/datetext.h"
#include "platform/ui/dialog.h"
#include "platform/ui/focuschain.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The combo box whose list is the calendar.
class DateComboBox : public QComboBox {
public:
    DateComboBox(CDateCombo* owner, QWidget* parent) : QComboBox(parent), m_owner(owner)
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
    }
    // Qt calls this to open the list, for example on a click on the arrow; the calendar opens
    // instead, so the combo's own list is not shown and hidePopup has nothing to do.
    void showPopup() override
    {
        if (m_owner)
            m_owner->DropDown();
    }
    void hidePopup() override {}
    CDateCombo* m_owner;
};

const QString kDayFirst = QStringLiteral("%d/%m/%Y");

} // namespace

// --- the edit part ----------------------------------------------------------------------------

QLineEdit* CComboEdit::edit() const
{
    return qobject_cast<QLineEdit*>(m_hWnd);
}

bool CComboEdit::Accepts(QChar c) const
{
    static const QString dateChars = QStringLiteral("0123456789.,-/\\:;");
    // A space separates date and time, so it is accepted only in date-time mode.
    if (m_bDateTime && (c == QLatin1Char(' ') || c == QLatin1Char(':')))
        return true;
    return dateChars.contains(c);
}

// Returning true swallows the event, false lets the widget process it as usual.
bool CComboEdit::PreQtEvent(QEvent* event)
{
    if (!m_pCombo)
        return false;
    if (event->type() == QEvent::FocusOut) {
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The window losing the activation (another window over it, or a dialog closed with
        // Cancel) is no leaving of the field: the typed text is read when the user leaves it or a
        // button uses it, and is told wrong once.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !m_pCombo->IsDroppedDown()) {
            // The parent hears of the leaving with the same code as for a closed calendar, but not
            // when the text was refused and the user is sent back to it.
            if (m_pCombo->KillFocusDate())
                AfxSendNotify(m_pCombo, kCalHidden);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* e = static_cast<QKeyEvent*>(event);
    const int key = e->key();
    const auto mods = e->modifiers();
    if (key == Qt::Key_Down && (mods & Qt::AltModifier)) {
        m_pCombo->DropDown();
        return true;
    }
    // Plain F4 and Down open the calendar only while the edit is editable, that is, while the
    // calendar is closed; Alt+Down above works in both states and so also closes it.
    if (m_bEditable && (key == Qt::Key_F4 || key == Qt::Key_Down)) {
        m_pCombo->DropDown();
        return true;
    }
    switch (key) {
    // These keys are taken before the character filter, so plus and minus step the date instead of
    // entering the text.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Plus:
    case Qt::Key_Minus: m_pCombo->OnEditKey(key, mods); return true;
    default: break;
    }
    const QString text = e->text();
    // Filters single printable characters; editing keys and Ctrl or Alt combinations pass. While
    // the calendar is open characters are swallowed silently, otherwise a refused one beeps.
    if (text.size() == 1 && text[0].isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        if (!m_bEditable || !Accepts(text[0])) {
            if (m_bEditable)
                QApplication::beep();
            return true;
        }
    }
    return false;
}

// --- the combo --------------------------------------------------------------------------------

CDateCombo::CDateCombo() : m_calendar(&m_date)
{
    // The base day is today without its time. An empty field opens the calendar on it, and it is
    // handed to the date parser as its reference.
    m_base = COleDateTime::GetCurrentTime();
    extTrimTime(m_base);
    m_edit.m_pCombo = this;
}

CDateCombo::~CDateCombo()
{
    // The widgets may live on after this object, so both back pointers are cleared and later
    // events find no combo to call.
    if (auto* c = dynamic_cast<DateComboBox*>(m_hWnd))
        c->m_owner = nullptr;
    m_edit.m_pCombo = nullptr;
}

bool CDateCombo::PreQtEvent(QEvent* event)
{
    // Events that reach the combo box itself rather than its line edit go through the same filter.
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::KeyPress)
        return m_edit.PreQtEvent(event);
    return CWnd::PreQtEvent(event);
}

QComboBox* CDateCombo::combo() const
{
    return qobject_cast<QComboBox*>(m_hWnd);
}

void CDateCombo::Setup()
{
    m_edit.Attach(combo()->lineEdit());
    SetEditorText();
    // The modified flag means that the user has typed something not yet read; KillFocusDate and
    // CommitTyped do nothing without it.
    m_edit.edit()->setModified(false);
}

BOOL CDateCombo::Create(QWidget* parent, const QRect& rect, int id)
{
    AfxAttachNew(*this, new DateComboBox(this, parent), rect, id);
    Setup();
    m_hWnd->show();
    return TRUE;
}

BOOL CDateCombo::SubclassDlgItem(int id, CWnd* dialog)
{
    QWidget* old = dialog ? dialog->GetDlgItemWidget(id) : nullptr;
    if (!old)
        return FALSE;
    Create(old->parentWidget(), QRect(), id);
    AfxReplaceDlgItem(old, m_hWnd);
    return TRUE;
}

QString CDateCombo::GetDateAsText() const
{
    // A date of 0 stands for an empty field throughout this code.
    if (m_date.m_dt == 0)
        return {};
    return m_date.Format(kDayFirst);
}

void CDateCombo::SetEditorText()
{
    QString text;
    if (m_date.GetStatus() == COleDateTime::valid) {
        if (m_edit.m_bDateTime)
            text = extFormatDateTime(m_date);
        else if (m_date.m_dt != 0)
            text = m_date.Format(kDayFirst);
    }
    if (QLineEdit* e = m_edit.edit())
        e->setText(text);
}

// Brings the text in line with m_date after any change. The parent is notified last and
// synchronously, so its handler finds date, text and modified flag already settled.
void CDateCombo::Refresh()
{
    m_refused.clear();
    SetEditorText();
    if (QLineEdit* e = m_edit.edit()) {
        if (e->hasFocus())
            e->selectAll();
        e->setModified(false);
    }
    AfxSendNotify(this, 1);
}

// A date set from code notifies the parent just as one chosen by the user does.
void CDateCombo::SetDate(const COleDateTime& date)
{
    m_date = date;
    Refresh();
}

// Leaves m_date alone and hands the result to the caller, who stores it only on success. In
// date-time mode blank text is a valid empty date; otherwise analizeDate decides what it means.
bool CDateCombo::ReadText(COleDateTime& date) const
{
    const QString text = m_edit.edit() ? m_edit.edit()->text() : QString();
    if (m_edit.m_bDateTime) {
        if (text.trimmed().isEmpty()) {
            date = COleDateTime();
            return true;
        }
        return date.ParseDateTime(text);
    }
    COleDateTime read;
    if (!analizeDate(text, read, m_base) || read.GetStatus() != COleDateTime::valid)
        return false;
    date = read;
    return true;
}

bool CDateCombo::KillFocusDate()
{
    QLineEdit* e = m_edit.edit();
    // The message box below takes the focus away and can bring the flow back here; m_bRefusing
    // makes that inner call return at once, so the error is shown once.
    if (!e || !e->isModified() || m_bRefusing)
        return true;
    // With this flag, date-time text stays unread and still marked as modified.
    if (m_edit.m_bDateTime && m_bNoParseOnKill)
        return true;
    COleDateTime date;
    if (!ReadText(date)) {
        // Refused: the typed text stays for the user to correct, the date is unchanged.
        m_refused = e->text();
        m_bRefusing = true;
        AfxMessageBox(m_edit.m_bDateTime ? AFX_IDP_PARSE_DATETIME : IDS_BAD_DATE, MB_OK | MB_ICONWARNING);
        // The box runs its own message loop, and the control may have been hidden meanwhile, so
        // focus goes back only if it is still visible.
        if (m_hWnd && m_hWnd->isVisible()) {
            e->setFocus();
            e->selectAll();
        }
        m_bRefusing = false;
        return false;
    }
    m_date = date;
    Refresh();
    return true;
}

bool CDateCombo::CommitTyped()
{
    QLineEdit* e = m_edit.edit();
    if (!e || !e->isModified())
        return true;
    // Text that was refused before and has not been changed fails again without a second message.
    // Any edit makes the comparison fail, and the text is read anew.
    if (!m_refused.isNull() && e->text() == m_refused)
        return false;
    return KillFocusDate();
}

bool CDateCombo::IsDroppedDown() const
{
    // The calendar has no window before its first opening, which counts as closed.
    return m_calendar.m_hWnd && m_calendar.m_hWnd->isVisible();
}

bool CDateCombo::DropDown()
{
    // A second call closes the calendar, so the arrow and Alt+Down act as toggles.
    if (IsDroppedDown()) {
        CloseUp();
        return true;
    }
    // Read into a local, so that unreadable text leaves m_date as it was.
    COleDateTime date;
    if (!ReadText(date)) {
        m_bRefusing = true;
        AfxMessageBox(m_edit.m_bDateTime ? AFX_IDP_PARSE_DATETIME : IDS_BAD_DATE, MB_OK | MB_ICONWARNING);
        m_bRefusing = false;
        return false;
    }
    // An empty field takes the base day as its date, and Refresh reports that to the parent before
    // the calendar appears.
    m_date = date.m_dt == 0 ? m_base : date;
    Refresh();
    // The window is made on the first opening and reused; its place is worked out on each opening,
    // as the combo may have moved.
    if (!m_calendar.m_hWnd)
        m_calendar.Create(this, QPoint());
    QRect rc;
    GetWindowRect(rc);
    m_calendar.m_hWnd->move(m_calendar.GetCalendarRect(rc));
    m_calendar.Show(true);
    return true;
}

void CDateCombo::CloseUp()
{
    m_calendar.Show(false);
}

bool CDateCombo::InDialog() const
{
    return dynamic_cast<CDialog*>(GetParent()) != nullptr;
}

void CDateCombo::OnEditKey(int key, Qt::KeyboardModifiers modifiers)
{
    CWnd* parent = GetParent();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Outside a dialog only Enter has an effect here: it reads the text, gives the focus to the
    // parent and reports the choice. The report is posted, so the parent handles it after this key
    // event is over.
    if (!InDialog()) {
        if (enter && parent) {
            KillFocusDate();
            parent->SetFocus();
            AfxPostNotify(this, kCalChosen);
        }
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // The combo's own line follows it in the chain: Tab leaves the combo past it.
        AfxFocusNextTabStop(m_hWnd, key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
        return;
    }
    if (enter || key == Qt::Key_Escape) {
        const int id = enter ? IDOK : IDCANCEL;
        // Enter and Escape act as the dialog's OK and Cancel, provided it has such a button; the
        // command is posted, not run inside the key event.
        if (parent->GetDlgItemWidget(id))
            parent->PostMessage(WM_COMMAND, WPARAM(id), reinterpret_cast<LPARAM>(parent->GetDlgItemWidget(id)));
        return;
    }
    // The date moves by a day even while the calendar is closed.
    if (m_date.GetStatus() == COleDateTime::valid && m_date.m_dt != 0)
        m_calendar.OnChar(key);
}

LRESULT CDateCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The result is 0 in any case, so a caller fills in its own default first and keeps it if the
    // tag or pointer does not fit, as DDX_Date does.
    case WM_DATECOMBO_GETBASE:
        if (wParam != kDateComboTag || !lParam)
            return 0;
        *reinterpret_cast<COleDateTime*>(lParam) = m_base;
        return 0;
    case WM_DATECOMBO_GETDATE:
        // Typed text is read first. The result 1 means the date was written; 0 leaves the caller's
        // variable untouched.
        if (wParam != kDateComboTag || !lParam || !KillFocusDate())
            return 0;
        *reinterpret_cast<COleDateTime*>(lParam) = m_date;
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCalendarId) {
            switch (HIWORD(wParam)) {
            // The calendar has already changed m_date through its pointer, so just the text and
            // the parent have to follow.
            case kCalChanged: Refresh(); return 0;
            // Blocks typing while the calendar is open; the kCalHidden case allows it again and
            // passes the news on to the parent.
            case kCalShown: m_edit.m_bEditable = false; return 0;
            case kCalHidden:
                m_edit.m_bEditable = true;
                AfxSendNotify(this, kCalHidden);
                return 0;
            default: return 0;
            }
        }
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// --- data exchange ----------------------------------------------------------------------------

namespace {

QString controlText(QWidget* w)
{
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    CWnd* wnd = CWnd::FromHandle(w);
    return wnd ? wnd->GetWindowText() : QString();
}

void setControlText(QWidget* w, const QString& text)
{
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A combo without an edit part is left unchanged.
        if (c->isEditable())
            c->setEditText(text);
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        // Text put in by the program must not count as typed by the user.
        e->setModified(false);
        return;
    }
    if (CWnd* wnd = CWnd::FromHandle(w))
        wnd->SetWindowText(text);
}

} // namespace

// Saving reads the text and loading writes it. Blank text saves as a default COleDateTime without
// a message.
void DDX_Date(CDataExchange* pDX, int nIDC, COleDateTime& value)
{
    QWidget* w = pDX->PrepareCtrl(nIDC);
    auto* dateCombo = dynamic_cast<CDateCombo*>(CWnd::FromHandlePermanent(w));
    if (pDX->m_bSaveAndValidate) {
        const QString text = controlText(w);
        if (text.trimmed().isEmpty()) {
            value = COleDateTime();
            return;
        }
        // Today serves as the reference for controls that do not answer the message; a CDateCombo
        // replaces it with its own base day.
        COleDateTime base = COleDateTime::GetCurrentTime();
        ::SendMessage(w, WM_DATECOMBO_GETBASE, kDateComboTag, reinterpret_cast<LPARAM>(&base));
        COleDateTime read;
        if (!analizeDate(text, read, base) || read.GetStatus() != COleDateTime::valid) {
            AfxMessageBox(IDS_BAD_DATE, MB_OK);
            // As in MFC, Fail is expected to leave by an exception, so the assignment of value
            // below is not reached with an unreadable date.
            pDX->Fail();
        }
        value = read;
        // Writes the date back in full form, so that 5 March 2024 shows as 05/03/2024 however it
        // was typed.
        if (dateCombo)
            dateCombo->SetDate(read);
        return;
    }
    if (dateCombo) {
        dateCombo->SetDate(value);
        return;
    }
    setControlText(w, value.GetStatus() != COleDateTime::valid || value.m_dt == 0 ? QString() : value.Format(kDayFirst));
}

// Works on the control's text alone, without a base day and without SetDate, even if the control
// is a CDateCombo.
void DDX_DateTime(CDataExchange* pDX, int nIDC, COleDateTime& value)
{
    QWidget* w = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const QString text = controlText(w);
        if (text.trimmed().isEmpty()) {
            value = COleDateTime();
            return;
        }
        COleDateTime read;
        if (!read.ParseDateTime(text)) {
            AfxMessageBox(AFX_IDP_PARSE_DATETIME, MB_OK);
            pDX->Fail();
        }
        value = read;
        return;
    }
    // Null and zero dates both show as an empty field.
    const bool empty =
        value.GetStatus() == COleDateTime::null || (value.GetStatus() == COleDateTime::valid && value.m_dt == 0);
    setControlText(w, empty ? QString() : extFormatDateTime(value));
}
