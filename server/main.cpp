// zemvik-server <settings.ini>: serves the books the settings name until it is stopped
// (SIGTERM or SIGINT); the sessions' open transactions are then rolled back and their locks go.

#include "server/bookserver.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <pthread.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::fputs("usage: zemvik-server <settings.ini>\n", stderr);
        return 2;
    }
    // The stop signals are waited for here; every thread started later inherits the mask.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    try {
        zserver::BookServer server(zserver::loadSettings(args[1]));
        server.start();
        std::printf("zemvik-server: listening on %s port %u\n", qPrintable(server.settings().listen.toString()),
                    unsigned(server.port()));
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stops, &signal);
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zemvik-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
