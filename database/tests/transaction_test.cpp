// What the registry does around every procedure: arguments checked before anything runs, each
// writing procedure one transaction (a savepoint inside the client's own), nothing half-written
// when a writer dies, and row locks that keep a delete from slipping between a check and a write.

#include "database/error.h"
#include "database/registry.h"
#include "database/tests/engine_param.h"

#include <QCoreApplication>
#include <atomic>
#include <functional>
#include <chrono>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zdb;
using zdbtest::EngineTest;

namespace {

std::optional<int> call(Connection& conn, const char* name, QVariantList args)
{
    const Procedure* p = findProcedure(QString::fromLatin1(name));
    if (!p)
        throw std::runtime_error(std::string("no procedure ") + name);
    Call c(conn, std::move(args));
    runProcedure(*p, c);
    return c.returnValue();
}

Error::Kind failure(Connection& conn, const char* name, QVariantList args)
{
    try {
        call(conn, name, std::move(args));
    } catch (const Error& e) {
        return e.kind();
    }
    ADD_FAILURE() << name << " did not fail";
    return Error::Kind::Engine;
}

QVariant scalar(Connection& conn, const char* sql)
{
    try {
        Statement q = conn.scriptStatement(QString::fromUtf8(sql));
        q.run({});
        return q.next() ? q.value(0) : QVariant();
    } catch (const Error&) {
        return {};
    }
}

QVariant param(Connection& conn, const char* name, int column)
{
    Statement q = conn.statement("SELECT text_value, num_value, date_value FROM sys_params WHERE name = ?");
    q.run({QString::fromLatin1(name)});
    return q.next() ? q.value(column) : QVariant();
}

QVariantList newAgent(const char* name)
{
    return {QString::fromUtf8(name), 1, 0, QVariant()};
}

// Every insert of a tree place fails from now on: a procedure that adds an element writes its
// row first and then fails half-way.
void refuseTreePlaces(Connection& conn)
{
    if (conn.dialect().engine() == Engine::SQLite) {
        conn.execDirect("CREATE TEMP TRIGGER zt_refuse BEFORE INSERT ON tree_items "
                        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
        return;
    }
    conn.execDirect("CREATE FUNCTION zt_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$");
    conn.execDirect("CREATE TRIGGER zt_refuse BEFORE INSERT ON tree_items FOR EACH ROW "
                    "EXECUTE FUNCTION zt_refuse()");
}

} // namespace

class TransactionTest : public EngineTest {};
ZDB_BOTH_ENGINES(TransactionTest);

TEST_P(TransactionTest, ArgumentsAreCheckedBeforeAnythingRuns)
{
    call(*conn_, "bp_sys_setperiod", {45000.0, 45100.0});
    conn_->execDirect("INSERT INTO payroll_periods (pp_id, pp_month, pp_year) VALUES (1, 1, 2024)");
    struct Case {
        const char* procedure;
        QVariantList args;
    };
    const Case refused[] = {
        {"bp_sys_setperiod", {45200.0}}, // one date of two
        {"bp_sys_setperiod", {45200.0, 45300.0, 1}}, // one too many
        {"bp_sys_setperiod", {QStringLiteral("2024-01-01"), 45300.0}}, // text for a date
        {"bp_sys_setmycompany", {QStringLiteral("abc")}}, // text for an integer
        {"bp_sys_setmycompany", {2.5}}, // a fraction for an integer
        // wider than 32 bits: cut, it would name another row (2^32 + 1 is 1)
        {"pp_pperiod_close", {qlonglong(4294967297), 1}},
        {"pp_pperiod_close", {4294967297.0, 1}},
        {"pp_pperiod_close", {QStringLiteral("4294967297"), 1}},
        {"pp_pperiod_close", {qlonglong(-2147483649), 1}},
        {"bp_unit_update", {0, QStringLiteral("кг"), QVariant(), QVariant(), QVariant(), QStringLiteral("no guid")}},
        {"bp_entunit_update", {0, 1, 1, 1, 2.5, 1}}, // a fraction for money
    };
    for (const Case& c : refused)
        EXPECT_EQ(failure(*conn_, c.procedure, c.args), Error::Kind::BadInput) << c.procedure;
    EXPECT_DOUBLE_EQ(param(*conn_, "START_DATE", 2).toDouble(), 45000.0);
    EXPECT_DOUBLE_EQ(param(*conn_, "END_DATE", 2).toDouble(), 45100.0);
    EXPECT_TRUE(param(*conn_, "MY_COMPANY", 1).isNull());
    EXPECT_EQ(scalar(*conn_, "SELECT count(*) FROM units").toInt(), 0);
    EXPECT_EQ(scalar(*conn_, "SELECT count(*) FROM payroll_periods WHERE pp_closed = 1").toInt(), 0);

    // What converts arrives converted; NULL stays NULL.
    call(*conn_, "bp_sys_setdefplan", {QStringLiteral(" 17 ")});
    EXPECT_EQ(param(*conn_, "DEFAULT_PLAN", 1).toInt(), 17);
    call(*conn_, "bp_sys_setperiod", {45000, QVariant()});
    EXPECT_TRUE(param(*conn_, "END_DATE", 2).isNull());
}

TEST_P(TransactionTest, AFailedProcedureLeavesNothingOfItsOwnAndKeepsTheClientsWork)
{
    refuseTreePlaces(*conn_);
    // On its own: the agent's row written before the failure goes too.
    EXPECT_EQ(failure(*conn_, "bp_agent_createnew", newAgent("Ромашка")), Error::Kind::Engine);
    EXPECT_EQ(scalar(*conn_, "SELECT count(*) FROM agents").toInt(), 0);
    EXPECT_FALSE(conn_->inTransaction());

    // Inside the client's transaction: only the procedure's own work goes, the transaction
    // stays usable (PostgreSQL would refuse every later statement) and commits the rest.
    ASSERT_TRUE(conn_->begin());
    call(*conn_, "bp_sys_setperiod", {45000.0, QVariant()});
    EXPECT_EQ(failure(*conn_, "bp_agent_createnew", newAgent("Ромашка")), Error::Kind::Engine);
    call(*conn_, "bp_sys_setdefplan", {3});
    ASSERT_TRUE(conn_->commit());
    EXPECT_DOUBLE_EQ(param(*conn_, "START_DATE", 2).toDouble(), 45000.0);
    EXPECT_EQ(param(*conn_, "DEFAULT_PLAN", 1).toInt(), 3);
    EXPECT_EQ(scalar(*conn_, "SELECT count(*) FROM agents").toInt(), 0);
}

TEST_P(TransactionTest, ResultsOfAWriterOutliveItsTransaction)
{
    const int entity = *call(*conn_, "bp_entity_createnew", {QStringLiteral("Болт"), 2, 0, QVariant()});
    const int unit =
        *call(*conn_, "bp_unit_update", {0, QStringLiteral("шт"), QVariant(), QVariant(), QVariant(), QVariant()});
    Call c(*conn_, {0, entity, unit, 1, qlonglong(10000), qlonglong(10000)});
    runProcedure(*findProcedure(u"bp_entunit_update"), c);
    EXPECT_FALSE(conn_->inTransaction());
    ASSERT_EQ(c.results().size(), 1u);
    ResultSet& rs = c.results().front();
    ASSERT_TRUE(rs.next());
    EXPECT_GT(rs.value(0).toInt(), 0);
    EXPECT_EQ(rs.value(1).toInt(), 1);
    EXPECT_EQ(rs.columnCount(), 2);
    EXPECT_FALSE(rs.next());
}

namespace {

int g_pipe = -1;

// Tells the parent that the writer is inside its transaction, then waits to be killed.
void pauseInside(sqlite3_context* ctx, int, sqlite3_value**)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe, &byte, 1);
    ::pause();
    sqlite3_result_null(ctx);
}

} // namespace

