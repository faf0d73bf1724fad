/*
 * Shows a stopped script with its text, call stack and variables, and keeps it stopped until the
 * user chooses how to go on. The engine calls onBreak, which fills the window and waits in a
 * nested event loop; the commands tell the debugger what comes next and end that loop through Go.
 * A second thread watches how long a script has been running and asks for a break past the limit.
 * It shares atomic values and a mutex-guarded end flag with the rest. Texts and names are kept by
 * source cookie and must be added before a stop can show them.
 */
#include "base/scripteditor/scriptdebugwindow.h"

#include "base/script/scripterror.h"
#include "base/scripteditor/vbeditids.h"
#include "base/scripteditor/vbeditview.h"
#include "platform/core/context.h"
#include "platform/ui/resources.h"
#include "platform/ui/userwait.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Kept in the context and not in a window, so breakpoints set in an editor are there for a debug
// window created later, which picks them up in AddSource.
struct EditorBreakpointMap {
    QHash<QString, QSet<int>> lines; // by context name in lower case
};

} // namespace

void CScriptDebugWindow::SetEditorBreakpoints(const QString& contextName, const QSet<int>& lines)
{
    auto& map = zemState<EditorBreakpointMap>().lines;
    // No lines means no entry. A lookup answers with an empty set for a missing name, so the
    // reader sees no difference.
    if (lines.isEmpty())
        map.remove(contextName.toLower());
    else
        map.insert(contextName.toLower(), lines);
}

QSet<int> CScriptDebugWindow::EditorBreakpoints(const QString& contextName)
{
    return zemState<EditorBreakpointMap>().lines.value(contextName.toLower());
}

void extInstallScriptDebugger()
{
    // The lambda captures nothing and can be kept for as long as the debugger likes; it makes a
    // new window for each engine it is called with.
    extGetScriptDebugger()->SetSessionFactory([](vbs::Engine& engine, const QString& title) {
        auto* window = new CScriptDebugWindow(engine);
        window->breakOnError = true;
        if (!title.isEmpty())
            window->setWindowTitle(AfxLoadString(IDS_DEBUG_TITLE_OF).arg(title));
        return window;
    });
}

CScriptDebugWindow::CScriptDebugWindow(vbs::Engine& engine, QWidget* parent)
    : QWidget(parent, Qt::Window), CScriptDebugSession(engine), m_view(new CVBEditView(this)),
      m_stack(new QListWidget(this)), m_variables(new QTreeWidget(this)), m_expression(new QLineEdit(this)),
      m_result(new QLabel(this)), m_status(new QLabel(this))
{
    setWindowTitle(AfxLoadString(IDS_DEBUG_TITLE));
    resize(800, 560);
    m_view->setReadOnly(true);
    m_variables->setColumnCount(3);
    m_variables->setHeaderLabels(
        {AfxLoadString(IDS_DEBUG_NAME), AfxLoadString(IDS_DEBUG_VALUE), AfxLoadString(IDS_DEBUG_TYPE)});
    m_variables->setRootIsDecorated(false);
    m_expression->setPlaceholderText(AfxLoadString(IDS_DEBUG_EXPRESSION));

    auto* tools = new QToolBar(this);
    const auto command = [&](const QString& text, QKeySequence key, void (CScriptDebugWindow::*slot)()) {
        QAction* a = tools->addAction(text, this, slot);
        a->setShortcut(key);
        // The keys work wherever the focus is inside the window, so F5 also continues from the
        // expression field.
        a->setShortcutContext(Qt::WindowShortcut);
    };
    command(AfxLoadString(IDS_DEBUG_CONTINUE), QKeySequence(Qt::Key_F5), &CScriptDebugWindow::Continue);
    command(AfxLoadString(IDS_DEBUG_STEP_INTO), QKeySequence(Qt::Key_F11), &CScriptDebugWindow::StepIntoCommand);
    command(AfxLoadString(IDS_DEBUG_STEP_OVER), QKeySequence(Qt::Key_F10), &CScriptDebugWindow::StepOverCommand);
    command(AfxLoadString(IDS_DEBUG_STEP_OUT), QKeySequence(Qt::SHIFT | Qt::Key_F11),
            &CScriptDebugWindow::StepOutCommand);
    command(AfxLoadString(IDS_DEBUG_STOP), QKeySequence(Qt::SHIFT | Qt::Key_F5), &CScriptDebugWindow::StopCommand);

    // The view knows only line numbers; m_shownCookie says which source they belong to. It has to
    // change together with the text in the view.
    connect(m_view, &CVBEditView::breakpointToggled, this,
            [this](int line, bool set) { setBreakpoint(m_shownCookie, line, set); });
    // Clearing the list reports row -1, and there are no frames to show while the script runs;
    // both cases are passed over.
    connect(m_stack, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && isStopped())
            ShowFrame(row);
    });
    connect(m_expression, &QLineEdit::returnPressed, this, &CScriptDebugWindow::EvaluateExpression);

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(AfxLoadString(IDS_DEBUG_CALL_STACK), side));
    sideLayout->addWidget(m_stack, 1);
    sideLayout->addWidget(new QLabel(AfxLoadString(IDS_DEBUG_VARIABLES), side));
    sideLayout->addWidget(m_variables, 2);
    sideLayout->addWidget(m_expression);
    sideLayout->addWidget(m_result);
    auto* split = new QSplitter(this);
    split->addWidget(m_view);
    split->addWidget(side);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(split, 1);
    layout->addWidget(m_status);

    // Started as the last step, when the window it may ask to break is fully built.
    m_watchdog = std::thread([this] { Watch(); });
}

