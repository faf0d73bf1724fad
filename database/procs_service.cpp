// Services of the connection: the user's standing, server facts, application locks, the change
// log and the statistics of the database.

#include "database/access/holders.h"
#include "database/error.h"
#include "database/oledate.h"
#include "database/registry.h"
#include "database/schema.h"

namespace zdb {

namespace procs_service {

// Return value 1 when the logged-on user administers this database, else 0.
void bp_user_isadmin(Call& c)
{
    c.setReturn(c.conn().dialect().isAdmin(c.conn()) ? 1 : 0);
}

// One row: name, version, description (several lines), creation date, size in megabytes (money).
void bp_srv_info(Call& c)
{
    Connection& conn = c.conn();
    const bool sqlite = conn.dialect().engine() == Engine::SQLite;
    QString version;
    {
        Statement q = sqlite ? conn.statement("SELECT sqlite_version()") : conn.statement("SELECT version()");
        q.run({});
        if (q.next())
            version = q.value(0).toString();
    }
    QVariant created;
    {
        Statement q = conn.statement("SELECT date_value FROM sys_params WHERE name = 'CREATED'");
        q.run({});
        if (q.next())
            created = q.value(0);
    }
    const ConnectionSettings& s = conn.settings();
    const QString where = sqlite ? s.file : QStringLiteral("%1:%2/%3").arg(s.host).arg(s.port).arg(s.database);
    const QString description = QStringLiteral("%1 %2\n%3\nUser: %4\nSchema: %5, revision %6")
                                    .arg(conn.dialect().engineName(), version, where, conn.user())
                                    .arg(kSchemaVersion)
                                    .arg(currentRevision(conn));
    // Megabytes with four decimals, as ten-thousandths.
    const qint64 bytes = conn.dialect().databaseSize(conn);
    const qint64 size = bytes * 10000 / (1024 * 1024);
    c.addResult(ResultSet({{conn.dialect().engineName(), version, description, created, size}},
                          {ColumnKind::Value, ColumnKind::Value, ColumnKind::Value, ColumnKind::Date, ColumnKind::Money}));
}

std::vector<QVariantList> nameRows(const QStringList& names)
{
    std::vector<QVariantList> rows;
    for (const QString& n : names)
        rows.push_back({n});
    return rows;
}

void bp_user_getgroups(Call& c)
{
    c.addResult(ResultSet(nameRows(c.conn().dialect().groupsOf(c.conn(), c.conn().user()))));
}

void bp_user_getgroups2(Call& c)
{
    const QString user = storedHolderName(c.conn(), c.argText(0));
    c.addResult(ResultSet(nameRows(c.conn().dialect().groupsOf(c.conn(), user))));
}

// (name) -> 0 taken (again, by its holder), negative when another session holds it.
void bp_applock(Call& c)
{
    if (c.argText(0).isEmpty())
        throw Error(Error::Kind::BadInput, QStringLiteral("A lock needs a name."));
    const int result = c.conn().dialect().takeLock(c.conn(), c.argText(0));
    if (result >= 0)
        c.conn()
            .statement("INSERT INTO lock_holders (name, user_name, since) VALUES (?, ?, ?) ON CONFLICT (name) "
                       "DO UPDATE SET user_name = excluded.user_name, since = excluded.since")
            .run({c.argText(0), c.conn().user(), oleDateNow()});
    c.setReturn(result);
}

// (name). Row: the logon name of the last session that took the lock and when; none when no
// session ever took it.
void bp_applock_holder(Call& c)
{
    Statement q = c.conn().statement("SELECT user_name, since FROM lock_holders WHERE name = ?");
    q.run({c.argText(0)});
    std::vector<QVariantList> rows;
    if (q.next())
        rows.push_back({q.value(0), q.value(1)});
    c.addResult(ResultSet(std::move(rows), {ColumnKind::Value, ColumnKind::Date}));
}

void bp_appunlock(Call& c)
{
    c.setReturn(c.conn().dialect().releaseLock(c.conn(), c.argText(0)));
}

// Removes the records older than the days the LOG parameter keeps (none when it keeps 0 days).
void bp_log_cleardays(Call& c)
{
    int days = 0;
    {
        Statement q = c.conn().statement("SELECT num_value FROM sys_params WHERE name = 'LOG'");
        q.run({});
        if (q.next())
            days = q.value(0).toInt();
    }
    if (days <= 0)
        return;
    c.conn().statement("DELETE FROM change_log WHERE at < ?").run({oleDateNow() - days});
}

void bp_log_clearnow(Call& c)
{
    c.conn().statement("DELETE FROM change_log").run({});
}

// Return value: the number of change-log records.
void bp_log_size(Call& c)
{
    Statement q = c.conn().statement("SELECT count(*) FROM change_log");
    q.run({});
    c.setReturn(q.next() ? q.value(0).toInt() : 0);
}

// One row of five counters, what a bookkeeper looks at to judge the size of a book:
//   1 accounts, 2 agents (counterparties), 3 operations, 4 transactions (entries), 5 documents.
// A table that the database does not have yet counts 0.
void bp_database_stat(Call& c)
{
    struct Counter {
        const char* table;
        Sql count;
    };
    static const Counter counters[] = {
        {"accounts", "SELECT count(*) FROM accounts"},     {"agents", "SELECT count(*) FROM agents"},
        {"operations", "SELECT count(*) FROM operations"}, {"transactions", "SELECT count(*) FROM transactions"},
        {"documents", "SELECT count(*) FROM documents"},
    };
    QVariantList row;
    for (const Counter& counter : counters) {
        int n = 0;
        if (hasTable(c.conn(), QString::fromLatin1(counter.table))) {
            Statement q = c.conn().statement(counter.count);
            q.run({});
            if (q.next())
                n = q.value(0).toInt();
        }
        row << n;
    }
    c.addResult(ResultSet(std::vector<QVariantList>{row}));
}

const Procedure kProcedures[] = {
    {"bp_user_isadmin", bp_user_isadmin, "", Access::Reads, kAnyone},
    {"bp_srv_info", bp_srv_info, "", Access::Reads, kAnyone},
    {"bp_user_getgroups", bp_user_getgroups, "", Access::Reads, kAnyone},
    {"bp_user_getgroups2", bp_user_getgroups2, "t", Access::Reads, kAnyone},
    {"bp_applock", bp_applock, "t", kAnyone},
    {"bp_applock_holder", bp_applock_holder, "t", Access::Reads, kAnyone},
    {"bp_appunlock", bp_appunlock, "t", kAnyone},
    // An administrator's logon trims the change log to the days the book keeps; the log is the
    // administrator's record of what others did, so no one else prunes it.
    {"bp_log_cleardays", bp_log_cleardays, "", kAdmin},
    {"bp_log_clearnow", bp_log_clearnow, "", kAdmin},
    {"bp_log_size", bp_log_size, "", Access::Reads, kAnyone},
    {"bp_database_stat", bp_database_stat, "", Access::Reads, kAnyone},
};

} // namespace procs_service

std::span<const Procedure> serviceProcedures()
{
    return procs_service::kProcedures;
}

} // namespace zdb
