// The turnover totals against the transactions after every kind of change the procedures make to
// done transactions, on both engines: each change in its own transaction, the totals then compared
// with what the transactions give.

#include "database/error.h"
#include "database/registry.h"
#include "database/schema.h"
#include "database/tests/engine_param.h"
#include "database/totals.h"

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace zdb;

// Named: the test program compiles many files as one, whose file-local names repeat.
namespace totals_test {
namespace {

constexpr double kJan = 46027; // 06.01.2026
constexpr double kFeb = 46063; // 11.02.2026
constexpr double kDec = 46003; // 13.12.2025

int run(Connection& conn, const char* name, QVariantList args)
{
    return zdbtest::callProcedure(conn, name, std::move(args)).returnValue().value_or(0);
}

int saveOperation(Connection& conn, int id, double date, int done)
{
    QVariantList args(30);
    args[0] = id;
    args[1] = date;
    args[6] = done;
    return run(conn, "bp_operation_update", args);
}

struct Posting {
    int debit = 1, credit = 2;
    qint64 sum = 1000000;
    int agentTo = 0, agentFrom = 0, entity = 0;
    double date = 0; // the operation's
};

int saveTransaction(Connection& conn, int id, int op, const Posting& p)
{
    QVariantList args(24);
    args[0] = id;
    args[1] = op;
    args[2] = 0;
    args[3] = 0;
    args[4] = p.date;
    args[5] = p.debit;
    args[6] = p.credit;
    args[7] = p.agentTo;
    args[8] = p.agentFrom;
    args[9] = p.entity;
    args[10] = p.sum;
    args[11] = qlonglong(30000);
    return run(conn, "bp_trans_update", args);
}

// A done document of two transactions, the first with an analytics row and a currency row.
struct Document {
    int op = 0, first = 0, second = 0;
};

// The error the commit fails with (a failure of the test when it goes through).
Error commitFailure(Connection& conn)
{
    try {
        conn.commit();
    } catch (const Error& e) {
        return e;
    }
    ADD_FAILURE() << "the commit went through";
    return Error(Error::Kind::Engine, QString());
}

Document saveDocument(Connection& conn, double date, int done = 2)
{
    Document d;
    d.op = saveOperation(conn, 0, date, done);
    d.first = saveTransaction(conn, 0, d.op, {1, 2, 1200000, 1, 2, 1});
    d.second = saveTransaction(conn, 0, d.op, {2, 3, 340000, 0, 1, 2});
    run(conn, "bp_trans_misc", {0, d.first, 7, 1});
    run(conn, "bp_trans_curs", {0, d.first, 1, 0, 1, qlonglong(50000), 0, 0});
    run(conn, "bp_trans_setdone", {d.op});
    return d;
}

class TotalsTest : public zdbtest::EngineTest {
protected:
    void SetUp() override
    {
        zdbtest::EngineTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* sql :
             {"INSERT INTO accounts (acc_id, acc_name, acc_code, acc_guid) VALUES (1, 'A', '10', 'a1'), "
              "(2, 'B', '20', 'a2'), (3, 'C', '30', 'a3')",
              "INSERT INTO agents (ag_id, ag_name, ag_guid) VALUES (1, 'X', 'g1'), (2, 'Y', 'g2')",
              "INSERT INTO entities (ent_id, ent_name, ent_guid) VALUES (1, 'P', 'e1'), (2, 'Q', 'e2')",
              "INSERT INTO currencies (cur_id, cur_short) VALUES (1, 'USD'), (2, 'EUR')",
              "INSERT INTO misc_items (msc_id, msc_type, msc_no, msc_name, msc_guid) VALUES (7, 1, 1, 'M', 'm7'), "
              "(8, 1, 1, 'N', 'm8'), (70, -1, 1, 'T', 'm70')"})
            conn_->execDirect(QString::fromLatin1(sql));
    }

    // Runs the change in a transaction of its own and compares the totals with the transactions.
    void expectAgree(const char* what, const std::function<void()>& change)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(conn_->begin());
        change();
        ASSERT_TRUE(conn_->commit());
        EXPECT_EQ(totals::verify(*conn_).join(u'\n').toStdString(), "");
    }

