/*
 * Runs dialogs built from templates over a Qt dialog widget and moves values between their
 * controls and variables. CreateDialogWindow makes and attaches the widget, then DoModal or Create
 * sends WM_INITDIALOG, which by default loads the controls through UpdateData(FALSE). Accepting or
 * rejecting the widget comes back as an IDOK or IDCANCEL command, and EndDialog stores the result
 * and closes or hides it. During UpdateData the DDX and DDV functions share one CDataExchange,
 * with its direction and last control id, and a failure leaves them by an exception that
 * UpdateData catches.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/userwait.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>

// The Qt side of a CDialog: Escape, the close button and accept/reject become the commands
// IDCANCEL and IDOK of the dialog object.
class CDialogWidget : public QDialog {
public:
    CDialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void reject() override
    {
        // The command goes to the owner only while this widget is the owner's window; otherwise
        // plain Qt handling applies.
        if (m_owner && m_owner->m_hWnd == this)
            m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        else
            QDialog::reject();
    }
    void accept() override
    {
        if (m_owner && m_owner->m_hWnd == this)
            m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        else
            QDialog::accept();
    }
    // Goes to done() directly, because accept() and reject() would send the command again instead
    // of closing.
    void finish(int result) { QDialog::done(result); }
    CDialog* m_owner;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier;
        const bool escape = e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier;
        // Enter presses the default button; without one it sends the dialog's default id, as
        // the platform's dialog manager does (DM_SETDEFID).
        if (enter && m_owner && m_owner->m_hWnd == this) {
            // The search covers nested children too; the first visible, enabled default button is
            // clicked and the key goes no further.
            for (QPushButton* b : findChildren<QPushButton*>())
                if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return;
                }
            // A page of a sheet (a child dialog inside another one) leaves the rest of Enter and
            // Escape to the dialog it stands in: the sheet's OK and Cancel.
            if (QDialog* outer = outerDialog()) {
                QCoreApplication::sendEvent(outer, e);
                return;
            }
            m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(m_owner->m_nDefID), BN_CLICKED), 0);
            return;
        }
        if (escape)
            if (QDialog* outer = outerDialog()) {
                outer->reject();
                return;
            }
        // Escape in a top-level dialog arrives here, and QDialog answers it with the virtual
        // reject(), so it becomes IDCANCEL.
        QDialog::keyPressEvent(e);
    }

private:
    QDialog* outerDialog() const
    {
        if (isWindow())
            return nullptr;
        // window() is the enclosing top-level window, so a page nested several levels deep reaches
        // the outermost dialog at once; the result is null when that window is no QDialog.
        auto* outer = qobject_cast<QDialog*>(window());
        return outer != this ? outer : nullptr;
    }
};

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{}

CDialog::~CDialog()
{
    if (m_hWnd) {
        QWidget* w = m_hWnd;
        Detach();
        delete w;
    }
}

QDialog* CDialog::dialogWidget() const
{
    return qobject_cast<QDialog*>(m_hWnd);
}

bool CDialog::CreateDialogWindow(QWidget* parent, bool child)
{
    // m_indirect, when set, wins over the numbered resource. The check comes before any widget is
    // made, so a failure leaves nothing to undo.
    m_template = m_indirect ? m_indirect : CResources::LoadDialog(m_nIDTemplate);
    if (!m_template)
        return false;
    auto* w = new CDialogWidget(this, parent);
    if (child)
        w->setWindowFlags(Qt::Widget);
    else
        w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Attached before the controls are made, because the callback below drops every notification
    // that comes while m_hWnd is null.
    Attach(w);
    m_units = AfxCreateDialogControls(w, *m_template, [this](int id, int code, QWidget* control) {
        if (m_hWnd)
            SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), WORD(code)), reinterpret_cast<LPARAM>(control));
    });
    if (!m_template->hasStyle("THICKFRAME") && !child)
        w->setFixedSize(w->size());
    if (m_template->hasStyle("CENTERMOUSE") && !child) {
        // Centred on the mouse, yet whole on the screen the mouse is on: near its edge the dialog
        // moves in rather than hang past it.
        const QPoint cursor = QCursor::pos();
        QPoint at = cursor - QPoint(w->width() / 2, w->height() / 2);
        if (const QScreen* screen = QGuiApplication::screenAt(cursor)) {
            const QRect area = screen->availableGeometry();
            // right() is the last pixel inside the area, hence the + 1. On a screen from 0 to 1919
            // with the mouse at 1900, a dialog 400 wide would start at 1700; the limit is 1919 + 1
            // - 400 = 1520, so it starts there. For a dialog wider than the screen the outer max
            // wins and the left edge stays visible.
            at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - w->width())));
            at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - w->height())));
        }
        w->move(at);
    }
    return true;
}

int CDialog::DoModal()
{
    QWidget* parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!parent) {
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd)
            parent = app->m_pMainWnd->m_hWnd;
    }
    if (!CreateDialogWindow(parent, false))
        return -1;
    m_modal = true;
    m_ended = false;
    // Set before WM_INITDIALOG, as a handler may already call EndDialog there; IDCANCEL remains
    // the answer if nothing calls it.
    m_result = IDCANCEL;
    QDialog* d = dialogWidget();
    d->setModal(true);
    SendMessage(WM_INITDIALOG, 0, 0);
    // Where nobody could answer, the dialog is not shown: the caller goes on as if it was
    // cancelled. Asked once the dialog is initialised, so that the text kept for the caller is the
    // title a user would have read, its placeholders filled, not its template's.
    if (!m_ended && m_hWnd && !AfxMayRunModal(*m_hWnd)) {
        m_modal = false;
        DestroyWindow();
        return IDCANCEL;
    }
    // Skipped when initialisation has already ended the dialog: finish() would have run before
    // exec(), and exec() would show the dialog and wait again.
    if (!m_ended && m_hWnd)
        d->exec();
    m_modal = false;
    int result = m_result;
    DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    m_nIDTemplate = nIDTemplate;
    if (!m_nIDHelp)
        m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
    QWidget* parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    // Loaded here only to read the POPUP style; CreateDialogWindow fetches the template for
    // itself.
    auto t = m_indirect ? m_indirect : CResources::LoadDialog(nIDTemplate);
    // With a parent the dialog is a child window unless its template asks for a pop-up.
    bool child = parent && !(t && t->hasStyle("POPUP"));
    if (!CreateDialogWindow(parent, child))
        return FALSE;
    m_modal = false;
    SendMessage(WM_INITDIALOG, 0, 0);
    return TRUE;
}

// m_ended keeps DoModal from starting exec() when this runs during initialisation. A modal dialog
// leaves exec() through finish(); a modeless one is only hidden, and its widget stays attached.
void CDialog::EndDialog(int nResult)
{
    m_result = nResult;
    m_ended = true;
    if (auto* w = static_cast<CDialogWidget*>(dialogWidget())) {
        if (m_modal)
            w->finish(nResult);
        else
            w->hide();
    }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A WM_INITDIALOG entry in the message tables takes the place of this direct call, so such a
    // handler decides for itself whether OnInitDialog runs.
    if (message == WM_INITDIALOG && !FindMessageEntry(message))
        return OnInitDialog();
    if (message == DM_SETDEFID)
        m_nDefID = UINT(wParam);
    // A command or a control's notification may change what the dialog's commands allow (its own
    // bar's buttons, a sheet's OK): the idle pass follows once it is handled. Asked first, as the
    // command may end the dialog.
    if (message == WM_COMMAND)
        AfxRequestIdleUpdate();
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        // The exchange stops at the first field that fails: variables stored before it keep their
        // new values, and those after it keep their old ones.
        DoDataExchange(&dx);
    } catch (const CDataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::MapDialogRect(QRect& rect) const
{
    rect = m_units.map(rect);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (!pWndCtrl || !pWndCtrl->m_hWnd)
        return;
    pWndCtrl->m_hWnd->setFocus(Qt::TabFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(pWndCtrl->m_hWnd))
        e->selectAll();
}

// --- data exchange --------------------------------------------------------------------------

QWidget* CDataExchange::PrepareCtrl(int nIDC)
{
    // Kept for Fail() and DDV_MaxChars, which act on the last prepared control, so a check must
    // come right after the exchange of its own field.
    m_idLastControl = nIDC;
    QWidget* w = m_pDlgWnd->GetDlgItemWidget(nIDC);
    if (!w) {
        qWarning("data exchange: the dialog has no control %d", nIDC);
        throw CDataExchangeFailure{};
    }
    return w;
}

void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_idLastControl) {
        if (QWidget* w = m_pDlgWnd->GetDlgItemWidget(m_idLastControl)) {
            w->setFocus(Qt::OtherFocusReason);
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->selectAll();
        }
    }
    // Never returns normally, so after a failed parse the callers do not reach their assignment
    // and the variable keeps its value.
    throw CDataExchangeFailure{};
}

void DDX_Text(CDataExchange* pDX, int nIDC, QString& value)
{
    CWnd* w = CWnd::FromHandle(pDX->PrepareCtrl(nIDC));
    if (pDX->m_bSaveAndValidate)
        value = w->GetWindowText();
    else
        w->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* w = CWnd::FromHandle(pDX->PrepareCtrl(nIDC));
    if (pDX->m_bSaveAndValidate) {
        bool ok = false;
        int v = w->GetWindowText().trimmed().toInt(&ok);
        if (!ok) {
            AfxMessageBox(AFX_IDP_PARSE_INT, MB_OK | MB_ICONWARNING);
            pDX->Fail();
        }
        value = v;
    } else {
        w->SetWindowText(QString::number(value));
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    CWnd* w = CWnd::FromHandle(pDX->PrepareCtrl(nIDC));
    if (pDX->m_bSaveAndValidate) {
        bool ok = false;
        QString text = w->GetWindowText().trimmed();
        // Lets a decimal comma through: "3,5" is read as 3.5. Text with both signs, such as
        // "1,234.5", becomes "1.234.5" and is refused.
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        double v = text.toDouble(&ok);
        if (!ok) {
            AfxMessageBox(AFX_IDP_PARSE_REAL, MB_OK | MB_ICONWARNING);
            pDX->Fail();
        }
        value = v;
    } else {
        // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 is shown
        // as 0.3.
        w->SetWindowText(QString::number(value, 'g', 15));
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    // A missing control throws in PrepareCtrl, while one of another type is skipped here and the
    // variable stays as it was.
    auto* b = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(nIDC));
    if (!b)
        return;
    if (pDX->m_bSaveAndValidate)
        value = b->isChecked() ? 1 : 0;
    else
        b->setChecked(value != 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    auto* first = qobject_cast<QRadioButton*>(pDX->PrepareCtrl(nIDC));
    if (!first || !first->group())
        return;
    const auto buttons = first->group()->buttons();
    if (pDX->m_bSaveAndValidate) {
        // The value is a position in the button group, not a control id: with the third button
        // checked it is 2, and -1 means none is checked.
        value = -1;
        for (int k = 0; k < buttons.size(); ++k)
            if (buttons[k]->isChecked())
                value = k;
    } else {
        for (int k = 0; k < buttons.size(); ++k)
            buttons[k]->setChecked(k == value);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    auto* cb = qobject_cast<QComboBox*>(pDX->PrepareCtrl(nIDC));
    if (!cb)
        return;
    if (pDX->m_bSaveAndValidate)
        index = cb->currentIndex();
    else
        cb->setCurrentIndex(index);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, QString& value)
{
    auto* cb = qobject_cast<QComboBox*>(pDX->PrepareCtrl(nIDC));
    if (!cb)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = cb->currentText();
    } else if (cb->isEditable()) {
        cb->setEditText(value);
    } else {
        // For a fixed list the first item that starts with the value is chosen, so "Ar" can select
        // "Arial"; without a match the current selection stays.
        int k = cb->findText(value, Qt::MatchStartsWith);
        if (k >= 0)
            cb->setCurrentIndex(k);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    auto* lb = qobject_cast<QListWidget*>(pDX->PrepareCtrl(nIDC));
    if (!lb)
        return;
    if (pDX->m_bSaveAndValidate)
        index = lb->currentRow();
    else
        lb->setCurrentRow(index);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control)
{
    // DoDataExchange runs on every UpdateData, so only the first pass attaches the control. Later
    // passes return before PrepareCtrl and leave the last control id unchanged.
    if (control.m_hWnd)
        return;
    control.Attach(pDX->PrepareCtrl(nIDC));
}

void DDV_MaxChars(CDataExchange* pDX, const QString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate) {
        // The limit itself is allowed: with nChars 10, ten characters pass and eleven fail. When
        // loading, the limit is instead given to the line edit, which then stops longer typing.
        if (value.size() > nChars) {
            AfxMessageBox(AfxLoadString(AFX_IDP_PARSE_STRING_SIZE).arg(nChars), MB_OK | MB_ICONWARNING,
                          AFX_IDP_PARSE_STRING_SIZE);
            pDX->Fail();
        }
    } else if (QWidget* w = pDX->m_pDlgWnd->GetDlgItemWidget(pDX->m_idLastControl)) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setMaxLength(nChars);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    // Both bounds are allowed, so 1 and 10 pass a range of 1 to 10 while 0 and 11 fail. Nothing is
    // checked when loading.
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
        AfxMessageBox(AfxLoadString(AFX_IDP_PARSE_INT_RANGE).arg(minVal).arg(maxVal), MB_OK | MB_ICONWARNING,
                      AFX_IDP_PARSE_INT_RANGE);
        pDX->Fail();
    }
}
