#pragma once
// The grid's window: a scroll area whose viewport is the client area. It turns Qt's paint, key,
// mouse, wheel and scroll-bar events into the grid's painting and window messages.

#include <QAbstractScrollArea>

class CGridControl;

class CGridView : public QAbstractScrollArea {
public:
    CGridView(CGridControl* grid, QWidget* parent);

    // Moves focus to the next (or previous) control of the window, past the grid's editor.
    void FocusNextControl(bool previous);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int, int) override {}

private:
    void OnScrollAction(bool vertical, int action);
    CGridControl* m_grid;
};
