#pragma once
// The program's tests: one QApplication, a profile in a temporary folder, the demo book made
// once, and a fixture that starts the application object with a command line, answers its
// message boxes from a script and records their texts.

#include "base/script/scripterror.h"
#include "platform/core/context.h"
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
// The folder `name` under TestFolder(), emptied: what a test makes there starts afresh in each
// run of it (a repeated run finds none of the files of the one before).
QString FreshTestFolder(const QString& name);
// A copy of the demo book, with its documents, and users of its own: "boss", its administrator
// (password "boss-pass"), "clerk", a plain user ("clerk-pass"), and "barred" ("barred-pass"), of
// a group whose logon is forbidden. Its link names no user, as links usually do. Empty when it could not
// be made (the failure is added to the test with the messages shown).
QString SecuredDemoBook(const QStringList& messages);
// Runs `prepare` on the secured book opened as its administrator (to give the clerk her access
// lists, say), with no application running, and closes it. False when it did not open or
// `prepare` failed.
bool AsSecuredBookAdministrator(const QString& udl, const std::function<bool()>& prepare);
// The secured book where the clerk may do everything but delete documents of the bank's folder
// or take them out of it, or view the notes' folder, with two documents of the bank's folder
// dated today, one of them in the recycle bin, and one of the notes'. Its link is empty when it
// could not be made.
struct BankRefusedBook {
    QString udl;
    long bank = 2; // the demo's folders: the cash desk, the bank, purchases, sales, notes
    long inBank = 0, trashed = 0;
    long hidden = 5, inHidden = 0; // a folder she may not even view, and a document of it
    long account = 0; // the debit account of the three documents
};
BankRefusedBook SecuredBookWithoutBankRights(const QStringList& messages);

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
    // The test's own context, first so that it ends last: what a test sets there (design mode,
    // the scripts' locale) goes with it.
    ScopedContext m_context;

    void SetUp() override;
    void TearDown() override;

    // Starts the application with the arguments and delivers what it posted.
    bool Start(const QStringList& args);
    // Starts the application on the secured book logged on as `user` (whose password is the
    // user's name and "-pass").
    bool StartAs(const QString& udl, const QString& user);
    // Closes the open database (answering its question with OK) and exits.
    void Stop();
    static void Pump();

    std::unique_ptr<CMainApp> m_app;
    QStringList m_messages; // texts of the message boxes shown, in order
    std::deque<int> m_answers; // buttons to press, in order; IDOK when none is left
    ShellErrorReporter m_errors;
};