CScriptDebugWindow::~CScriptDebugWindow()
{
    {
        std::lock_guard<std::mutex> lock(m_watchMutex);
        // Set under the mutex, so the thread cannot miss it between testing the flag and starting
        // to wait.
        m_watchEnd = true;
    }
    m_watchWake.notify_all();
    // The thread uses members of this object, so it must have ended before they are destroyed.
    m_watchdog.join();
}

qint64 CScriptDebugWindow::Now()
{
    using namespace std::chrono;
    // A steady clock, so setting the system time neither triggers nor delays the time limit.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The script runs on the user-interface thread, so a runaway loop leaves the user no window to
// stop it from: this thread asks the engine to stop at its next statement instead.
void CScriptDebugWindow::Watch()
{
    std::unique_lock<std::mutex> lock(m_watchMutex);
    while (!m_watchEnd) {
        // The mutex is free during the wait. The thread looks about every 20 ms, so a limit of 100
        // ms is noticed after roughly 100 to 120 ms.
        m_watchWake.wait_for(lock, std::chrono::milliseconds(20));
        const int timeout = m_watchdogMs.load();
        // Nothing is measured with a limit of zero or less, with no script running, or while a
        // stop is being shown.
        if (m_watchEnd || timeout <= 0 || m_depth.load() == 0 || m_inBreak.load())
            continue;
        if (Now() - m_runSince.load() >= timeout) {
            // Restarting the clock spaces the requests a full limit apart; otherwise one would
            // follow at every wake-up.
            m_runSince.store(Now());
            requestBreak();
        }
    }
}

void CScriptDebugWindow::EnterScript()
{
    // Only the outermost entry starts the clock. A script that causes another to run raises the
    // depth from 1 to 2 and keeps its starting time.
    if (m_depth.fetch_add(1) == 0)
        m_runSince.store(Now());
}

void CScriptDebugWindow::LeaveScript()
{
    // fetch_sub returns the old value, so 1 means that the outermost script has ended. A request
    // still pending then is withdrawn, or it would stop the next script, which did nothing to earn
    // it.
    if (m_depth.fetch_sub(1) == 1)
        cancelBreakRequest();
}

void CScriptDebugWindow::AddSource(quint64 cookie, const QString& name, const QString& text)
{
    SetSource(cookie, text);
    SetSourceName(cookie, name);
    // Breakpoints are looked up by name but set by cookie, so the same name added under a new
    // cookie gets them again.
    const QSet<int> lines = EditorBreakpoints(name);
    for (int line : lines)
        setBreakpoint(cookie, line, true);
}

void CScriptDebugWindow::SetSource(quint64 cookie, const QString& text)
{
    m_sources.insert(cookie, text);
}

void CScriptDebugWindow::SetSourceName(quint64 cookie, const QString& name)
{
    m_names.insert(cookie, name);
}

// Returns to the engine only when it is settled how the script goes on: by the answer in the error
// dialog, by a forced stop where no user can answer, or by a command in the window. Each way out
// restarts the clock and clears m_inBreak.
void CScriptDebugWindow::onBreak(Reason reason, const vbs::ScriptError* error)
{
    m_inBreak.store(true); // no watchdog while the user looks at a stop
    if (reason == Reason::Error && error) {
        // The error dialog first, where the error was raised: only its Debug button stops here.
        ScriptErrorReport report;
        report.category = !error->source.isEmpty() ? error->source
                          : error->compile         ? QStringLiteral("VBScript compilation error")
                                                   : QStringLiteral("VBScript runtime error");
        report.description = error->reportedDescription();
        // Positions count from 1, so an error that carries 0 is reported at the first line and
        // column.
        report.line = qMax(error->line, 1);
        report.column = qMax(error->column, 1);
        report.sourceFile = m_names.value(error->cookie, UnknownScriptSource());
        report.debugEnabled = true;
        report.programEnabled = true;
        const int answer = GetScriptErrorReporter().ShowScriptError(report);
        if (answer != CScriptErrorReporter::Debug) {
            // The answer is kept for whoever deals with the error after this returns, so that it
            // need not ask the user a second time.
            m_errorAnswer = answer;
            if (answer == CScriptErrorReporter::Stop)
                stopScript();
            // The clock is set before m_inBreak is cleared. The other way round, the watching
            // thread could measure from before the dialog and ask for a break at once.
            m_runSince.store(Now());
            m_inBreak.store(false);
            return;
        }
    }
    // Forgets a Stop chosen at an earlier break; only StopCommand sets it again.
    m_stopAsked = false;
    // A stop waits for the user: where nobody can answer it, the script ends as Stop would end it.
    if (!AfxMayRunModal(*this)) {
        m_errorAnswer = CScriptErrorReporter::Stop;
        stopScript();
        m_runSince.store(Now());
        m_inBreak.store(false);
        return;
    }
    const QVector<StackEntry> stack = callStack();
    // An empty stack gives a default entry here instead of an access out of range.
    const StackEntry top = stack.value(0);
    // Stepping within one source leaves the text in place and only moves the current line.
    if (top.cookie != m_shownCookie) {
        m_shownCookie = top.cookie;
        m_view->SetText(m_sources.value(top.cookie));
        // The view shows the breakpoints of the text it holds.
        for (int line = 1; line <= m_view->document()->blockCount(); ++line)
            if (hasBreakpoint(top.cookie, line) != m_view->Breakpoints().contains(line)) {
                // Without the blocker, marking the line would come back through breakpointToggled
                // as if the user had set or removed the breakpoint.
                const QSignalBlocker block(m_view);
                m_view->ToggleBreakpoint(line);
            }
    }
    m_view->SetCurrentLine(top.line);
    {
        // Clearing and selecting would both report row changes; ShowFrame is called once below
        // instead.
        const QSignalBlocker block(m_stack);
        m_stack->clear();
        for (const StackEntry& e : stack)
            m_stack->addItem(AfxLoadString(IDS_DEBUG_FRAME).arg(e.procedure).arg(e.line));
        m_stack->setCurrentRow(0);
    }
    ShowFrame(0);
    switch (reason) {
    case Reason::Error:
        m_status->setText(AfxLoadString(IDS_DEBUG_ERROR)
                              .arg(error ? error->number : 0)
                              .arg(error ? error->reportedDescription() : QString()));
        break;
    case Reason::Breakpoint: m_status->setText(AfxLoadString(IDS_DEBUG_BREAKPOINT)); break;
    case Reason::Pause: m_status->setText(AfxLoadString(IDS_DEBUG_PAUSED)); break;
    default: m_status->setText(AfxLoadString(IDS_DEBUG_STOPPED));
    }
    show();
    raise();
    activateWindow();

    QEventLoop loop;
    // Set before the signal goes out, because a receiver of stopped may give a command at once. Go
    // then sets m_loop to null and the loop is never started; a quit before exec would be lost,
    // and the script would wait for another command.
    m_loop = &loop;
    emit stopped();
    if (m_loop)
        loop.exec();
    // The loop is a local object, so no pointer to it may remain after this function.
    m_loop = nullptr;
    m_view->SetCurrentLine(0);
    m_status->setText(AfxLoadString(IDS_DEBUG_RUNNING));
    // After debugging an error the site ends the script or lets it go on, as chosen here; a
    // script ended here is not reported again as interrupted.
    if (reason == Reason::Error || m_stopAsked)
        m_errorAnswer = m_stopAsked ? CScriptErrorReporter::Stop : CScriptErrorReporter::Continue;
    m_runSince.store(Now());
    m_inBreak.store(false);
}

// The debugger gets its command first and only then is the loop ended, so the engine already knows
// what to do when onBreak returns to it. Commands given while the script runs are ignored.
void CScriptDebugWindow::Go(void (vbs::Debugger::*command)())
{
    if (!isStopped())
        return;
    (this->*command)();
    if (m_loop)
        m_loop->quit();
    m_loop = nullptr;
}

void CScriptDebugWindow::Continue()
{
    Go(&vbs::Debugger::resume);
}

void CScriptDebugWindow::StepIntoCommand()
{
    Go(&vbs::Debugger::stepInto);
}

void CScriptDebugWindow::StepOverCommand()
{
    Go(&vbs::Debugger::stepOver);
}

void CScriptDebugWindow::StepOutCommand()
{
    Go(&vbs::Debugger::stepOut);
}

void CScriptDebugWindow::StopCommand()
{
    // At a stop this ends the script, and the flag is set before Go so that onBreak finds it after
    // the loop. In a running script the same button only asks for a break, which then shows up as
    // a stop in this window.
    if (isStopped()) {
        m_stopAsked = true;
        Go(&vbs::Debugger::stopScript);
    } else
        requestBreak();
}

// Row n of the stack list is frame n, with 0 the innermost. The number is remembered, because
// EvaluateExpression works in the frame last shown.
void CScriptDebugWindow::ShowFrame(int frame)
{
    m_frame = frame;
    m_variables->clear();
    const auto add = [this](const QString& group, const QVector<Variable>& vars) {
        // Headings and variables are all top-level rows, one after the other, and a heading spans
        // the columns; the tree shows no branches to open.
        auto* head = new QTreeWidgetItem(m_variables, {group});
        head->setFirstColumnSpanned(true);
        QFont bold = head->font(0);
        bold.setBold(true);
        head->setFont(0, bold);
        for (const Variable& v : vars)
            new QTreeWidgetItem(m_variables, {v.name, v.value, v.type});
    };
    add(AfxLoadString(IDS_DEBUG_LOCALS), locals(frame));
    add(AfxLoadString(IDS_DEBUG_GLOBALS), globals());
}

void CScriptDebugWindow::EvaluateExpression()
{
    const QString text = m_expression->text().trimmed();
    if (text.isEmpty() || !isStopped())
        return;
    Variable v;
    vbs::ScriptError error;
    // The text is evaluated in the chosen frame, so a local name gives the value it has there. A
    // failure is written to the result label, with its number and description, and the script
    // stays stopped.
    if (evaluate(text, &v, m_frame, &error))
        m_result->setText(QStringLiteral("%1 (%2)").arg(v.value, v.type));
    else
        m_result->setText(AfxLoadString(IDS_DEBUG_ERROR).arg(error.number).arg(error.reportedDescription()));
}
