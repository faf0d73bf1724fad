#pragma once
// A dialog that waits for the user (a prompt, the printer dialog, any modal dialog) asks here
// first. Where nobody can answer, as in a program serving automation with no window shown, the
// hook keeps `what` for the caller as its error and answers false: the dialog is not shown and the
// caller goes on as if it had been cancelled. Without a hook every dialog may be shown.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

using UserWaitHook = std::function<bool(const QString& what)>;
// Installs the hook; returns the one before it.
UserWaitHook AfxSetUserWaitHook(UserWaitHook hook);
bool AfxMayWaitForUser(const QString& what);
// The same question for a modal dialog about to run: `what` is its title (or a general text for
// a dialog without one).
bool AfxMayRunModal(const QWidget& dialog);
// A popup menu runs a loop of its own that waits for the user as a dialog does: it asks first and,
// refused, is not shown (nothing is chosen).
QAction* AfxExecPopupMenu(QMenu& menu, const QPoint& at);

// While it lives, a modal dialog that Qt runs itself (QDialog::exec of a dialog made in place, a
// file or colour dialog) asks too when it is shown: refused, it is closed as cancelled before its
// loop waits for anyone. The program's own modal runs ask before they show anything.
class CModalGuard final : public QObject {
public:
    CModalGuard();
    ~CModalGuard() override;
    CModalGuard(const CModalGuard&) = delete;
    CModalGuard& operator=(const CModalGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
