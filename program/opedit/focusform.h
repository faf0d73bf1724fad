#pragma once
// A figure shows its plain editor form while its field has the focus: the filter calls back when
// one of the fields it watches gains the focus.

#include <QEvent>
#include <QObject>

#include <functional>

class CFocusInFilter : public QObject {
public:
    explicit CFocusInFilter(std::function<void(QObject*)> onFocus, QObject* parent)
        : QObject(parent), m_onFocus(std::move(onFocus))
    {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_onFocus(watched);
        return false;
    }

private:
    std::function<void(QObject*)> m_onFocus;
};
