#include "database/schema.h"

#include "database/access/holders.h"
#include "database/access/schema_access.h"
#include "database/payroll/schema_payroll.h"
#include "database/reference/schema_reference.h"

#include "database/error.h"
#include "database/oledate.h"

#include <QFileInfo>

namespace zdb {

namespace {

enum class Only { Both, SQLite, PostgreSQL };

struct Ddl {
    Only only;
    const char* text;
};

struct Step {
    int revision;
    std::initializer_list<Ddl> statements;
    void (*build)(Connection&) = nullptr; // an area's own tables, built after the statements
};

// Revision 1: the foundation - system parameters, the change log, application locks, users.
// Users and groups of a PostgreSQL database are the server's roles; a single-file database keeps
// its own with salted password hashes. Areas append their steps below, never edit a released one.
const Step kSteps[] = {
    {1,
     {
         {Only::Both, "CREATE TABLE sys_params (name TEXT PRIMARY KEY, text_value TEXT, "
                      "num_value INTEGER, date_value {REAL})"},
         {Only::Both, "CREATE TABLE change_log (id {ID}, at {REAL} NOT NULL, user_name TEXT, "
                      "element_kind INTEGER, element_id INTEGER, action INTEGER, memo TEXT)"},
         {Only::Both, "CREATE INDEX change_log_at ON change_log (at)"},
         {Only::SQLite, "CREATE TABLE app_locks (name TEXT PRIMARY KEY, owner TEXT NOT NULL, "
                        "pid INTEGER, host TEXT, depth INTEGER NOT NULL)"},
         {Only::SQLite, "CREATE TABLE users (id {ID}, name TEXT NOT NULL UNIQUE, salt {BLOB}, "
                        "hash {BLOB}, is_admin INTEGER NOT NULL DEFAULT 0)"},
         {Only::SQLite, "CREATE TABLE user_groups (id {ID}, name TEXT NOT NULL UNIQUE)"},
         {Only::SQLite, "CREATE TABLE group_members (group_id INTEGER NOT NULL REFERENCES user_groups(id) "
                        "ON DELETE CASCADE, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                        "PRIMARY KEY (group_id, user_id))"},
         {Only::PostgreSQL, "CREATE OR REPLACE FUNCTION zem_fold(TEXT) RETURNS TEXT "
                            "LANGUAGE sql IMMUTABLE AS 'SELECT lower($1)'"},
         {Only::Both, "INSERT INTO sys_params (name, text_value, num_value) VALUES "
                      "('LOG', 'OFF', 30), ('LOGDOC', 'OFF', NULL), ('WEB_INTERFACE', NULL, 0)"},
     }},
    // Revision 2: access lists, rights, element trees, document states, menu actions, user parameters.
    {2, {}, createAccessTables},
    // Revision 3: agents (placed in the element tree) and the payroll's periods.
    {3, {}, [](Connection& conn) {
         createReferenceTables(conn);
         createPayrollTables(conn);
     }},
    // Revision 4: the other reference data. Groups keep no foreign keys to each other's tables, so
    // their order here is free; their procedures check what refers to what.
    {4, {}, [](Connection& conn) {
         createCurrencyTables(conn);
         createAccountTables(conn);
         createEntityTables(conn);
         createMiscTables(conn);
     }},
};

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

} // namespace

bool hasTable(Connection& conn, const QString& name)
{
    Statement q = conn.dialect().engine() == Engine::SQLite
        ? conn.statement("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?")
        : conn.statement("SELECT 1 FROM information_schema.tables WHERE "
                         "table_schema = current_schema() AND table_name = ?");
    q.run({name});
    return q.next();
}

int latestRevision()
{
    return std::end(kSteps)[-1].revision;
}

int currentRevision(Connection& conn)
{
    if (!hasSysParams(conn))
        return 0;
    return paramNumber(conn, "SELECT num_value FROM sys_params WHERE name = 'SCHEMA_REV'");
}

void createSchema(Connection& conn)
{
    if (hasSysParams(conn))
        throw Error(Error::Kind::Refused, QStringLiteral("The database is not empty."));
    for (const Step& step : kSteps)
        runStep(conn, step);
    WriteGuard guard(conn);
    conn.statement("INSERT INTO sys_params (name, text_value, num_value) VALUES "
                   "('VERSION', ?, ?), ('VERSION_P', ?, ?)")
        .run({QString::fromLatin1(kSchemaLabel), kSchemaVersion, QString::fromLatin1(kSchemaLabel),
              kPayrollVersion});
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
    if (report.from > latestRevision())
        throw Error(Error::Kind::Version,
                    QStringLiteral("The database (revision %1) is newer than this program (revision %2).")
                        .arg(report.from)
                        .arg(latestRevision()));
    if (report.from == latestRevision())
        return report;
    if (conn.dialect().engine() == Engine::SQLite) {
        const QFileInfo file(conn.settings().file);
        QString backup = file.absoluteFilePath() + QStringLiteral(".rev%1.bak").arg(report.from);
        for (int n = 2; QFileInfo::exists(backup); ++n)
            backup = file.absoluteFilePath() + QStringLiteral(".rev%1-%2.bak").arg(report.from).arg(n);
        conn.statement("VACUUM INTO ?").run({backup});
        report.backup = backup;
    }
    for (const Step& step : kSteps) {
        if (step.revision <= report.from)
            continue;
        runStep(conn, step);
        report.to = step.revision;
    }
    grantTablesToHolders(conn);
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
