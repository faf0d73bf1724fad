// The client of the book server's fault tests: logs on through the server (the link in
// ZEMVIK_TEST_LINK), takes the named lock "fault-save", and saves the currencies F<n>A, F<n>B and
// F<n>C in one transaction for n = FIRST, FIRST+1, ..., writing each n on a line of its own once
// its commit has returned. It runs until it is killed.
//
//   zemvik_test_server_client FIRST

#include "platform/oledb/command.h"
#include "platform/oledb/provider.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

namespace {

void save(oledb::Session& session, const QString& name)
{
    oledb::Command cmd(session, QStringLiteral("{? = call bp_crncy_update} ?,?,?,?,?,?,?,?"));
    cmd.SetI4(2, 0);
    cmd.SetNull(3);
    cmd.SetWStr(4, name, 64);
    cmd.SetWStr(5, name + QStringLiteral(" (fault)"), 256);
    cmd.SetNull(6);
    cmd.SetI4(7, 1);
    cmd.SetI4(8, 0);
    cmd.SetNull(9);
    cmd.ExecuteMultiple();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    try {
        oledb::DataSource ds;
        ds.Initialize(qEnvironmentVariable("ZEMVIK_TEST_LINK"));
        oledb::Session session;
        session.Open(ds);
        oledb::Command lock(session, QStringLiteral("{? = call bp_applock} ?"));
        lock.SetOutputI4(1, -1);
        lock.SetWStr(2, QStringLiteral("fault-save"), 512);
        lock.Execute();
        if (lock.GetOutputI4(1) < 0)
            return 3;
        for (int n = QByteArray(argv[1]).toInt();; ++n) {
            if (session.StartTransaction() != S_OK)
                return 4;
            for (const char* part : {"A", "B", "C"})
                save(session, QStringLiteral("F%1%2").arg(n).arg(QLatin1String(part)));
            if (session.Commit() != S_OK)
                return 5;
            const QByteArray line = QByteArray::number(n) + '\n';
            if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
                return 1;
        }
    } catch (const oledb::Exception& e) {
        QTextStream(stderr) << e.description() << "\n";
        return 1;
    }
}
