#pragma once
// The program's tests: one QApplication, a profile in a temporary folder, the demo book made
// once, and a fixture that starts the application object with a command line, answers its
// message boxes from a script and records their texts.

#include "base/script/scripterror.h"
#include "program/shell/mainapp.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

// The demo book's data link and the folder for a test's own files.
QString DemoUdl();
QString TestFolder();
// A copy of the demo book with users of its own: "boss", its administrator (password
// "boss-pass"), "clerk", a plain user ("clerk-pass"), and "barred" ("barred-pass"), of a group
// whose logon is forbidden. Its link names no user, as links usually do. Empty when it could not
// be made (the failure is added to the test with the messages shown).
QString SecuredDemoBook(const QStringList& messages);

// Script errors as message boxes: the error dialog is modal and nobody would close it.
class ShellErrorReporter final : public CScriptErrorReporter {
public:
    int ShowScriptError(const ScriptErrorReport& report) override;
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
