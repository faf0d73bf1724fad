#pragma once
// The application on the demo book (ShellTest) with every program area registered in the test's
// context, as the program registers them at start-up.

#include "program/shell/tests/shellfixture.h"

class ProgramTest : public ShellTest {
protected:
    void SetUp() override;
};
