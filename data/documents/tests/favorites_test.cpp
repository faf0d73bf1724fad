// Favorites on both engines: folders of each kind, their NULL names, references added and
// removed, and the refusals.

#include "data/documents/favorites.h"
#include "data/documents/tests/documentfixture.h"

namespace {

struct FavoriteRows : DBC_FAVORITES_QUERY {
    std::vector<FAVORITES_INFO> rows;
    void OnRow(const FAVORITES_INFO& row) override { rows.push_back(row); }
};

} // namespace

class FavoritesTest : public DocumentFixture {
protected:
    int references(long folder)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM favorite_items WHERE fav_id = %1").arg(folder)).toInt();
    }
};
ZDB_BOTH_ENGINES(FavoritesTest);

TEST_P(FavoritesTest, FoldersOfEachKindRoundTripAndHoldReferencesOnly)
{
    const long docs = FAVORITES_INFO::DB_CreateNew(123, 0, QStringLiteral("Срочные"));
    const long reports = FAVORITES_INFO::DB_CreateNew(0, 1, QStringLiteral("Отчёты месяца"));
    const long unnamed = FAVORITES_INFO::DB_CreateNew(7, 1, QString());
    ASSERT_NE(docs, 0);
    ASSERT_NE(reports, 0);
    ASSERT_NE(unnamed, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM favorites WHERE fav_id = %1 AND fav_name IS NULL "
                                    "AND fav_data1 = 0")
                         .arg(unnamed))
                  .toInt(),
              1);

    FavoriteRows ofReports;
    ASSERT_TRUE(ofReports.QueryFolders(1));
    ASSERT_EQ(ofReports.rows.size(), 2u);
    EXPECT_EQ(ofReports.rows[0].ID, unnamed); // a NULL name arrives empty
    EXPECT_TRUE(ofReports.rows[0].Name.isEmpty());
    EXPECT_EQ(ofReports.rows[1].Name.toQString(), QStringLiteral("Отчёты месяца"));
    EXPECT_EQ(ofReports.rows[1].Kind, 1);
    EXPECT_EQ(ofReports.rows[1].Data1, 0);
    FavoriteRows ofDocs;
    ASSERT_TRUE(ofDocs.QueryFolders(0));
    EXPECT_EQ(namesOf(ofDocs.rows), QStringList({"Срочные"}));

    ASSERT_TRUE(FAVORITES_INFO::DB_Rename(docs, QStringLiteral("  Очень срочные ")));
    ofDocs.rows.clear();
    ASSERT_TRUE(ofDocs.QueryFolders(0));
    EXPECT_EQ(namesOf(ofDocs.rows), QStringList({"Очень срочные"}));

    // References: one per element, added twice stays one, removed leaves the folder.
    ASSERT_TRUE(FAVORITES_INFO::DB_AddTo(501, docs, 0));
    ASSERT_TRUE(FAVORITES_INFO::DB_AddTo(501, docs, 0));
    ASSERT_TRUE(FAVORITES_INFO::DB_AddTo(502, docs, 0));
    ASSERT_TRUE(FAVORITES_INFO::DB_AddTo(9, reports, 1));
    EXPECT_EQ(references(docs), 2);
    ASSERT_TRUE(FAVORITES_INFO::DB_DeleteFrom(501, docs, 0));
    ASSERT_TRUE(FAVORITES_INFO::DB_DeleteFrom(501, docs, 0)); // not there: nothing to do
    EXPECT_EQ(references(docs), 1);
    EXPECT_TRUE(takeMessages().isEmpty());

    // Refusals, each reported once: another kind, a folder of the other kind, no folder, no name.
    EXPECT_EQ(FAVORITES_INFO::DB_CreateNew(0, 2, QStringLiteral("Третий вид")), 0);
    EXPECT_FALSE(FAVORITES_INFO::DB_AddTo(10, docs, 1));
    EXPECT_FALSE(FAVORITES_INFO::DB_AddTo(10, 99999, 0));
    EXPECT_FALSE(FAVORITES_INFO::DB_Rename(docs, QStringLiteral(" ")));
    EXPECT_FALSE(FAVORITES_INFO::DB_Rename(99999, QStringLiteral("Нет")));
    EXPECT_EQ(takeMessages().size(), 5);
    EXPECT_EQ(references(docs), 1);

    // Deleting a folder takes its references along.
    ASSERT_TRUE(FAVORITES_INFO::DB_Delete(docs));
    EXPECT_EQ(references(docs), 0);
    EXPECT_FALSE(FAVORITES_INFO::DB_Delete(docs));
    EXPECT_EQ(takeMessages().size(), 1);
    EXPECT_EQ(references(reports), 1);
}
