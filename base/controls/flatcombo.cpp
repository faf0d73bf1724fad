#include "base/controls/flatcombo.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace {
// How often a hot box looks whether the mouse or the focus is still with it.
constexpr int kHotCheckMs = 10;
} // namespace

CFlatComboBox::CFlatComboBox(QWidget* parent) : QComboBox(parent), m_frame(palette().color(QPalette::Button)) {}

void CFlatComboBox::paintEvent(QPaintEvent* e)
{
    QComboBox::paintEvent(e);
    QPainter dc(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    dc.setPen(m_bHot ? palette().color(QPalette::Highlight) : m_frame);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(frame);
    dc.setPen(palette().color(QPalette::Light));
    dc.drawRect(frame.adjusted(1, 1, -1, -1));
}

void CFlatComboBox::enterEvent(QEnterEvent* e)
{
    QComboBox::enterEvent(e);
    BecomeHot();
}

void CFlatComboBox::mouseMoveEvent(QMouseEvent* e)
{
    QComboBox::mouseMoveEvent(e);
    if (rect().contains(e->position().toPoint()))
        BecomeHot();
}

void CFlatComboBox::BecomeHot()
{
    if (m_bHot)
        return;
    m_bHot = true;
    m_timer.start(kHotCheckMs, this);
    update();
}

void CFlatComboBox::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_timer.timerId()) {
        QComboBox::timerEvent(e);
        return;
    }
    // The frame stays lit while the box holds the focus (its edit field counts) or the mouse.
    const QWidget* focus = QApplication::focusWidget();
    const bool focused = focus && (focus == this || isAncestorOf(focus));
    if (focused || rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    m_bHot = false;
    m_timer.stop();
    update();
}

CFlatComboBoxEx::CFlatComboBoxEx(QWidget* parent) : CFlatComboBox(parent)
{
    setIconSize(QSize(16, 16));
}
