/*
 * Exercises the OLE DB style layer of data source, session, command and rowset against real
 * databases, through stored procedures that write settings and bp_sys_load, which reads them back.
 * Tests on the CommandTest fixture run once per engine, with a session already open. The remaining
 * tests build their own objects, for connection strings, result sets held in memory, and
 * lifetimes. Failures are expected as an Exception with a particular HRESULT, except for
 * transaction calls, which return theirs.
 */
#include "database/registry.h"
#include "database/tests/engine_param.h"
#include "platform/oledb/command.h"

#include <QFileInfo>

using namespace oledb;
using zdbtest::EngineTest;

class CommandTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here
        // before db_ is used.
        if (IsSkipped())
            return;
        source_.Initialize(db_->initString());
        session_.Open(source_);
    }
    // GoogleTest calls this after a skipped SetUp too, so both Close calls must cope with objects
    // that were not opened.
    void TearDown() override
    {
        session_.Close();
        source_.Close(); // before the test database is dropped
        EngineTest::TearDown();
    }

    // Reads bp_sys_load into name -> (text, text status, number, date variant type, date).
    struct Row {
        QString text;
        DBSTATUS textStatus;
        qint32 number;
        VARTYPE dateType;
        double date;
    };
    // Runs a fresh command at each call, so a test sees what was stored just before. Should a name
    // come twice, its last row wins.
    std::map<QString, Row> load()
    {
        Command cmd(session_, "{call bp_sys_load}");
        Rowset rs = cmd.Execute();
        std::map<QString, Row> out;
        while (rs.MoveNext() == S_OK) {
            // Zeroed, the variant starts as VT_EMPTY. Its date member is read below only under
            // VT_DATE, because the union holds something else for other types.
            VARIANT v{};
            rs.GetVariant(4, &v);
            out[rs.GetWStr(1, 512)] = {rs.GetWStr(2, 512), rs.GetStatus(2), rs.GetI4(3), v.vt,
                                       v.vt == VT_DATE ? v.date : 0.0};
        }
        return out;
    }

    DataSource source_;
    Session session_;
};
ZDB_BOTH_ENGINES(CommandTest);

TEST_P(CommandTest, NullRulesBothWays)
{
    Command set(session_, "{call bp_sys_setaccounts} ?, ?");
    set.SetWStr(1, "12,15", 512, true);
    set.SetWStr(2, "", 512, true);
    // The last argument of SetWStr marks the parameter nullable; its status already reads NULL
    // before Execute, and CASH_ACC is read back as NULL below.
    EXPECT_EQ(set.GetParamStatus(2), DBSTATUS_S_ISNULL);
    set.Execute();
    Command company(session_, "{call bp_sys_setmycompany} ?");
    company.SetI4(1, 0); // not nullable: the value 0 travels
    company.Execute();

    auto rows = load();
    EXPECT_EQ(rows["BANK_ACC"].text, "12,15");
    EXPECT_EQ(rows["CASH_ACC"].textStatus, DBSTATUS_S_ISNULL);
    EXPECT_EQ(rows["CASH_ACC"].text, "");
    EXPECT_EQ(rows["MY_COMPANY"].number, 0);
    EXPECT_EQ(rows["LOG"].dateType, VT_EMPTY); // NULL VARIANT column
    EXPECT_EQ(rows["LOGDOC"].number, 0); // NULL integer column

    VARIANT start{}, end{};
    start.vt = VT_DATE;
    // A VT_DATE counts days from 30 December 1899: 45292 is 1 January 2024, and 45657.75 is 31
    // December 2024 at 18:00, so the second also shows that the time of day survives.
    start.date = 45292.0;
    end.vt = VT_DATE;
    end.date = 45657.75;
    Command period(session_, "{call bp_sys_setperiod} ?,?");
    period.SetVariant(1, start);
    period.SetVariant(2, end);
    period.Execute();
    rows = load();
    EXPECT_EQ(rows["START_DATE"].dateType, VT_DATE);
    EXPECT_DOUBLE_EQ(rows["END_DATE"].date, 45657.75);
}

TEST_P(CommandTest, TextsAreCutToTheirFields)
{
    // A 512-byte field has room for 256 UTF-16 units, one of them the terminator, which leaves
    // 255. The first text fits exactly; the second, of 256, loses its X.
    const QString exact(255, QChar(u'Ж'));
    for (const QString& text : {exact, exact + "X"}) {
        Command cmd(session_, "{call bp_sys_settitles} ?");
        cmd.SetWStr(1, text, 512, true);
        cmd.Execute();
        EXPECT_EQ(load()["DOC_TITLES"].text, exact);
    }
    // A 40-byte user-name field keeps 19 characters.
    Command groups(session_, "{call bp_user_getgroups2} ?");
    groups.SetWStr(1, QString(30, 'u'), 40);
    EXPECT_NO_THROW(groups.Execute());
}

