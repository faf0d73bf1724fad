// The turnover sheet by analytics, the cash book and the bank statement on the small book of
// reportbook.h, on both engines.

#include "data/reports/repdata.h"
#include "data/reports/repsublist.h"
#include "data/reports/tests/reportbook.h"

#include <vector>

namespace repsublist_test {

qint64 roubles(const VARIANT& v)
{
    return v.vt == VT_CY ? v.cyVal.int64 / 10000 : -1;
}

struct Lists : DBC_SUBLIST_REPORT {
    std::vector<std::vector<qint64>> rows;
    QStringList texts;
    // sheet: element, kind of row, opening, debit, credit, count
    void Next(REP_SUBLIST_ITEM& item) override
    {
        if (item.Short1)
            rows.push_back({item.Long1, item.Short1, roubles(item.Value3), roubles(item.Value1), roubles(item.Value2),
                            item.Long8});
        else // cash: transaction, side, corresponding account, agent, amount
            rows.push_back({item.Long7, item.Long2, item.Long3, item.Long4, roubles(item.Value1)});
        texts << item.Text1.toQString();
    }
};

struct Meter : CRepMeter {
    int pos = 100;
    int GetPos() const override { return pos; }
    void SetPos(int p) override { pos = p; }
};

class ReportListsTest : public ReportBookTest {
protected:
    static void january(DBC_SUBLIST_REPORT& q)
    {
        q.DateFrom = COleDateTime(kJan1);
        q.DateTo = COleDateTime(kJan31);
    }
};
ZDB_BOTH_ENGINES(ReportListsTest);

TEST_P(ReportListsTest, TheTurnoverSheetOfAnAccountByAgents)
{
    Lists s;
    january(s);
    s.Short1 = 2;
    s.Long1 = k60;
    ASSERT_TRUE(s.Query());
    EXPECT_EQ(s.rows, (std::vector<std::vector<qint64>>{{11, 1, 40, 0, 50, 1}, {10, 1, 0, 200, 0, 1}}));
    EXPECT_EQ(s.texts, QStringList({"ИП Лютик", "ООО Ромашка"}));

    Lists one;
    january(one);
    one.Short1 = 2;
    one.Long1 = k60;
    one.Long2 = 10;
    ASSERT_TRUE(one.Query());
    EXPECT_EQ(one.rows.size(), 1u);

    one.Short1 = 7; // no such analytic: refused and reported once
    EXPECT_FALSE(one.Query());
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(ReportListsTest, TheCashBookAndTheBankStatement)
{
    Lists cash;
    january(cash);
    cash.Long1 = k51;
    Meter meter;
    ASSERT_TRUE(cash.QueryCB(&meter));
    EXPECT_EQ(meter.pos, 200);
    // 1 receipt, 2 payment; the agent of the other side.
    EXPECT_EQ(cash.rows,
              (std::vector<std::vector<qint64>>{{2, 2, k50, 0, 300}, {3, 2, k601, 10, 200}, {4, 1, k602, 11, 50}}));
    EXPECT_EQ(cash.texts[0], QStringLiteral("Операция 2"));

    Lists dollars;
    january(dollars);
    dollars.Long1 = k51;
    dollars.Long4 = 5;
    ASSERT_TRUE(dollars.QueryBL(nullptr));
    EXPECT_EQ(dollars.rows[0][4], 3);
    EXPECT_EQ(dollars.rows[1][4], -1); // no dollar amount: NULL as delivered

    Lists againstCash;
    january(againstCash);
    againstCash.Long1 = k51;
    againstCash.Long2 = k50;
    ASSERT_TRUE(againstCash.QueryBL(nullptr));
    EXPECT_EQ(againstCash.rows.size(), 1u);
}

} // namespace repsublist_test
