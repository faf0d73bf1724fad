/*
 * Creates and controls a private PostgreSQL cluster by running initdb and pg_ctl as child
 * processes. The constructor prepares the folder, creates the cluster and starts it; later stops
 * and starts reuse the same data folder and port, so settings handed to clients stay valid across
 * restarts. Cluster, log, socket and password file all lie in the temporary folder, which is
 * removed with the object.
 */
#include "database/tests/scratchpg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zdbtest {

namespace {

const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin");
constexpr const char* kScratchPassword = "zemvik-scratch";

int freeLoopbackPort()
{
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back; 0
    // is returned if either fails. The socket is closed so that the server can bind the port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

} // namespace

bool ScratchServer::available()
{
    return QFileInfo::exists(kPgBin + QStringLiteral("/initdb"));
}

ScratchServer::ScratchServer() : dir_(QDir::tempPath() + QStringLiteral("/zemvik-scratch-pg.XXXXXX"))
{
    if (!available())
        return;
    port_ = freeLoopbackPort();
    const QString pwfile = dir_.filePath(QStringLiteral("pwfile"));
    QFile f(pwfile);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(kScratchPassword);
    f.close();
    // Must come after the password file is written and before initdb, which then runs as postgres
    // and has to read that file and create its folder here.
    if (::getuid() == 0)
        QProcess::execute(QStringLiteral("chown"),
                          {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), dir_.path()});
    ready_ = run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                  QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-N")})
             && start();
}

ScratchServer::~ScratchServer()
{
    // Runs before the members are destroyed, so the server is down when its folder is removed.
    if (ready_)
        stop();
}

zdb::ConnectionSettings ScratchServer::settings(const QString& database) const
{
    zdb::ConnectionSettings s;
    s.engine = zdb::Engine::PostgreSQL;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port_;
    s.database = database;
    s.user = QStringLiteral("postgres");
    s.password = QString::fromLatin1(kScratchPassword);
    return s;
}

bool ScratchServer::start()
{
    // With -w the call returns once the server accepts connections, recovery included.
    return run(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), data(), QStringLiteral("-l"), dir_.filePath(QStringLiteral("server.log")),
                QStringLiteral("-w"), QStringLiteral("-o"),
                QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(dir_.path()).arg(port_),
                QStringLiteral("start")});
}

bool ScratchServer::stop(Stop how)
{
    const QString mode = how == Stop::Crash ? QStringLiteral("immediate") : QStringLiteral("fast");
    return run(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), data(), QStringLiteral("-m"), mode, QStringLiteral("-w"), QStringLiteral("stop")});
}

QString ScratchServer::data() const
{
    // A subfolder, because initdb refuses a folder that is not empty and the password file already
    // lies in dir_.
    return dir_.filePath(QStringLiteral("data"));
}

bool ScratchServer::run(const QString& tool, QStringList args)
{
    QString program = kPgBin + QLatin1Char('/') + tool;
    if (::getuid() == 0) {
        // Prepending builds the line backwards: "runuser -u postgres -- <tool> <args>". The "--"
        // keeps runuser from reading the tool's options as its own.
        args.prepend(program);
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("postgres"));
        args.prepend(QStringLiteral("-u"));
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Also false when the program could not be started or ran longer than two minutes.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        failure_ = tool + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        qWarning("%s", qPrintable(failure_));
        return false;
    }
    return true;
}

} // namespace zdbtest
