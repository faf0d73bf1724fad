#include "database/scriptsql.h"

#include "database/error.h"

#include <QRegularExpression>
#include <functional>
#include <utility>

namespace zdb {

qint64 answerBytes(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return 5 + 2 * qint64(v.toString().size());
    case QMetaType::QByteArray: return 5 + qint64(v.toByteArray().size());
    default: return 9;
    }
}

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

void requireQuery(const QString& sql)
{
    static const QStringList kQueries = {QStringLiteral("select"), QStringLiteral("with"), QStringLiteral("values"),
                                         QStringLiteral("table")};
    if (!kQueries.contains(firstWord(sql)))
        refuseText();
}

// On a direct connection the role a query runs under is a setting of the session, and the
// session's own login (the book's owner) may set it back within the very statement: set_config,
// and the functions that run SQL text made while the query runs, are the ways to reach it from a
// query. A quoted identifier with escapes could spell them otherwise. None of them is taken. The
// owner could read everything without a script anyway: the book server's clients never come here.
void checkOwnersQuery(const QString& sql)
{
    static const QRegularExpression kEscapes(QStringLiteral(
                                                 "set_config|session_authorization|query_to_xml|ts_stat|ts_rewrite|u&\""),
                                             QRegularExpression::CaseInsensitiveOption);
    requireQuery(sql);
    if (kEscapes.match(sql).hasMatch())
        refuseText();
}

Error answerTooLarge(qint64 answerLimit)
{
    return Error(Error::Kind::Refused, QStringLiteral("The statement's answer is larger than the book server sends "
                                                      "(%1 bytes): ask for fewer rows or shorter values.")
                                           .arg(answerLimit));
}

// What the engine's refusal of a row too large for an answer says (see boundedQuery).
const char kRowTooLarge[] = "zem_answer_limit";

// The condition on a row "zem_row" that refuses it, when its text is larger than twice the limit,
// before the engine sends it (see boundedQuery).
QString rowBound(qint64 answerLimit)
{
    return QStringLiteral("CASE WHEN octet_length(ROW(zem_row.*)::text) > ") + QString::number(2 * answerLimit)
           + QStringLiteral(" THEN CAST(random() || ' ") + QLatin1String(kRowTooLarge)
           + QStringLiteral("' AS integer) = 0 ELSE true END");
}

QString withoutClosingSemicolons(QString sql)
{
    while (!sql.isEmpty() && (sql.back().isSpace() || sql.back() == u';'))
        sql.chop(1);
    return sql;
}

// The client library receives each row whole before any of its values can be counted, and one
// value may be larger than the server could hold for every session: the statement runs as a
// subquery whose rows the engine itself refuses before it sends them, when their text is larger
// than twice the limit (no value's text takes more than twice its bytes in an answer, bar numbers
// of very many digits). The refusal is a cast that fails on a text made anew for each row, so that
// it is not folded away before a row is seen; rows below that bound are counted exactly after.
// Only the user's own statement and numbers of ours make up the text; its values stay bound.
QString boundedQuery(QString sql, qint64 answerLimit)
{
    // Joined, not filled in: the statement's own text may hold what looks like a placeholder. The
    // text may be near the message limit: it is let go of as soon as it is in the query.
    sql = withoutClosingSemicolons(std::move(sql));
    const QString head = QStringLiteral("SELECT zem_row.* FROM (");
    const QString tail = QStringLiteral("\n) AS zem_row WHERE ") + rowBound(answerLimit);
    QString query;
    query.reserve(head.size() + sql.size() + tail.size());
    query.append(head).append(std::exchange(sql, QString())).append(tail);
    return query;
}

// Where each word of a statement stands that is outside brackets, literals, quoted names and
// comments (lower case): the statement's own clauses, which tell what it returns.
struct TopWord {
    QString text;
    qsizetype at = 0;
};

qsizetype endOfQuoted(const QString& sql, qsizetype i, QChar quote, bool backslashes)
{
    const qsizetype n = sql.size();
    for (++i; i < n; ++i) {
        if (backslashes && sql.at(i) == u'\\')
            ++i;
        else if (sql.at(i) == quote && (i + 1 >= n || sql.at(i + 1) != quote))
            return i + 1;
        else if (sql.at(i) == quote)
            ++i;
    }
    return n;
}

