// Report definitions on both engines: the kind codes, the list query, the NULL rules of the save
// and the load, and the moves, copies and sharing of a definition.

#include "data/reports/reportdefs.h"
#include "data/tests/dbfixture.h"

#include <vector>

namespace {

// Query hands over its rows one at a time; the copies kept here let a test check them afterwards,
// in the order delivered.
struct ReportRows : DBC_REPORT_QUERY {
    std::vector<SHORT_REPORT_INFO> rows;
    void OnRow(const SHORT_REPORT_INFO& row) override { rows.push_back(row); }
    QStringList names() const
    {
        QStringList out;
        for (const auto& r : rows)
            out << r.Name.toQString();
        return out;
    }
};

} // namespace

TEST(ReportCodesTest, KindsAndCodesMapBothWays)
{
    // Kinds 8, -1 and 39 have no code and give -1. Kind 39 is still accepted by the list query,
    // which treats it apart.
    const struct {
        int kind;
        short code;
    } kCases[] = {{0, 4}, {1, 0}, {2, 1}, {3, 2}, {4, 6}, {5, 5}, {6, 7}, {7, 8}, {8, -1}, {-1, -1}, {39, -1}};
    for (const auto& c : kCases)
        EXPECT_EQ(SHORT_REPORT_INFO::ElementType2RepX(ElementType(c.kind)), c.code) << c.kind;
    // A stored code of 100 or more marks a shared definition, and the way back drops the 100: 105
    // is read as 5 and 104 as 4. Code 3 is the one number from 0 to 8 that no kind has, so it
    // gives -1.
    EXPECT_EQ(SHORT_REPORT_INFO::RepX2ElementType(105), etBinder);
    EXPECT_EQ(SHORT_REPORT_INFO::RepX2ElementType(104), etFolder);
    EXPECT_EQ(SHORT_REPORT_INFO::RepX2ElementType(0), etAccount);
    EXPECT_EQ(SHORT_REPORT_INFO::RepX2ElementType(3), ElementType(-1));
}

class ReportDefsTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // A skip raised in the base SetUp leaves only that function, so this one goes on and has
        // to look for itself; otherwise a skipped test would also fail on opened().
        if (!IsSkipped()) {
            ASSERT_TRUE(opened());
        }
    }
    // Saves a new definition and returns the id that DB_Save wrote into the record. The check is
    // an EXPECT because a fatal assertion cannot stand in a function that returns a value.
    long save(short repX, long kindId, const QString& name, short type = 11)
    {
        FULL_REPORT_INFO r;
        r.Name = name;
        r.Type = type;
        r.RepX = repX;
        r.KindID = kindId;
        EXPECT_TRUE(r.DB_Save()) << name.toStdString();
        return r.ID;
    }
    QStringList list(ElementType kind, long id)
    {
        // A fresh collector for each call, since OnRow only appends and the names of two queries
        // would otherwise mix.
        ReportRows rows;
        EXPECT_TRUE(rows.Query(kind, id));
        return rows.names();
    }
};
ZDB_BOTH_ENGINES(ReportDefsTest);

TEST_P(ReportDefsTest, ADefinitionRoundTripsWithItsNullRules)
{
    FULL_REPORT_INFO r;
    r.Name = QStringLiteral("Оборотка по поставщикам");
    r.Type = 20;
    r.RepX = 0;
    r.KindID = 0; // sent as 0, not NULL
    r.FilePath = QStringLiteral("/home/бух/отчёт.zsh");
    r.String1 = QStringLiteral("60");
    r.Long1 = 7;
    r.Long3 = -2;
    // The record still has id 0, so the save inserts a row and puts the new id into r.
    ASSERT_TRUE(r.DB_Save());
    ASSERT_NE(r.ID, 0);
    // Empty texts and zero numbers are stored as NULL.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM report_defs WHERE rep_id = %1 AND rep_memo IS NULL "
                                    "AND rep_str3 IS NULL AND rep_long2 IS NULL AND rep_kind_id = 0")
                         .arg(r.ID))
                  .toInt(),
              1);

    FULL_REPORT_INFO loaded;
    loaded.ID = r.ID;
    // FileName and Flag are filled beforehand to show that the load resets them: the text comes
    // back empty and the flag as 1.
    loaded.FileName = QStringLiteral("не загружается");
    loaded.Flag = 5;
    ASSERT_EQ(loaded.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(loaded.Name.toQString(), r.Name.toQString());
    EXPECT_EQ(loaded.Type, 20);
    EXPECT_EQ(loaded.FilePath.toQString(), r.FilePath.toQString());
    EXPECT_EQ(loaded.String1.toQString(), QStringLiteral("60"));
    // String2 and Long2 were never set; their NULLs come back as an empty text and 0, so the
    // caller sees no difference.
    EXPECT_TRUE(loaded.String2.isEmpty());
    EXPECT_EQ(loaded.Long1, 7);
    EXPECT_EQ(loaded.Long2, 0);
    EXPECT_EQ(loaded.Long3, -2);
    EXPECT_TRUE(loaded.FileName.isEmpty());
    EXPECT_EQ(loaded.Flag, 1);

    // A second save updates the same row.
    loaded.Memo = QStringLiteral("за квартал");
    // The id filled in by the load is what makes this an update; the count of 1 below proves that
    // no second row was inserted.
    ASSERT_TRUE(loaded.DB_Save());
    EXPECT_EQ(loaded.ID, r.ID);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM report_defs")).toInt(), 1);

    // Id 0 loads nothing without a call; a vanished id gives 3 and leaves the record alone.
    FULL_REPORT_INFO none;
    none.Name = QStringLiteral("как было");
    EXPECT_EQ(none.DB_Load(), 0);
    // The table holds a single row, so this id cannot exist.
    none.ID = r.ID + 100;
    EXPECT_EQ(none.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));
    EXPECT_TRUE(messages_.empty());
}

