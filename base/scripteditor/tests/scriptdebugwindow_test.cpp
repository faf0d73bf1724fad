/*
 * Runs real scripts in an engine with the debugger window attached and plays the user from the
 * stopped signal. A handler is called while parseScriptText is still running, notes what the
 * window shows and gives a command that lets the script go on or end. The expectations after the
 * call then check what was noted. The cookie given to SetSource, setBreakpoint and parseScriptText
 * must be the same, since it ties the text, its breakpoints and the run together.
 */
#include "base/script/scripterror.h"
#include "base/script/tests/recordingreporter.h"
#include "base/scripteditor/scriptdebugwindow.h"
#include "base/scripteditor/vbeditview.h"
#include "base/ui/tests/uitest.h"
#include "platform/script/engine.h"
#include "platform/ui/userwait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

namespace scriptdebugwindow_test {

// Answers message and input boxes itself, so no script can wait for a user, and collects the
// errors that reach the host.
class QuietHost : public vbs::ScriptHost {
public:
    std::vector<vbs::ScriptError> errors;
    void onScriptError(const vbs::ScriptError& e) override { errors.push_back(e); }
    int msgBox(const QString&, int, const QString&) override { return 1; }
    QString inputBox(const QString&, const QString&, const QString& d, bool*) override { return d; }
};

QStringList Rows(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        // A row with neither value nor type is a group heading and gives its name alone. An empty
        // variable still has a type, so it appears as Twice=|Empty.
        out << (item->text(1).isEmpty() && item->text(2).isEmpty()
                    ? item->text(0)
                    : item->text(0) + u'=' + item->text(1) + u'|' + item->text(2));
    }
    return out;
}

TEST(ScriptDebugWindowTest, BreakpointFromTheViewStepsAndShowsVariables)
{
    ASSERT_TRUE(LoadUiLibraries("rus")); // the window's texts
    const QString script = QStringLiteral("Function Twice(n)\n  Twice = n * 2\nEnd Function\n"
                                          "Dim total\ntotal = 20\ntotal = Twice(total + 1)\n");
    vbs::Engine engine;
    QuietHost host;
    engine.setHost(&host);
    CScriptDebugWindow window(engine);
    window.SetSource(5, script);
    window.breakOnError = true;
    // The breakpoint is set in the view, as the user sets it.
    window.View()->SetText(script);
    window.setBreakpoint(5, 6, true);

    QStringList seen;
    int stop = 0;
    QObject::connect(&window, &CScriptDebugWindow::stopped, [&] {
        seen << QString::number(window.View()->CurrentLine()) + u' ' + window.CallStackList()->item(0)->text();
        if (stop == 0) {
            seen << Rows(window.VariablesTree()).join(u',');
            window.StepIntoCommand();
        } else if (stop == 1) {
            seen << Rows(window.VariablesTree()).join(u',');
            window.ExpressionEdit()->setText(QStringLiteral("n * 10"));
            window.EvaluateExpression();
            seen << window.ResultLabel()->text();
            window.ShowFrame(1);
            seen << Rows(window.VariablesTree()).join(u',');
            window.resize(760, 420);
            EXPECT_TRUE(window.grab().save(QDir::temp().filePath(QStringLiteral("scriptdebugger.png"))));
            window.StepOutCommand();
        } else {
            window.Continue();
        }
        ++stop;
    });
    ASSERT_TRUE(engine.parseScriptText(script, 5, 1));
    EXPECT_EQ(seen, (QStringList{"6 <global>, строка 6", "Локальные,Глобальные,total=20|Integer", "2 Twice, строка 2",
                                 "Локальные,n=21|Integer,Twice=|Empty,Глобальные,total=20|Integer", "210 (Integer)",
                                 "Локальные,Глобальные,total=20|Integer"}));
    EXPECT_TRUE(host.errors.empty());
}

TEST(ScriptDebugWindowTest, ErrorDialogsDebugButtonStopsAtTheErrorAndStopEndsTheScript)
{
    ASSERT_TRUE(LoadUiLibraries("rus")); // the window's texts
    // The error dialog comes first, where the error is raised; its Debug button stops here.
    RecordingReporter reporter{CScriptErrorReporter::Debug};
    // Replaces the reporter for the whole process, so the error reaches the recording one and no
    // real dialog opens.
    SetScriptErrorReporter(&reporter);
    vbs::Engine engine;
    QuietHost host;
    engine.setHost(&host);
    CScriptDebugWindow window(engine);
    const QString script = QStringLiteral("Dim a\na = 1\na = a / 0\na = 3\n");
    window.SetSource(9, script);
    window.SetSourceName(9, QStringLiteral("деление.zvb"));
    window.breakOnError = true;
    QString status;
    int line = 0;
    // The status and line are copied during the stop, because they describe it only while the
    // script is held there.
    QObject::connect(&window, &CScriptDebugWindow::stopped, [&] {
        status = window.StatusLabel()->text();
        line = window.View()->CurrentLine();
        window.StopCommand();
    });
    EXPECT_FALSE(engine.parseScriptText(script, 9, 1));
    EXPECT_EQ(line, 3);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Ошибка 11"))) << status.toStdString();
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].number, 11);
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].line, 3);
    EXPECT_EQ(reporter.reports[0].sourceFile, QStringLiteral("деление.zvb"));
    EXPECT_TRUE(reporter.reports[0].debugEnabled);
    // The site is told the user's choice instead of asking again.
    EXPECT_EQ(window.TakeErrorAnswer(), int(CScriptErrorReporter::Stop));
    // The answer is handed out once: the first call returns Stop and clears it, so the second
    // finds 0.
    EXPECT_EQ(window.TakeErrorAnswer(), 0);
    // The reporter is a local of this test and must be taken out before it goes.
    SetScriptErrorReporter(nullptr);
}

// Where nobody can answer (a program serving automation with no window shown), a breakpoint does
// not wait in the debugger's loop: the stop is refused, kept for the caller, and the script ends.
TEST(ScriptDebugWindowTest, ABreakpointNobodyCanAnswerEndsTheScript)
{
    ASSERT_TRUE(LoadUiLibraries("rus"));
    QStringList kept;
    // Returning false refuses the wait; the text passed in is kept so the refusals can be counted.
    UserWaitHook previous = AfxSetUserWaitHook([&](const QString& what) {
        kept << what;
        return false;
    });
    const QString script = QStringLiteral("Dim total\ntotal = 1\ntotal = 2\n");
    vbs::Engine engine;
    QuietHost host;
    engine.setHost(&host);
    CScriptDebugWindow window(engine);
    window.SetSource(5, script);
    window.setBreakpoint(5, 2, true);
    int stops = 0;
    // Should the window stop after all, the handler counts it and ends the script, so the test
    // fails instead of hanging.
    QObject::connect(&window, &CScriptDebugWindow::stopped, [&] {
        ++stops;
        window.StopCommand();
    });
    engine.parseScriptText(script, 5, 1);
    // The hook refers to the local list, so the earlier one goes back before the test ends.
    AfxSetUserWaitHook(std::move(previous));
    // The one breakpoint leads to one refusal: no stopped signal comes and the window stays
    // hidden.
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(kept.size(), 1);
}

} // namespace scriptdebugwindow_test
