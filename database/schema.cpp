#include "database/schema.h"

#include "database/access/holders.h"
#include "database/schema_steps.h"

#include "database/bookfile.h"
#include "database/error.h"
#include "database/oledate.h"

#include <QFileInfo>

namespace zdb {

namespace {

using schema::Ddl;
using schema::Only;
using schema::Step;

bool applies(Only only, Engine engine)
{
    return only == Only::Both || (only == Only::SQLite) == (engine == Engine::SQLite);
}

void runStep(Connection& conn, const Step& step)
{
    WriteGuard guard(conn);
    for (const Ddl& d : step.statements)
        if (applies(d.only, conn.dialect().engine()))
            conn.execDirect(conn.dialect().ddl(QString::fromUtf8(d.text)));
    if (step.build)
        step.build(conn);
    conn.statement("INSERT INTO sys_params (name, num_value) VALUES ('SCHEMA_REV', ?) "
                   "ON CONFLICT (name) DO UPDATE SET num_value = excluded.num_value")
        .run({step.revision});
    guard.commit();
}

bool hasSysParams(Connection& conn)
{
    return hasTable(conn, QStringLiteral("sys_params"));
}

int paramNumber(Connection& conn, Sql sql)
{
    Statement q = conn.statement(sql);
    q.run({});
    return q.next() ? q.value(0).toInt() : 0;
}

bool foldsCyrillic(Connection& conn)
{
    Statement q = conn.statement("SELECT CASE WHEN zem_fold('ЁЖИК') = 'ёжик' THEN 1 ELSE 0 END");
    q.run({});
    return q.next() && q.value(0).toInt() == 1;
}

} // namespace

int latestRevision()
{
    return schema::steps().back().revision;
}

int currentRevision(Connection& conn)
{
    if (!hasSysParams(conn))
        return 0;
    return paramNumber(conn, "SELECT num_value FROM sys_params WHERE name = 'SCHEMA_REV'");
}

void createSchema(Connection& conn)
{
    createSchemaAtRevision(conn, latestRevision());
}

void createSchemaAtRevision(Connection& conn, int revision)
{
    if (hasSysParams(conn))
        throw Error(Error::Kind::Refused, QStringLiteral("The database is not empty."));
    for (const Step& step : schema::steps())
        if (step.revision <= revision)
            runStep(conn, step);
    WriteGuard guard(conn);
    conn.statement("INSERT INTO sys_params (name, text_value, num_value) VALUES "
                   "('VERSION', ?, ?), ('VERSION_P', ?, ?)")
        .run({QString::fromLatin1(kSchemaLabel), kSchemaVersion, QString::fromLatin1(kSchemaLabel), kPayrollVersion});
    conn.statement("INSERT INTO sys_params (name, date_value) VALUES ('CREATED', ?)").run({oleDateNow()});
    guard.commit();
}

UpgradeReport upgradeSchema(Connection& conn)
{
    UpgradeReport report;
    if (!hasSysParams(conn))
        throw Error(Error::Kind::Version, QStringLiteral("This is not a Zemvik database."));
    const int version = paramNumber(conn, "SELECT num_value FROM sys_params WHERE name = 'VERSION'");
    if (version != kSchemaVersion)
        throw Error(Error::Kind::Version,
                    QStringLiteral("The database has schema version %1; this program upgrades version %2 only.")
                        .arg(version)
                        .arg(kSchemaVersion));
    report.from = report.to = currentRevision(conn);
    if (conn.dialect().engine() == Engine::SQLite)
        report.leftovers = removeLeftovers(conn.settings().file);
    if (report.from > latestRevision())
        throw Error(Error::Kind::Version,
                    QStringLiteral("The database (revision %1) is newer than this program (revision %2).")
                        .arg(report.from)
                        .arg(latestRevision()));
    if (report.from == latestRevision())
        return report;
    if (conn.dialect().engine() == Engine::SQLite)
        report.backup = makeSafetyCopy(conn, report.from);
    // All the missing steps in one transaction: an upgrade that fails half-way leaves the
    // database at the revision it had.
    WriteGuard guard(conn);
    int reached = report.from;
    for (const Step& step : schema::steps()) {
        if (step.revision <= report.from)
            continue;
        runStep(conn, step);
        reached = step.revision;
    }
    grantTablesToHolders(conn);
    guard.commit();
    report.to = reached;
    return report;
}

QStringList checkSchema(Connection& conn)
{
    QStringList problems;
    if (!hasSysParams(conn))
        return {QStringLiteral("This is not a Zemvik database.")};
    const int version = paramNumber(conn, "SELECT num_value FROM sys_params WHERE name = 'VERSION'");
    if (version != kSchemaVersion)
        problems << QStringLiteral("Schema version is %1, expected %2.").arg(version).arg(kSchemaVersion);
    const int payroll = paramNumber(conn, "SELECT num_value FROM sys_params WHERE name = 'VERSION_P'");
    if (payroll != kPayrollVersion)
        problems << QStringLiteral("Payroll schema version is %1, expected %2.").arg(payroll).arg(kPayrollVersion);
    const int rev = currentRevision(conn);
    if (rev != latestRevision())
        problems << QStringLiteral("Schema revision is %1, this program has %2.").arg(rev).arg(latestRevision());
    if (conn.dialect().engine() == Engine::PostgreSQL && !foldsCyrillic(conn)) {
        Statement q = conn.statement("SELECT datctype FROM pg_database WHERE datname = current_database()");
        q.run({});
        problems << QStringLiteral("Cyrillic text does not fold to lower case in this database (LC_CTYPE %1): "
                                   "names would be told apart by case. Upgrade the database on a server "
                                   "with ICU or a UTF-8 collation.")
                        .arg(q.next() ? q.value(0).toString() : QString());
    }
    if (conn.dialect().engine() == Engine::SQLite) {
        Statement q = conn.statement("PRAGMA integrity_check");
        q.run({});
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line != QLatin1String("ok"))
                problems << line;
        }
    }
    return problems;
}

} // namespace zdb
