/*
 * Hands the command line to RunDbTool and exits with its status.
 */
#include "database/tool/dbtool.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    // RunDbTool takes its arguments without the program name.
    args.removeFirst();
    return RunDbTool(args, out, err);
}
