#pragma once
// The widget of a sheet view (the view's own, not for other users): a scroll area whose viewport
// shows the page and hands the mouse, the keys, the wheel and the bars' actions to the view.

#include "sheets/sheetview.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

// The widget of the view: a scroll area whose viewport shows the page. It hands the mouse, the
// keys, the wheel and the scroll bars' actions to the view.
class SheetWidget : public QAbstractScrollArea {
public:
    SheetWidget(CSheetView* view, QWidget* parent) : QAbstractScrollArea(parent), m_view(view)
    {
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(false);
        viewport()->setMouseTracking(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
                [this](int action) { barAction(true, action); });
        connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
                [this](int action) { barAction(false, action); });
    }
    bool m_showSplit = false;
    int m_splitOrientation = 0;
    QPoint m_splitPoint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(viewport());
        const double scale = m_view->Scale();
        dc.save();
        dc.scale(scale, scale);
        const QRect clip(0, 0, int(viewport()->width() / scale) + 2, int(viewport()->height() / scale) + 2);
        m_view->PaintPage(dc, clip);
        dc.restore();
        if (m_showSplit) {
            // The split line of a resize drag, one pixel across the window, inverted.
            dc.setCompositionMode(QPainter::RasterOp_NotDestination);
            if (m_splitOrientation == 0)
                dc.fillRect(QRect(m_splitPoint.x(), 0, 1, viewport()->height()), Qt::black);
            else
                dc.fillRect(QRect(0, m_splitPoint.y(), viewport()->width(), 1), Qt::black);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            m_view->OnSetCursor(p);
            m_view->OnLButtonDown(p);
        } else if (event->button() == Qt::RightButton && m_view->IsTracking()) {
            // A right button ends any drag as the left one's release does.
            m_view->OnLButtonUp(p);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint p = event->position().toPoint();
        if (m_view->IsTracking())
            m_view->OnMouseMove(p);
        else
            m_view->OnSetCursor(p);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_view->OnLButtonUp(event->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_view->OnLButtonDblClk(event->position().toPoint());
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        m_view->OnContextMenu(event->globalPos());
        event->accept();
    }
    void wheelEvent(QWheelEvent* event) override
    {
        m_view->OnMouseWheel(event->angleDelta().y());
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_view->IsTracking()) {
            // Keys are swallowed while a drag runs; Esc ends a selection drag.
            if (event->key() == Qt::Key_Escape)
                m_view->CancelTracking();
            return;
        }
        const QString text = event->text();
        if (text.size() == 1 && text.at(0).unicode() >= 32 && text.at(0) != QChar(0x7F)
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (m_view->IsEditingAllowed())
                m_view->BeginEdit(text.at(0));
            return;
        }
        if (event->key() == Qt::Key_F2 && m_view->IsEditingAllowed()) {
            m_view->BeginEdit(QChar());
            return;
        }
        if (!m_view->OnKeyDown(event->key(), event->modifiers()))
            QAbstractScrollArea::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        m_view->UpdateScrollBars();
    }
    bool viewportEvent(QEvent* event) override
    {
        // The bars are the view's: their positions come from the page, not from scrolling.
        if (event->type() == QEvent::Wheel) {
            wheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        }
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            QRect area;
            const QString tip = m_view->ToolTipAt(help->pos(), area);
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, viewport(), area);
            return true;
        }
        return QAbstractScrollArea::viewportEvent(event);
    }
    void scrollContentsBy(int, int) override {}

private:
    void barAction(bool horizontal, int action)
    {
        QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = CSheetView::SB_LINELEFT; break;
        case QAbstractSlider::SliderSingleStepAdd: code = CSheetView::SB_LINERIGHT; break;
        case QAbstractSlider::SliderPageStepSub: code = CSheetView::SB_PAGELEFT; break;
        case QAbstractSlider::SliderPageStepAdd: code = CSheetView::SB_PAGERIGHT; break;
        case QAbstractSlider::SliderMove: code = CSheetView::SB_THUMBTRACK; break;
        default: break;
        }
        if (code < 0)
            return;
        const int position = bar->sliderPosition();
        if (horizontal)
            m_view->OnHScroll(code, position);
        else
            m_view->OnVScroll(code, position);
        // The view has set the bar to the page's position: the slider follows it.
        bar->setSliderPosition(bar->value());
    }
    CSheetView* m_view;
};
