// Series on both engines: the round trip with dates and prices, the NULL rules of a save, the
// load of a missing series, an entity's series and sets of series seven at a time.

#include "data/reference/series.h"
#include "data/reference/tests/currencyfixture.h"

namespace series_test {

using SeriesRows = Kept<DBC_SERIES_QUERY, SERIES_INFO>;

// Takes ten-thousandths, the scale of VT_CY: money(25000) is 2.5 and money(1234567) is 123.4567.
COleVariant money(LONGLONG tenThousandths)
{
    return COleVariant(COleCurrency::FromInt64(tenThousandths));
}

class SeriesTest : public CurrencyFixture {
protected:
    // Saves a series with the number doubling as its name and returns its id. Without a date
    // DateIn stays empty, since a default QDate is not valid. A failed save is reported but does
    // not stop the caller, which then gets the ID as the save left it.
    long series(long entity, const QString& number, QDate in = {})
    {
        SERIES_INFO s;
        s.EntID = entity;
        s.Number = number;
        s.Name = number;
        if (in.isValid())
            s.DateIn = COleVariant(COleDateTime(oleDay(in)));
        EXPECT_TRUE(s.DB_Save()) << number.toStdString();
        return s.ID;
    }
};
ZDB_BOTH_ENGINES(SeriesTest);

TEST_P(SeriesTest, ASeriesRoundTripsWithItsDatesPricesAndSupplier)
{
    const long supplier = agent(QStringLiteral("Поставщик"));
    SERIES_INFO s;
    const long honey = entity(QStringLiteral("Мёд"));
    s.EntID = honey;
    s.Name = QStringLiteral("Партия мёда");
    s.Code = QStringLiteral("П-1");
    s.Tag = QStringLiteral("мёд");
    s.Memo = QStringLiteral("из Полтавы");
    s.Number = QStringLiteral("№ 17");
    s.DateIn = COleVariant(COleDateTime(oleDay(QDate(2024, 5, 1))));
    s.DateOut = COleVariant(COleDateTime(oleDay(QDate(2025, 5, 1))));
    // All four decimal places are in use, so any rounding on the way to the table and back would
    // show in the comparison.
    s.PriceIn = money(1234567);
    s.PriceOut = money(1500000);
    s.AgFromID = supplier;
    ASSERT_TRUE(s.DB_Save());
    ASSERT_NE(s.ID, 0);

    SERIES_INFO loaded;
    loaded.ID = s.ID;
    ASSERT_TRUE(loaded.DB_Load());
    EXPECT_EQ(loaded.EntID, honey);
    // A braced list needs elements of one type, so only member pointers of the same type can share
    // this loop.
    for (auto field : {&SERIES_INFO::Code, &SERIES_INFO::Tag, &SERIES_INFO::Number})
        EXPECT_EQ((loaded.*field).toQString(), (s.*field).toQString());
    EXPECT_EQ(loaded.Name.toQString(), s.Name.toQString());
    EXPECT_EQ(loaded.Memo.toQString(), s.Memo.toQString());
    EXPECT_EQ(loaded.DateIn.vt, VT_DATE);
    EXPECT_EQ(loaded.DateIn.date, oleDay(QDate(2024, 5, 1)));
    EXPECT_EQ(loaded.DateOut.date, oleDay(QDate(2025, 5, 1)));
    EXPECT_EQ(loaded.PriceIn.vt, VT_CY);
    EXPECT_EQ(loaded.PriceIn.cyVal.int64, 1234567);
    EXPECT_EQ(loaded.PriceOut.cyVal.int64, 1500000);
    EXPECT_EQ(loaded.AgFromID, supplier);

    // A missing series: false without a message, the record as it was.
    SERIES_INFO none;
    none.ID = 99999;
    none.Name = QStringLiteral("как было");
    EXPECT_FALSE(none.DB_Load());
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));
    EXPECT_TRUE(messages_.empty());

    // Refusals keep ID: no entity, an unknown entity or supplier, a missing series.
    SERIES_INFO noEntity;
    SERIES_INFO badEntity;
    badEntity.EntID = 99999;
    // Copied from the saved series, so it keeps a valid ID and entity, and the unknown supplier is
    // the only fault. This one is refused as an update, the first two as new records.
    SERIES_INFO badSupplier = s;
    badSupplier.AgFromID = 99999;
    SERIES_INFO missing = s;
    missing.ID = 99999;
    for (SERIES_INFO* r : {&noEntity, &badEntity, &badSupplier, &missing}) {
        const long before = r->ID;
        EXPECT_FALSE(r->DB_Save());
        EXPECT_EQ(r->ID, before);
    }
    EXPECT_EQ(messages_.size(), 4u);
}

