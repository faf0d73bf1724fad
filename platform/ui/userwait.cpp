/*
 * Puts one question, whether the program may stop here and wait, to a hook kept in the context's
 * state. AfxMayRunModal turns a window about to run into a text, and AfxMayWaitForUser hands that
 * text to the hook. AfxExecPopupMenu asks before its menu runs, while CModalGuard filters the
 * application's events and asks when a modal dialog is shown.
 */
#include "platform/ui/userwait.h"

#include "platform/core/context.h"
#include "platform/ui/resources.h"
#include "platform/ui/wintypes.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMetaObject>
#include <QWidget>

#include <utility>

namespace {

// The text kept for a dialog without a title that nobody could answer.
constexpr UINT IDS_MODAL_UNANSWERED = 47700;

struct UserWaitHookSlot {
    UserWaitHook hook;
};

} // namespace

UserWaitHook AfxSetUserWaitHook(UserWaitHook hook)
{
    return std::exchange(zemState<UserWaitHookSlot>().hook, std::move(hook));
}

bool AfxMayWaitForUser(const QString& what)
{
    const UserWaitHook& hook = zemState<UserWaitHookSlot>().hook;
    return !hook || hook(what);
}

bool AfxMayRunModal(const QWidget& dialog)
{
    if (!zemState<UserWaitHookSlot>().hook)
        return true;
    const QString title = dialog.windowTitle();
    return AfxMayWaitForUser(title.isEmpty() ? AfxLoadString(IDS_MODAL_UNANSWERED) : title);
}

QAction* AfxExecPopupMenu(QMenu& menu, const QPoint& at)
{
    return AfxMayRunModal(menu) ? menu.exec(at) : nullptr;
}

CModalGuard::CModalGuard()
{
    qApp->installEventFilter(this);
}

CModalGuard::~CModalGuard()
{
    qApp->removeEventFilter(this);
}

bool CModalGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow() || (dialog->windowModality() == Qt::NonModal && !dialog->isModal()))
        return false;
    // exec() shows the dialog and only then waits: the rejection is queued so that it ends that wait.
    if (!AfxMayRunModal(*dialog))
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    // The Show event goes on to the dialog even after a refusal: swallowing it would not end
    // exec(), which the queued reject does.
    return false;
}
