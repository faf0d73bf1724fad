#pragma once
// A PostgreSQL server of a test's own, for tests that restart it under their clients: started from
// the installed binaries in a temporary folder on a free loopback port (never the shared one, which
// other tests use meanwhile). PostgreSQL refuses to run as root, so root runs it as "postgres".

#include "database/connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zdbtest {

class ScratchServer {
public:
    // False when the binaries are missing (nothing is started then).
    static bool available();
    ScratchServer(); // initdb and start
    ~ScratchServer(); // stops

    bool ready() const { return ready_; }
    zdb::ConnectionSettings settings(const QString& database) const;
    bool start();
    // Fast: the server rolls back what runs and ends cleanly. Crash: it ends at once, as on a
    // power cut, and its next start recovers first, refusing connections while it does.
    enum class Stop { Fast, Crash };
    bool stop(Stop how = Stop::Fast);
    bool restart(Stop how = Stop::Fast) { return stop(how) && start(); }
    // What the last tool that failed said.
    const QString& failure() const { return failure_; }

private:
    QString data() const;
    bool run(const QString& tool, QStringList args);

    QTemporaryDir dir_;
    int port_ = 0;
    bool ready_ = false;
    QString failure_;
};

} // namespace zdbtest
