// A book with users of its own: opened by a client of the program that runs for automation
// alone, without a window (the credentials the client gives are used, and a refusal comes back
// to the client as the call's error instead of a box that nobody would close), and the logon of
// users from elsewhere (the intranet), which keeps the book's logon rules.
#include "program/shell/tests/shellfixture.h"

#include "data/session/datasource.h"
#include "platform/com/dispatchdriver.h"
#include "platform/com/errorinfo.h"
#include "program/shell/logondialog.h"
#include "program/shell/workarea.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

using SecuredBook = ShellTest;

TEST_F(SecuredBook, WindowlessOpenUsesTheCredentialsAndAnswersRefusalsAsErrors)
{
    const QString udl = SecuredDemoBook(m_messages);
    ASSERT_FALSE(udl.isEmpty());
    ASSERT_TRUE(Start({QStringLiteral("/Automation")}));
    CWorkArea* area = m_app->CreateAutomationWorkArea();
    ASSERT_NE(area, nullptr);
    // A modal window would wait for ever: each one that comes up is counted and closed.
    int modals = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++modals;
            modal->close();
        }
    });
    closer.start(20);

    const struct {
        QString connection;
        bool opens;
        QString reason;
    } cases[] = {
        {QStringLiteral("uid=boss;pwd=boss-pass"), true, QString()},
        {QStringLiteral(" UID = boss ; PWD = boss-pass "), true, QString()},
        {QString(), false, QStringLiteral("Неправильное имя пользователя или пароль")},
        {QStringLiteral("uid=boss;pwd=wrong"), false, QStringLiteral("Неправильное имя пользователя или пароль")},
        {QStringLiteral("uid=barred;pwd=barred-pass"), false, QStringLiteral("Доступ запрещен")},
    };
    for (const auto& c : cases) {
        m_messages.clear();
        bool opened = false;
        QString error;
        COleDispatchDriver workarea(area->GetIDispatch(false), false);
        static const BYTE params[] = VTS_BSTR VTS_BSTR;
        BOOL answer = FALSE;
        try {
            workarea.InvokeHelper(83, DISPATCH_METHOD, VT_BOOL, &answer, params,
                                  reinterpret_cast<const char16_t*>(udl.utf16()),
                                  reinterpret_cast<const char16_t*>(c.connection.utf16())); // OpenDatabase2
            opened = answer;
        } catch (const COleDispatchException& e) {
            error = e.m_strDescription;
        }
        workarea.DetachDispatch();
        EXPECT_EQ(opened, c.opens) << qPrintable(c.connection) << qPrintable(error);
        EXPECT_EQ(error.isEmpty(), c.reason.isEmpty()) << qPrintable(c.connection) << qPrintable(error);
        EXPECT_TRUE(error.contains(c.reason)) << qPrintable(c.connection) << qPrintable(error);
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(c.connection) << qPrintable(m_messages.join(QLatin1Char('\n')));
        if (opened) {
            EXPECT_EQ(extGetIDataSource()->UserName, QStringLiteral("boss"));
            m_app->CloseDatabase();
        }
        EXPECT_FALSE(extGetIDataSource()->CredentialsGiven);
    }
    closer.stop();
    EXPECT_EQ(modals, 0);
}

// After a wrong password the logon dialog comes back with the name typed before and the caret in
// the password, so that the password typed at once lands there. Each dialog is waited for as it
// comes up (a dialog still up after a minute is rejected, and the test fails instead of hanging).
TEST_F(SecuredBook, ALogonRetryTakesThePasswordTypedAtOnce)
{
    const QString udl = SecuredDemoBook(m_messages);
    ASSERT_FALSE(udl.isEmpty());
    m_messages.clear();
    QStringList focused;
    int dialogs = 0;
    ModalWatch watch([&](QWidget* modal) {
        auto* logon = dynamic_cast<CLogonDialog*>(CWnd::FromHandlePermanent(modal));
        auto* name = logon ? qobject_cast<QLineEdit*>(logon->GetDlgItemWidget(IDC_LOGON_USER)) : nullptr;
        auto* password = logon ? qobject_cast<QLineEdit*>(logon->GetDlgItemWidget(IDC_LOGON_PASSWORD)) : nullptr;
        // The dialog comes up active, as the desktop makes a new window; its focus is where the
        // caret stands and the keys go.
        modal->activateWindow();
        if (!QTest::qWaitForWindowActive(modal))
            focused << QStringLiteral("not active");
        QWidget* focus = modal->focusWidget();
        if (!name || !password || !focus) {
            focused << modal->windowTitle(); // not the logon dialog: the watch rejects it
            return;
        }
        focused << (focus == name       ? QStringLiteral("name")
                    : focus == password ? QStringLiteral("password")
                                        : QStringLiteral("other"));
        // The user types at once, wherever the caret is: a name and Tab at first, only the
        // password on the retry.
        if (++dialogs == 1) {
            QTest::keyClicks(focus, QStringLiteral("clerk"));
            QTest::keyClick(focus, Qt::Key_Tab);
            QTest::keyClicks(modal->focusWidget(), QStringLiteral("wrong"));
        } else {
            QTest::keyClicks(focus, QStringLiteral("clerk-pass"));
        }
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    ASSERT_TRUE(Start({udl}));
    EXPECT_EQ(focused, (QStringList{QStringLiteral("name"), QStringLiteral("password")}))
        << qPrintable(watch.m_titles.join(QLatin1Char('|')));
    EXPECT_TRUE(extGetWorkArea()->m_bOpen) << qPrintable(m_messages.join(QLatin1Char('\n')));
    EXPECT_EQ(extGetIDataSource()->UserName, QStringLiteral("clerk"));
    EXPECT_EQ(m_messages.size(), 1) << qPrintable(m_messages.join(QLatin1Char('\n'))); // the wrong password
}

// A user whose logon the book forbids is refused from elsewhere too, whatever the password.
TEST_F(SecuredBook, LogonFromElsewhereKeepsTheLogonRules)
{
    const QString udl = SecuredDemoBook(m_messages);
    ASSERT_FALSE(udl.isEmpty());
    CIDataSource* ds = extGetIDataSource();
    ds->CredentialsGiven = true;
    ds->LogonUser = QStringLiteral("boss");
    ds->LogonPassword = QStringLiteral("boss-pass");
    ASSERT_TRUE(ds->Open(udl));
    ds->CredentialsGiven = false;
    EXPECT_TRUE(ds->CheckLogon(QStringLiteral("boss"), QStringLiteral("boss-pass")));
    EXPECT_FALSE(ds->CheckLogon(QStringLiteral("boss"), QStringLiteral("wrong")));
    EXPECT_FALSE(ds->CheckLogon(QStringLiteral("barred"), QStringLiteral("barred-pass")));
    EXPECT_FALSE(ds->CheckLogon(QStringLiteral("nobody"), QStringLiteral("barred-pass")));
    ds->Close();
}

} // namespace
