// The writer of the kill tests: saves the currencies K<first>, K<first+1>, ... one procedure call
// each through the data-access library, and writes each one's number on a line of its own once its
// call has returned, that is once the save is reported done. It runs until it is killed.
//
//   zemvik_test_saver FILE.udl FIRST

#include "platform/oledb/command.h"
#include "platform/oledb/provider.h"
#include "platform/oledb/udl.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    try {
        const oledb::UdlResult link = oledb::ReadUdlFile(QString::fromLocal8Bit(argv[1]));
        if (FAILED(link.hr))
            return 1;
        oledb::DataSource ds;
        ds.Initialize(link.initString);
        oledb::Session session;
        session.Open(ds);
        oledb::Command save(session, QStringLiteral("{? = call bp_crncy_update} ?,?,?,?,?,?,?,?"));
        for (int n = QByteArray(argv[2]).toInt();; ++n) {
            save.SetI4(2, 0);
            save.SetNull(3);
            save.SetWStr(4, QStringLiteral("K%1").arg(n), 64);
            save.SetWStr(5, QStringLiteral("Валюта %1").arg(n), 256);
            save.SetNull(6);
            save.SetI4(7, 1);
            save.SetI4(8, 0);
            save.SetNull(9);
            save.ExecuteMultiple();
            const QByteArray line = QByteArray::number(n) + '\n';
            if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
                return 1;
        }
    } catch (const oledb::Exception& e) {
        QTextStream(stderr) << e.description() << "\n";
        return 1;
    }
}
