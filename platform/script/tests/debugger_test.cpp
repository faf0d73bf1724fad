/*
 * Runs short scripts in an Engine with a debugger attached and checks where they stop, what can be
 * read there and how they go on. A script runs inside parseScriptText or evaluate, so breakpoints
 * are set before those calls. At a stop the engine calls onBreak on the same stack; it records the
 * place and hands over to the test's onStop, which picks the next move before returning.
 * Breakpoints match a text by the number passed to parseScriptText, and lines count from the start
 * line given there, here 1. The debugger is declared after its engine and so is destroyed first.
 */
#include "platform/script/debugger.h"
#include "platform/script/engine.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <thread>

using namespace vbs;

namespace {

// Collects errors and answers dialogs without a window, so an empty list at the end means that no
// error reached the host.
class QuietHost : public ScriptHost {
public:
    std::vector<ScriptError> errors;
    void onScriptError(const ScriptError& e) override { errors.push_back(e); }
    int msgBox(const QString&, int, const QString&) override { return 1; }
    QString inputBox(const QString&, const QString&, const QString& d, bool*) override { return d; }
};

// Records every stop as "reason proc:line" and lets the test decide how to go on.
class TestDebugger : public Debugger {
public:
    using Debugger::Debugger;
    QStringList stops;
    std::function<void(TestDebugger&, int stop)> onStop;

protected:
    // The stop is recorded before onStop runs, so the index passed on is that of the newest entry.
    // Without an onStop the script simply continues.
    void onBreak(Reason reason, const ScriptError* error) override
    {
        // Indexed by the numeric value of Reason, so the order of the names must follow that enum.
        static const char* const names[] = {"break", "step", "pause", "error", "stop"};
        // Entry 0 is the innermost procedure. value() returns a default entry if the stack is
        // empty, where indexing would fail.
        const StackEntry top = callStack().value(0);
        stops << QStringLiteral("%1 %2:%3").arg(QLatin1String(names[int(reason)]), top.procedure).arg(top.line);
        if (error)
            stops.last() += QStringLiteral(" #%1").arg(error->number);
        if (onStop)
            onStop(*this, int(stops.size()) - 1);
    }
};

// Writes each variable as name=value|type, separated by spaces. An Empty one has nothing after the
// equals sign, as in "r=|Empty".
QString Vars(const QVector<Debugger::Variable>& vars)
{
    QStringList out;
    for (const auto& v : vars)
        out << v.name + u'=' + v.value + u'|' + v.type;
    return out.join(u' ');
}

const char* const kScript = "Function Twice(n)\n" // 1
                            "  Dim r\n" // 2
                            "  r = n * 2\n" // 3
                            "  Twice = r\n" // 4
                            "End Function\n" // 5
                            "Dim total, s\n" // 6
                            "total = 1: s = \"x\"\n" // 7
                            "total = Twice(total + 4)\n" // 8
                            "total = total + 1\n"; // 9

// Converts into a second variant so that the original value stays intact, and copies the text
// before both are cleared. A failed evaluation returns "<error>".
QString Eval(Engine& e, const QString& expr)
{
    VARIANT v;
    VariantInit(&v);
    if (!e.evaluate(expr, &v))
        return QStringLiteral("<error>");
    VARIANT s;
    VariantInit(&s);
    VariantChangeType(&s, &v, 0, VT_BSTR);
    const QString out = QString::fromUtf16(reinterpret_cast<const char16_t*>(s.bstrVal));
    VariantClear(&s);
    VariantClear(&v);
    return out;
}

} // namespace

TEST(DebuggerTest, StopsAtABreakpointStepsAndReadsVariables)
{
    Engine engine;
    QuietHost host;
    engine.setHost(&host);
    TestDebugger dbg(engine);
    dbg.setBreakpoint(7, 8, true);
    QStringList seen;
    dbg.onStop = [&](TestDebugger& d, int stop) {
        switch (stop) {
        case 0:
            seen << Vars(d.globals());
            d.stepInto();
            break;
        case 1:
            seen << Vars(d.locals());
            EXPECT_EQ(d.callStack().size(), 2);
            EXPECT_EQ(d.callStack().value(1).line, 8);
            d.stepOver();
            break;
        case 2: {
            seen << Vars(d.locals());
            Debugger::Variable v;
            EXPECT_TRUE(d.evaluate(QStringLiteral("r + n"), &v));
            seen << v.value + u'|' + v.type;
            EXPECT_TRUE(d.evaluate(QStringLiteral("s & total"), &v, 1));
            seen << v.value;
            ScriptError err;
            // The error comes back through err and is not reported to the host, whose list is
            // checked to be empty at the end. The stopped script is not disturbed either.
            EXPECT_FALSE(d.evaluate(QStringLiteral("1 / 0"), &v, 0, &err));
            EXPECT_EQ(err.number, 11);
            d.stepOut();
            break;
        }
        default: d.resume();
        }
    };
    ASSERT_TRUE(engine.parseScriptText(QString::fromLatin1(kScript), 7, 1));
    EXPECT_EQ(dbg.stops, (QStringList{"break <global>:8", "step Twice:3", "step Twice:4", "step <global>:9"}));
    EXPECT_EQ(seen, (QStringList{"total=1|Integer s=x|String", "n=5|Integer Twice=|Empty r=|Empty",
                                 "n=5|Integer Twice=|Empty r=10|Integer", "15|Integer", "x1"}));
    EXPECT_EQ(Eval(engine, QStringLiteral("total")), QStringLiteral("11"));
    EXPECT_TRUE(host.errors.empty());
}

