#pragma once
// The application on the demo book (ProgramTest) with every program area registered in the
// test's context, as the program registers them at start-up.

#include "program/shell/tests/programtest.h"

class WholeProgramTest : public ProgramTest {
protected:
    void RegisterAreas() override;
};