    qint64 scalar(Sql sql)
    {
        Statement q = conn_->statement(sql);
        q.run({});
        return q.next() ? q.integer(0) : -1;
    }
    // A book of an older revision with the rows the statements write past the procedures.
    static std::unique_ptr<Connection> olderBook(zdbtest::TestDatabase& db, int revision,
                                                 std::initializer_list<const char*> statements)
    {
        auto conn = db.connect();
        createSchemaAtRevision(*conn, revision);
        for (const char* sql : statements)
            conn->execDirect(QString::fromLatin1(sql));
        return conn;
    }
    qint64 totalsRows() { return scalar("SELECT COUNT(*) FROM turnover_totals"); }
    qint64 deltaRows() { return scalar("SELECT COUNT(*) FROM turnover_deltas"); }
    // What the totals do not hold yet: the deltas and, on SQLite, the transactions past the mark.
    static qint64 unmerged(Connection& conn)
    {
        Statement q =
            conn.statement(conn.dialect().engine() == Engine::SQLite
                               ? Sql("SELECT (SELECT COUNT(*) FROM turnover_deltas) + (SELECT COUNT(*) FROM transactions "
                                     "WHERE tr_id > (SELECT tm_last FROM turnover_mark))")
                               : Sql("SELECT COUNT(*) FROM turnover_deltas"));
        q.run({});
        return q.next() ? q.integer(0) : -1;
    }
    // On SQLite, every change from now on through the deltas, as on PostgreSQL: the mark past
    // any transaction to come (the totals must hold all there are).
    void markAhead()
    {
        if (GetParam() == Engine::SQLite)
            conn_->execDirect(QStringLiteral("UPDATE turnover_mark SET tm_last = 1000000000"));
    }
    // Both tables whole, for telling that nothing changed.
    QStringList stored()
    {
        QStringList rows;
        for (const Sql sql : {Sql("SELECT tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, tt_dqty, tt_cqty, "
                                  "tt_dcount, tt_ccount FROM turnover_totals ORDER BY 1, 2, 3, 4"),
                              Sql("SELECT tt_kind, acc_id, tt_key, tt_month, tt_debit, tt_credit, tt_dqty, tt_cqty, "
                                  "tt_dcount, tt_ccount FROM turnover_deltas ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10")}) {
            Statement q = conn_->statement(sql);
            q.run({});
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < 10; ++i)
                    row << QString::number(q.integer(i));
                rows << row.join(u',');
            }
            rows << QStringLiteral("--");
        }
        return rows;
    }
};

