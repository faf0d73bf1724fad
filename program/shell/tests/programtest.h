#pragma once
// The common fixture of the program's tests: the application started on a book (the demo book
// unless the test names another), after the areas the test program links have registered their
// objects in the test's tables, with a script probe that knows the work area as "Workarea".

#include "program/shell/tests/scriptprobe.h"
#include "program/shell/tests/shellfixture.h"

#include <memory>
#include <string>

class ProgramTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers what the test needs of the areas above the shell (none by default).
    virtual void RegisterAreas() {}
    // The data link of the book the application starts on.
    virtual QString BookUdl() { return DemoUdl(); }

    // The probe, made at its first use; it ends before the application does.
    ScriptProbe& probe();
    std::string eval(const QString& expression) { return probe().Eval(expression); }
    std::string run(const QString& statements) { return probe().Run(statements); }

    std::unique_ptr<ScriptProbe> m_probe;
};
