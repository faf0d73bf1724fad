/*
 * Turns keys, focus loss and button clicks in a line edit into notifications to its parent.
 * PreQtEvent passes key presses to OnKey, where the dots field handles its own keys before the
 * shared ones. The edit's modified flag decides between asking the owner to take the text and
 * ordinary dialog behaviour, so the owner must clear it once the text is taken. m_bNotifying keeps
 * a focus change during a notification from reporting the same text twice.
 */
#include "base/controls/editdots.h"

#include "base/controls/customctrl.h"
#include "base/ui/appdata.h"
#include "platform/ui/dialog.h"
#include "platform/ui/focuschain.h"
#include "platform/ui/propsheet.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace {

// Three dots on the button.
QIcon dotsIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 32, 32));
    for (int x : {3, 7, 11})
        p.drawRect(x, 10, 2, 2);
    return QIcon(pm);
}

QIcon imageIcon(int image)
{
    // An index outside the list, -1 included, leaves the pixmap transparent.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    CAppData* app = extGetAppData();
    if (image >= 0 && app && image < app->GetSys16ImageList().GetImageCount())
        pm = app->GetSys16ImageList().GetImage(image);
    return QIcon(pm);
}

} // namespace

// --- shared keyboard --------------------------------------------------------------------------

QLineEdit* CEditNotifier::edit() const
{
    return qobject_cast<QLineEdit*>(m_hWnd);
}

BOOL CEditNotifier::Create(QWidget* parent, const QRect& rect, int id)
{
    AfxAttachNew(*this, new QLineEdit(parent), rect, id);
    OnAttached();
    m_hWnd->show();
    return TRUE;
}

BOOL CEditNotifier::SubclassDlgItem(int id, CWnd* dialog)
{
    QWidget* w = dialog ? dialog->GetDlgItemWidget(id) : nullptr;
    if (!qobject_cast<QLineEdit*>(w))
        return FALSE;
    // FromHandle can return a temporary wrapper; it lets go of the widget before this object
    // attaches to it.
    if (CWnd* temp = CWnd::FromHandle(w); temp && temp != this && !CWnd::FromHandlePermanent(w))
        temp->Detach();
    Attach(w);
    OnAttached();
    return TRUE;
}

void CEditNotifier::ClearFind()
{
    if (QLineEdit* e = edit()) {
        e->clear();
        // Without this, leaving the emptied field could post EN_DOTS_TAKE.
        e->setModified(false);
        e->setFocus();
    }
}

bool CEditNotifier::Modified() const
{
    return edit() && edit()->isModified();
}

// The handler runs inside this call and may move the focus; the raised flag makes that FocusOut
// post no second EN_DOTS_TAKE. With keepFlag the flag outlives the call, and if still up it
// swallows the next focus loss.
void CEditNotifier::SendWithFlag(int code, bool keepFlag)
{
    m_bNotifying = true;
    AfxSendNotify(this, code);
    if (!keepFlag)
        m_bNotifying = false;
}

CWnd* CEditNotifier::NearestDialog() const
{
    for (QWidget* w = m_hWnd; w; w = w->parentWidget()) {
        CWnd* wnd = CWnd::FromHandlePermanent(w);
        if (!wnd)
            continue;
        if (dynamic_cast<CPropertySheet*>(wnd))
            return wnd;
        // A property page is a dialog too but is passed over, so that OK and Cancel reach the
        // sheet around it.
        if (dynamic_cast<CDialog*>(wnd) && !dynamic_cast<CPropertyPage*>(wnd))
            return wnd;
    }
    return GetParent();
}

