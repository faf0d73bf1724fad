/*
 * Checks that the parameters of the book survive the way into sys_params and back, and what stays
 * in memory when a call fails. Tests change the live object through params(), save it with its own
 * writers and compare it with a second object that reloaded() fills from the database. Where a
 * failure is wanted, the data source is closed first, so any call to the database fails and leaves
 * a message. Further tests cover the change log, the configuration rows and the text form of
 * account lists.
 */
#include "data/session/statistics.h"
#include "data/tests/dbfixture.h"

class SysParamsTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (!IsSkipped()) {
            ASSERT_TRUE(opened());
        }
    }
    // Loads the parameters again from the database, as the next opening would.
    CDBSysParams reloaded()
    {
        // A fresh object has nothing left over from the writers, so whatever it holds was read
        // from the database.
        CDBSysParams p;
        EXPECT_TRUE(p.Load(extGetIDataSource()->Session));
        return p;
    }
    // A reference to the live parameters, so a change made through it is seen by the data source
    // at once.
    CDBSysParams& params() { return extGetIDataSource()->SysParams; }
};
ZDB_BOTH_ENGINES(SysParamsTest);

TEST_P(SysParamsTest, WritersRoundTrip)
{
    QString project;
    extGetDbHooks().setProjectName = [&](const QString& n) { project = n; };
    CDBSysParams& p = params();
    p.StartDate = COleDateTime(2026, 1, 1, 0, 0, 0);
    p.EndDate = COleDateTime(2026, 3, 31, 0, 0, 0);
    ASSERT_TRUE(p.SaveSrartEnd());
    // Titles are cut to 255 characters in memory as well as in the table, so both hold the same
    // text without a reload.
    ASSERT_TRUE(p.WriteTitles(QString(300, u'Т')));
    EXPECT_EQ(p.DocTitles.size(), 255);
    ASSERT_TRUE(p.WriteProjectName("Проект.zsp"));
    EXPECT_EQ(project, QStringLiteral("Проект.zsp"));
    // The company is inserted first so that SetMyCompany is given the id of an existing agent.
    const int own = scalar("INSERT INTO agents (ag_type, ag_name, ag_guid) VALUES (1, 'Своя', "
                           "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}') RETURNING ag_id")
                        .toInt();
    ASSERT_TRUE(p.SetMyCompany(own));
    ASSERT_TRUE(p.SetDefaultPlan(3));
    // Only bank accounts are filled. WriteAccounts saves both lists, and the reload must find 15
    // among the bank accounts and no cash account at all.
    p.BankAccounts.SetAt(12);
    p.BankAccounts.SetAt(15);
    ASSERT_TRUE(p.WriteAccounts());
    ASSERT_TRUE(p.WriteLogMode(true, 45, true));

    // Emptied so that the name can only come back if loading the parameters calls the hook again.
    project.clear();
    const CDBSysParams r = reloaded();
    EXPECT_DOUBLE_EQ(DATE(r.StartDate), DATE(COleDateTime(2026, 1, 1, 0, 0, 0)));
    EXPECT_DOUBLE_EQ(DATE(r.EndDate), DATE(COleDateTime(2026, 3, 31, 0, 0, 0)));
    EXPECT_EQ(r.DocTitles, QString(255, u'Т'));
    EXPECT_EQ(project, QStringLiteral("Проект.zsp"));
    EXPECT_EQ(r.MyCompany, own);
    EXPECT_EQ(r.DefaultPlan, 3);
    EXPECT_TRUE(r.IsAccountBank(15));
    EXPECT_FALSE(r.IsAccountCash(15));
    EXPECT_EQ(r.CashAccounts.GetCount(), 0);
    EXPECT_TRUE(r.LogOn);
    EXPECT_TRUE(r.LogDocOn);
    EXPECT_EQ(r.LogDays, 45);
    EXPECT_TRUE(messages_.empty());
}