TEST(TransactionSqlite, AWriterKilledHalfWayLeavesNothingWritten)
{
    zdbtest::TestDatabase db(Engine::SQLite);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The writer: adds an agent, and stops after its row and before its tree place.
        ::close(fds[0]);
        g_pipe = fds[1];
        auto conn = db.connect();
        sqlite3* handle = static_cast<sqlite3*>(conn->nativeHandle());
        sqlite3_create_function(handle, "zt_pause", 0, SQLITE_UTF8, nullptr, pauseInside, nullptr, nullptr);
        conn->execDirect("CREATE TEMP TRIGGER zt_pause BEFORE INSERT ON tree_items BEGIN SELECT zt_pause(); END");
        try {
            call(*conn, "bp_agent_createnew", newAgent("Ромашка"));
        } catch (...) {
        }
        ::_exit(3); // not reached when the test works
    }
    ::close(fds[1]);
    char byte = 0;
    const bool inside = ::read(fds[0], &byte, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ASSERT_TRUE(inside) << "the writer never reached its transaction";
    ASSERT_TRUE(WIFSIGNALED(status));

    auto conn = db.connect();
    EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM agents").toInt(), 0);
    EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM tree_items").toInt(), 0);
    // The book is not held by the dead writer: the next one writes.
    EXPECT_GT(*call(*conn, "bp_agent_createnew", newAgent("Ромашка")), 0);
    EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM tree_items").toInt(), 1);
}

