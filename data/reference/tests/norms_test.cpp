// Norms on both engines: the list of norms, the rows of one norm, and storing and clearing a row.

#include "data/reference/norms.h"
#include "data/tests/dbfixture.h"

#include <tuple>

namespace {

// Copies each row into the vector, so the rows can be compared after QueryAll has returned.
struct NormRows : DBC_NORMS_QUERY {
    std::vector<NORM_INFO> rows;
    void OnRow(NORM_INFO& row) override { rows.push_back(row); }
};

// Keeps both indices and the value of a row together, so that contents and order are compared in a
// single expectation.
struct ValueRows : DBC_NORM_VALUES_QUERY {
    std::vector<std::tuple<long, long, double>> rows;
    void OnRow(long first, long second, double value) override { rows.emplace_back(first, second, value); }
};

} // namespace

class NormsTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // A skip in the base SetUp returns only from the base method, so without this check the
        // inserts would still run for a skipped engine.
        if (IsSkipped())
            return;
        ASSERT_TRUE(opened());
        // The book brings its norms; there is no operation that makes one.
        exec(QStringLiteral("INSERT INTO norms (norm_name, norm_code, norm_text1, norm_text2, norm_memo) VALUES "
                            "('Расход топлива', 'Т-1', 'Марка', 'Пробег', NULL), "
                            "('Амортизация', NULL, 'Группа', 'Год', 'По налоговому кодексу')"));
        // The ids are given by the book, so they are looked up by what tells the two rows apart:
        // one has a code, the other has NULL.
        fuel = scalar(QStringLiteral("SELECT norm_id FROM norms WHERE norm_code = 'Т-1'")).toInt();
        wear = scalar(QStringLiteral("SELECT norm_id FROM norms WHERE norm_code IS NULL")).toInt();
    }
    long fuel = 0, wear = 0;
};
ZDB_BOTH_ENGINES(NormsTest);

TEST_P(NormsTest, EveryNormIsListedWithANullMemoOrCodeEmpty)
{
    NormRows rows;
    ASSERT_TRUE(rows.QueryAll());
    ASSERT_EQ(rows.rows.size(), 2u);
    // Амортизация was inserted second but is expected first, so the list does not follow the order
    // of insertion.
    const NORM_INFO& a = rows.rows[0];
    EXPECT_EQ(a.ID, wear);
    EXPECT_EQ(a.Name.toQString(), QStringLiteral("Амортизация"));
    EXPECT_TRUE(a.Code.isEmpty());
    EXPECT_EQ(a.Text1.toQString(), QStringLiteral("Группа"));
    EXPECT_EQ(a.Text2.toQString(), QStringLiteral("Год"));
    EXPECT_EQ(a.Memo.toQString(), QStringLiteral("По налоговому кодексу"));
    const NORM_INFO& f = rows.rows[1];
    EXPECT_EQ(f.ID, fuel);
    EXPECT_EQ(f.Code.toQString(), QStringLiteral("Т-1"));
    EXPECT_TRUE(f.Memo.isEmpty());
    EXPECT_TRUE(messages_.empty());

    // Once the source is gone the query itself must fail. The message list was just checked to be
    // empty, so the count of 1 belongs to this call alone.
    resetDataSource();
    NormRows none;
    EXPECT_FALSE(none.QueryAll());
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(NormsTest, RowsAreStoredClearedAndReadInOrderOfTheirIndices)
{
    ValueRows empty;
    ASSERT_TRUE(empty.LoadSingle(fuel));
    EXPECT_TRUE(empty.rows.empty());

    // Keys of both axes and the cells; 0.0 is a value, a later value replaces the earlier.
    ASSERT_TRUE(NORM_INFO::DB_SetValue(fuel, 1, 0, 1.6));
    // An index of 0 on one axis is accepted, as here and in the call above; only the pair 0, 0 is
    // refused further down.
    ASSERT_TRUE(NORM_INFO::DB_SetValue(fuel, 0, 1, 10000));
    ASSERT_TRUE(NORM_INFO::DB_SetValue(fuel, 1, 1, 7.5));
    ASSERT_TRUE(NORM_INFO::DB_SetValue(fuel, 1, 1, 8.25));
    ASSERT_TRUE(NORM_INFO::DB_SetValue(fuel, 2, 1, 0.0));
    ASSERT_TRUE(NORM_INFO::DB_SetValue(fuel, 3, 1, -1.5));
    ASSERT_TRUE(NORM_INFO::DB_SetValue(wear, 1, 1, 15));
    ASSERT_TRUE(NORM_INFO::DB_ResetValue(fuel, 3, 1));
    ASSERT_TRUE(NORM_INFO::DB_ResetValue(fuel, 5, 5)); // nothing to clear
    // A NULL value is put in by direct SQL, since DB_SetValue takes a plain double and cannot
    // express it.
    exec(QStringLiteral("INSERT INTO norm_values (norm_id, idx1, idx2, value) VALUES (%1, 4, 4, NULL)").arg(fuel));

    ValueRows rows;
    ASSERT_TRUE(rows.LoadSingle(fuel));
    using Row = std::tuple<long, long, double>;
    // Sorted by first index, then second: 0,1 leads although 1,0 was stored before it. 1,1 holds
    // the later 8.25, the cleared 3,1 is gone, and the NULL at 4,4 reads as 0.0.
    EXPECT_EQ(rows.rows, (std::vector<Row>{{0, 1, 10000.0}, {1, 0, 1.6}, {1, 1, 8.25}, {2, 1, 0.0}, {4, 4, 0.0}}));
    // Reading back cannot tell a stored zero from NULL, as both arrive as 0.0, so the table is
    // asked directly.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT count(*) FROM norm_values WHERE norm_id = %1 AND idx1 = 2 AND value = 0").arg(fuel))
            .toInt(),
        1);
    EXPECT_TRUE(messages_.empty());

    // Places that are none, and a norm that does not exist: refused and reported.
    for (auto [norm, first, second] : {std::tuple{fuel, 0L, 0L}, std::tuple{fuel, -1L, 2L}, std::tuple{99999L, 1L, 1L}}) {
        // Cleared in each round, so that the count below shows one message for this refusal and
        // not a running total.
        messages_.clear();
        EXPECT_FALSE(NORM_INFO::DB_SetValue(norm, first, second, 1.0)) << norm << " " << first << " " << second;
        EXPECT_EQ(messages_.size(), 1u);
    }
}
