#include "database/scriptsql.h"

#include "database/error.h"

#include <QRegularExpression>

namespace zdb {

namespace {

[[noreturn]] void refuseText()
{
    throw Error(Error::Kind::Refused, QStringLiteral("A script's own SQL may only read the book; it changes the "
                                                     "book through the book's procedures."));
}

// The first word of the text past blanks, comments and opening brackets, in lower case.
QString firstWord(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql.at(i).isSpace() || sql.at(i) == u'(') {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && sql.at(j).isLetter())
        ++j;
    return sql.mid(i, j - i).toLower();
}

// The role a query runs under is a setting of the session, and the session's own user (the
// book's owner) may set it back within the very statement: set_config, and the functions that
// run SQL text made while the query runs, are the ways to reach it from a query. A quoted
// identifier with escapes could spell them otherwise. None of them is taken.
void checkQuery(const QString& sql)
{
    static const QStringList kQueries = {QStringLiteral("select"), QStringLiteral("with"), QStringLiteral("values"),
                                         QStringLiteral("table")};
    static const QRegularExpression kEscapes(QStringLiteral(
                                                 "set_config|session_authorization|query_to_xml|ts_stat|ts_rewrite|u&\""),
                                             QRegularExpression::CaseInsensitiveOption);
    if (!kQueries.contains(firstWord(sql)) || kEscapes.match(sql).hasMatch())
        refuseText();
}

ScriptRows collect(Statement& q)
{
    ScriptRows out;
    for (int i = 0; i < q.columnCount(); ++i) {
        out.names << q.columnName(i);
        out.types << q.columnType(i);
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(out.names.size());
        for (int i = 0; i < out.names.size(); ++i)
            row << q.value(i);
        out.rows.push_back(std::move(row));
    }
    return out;
}

ScriptRows runPlain(Connection& conn, const QString& sql, const QVariantList& values)
{
    Statement q = conn.scriptStatement(sql);
    q.run(values);
    ScriptRows out = collect(q);
    if (out.names.isEmpty())
        out.affected = q.rowsAffected();
    return out;
}

bool adminMayWrite(Connection& conn)
{
    Statement q = conn.statement("SELECT num_value FROM sys_params WHERE name = 'SCRIPT_SQL_ADMIN'");
    q.run({});
    const bool allowed = q.next() && q.integer(0) == 1;
    return allowed && conn.dialect().isAdmin(conn);
}

ScriptRows runSqliteReading(Connection& conn, const QString& sql, const QVariantList& values)
{
    conn.execDirect(QStringLiteral("PRAGMA query_only = ON"));
    try {
        ScriptRows out = runPlain(conn, sql, values);
        conn.execDirect(QStringLiteral("PRAGMA query_only = OFF"));
        return out;
    } catch (...) {
        conn.execDirect(QStringLiteral("PRAGMA query_only = OFF"));
        throw;
    }
}

// Everything from the start of the read-only part to its end is undone, whatever the statement
// did to the session's settings: a savepoint's rollback inside the client's transaction, else the
// transaction's own.
ScriptRows runPostgresReading(Connection& conn, const QString& sql, const QVariantList& values)
{
    const bool nested = conn.inTransaction();
    conn.execDirect(nested ? QStringLiteral("SAVEPOINT zem_script_sql") : QStringLiteral("BEGIN READ ONLY"));
    const QString undo = nested
                             ? QStringLiteral("ROLLBACK TO SAVEPOINT zem_script_sql; RELEASE SAVEPOINT zem_script_sql")
                             : QStringLiteral("ROLLBACK");
    try {
        if (nested)
            conn.execDirect(QStringLiteral("SET TRANSACTION READ ONLY"));
        conn.execDirect(QStringLiteral("SET LOCAL ROLE zemvik_script"));
        ScriptRows out = runPlain(conn, sql, values);
        out.affected = -1;
        conn.execDirect(undo);
        return out;
    } catch (...) {
        try {
            conn.execDirect(undo);
        } catch (const Error&) {
            // a lost link took the transaction with it
        }
        throw;
    }
}

} // namespace

ScriptRows runScriptSqlReadOnly(Connection& conn, const QString& sql, const QVariantList& values)
{
    if (conn.dialect().engine() == Engine::SQLite)
        return runSqliteReading(conn, sql, values);
    if (adminMayWrite(conn))
        return runPlain(conn, sql, values);
    checkQuery(sql);
    return runPostgresReading(conn, sql, values);
}

} // namespace zdb
