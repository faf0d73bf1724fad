// Attached external files on both engines: creation with its own rules, the NULL rules of the
// save, shared attachments, moves and copies one at a time and per element.

#include "data/documents/externals.h"
#include "data/documents/tests/documentfixture.h"

class ExternalsTest : public DocumentFixture {
protected:
    CGArray<SHORT_EXTERNAL_INFO> load(ElementType kind, long owner)
    {
        CGArray<SHORT_EXTERNAL_INFO> out;
        EXPECT_TRUE(DB_External_Load(kind, owner, out));
        return out;
    }
    long attach(short type, long owner, const QString& name, const QString& file = QStringLiteral("a.txt"))
    {
        SHORT_EXTERNAL_INFO r;
        r.Name = name;
        r.FileName = file;
        EXPECT_TRUE(DB_External_CreateNew(type, owner, r));
        return r.ID;
    }
};
ZDB_BOTH_ENGINES(ExternalsTest);

TEST_P(ExternalsTest, AnAttachmentRoundTripsWithItsNullRulesAndSharing)
{
    SHORT_EXTERNAL_INFO record;
    record.ID = 55;
    record.Name = QStringLiteral("Прайс поставщика");
    record.FileName = QStringLiteral("/home/бух/прайс 2026.xls");
    record.Memo = QStringLiteral("не отправляется при создании");
    ASSERT_TRUE(DB_External_CreateNew(etAgent, 10, record));
    ASSERT_NE(record.ID, 55);
    EXPECT_EQ(record.Type, 0); // the record's type is not changed by the call
    const long own = record.ID;
    const long empty = attach(etAgent, 10, QString(), QString()); // empty texts stay empty, not NULL
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM externals WHERE ext_id = %1 AND ext_name = '' "
                                    "AND ext_file = ''")
                         .arg(empty))
                  .toInt(),
              1);
    const long shared = attach(etAgent + 100, 10, QStringLiteral("Шаблон договора"), QStringLiteral("договор.doc"));
    attach(etAgent, 11, QStringLiteral("Чужое"));
    attach(etEntity + 100, 10, QStringLiteral("Другого вида"));

    // The element's own, then those its kind shares; the memo is stored only by the save.
    CGArray<SHORT_EXTERNAL_INFO> rows = load(etAgent, 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].ID, empty);
    EXPECT_EQ(rows[1].ID, own);
    EXPECT_EQ(rows[1].FileName.toQString(), QStringLiteral("/home/бух/прайс 2026.xls"));
    EXPECT_TRUE(rows[1].Memo.isEmpty());
    EXPECT_EQ(rows[1].Type, etAgent);
    EXPECT_EQ(rows[2].ID, shared);
    EXPECT_EQ(rows[2].Type, etAgent + 100);
    EXPECT_EQ(namesOf(load(etAgent, 12)), QStringList({"Шаблон договора"}));

    // The save writes the texts, an empty one as NULL, and never the type.
    SHORT_EXTERNAL_INFO edit = rows[1];
    edit.Memo = QStringLiteral("Обновлять ежемесячно");
    edit.Type = 7;
    ASSERT_TRUE(edit.DB_Save());
    EXPECT_EQ(load(etAgent, 10)[1].Memo.toQString(), QStringLiteral("Обновлять ежемесячно"));
    edit.Memo = QString();
    ASSERT_TRUE(edit.DB_Save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM externals WHERE ext_id = %1 AND ext_memo IS NULL "
                                    "AND ext_type = 2")
                         .arg(own))
                  .toInt(),
              1);
    ASSERT_TRUE(DB_External_Rename(own, QStringLiteral("  Прайс  ")));
    EXPECT_EQ(load(etAgent, 10)[1].Name.toQString(), QStringLiteral("Прайс"));

    // Sharing: once is enough; shared twice stays shared by the kind.
    ASSERT_TRUE(SHORT_EXTERNAL_INFO::DB_MultForAll(own));
    ASSERT_TRUE(SHORT_EXTERNAL_INFO::DB_MultForAll(own));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ext_type FROM externals WHERE ext_id = %1").arg(own)).toInt(), 102);
    EXPECT_EQ(load(etAgent, 12).size(), 2u);
    EXPECT_TRUE(takeMessages().isEmpty());

    // A failed creation leaves ID 0; missing attachments are reported once each.
    SHORT_EXTERNAL_INFO failing;
    failing.ID = 9;
    failing.Name = QString(300, QLatin1Char('x'));
    exec(QStringLiteral("DROP TABLE externals"));
    EXPECT_FALSE(DB_External_CreateNew(etAgent, 10, failing));
    EXPECT_EQ(failing.ID, 0);
    EXPECT_EQ(takeMessages().size(), 1);
}

TEST_P(ExternalsTest, MovesAndCopiesCarryAttachmentsBetweenElementsOfOneKind)
{
    const long a = attach(etFolder, 1, QStringLiteral("Первый"));
    const long b = attach(etFolder, 1, QStringLiteral("Второй"));
    attach(etFolder + 100, 1, QStringLiteral("Общий"));
    attach(etBinder, 1, QStringLiteral("Папки"));

    ASSERT_TRUE(DB_External_Copy(a, 2));
    EXPECT_EQ(namesOf(load(etFolder, 2)), QStringList({"Первый", "Общий"}));
    ASSERT_TRUE(DB_External_Move(b, 3));
    EXPECT_EQ(namesOf(load(etFolder, 1)), QStringList({"Первый", "Общий"}));
    EXPECT_EQ(namesOf(load(etFolder, 3)), QStringList({"Второй", "Общий"}));

    // Per element: own attachments of that kind only; the shared and other kinds' stay.
    ASSERT_TRUE(SHORT_EXTERNAL_INFO::DB_Copy2(etFolder, 1, 4));
    EXPECT_EQ(namesOf(load(etFolder, 4)), QStringList({"Первый", "Общий"}));
    ASSERT_TRUE(DB_External_Move2(etFolder, 3, 1));
    EXPECT_EQ(namesOf(load(etFolder, 1)), QStringList({"Второй", "Первый", "Общий"}));
    EXPECT_EQ(namesOf(load(etFolder, 3)), QStringList({"Общий"}));
    EXPECT_EQ(namesOf(load(etBinder, 1)), QStringList({"Папки"}));

    ASSERT_TRUE(DB_External_Delete(a));
    EXPECT_EQ(namesOf(load(etFolder, 1)), QStringList({"Второй", "Общий"}));
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_FALSE(DB_External_Delete(a));
    EXPECT_FALSE(DB_External_Move(a, 2));
    EXPECT_FALSE(DB_External_Copy(a, 2));
    EXPECT_FALSE(SHORT_EXTERNAL_INFO::DB_MultForAll(a));
    SHORT_EXTERNAL_INFO gone;
    gone.ID = a;
    EXPECT_FALSE(gone.DB_Save());
    EXPECT_EQ(takeMessages().size(), 5);
}