TEST_P(TotalsTest, FollowEveryChangeOfDoneTransactions)
{
    Document doc, draft;
    Connection& conn = *conn_;
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"new documents", [&] { doc = saveDocument(conn, kJan), draft = saveDocument(conn, kJan, 1); }},
        {"sum changed",
         [&] {
             saveTransaction(conn, doc.first, doc.op, {1, 2, 990000, 1, 2, 1});
         }},
        {"back-dated into the year before",
         [&] {
             saveTransaction(conn, doc.second, doc.op, {2, 3, 340000, 0, 1, 2, kDec});
         }},
        {"moved to the next month and account",
         [&] {
             saveTransaction(conn, doc.second, doc.op, {3, 1, 340000, 2, 0, 0, kFeb});
         }},
        {"analytics and currency rows changed",
         [&] {
             run(conn, "bp_trans_misc", {0, doc.first, 8, 1});
             run(conn, "bp_trans_curs", {0, doc.first, 2, 0, 1, qlonglong(70000), 0, 0});
             run(conn, "bp_trans_curs", {0, doc.second, 1, 0, 1, qlonglong(10000), 0, 0});
         }},
        {"currency row removed",
         [&] {
             run(conn, "bp_trans_curs", {0, doc.first, 0, 0, 1, 0, 0, 0});
         }},
        {"transaction deleted",
         [&] {
             run(conn, "bp_trans_delete7", {doc.second, 0, 0, 0, 0, 0, 0});
         }},
        {"done to not done",
         [&] {
             saveOperation(conn, doc.op, kJan, 1);
             run(conn, "bp_trans_setdone", {doc.op});
         }},
        {"draft made done",
         [&] {
             saveOperation(conn, draft.op, kJan, 2);
             run(conn, "bp_trans_setdone", {draft.op});
         }},
        {"into the recycle bin", [&] { run(conn, "bp_trash_delete", {draft.op}); }},
        {"back from the recycle bin", [&] { run(conn, "bp_trash_restore", {draft.op}); }},
        {"edit taken back by a savepoint",
         [&] {
             conn.statement("SAVEPOINT totals_test").run({});
             saveTransaction(conn, draft.first, draft.op, {3, 2, 5, 0, 0, 0, kFeb});
             saveDocument(conn, kFeb);
             conn.statement("ROLLBACK TO SAVEPOINT totals_test").run({});
             conn.statement("RELEASE SAVEPOINT totals_test").run({});
             saveTransaction(conn, draft.second, draft.op, {2, 1, 7770000, 1, 2, 2});
         }},
        {"a failed save inside the transaction",
         [&] {
             Posting broken{1, 99};
             EXPECT_THROW(saveTransaction(conn, draft.first, draft.op, broken), Error);
         }},
        {"removed for good",
         [&] {
             run(conn, "bp_trash_delete", {draft.op});
             run(conn, "bp_trash_remove", {draft.op});
         }},
    };
    // Every change once with nothing merged: on SQLite the new documents past the mark and read
    // as they stand; then merged once after the new documents, so that the changes of the older
    // ones go through the deltas; then with merges now and then (the first merging what the
    // rounds before left; on PostgreSQL the larger commits straight to the totals); then with
    // every commit straight to the totals.
    const bool sqlite = GetParam() == Engine::SQLite;
    const struct {
        const char* what;
        qint64 bound;
        bool mergedFirst;
    } rounds[] = {{"not merged", totals::kMergeBound, false},
                  {"merged after the new documents", totals::kMergeBound, true},
                  {"merged now and then", sqlite ? 3 : 40, false},
                  {"straight to the totals", 1, false}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        totals::setMergeBound(conn, round.bound);
        qint64 totalsBefore = totalsRows(), most = 0, mostDeltas = 0;
        for (const auto& step : steps) {
            expectAgree(step.what, step.change);
            if (round.mergedFirst && &step == &steps[0]) {
                totals::rebuild(conn);
                totalsBefore = totalsRows();
                EXPECT_EQ(unmerged(conn), 0);
            }
            most = std::max(most, scalar("SELECT COUNT(*) FROM turnover_all"));
            mostDeltas = std::max(mostDeltas, deltaRows());
            if (round.bound == totals::kMergeBound) {
                EXPECT_EQ(totalsRows(), totalsBefore) << step.what;
                // A new transaction on SQLite writes nothing of the totals.
                if (sqlite && !round.mergedFirst) {
                    EXPECT_EQ(deltaRows(), 0) << step.what;
                }
            } else if (round.bound == 1) {
                EXPECT_EQ(unmerged(conn), 0) << step.what;
            }
        }
        EXPECT_GT(most, 10); // not merely empty
        if (round.mergedFirst) {
            EXPECT_GT(mostDeltas, 0);
        }
    }
}

// A commit writes its rows many to a statement: counts of rows on both sides of each statement's
// width, each document in a month of its own so that none of its rows merges with another's. The
// largest reads its transactions back in plain passes, as a merge of many does.
TEST_P(TotalsTest, EveryRowOfALargeCommitIsWritten)
{
    double month = kJan;
    // Appended to the deltas below the bound; added to the totals straight from it on.
    for (const bool straight : {false, true}) {
        SCOPED_TRACE(straight ? "straight to the totals" : "appended");
        if (straight)
            totals::rebuild(*conn_); // no deltas left to merge into the rows counted
        else
            markAhead();
        totals::setMergeBound(*conn_, straight ? 1 : totals::kMergeBound);
        const auto rows = [&] { return straight ? totalsRows() : deltaRows(); };
        for (const int documents : {1, 2, 3, 5, 9, 40}) {
            const qint64 before = rows();
            expectAgree("documents in months of their own", [&] {
                for (int i = 0; i < documents; ++i, month += 31)
                    saveDocument(*conn_, month);
            });
            EXPECT_GT(rows(), before + 8 * documents) << documents;
        }
        EXPECT_EQ(straight ? deltaRows() : totalsRows(), 0);
    }
}

