#include "program/tests/programfixture.h"

#include "program/areas.h"

void ProgramTest::SetUp()
{
    ShellTest::SetUp();
    RegisterProgramAreas();
}
