#pragma once
// CCustomCtrl: a control that paints itself and takes mouse and keys, as a CWnd over a plain
// widget of its own. Controls also use the helpers below to report to their parent.

#include "platform/ui/wnd.h"

#include <QWidget>

class QPainter;

class CCustomCtrl : public CWnd {
public:
    CCustomCtrl() = default;
    ~CCustomCtrl() override;

    // Makes the control's widget as a child of the parent at the rectangle, with the id.
    BOOL Create(QWidget* parent, const QRect& rect, int id);
    // Takes the place, id, and tab order of a dialog's control (the template's static).
    BOOL SubclassDlgItem(int id, CWnd* dialog);

    // Hooks of the widget.
    virtual void OnPaint(QPainter& dc) {}
    virtual void OnLButtonDown(QPoint point) {}
    virtual void OnRButtonDown(QPoint point) {}
    virtual void OnLButtonUp(QPoint point) {}
    virtual void OnLButtonDblClk(QPoint point) { OnLButtonDown(point); }
    virtual void OnMouseMove(QPoint point, Qt::MouseButtons buttons) {}
    // True when the key was taken.
    virtual bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) { return false; }
    virtual void OnFocusChange(bool gained) {}
    virtual void OnHide() {}
    // The tool tip for a point, empty for none.
    virtual QString ToolTipAt(QPoint point) { return {}; }
    virtual QSize SizeHint() const { return {100, 60}; }
};

// Attaches a new widget to the window object: the place (none for an empty rectangle), the id,
// and the registration with the message protocol.
void AfxAttachNew(CWnd& wnd, QWidget* widget, const QRect& rect, int id);
// Puts `replacement` where a dialog's control was (place, visibility, state and tab order) and
// retires that control.
void AfxReplaceDlgItem(QWidget* old, QWidget* replacement);

// WM_COMMAND with the control's id and the code to the control's parent, at once or posted.
LRESULT AfxSendNotify(CWnd* control, int code);
void AfxPostNotify(CWnd* control, int code);