TEST_P(TotalsTest, ARolledBackTransactionLeavesThemAsTheyWere)
{
    ASSERT_TRUE(conn_->begin());
    const Document doc = saveDocument(*conn_, kJan);
    ASSERT_TRUE(conn_->commit());
    totals::rebuild(*conn_); // the document merged: its change is pending until the commit
    totals::setMergeBound(*conn_, 1); // the commit would write to the totals
    const QStringList rows = stored();
    ASSERT_TRUE(conn_->begin());
    saveTransaction(*conn_, doc.first, doc.op, {3, 1, 5, 0, 0, 0, kFeb});
    saveDocument(*conn_, kFeb);
    EXPECT_FALSE(totals::current(*conn_));
    ASSERT_TRUE(conn_->rollback());
    EXPECT_TRUE(totals::current(*conn_));
    EXPECT_EQ(stored(), rows);
    EXPECT_TRUE(totals::verify(*conn_).isEmpty());
    // New documents: on SQLite read as they stand, until the transaction has added as many as the
    // bound (an import), which a reader would read whole for every figure.
    totals::setMergeBound(*conn_, 3);
    ASSERT_TRUE(conn_->begin());
    saveDocument(*conn_, kFeb);
    EXPECT_EQ(totals::current(*conn_), GetParam() == Engine::SQLite);
    saveDocument(*conn_, kFeb);
    EXPECT_FALSE(totals::current(*conn_));
    ASSERT_TRUE(conn_->rollback());
    EXPECT_EQ(stored(), rows);
}

// The totals' last write fails (on PostgreSQL it travels with the COMMIT): the commit fails with
// the engine's message, and the rollback leaves nothing of the change; the connection goes on.
TEST_P(TotalsTest, ACommitWhoseLastWriteFailsLeavesNothing)
{
    ASSERT_TRUE(conn_->begin());
    const Document doc = saveDocument(*conn_, kJan);
    ASSERT_TRUE(conn_->commit());
    totals::rebuild(*conn_); // on SQLite too, a change of the document now goes to the deltas
    const QStringList rows = stored();
    const bool sqlite = GetParam() == Engine::SQLite;
    conn_->execDirect(sqlite ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON turnover_deltas "
                                              "BEGIN SELECT RAISE(ABORT, 'no deltas today'); END")
                             : QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                              "$$BEGIN RAISE EXCEPTION 'no deltas today'; END$$; "
                                              "CREATE TRIGGER refuse BEFORE INSERT ON turnover_deltas "
                                              "FOR EACH STATEMENT EXECUTE FUNCTION refuse()"));
    ASSERT_TRUE(conn_->begin());
    saveTransaction(*conn_, doc.first, doc.op, {3, 1, 5, 0, 0, 0, kFeb});
    const Error refused = commitFailure(*conn_);
    EXPECT_TRUE(refused.text().contains(QLatin1String("no deltas today"))) << refused.text().toStdString();
    ASSERT_TRUE(conn_->rollback());
    EXPECT_EQ(stored(), rows);
    EXPECT_TRUE(totals::verify(*conn_).isEmpty());
    conn_->execDirect(QStringLiteral("DROP TRIGGER refuse")
                      + (sqlite ? QString() : QStringLiteral(" ON turnover_deltas")));
    expectAgree("after the failure", [&] { saveTransaction(*conn_, doc.first, doc.op, {3, 1, 5, 0, 0, 0, kFeb}); });
    EXPECT_NE(stored(), rows);
}

// Kills the process that runs it, between the totals' part of the commit and the COMMIT itself.
class KillAtCommit final : public TransactionWork {
public:
    void finish(Connection&) override { ::raise(SIGKILL); }
};
const char kKillKey = 0;

TEST_P(TotalsTest, AKilledSaveLeavesNothingOfIt)
{
    ASSERT_TRUE(conn_->begin());
    saveDocument(*conn_, kJan);
    ASSERT_TRUE(conn_->commit());
    const qint64 perDocument = unmerged(*conn_);
    // Killed after appending its deltas (on SQLite, after writing nothing of them), after adding
    // them straight to the totals (on SQLite, merging), and after merging them with what was not
    // merged before it (its own are fewer than the bound, all of them not).
    for (const qint64 bound : {totals::kMergeBound, qint64(1), perDocument + 1}) {
        SCOPED_TRACE(bound);
        ASSERT_TRUE(conn_->begin());
        saveDocument(*conn_, kJan);
        ASSERT_TRUE(conn_->commit());
        const QStringList rows = stored();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto conn = db_->connect();
            totals::setMergeBound(*conn, bound);
            conn->begin();
            saveDocument(*conn, kFeb);
            conn->transactionWork<KillAtCommit>(&kKillKey);
            conn->commit();
            ::_exit(0); // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        auto conn = db_->connect(); // SQLite recovers the file on opening it
        EXPECT_EQ(stored(), rows);
        EXPECT_TRUE(totals::verify(*conn).isEmpty()) << totals::verify(*conn).join(u'\n').toStdString();
    }
}

