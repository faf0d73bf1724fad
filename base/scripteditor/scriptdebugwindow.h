#pragma once
// The debugger's window: the text where the script stopped, the call stack, the variables of
// the chosen frame with values and types, an expression to evaluate, and the commands Continue,
// Step Into, Step Over, Step Out and Stop. While the script is stopped the window runs its own
// event loop; a command ends it and the script goes on.
//
// As the session of a script site it also shows a raised error in the error dialog first (its
// Debug button stops here at the error), takes the breakpoints set in editors for the texts the
// site parses, and keeps a watchdog: a run that goes on longer than the watchdog's time is
// stopped here (requestBreak), where the user may end it or let it go on.

#include "base/script/scriptdebugger.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CVBEditView;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QEventLoop;

class CScriptDebugWindow : public QWidget, public CScriptDebugSession {
    Q_OBJECT
public:
    explicit CScriptDebugWindow(vbs::Engine& engine, QWidget* parent = nullptr);
    ~CScriptDebugWindow() override;

    // The breakpoints set in editors, by the context name a text runs under (the module's path),
    // compared without case; lines from 1. Sessions take them when the text is parsed.
    static void SetEditorBreakpoints(const QString& contextName, const QSet<int>& lines);
    static QSet<int> EditorBreakpoints(const QString& contextName);

    // ---- the session of a script site ----
    void AddSource(quint64 cookie, const QString& name, const QString& text) override;
    void EnterScript() override;
    void LeaveScript() override;
    // How long a run may go on before the watchdog stops it in the debugger; 0 turns it off.
    void SetWatchdogTimeout(int milliseconds) { m_watchdogMs.store(milliseconds); }

    // The text parsed with a cookie, to show where the script stops in it.
    void SetSource(quint64 cookie, const QString& text);
    // The context name of a text, shown in error reports.
    void SetSourceName(quint64 cookie, const QString& name);
    // Breakpoints toggled in the view go to the engine for the shown text.
    CVBEditView* View() const { return m_view; }

    void Continue();
    void StepIntoCommand();
    void StepOverCommand();
    void StepOutCommand();
    void StopCommand();

    // The frame whose variables are shown (0: the innermost).
    void ShowFrame(int frame);
    // Evaluates the expression box in the shown frame and shows the result.
    void EvaluateExpression();

    QListWidget* CallStackList() const { return m_stack; }
    QTreeWidget* VariablesTree() const { return m_variables; }
    QLineEdit* ExpressionEdit() const { return m_expression; }
    QLabel* ResultLabel() const { return m_result; }
    QLabel* StatusLabel() const { return m_status; }

signals:
    // Emitted when the window has stopped and shows the stop (tests and the frame listen).
    void stopped();

protected:
    void onBreak(Reason reason, const vbs::ScriptError* error) override;

private:
    void Go(void (vbs::Debugger::*command)());
    void Watch();
    static qint64 Now();

    CVBEditView* m_view;
    QListWidget* m_stack;
    QTreeWidget* m_variables;
    QLineEdit* m_expression;
    QLabel* m_result;
    QLabel* m_status;
    QEventLoop* m_loop = nullptr;
    QHash<quint64, QString> m_sources;
    QHash<quint64, QString> m_names;
    quint64 m_shownCookie = ~quint64(0);
    int m_frame = 0;
    bool m_stopAsked = false; // Stop was chosen at the present stop

    // The watchdog: the run's depth and the time it began (or last left a stop), read by the
    // watchdog's thread.
    std::atomic<int> m_depth{0};
    std::atomic<bool> m_inBreak{false};
    std::atomic<qint64> m_runSince{0};
    std::atomic<int> m_watchdogMs{10000};
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchEnd = false;
    std::thread m_watchdog;
};

// Makes the debugger window the session of every script site that runs while the debugging
// option is on.
void extInstallScriptDebugger();