TEST_P(CommandTest, ReturnValueStartsAsGivenAndComesBack)
{
    Command lock(session_, "{? = call bp_applock} ?");
    // Marker 1 is the return value. Starting it at -1 proves that the 0 read afterwards came from
    // the procedure.
    lock.SetOutputI4(1, -1);
    lock.SetWStr(2, "op_1", 512);
    lock.Execute();
    EXPECT_EQ(lock.GetOutputI4(1), 0);
    Command admin(session_, "{? = call bp_user_isadmin}");
    admin.Execute();
    EXPECT_EQ(admin.GetOutputI4(1), 1);
    // Prepared once, executed again with a new value.
    lock.SetWStr(2, "op_2", 512);
    lock.Execute();
    EXPECT_EQ(lock.GetOutputI4(1), 0);
}

TEST_P(CommandTest, FailuresCarryTheEnginesText)
{
    try {
        // The constructor itself must throw for an unknown procedure, before Execute; FAIL is
        // reached only if it does not.
        Command cmd(session_, "{call bp_no_such_procedure} ?");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.hr(), DB_E_NOTABLE);
        EXPECT_TRUE(e.description().contains("bp_no_such_procedure"));
        EXPECT_EQ(e.iid(), IID_ICommand);
    }
    EXPECT_THROW(Command(session_, "{call bp_sys_load"), Exception);

    // Two markers, one value: the gap is found at Execute, while setting a third parameter is
    // refused at once.
    Command missing(session_, "{call bp_sys_setaccounts} ?, ?");
    missing.SetWStr(1, "1", 512);
    try {
        missing.Execute();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.hr(), DB_E_PARAMNOTOPTIONAL);
    }
    EXPECT_THROW(missing.SetI4(3, 1), Exception);

    Command lock(session_, "{? = call bp_applock} ?");
    lock.SetWStr(2, "", 512);
    try {
        lock.Execute();
        FAIL();
    } catch (const Exception& e) {
        // Here the procedure exists and its parameters are set, so the error arises in execution
        // and brings a record along.
        EXPECT_EQ(e.hr(), DB_E_ERRORSINCOMMAND);
        EXPECT_FALSE(e.description().isEmpty());
        ASSERT_TRUE(e.records());
        EXPECT_EQ(e.records()->size(), 1u);
    }
}

TEST_P(CommandTest, TransactionsRefuseNestingAndAbortUndoes)
{
    ASSERT_EQ(session_.StartTransaction(), S_OK);
    // The refused second start must leave the first transaction running, since Abort still has to
    // undo the 99.
    EXPECT_EQ(session_.StartTransaction(), XACT_E_XTIONEXISTS);
    Command cmd(session_, "{call bp_sys_setdefplan} ?");
    cmd.SetI4(1, 99);
    cmd.Execute();
    EXPECT_EQ(session_.Abort(), S_OK);
    EXPECT_EQ(load()["DEFAULT_PLAN"].number, 0);
    EXPECT_EQ(session_.Commit(), XACT_E_NOTRANSACTION);

    // The command made in the aborted transaction is used again in this one, so it must outlive
    // the transaction it first ran in.
    ASSERT_EQ(session_.StartTransaction(), S_OK);
    cmd.SetI4(1, 7);
    cmd.Execute();
    EXPECT_EQ(session_.Commit(), S_OK);
    EXPECT_EQ(load()["DEFAULT_PLAN"].number, 7);
}

TEST_P(CommandTest, LongTextsReadAsStreams)
{
    QString longText;
    // Builds past the limit and then cuts, so that the length is exactly 65535 UTF-16 units.
    for (int i = 0; longText.size() < 65535; ++i)
        longText += QStringLiteral("строка %1\n").arg(i);
    longText.truncate(65535);
    db_->connect()->statement("UPDATE sys_params SET text_value = ? WHERE name = 'LOG'").run({longText});

    Command cmd(session_, "{call bp_sys_load}");
    Rowset rs = cmd.Execute();
    QString read;
    bool sawNull = false;
    while (rs.MoveNext() == S_OK) {
        // A NULL text gives no stream at all, not an empty one.
        auto stream = rs.GetStream(2);
        if (!stream) {
            sawNull = true;
            continue;
        }
        if (rs.GetWStr(1, 512) != "LOG")
            continue;
        // Read counts bytes, hence the division by two. The text is 131070 bytes: with full
        // buffers that makes 127 reads of 1024 and one of 1022, so no character is split between
        // reads.
        char buf[1024];
        ULONG got = 0;
        while (stream->Read(buf, sizeof buf, &got) == S_OK && got > 0)
            read += QString::fromUtf16(reinterpret_cast<const char16_t*>(buf), got / 2);
    }
    EXPECT_TRUE(sawNull);
    EXPECT_EQ(read, longText);
}