// Runs a step of another connection in the middle of this one's commit: after the totals' part of
// it (its deltas appended, and merged when its bound says so), before the COMMIT.
class RunAtCommit final : public TransactionWork {
public:
    void finish(Connection&) override { step(); }
    std::function<void()> step;
};
const char kRunKey = 0;

// Two users' saves on PostgreSQL, where a commit's deltas are there uncommitted while another
// user's commit merges: the merger must leave them, and each save counts once.
TEST_P(TotalsTest, AMergeLeavesAnotherUsersUncommittedDeltas)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "one SQLite writer at a time";
    ASSERT_TRUE(conn_->begin());
    saveDocument(*conn_, kJan);
    ASSERT_TRUE(conn_->commit());
    const qint64 perDocument = deltaRows();
    // Each commit appends a document's rows and merges what the book then holds.
    auto other = db_->connect();
    totals::setMergeBound(*other, perDocument + 1);
    // This user's commit appends and waits while the other one merges; then it appends, merges
    // and waits while the other one's merge skips its turn. Each time the rows of the document
    // that was merged last stay, and only they.
    for (const qint64 bound : {totals::kMergeBound, perDocument + 1}) {
        SCOPED_TRACE(bound);
        totals::setMergeBound(*conn_, bound);
        ASSERT_TRUE(conn_->begin());
        saveDocument(*conn_, kJan);
        conn_->transactionWork<RunAtCommit>(&kRunKey).step = [&] {
            ASSERT_TRUE(other->begin());
            saveDocument(*other, kJan);
            ASSERT_TRUE(other->commit());
        };
        ASSERT_TRUE(conn_->commit());
        EXPECT_TRUE(totals::verify(*conn_).isEmpty()) << totals::verify(*conn_).join(u'\n').toStdString();
        EXPECT_EQ(deltaRows(), perDocument);
    }
    EXPECT_GT(totalsRows(), 0);
}

// The server ends the session at the commit, before the totals' part of it or after it: the
// commit says the link was lost and the save not repeated, nothing of it is in the book, and the
// connection, opened again, saves.
TEST_P(TotalsTest, ALinkLostInTheCommitIsToldAsLost)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "a single-file book has no link to lose";
    ASSERT_TRUE(conn_->begin());
    saveDocument(*conn_, kJan);
    ASSERT_TRUE(conn_->commit());
    auto other = db_->connect();
    for (const bool beforeTotals : {true, false}) {
        SCOPED_TRACE(beforeTotals);
        const QStringList rows = stored();
        const qint64 session = scalar("SELECT pg_backend_pid()");
        const auto endSession = [&] { other->statement("SELECT pg_terminate_backend(?, 10000)").run({session}); };
        // The commit's work finishes in the order it was made.
        ASSERT_TRUE(conn_->begin());
        if (beforeTotals)
            conn_->transactionWork<RunAtCommit>(&kRunKey).step = endSession;
        saveDocument(*conn_, kFeb);
        if (!beforeTotals)
            conn_->transactionWork<RunAtCommit>(&kRunKey).step = endSession;
        const Error lost = commitFailure(*conn_);
        EXPECT_EQ(lost.kind(), Error::Kind::Lost) << lost.text().toStdString();
        EXPECT_EQ(lost.sqlState(), QLatin1String(kNotRepeatedSqlState));
        EXPECT_FALSE(conn_->inTransaction());
        EXPECT_EQ(stored(), rows);
        expectAgree("after the loss", [&] { saveDocument(*conn_, kFeb); });
    }
}

