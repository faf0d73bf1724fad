/*
 * Runs the database's named procedures through the registry and checks their return codes, result
 * sets and the rows they leave behind. A shared helper finds a procedure by name, runs it on a
 * given connection and copies what it returns into plain lists, which the tests then compare cell
 * by cell. The parameterised tests take their database and first connection from the fixture.
 * Those about dead lock owners and busy waits build their own SQLite database, since they write
 * lock rows by hand or use the native handle.
 */
#include "database/error.h"
#include "database/registry.h"
#include "database/tests/engine_param.h"

#include <QSysInfo>
#include <array>
#include <sqlite3.h>

using namespace zdb;
using zdbtest::EngineTest;

namespace procedures_test {

// Holds one call's outcome, detached from the connection: ret is empty when the procedure gave no
// return value, and sets nests as result set, row, column.
struct Result {
    std::optional<int> ret;
    std::vector<std::vector<QVariantList>> sets;
};

// Throws on an unknown name, so a misspelt procedure ends the test with that name in the message.
Result call(Connection& conn, const char* name, QVariantList args = {})
{
    const Procedure* p = findProcedure(QString::fromLatin1(name));
    if (!p)
        throw std::runtime_error(std::string("no procedure ") + name);
    Call c(conn, std::move(args));
    runProcedure(*p, c);
    Result r{c.returnValue(), {}};
    for (ResultSet& rs : c.results()) {
        std::vector<QVariantList> rows;
        while (rs.next()) {
            QVariantList row;
            // Exactly five columns are copied from each row, so index 4 is the last a test may
            // read.
            for (int i = 0; i < 5; ++i)
                row << rs.value(i);
            rows.push_back(row);
        }
        r.sets.push_back(rows);
    }
    return r;
}

// Keys the rows by their first column. Ask only for names the procedure returns: the map's
// operator[] would insert an empty row, which has no column to index.
std::map<QString, QVariantList> sysParams(Connection& conn)
{
    std::map<QString, QVariantList> out;
    const Result r = call(conn, "bp_sys_load");
    for (const QVariantList& row : r.sets.at(0))
        out[row[0].toString()] = row;
    return out;
}

TEST(Registry, FindsProceduresWithoutRegardToCase)
{
    ASSERT_NE(findProcedure(u"BP_SYS_LOAD"), nullptr);
    EXPECT_EQ(findProcedure(u"bp_sys_load"), findProcedure(u"Bp_Sys_Load"));
    EXPECT_EQ(findProcedure(u"bp_no_such_thing"), nullptr);
    // Looking each entry up by its own name must give that same entry, so two procedures whose
    // names differ only in case would fail here.
    for (const Procedure* p : allProcedures())
        EXPECT_EQ(findProcedure(QString::fromLatin1(p->name)), p) << p->name;
}

// Adds nothing to the fixture; the separate type gives these tests a suite name of their own.
class ProceduresTest : public EngineTest {};
ZDB_BOTH_ENGINES(ProceduresTest);

TEST_P(ProceduresTest, SystemParametersRoundTrip)
{
    // The half in 45100.5 must survive, so storage that rounds to whole numbers would fail below.
    call(*conn_, "bp_sys_setperiod", {45000.0, 45100.5});
    call(*conn_, "bp_sys_settitles", {QStringLiteral("Счёт\tАкт")});
    call(*conn_, "bp_sys_setprojectname", {QVariant()});
    const int agent = call(*conn_, "bp_agent_createnew", {QStringLiteral("Ромашка"), 1, 0, QVariant()}).ret.value_or(0);
    call(*conn_, "bp_sys_setmycompany", {agent});
    call(*conn_, "bp_sys_setdefplan", {3});
    call(*conn_, "bp_sys_setaccounts", {QStringLiteral("12,15"), QVariant()});
    call(*conn_, "bp_sys_setlog", {1, 45, 0});
    // Column 1 is read as text, 2 as a whole number and 3 as a fraction. The call with 1, 45, 0
    // thus shows up as LOG "ON" with 45, and LOGDOC "OFF".
    auto p = sysParams(*conn_);
    EXPECT_DOUBLE_EQ(p["START_DATE"][3].toDouble(), 45000.0);
    EXPECT_DOUBLE_EQ(p["END_DATE"][3].toDouble(), 45100.5);
    EXPECT_EQ(p["DOC_TITLES"][1].toString(), QStringLiteral("Счёт\tАкт"));
    EXPECT_TRUE(p["PROJECT_NAME"][1].isNull());
    EXPECT_EQ(p["MY_COMPANY"][2].toInt(), agent);
    EXPECT_EQ(p["DEFAULT_PLAN"][2].toInt(), 3);
    EXPECT_EQ(p["BANK_ACC"][1].toString(), "12,15");
    EXPECT_TRUE(p["CASH_ACC"][1].isNull());
    EXPECT_EQ(p["LOG"][1].toString(), "ON");
    EXPECT_EQ(p["LOG"][2].toInt(), 45);
    EXPECT_EQ(p["LOGDOC"][1].toString(), "OFF");
    EXPECT_EQ(p["VERSION"][2].toInt(), 404);

    const auto period = call(*conn_, "bp_sysperiod_load").sets.at(0);
    ASSERT_EQ(period.size(), 2u);
    EXPECT_EQ(period[0][0].toString(), "END_DATE");
}

// A reference's names are kept at the length of their fields however long they come, as the
// client's record holds them: a currency of huge names would make its list too large for anyone.
TEST_P(ProceduresTest, ReferenceNamesAreKeptAtTheirFieldsLength)
{
    // The letter is one QChar but two bytes in UTF-8, so a limit counted in bytes would keep about
    // 127 characters of a 255-character field and fail.
    const QString huge(3'000'000, u'Щ');
    call(*conn_, "bp_crncy_update", {0, huge, huge, huge, huge, 1, 0, QVariant()});
    call(*conn_, "bp_unit_update", {0, huge, huge, huge, huge, QVariant()});
    const QVariantList currency = call(*conn_, "bp_crncy_load").sets.at(0).at(0);
    const QVariantList unit = call(*conn_, "bp_unit_load").sets.at(0).at(0);
    // The two lists order their columns differently: the long name is column 1 for a currency but
    // column 2 for a unit.
    const std::pair<QVariant, qsizetype> kept[] = {
        {currency[1], 255}, {currency[2], 8}, {currency[4], 3}, // name, short name, code
        {unit[1], 16},      {unit[2], 255},   {unit[3], 255},   {unit[4], 50}, // short, name, memo, tag
    };
    for (const auto& [value, chars] : kept) {
        EXPECT_EQ(value.toString().size(), chars);
        EXPECT_TRUE(huge.startsWith(value.toString()));
    }
}

TEST_P(ProceduresTest, ApplicationLocksKeepOtherConnectionsOffAndSayWhoHoldsThem)
{
    auto other = db_->connect();
    // Asks through the other connection, so it must not be called once that connection has been
    // reset.
    const auto holder = [&] { return call(*other, "bp_applock_holder", {QStringLiteral("op_12")}).sets.at(0); };
    EXPECT_TRUE(holder().empty()) << "never taken";
    EXPECT_EQ(call(*conn_, "bp_applock", {QStringLiteral("op_12")}).ret, 0);
    EXPECT_EQ(call(*conn_, "bp_applock", {QStringLiteral("op_12")}).ret, 0); // own lock again
    const auto taken = holder();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0][0].toString(), conn_->user());
    EXPECT_GT(taken[0][1].toDouble(), 40000.0) << "when";
    EXPECT_EQ(call(*other, "bp_applock", {QStringLiteral("op_12")}).ret, -1);
    EXPECT_EQ(holder(), taken) << "a refused take changes nothing";
    EXPECT_EQ(call(*other, "bp_applock", {QStringLiteral("op_13")}).ret, 0);
    // Releasing a lock that someone else holds gives -999 and leaves it held, unlike the -1 of a
    // refused take.
    EXPECT_EQ(call(*other, "bp_appunlock", {QStringLiteral("op_12")}).ret, -999);
    // Takes are counted: two takes need two releases. This one leaves one outstanding, so the
    // other connection is still refused; the next release frees the name.
    EXPECT_EQ(call(*conn_, "bp_appunlock", {QStringLiteral("op_12")}).ret, 0);
    EXPECT_EQ(call(*other, "bp_applock", {QStringLiteral("op_12")}).ret, -1); // taken twice
    EXPECT_EQ(call(*conn_, "bp_appunlock", {QStringLiteral("op_12")}).ret, 0);
    EXPECT_EQ(call(*other, "bp_applock", {QStringLiteral("op_12")}).ret, 0);
    // A connection that ends gives its locks up.
    other.reset();
    // The other connection took op_13 and never released it, so this succeeds only because its end
    // freed the lock.
    EXPECT_EQ(call(*conn_, "bp_applock", {QStringLiteral("op_13")}).ret, 0);
    EXPECT_THROW(call(*conn_, "bp_applock", {QString()}), Error);
}