TEST(DebuggerTest, BreakpointsHoldForLaterCallsAndGoWhenCleared)
{
    Engine engine;
    QuietHost host;
    engine.setHost(&host);
    {
        // The inner block ends the debugger's life while the engine lives on, which is what
        // detaches it.
        TestDebugger dbg(engine);
        dbg.setBreakpoint(7, 3, true);
        ASSERT_TRUE(engine.parseScriptText(QString::fromLatin1(kScript), 7, 1));
        EXPECT_EQ(engine.evaluate(QStringLiteral("Twice(2)"), nullptr), true);
        EXPECT_EQ(dbg.stops, (QStringList{"break Twice:3", "break Twice:3"}));
        dbg.setBreakpoint(7, 3, false);
        EXPECT_TRUE(engine.evaluate(QStringLiteral("Twice(3)"), nullptr));
        EXPECT_EQ(dbg.stops.size(), 2);
        // Left set on purpose, so that the debugger is destroyed with a breakpoint still in the
        // code.
        dbg.setBreakpoint(7, 4, true);
    }
    // Detached, the code is as compiled again.
    EXPECT_FALSE(engine.disassemble(QStringLiteral("Twice")).contains(QStringLiteral("DebugBreak")));
    EXPECT_EQ(Eval(engine, QStringLiteral("Twice(21)")), QStringLiteral("42"));
}

// The branch that ends an If at the end of a procedure returns at once, yet stepping still
// stops at End Function, from either branch, and the results are those of the code as written.
TEST(DebuggerTest, SteppingFromTheLastBranchStopsAtEndFunction)
{
    Engine engine;
    QuietHost host;
    engine.setHost(&host);
    TestDebugger dbg(engine);
    dbg.setBreakpoint(9, 3, true);
    dbg.setBreakpoint(9, 5, true);
    dbg.onStop = [](TestDebugger& d, int stop) {
        if (stop % 2 == 0)
            d.stepOver();
        else
            d.resume();
    };
    const QString script = QStringLiteral("Function Pick(n)\n" // 1
                                          "  If n < 2 Then\n" // 2
                                          "    Pick = n\n" // 3
                                          "  Else\n" // 4
                                          "    Pick = n * 10\n" // 5
                                          "  End If\n" // 6
                                          "End Function\n" // 7
                                          "x = Pick(1) + Pick(4)\n"); // 8
    ASSERT_TRUE(engine.parseScriptText(script, 9, 1));
    EXPECT_EQ(dbg.stops, (QStringList{"break Pick:3", "step Pick:7", "break Pick:5", "step Pick:7"}));
    // Pick(1) takes the first branch and gives 1, Pick(4) takes the other and gives 40.
    EXPECT_EQ(Eval(engine, QStringLiteral("x")), QStringLiteral("41"));
    EXPECT_TRUE(host.errors.empty());
}

TEST(DebuggerTest, BreaksOnUncaughtErrorsAndStopStatements)
{
    Engine engine;
    QuietHost host;
    engine.setHost(&host);
    TestDebugger dbg(engine);
    dbg.breakOnError = true;
    // Resuming from an error stop does not cancel the error: it still ends the script and reaches
    // the host.
    dbg.onStop = [](TestDebugger& d, int) { d.resume(); };
    const QString script = QStringLiteral("Sub Quiet\n On Error Resume Next\n x = 1 / 0\nEnd Sub\n"
                                          "Quiet\nStop\nDim y\ny = 1 / 0\ny = 2\n");
    EXPECT_FALSE(engine.parseScriptText(script, 3, 1));
    EXPECT_EQ(dbg.stops, (QStringList{"stop <global>:6", "error <global>:8 #11"}));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].number, 11);
}

TEST(DebuggerTest, StopsARunawayScript)
{
    Engine engine;
    QuietHost host;
    engine.setHost(&host);
    TestDebugger dbg(engine);
    dbg.onStop = [](TestDebugger& d, int) {
        EXPECT_FALSE(d.locals().isEmpty() && d.globals().isEmpty());
        d.stopScript();
    };
    // The loop never ends by itself, so the request must come from another thread while
    // parseScriptText blocks this one. The delay gives the script time to get going.
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dbg.requestBreak();
    });
    const bool ok = engine.parseScriptText(QStringLiteral("Dim n\nDo\n n = n + 1\nLoop\n"), 1, 1);
    // The thread uses dbg by reference and must finish before dbg is destroyed.
    breaker.join();
    EXPECT_FALSE(ok);
    ASSERT_EQ(dbg.stops.size(), 1);
    // Where the request catches the loop depends on timing, so both the Do line and the line in
    // its body are accepted.
    EXPECT_TRUE(dbg.stops[0] == u"pause <global>:3" || dbg.stops[0] == u"pause <global>:2") << dbg.stops[0].toStdString();
    ASSERT_EQ(host.errors.size(), 1u);
    // stopScript ends the run as a failure, and the host is told through one error with number 18.
    EXPECT_EQ(host.errors[0].number, 18);
}