// Two processes saving into the same months and accounts at once, each merging every few saves.
TEST_P(TotalsTest, ConcurrentSavesWithMergesAgree)
{
    constexpr int kSaves = 25;
    ASSERT_TRUE(conn_->begin());
    saveDocument(*conn_, kJan);
    ASSERT_TRUE(conn_->commit());
    const qint64 perDocument = unmerged(*conn_);
    pid_t children[2] = {};
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            try {
                auto conn = db_->connect();
                totals::setMergeBound(*conn, 3 * perDocument); // appends, merging every few saves
                for (int i = 0; i < kSaves; ++i) {
                    conn->begin();
                    saveDocument(*conn, i % 2 ? kJan : kFeb);
                    failed += !conn->commit();
                }
            } catch (...) {
                failed = 1;
            }
            ::_exit(failed ? 1 : 0);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM operations"), 2 * kSaves + 1);
    EXPECT_GT(totalsRows(), 0); // merged on the way
    EXPECT_TRUE(totals::verify(*conn_).isEmpty()) << totals::verify(*conn_).join(u'\n').toStdString();
}

TEST_P(TotalsTest, RebuiltFromTheTransactions)
{
    totals::setMergeBound(*conn_, 1); // the figures in the totals, to be spoilt there
    ASSERT_TRUE(conn_->begin());
    saveDocument(*conn_, kJan);
    saveDocument(*conn_, kFeb);
    ASSERT_TRUE(conn_->commit());
    conn_->execDirect(QStringLiteral("UPDATE turnover_totals SET tt_debit = tt_debit + 1 WHERE tt_kind = 0"));
    conn_->execDirect(QStringLiteral("INSERT INTO turnover_totals (tt_kind, acc_id, tt_key, tt_month, tt_debit) "
                                     "VALUES (3, 1, 9, 202001, 5)"));
    conn_->execDirect(QStringLiteral("INSERT INTO turnover_deltas (tt_kind, acc_id, tt_key, tt_month, tt_credit) "
                                     "VALUES (2, 3, 2, 202602, 7)"));
    const QStringList found = totals::verify(*conn_);
    EXPECT_GE(found.size(), 5);
    EXPECT_TRUE(found.join(u'\n').contains(QStringLiteral("account 1, entity 9 for 01.2020")))
        << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.join(u'\n').contains(QStringLiteral("account 3, agent 2 for 02.2026")))
        << found.join(u'\n').toStdString();
    totals::rebuild(*conn_);
    EXPECT_TRUE(totals::verify(*conn_).isEmpty());
    EXPECT_EQ(unmerged(*conn_), 0);
}

TEST_P(TotalsTest, AnUpgradeBuildsThemForAnOlderBook)
{
    zdbtest::TestDatabase old(GetParam(), false);
    auto conn = olderBook(
        old, 15,
        {"INSERT INTO accounts (acc_id, acc_name, acc_code, acc_guid) VALUES (1, 'A', '10', 'a1'), (2, 'B', '20', 'a2')",
         "INSERT INTO operations (op_id, op_date, op_done) VALUES (1, 46027, 2), (2, 46063, 1), (3, 46003, 102)",
         "INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum, tr_qty) VALUES "
         "(1, 0, 0, 46027, 2, 1, 2, 100, 1), (1, 0, 1, 46027.5, 2, 2, NULL, 50, NULL), (2, 0, 0, 46063, 1, 1, 2, 7, 0), "
         "(3, 0, 0, 46003, 102, 2, 1, 9, 0)"});
    upgradeSchema(*conn);
    EXPECT_TRUE(totals::verify(*conn).isEmpty());
    Statement q = conn->statement("SELECT acc_id, tt_debit, tt_credit FROM turnover_totals WHERE tt_kind = 0 "
                                  "AND tt_month = 202601 ORDER BY acc_id");
    q.run({});
    QList<QList<qint64>> rows;
    while (q.next())
        rows.append({q.integer(0), q.integer(1), q.integer(2)});
    EXPECT_EQ(rows, (QList<QList<qint64>>{{1, 100, 0}, {2, 50, 100}}));
}

