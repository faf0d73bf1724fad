#pragma once
// Test helpers for the parameter and fact lists and their dialogs: work on the next modal dialog
// through its object, and select a list row by its name.

#include "platform/ui/tests/modal.h"
#include "program/items/valuelist.h"

#include <QApplication>
#include <QTreeWidget>

// Runs `fn` on the dialog object of the next modal loop (the test then leaves it to end).
template <class D>
void onDialog(std::function<void(D&)> fn)
{
    whileModal([fn] {
        auto* dlg = dynamic_cast<D*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
        ASSERT_NE(dlg, nullptr);
        fn(*dlg);
    });
}

// Selects the row whose first column is the name; false when there is none.
inline bool selectRow(CValueListCtrl& list, const QString& name)
{
    QTreeWidget* l = list.list();
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        if (l->topLevelItem(i)->text(0) == name) {
            l->setCurrentItem(l->topLevelItem(i));
            l->topLevelItem(i)->setSelected(true);
            return true;
        }
    return false;
}
