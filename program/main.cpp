// zemvik: the program.
#include "base/web/webpage.h"
#include "program/shell/mainapp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The browsers of the HTML windows need these before the application object exists.
    AfxInitWebEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zemvik"));
    int code = 1;
    {
        CMainApp app;
        if (app.InitInstance(QApplication::arguments().mid(1))) {
            // Started for automation, the program has no window and nothing to wait for yet.
            code = app.IsEmbedded() ? 0 : QApplication::exec();
        }
        app.ExitInstance();
    }
    return code;
}