TEST_P(ProceduresTest, ChangeLogSizeAndClearing)
{
    EXPECT_EQ(call(*conn_, "bp_log_size").ret, 0);
    // The last time lies far beyond today on this day scale, where the present is somewhat above
    // 40000, so that record outlives the 30-day cut whenever the test runs.
    for (double at : {1000.0, 2000.0, 1.0e6})
        conn_->statement("INSERT INTO change_log (at, user_name, memo) VALUES (?, 'u', 'm')").run({at});
    EXPECT_EQ(call(*conn_, "bp_log_size").ret, 3);
    call(*conn_, "bp_log_cleardays"); // keeps 30 days: the two old records go
    EXPECT_EQ(call(*conn_, "bp_log_size").ret, 1);
    call(*conn_, "bp_log_clearnow");
    EXPECT_EQ(call(*conn_, "bp_log_size").ret, 0);
}

TEST_P(ProceduresTest, ServiceFactsOfTheDatabase)
{
    EXPECT_EQ(call(*conn_, "bp_user_isadmin").ret, 1);
    const auto stat = call(*conn_, "bp_database_stat").sets.at(0);
    ASSERT_EQ(stat.size(), 1u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stat[0][i].toInt(), 0);
    const auto info = call(*conn_, "bp_srv_info").sets.at(0);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_FALSE(info[0][1].toString().isEmpty());
    EXPECT_TRUE(info[0][2].toString().contains('\n'));
    EXPECT_GT(info[0][3].toDouble(), 40000.0);
    EXPECT_GT(info[0][4].toLongLong(), 0);

    // CONFIGX must stay out of the result: in SQL LIKE a bare underscore matches any character, so
    // an unescaped CONFIG_% pattern would return three rows.
    conn_->execDirect("INSERT INTO sys_params (name, text_value, num_value) VALUES "
                      "('CONFIG_NAME1', 'Склад', NULL), ('CONFIG_VERSION1', NULL, 7), ('CONFIGX', 'no', 1)");
    const auto upd = call(*conn_, "bp_updates_prm").sets.at(0);
    ASSERT_EQ(upd.size(), 2u);
    EXPECT_EQ(upd[0][1].toString(), QStringLiteral("Склад"));
    EXPECT_EQ(upd[1][2].toInt(), 7);
}

