/*
 * Carries Qt events over to the virtual hooks of CCustomCtrl and lets such a control take the
 * place of one in a dialog. Create makes a private widget that points back at its control and
 * forwards painting, mouse, keys, focus and hiding to it. SubclassDlgItem creates the control
 * beside the old one and then hands over place, state, tab order and label. Controls report back
 * with WM_COMMAND to their parent, sent or posted.
 */
#include "base/controls/customctrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

class CustomWidget : public QWidget {
public:
    CustomWidget(CCustomCtrl* ctrl, QWidget* parent) : QWidget(parent), m_ctrl(ctrl)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, Qt delivers moves only while a button is held, and controls that
        // highlight what is under the cursor would not follow it.
        setMouseTracking(true);
    }
    QSize sizeHint() const override { return m_ctrl ? m_ctrl->SizeHint() : QSize(); }
    CCustomCtrl* m_ctrl;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip && m_ctrl) {
            auto* help = static_cast<QHelpEvent*>(e);
            const QString tip = m_ctrl->ToolTipAt(help->pos());
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            // Handled even when the tip is empty, so QWidget does not go on to process the event.
            return true;
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_ctrl)
            return;
        QPainter dc(this);
        m_ctrl->OnPaint(dc);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (m_ctrl && e->button() == Qt::LeftButton)
            m_ctrl->OnLButtonDown(e->position().toPoint());
        else if (m_ctrl && e->button() == Qt::RightButton)
            m_ctrl->OnRButtonDown(e->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // Qt sends this in place of the second press of a double click. The default hook passes it
        // to OnLButtonDown, so quick repeated clicks all count.
        if (m_ctrl && e->button() == Qt::LeftButton)
            m_ctrl->OnLButtonDblClk(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (m_ctrl && e->button() == Qt::LeftButton)
            m_ctrl->OnLButtonUp(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_ctrl)
            m_ctrl->OnMouseMove(e->position().toPoint(), e->buttons());
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // A key the control does not take goes to QWidget, which lets it travel on to the parent.
        if (!m_ctrl || !m_ctrl->OnKeyDown(e->key(), e->modifiers()))
            QWidget::keyPressEvent(e);
    }
    bool focusNextPrevChild(bool next) override
    {
        // The arrow keys belong to the control; Tab still moves on.
        return QWidget::focusNextPrevChild(next);
    }
    void hideEvent(QHideEvent* e) override
    {
        QWidget::hideEvent(e);
        if (m_ctrl)
            m_ctrl->OnHide();
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QWidget::focusInEvent(e);
        if (m_ctrl)
            m_ctrl->OnFocusChange(true);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        if (m_ctrl)
            m_ctrl->OnFocusChange(false);
    }
};

} // namespace

CCustomCtrl::~CCustomCtrl()
{
    // The widget can outlive its control, for instance when a parent widget owns it. Clearing the
    // back pointer turns its later events into no-ops.
    if (auto* w = dynamic_cast<CustomWidget*>(m_hWnd))
        w->m_ctrl = nullptr;
}

void AfxAttachNew(CWnd& wnd, QWidget* widget, const QRect& rect, int id)
{
    if (!rect.isEmpty())
        widget->setGeometry(rect);
    AfxRegisterWindow(widget);
    wnd.Attach(widget);
    wnd.SetDlgCtrlID(id);
}

void AfxReplaceDlgItem(QWidget* old, QWidget* replacement)
{
    replacement->setGeometry(old->geometry());
    // isVisibleTo asks whether the old control would show once its parent does; isVisible would be
    // false for all controls of a dialog not yet on screen.
    replacement->setVisible(old->isVisibleTo(old->parentWidget()));
    replacement->setEnabled(old->isEnabled());
    QWidget::setTabOrder(old, replacement);
    // A label's mnemonic leads to the control that follows it: the replacement takes focus
    // where the old static did not.
    if (QWidget* parent = old->parentWidget()) {
        QLabel* before = nullptr;
        // Finds the last label that precedes the old control among the children, which is the one
        // whose mnemonic would lead to it.
        for (QObject* child : parent->children()) {
            if (child == old)
                break;
            if (auto* label = qobject_cast<QLabel*>(child))
                before = label;
        }
        for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == old || (label == before && !label->buddy() && label->text().contains(QLatin1Char('&'))))
                label->setBuddy(replacement);
    }
    // The replacement already has the same id, and the old widget lives until the event loop
    // deletes it; dropping its id keeps lookups from finding it.
    if (CWnd* was = CWnd::FromHandle(old))
        was->SetDlgCtrlID(0);
    old->hide();
    old->deleteLater();
}

BOOL CCustomCtrl::Create(QWidget* parent, const QRect& rect, int id)
{
    AfxAttachNew(*this, new CustomWidget(this, parent), rect, id);
    m_hWnd->show();
    return TRUE;
}

BOOL CCustomCtrl::SubclassDlgItem(int id, CWnd* dialog)
{
    QWidget* old = dialog ? dialog->GetDlgItemWidget(id) : nullptr;
    if (!old)
        return FALSE;
    // Created with an empty rectangle, since the geometry is copied from the old control in the
    // next step.
    Create(old->parentWidget(), QRect(), id);
    AfxReplaceDlgItem(old, m_hWnd);
    return TRUE;
}

// The low word carries the id and the high word the code: id 501 with code 1 gives 0x000101F5. The
// call returns after the parent has handled it, or gives 0 when there is no parent.
LRESULT AfxSendNotify(CWnd* control, int code)
{
    CWnd* parent = control ? control->GetParent() : nullptr;
    if (!parent)
        return 0;
    return parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(control->GetDlgCtrlID()), WORD(code)),
                               reinterpret_cast<LPARAM>(control->m_hWnd));
}

// Same message, but queued: the parent handles it after the caller's current event has finished.
void AfxPostNotify(CWnd* control, int code)
{
    if (CWnd* parent = control ? control->GetParent() : nullptr)
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(WORD(control->GetDlgCtrlID()), WORD(code)),
                            reinterpret_cast<LPARAM>(control->m_hWnd));
}
