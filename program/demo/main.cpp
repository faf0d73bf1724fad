// zemvik-demo: makes the demo book (when it is not there yet) and prints the path of its data link.
#include "program/demo/demobook.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    // The book's user dialog is built with the dialog library, which needs a GUI application;
    // nothing is shown, so no display is needed either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        err << "Usage: zemvik-demo FOLDER\n";
        return 2;
    }
    const QString folder = QFileInfo(args.first()).absoluteFilePath();
    const QString zdb = folder + QStringLiteral("/demo.zdb");
    const QString udl = folder + QStringLiteral("/demo.udl");
    if (!QFileInfo::exists(udl)) {
        QString error;
        if (!CreateDemoBook(zdb, udl, &error, DemoContent::WithDocuments)) {
            err << "The demo book could not be made: " << error << "\n";
            return 1;
        }
    }
    out << udl << "\n";
    return 0;
}
