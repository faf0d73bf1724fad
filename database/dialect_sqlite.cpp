#include "database/connection.h"
#include "database/dialect_engines.h"
#include "database/error.h"
#include "database/totals.h"

#include <QSysInfo>
#include <QMutex>
#include <QSet>
#include <cerrno>
#include <limits>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

namespace zdb {

namespace {

// SQLite's lower() folds ASCII only; Cyrillic names must fold too.
void foldFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray folded = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toLower().toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// The month (yyyymm) of an automation date, as the turnover totals count it: the view of the
// totals reads the transactions not merged yet by it.
void monthFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, totals::monthOf(sqlite3_value_double(argv[0])));
}

// Owners of SQLite application locks that are alive in this process.
QMutex g_ownersMutex;
QSet<QString> g_liveOwners;

QString hostName()
{
    static const QString name = QSysInfo::machineHostName();
    return name;
}

bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false; // no such process id can exist
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

bool ownerAlive(const QString& owner, qint64 pid, const QString& host)
{
    if (host != hostName())
        return true; // another machine's connection: we cannot tell, so it holds
    if (pid == ::getpid()) {
        QMutexLocker lock(&g_ownersMutex);
        return g_liveOwners.contains(owner);
    }
    return processAlive(pid);
}

// Without figures of its tables the planner takes the tree's covering index on the element kind
// alone for the questions about one level, and reads every item of the kind once per row (a level
// of 10,000 takes seconds). A book whose tree has no figures yet gets them once; they stay valid
// as it grows, since what they tell (a kind holds many items, a parent few) does not change.
void analyzeOnce(Connection& conn)
try {
    Statement has =
        conn.statement("SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'tree_items'), "
                       "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1')");
    has.run({});
    if (!has.next() || has.value(0).toInt() == 0)
        return;
    if (has.value(1).toInt() != 0) {
        Statement figures = conn.statement("SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'tree_items'");
        figures.run({});
        if (figures.next() && figures.value(0).toInt() != 0)
            return;
    }
    conn.execDirect(QStringLiteral("ANALYZE"));
} catch (const Error&) {
    // A book that cannot be written (a read-only file) keeps working without the figures.
}

} // namespace

void SqliteDialect::refreshStatistics(Connection&, const char*) const
{
    // Its statements are planned on every preparation, and an equality on a key takes the
    // index whatever the statistics say: nothing to refresh.
}

void SqliteDialect::prepareConnection(Connection& conn) const
{
    conn.execDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
    // A save the program reported done survives a power cut: the log is synced at each commit.
    conn.execDirect(QStringLiteral("PRAGMA synchronous=FULL"));
    conn.execDirect(QStringLiteral("PRAGMA foreign_keys=ON"));
    // A large unit of work (an import of many documents) keeps its pages in memory rather than
    // spilling them into the log before its commit, and the undo of its statements and savepoints
    // in memory rather than in temporary files. The cache is a limit, taken as pages are read.
    conn.execDirect(QStringLiteral("PRAGMA cache_size=-65536"));
    conn.execDirect(QStringLiteral("PRAGMA temp_store=MEMORY"));
    if (auto* h = static_cast<sqlite3*>(conn.nativeHandle())) {
        sqlite3_create_function_v2(h, "zem_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, foldFunction, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(h, "zem_month", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, monthFunction,
                                   nullptr, nullptr, nullptr);
    }
    analyzeOnce(conn);
    QMutexLocker lock(&g_ownersMutex);
    g_liveOwners.insert(conn.ownerToken());
}

int SqliteDialect::takeLock(Connection& conn, const QString& name) const
{
    WriteGuard guard(conn);
    int result = 0;
    {
        Statement find = conn.statement("SELECT owner, pid, host FROM app_locks WHERE name = ?");
        find.run({name});
        if (find.next()) {
            const QString owner = find.value(0).toString();
            if (owner == conn.ownerToken()) {
                result = 1; // taken again by its owner: counted
            } else if (ownerAlive(owner, find.value(1).toLongLong(), find.value(2).toString())) {
                return -1;
            }
        }
    }
    if (result == 1) {
        conn.statement("UPDATE app_locks SET depth = depth + 1 WHERE name = ?").run({name});
    } else {
        conn.statement("DELETE FROM app_locks WHERE name = ?").run({name});
        conn.statement("INSERT INTO app_locks (name, owner, pid, host, depth) VALUES (?, ?, ?, ?, 1)")
            .run({name, conn.ownerToken(), qint64(::getpid()), hostName()});
    }
    guard.commit();
    return 0;
}

int SqliteDialect::releaseLock(Connection& conn, const QString& name) const
{
    WriteGuard guard(conn);
    int depth = 0;
    {
        Statement find = conn.statement("SELECT depth FROM app_locks WHERE name = ? AND owner = ?");
        find.run({name, conn.ownerToken()});
        if (!find.next())
            return -999;
        depth = find.value(0).toInt();
    }
    if (depth > 1)
        conn.statement("UPDATE app_locks SET depth = depth - 1 WHERE name = ?").run({name});
    else
        conn.statement("DELETE FROM app_locks WHERE name = ?").run({name});
    guard.commit();
    return 0;
}

void SqliteDialect::releaseAllLocks(Connection& conn) const
{
    {
        QMutexLocker lock(&g_ownersMutex);
        g_liveOwners.remove(conn.ownerToken());
    }
    {
        Statement probe = conn.statement("SELECT 1 FROM sqlite_master WHERE type='table' AND name='app_locks'");
        probe.run({});
        if (!probe.next())
            return;
    }
    // Most connections end holding no lock. The delete would wait for the write lock, for as long
    // as another connection's transaction is open (up to the busy timeout), only to find nothing;
    // the read does not wait.
    {
        Statement held = conn.statement("SELECT 1 FROM app_locks WHERE owner = ? LIMIT 1");
        held.run({conn.ownerToken()});
        if (!held.next())
            return;
    }
    conn.statement("DELETE FROM app_locks WHERE owner = ?").run({conn.ownerToken()});
}

bool SqliteDialect::isAdmin(Connection& conn) const
{
    return bookUserIsAdmin(conn, !conn.actsForBookUser());
}

Dialect::Standing SqliteDialect::standing(Connection& conn) const
{
    return askStanding(conn, ZDB_BOOK_USER_STANDING, {conn.actsForBookUser() ? 0 : 1, conn.user(), conn.user()});
}

QStringList SqliteDialect::groupsOf(Connection& conn, const QString& user) const
{
    return bookGroupsOf(conn, user);
}

qint64 SqliteDialect::databaseSize(Connection& conn) const
{
    Statement q = conn.statement("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
    q.run({});
    return q.next() ? q.value(0).toLongLong() : 0;
}

} // namespace zdb
