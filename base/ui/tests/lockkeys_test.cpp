// The Caps Lock and Num Lock panes: empty where no X display tells the keys (offscreen), and on an
// X display following the key as it is pressed.
#include "base/ui/lockkeys.h"
#include "base/ui/tests/uitest.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

namespace {

using LockKeys = UiTest;

// Where the display says nothing of the keys, a lock key pressed in the window leaves both panes
// empty, after the panes that stand before them.
TEST_F(LockKeys, PanesStayEmptyWithoutAnXDisplay)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "runs on the offscreen platform";
    QMainWindow window;
    auto* before = new QLabel(QStringLiteral("1:1"), &window);
    window.statusBar()->addPermanentWidget(before);
    CLockKeyPanes panes(window.statusBar(), true);
    window.show();
    EXPECT_FALSE(QueryLockKeys().has_value());
    for (const Qt::Key key : {Qt::Key_CapsLock, Qt::Key_NumLock}) {
        QTest::keyClick(&window, key);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, 0x42, 0x42, 0x12);
        QApplication::sendEvent(&window, &press);
        EXPECT_TRUE(panes.Caps()->text().isEmpty()) << key;
        EXPECT_TRUE(panes.Num()->text().isEmpty()) << key;
    }
    // In the order asked: the number lock first, both after the panes already there.
    window.statusBar()->layout()->activate();
    EXPECT_LT(before->x(), panes.Num()->x());
    EXPECT_LT(panes.Num()->x(), panes.Caps()->x());
}

// Run by the test below in a process of its own on the X display.
TEST_F(LockKeys, OnXThePaneFollowsCapsLock)
{
    if (qEnvironmentVariable("ZEM_LOCKKEYS_ON_X") != QLatin1String("1"))
        GTEST_SKIP() << "run by LockKeys.UnderAnXDisplayTheCapsPaneLights";
    QMainWindow window;
    CLockKeyPanes panes(window.statusBar());
    window.show();
    ASSERT_TRUE(QueryLockKeys().has_value()) << "the X display does not tell the lock keys";
    const bool was = QueryLockKeys()->caps;
    const auto pressCapsLock = [] {
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Caps_Lock")}) == 0;
    };
    // The pane follows within the poll's time; a minute only catches a hang.
    const auto paneShows = [&](bool on) {
        QDeadlineTimer deadline(60000);
        while ((panes.Caps()->text() == QStringLiteral("CAP")) != on && !deadline.hasExpired())
            QTest::qWait(20);
        return (panes.Caps()->text() == QStringLiteral("CAP")) == on;
    };
    ASSERT_TRUE(paneShows(was));
    ASSERT_TRUE(pressCapsLock());
    EXPECT_TRUE(paneShows(!was));
    ASSERT_TRUE(pressCapsLock()); // the display as it was
    EXPECT_TRUE(paneShows(was));
}

TEST_F(LockKeys, UnderAnXDisplayTheCapsPaneLights)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "no DISPLAY given: the panes are not tried on an X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xdotool to press the key";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ZEM_LOCKKEYS_ON_X"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LockKeys.OnXThePaneFollowsCapsLock")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << qPrintable(out);
}

} // namespace
