// Folders on both engines: the card's round trip with its NULL rules and the system code, the
// tree level with shortcuts, depth, moves and access lists, the search, and what keeps a folder.

#include "data/access/acl.h"
#include "data/access/tree.h"
#include "data/documents/tests/documentfixture.h"

class FoldersTest : public DocumentFixture {};
ZDB_BOTH_ENGINES(FoldersTest);

// Two records of one folder check each other: what `card` saves is read by `back`, then what
// `back` saves is read by `card`, so a value that never reached the table would show. The calls
// that must stay silent come first, and the messages are checked to be empty before the refusals
// start.
TEST_P(FoldersTest, ACardRoundTripsKeepsItsSystemCodeAndFailuresChangeNothing)
{
    const long top = folder(0, QStringLiteral("Банк"));
    ::GUID given{};
    ASSERT_EQ(CoCreateGuid(&given), S_OK);
    const long id = SHORT_FOLDER_INFO::DB_CreateNew(top, 7, QStringLiteral("Платёжки"), given);
    ASSERT_NE(id, 0);
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_GetGUID(given), id);
    // Written by SQL because a save leaves the system code alone, as the XXXX further down shows.
    exec(QStringLiteral("UPDATE folders SET fld_syscode = 'BNK' WHERE fld_id = %1").arg(id));

    FULL_FOLDER_INFO card;
    card.ID = id;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(card.SysCode.toQString(), QStringLiteral("BNK"));
    EXPECT_EQ(GuidToString(card.GUID), GuidToString(given));
    card.Tag = QStringLiteral("ПП");
    card.Memo = QStringLiteral("Исходящие платежи");
    card.TemplateID = 12;
    card.FormID = 0;
    card.SysCode = QStringLiteral("XXXX"); // never sent, nor the GUID
    card.GUID = GUID_NULL;
    ASSERT_TRUE(card.DB_Save());
    FULL_FOLDER_INFO back;
    back.ID = id;
    // Junk set before the load: it must turn 3, 1 and 5 into 0 instead of leaving them as they
    // were.
    back.HasChildren = 3;
    back.IsShortcut = 1;
    back.Type = 5;
    ASSERT_EQ(back.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(back.Name.toQString(), QStringLiteral("Платёжки"));
    EXPECT_EQ(back.Tag.toQString(), QStringLiteral("ПП"));
    EXPECT_EQ(back.Memo.toQString(), QStringLiteral("Исходящие платежи"));
    EXPECT_EQ(back.TemplateID, 12);
    EXPECT_EQ(back.FormID, 0);
    EXPECT_EQ(back.SysCode.toQString(), QStringLiteral("BNK"));
    EXPECT_EQ(GuidToString(back.GUID), GuidToString(given));
    EXPECT_EQ(back.HasChildren, 0);
    EXPECT_EQ(back.IsShortcut, 0);
    EXPECT_EQ(back.Type, 0);

    // Empty texts and a 0 binding are stored as nothing and read back as empty and 0.
    back.Tag = QString();
    back.Memo = QString();
    back.TemplateID = 0;
    back.FormID = 4;
    ASSERT_TRUE(back.DB_Save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM folders WHERE fld_id = %1 AND fld_tag IS NULL AND "
                                    "fld_memo IS NULL AND fld_template IS NULL AND fld_form = 4")
                         .arg(id))
                  .toInt(),
              1);
    // `card` still holds the tag and template 12 from its own save, so empty and 0 here prove that
    // NULL columns overwrite old values.
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_TRUE(card.Tag.isEmpty());
    EXPECT_EQ(card.TemplateID, 0);
    EXPECT_EQ(card.FormID, 4);

    ASSERT_TRUE(SHORT_FOLDER_INFO::DB_Rename(id, QStringLiteral(" Платёжные поручения ")));
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(card.Name.toQString(), QStringLiteral("Платёжные поручения"));
    long parent = -1;
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_GetParent(id, parent), LoadResultLoaded);
    EXPECT_EQ(parent, top);
    // The -1 is a marker: ID 0 and an unknown ID give different results, yet both must leave the
    // caller's variable untouched.
    parent = -1;
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_GetParent(0, parent), LoadResult(0));
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_GetParent(99999, parent), LoadResultNoRow);
    EXPECT_EQ(parent, -1);
    FULL_FOLDER_INFO none;
    none.Name = QStringLiteral("как было");
    EXPECT_EQ(none.DB_Load(), LoadResult(0));
    none.ID = 99999;
    EXPECT_EQ(none.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(none.Name.toQString(), QStringLiteral("как было"));
    EXPECT_TRUE(takeMessages().isEmpty());

    // Refusals: one message each, the failure value, nothing changed.
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_CreateNew(99999, 0, QStringLiteral("Сирота"), GUID_NULL), 0);
    // `given` already belongs to the folder created above, so a second one with that GUID is
    // refused even at the top level.
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Двойник"), given), 0);
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("  "), GUID_NULL), 0);
    EXPECT_FALSE(SHORT_FOLDER_INFO::DB_Rename(id, QString()));
    // Each of the two saves fails for one reason: `card` has a valid ID and lacks only its name,
    // while `none` has a name but its ID 99999 matches no row.
    card.Name = QString();
    EXPECT_FALSE(card.DB_Save());
    EXPECT_FALSE(none.DB_Save());
    EXPECT_EQ(takeMessages().size(), 6);
    // `top` and the folder below it; the three refused creations left no row behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM folders")).toInt(), 2);
}

