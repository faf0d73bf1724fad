#include "base/scripteditor/scriptdebugwindow.h"

#include "base/scripteditor/vbeditview.h"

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

CScriptDebugWindow::CScriptDebugWindow(vbs::Engine& engine, QWidget* parent)
    : QWidget(parent, Qt::Window), vbs::Debugger(engine), m_view(new CVBEditView(this)),
      m_stack(new QListWidget(this)), m_variables(new QTreeWidget(this)), m_expression(new QLineEdit(this)),
      m_result(new QLabel(this)), m_status(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Отладчик сценариев"));
    resize(800, 560);
    m_view->setReadOnly(true);
    m_variables->setColumnCount(3);
    m_variables->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Значение"), QStringLiteral("Тип")});
    m_variables->setRootIsDecorated(false);
    m_expression->setPlaceholderText(QStringLiteral("Выражение"));

    auto* tools = new QToolBar(this);
    const auto command = [&](const QString& text, QKeySequence key, void (CScriptDebugWindow::*slot)()) {
        QAction* a = tools->addAction(text, this, slot);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    };
    command(QStringLiteral("Продолжить"), QKeySequence(Qt::Key_F5), &CScriptDebugWindow::Continue);
    command(QStringLiteral("Шаг с заходом"), QKeySequence(Qt::Key_F11), &CScriptDebugWindow::StepIntoCommand);
    command(QStringLiteral("Шаг с обходом"), QKeySequence(Qt::Key_F10), &CScriptDebugWindow::StepOverCommand);
    command(QStringLiteral("Шаг с выходом"), QKeySequence(Qt::SHIFT | Qt::Key_F11),
            &CScriptDebugWindow::StepOutCommand);
    command(QStringLiteral("Остановить"), QKeySequence(Qt::SHIFT | Qt::Key_F5),
            &CScriptDebugWindow::StopCommand);

    connect(m_view, &CVBEditView::breakpointToggled, this,
            [this](int line, bool set) { setBreakpoint(m_shownCookie, line, set); });
    connect(m_stack, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && isStopped())
            ShowFrame(row);
    });
    connect(m_expression, &QLineEdit::returnPressed, this, &CScriptDebugWindow::EvaluateExpression);

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(QStringLiteral("Стек вызовов"), side));
    sideLayout->addWidget(m_stack, 1);
    sideLayout->addWidget(new QLabel(QStringLiteral("Переменные"), side));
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
}

void CScriptDebugWindow::SetSource(quint64 cookie, const QString& text)
{
    m_sources.insert(cookie, text);
}

void CScriptDebugWindow::onBreak(Reason reason, const vbs::ScriptError* error)
{
    const QVector<StackEntry> stack = callStack();
    const StackEntry top = stack.value(0);
    if (top.cookie != m_shownCookie) {
        m_shownCookie = top.cookie;
        m_view->SetText(m_sources.value(top.cookie));
        // The view shows the breakpoints of the text it holds.
        for (int line = 1; line <= m_view->document()->blockCount(); ++line)
            if (hasBreakpoint(top.cookie, line) != m_view->Breakpoints().contains(line)) {
                const QSignalBlocker block(m_view);
                m_view->ToggleBreakpoint(line);
            }
    }
    m_view->SetCurrentLine(top.line);
    {
        const QSignalBlocker block(m_stack);
        m_stack->clear();
        for (const StackEntry& e : stack)
            m_stack->addItem(QStringLiteral("%1, строка %2").arg(e.procedure).arg(e.line));
        m_stack->setCurrentRow(0);
    }
    ShowFrame(0);
    switch (reason) {
    case Reason::Error:
        m_status->setText(QStringLiteral("Ошибка %1: %2")
                              .arg(error ? error->number : 0)
                              .arg(error ? error->description : QString()));
        break;
    case Reason::Breakpoint:
        m_status->setText(QStringLiteral("Точка останова"));
        break;
    default:
        m_status->setText(QStringLiteral("Остановлено"));
    }
    show();
    raise();
    activateWindow();

    QEventLoop loop;
    m_loop = &loop;
    emit stopped();
    if (m_loop)
        loop.exec();
    m_loop = nullptr;
    m_view->SetCurrentLine(0);
    m_status->setText(QStringLiteral("Выполняется"));
}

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
    if (isStopped())
        Go(&vbs::Debugger::stopScript);
    else
        requestBreak();
}

void CScriptDebugWindow::ShowFrame(int frame)
{
    m_frame = frame;
    m_variables->clear();
    const auto add = [this](const QString& group, const QVector<Variable>& vars) {
        auto* head = new QTreeWidgetItem(m_variables, {group});
        head->setFirstColumnSpanned(true);
        QFont bold = head->font(0);
        bold.setBold(true);
        head->setFont(0, bold);
        for (const Variable& v : vars)
            new QTreeWidgetItem(m_variables, {v.name, v.value, v.type});
    };
    add(QStringLiteral("Локальные"), locals(frame));
    add(QStringLiteral("Глобальные"), globals());
}

void CScriptDebugWindow::EvaluateExpression()
{
    const QString text = m_expression->text().trimmed();
    if (text.isEmpty() || !isStopped())
        return;
    Variable v;
    vbs::ScriptError error;
    if (evaluate(text, &v, m_frame, &error))
        m_result->setText(QStringLiteral("%1 (%2)").arg(v.value, v.type));
    else
        m_result->setText(QStringLiteral("Ошибка %1: %2").arg(error.number).arg(error.description));
}
