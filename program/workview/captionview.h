#pragma once
// CCaptionView: the narrow bar above the tree and the tabbed view that names, in large bold type,
// what the user is looking at (the selected element, or the kind), with the kind's icon at its
// right end as a button that opens the menu of element kinds. With the tree pane hidden it shows
// the kind and the element ("Контрагенты:ООО Ромашка") and a drop-down mark.

#include "program/workview/updatehint.h"

#include <QWidget>

#include <functional>

class CCaptionView : public QWidget {
public:
    static constexpr int kHeight = 26;
    enum Part { PartNone = 0, PartTitle = 1, PartButton = 2 };

    explicit CCaptionView(QWidget* parent = nullptr);

    // Whether the tree pane is shown (the caption names the kind too when it is not).
    std::function<bool()> treeShown;
    // The view command whose icon the button shows.
    std::function<UINT()> kindCommand;
    // A click on the button, with its bottom-right corner on the screen.
    std::function<void(const QPoint& global)> onButton;

    // Hints 10, 11 and 15.
    void OnUpdate(long hint, const CUpdateHint* data);

    QString Caption() const { return m_caption; }
    QString KindTitle() const { return m_kindTitle; }
    QString ElementName() const { return m_elementName; }
    QRect TitleRect() const { return m_titleRect; }
    QRect ButtonRect() const;
    Part HitTest(const QPoint& point) const;
    // The caption from the texts and the tree pane's state.
    void Recompute();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont captionFont() const;

    QString m_caption;
    QString m_kindTitle;
    QString m_elementName;
    Part m_hover = PartNone;
    Part m_pressed = PartNone;
    QRect m_titleRect;
};