TEST_P(TotalsTest, AnUpgradeAddsTheRowsByCorrespondingAccountAndAnalytics)
{
    zdbtest::TestDatabase old(GetParam(), false);
    auto conn = olderBook(
        old, 17,
        {"INSERT INTO accounts (acc_id, acc_name, acc_code, acc_guid) VALUES (1, 'A', '10', 'a1'), (2, 'B', '20', 'a2')",
         "INSERT INTO agents (ag_id, ag_name, ag_guid) VALUES (5, 'X', 'g5')",
         "INSERT INTO entities (ent_id, ent_name, ent_guid) VALUES (7, 'P', 'e7')",
         "INSERT INTO operations (op_id, op_date, op_done) VALUES (1, 46027, 2)",
         "INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum, ag_to, ent_id) "
         "VALUES (1, 0, 0, 46027, 2, 1, 2, 100, 5, 7), (1, 0, 1, 46027.5, 2, 2, NULL, 50, NULL, 7)"});
    // The totals as revision 17 kept them: without the rows of the kinds that came later.
    totals::rebuild(*conn);
    conn->execDirect(QStringLiteral("DELETE FROM turnover_totals WHERE tt_kind >= 6"));
    ASSERT_FALSE(totals::verify(*conn).isEmpty());
    upgradeSchema(*conn);
    EXPECT_TRUE(totals::verify(*conn).isEmpty()) << totals::verify(*conn).join(u'\n').toStdString();
    Statement q = conn->statement("SELECT tt_kind, acc_id, tt_key, tt_debit, tt_credit FROM turnover_totals "
                                  "WHERE tt_kind >= 6 ORDER BY tt_kind, acc_id, tt_key");
    q.run({});
    QList<QList<qint64>> rows;
    while (q.next())
        rows.append({q.integer(0), q.integer(1), q.integer(2), q.integer(3), q.integer(4)});
    EXPECT_EQ(rows, (QList<QList<qint64>>{{totals::kCorr, 1, 2, 100, 0},
                                          {totals::kCorr, 2, 0, 50, 0},
                                          {totals::kCorr, 2, 1, 0, 100},
                                          {totals::kAgentCorr, 1, totals::pairKey(5, 2), 100, 0},
                                          {totals::kEntityCorr, 1, totals::pairKey(7, 2), 100, 0},
                                          {totals::kEntityCorr, 2, totals::pairKey(7, 0), 50, 0},
                                          {totals::kEntityCorr, 2, totals::pairKey(7, 1), 0, 100},
                                          {totals::kAgentEntity, 1, totals::pairKey(5, 7), 100, 0}}));
}

// A book of the revision before the deltas: the upgrade adds them (and on SQLite the mark past the
// transactions the totals hold), and the totals it kept with what the saves after it leave
// unmerged agree with the transactions.
TEST_P(TotalsTest, AnUpgradeAddsTheDeltas)
{
    zdbtest::TestDatabase old(GetParam(), false);
    auto conn =
        olderBook(old, 18,
                  {"INSERT INTO accounts (acc_id, acc_name, acc_code, acc_guid) VALUES (1, 'A', '10', 'a1'), (2, 'B', '20', 'a2'), "
                   "(3, 'C', '30', 'a3')",
                   "INSERT INTO operations (op_id, op_date, op_done) VALUES (1, 46027, 2)",
                   "INSERT INTO transactions (op_id, tr_list, tr_row, tr_date, tr_done, acc_db, acc_cr, tr_sum) "
                   "VALUES (1, 0, 0, 46027, 2, 1, 2, 100), (1, 0, 1, 46027.5, 2, 2, NULL, 50)"});
    totals::rebuild(*conn);
    ASSERT_FALSE(hasTable(*conn, QStringLiteral("turnover_deltas")));
    upgradeSchema(*conn);
    ASSERT_TRUE(hasTable(*conn, QStringLiteral("turnover_deltas")));
    EXPECT_TRUE(totals::verify(*conn).isEmpty()) << totals::verify(*conn).join(u'\n').toStdString();
    EXPECT_EQ(unmerged(*conn), 0);
    ASSERT_TRUE(conn->begin());
    saveTransaction(*conn, 0, 1, {1, 3, 30, 0, 0, 0, 46027});
    run(*conn, "bp_trans_setdone", {1});
    ASSERT_TRUE(conn->commit());
    EXPECT_TRUE(totals::verify(*conn).isEmpty()) << totals::verify(*conn).join(u'\n').toStdString();
    EXPECT_GT(unmerged(*conn), 0);
}

ZDB_BOTH_ENGINES(TotalsTest);

} // namespace
} // namespace totals_test
