/*
 * Runs dialogs and message boxes while the windows registered in the enable map are disabled.
 * CModalBracket disables them for the length of a modal run, and the map counts the nesting so
 * that only the outermost bracket enables them again. A message box goes from AfxMessageBox
 * through AfxMessageBoxTitled, which opens the bracket and applies the application's style, to the
 * installed hook or, with none set, to AfxShowMessageBox. The map and the hook are both reached
 * through zemState.
 */
#include "platform/ui/modal.h"

#include "platform/core/context.h"
#include "platform/ui/docview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/userwait.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

void CEnableMap::Add(HWND hWnd)
{
    // An existing entry is left alone by emplace, so adding a window twice does not reset its
    // count while a bracket is open.
    if (hWnd)
        m_counts.emplace(hWnd, WORD(0));
}

void CEnableMap::Remove(HWND hWnd)
{
    m_counts.erase(hWnd);
}

WORD CEnableMap::Count(HWND hWnd) const
{
    auto it = m_counts.find(hWnd);
    return it == m_counts.end() ? WORD(0) : it->second;
}

void CEnableMap::EnableAll(int bEnable)
{
    for (auto& [hWnd, count] : m_counts) {
        // Two nested brackets take a count through 0, 1, 2, 1, 0: the window is disabled at the
        // first 1 and enabled at the last 0. A window added inside a bracket still has 0 when that
        // bracket closes, and the count > 0 test keeps the unsigned value from wrapping.
        if (!bEnable) {
            if (++count == 1 && IsWindow(hWnd))
                hWnd->setEnabled(false);
        } else if (count > 0) {
            if (--count == 0 && IsWindow(hWnd))
                hWnd->setEnabled(true);
        }
    }
}

CEnableMap& AfxGetEnableMap()
{
    return zemState<CEnableMap>();
}

namespace {

struct MessageBoxHookSlot {
    MessageBoxHook hook;
};

MessageBoxHook& messageBoxHook()
{
    return zemState<MessageBoxHookSlot>().hook;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonSpec> buttonsFor(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

// Our own captions for the buttons, from the language library when it has them.
QString buttonText(int result)
{
    // Indexed by the result code, IDOK (1) to IDNO (7), so the order must follow those values;
    // slot 0 is a filler.
    static const UINT ids[] = {0,           IDS_BTN_OK, IDS_BTN_CANCEL, IDS_BTN_ABORT, IDS_BTN_RETRY, IDS_BTN_IGNORE,
                               IDS_BTN_YES, IDS_BTN_NO};
    if (result > 0 && result < 8) {
        QString s = AfxLoadString(ids[result]);
        if (!s.isEmpty())
            return s;
    }
    return {};
}

} // namespace

int AfxExecModal(QDialog& dialog)
{
    if (!AfxMayRunModal(dialog))
        return QDialog::Rejected;
    CModalBracket bracket;
    // The dialog may itself be in the map, and the bracket has then just disabled it.
    dialog.setEnabled(true);
    return dialog.exec();
}

MessageBoxHook AfxSetMessageBoxHook(MessageBoxHook hook)
{
    MessageBoxHook old = std::move(messageBoxHook());
    messageBoxHook() = std::move(hook);
    return old;
}

CModalBracket::CModalBracket()
{
    // Taken before EnableAll, because Qt takes the focus away from a widget that gets disabled.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_focus = QApplication::focusWidget();
    AfxGetEnableMap().EnableAll(0);
}

CModalBracket::~CModalBracket()
{
    // Enabling comes first, since the widget has to pass isEnabled below to get the focus back.
    // While another modal widget is active, the focus is left alone.
    AfxGetEnableMap().EnableAll(1);
    QWidget* focus = m_focus.data();
    if (!focus || !focus->isVisible() || !focus->isEnabled() || QApplication::activeModalWidget())
        return;
    if (QWidget* now = QApplication::focusWidget(); now && now != focus && now->window() != focus->window())
        return; // another window took the keys meanwhile
    focus->activateWindow();
    focus->setFocus(Qt::ActiveWindowFocusReason);
}

int AfxMessageBox(const QString& text, UINT nType, UINT nIDHelp)
{
    return AfxMessageBoxTitled(text, QString(), nType, nIDHelp);
}

int AfxMessageBoxTitled(const QString& text, const QString& title, UINT nType, UINT nIDHelp)
{
    CModalBracket bracket;
    // The style is settled before the choice below, so a hook gets the same nType as the built-in
    // box.
    if (const CWinApp* app = AfxGetApp())
        nType = app->MessageBoxStyle(nType);
    if (messageBoxHook())
        return messageBoxHook()(text, nType, nIDHelp);
    return AfxShowMessageBox(text, nType, nIDHelp, title);
}

int AfxShowMessageBox(const QString& text, UINT nType, UINT nIDHelp, const QString& title)
{
    CWinApp* app = AfxGetApp();
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(!title.isEmpty() ? title : app ? app->m_pszAppName : QCoreApplication::applicationName());
    box.setText(text);
    switch (nType & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    std::vector<ButtonSpec> specs = buttonsFor(nType);
    std::vector<QPushButton*> buttons;
    for (const ButtonSpec& s : specs) {
        QPushButton* b = box.addButton(s.button);
        QString caption = buttonText(s.result);
        if (!caption.isEmpty())
            b->setText(caption);
        buttons.push_back(b);
    }
    // The shift turns the default-button bits into an index: MB_YESNO with MB_DEFBUTTON2 (0x100)
    // gives 1, the No button.
    size_t def = (nType & MB_DEFMASK) >> 8;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def]);
    if (nIDHelp != 0 && app) {
        auto* f1 = new QShortcut(QKeySequence::HelpContents, &box);
        QObject::connect(f1, &QShortcut::activated, [app, nIDHelp] { app->WinHelp(nIDHelp, HELP_CONTEXT); });
    }
    box.exec();
    // Both vectors were filled in the same order, so one index serves the button and its result.
    for (size_t k = 0; k < buttons.size(); ++k)
        if (box.clickedButton() == buttons[k])
            return specs[k].result;
    // Closed without a button: the platform answers Cancel when there is one, else the only button.
    for (const ButtonSpec& s : specs)
        if (s.result == IDCANCEL)
            return IDCANCEL;
    return specs.front().result;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    // UINT(-1) stands for no help id given, and the prompt's own id then becomes the help context.
    return AfxMessageBox(AfxLoadString(nIDPrompt), nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}

CWaitCursor::CWaitCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_active = true;
    }
}

CWaitCursor::~CWaitCursor()
{
    Restore();
}

void CWaitCursor::Restore()
{
    // The flag lets the override cursor be popped once only, so after an early call the destructor
    // does not pop a cursor set by someone else.
    if (m_active) {
        QApplication::restoreOverrideCursor();
        m_active = false;
    }
}