TEST(ProceduresSqlite, ALockOfAProcessThatIsGoneIsTakenOver)
{
    zdbtest::TestDatabase db(Engine::SQLite);
    auto conn = db.connect();
    // The host is this machine's, so the pid can be checked here. The shift is done in qint64
    // because 1 << 40 does not fit an int.
    conn->statement("INSERT INTO app_locks (name, owner, pid, host, depth) VALUES ('op_9', 'gone', ?, ?, 1)")
        .run({qint64(1) << 40, QSysInfo::machineHostName()}); // no such process
    conn->execDirect(
        "INSERT INTO app_locks (name, owner, pid, host, depth) VALUES ('op_10', 'far', 1, 'another-host', 1)");
    EXPECT_EQ(call(*conn, "bp_applock", {QStringLiteral("op_9")}).ret, 0);
    EXPECT_EQ(call(*conn, "bp_applock", {QStringLiteral("op_10")}).ret, -1); // cannot tell: it holds
}

// A connection that ends gives up its locks; one that holds none does not wait for another
// connection's open transaction to do so (the engine's busy handler counts each wait).
TEST(ProceduresSqlite, AConnectionEndsWithoutWaitingForAWriterUnlessItHoldsALock)
{
    zdbtest::TestDatabase db(Engine::SQLite);
    auto writer = db.connect();
    // Declared before the two connections that keep a pointer to it, so it outlives them even if
    // an assertion leaves the test early.
    int waits = 0;
    const auto countWaits = [&](Connection& conn) {
        sqlite3_busy_handler(
            static_cast<sqlite3*>(conn.nativeHandle()),
            [](void* count, int) {
                ++*static_cast<int*>(count);
                // Zero tells SQLite to stop retrying. The writer's transaction ends later on this
                // same thread, so waiting for it could never succeed.
                return 0; // give up at once
            },
            &waits);
    };
    auto idle = db.connect();
    auto holder = db.connect();
    // Taken before the writer's transaction opens and before waits are counted, so the counter
    // sees only what closing a connection causes.
    EXPECT_EQ(call(*holder, "bp_applock", {QStringLiteral("op_21")}).ret, 0);
    countWaits(*idle);
    countWaits(*holder);
    ASSERT_TRUE(writer->begin());
    // The update makes the writer hold SQLite's write lock, whichever way the transaction was
    // begun.
    writer->execDirect("UPDATE sys_params SET num_value = 1 WHERE name = 'DEFAULT_PLAN'");
    // The idle connection must end first: both share one counter, and a zero after the holder's
    // turn would prove nothing about this one.
    idle.reset();
    EXPECT_EQ(waits, 0) << "a connection without locks waited for the writer";
    holder.reset();
    EXPECT_GT(waits, 0) << "the holder's locks must go, which needs the writer's turn";
    ASSERT_TRUE(writer->rollback());
}