namespace {

// The protected period's start as a reading procedure returns it.
double startDate(Connection& conn)
{
    Call c(conn, {});
    runProcedure(*findProcedure(u"bp_sysperiod_load"), c);
    ResultSet& rs = c.results().at(0);
    while (rs.next())
        if (rs.text(0) == QLatin1String("START_DATE"))
            return rs.real(3);
    return 0;
}

void setStartDate(Connection& conn, double date)
{
    call(conn, "bp_sys_setperiod", {date, QVariant()});
}

} // namespace

// Reads of a burst share one snapshot; whatever is committed in between, by whichever
// connection, shows in the very next read.
TEST_P(TransactionTest, AReadSeesWhatWasCommittedJustBefore)
{
    const auto otherConnection = [&](double date) { setStartDate(*db_->connect(), date); };
    const auto thisConnection = [&](double date) { setStartDate(*conn_, date); };
    const auto otherProcess = [&](double date) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int code = 1;
            try {
                setStartDate(*db_->connect(), date);
                code = 0;
            } catch (...) {
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    const std::pair<const char*, std::function<void(double)>> writers[] = {
        {"another connection", otherConnection},
        {"this connection", thisConnection},
        {"another process", otherProcess},
        {"another connection again", otherConnection},
    };
    double date = 45000;
    setStartDate(*conn_, date);
    for (const auto& [who, write] : writers) {
        ASSERT_DOUBLE_EQ(startDate(*conn_), date);
        ASSERT_DOUBLE_EQ(startDate(*conn_), date); // the snapshot is kept now
        date += 1;
        write(date);
        EXPECT_DOUBLE_EQ(startDate(*conn_), date) << who;
    }
}

// A result still open when another connection commits keeps its own older read, as a read of
// SQLite always has; once it is closed, the next call reads what was committed.
TEST_P(TransactionTest, AReadAfterAnOpenResultClosesSeesWhatWasCommitted)
{
    setStartDate(*conn_, 45000);
    ASSERT_DOUBLE_EQ(startDate(*conn_), 45000);
    auto open = std::make_unique<Call>(*conn_, QVariantList{});
    runProcedure(*findProcedure(u"bp_sys_load"), *open);
    ASSERT_TRUE(open->results().at(0).next());
    setStartDate(*db_->connect(), 45001);
    startDate(*conn_);
    startDate(*conn_);
    open.reset();
    EXPECT_DOUBLE_EQ(startDate(*conn_), 45001);
}

// Once the program is back in its event loop a reader holds nothing: another connection can
// reset the log, which a kept snapshot would forbid.
TEST(TransactionSqlite, AReaderBackInItsEventLoopHoldsNoSnapshot)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    zdbtest::TestDatabase db(Engine::SQLite);
    auto reader = db.connect();
    auto writer = db.connect();
    setStartDate(*writer, 45000);
    EXPECT_DOUBLE_EQ(startDate(*reader), 45000);
    QCoreApplication::processEvents();
    writer->execDirect("PRAGMA busy_timeout=100");
    Statement checkpoint = writer->scriptStatement("PRAGMA wal_checkpoint(TRUNCATE)");
    checkpoint.run({});
    ASSERT_TRUE(checkpoint.next());
    EXPECT_EQ(checkpoint.integer(0), 0) << "the checkpoint was kept waiting by a reader";
}