qsizetype endOfComment(const QString& sql, qsizetype i)
{
    int depth = 0;
    while (i < sql.size()) {
        if (sql.mid(i, 2) == QLatin1String("/*")) {
            ++depth;
            i += 2;
        } else if (sql.mid(i, 2) == QLatin1String("*/")) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return i;
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

std::vector<TopWord> topLevelWords(const QString& sql)
{
    static const QRegularExpression kDollarTag(QStringLiteral("\\G\\$([A-Za-z_][A-Za-z0-9_]*)?\\$"));
    std::vector<TopWord> out;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        const bool afterName = i > 0 && isNamePart(sql.at(i - 1));
        if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            i = endOfComment(sql, i);
        } else if (c == u'\'') {
            // E'...' takes backslash escapes; any other prefix (or none) does not.
            const bool escapes = i > 0 && sql.at(i - 1).toLower() == u'e' && !(i > 1 && isNamePart(sql.at(i - 2)));
            i = endOfQuoted(sql, i, c, escapes);
        } else if (c == u'"') {
            i = endOfQuoted(sql, i, c, false);
        } else if (c == u'$' && !afterName && kDollarTag.match(sql, i).hasMatch()) {
            const QString tag = kDollarTag.match(sql, i).captured();
            const qsizetype end = sql.indexOf(tag, i + tag.size());
            i = end < 0 ? n : end + tag.size();
        } else if (c == u'(' || c == u')') {
            depth += c == u'(' ? 1 : -1;
            ++i;
        } else if ((c.isLetter() || c == u'_') && !afterName) {
            qsizetype j = i;
            while (j < n && isNamePart(sql.at(j)))
                ++j;
            if (depth == 0)
                out.push_back({sql.mid(i, j - i).toLower(), i});
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

bool hasWordFrom(const std::vector<TopWord>& words, size_t from, QLatin1String word)
{
    for (size_t k = from; k < words.size(); ++k)
        if (words[k].text == word)
            return true;
    return false;
}

// An administrator's statement on the owner's connection, its rows bounded as boundedQuery bounds
// a query's: a query as that subquery; a writing statement that returns rows (RETURNING), and the
// main statement of a WITH, as the last item of a WITH (the engine runs a writing WITH item only
// at the top level, and a writing statement not inside a subquery). A statement that returns no
// rows runs as it stands, and so do those the engine runs only on their own (FETCH, EXECUTE,
// EXPLAIN, SHOW, CALL): their rows cannot be bounded before they are sent.
QString boundedWriting(const QString& text, qint64 answerLimit)
{
    static const QStringList kQueries = {QStringLiteral("select"), QStringLiteral("values"), QStringLiteral("table")};
    static const QStringList kWrites = {QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete")};
    const QString sql = withoutClosingSemicolons(text);
    const std::vector<TopWord> words = topLevelWords(sql);
    const QString first = firstWord(sql);
    const auto asLastItem = [&](qsizetype main, size_t mainWord) -> QString {
        const QString& kind = words[mainWord].text;
        const bool rows = kQueries.contains(kind) ? !hasWordFrom(words, mainWord, QLatin1String("into"))
                                                  : hasWordFrom(words, mainWord, QLatin1String("returning"));
        if (!rows)
            return sql;
        const QString before = main == 0 ? QStringLiteral("WITH ") : sql.left(main) + QStringLiteral("\n, ");
        return before + QStringLiteral("zem_row AS (") + sql.mid(main)
               + QStringLiteral("\n) SELECT zem_row.* FROM zem_row WHERE ") + rowBound(answerLimit);
    };
    if (kQueries.contains(first))
        return hasWordFrom(words, 0, QLatin1String("into")) ? sql : boundedQuery(sql, answerLimit);
    if (!words.empty() && kWrites.contains(first) && words.front().text == first)
        return asLastItem(0, 0);
    if (first == QLatin1String("with") && !words.empty() && words.front().text == first) {
        for (size_t k = 1; k < words.size(); ++k)
            if (kQueries.contains(words[k].text) || kWrites.contains(words[k].text))
                return asLastItem(words[k].at, k);
        return boundedQuery(sql, answerLimit); // its main statement in brackets: a query
    }
    return sql;
}

// The engine's refusal of a row that boundedQuery's bound stopped is the answer limit's.
void throwRowTooLarge(const Error& e, qint64 answerLimit)
{
    if (e.sqlState() == QLatin1String("22P02") && e.text().contains(QLatin1String(kRowTooLarge)))
        throw answerTooLarge(answerLimit);
}

ScriptRows collect(Statement& q, qint64 answerLimit)
{
    ScriptRows out;
    qint64 bytes = 0;
    for (int i = 0; i < q.columnCount(); ++i) {
        out.names << q.columnName(i);
        out.types << q.columnType(i);
        bytes += 9 + 2 * qint64(out.names.back().size());
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(out.names.size());
        for (int i = 0; i < out.names.size(); ++i) {
            // A value's raw bytes are counted before it is converted: one huge field stops here,
            // not after it is held again as a text twice its size.
            if (answerLimit >= 0 && bytes + q.rawSize(i) > answerLimit)
                throw answerTooLarge(answerLimit);
            row << q.value(i);
            bytes += answerBytes(row.back());
        }
        // Stopped as it grows past the limit, never held whole: one statement's answer must not
        // take the memory every other session needs.
        if (answerLimit >= 0 && bytes > answerLimit)
            throw answerTooLarge(answerLimit);
        out.rows.push_back(std::move(row));
    }
    return out;
}

// A text given to it alone is let go of once the statement is prepared, before it runs.
ScriptRows runPlain(Connection& conn, QString sql, const QVariantList& values, qint64 answerLimit = -1)
{
    Statement q = conn.scriptStatement(std::exchange(sql, QString()));
    q.run(values);
    ScriptRows out = collect(q, answerLimit);
    if (out.names.isEmpty())
        out.affected = q.rowsAffected();
    return out;
}

} // namespace

namespace {
ScriptSqlCheck g_readerCheck = nullptr;
} // namespace

void setScriptSqlCheck(ScriptSqlCheck check)
{
    g_readerCheck = check;
}

void requireScriptSqlReader(Connection& conn)
{
    if (!g_readerCheck)
        throw Error(Error::Kind::Refused, QStringLiteral("A script's own SQL is not available: the book's rights "
                                                         "are not in force."));
    g_readerCheck(conn);
}

bool scriptSqlMayWrite(Connection& conn)
{
    Statement q = conn.statement("SELECT num_value FROM sys_params WHERE name = 'SCRIPT_SQL_ADMIN'");
    q.run({});
    const bool allowed = q.next() && q.integer(0) == 1;
    return allowed && conn.dialect().isAdmin(conn);
}

ScriptRows runScriptSqlWriting(Connection& conn, const QString& sql, const QVariantList& values, qint64 answerLimit)
{
    if (answerLimit < 0 || conn.dialect().engine() != Engine::PostgreSQL)
        return runPlain(conn, sql, values, answerLimit);
    try {
        return runPlain(conn, boundedWriting(sql, answerLimit), values, answerLimit);
    } catch (const Error& e) {
        throwRowTooLarge(e, answerLimit);
        throw;
    }
}

namespace {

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

// Runs the statement after `prepare` and then `undo`, which ends the read-only part, whether the
// statement succeeded or not.
ScriptRows runUndone(Connection& conn, QString sql, const QVariantList& values, const QString& undo,
                     const std::function<void()>& prepare, qint64 answerLimit = -1)
{
    try {
        prepare();
        ScriptRows out = runPlain(conn, std::move(sql), values, answerLimit);
        out.affected = -1;
        conn.execDirect(undo);
        return out;
    } catch (...) {
        try {
            conn.execDirect(undo);
        } catch (const Error&) {
            // a lost link took the transaction (and its session's locks) with it
        }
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
    return runUndone(conn, sql, values, undo, [&] {
        if (nested)
            conn.execDirect(QStringLiteral("SET TRANSACTION READ ONLY"));
        conn.execDirect(QStringLiteral("SET LOCAL ROLE zemvik_script"));
    });
}

} // namespace

ScriptRows runScriptSqlReadOnly(Connection& conn, const QString& sql, const QVariantList& values)
{
    if (conn.dialect().engine() == Engine::SQLite)
        return runSqliteReading(conn, sql, values);
    if (scriptSqlMayWrite(conn))
        return runPlain(conn, sql, values);
    checkOwnersQuery(sql);
    requireScriptSqlReader(conn);
    return runPostgresReading(conn, sql, values);
}

// The script login's statements run beside everyone's on the book server: the functions that end
// or interrupt another session of the role (PostgreSQL lets a role signal its own sessions, and
// EXECUTE on them is everyone's) are refused by name, with those that would run SQL text made
// while the query runs, and the identifiers with escapes that could spell either otherwise.
void refuseSignals(const QString& sql)
{
    static const QRegularExpression kRefused(
        QStringLiteral("pg_terminate_backend|pg_cancel_backend|query_to_xml|ts_stat|ts_rewrite|u&\""),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kRefused.match(sql);
    if (m.hasMatch())
        throw Error(Error::Kind::Refused, QStringLiteral("A statement of a script may not end or interrupt other "
                                                         "sessions, nor run SQL text it makes: '%1' is refused.")
                                              .arg(m.captured()));
}

ScriptRows runScriptSqlAsScriptLogin(Connection& conn, QString sql, const QVariantList& values, int timeoutMs,
                                     qint64 answerLimit)
{
    requireQuery(sql);
    refuseSignals(sql);
    // Session-level advisory locks outlive a rollback: a script's statement could otherwise keep a
    // named lock of the book from everyone for as long as the server runs.
    const QString undo = QStringLiteral("ROLLBACK; SELECT pg_advisory_unlock_all()");
    conn.execDirect(QStringLiteral("BEGIN READ ONLY"));
    try {
        return runUndone(
            conn, answerLimit >= 0 ? boundedQuery(std::move(sql), answerLimit) : std::move(sql), values, undo,
            [&] {
                Statement setup = conn.statement(
                    "SELECT set_config('statement_timeout', ?, true), has_table_privilege('users', 'SELECT')");
                setup.run({QString::number(timeoutMs)});
                if (!setup.next() || setup.value(1).toBool())
                    throw Error(Error::Kind::Refused,
                                QStringLiteral("The book server's script login may read the book's users: its settings "
                                               "must name the login of the role zemvik_script ('script')."));
            },
            answerLimit);
    } catch (const Error& e) {
        throwRowTooLarge(e, answerLimit);
        throw;
    }
}

} // namespace zdb