TEST_P(SeriesTest, EmptyZeroAndUnconvertibleValuesAreSavedAsNull)
{
    const double may1 = oleDay(QDate(2024, 5, 1));
    // A date and a price that are tried together; stored tells whether both must come back as
    // values or both as VT_EMPTY.
    struct Case {
        const char* what;
        COleVariant date, price;
        bool stored;
    };
    // Text that cannot be converted is dropped to NULL without an error or a message. A zero date
    // counts as no date, and plain doubles are converted: 2.5 must come back as the currency
    // 25000, the same as money(25000).
    const Case cases[] = {
        {"empty", COleVariant(), COleVariant(), false},
        {"zero", COleVariant(COleDateTime(0.0)), money(0), false},
        {"text that is no date or amount", COleVariant(QStringLiteral("завтра")), COleVariant(QStringLiteral("много")),
         false},
        {"values", COleVariant(COleDateTime(may1)), money(25000), true},
        {"plain numbers", COleVariant(may1), COleVariant(2.5), true},
    };
    const long item = entity(QStringLiteral("Товар"));
    SERIES_INFO s;
    s.EntID = item;
    ASSERT_TRUE(s.DB_Save());
    // An empty name and the other empty texts go as NULL.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM series WHERE ser_name IS NULL AND ser_code IS NULL AND "
                                   "ser_number IS NULL AND ag_from IS NULL")),
              1);
    for (const Case& c : cases) {
        // The incoming and the outgoing pair of fields go through the same cases, so the two sides
        // cannot come to differ in their rules unnoticed.
        for (bool out : {false, true}) {
            // A fresh record under the existing ID makes every round an update of the same series,
            // with only one side filled in.
            SERIES_INFO w;
            w.ID = s.ID;
            w.EntID = item;
            (out ? w.DateOut : w.DateIn) = c.date;
            (out ? w.PriceOut : w.PriceIn) = c.price;
            ASSERT_TRUE(w.DB_Save()) << c.what;
            EXPECT_EQ(w.ID, s.ID);
            SERIES_INFO got;
            got.ID = s.ID;
            ASSERT_TRUE(got.DB_Load());
            // Picks the side that was written in this round; the other side is not checked.
            const COleVariant& date = out ? got.DateOut : got.DateIn;
            const COleVariant& price = out ? got.PriceOut : got.PriceIn;
            EXPECT_EQ(date.vt, c.stored ? VT_DATE : VT_EMPTY) << c.what << (out ? " out" : " in");
            EXPECT_EQ(price.vt, c.stored ? VT_CY : VT_EMPTY) << c.what << (out ? " out" : " in");
            if (c.stored) {
                EXPECT_EQ(date.date, may1) << c.what;
                EXPECT_EQ(price.cyVal.int64, 25000) << c.what;
            }
        }
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_P(SeriesTest, AnEntitysSeriesAndSetsOfSeriesSevenAtATime)
{
    const long butter = entity(QStringLiteral("Масло")), milk = entity(QStringLiteral("Молоко"));
    // The later date is saved first on purpose: by id this series would lead, by DateIn it must
    // come second.
    const long late = series(butter, QStringLiteral("Б-2"), QDate(2024, 3, 1));
    const long early = series(butter, QStringLiteral("Б-1"), QDate(2024, 1, 1));
    // Belongs to another entity and must not appear among the rows for butter.
    series(milk, QStringLiteral("В-1"));
    SeriesRows ofEntity;
    ASSERT_TRUE(ofEntity.QueryEntity(butter));
    ASSERT_EQ(ofEntity.rows.size(), 2u);
    EXPECT_EQ(ofEntity.rows[0].ID, early); // in the order they came in
    EXPECT_EQ(ofEntity.rows[1].ID, late);
    EXPECT_EQ(ofEntity.rows[1].EntID, butter);

    // Eight real series plus the unknown 99999. The number of ids is not a multiple of seven, so
    // the last, partly filled execution is covered too.
    CSet<long> set;
    for (int i = 0; i < 8; ++i)
        set.SetAt(series(milk, QStringLiteral("С-%1").arg(i)));
    set.SetAt(99999); // nine ids: two executions, the second with two ids
    SeriesRows ofSet;
    ASSERT_TRUE(ofSet.QuerySet(set));
    // The unknown id adds no row and is no error: nine ids give eight rows.
    ASSERT_EQ(ofSet.rows.size(), 8u);
    // Checks membership instead of positions, so no order of the rows is assumed for a set.
    for (const SERIES_INFO& r : ofSet.rows)
        EXPECT_TRUE(set.Lookup(r.ID));
    EXPECT_TRUE(messages_.empty());

    // The question only asks: the series is still there for the deletion that follows, and it is
    // the second deletion that fails.
    EXPECT_TRUE(SERIES_INFO::DB_CanDelete(late, true));
    ASSERT_TRUE(SERIES_INFO::DB_Delete(late));
    EXPECT_FALSE(SERIES_INFO::DB_Delete(late));
    EXPECT_EQ(messages_.size(), 1u);

    // Without an open source: an empty set calls nothing; a can-delete question fails silently
    // unless asked to report.
    messages_.clear();
    // From here on no call can reach a book. The ids in early and set are still real ones, so the
    // failures below come from the closed source.
    resetDataSource();
    SeriesRows none;
    EXPECT_TRUE(none.QuerySet(CSet<long>()));
    EXPECT_FALSE(SERIES_INFO::DB_CanDelete(early, false));
    // Checked between the two questions, to show that the one asked with false left no message.
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(SERIES_INFO::DB_CanDelete(early, true));
    EXPECT_FALSE(none.QuerySet(set));
    // One message from the question asked with true and one from the query for a set that is not
    // empty.
    EXPECT_EQ(messages_.size(), 2u);
}

} // namespace series_test
