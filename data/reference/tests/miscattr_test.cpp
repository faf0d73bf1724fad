// Attribute sets of misc analytic types on both engines: the set's round trip and its NULL
// rules, the hidden flag through the set and on its own, and the list of types with their flags.

#include "data/reference/miscattr.h"
#include "data/reference/tests/miscfixture.h"

class MiscAttrTest : public MiscFixture {};
ZDB_BOTH_ENGINES(MiscAttrTest);

TEST_P(MiscAttrTest, ASetRoundTripsAndItsEmptyPartsTravelAsNull)
{
    const SHORT_MISC_INFO t = type(QStringLiteral("Договоры"));
    MISC_ATTR_INFO none;
    none.UsedMask = 7;
    EXPECT_EQ(none.DB_Load(), LoadResult(0)); // number 0: nothing called
    none.MscNo = t.MscNo;
    EXPECT_EQ(none.DB_Load(), LoadResultNoRow); // no set saved yet: the record as it was
    EXPECT_EQ(none.UsedMask, 7u);

    MISC_ATTR_INFO set;
    set.MscNo = t.MscNo;
    set.UsedMask = 0x0A09; // String1, Long1, Sum3, Date3
    set.String1Caption = QStringLiteral("Адрес поставки");
    set.Long1Caption = QStringLiteral("Ответственный");
    set.Long1RefKind = etAgent + 1;
    set.Sum3Caption = QStringLiteral("Сумма договора");
    set.Date3Caption = QString(60, QLatin1Char('x')); // cut to 50 characters
    set.Hidden = true;
    set.ExtraLong = 42;
    ASSERT_TRUE(set.DB_Save());

    MISC_ATTR_INFO loaded;
    loaded.MscNo = t.MscNo;
    loaded.ExtraLong = 9;
    loaded.Sum1Caption = QStringLiteral("старое");
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(loaded.MscNo, t.MscNo);
    EXPECT_EQ(loaded.UsedMask, 0x0A09u);
    EXPECT_EQ(loaded.String1Caption.toQString(), QStringLiteral("Адрес поставки"));
    EXPECT_EQ(loaded.Long1Caption.toQString(), QStringLiteral("Ответственный"));
    EXPECT_EQ(loaded.Long1RefKind, etAgent + 1);
    EXPECT_EQ(loaded.Long2RefKind, 0);
    EXPECT_EQ(loaded.Sum3Caption.toQString(), QStringLiteral("Сумма договора"));
    EXPECT_EQ(loaded.Date3Caption.toQString(), QString(50, QLatin1Char('x')));
    EXPECT_TRUE(loaded.Sum1Caption.isEmpty());
    EXPECT_TRUE(loaded.Hidden);
    EXPECT_EQ(loaded.ExtraLong, 0); // never loaded
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM misc_attrs WHERE str2_caption IS NULL "
                                    "AND long2_refkind IS NULL AND flags = 1"))
                  .toInt(),
              1);

    // Shown again, with nothing used: the flags, the mask and the kinds travel as NULL.
    MISC_ATTR_INFO cleared;
    cleared.MscNo = t.MscNo;
    ASSERT_TRUE(cleared.DB_Save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM misc_attrs WHERE flags IS NULL AND used_mask IS NULL "
                                    "AND long1_refkind IS NULL AND str1_caption IS NULL"))
                  .toInt(),
              1);
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_FALSE(loaded.Hidden);
    EXPECT_EQ(loaded.UsedMask, 0u);
    EXPECT_TRUE(loaded.String1Caption.isEmpty());
    EXPECT_TRUE(messages_.empty());

    // Only an analytic type's number has a set.
    MISC_ATTR_INFO stray;
    stray.MscNo = 99;
    EXPECT_FALSE(stray.DB_Save());
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(MiscAttrTest, TheHiddenFlagIsBitZeroWhereverItIsReadOrWritten)
{
    const SHORT_MISC_INFO t = type(QStringLiteral("Справочник"));
    EXPECT_FALSE(MISC_ATTR_INFO::DB_IsHidden(t.MscNo)); // no set yet

    // The procedure's flags as the client reads them: bit 0 alone decides.
    struct Case {
        int flags;
        bool hidden;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}}) {
        exec(QStringLiteral("DELETE FROM misc_attrs"));
        exec(QStringLiteral("INSERT INTO misc_attrs (msc_no, flags) VALUES (%1, %2)").arg(t.MscNo).arg(c.flags));
        EXPECT_EQ(MISC_ATTR_INFO::DB_IsHidden(t.MscNo), c.hidden) << c.flags;
        MISC_ATTR_INFO set;
        set.MscNo = t.MscNo;
        ASSERT_EQ(set.DB_Load(), LoadResultLoaded);
        EXPECT_EQ(set.Hidden, c.hidden) << c.flags;
    }

    // Hiding and showing keep the other bits and the captions.
    exec(QStringLiteral("UPDATE misc_attrs SET flags = 2, str1_caption = 'Код'"));
    ASSERT_TRUE(MISC_ATTR_INFO::DB_Hide(t.MscNo, true));
    EXPECT_TRUE(MISC_ATTR_INFO::DB_IsHidden(t.MscNo));
    EXPECT_EQ(scalar(QStringLiteral("SELECT flags FROM misc_attrs")).toInt(), 3);
    ASSERT_TRUE(MISC_ATTR_INFO::DB_Hide(t.MscNo, false));
    EXPECT_FALSE(MISC_ATTR_INFO::DB_IsHidden(t.MscNo));
    EXPECT_EQ(scalar(QStringLiteral("SELECT flags FROM misc_attrs")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT str1_caption FROM misc_attrs")).toString(), QStringLiteral("Код"));

    // A type without a set gets one when it is hidden.
    const SHORT_MISC_INFO other = type(QStringLiteral("Другой"));
    ASSERT_TRUE(MISC_ATTR_INFO::DB_Hide(other.MscNo, true));
    EXPECT_TRUE(MISC_ATTR_INFO::DB_IsHidden(other.MscNo));
    EXPECT_TRUE(messages_.empty());

    // An unknown number cannot be hidden; asking about it, or failing to ask, says shown.
    EXPECT_FALSE(MISC_ATTR_INFO::DB_Hide(99, true));
    EXPECT_FALSE(MISC_ATTR_INFO::DB_IsHidden(99));
    EXPECT_EQ(messages_.size(), 1u);
    resetDataSource();
    EXPECT_FALSE(MISC_ATTR_INFO::DB_IsHidden(other.MscNo));
    EXPECT_EQ(messages_.size(), 2u);
}

struct AttrRows : DBC_MISC_ATTR_QUERY {
    std::vector<MISC_SHORT_ATTR_INFO> rows;
    void OnRow(MISC_SHORT_ATTR_INFO& row) override { rows.push_back(row); }
};

TEST_P(MiscAttrTest, TheTypesAreListedWithTheirFlagsAndShownOrHiddenByTheirIds)
{
    const SHORT_MISC_INFO first = type(QStringLiteral("Первый"));
    const SHORT_MISC_INFO second = type(QStringLiteral("Второй"));
    const long item = create(first, SHORT_MISC_INFO::kItem, QStringLiteral("Элемент"));
    ASSERT_TRUE(MISC_SHORT_ATTR_INFO::SetVisible(second.ID, false));
    EXPECT_TRUE(MISC_ATTR_INFO::DB_IsHidden(second.MscNo));

    AttrRows rows;
    ASSERT_TRUE(rows.LoadAttributes());
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].ID, first.ID);
    EXPECT_EQ(rows.rows[0].Value1, first.MscNo);
    EXPECT_EQ(rows.rows[0].Value2, 0);
    EXPECT_EQ(rows.rows[0].Text.toQString(), QStringLiteral("Первый"));
    EXPECT_EQ(rows.rows[1].ID, second.ID);
    EXPECT_EQ(rows.rows[1].Value2, 1);

    ASSERT_TRUE(MISC_SHORT_ATTR_INFO::SetVisible(second.ID, true));
    EXPECT_FALSE(MISC_ATTR_INFO::DB_IsHidden(second.MscNo));
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(MISC_SHORT_ATTR_INFO::SetVisible(item, false)); // not a type
    EXPECT_EQ(messages_.size(), 1u);
}
