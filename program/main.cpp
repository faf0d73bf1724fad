// zemvik: the program.
#include "program/admin/commands.h"
#include "program/shell/mainapp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zemvik"));
    int code = 1;
    RegisterAdminCommands();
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
