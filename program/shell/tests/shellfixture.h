#pragma once
// The program's tests: one QApplication, a profile in a temporary folder, the demo book made
// once, and a fixture that starts the application object with a command line, answers its
// message boxes from a script and records their texts.

#include "base/script/scripterror.h"
#include "program/shell/mainapp.h"

#include <QAction>
#include <QList>

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

// The demo book's data link and the folder for a test's own files.
QString DemoUdl();
QString TestFolder();
// A copy of the demo book, with its documents, and users of its own: "boss", its administrator
// (password "boss-pass"), "clerk", a plain user ("clerk-pass"), and "barred" ("barred-pass"), of
// a group whose logon is forbidden. Its link names no user, as links usually do. Empty when it could not
// be made (the failure is added to the test with the messages shown).
QString SecuredDemoBook(const QStringList& messages);

// Answers the next file dialog: picks `path` (after `before` has seen the dialog), or cancels
// it for an empty one. The dialog opens inside a command, so the answer waits for it on the event
// loop. True in the result once the dialog was answered.
std::shared_ptr<bool> answerFileDialog(const QString& path, std::function<void(class QFileDialog*)> before = {});

// The item of the command among the actions and their sub-menus, and the main window's menu-bar
// item of the command; null when there is none.
QAction* FindMenuAction(const QList<QAction*>& actions, UINT id);
QAction* MainMenuAction(UINT id);

// Script errors as message boxes: the error dialog is modal and nobody would close it.
class ShellErrorReporter final : public CScriptErrorReporter {
public:
    int ShowScriptError(const ScriptErrorReport& report) override;
};

// Watches for modal windows while it lives: each new one is handed to `look` and then rejected
// (a look may close it its own way first). The titles of the windows seen, in order.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget*)> look = {});
    ~ModalWatch();
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;
    QStringList m_titles;

private:
    class QTimer* m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_last;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the application with the arguments and delivers what it posted.
    bool Start(const QStringList& args);
    // Closes the open database (answering its question with OK) and exits.
    void Stop();
    static void Pump();

    std::unique_ptr<CMainApp> m_app;
    QStringList m_messages;          // texts of the message boxes shown, in order
    std::deque<int> m_answers;       // buttons to press, in order; IDOK when none is left
    ShellErrorReporter m_errors;
};
