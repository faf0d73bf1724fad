/*
 * Hands the fixture's registration step to RegisterProgramAreas, with no test-specific list.
 */
#include "program/tests/programfixture.h"

#include "program/areas.h"

void WholeProgramTest::RegisterAreas()
{
    RegisterProgramAreas();
}
