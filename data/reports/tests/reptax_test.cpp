// The tax report and the tax list on the small book of reportbook.h, on both engines.

#include "data/reports/repdata.h"
#include "data/reports/repledgers.h"
#include "data/reports/repsublist.h"
#include "data/reports/tests/reportbook.h"

#include <tuple>
#include <vector>

namespace reptax_test {

qint64 roubles(const VARIANT& v)
{
    return v.vt == VT_CY ? v.cyVal.int64 / 10000 : -1;
}

struct Cells : DBC_TAX_QUERY {
    // count, cell, sum
    std::vector<std::tuple<long, QString, qint64>> rows;
    void Next(REP_TAX_ITEM& item) override
    {
        rows.emplace_back(item.Long1, item.Text1.toQString(), roubles(item.Value1));
    }
};

struct TaxList : DBC_SUBLIST_REPORT {
    // transaction, side, corresponding account, agent, amount, Short1
    std::vector<std::vector<qint64>> rows;
    void Next(REP_SUBLIST_ITEM& item) override
    {
        rows.push_back({item.Long7, item.Long2, item.Long3, item.Long4, roubles(item.Value1), item.Short1});
    }
};

struct Meter : CRepMeter {
    int pos = 0;
    int GetPos() const override { return pos; }
    void SetPos(int p) override { pos = p; }
};

class ReportTaxTest : public ReportBookTest {};
ZDB_BOTH_ENGINES(ReportTaxTest);

TEST_P(ReportTaxTest, TheTaxReportSumsTheCellsOfItsDoneTransactions)
{
    using Rows = std::vector<std::tuple<long, QString, qint64>>;
    // January: T2 feeds A1 and B2 with 300, T4 takes 50 off B2; the draft T6 and the other
    // reports' links stay out, and so does T4's empty second cell.
    Cells january;
    ASSERT_TRUE(january.Query(1, 202601));
    EXPECT_EQ(january.rows, (Rows{{1, "A1", 300}, {2, "B2", 250}}));

    Cells always; // every date: T1's 1000 from December joins A1
    ASSERT_TRUE(always.Query(1, 0));
    EXPECT_EQ(always.rows, (Rows{{2, "A1", 1300}, {2, "B2", 250}}));

    Cells deductible; // a NULL sign adds
    ASSERT_TRUE(deductible.Query(2, 202601));
    EXPECT_EQ(deductible.rows, (Rows{{2, "C3", 500}}));

    Cells none;
    ASSERT_TRUE(none.Query(3, 202601));
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(messages_.empty());

    Cells bad; // not a month: refused and reported once
    EXPECT_FALSE(bad.Query(1, 202613));
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(ReportTaxTest, TheTaxListKeepsTransactionsNamingTheTaxAsAWholeItem)
{
    using Rows = std::vector<std::vector<qint64>>;
    TaxList vat;
    vat.Long1 = k51;
    vat.DateFrom = COleDateTime(kJan1);
    vat.DateTo = COleDateTime(kJan31);
    Meter meter;
    ASSERT_TRUE(vat.QueryTR(QStringLiteral("НДС"), &meter));
    EXPECT_EQ(meter.pos, 100);
    // T3's list "НДС к вычету" contains the name but does not name it: left out.
    EXPECT_EQ(vat.rows, (Rows{{2, 2, k50, 0, 300, 2}, {4, 1, k602, 11, 50, 2}}));

    TaxList deductible;
    deductible.Long1 = k51;
    deductible.Long3 = 10; // T3's agent only
    deductible.DateFrom = COleDateTime(kJan1);
    deductible.DateTo = COleDateTime(kJan31);
    ASSERT_TRUE(deductible.QueryTR(QStringLiteral("НДС к вычету"), nullptr));
    EXPECT_EQ(deductible.rows, (Rows{{3, 2, k601, 10, 200, 2}}));
    // The book's pattern finds the list in any letter case; the name must still match exactly.
    TaxList lower = deductible;
    lower.rows.clear();
    ASSERT_TRUE(lower.QueryTR(QStringLiteral("ндс к вычету"), nullptr));
    EXPECT_TRUE(lower.rows.empty());

    // No name, no question: nothing asked of the book, the meter where it was.
    TaxList unnamed = vat;
    unnamed.rows.clear();
    meter.pos = 40;
    ASSERT_TRUE(unnamed.QueryTR(QString(), &meter));
    EXPECT_TRUE(unnamed.rows.empty());
    EXPECT_EQ(meter.pos, 40);

    // With no account the list covers the whole book: each linked transaction once, as a receipt
    // of its debit account; T3 ("НДС к вычету" only) stays out.
    TaxList book;
    book.DateFrom = COleDateTime(kJan1);
    book.DateTo = COleDateTime(kJan31);
    ASSERT_TRUE(book.QueryTR(QStringLiteral("НДС"), nullptr));
    EXPECT_EQ(book.rows, (Rows{{2, 1, k51, 0, 300, 2}, {4, 1, k602, 11, 50, 2}}));
}

TEST(TaxListFilter, NamesTheTaxOnlyAsAWholeItem)
{
    struct Case {
        const char* list;
        bool names;
    };
    for (const Case& c :
         {Case{"НДС", true}, Case{"Акциз;НДС", true}, Case{" Акциз ;  НДС  ; Сбор", true}, Case{"-НДС", true},
          Case{"Акциз; -НДС", true}, Case{";;НДС;", true}, Case{"НДС к вычету", false}, Case{"ндс", false},
          Case{"- НДС", false}, Case{"--НДС", false}, Case{"Акциз, НДС", false}, Case{"", false}, Case{";", false}})
        EXPECT_EQ(TaxListNamesTax(QString::fromUtf8(c.list), QStringLiteral("НДС")), c.names) << c.list;
}

} // namespace reptax_test
