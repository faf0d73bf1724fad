// Asset cards on both engines: the round trip, the card that is not there, and which values
// travel as NULL.

#include "data/reference/assets.h"
#include "data/reference/tests/entityfixture.h"

class AssetsTest : public EntityFixture {};
ZDB_BOTH_ENGINES(AssetsTest);

TEST_P(AssetsTest, ACardRoundTripsAndAMissingCardLeavesTheRecordAsItWas)
{
    // A card is keyed by its entity, so the entity is made first; it has no card until the first
    // save.
    const long lathe = entity(0, 1006, QStringLiteral("Станок токарный"));
    // Three different days, so that dates swapped between columns would be noticed.
    const double in = oleDay(QDate(2023, 2, 1)), act = oleDay(QDate(2023, 1, 30)), made = oleDay(QDate(2019, 6, 5));

    ASSET_INFO fresh;
    fresh.EntID = lathe;
    fresh.Code = QStringLiteral("как было");
    // The entity exists but its card does not: the result is LoadResultNoRow, and the text put in
    // beforehand stays.
    EXPECT_EQ(fresh.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(fresh.Code.toQString(), QStringLiteral("как было"));
    EXPECT_EQ(fresh.EntID, lathe);
    ASSET_INFO none;
    // Without an entity id the load gives 0, a result distinct from a missing row.
    EXPECT_EQ(none.DB_Load(), LoadResult(0));

    ASSET_INFO card;
    card.EntID = lathe;
    card.DateIn = COleVariant(COleDateTime(in));
    card.InActNo = QStringLiteral("А-17");
    card.InActDate = COleVariant(COleDateTime(act));
    card.Manufacturer = QStringLiteral("Завод «Красный пролетарий»");
    card.ManufDate = COleVariant(COleDateTime(made));
    card.Passport = QStringLiteral("П-001");
    card.ManufNo = QStringLiteral("№ 5512");
    card.Code = QString(40, QLatin1Char('7')); // cut to 32 characters
    // Currency values are integers scaled by 10000, so 125000 stands for 12.5 and 100000 for 10.
    card.Percent = money(125000); // 12.5
    card.UsefulLife = money(100000); // 10
    card.AuxText1 = QStringLiteral("доп.");
    card.AuxText2 = QStringLiteral("ещё");
    ASSERT_TRUE(card.DB_Save());

    ASSET_INFO loaded;
    loaded.EntID = lathe;
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(loaded.EntID, lathe);
    // The pairs point into the loaded record, so the loop checks the type and the day of each date
    // against the value saved for it.
    const std::pair<const COleVariant*, double> dates[] = {{&loaded.DateIn, in},
                                                           {&loaded.InActDate, act},
                                                           {&loaded.ManufDate, made}};
    for (const auto& [value, day] : dates) {
        EXPECT_EQ(value->vt, VT_DATE);
        EXPECT_EQ(value->date, day);
    }
    // These two dates were not set on the card and come back as VT_EMPTY.
    EXPECT_EQ(loaded.DateOut.vt, VT_EMPTY);
    EXPECT_EQ(loaded.AuxDate.vt, VT_EMPTY);
    EXPECT_EQ(loaded.Percent.vt, VT_CY);
    EXPECT_EQ(loaded.Percent.cyVal.int64, 125000);
    EXPECT_EQ(loaded.UsefulLife.vt, VT_CY);
    EXPECT_EQ(loaded.UsefulLife.cyVal.int64, 100000);
    EXPECT_EQ(loaded.InActNo.toQString(), QStringLiteral("А-17"));
    EXPECT_EQ(loaded.Manufacturer.toQString(), QStringLiteral("Завод «Красный пролетарий»"));
    EXPECT_EQ(loaded.Passport.toQString(), QStringLiteral("П-001"));
    EXPECT_EQ(loaded.ManufNo.toQString(), QStringLiteral("№ 5512"));
    EXPECT_EQ(loaded.Code.toQString(), QString(32, QLatin1Char('7')));
    EXPECT_EQ(loaded.AuxText1.toQString(), QStringLiteral("доп."));
    EXPECT_EQ(loaded.AuxText2.toQString(), QStringLiteral("ещё"));

    // A second save replaces the card; texts left empty come back empty.
    ASSET_INFO second;
    // The new record is not loaded first, so all its fields but the key and one date are empty.
    // Saving it must wipe the earlier values, not merge with them.
    second.EntID = lathe;
    second.DateOut = COleVariant(COleDateTime(oleDay(QDate(2030, 12, 31))));
    ASSERT_TRUE(second.DB_Save());
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_TRUE(loaded.Code.isEmpty());
    EXPECT_TRUE(loaded.Manufacturer.isEmpty());
    EXPECT_EQ(loaded.DateIn.vt, VT_EMPTY);
    EXPECT_EQ(loaded.DateOut.vt, VT_DATE);
    EXPECT_EQ(loaded.Percent.vt, VT_EMPTY);
    // The second save replaced the row and did not add another for the same entity.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM assets")).toInt(), 1);
    EXPECT_TRUE(messages_.empty());

    // A card needs its entity.
    ASSET_INFO orphan;
    orphan.EntID = 99999;
    // No entity has this id, so the save is refused and reported once.
    EXPECT_FALSE(orphan.DB_Save());
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(AssetsTest, DatesAndMoneyThatSayNothingTravelAsNull)
{
    const long id = entity(0, 1007, QStringLiteral("Здание"));
    const double march15 = oleDay(QDate(2024, 3, 15));
    struct Case {
        const char* what;
        COleVariant value;
        bool stored;
        double date; // as a date
        qint64 money; // as money
    };
    // One value is tried both as a date and as money. The number 45366 becomes 15 March 2024 and
    // the sum 453660000; 3 becomes day 3 and the sum 30000. Zero says nothing in either sense and
    // is not stored.
    const Case cases[] = {
        {"empty", COleVariant(), false, 0, 0},
        {"null", COleVariant::Null(), false, 0, 0},
        {"zero", COleVariant(0.0), false, 0, 0},
        {"text that is neither", COleVariant(QStringLiteral("завтра")), false, 0, 0},
        {"a number", COleVariant(march15), true, march15, qint64(march15) * 10000},
        {"a whole number", COleVariant(LONG(3)), true, 3, 30000},
    };
    // The cases share one entity, so each save must also overwrite what the case before it stored.
    for (const Case& c : cases) {
        ASSET_INFO card;
        card.EntID = id;
        // The same variant goes unconverted into three date fields and two money fields; turning
        // it into the type of the column is left to the save.
        card.DateIn = card.DateOut = card.InActDate = c.value;
        card.Percent = card.UsefulLife = c.value;
        ASSERT_TRUE(card.DB_Save()) << c.what;
        ASSET_INFO loaded;
        loaded.EntID = id;
        ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded) << c.what;
        for (const COleVariant* date : {&loaded.DateIn, &loaded.DateOut, &loaded.InActDate}) {
            // Whatever type went in, a stored value returns as VT_DATE here and as VT_CY for the
            // sums below, and NULL returns as VT_EMPTY.
            EXPECT_EQ(date->vt, c.stored ? VT_DATE : VT_EMPTY) << c.what;
            if (c.stored) {
                EXPECT_EQ(date->date, c.date) << c.what;
            }
        }
        for (const COleVariant* sum : {&loaded.Percent, &loaded.UsefulLife}) {
            EXPECT_EQ(sum->vt, c.stored ? VT_CY : VT_EMPTY) << c.what;
            if (c.stored) {
                EXPECT_EQ(sum->cyVal.int64, c.money) << c.what;
            }
        }
    }
    // Text that is a date goes as that date; a zero percentage and empty texts are kept as NULL.
    ASSET_INFO card;
    card.EntID = id;
    card.DateIn = COleVariant(QStringLiteral("2024-03-15"));
    // This zero is a currency value, unlike the floating-point zero among the cases, and must end
    // as NULL as well.
    card.Percent = money(0);
    ASSERT_TRUE(card.DB_Save());
    // The table is asked because a loaded record shows NULL and an empty string alike.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM assets WHERE ent_id = %1 AND as_percent IS NULL AND "
                                    "as_code IS NULL AND as_inactno IS NULL")
                         .arg(id))
                  .toInt(),
              1);
    ASSET_INFO loaded;
    loaded.EntID = id;
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(loaded.DateIn.vt, VT_DATE);
    EXPECT_EQ(loaded.DateIn.date, march15);
    EXPECT_TRUE(messages_.empty());
}
