/*
 * Builds a book's tables and brings older books up to date by running numbered steps in order. The
 * revision reached is kept in the SCHEMA_REV row of sys_params, and that table's presence tells a
 * book from an empty database. Creating runs the steps up to a chosen revision and then writes the
 * version rows; upgrading checks those rows first and runs just the steps above the stored
 * revision. The schema check changes no tables and returns its findings as text.
 */
#include "database/schema.h"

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

// The two comparisons agree when both are true or both are false, so a statement marked for one
// engine alone that is not SQLite runs exactly when the connection is not SQLite.
bool applies(Only only, Engine engine)
{
    return only == Only::Both || (only == Only::SQLite) == (engine == Engine::SQLite);
}

void runStep(Connection& conn, const Step& step)
{
    // During an upgrade this guard sits inside the one upgradeSchema holds, so the step's work
    // lasts only if the outer commit succeeds too.
    WriteGuard guard(conn);
    for (const Ddl& d : step.statements)
        if (applies(d.only, conn.dialect().engine()))
            conn.execDirect(conn.dialect().ddl(QString::fromUtf8(d.text)));
    // The build function comes after the statements, so it can fill or read tables that this same
    // step has just created.
    if (step.build)
        step.build(conn);
    // Written under the same guard as the step's changes, so the stored number cannot run ahead of
    // a step that failed. The first step of a new book has to create sys_params, with name unique,
    // before this line is reached; later steps overwrite the row.
    conn.statement("INSERT INTO sys_params (name, num_value) VALUES ('SCHEMA_REV', ?) "
                   "ON CONFLICT (name) DO UPDATE SET num_value = excluded.num_value")
        .run({step.revision});
    guard.commit();
}

bool hasSysParams(Connection& conn)
{
    return hasTable(conn, QStringLiteral("sys_params"));
}

// A missing row reads as 0, and so does a NULL value, so callers see an absent version as a
// mismatch and not as an error.
int paramNumber(Connection& conn, Sql sql)
{
    Statement q = conn.statement(sql);
    q.run({});
    return q.next() ? q.value(0).toInt() : 0;
}

// The test word includes Ё, which lies outside the А to Я range in Unicode, so folding that covers
// just that range fails as well.
bool foldsCyrillic(Connection& conn)
{
    Statement q = conn.statement("SELECT CASE WHEN zem_fold('ЁЖИК') = 'ёжик' THEN 1 ELSE 0 END");
    q.run({});
    return q.next() && q.value(0).toInt() == 1;
}

// What a script's own SQL may read of a PostgreSQL book (the role "zemvik_script" of revision 16):
// every table but the users and their password hashes, the groups, the access lists and rights,
// and the change log. Granted again after every upgrade, so that the tables a later revision adds
// are readable too.
void grantScriptReading(Connection& conn)
{
    // The revision is read after the steps have run under the caller's guard, so it is the new
    // one. A book created at a revision below 16 has no such role, and the grants would fail.
    if (conn.dialect().engine() != Engine::PostgreSQL || currentRevision(conn) < 16)
        return;
    // The list names the exceptions: a table left out of it becomes readable to scripts, so a new
    // table with restricted contents must be added here.
    conn.execDirect(QStringLiteral(
        "DO $$ DECLARE t TEXT; BEGIN "
        "FOR t IN SELECT tablename FROM pg_tables WHERE schemaname = current_schema() LOOP "
        "IF t IN ('users', 'user_groups', 'group_members', 'acl_entries', 'holder_rights', 'state_flags', "
        "'state_next', 'change_log') THEN EXECUTE format('REVOKE ALL ON %I FROM zemvik_script', t); "
        "ELSE EXECUTE format('GRANT SELECT ON %I TO zemvik_script', t); END IF; "
        "END LOOP; END $$"));
}

// The users of an older PostgreSQL book that are server logins, which the upgrade moves into the
// book's own tables.
QStringList serverLoginUsers(Connection& conn)
{
    QStringList out;
    if (conn.dialect().engine() != Engine::PostgreSQL || !hasTable(conn, QStringLiteral("app_roles")))
        return out;
    Statement q = conn.statement("SELECT name FROM app_roles WHERE is_group = 0 ORDER BY name");
    q.run({});
    while (q.next())
        out << q.text(0);
    return out;
}

} // namespace

int latestRevision()
{
    // Takes the last step as the newest, so the steps must be listed in ascending order of
    // revision and the list must not be empty.
    return schema::steps().back().revision;
}

int currentRevision(Connection& conn)
{
    // Without this test the query would fail on a database that has no sys_params; 0 stands for no
    // revision at all.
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
    grantScriptReading(conn);
    // Plain inserts, unlike the revision row: a step that had already written VERSION or VERSION_P
    // would make this fail on the unique name.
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
    // Both ends start equal, so the early return below reports an upgrade that changed nothing.
    report.from = report.to = currentRevision(conn);
    // Placed ahead of the revision checks, so leftovers are removed even when the book turns out
    // to be up to date.
    if (conn.dialect().engine() == Engine::SQLite)
        report.leftovers = removeLeftovers(conn.settings().file);
    if (report.from > latestRevision())
        throw Error(Error::Kind::Version,
                    QStringLiteral("The database (revision %1) is newer than this program (revision %2).")
                        .arg(report.from)
                        .arg(latestRevision()));
    if (report.from == latestRevision())
        return report;
    // The copy is taken before the guard opens and any step runs, so it holds the book at its old
    // revision.
    if (conn.dialect().engine() == Engine::SQLite)
        report.backup = makeSafetyCopy(conn, report.from);
    // The names must be collected before the steps run, because the steps move these users out of
    // the server's logins.
    if (const QStringList logins = serverLoginUsers(conn); !logins.isEmpty())
        report.notes << QStringLiteral("The users %1 no longer log on to the PostgreSQL server: they become users "
                                       "of the book, lose their rights on its tables and may no longer connect "
                                       "to its database. Each reaches the book through the book server once an "
                                       "administrator has set a password for it (the users window, or the "
                                       "procedure sp_password).")
                            .arg(logins.join(QStringLiteral(", ")));
    // All the missing steps in one transaction: an upgrade that fails half-way leaves the
    // database at the revision it had.
    WriteGuard guard(conn);
    int reached = report.from;
    for (const Step& step : schema::steps()) {
        // For a book at revision 14 and steps up to 16, steps 15 and 16 run and the report ends at
        // 16.
        if (step.revision <= report.from)
            continue;
        runStep(conn, step);
        reached = step.revision;
    }
    grantScriptReading(conn);
    guard.commit();
    report.to = reached;
    return report;
}

// Gathers every mismatch instead of stopping at the first; only a missing sys_params ends the
// check early, since the later queries read it. An empty list means no problem was found.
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
            // SQLite answers with a single row "ok" for a sound file, and otherwise with rows that
            // describe the damage, which are passed on as they are.
            if (line != QLatin1String("ok"))
                problems << line;
        }
    }
    return problems;
}

} // namespace zdb