bool CEditNotifier::OnKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool modified = Modified();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // With edited text Tab does not move the focus itself; that is left to the owner's
        // handler.
        if (modified) {
            SendWithFlag(EN_DOTS_TAKE);
        } else {
            AfxFocusNextTabStop(m_hWnd, key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modified) {
            SendWithFlag(EN_DOTS_TAKE);
        } else if (CWnd* dlg = NearestDialog()) {
            QWidget* ok = dlg->GetDlgItemWidget(IDOK);
            dlg->PostMessage(WM_COMMAND, WPARAM(IDOK), reinterpret_cast<LPARAM>(ok));
        }
        return true;
    case Qt::Key_Escape:
        // The flag is dropped first, so that the focus loss of a closing dialog does not ask the
        // owner to take the abandoned text.
        if (QLineEdit* e = edit())
            e->setModified(false);
        if (CWnd* dlg = NearestDialog())
            dlg->PostMessage(WM_COMMAND, WPARAM(IDCANCEL), reinterpret_cast<LPARAM>(dlg->GetDlgItemWidget(IDCANCEL)));
        return true;
    case Qt::Key_F3:
        if (modified) {
            SendWithFlag(EN_DOTS_TAKE, true);
            return true;
        }
        return false;
    default: return false;
    }
}

bool CEditNotifier::PreQtEvent(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        return OnKey(e->key(), e->modifiers());
    }
    // A popup, such as the context menu, does not count as leaving the field.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (m_bNotifying)
            m_bNotifying = false;
        else if (Modified())
            AfxPostNotify(this, EN_DOTS_TAKE);
    }
    return false;
}

// --- the dots field ---------------------------------------------------------------------------

void CEditWithDots::OnAttached()
{
    m_dots = edit()->addAction(dotsIcon(), QLineEdit::TrailingPosition);
    m_dots->setVisible(IsDotShown());
    // The connection ends with the edit, its context object; the lambda uses this object, which
    // must therefore live as long as the widget.
    QObject::connect(m_dots, &QAction::triggered, edit(), [this] { OnDotsButton(); });
}

void CEditWithDots::EnableDot()
{
    if (IsDotShown())
        return;
    m_nFlags &= ~kDotsHidden;
    if (m_dots)
        m_dots->setVisible(true);
}

void CEditWithDots::DisableDot()
{
    if (!IsDotShown())
        return;
    m_nExtra = 0;
    m_nFlags |= kDotsHidden;
    if (m_dots)
        m_dots->setVisible(false);
}

void CEditWithDots::SetColors(const QColor& back, const QColor& text)
{
    m_crBack = back;
    m_crText = text;
    if (QLineEdit* e = edit()) {
        QPalette pal = e->palette();
        if (back.isValid())
            pal.setColor(QPalette::Base, back);
        if (text.isValid())
            pal.setColor(QPalette::Text, text);
        e->setPalette(pal);
    }
}

// Edited text is sent at once under the flag, so focus lost to an opening selection adds no
// EN_DOTS_TAKE. Unedited text would cause none, so its notification can wait in the queue.
void CEditWithDots::SendOrPost(int code)
{
    if (Modified())
        SendWithFlag(code);
    else
        AfxPostNotify(this, code);
}

void CEditWithDots::OnDotsButton()
{
    if (!IsDotShown() || !edit())
        return;
    if (edit()->isReadOnly() && !(m_nFlags & kDotsWhenReadOnly))
        return;
    edit()->setFocus();
    SendOrPost(EN_DOTS_BUTTON);
}

bool CEditWithDots::OnKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!IsDotShown())
        return false;
    if (key == Qt::Key_F4 || (key == Qt::Key_Down && (modifiers & Qt::AltModifier))) {
        SendOrPost(EN_DOTS_BUTTON);
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // The user cannot delete read-only text, so these keys ask the owner to clear the value
        // instead.
        if (edit()->isReadOnly()) {
            AfxPostNotify(this, EN_DOTS_CLEAR);
            return true;
        }
        return false;
    }
    return CEditNotifier::OnKey(key, modifiers);
}

// Hiding the button turns off all the notifying: keys and focus loss then act as in a plain edit.
bool CEditWithDots::PreQtEvent(QEvent* event)
{
    if (!IsDotShown())
        return false;
    return CEditNotifier::PreQtEvent(event);
}

void CEditWithDotsImage::OnAttached()
{
    m_image = edit()->addAction(imageIcon(m_nImage), QLineEdit::LeadingPosition);
    // A click on the image selects the whole text.
    QObject::connect(m_image, &QAction::triggered, edit(), [this] { edit()->selectAll(); });
    CEditWithDots::OnAttached();
}

void CEditWithDotsImage::SetImage(int image)
{
    m_nImage = image;
    if (m_image)
        m_image->setIcon(imageIcon(image));
}
