// The program's version: one number from the build, what Application answers, and the about box
// that the Help menu opens with it.
#include "program/shell/tests/shellfixture.h"
#include "program/shell/tests/scriptprobe.h"

#include "platform/ui/resources.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/programversion.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace {

using Version = ShellTest;

QString expectedVersion()
{
    const ProgramVersion v = GetProgramVersion();
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.build, 4, 10, QLatin1Char('0'));
}

QAction* menuCommand(CMainFrame* frame, UINT id)
{
    for (QMenu* menu : frame->mainWindow()->menuBar()->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (AfxActionId(a) == id)
                return a;
    return nullptr;
}

TEST_F(Version, ApplicationAnswersTheVersionOfTheBuild)
{
    const ProgramVersion v = GetProgramVersion();
    EXPECT_EQ(v.major, 7);
    EXPECT_EQ(v.minor, 4);
    EXPECT_GE(v.build, 1);
    ASSERT_TRUE(Start({}));
    ScriptProbe probe;
    probe.Add(QStringLiteral("Application"), m_app->GetIDispatch(true));
    EXPECT_EQ(probe.Eval(QStringLiteral("Application.Version")), expectedVersion().toStdString());
    EXPECT_EQ(probe.Eval(QStringLiteral("Application.Build")), std::to_string(v.build));
}

TEST_F(Version, HelpMenuShowsTheAboutBoxWithTheVersion)
{
    ASSERT_TRUE(Start({}));
    QAction* about = menuCommand(extGetMainFrame(), ID_APP_ABOUT);
    ASSERT_NE(about, nullptr);
    QStringList texts;
    QString title;
    // The box comes up inside the command; an event loop run on its way may turn before it,
    // so the test looks until it is there.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        look.stop();
        title = box->windowTitle();
        for (QLabel* label : box->findChildren<QLabel*>())
            texts << label->text();
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->isDefault())
                b->click();
    });
    look.start();
    about->trigger();
    look.stop();
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(title, QStringLiteral("О программе"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Версия ") + expectedVersion())) << qPrintable(texts.join(u'|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("Земвик 7.4 — Бухгалтерия (SQL)"))) << qPrintable(texts.join(u'|'));
}

} // namespace
