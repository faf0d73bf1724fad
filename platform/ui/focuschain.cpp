#include "platform/ui/focuschain.h"

#include <QWidget>

void AfxFocusNextTabStop(QWidget* from, bool previous)
{
    if (!from)
        return;
    QWidget* w = from;
    // The chain is a ring; the guard only ends a walk in a chain that something broke.
    for (int guard = 0; guard < 10000; ++guard) {
        w = previous ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == from)
            return;
        if (from->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(from->window()) && w->isEnabled()) {
            w->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}
