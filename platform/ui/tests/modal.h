#pragma once
// Tests of modal dialogs: what a test does while the dialog's own loop runs.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

// Runs `fn` once the next modal loop has started, then makes sure that the dialog up at that
// moment ends, whatever `fn` did. A failed ASSERT returns only from `fn`, and a dialog left open
// would hold the test until CTest's timeout: such a dialog is cancelled, and the test fails.
// The check waits one turn of the loop, so that a close that `fn` posted comes first.
inline void whileModal(std::function<void()> fn)
{
    QTimer::singleShot(0, [fn = std::move(fn)] {
        const QPointer<QWidget> modal = QApplication::activeModalWidget();
        fn();
        QTimer::singleShot(0, [modal] {
            if (!modal || !modal->isVisible())
                return;
            ADD_FAILURE() << "a modal dialog was left open; the test closed it";
            auto* dialog = qobject_cast<QDialog*>(modal.data());
            if (!dialog) {
                modal->close();
                return;
            }
            dialog->reject();
            if (dialog->isVisible()) // a dialog that refuses Cancel still ends
                dialog->QDialog::done(QDialog::Rejected);
        });
    });
}