TEST_P(ReportDefsTest, ASaveOfAVanishedDefinitionFailsAndKeepsItsId)
{
    FULL_REPORT_INFO r;
    // A nonzero id asks for an update, and the table is empty, so no row can match. The save must
    // report this once and not fall back to an insert.
    r.ID = 4242;
    r.Name = QStringLiteral("Удалённый");
    EXPECT_FALSE(r.DB_Save());
    EXPECT_EQ(r.ID, 4242);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM report_defs")).toInt(), 0); // no new row made
}

TEST_P(ReportDefsTest, ListsGiveTheElementsOwnAndSharedReports)
{
    // Two rows that must be listed and two that must not: account 61 has the right kind but
    // another id, and the last has id 60 but another kind. The shared report is saved second yet
    // listed first, as the letters opening the names order them.
    const long own = save(0, 60, QStringLiteral("Б: карточка 60"));
    // 100 is the account code 0 plus 100 for shared, so the report saved for account 51 also turns
    // up for account 60.
    save(100, 51, QStringLiteral("А: для всех счетов"));
    save(0, 61, QStringLiteral("Чужой"));
    save(1, 60, QStringLiteral("Агента с тем же id"));
    // Makes sure both columns are NULL, so that the list is seen to read NULL as an empty text.
    exec(QStringLiteral("UPDATE report_defs SET rep_path = NULL, rep_memo = NULL"));

    ReportRows rows;
    ASSERT_TRUE(rows.Query(etAccount, 60));
    EXPECT_EQ(rows.names(), QStringList({"А: для всех счетов", "Б: карточка 60"}));
    for (const auto& r : rows.rows) {
        EXPECT_EQ(r.KindID, 60); // the element asked for, even for a shared report
        EXPECT_TRUE(r.Memo.isEmpty());
        EXPECT_TRUE(r.FileName.isEmpty());
        EXPECT_EQ(r.Flag, 1);
    }
    EXPECT_EQ(rows.rows[1].ID, own);
    EXPECT_EQ(rows.rows[0].RepX, 100);

    // Kinds without a code fail without a call or a message.
    for (int kind : {9, 40, -3}) {
        ReportRows none;
        EXPECT_FALSE(none.Query(ElementType(kind), 60)) << kind;
        EXPECT_TRUE(none.rows.empty());
    }
    EXPECT_TRUE(messages_.empty());

    // A favorites folder of reports (kind 39) lists what it refers to.
    exec(QStringLiteral("INSERT INTO favorites (fav_id, fav_kind, fav_name) VALUES (7, 1, 'Избранное')"));
    exec(QStringLiteral("INSERT INTO favorite_items (fav_id, elem_kind, elem_id) VALUES (7, 10, %1)").arg(own));
    EXPECT_EQ(list(ElementType(39), 7), QStringList({"Б: карточка 60"}));
}

TEST_P(ReportDefsTest, MovesCopiesRenamesSharingAndDeletes)
{
    const long id = save(2, 5, QStringLiteral("Остатки товара"));
    // The copy leaves the original on element 5 and the move then takes it to 7, so 5 ends empty
    // while 6 and 7 have one report each.
    ASSERT_TRUE(DB_Report_Copy(id, 6));
    ASSERT_TRUE(DB_Report_Move(id, 7));
    EXPECT_TRUE(list(etEntity, 5).isEmpty());
    EXPECT_EQ(list(etEntity, 6), QStringList({"Остатки товара"}));
    // The blanks around the new name are cut before it is stored.
    ASSERT_TRUE(DB_Report_Rename(id, QStringLiteral("  Остатки на складе  ")));
    EXPECT_EQ(list(etEntity, 7), QStringList({"Остатки на складе"}));
    ASSERT_TRUE(SHORT_REPORT_INFO::DB_MultForAll(id));
    ASSERT_TRUE(SHORT_REPORT_INFO::DB_MultForAll(id)); // once shared it stays so
    // Element 99 has no definition of its own, so a hit here can come only from the sharing.
    EXPECT_EQ(list(etEntity, 99), QStringList({"Остатки на складе"}));
    ASSERT_TRUE(DB_Report_Delete(id));
    EXPECT_EQ(list(etEntity, 99), QStringList());
    // Checked before the delete that must fail, so that the one message counted afterwards is
    // known to be its own.
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(DB_Report_Delete(id)); // a vanished definition is reported
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(ReportDefsTest, AnExternalReportKeepsTheFirst255CharactersOfItsPath)
{
    SHORT_REPORT_INFO head;
    head.Name = QStringLiteral("Прайс");
    head.Type = 15;
    head.RepX = 1;
    head.KindID = 3;
    // 3 + 297 = 300 characters, of which 255 are kept: the prefix and 252 letters. The letters are
    // Cyrillic, two bytes each in UTF-8, so a limit counted in bytes would cut the path much
    // earlier and fail the test.
    const QString path = QStringLiteral("/д/") + QString(297, QChar(u'ф'));
    ASSERT_TRUE(head.DB_CreateNewExternal(path, 0));
    ASSERT_NE(head.ID, 0);
    FULL_REPORT_INFO full;
    full.ID = head.ID;
    ASSERT_EQ(full.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(full.FilePath.toQString(), path.left(255));
    EXPECT_EQ(full.Type, 15);
    EXPECT_EQ(full.KindID, 3);
}