TEST_P(ProceduresTest, ElementEditsAreLoggedOnlyWhileTheBookKeepsALog)
{
    auto entries = [&] {
        std::vector<std::array<int, 3>> out;
        Statement q = conn_->statement("SELECT element_kind, element_id, action FROM change_log ORDER BY id");
        q.run({});
        while (q.next())
            out.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
        return out;
    };
    // Made before logging is switched on, so it must leave no record, then or later.
    call(*conn_, "bp_agent_createnew", {QStringLiteral("Без журнала"), 1, 0, QVariant()});
    EXPECT_TRUE(entries().empty());

    call(*conn_, "bp_sys_setlog", {1, 30, 0});
    const int agent = *call(*conn_, "bp_agent_createnew", {QStringLiteral("Ромашка"), 1, 0, QVariant()}).ret;
    call(*conn_, "bp_agent_rename", {agent, QStringLiteral("Василёк")});
    // A failed rename must add no record, which the exact list at the end confirms.
    EXPECT_THROW(call(*conn_, "bp_agent_rename", {agent + 100, QStringLiteral("Нет такого")}), Error);
    const int entity = *call(*conn_, "bp_entity_createnew", {QStringLiteral("Болт"), 2, 0, QVariant()}).ret;
    call(*conn_, "bp_agent_delete", {agent});
    using A = std::array<int, 3>;
    // Each triple is kind, id, action: 2 is an agent and 3 an entity, while actions 1, 2 and 3 are
    // create, rename and delete. The four successful edits appear in the order they were made.
    EXPECT_EQ(entries(), (std::vector<A>{{2, agent, 1}, {2, agent, 2}, {3, entity, 1}, {2, agent, 3}}));
}

} // namespace procedures_test