TEST_P(FoldersTest, TheTreeGivesOneLevelAndRefusesMovesIntoItselfOrPastItsDepth)
{
    const long bank = folder(0, QStringLiteral("Банк"));
    const long incoming = folder(bank, QStringLiteral("Приход"));
    const long outgoing = folder(bank, QStringLiteral("Расход"));
    const long salary = folder(outgoing, QStringLiteral("Зарплата"));
    const long cash = folder(0, QStringLiteral("Касса"));
    // A path lists the element first and its top folder last. With true as the last argument
    // salary stays below outgoing and also appears in cash as a shortcut, which is why outgoing
    // still reports children below.
    ASSERT_TRUE(iDBDoDragDropCopy(etFolder, pathOf({salary, outgoing, bank}), pathOf({cash}), true));
    exec(QStringLiteral("UPDATE folders SET fld_memo = 'м', fld_syscode = 'IN', fld_template = 3 WHERE fld_id = %1")
             .arg(incoming));

    QUERY_TREE underBank = levelOf({bank});
    FolderRows rows;
    ASSERT_TRUE(rows.Query(underBank));
    ASSERT_EQ(rows.names(), QStringList({"Приход", "Расход"}));
    EXPECT_EQ(rows.rows[0].HasChildren, 0);
    EXPECT_EQ(rows.rows[0].Memo.toQString(), QStringLiteral("м"));
    EXPECT_EQ(rows.rows[0].SysCode.toQString(), QStringLiteral("IN"));
    EXPECT_EQ(rows.rows[0].TemplateID, 3);
    EXPECT_EQ(rows.rows[1].HasChildren, 1);
    EXPECT_TRUE(rows.rows[1].Tag.isEmpty());
    QUERY_TREE underCash = levelOf({cash});
    FolderRows shortcuts;
    ASSERT_TRUE(shortcuts.Query(underCash));
    ASSERT_EQ(shortcuts.rows.size(), 1u);
    // A shortcut row carries the ID of the folder it points to, so IsShortcut is what tells it
    // from a real child.
    EXPECT_EQ(shortcuts.rows[0].ID, salary);
    EXPECT_EQ(shortcuts.rows[0].IsShortcut, 1);
    FolderRows top;
    QUERY_TREE root;
    ASSERT_TRUE(top.Query(root));
    EXPECT_EQ(top.names(), QStringList({"Банк", "Касса"}));

    // Into itself, below its own child, or past the depth: refused once each, nothing moves.
    std::vector<long> chain{cash};
    // cash is level 1 and the loop adds levels 2 to 9, so the chain ends up nine folders long, the
    // deepest the tree takes.
    for (int level = 1; level < 9; ++level)
        chain.push_back(folder(chain.back(), QStringLiteral("Уровень %1").arg(level + 1)));
    // Filled from the end of the chain, since a path starts at the deepest element.
    CTreePath deepest;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        deepest.Add(DWORD(*it));
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_CreateNew(chain.back(), 0, QStringLiteral("Глубже"), GUID_NULL), 0);
    EXPECT_FALSE(iDBDoDragDropMove(etFolder, pathOf({bank}), pathOf({bank}), false));
    // salary is two levels below bank, so the refusal has to cover every descendant and not just
    // direct children.
    EXPECT_FALSE(iDBDoDragDropMove(etFolder, pathOf({bank}), pathOf({salary, outgoing, bank}), false));
    // Under the ninth level outgoing would become level 10 and its child salary level 11.
    EXPECT_FALSE(iDBDoDragDropMove(etFolder, pathOf({outgoing, bank}), deepest, false));
    const QStringList refusals = takeMessages();
    // Fatal, because the next check reads the first entry; that one belongs to the refused
    // creation, the other three to the moves.
    ASSERT_EQ(refusals.size(), 4);
    EXPECT_EQ(refusals[0], QStringLiteral("The folder tree is not that deep."));
    long parent = 0;
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_GetParent(outgoing, parent), LoadResultLoaded);
    EXPECT_EQ(parent, bank);
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_GetParent(bank, parent), LoadResultLoaded);
    EXPECT_EQ(parent, 0);
    // The same folder moves once the target leaves room: outgoing becomes level 2 and salary level
    // 3.
    ASSERT_TRUE(iDBDoDragDropMove(etFolder, pathOf({outgoing, bank}), pathOf({cash}), false));
    EXPECT_EQ(SHORT_FOLDER_INFO::DB_GetParent(outgoing, parent), LoadResultLoaded);
    EXPECT_EQ(parent, cash);

    // A plain user: the hidden folder is not in the tree, nor found by a search.
    actAsPlainUser();
    // Folders are made visible through element 0, then the same flag shifted up 16 bits takes that
    // away from incoming. As outgoing has moved to cash, incoming is the last child of bank, so
    // the level must come back empty.
    extGetAcl().EnableElement(etFolder, 0, aclVisible);
    extGetAcl().EnableElement(etFolder, incoming, DWORD(aclVisible) << 16);
    FolderRows hidden;
    ASSERT_TRUE(hidden.Query(underBank));
    EXPECT_TRUE(hidden.rows.empty());
    QUERY_LIKE like;
    // The pattern fits the name of incoming apart from case, which the search ignores, so an empty
    // result comes from the rights and not from a mismatch.
    like.Pattern = QStringLiteral("ПРИХ");
    CGArray<SHORT_FOLDER_INFO> found;
    ASSERT_TRUE(DB_Folder_FindLike(like, found));
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_P(FoldersTest, TheSearchTakesItsTextLiterallyAndAppends)
{
    // Both names contain the same first word in different case, while 50% and the double quotes
    // occur only in the first and the apostrophe only in the second, so each pattern has a
    // definite set of hits.
    const long a = folder(0, QStringLiteral("Акты 50% \"предоплата\""));
    const long b = folder(a, QStringLiteral("акты O'Brien"));
    FULL_FOLDER_INFO card;
    card.ID = b;
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    card.Tag = QStringLiteral("ЁЖ");
    card.FormID = 8;
    ASSERT_TRUE(card.DB_Save());
    // As wildcards, 5_% would match the 50% in the first name; taken literally it finds nothing.
    // The tag is found with field 1 but not with field 0, and an empty pattern finds no rows
    // rather than all of them.
    const SearchCase cases[] = {
        {"АКТЫ", 0, {a, b}}, {"50%", 0, {a}}, {"5_%", 0, {}}, {"\"ПРЕДОПЛАТА\"", 0, {a}},
        {"o'brien", 0, {b}}, {"ёж", 1, {b}},  {"ёж", 0, {}},  {"", 0, {}},
    };
    expectSearches(DB_Folder_FindLike, cases);
    QUERY_LIKE q;
    q.Pattern = QStringLiteral("brien");
    CGArray<SHORT_FOLDER_INFO> found;
    ASSERT_TRUE(DB_Folder_FindLike(q, found));
    // The array is not emptied in between: one hit per call makes two, and found[1] is the row of
    // the second call.
    ASSERT_TRUE(DB_Folder_FindLike(q, found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].Tag.toQString(), QStringLiteral("ЁЖ"));
    EXPECT_EQ(found[1].FormID, 8);
    EXPECT_EQ(found[1].TemplateID, 0);
}

