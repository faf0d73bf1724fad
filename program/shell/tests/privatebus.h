#pragma once
// A private session bus for one test; never the user's. Empty `address` when no dbus-daemon runs.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(60000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    QString address;

private:
    QProcess m_daemon;
};

// What a script run by `vbsrun` on the bus printed, with its exit code; `finished` is false when
// it did not end within two minutes (a bound that only catches a hang).
struct BusScriptRun {
    bool finished = false;
    int exitCode = -1;
    QString out, err;
};

// The environment of `vbsrun` on the bus at `address`, which the program it starts inherits: both
// read the class record and their settings under `configRoot` ("machine" and "user").
inline QProcessEnvironment BusScriptEnvironment(const QString& address, const QString& configRoot)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), configRoot + QStringLiteral("/machine"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configRoot + QStringLiteral("/user"));
    return env;
}

// Runs `script` with `vbsrun` on the bus at `address`, in the environment above.
inline BusScriptRun RunScriptOnBus(const QString& vbsrun, const QString& script, const QString& address,
                                   const QString& configRoot)
{
    QProcess process;
    process.setProcessEnvironment(BusScriptEnvironment(address, configRoot));
    process.start(vbsrun, {script});
    BusScriptRun run;
    run.finished = process.waitForFinished(120000);
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
