// zemvik: the program.
#include "base/web/webpage.h"
#include "program/areas.h"
#include "program/shell/dbusserver.h"
#include "program/shell/mainapp.h"
#include "program/workview/webpages.h"
#include "program/workview/workpage.h"

#include <QApplication>

#include <memory>

#include <unistd.h>

int main(int argc, char** argv)
{
    // The program's own pages have a scheme of their own, known before the application starts.
    RegisterPageScheme();
    // The browser's sandbox refuses to run for the superuser; it is left on for everyone else.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The browsers of the HTML windows need these before the application object exists.
    AfxInitWebEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto quiet = std::make_unique<CQuietWithoutOpenGL>();
    QApplication qt(argc, argv);
    quiet.reset();
    InstallWorkViews();
    QApplication::setApplicationName(QStringLiteral("Zemvik"));
    int code = 1;
    RegisterProgramAreas();
    InstallAutomationClient();
    {
        CMainApp app;
        if (app.InitInstance(QApplication::arguments().mid(1))) {
            // Started for automation, the program serves its clients without a window; started
            // to record its class, it has done its work.
            code = app.IsEmbedded()      ? RunAutomationServer(app)
                   : app.IsRegistering() ? (app.m_bRegisterFailed ? 1 : 0)
                                         : QApplication::exec();
        }
        app.ExitInstance();
    }
    return code;
}