namespace {

QVariantList newSeries(int entity)
{
    return {0,          entity,     QStringLiteral("партия"),
            QVariant(), QVariant(), QVariant(),
            QVariant(), QVariant(), QVariant(),
            QVariant(), QVariant(), 0};
}

int danglingSeries(Connection& conn)
{
    return scalar(conn, "SELECT count(*) FROM series s WHERE NOT EXISTS "
                        "(SELECT 1 FROM entities e WHERE e.ent_id = s.ent_id)")
        .toInt();
}

// Runs the procedure on a connection of its own in another thread; the kind of its failure, or
// nothing when it succeeded.
class Racer {
public:
    Racer(const zdbtest::TestDatabase& db, const char* procedure, QVariantList args)
        : thread_([this, &db, procedure, args] {
              auto conn = db.connect();
              try {
                  call(*conn, procedure, args);
              } catch (const Error& e) {
                  failed_ = e.kind();
              }
              done_ = true;
          })
    {}
    ~Racer() { join(); }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool done() const { return done_; }
    std::optional<Error::Kind> failed() const { return failed_; }
    // Waits until the racer's call is done or a session of the book waits for a lock (what it
    // should do while the other transaction is open); a minute only catches a hang.
    void waitBlockedOrDone(Connection& observer) const
    {
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             !done_ && std::chrono::steady_clock::now() < until;) {
            if (scalar(observer, "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND wait_event_type = 'Lock'")
                    .toInt()
                > 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    std::atomic<bool> done_ = false;
    std::optional<Error::Kind> failed_;
    std::thread thread_;
};

} // namespace

TEST(TransactionPostgres, ADeleteRacingAReferenceCheckNeverLeavesADanglingRow)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
    zdbtest::TestDatabase db(Engine::PostgreSQL);
    auto conn = db.connect();

    // The writer checks first and holds its transaction open: the delete waits for it, then
    // sees the series and refuses.
    const int first = *call(*conn, "bp_entity_createnew", {QStringLiteral("Болт"), 2, 0, QVariant()});
    ASSERT_TRUE(conn->begin());
    call(*conn, "bp_series_update", newSeries(first));
    {
        Racer remover(db, "bp_entity_delete", {first});
        remover.waitBlockedOrDone(*db.connect());
        EXPECT_FALSE(remover.done()) << "the delete did not wait for the writer";
        ASSERT_TRUE(conn->commit());
        remover.join();
        EXPECT_EQ(remover.failed(), Error::Kind::Refused);
    }
    EXPECT_EQ(danglingSeries(*conn), 0);
    EXPECT_EQ(scalar(*conn, "SELECT count(*) FROM series").toInt(), 1);

    // The delete goes first and holds its transaction open: the writer waits for it, then finds
    // the entity gone.
    const int second = *call(*conn, "bp_entity_createnew", {QStringLiteral("Гайка"), 2, 0, QVariant()});
    ASSERT_TRUE(conn->begin());
    call(*conn, "bp_entity_delete", {second});
    {
        Racer writer(db, "bp_series_update", newSeries(second));
        writer.waitBlockedOrDone(*db.connect());
        EXPECT_FALSE(writer.done()) << "the writer did not wait for the delete";
        ASSERT_TRUE(conn->commit());
        writer.join();
        EXPECT_EQ(writer.failed(), Error::Kind::NotFound);
    }
    EXPECT_EQ(danglingSeries(*conn), 0);
}
