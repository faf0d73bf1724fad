#pragma once
// The flat combo boxes of tool bars: a one-pixel frame round the box that lights up in the
// highlight colour while the mouse is over it or it holds the focus.

#include <QBasicTimer>
#include <QColor>
#include <QComboBox>

class CFlatComboBox : public QComboBox {
public:
    explicit CFlatComboBox(QWidget* parent = nullptr);

    bool IsHot() const { return m_bHot; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    void BecomeHot();

    bool m_bHot = false;
    QColor m_frame; // the button face when the box was made
    QBasicTimer m_timer;
};

// The flat combo whose entries carry pictures.
class CFlatComboBoxEx : public CFlatComboBox {
public:
    explicit CFlatComboBoxEx(QWidget* parent = nullptr);
};