// The order of the cases matters: parent is tried while child still exists, child is deleted later
// in the loop, and only then can parent be deleted.
TEST_P(FoldersTest, ChildrenDocumentsAndASystemCodeKeepAFolder)
{
    const long parent = folder(0, QStringLiteral("Родитель"));
    const long child = folder(parent, QStringLiteral("Дочерняя"));
    const long withDocs = folder(0, QStringLiteral("С документами"));
    const long system = folder(0, QStringLiteral("Системная"));
    const long empty = folder(0, QStringLiteral("Пустая"));
    exec(QStringLiteral("INSERT INTO operations (op_date, op_folder) VALUES (46000, %1)").arg(withDocs));
    exec(QStringLiteral("UPDATE folders SET fld_syscode = 'SYS' WHERE fld_id = %1").arg(system));

    // `deletable` and `refusal` are separate because they can disagree: for 99999 both checks
    // answer true, yet the deletion fails with a message. A null refusal means the deletion
    // succeeds.
    struct Case {
        long id;
        bool deletable;
        const char* refusal;
    };
    const Case cases[] = {
        {parent, false, "The folder has folders below it and cannot be deleted."},
        {withDocs, false, "The folder holds documents and cannot be deleted."},
        {system, false, "The folder belongs to the book and cannot be deleted."},
        {child, true, nullptr},
        {99999, true, "The folder 99999 does not exist."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SHORT_FOLDER_INFO::DB_CanDelete(c.id), c.deletable) << c.id;
        EXPECT_EQ(SHORT_FOLDER_INFO::DB_CanDeleteP(c.id), c.deletable) << c.id;
        EXPECT_EQ(SHORT_FOLDER_INFO::DB_Delete(c.id), c.refusal == nullptr) << c.id;
        // Taken after all three calls, so a refused folder yields one message in total; the two
        // checks must not add their own.
        EXPECT_EQ(takeMessages(), c.refusal ? QStringList({c.refusal}) : QStringList()) << c.id;
    }
    EXPECT_TRUE(SHORT_FOLDER_INFO::DB_CanDelete(parent)); // its child is gone
    EXPECT_EQ(rowsOf("tree_items", 0, child), 0);

    // Its attachments go with a deleted folder; those of other kinds stay.
    exec(QStringLiteral("INSERT INTO externals (ext_type, ext_owner, ext_name) VALUES (0, %1, 'a'), (5, %1, 'b')")
             .arg(empty));
    ASSERT_TRUE(SHORT_FOLDER_INFO::DB_Delete(empty));
    // Two rows were inserted for this owner, types 0 and 5; the deletion takes the one of type 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM externals WHERE ext_owner = %1").arg(empty)).toInt(), 1);
}