TEST_P(SysParamsTest, EmptyListsTravelAsNullAndSameDefaultPlanMakesNoCall)
{
    ASSERT_TRUE(params().WriteAccounts());
    EXPECT_TRUE(scalar("SELECT text_value FROM sys_params WHERE name = 'BANK_ACC'").isNull());
    EXPECT_TRUE(scalar("SELECT text_value FROM sys_params WHERE name = 'CASH_ACC'").isNull());

    // The field is set directly, without a write. Asking for 5 again then finds no change and
    // succeeds although the book is closed.
    params().DefaultPlan = 5;
    extGetIDataSource()->Close(); // any call would now fail and report
    EXPECT_TRUE(params().SetDefaultPlan(5));
    EXPECT_TRUE(messages_.empty());
    // 6 is a change, so the call is made and fails. The field must keep 5, otherwise memory would
    // show a plan that was never stored.
    EXPECT_FALSE(params().SetDefaultPlan(6));
    EXPECT_EQ(params().DefaultPlan, 5);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(SysParamsTest, AFailedPeriodLoadKeepsTheProtection)
{
    CDBSysParams& p = params();
    p.StartDate = COleDateTime(2025, 1, 1, 0, 0, 0);
    p.EndDate = COleDateTime(2025, 12, 31, 0, 0, 0);
    ASSERT_TRUE(p.SaveSrartEnd());
    // The date in memory is made null after saving, so a valid status below proves that it was
    // loaded.
    p.StartDate.SetStatus(COleDateTime::null);
    ASSERT_TRUE(extGetIDataSource()->LoadProtectedPeriod());
    EXPECT_EQ(p.StartDate.GetStatus(), COleDateTime::valid);

    extGetIDataSource()->Close();
    // A failed load must leave the dates in memory alone. Clearing them would lift the protection
    // of the period just because the connection was lost.
    EXPECT_FALSE(extGetIDataSource()->LoadProtectedPeriod());
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(p.StartDate.GetStatus(), COleDateTime::valid);
    EXPECT_DOUBLE_EQ(DATE(p.EndDate), DATE(COleDateTime(2025, 12, 31, 0, 0, 0)));
}

TEST_P(SysParamsTest, ZeroDateReadsAsNull)
{
    // As an OLE date 0 would be 30 December 1899. In this column it stands for no date, so it must
    // not come back as a valid one.
    exec("INSERT INTO sys_params (name, date_value) VALUES ('START_DATE', 0)");
    EXPECT_EQ(reloaded().StartDate.GetStatus(), COleDateTime::null);
}

TEST_P(SysParamsTest, MaintenanceServices)
{
    const CDBStatistic stat;
    EXPECT_EQ(stat.Counter1 + stat.Counter2 + stat.Counter3 + stat.Counter4 + stat.Counter5, 0);
    EXPECT_EQ(DB_ProtocolSize(), 0);
    exec("INSERT INTO change_log (at) VALUES (1.0e6)");
    EXPECT_EQ(DB_ProtocolSize(), 1);
    EXPECT_TRUE(DB_ClearProtocolNow());
    EXPECT_EQ(DB_ProtocolSize(), 0);

    // The rows come back by name, and the digit at the end of the name becomes the index:
    // CONFIG_NAME7 gives 7, while CONFIG_NAMEX has no digit and gives 0. A NULL number is
    // delivered as 0.
    exec("INSERT INTO sys_params (name, text_value, num_value) VALUES ('CONFIG_NAME7', 'Склад', NULL), "
         "('CONFIG_VERSION7', NULL, 12), ('CONFIG_NAMEX', 'x', 1)");
    struct Collect : DBC_UPDATES_QUERY {
        std::vector<std::tuple<QString, QString, long, long>> rows;
        void OnRow(UPDATES_PRM_INFO* r) override
        {
            // The fields are copied into strings and numbers of the test's own, so nothing refers
            // to the record after OnRow returns.
            rows.emplace_back(r->Name.toQString(), r->Text.toQString(), r->Index, r->Number);
        }
    } q;
    ASSERT_TRUE(q.QueryAll());
    ASSERT_EQ(q.rows.size(), 3u);
    EXPECT_EQ(q.rows[0], std::make_tuple(QString("CONFIG_NAME7"), QStringLiteral("Склад"), 7L, 0L));
    EXPECT_EQ(q.rows[1], std::make_tuple(QString("CONFIG_NAMEX"), QString("x"), 0L, 1L));
    EXPECT_EQ(std::get<3>(q.rows[2]), 12L);
    EXPECT_TRUE(messages_.empty());
}

TEST(AccountLists, ParseSkipsZerosAndNeverCutsAnId)
{
    CSet<long> set;
    // 0 and "abc" are no account ids and are skipped without stopping the parse, so 15 behind them
    // is still found.
    CDBSysParams::ParseAccountList("12,0,abc,15", set);
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_TRUE(set.Lookup(12) && set.Lookup(15));
    // Parsing adds to the set and does not clear it first, so an empty text leaves the two ids in
    // place.
    CDBSysParams::ParseAccountList("", set);
    EXPECT_EQ(set.GetCount(), 2);

    CSet<long> many;
    // The 100 ids would need 799 characters with their commas, far more than the 255 allowed, so
    // the list has to end early.
    for (long id = 1000000; id < 1000100; ++id)
        many.SetAt(id);
    const QString text = CDBSysParams::FormatAccountList(many);
    EXPECT_LE(text.size(), 255);
    CSet<long> back;
    CDBSysParams::ParseAccountList(text, back);
    // An id cut in the middle would have fewer than seven digits and so fall below 1000000.
    for (long id : back)
        EXPECT_GE(id, 1000000) << "an id was cut";
    EXPECT_EQ(back.GetCount(), 32); // 32 ids of 7 digits and 31 commas fill 255
}