TEST_P(CommandTest, AFailureWhileMovingIsThrownNotEnd)
{
    auto conn = db_->connect();
    // Row 1 yields 1; row 2 asks for the absolute value of the smallest 64-bit integer, which has
    // no positive counterpart, so SQLite fails in the middle of the stream. The other branch
    // merely gives the statement a value before the skip.
    zdb::Statement st = GetParam() == zdb::Engine::SQLite
                            ? conn->statement("SELECT CASE WHEN n < 2 THEN n ELSE abs(-9223372036854775808) END "
                                              "FROM (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3)")
                            : conn->statement("SELECT 1");
    if (GetParam() != zdb::Engine::SQLite)
        GTEST_SKIP() << "the server reports such failures at execution";
    st.run({});
    Rowset rs(std::make_unique<zdb::ResultSet>(std::move(st)));
    EXPECT_EQ(rs.MoveNext(), S_OK);
    EXPECT_THROW(rs.MoveNext(), Exception);
}

// Needs no database: the sets are rows in memory. The same Rowset receives them in turn, 10 + 20
// from the first and then 2 from the second.
TEST(MultipleResultsTest, SetsAreHandedOutInOrder)
{
    std::vector<std::unique_ptr<zdb::ResultSet>> sets;
    sets.push_back(std::make_unique<zdb::ResultSet>(std::vector<QVariantList>{{1, 10}, {2, 20}}));
    sets.push_back(std::make_unique<zdb::ResultSet>(std::vector<QVariantList>{{1, 2}}));
    MultipleResults mr(std::move(sets));
    Rowset rs;
    ASSERT_EQ(mr.GetResult(&rs), S_OK);
    int rows = 0;
    while (rs.MoveNext() == S_OK)
        rows += rs.GetI4(2);
    EXPECT_EQ(rows, 30);
    ASSERT_EQ(mr.GetResult(&rs), S_OK);
    ASSERT_EQ(rs.MoveNext(), S_OK);
    EXPECT_EQ(rs.GetI4(2), 2);
    EXPECT_EQ(mr.GetResult(&rs), DB_S_NORESULT);
    EXPECT_EQ(rs.MoveNext(), DB_S_ENDOFROWSET);
}

TEST(DataSourceTest, BadLinksAreRefusedAndCreateNothing)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.zdb");
    // An unknown provider and an absent file have codes of their own; incomplete or malformed
    // strings share E_FAIL, as does port 99999, which is above the highest port, 65535.
    const struct {
        QString init;
        HRESULT hr;
    } cases[] = {
        {"Provider=Access;Data Source=x", REGDB_E_CLASSNOTREG},
        {"Provider=SQLite;Data Source=" + missing, STG_E_FILENOTFOUND},
        {"Provider=SQLite", E_FAIL},
        {"Provider=PostgreSQL;Host=127.0.0.1;Port=99999;Database=x", E_FAIL},
        {"Provider=PostgreSQL;Host=127.0.0.1", E_FAIL},
        {"not a connection string", E_FAIL},
    };
    for (const auto& c : cases) {
        DataSource ds;
        try {
            ds.Initialize(c.init);
            // Records the failure without leaving the loop, so the remaining strings are still
            // tried.
            ADD_FAILURE() << c.init.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.hr(), c.hr) << c.init.toStdString();
            EXPECT_EQ(e.iid(), IID_IDBInitialize);
        }
        EXPECT_FALSE(ds.IsOpen());
    }
    // SQLite by default creates a file that it is asked to open, so the refusal must also leave
    // nothing on disk.
    EXPECT_FALSE(QFileInfo::exists(missing));
    Session s;
    EXPECT_THROW(s.Open(DataSource()), Exception);
}

TEST(DataSourceTest, ServerRefusesAWrongPassword)
{
    if (!zdbtest::postgresAvailable())
        GTEST_SKIP() << "ZEMVIK_TEST_PG is not set";
    const auto server = zdbtest::postgresServer();
    DataSource ds;
    try {
        // The x before the real password makes it wrong whatever the server's is. User and
        // password go into one arg call, so a user name containing %4 is not itself replaced.
        ds.Initialize(QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=postgres;User ID=%3;Password=x%4")
                          .arg(server.host)
                          .arg(server.port)
                          .arg(server.user, server.password));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.hr(), DB_SEC_E_AUTH_FAILED);
    }
    // The password stays out of the string handed on unless asked for.
    DataSource ok;
    ok.Initialize(QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=postgres;User ID=%3;Password=%4")
                      .arg(server.host)
                      .arg(server.port)
                      .arg(server.user, server.password));
    EXPECT_FALSE(ok.GetInitializationString(false).contains("Password"));
    EXPECT_TRUE(ok.GetInitializationString(true).contains("Password"));
}

TEST(RowsetLifetime, ARowsetKeepsItsConnection)
{
    // Declared before the rowset and therefore destroyed after it, so the database outlasts the
    // connection that the rowset keeps.
    zdbtest::TestDatabase db(zdb::Engine::SQLite);
    Rowset rs;
    {
        DataSource ds;
        ds.Initialize(db.initString());
        Session s;
        s.Open(ds);
        Command cmd(s, "{call bp_sys_load}");
        rs = cmd.Execute();
    } // data source and session closed before the rows are read
    int rows = 0;
    while (rs.MoveNext() == S_OK)
        ++rows;
    EXPECT_GT(rows, 3);
}
