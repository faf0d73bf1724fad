/*
 * Brings the application up on a book in a fixed order, base fixture, areas, then start, and gives
 * tests one script probe that is dropped before the base teardown.
 */
#include "program/shell/tests/programtest.h"

#include "program/shell/workarea.h"

void ProgramTest::SetUp()
{
    ShellTest::SetUp();
    RegisterAreas();
    ASSERT_TRUE(Start({BookUdl()})) << qPrintable(m_messages.join(QLatin1Char('\n')));
}

void ProgramTest::TearDown()
{
    m_probe.reset(); // the script's objects, the work area's among them, go first
    ShellTest::TearDown();
}

ScriptProbe& ProgramTest::probe()
{
    if (!m_probe) {
        m_probe = std::make_unique<ScriptProbe>();
        m_probe->Add(QStringLiteral("Workarea"), extGetWorkArea()->GetIDispatch(true));
    }
    return *m_probe;
}
