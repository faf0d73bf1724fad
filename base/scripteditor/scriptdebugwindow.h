#pragma once
// The debugger's window: the text where the script stopped, the call stack, the variables of
// the chosen frame with values and types, an expression to evaluate, and the commands Continue,
// Step Into, Step Over, Step Out and Stop. While the script is stopped the window runs its own
// event loop; a command ends it and the script goes on.

#include "platform/script/debugger.h"

#include <QHash>
#include <QWidget>

class CVBEditView;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QEventLoop;

class CScriptDebugWindow : public QWidget, public vbs::Debugger {
    Q_OBJECT
public:
    explicit CScriptDebugWindow(vbs::Engine& engine, QWidget* parent = nullptr);

    // The text parsed with a cookie, to show where the script stops in it.
    void SetSource(quint64 cookie, const QString& text);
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

    CVBEditView* m_view;
    QListWidget* m_stack;
    QTreeWidget* m_variables;
    QLineEdit* m_expression;
    QLabel* m_result;
    QLabel* m_status;
    QEventLoop* m_loop = nullptr;
    QHash<quint64, QString> m_sources;
    quint64 m_shownCookie = ~quint64(0);
    int m_frame = 0;
};
