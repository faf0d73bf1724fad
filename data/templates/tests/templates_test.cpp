// Operation templates on both engines: the tree with shortcuts and access lists, the card with its
// NULL rules, script texts read back exactly, links, and deletion.

#include "data/access/tree.h"
#include "data/session/psession.h"
#include "data/session/sysparams.h"
#include "data/templates/forms.h"
#include "data/templates/tests/templatefixture.h"

#include <cstring>

class TemplatesTest : public TemplateFixture {};
ZDB_BOTH_ENGINES(TemplatesTest);

TEST_P(TemplatesTest, TreeLevelsShowGroupsFirstWithShortcutsAndHideWhatTheAccessListsHide)
{
    const long sales = tml(0, 0, QStringLiteral("Продажи"));
    const long retail = tml(sales, 0, QStringLiteral("Розница"));
    const long invoice = tml(sales, 1, QStringLiteral("Накладная"));
    const long act = tml(0, 2, QStringLiteral("Акт"));
    tml(0, 0, QStringLiteral("Банк"));
    // A shortcut of the invoice in the retail group; nothing stands below a template.
    ASSERT_TRUE(iDBDoDragDropCopy(etTemplate, pathOf({invoice, sales}), pathOf({retail, sales}), true));
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(SHORT_TEMPLATE_INFO::DB_CreateNew(invoice, 1, QStringLiteral("Под шаблоном"), GUID_NULL), 0);
    EXPECT_FALSE(iDBDoDragDropMove(etTemplate, pathOf({act}), pathOf({invoice, sales}), false));
    EXPECT_EQ(messages_.size(), 2u);

    QUERY_TREE top;
    TemplateRows level;
    ASSERT_TRUE(level.Query(top));
    EXPECT_EQ(level.names(), QStringList({"Банк", "Продажи", "Акт"}));
    EXPECT_EQ(level.rows[0].HasChildren, 0);
    EXPECT_EQ(level.rows[1].HasChildren, 1);
    EXPECT_EQ(level.rows[2].Type, 2);
    QUERY_TREE underRetail;
    underRetail.Add(DWORD(retail));
    underRetail.Add(DWORD(sales));
    TemplateRows shortcut;
    ASSERT_TRUE(shortcut.Query(underRetail));
    ASSERT_EQ(shortcut.rows.size(), 1u);
    EXPECT_EQ(shortcut.rows[0].ID, invoice);
    EXPECT_EQ(shortcut.rows[0].IsShortcut, 1);

    // The rows do not depend on the administrator flag or the user name the client sends.
    auto idsAsSent = [&](int admin, const QString& user) {
        std::vector<long> ids;
        CPSession ps;
        oledb::Command cmd(ps.GetSession(), QStringLiteral(" {call bp_template_tree} ?,?,?,?,?,?,?,?,?,?,?,?"));
        DB_SetTreePathParams(cmd, 1, QUERY_TREE());
        cmd.SetI4(9, admin);
        cmd.SetWStr(10, user, 40);
        cmd.SetI2(11, 0);
        cmd.SetI4(12, 0);
        oledb::Rowset rs = cmd.Execute();
        while (rs.MoveNext() == S_OK)
            ids.push_back(rs.GetI4(1));
        return ids;
    };
    EXPECT_EQ(idsAsSent(1, QStringLiteral("admin")), idsAsSent(0, QStringLiteral("someone")));

    // A plain user who may not see the sales group sees neither it nor what stands below it, in
    // the tree, the templates of a form and the search; the nested query is not filtered.
    FORM_ITEM_INFO form;
    form.Name = QStringLiteral("Счёт");
    ASSERT_TRUE(DB_Form_CreateNew(form));
    for (long id : {invoice, act}) {
        FULL_TEMPLATE_INFO card;
        card.ID = id;
        ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
        card.FormID = form.ID;
        ASSERT_TRUE(card.DB_Save());
    }
    actAsPlainUser();
    hide(etTemplate, sales);
    TemplateRows visible;
    ASSERT_TRUE(visible.Query(top));
    EXPECT_EQ(visible.names(), QStringList({"Банк", "Акт"}));
    TemplateRows ofForm;
    ASSERT_TRUE(ofForm.QueryForm(form.ID));
    EXPECT_EQ(ofForm.names(), QStringList({"Акт"}));
    QUERY_LIKE like;
    like.Pattern = QStringLiteral("А"); // an upper-case letter that every name holds in some case
    CGArray<SHORT_TEMPLATE_INFO> found;
    ASSERT_TRUE(DB_Template_FindLike(like, found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Name.toQString(), QStringLiteral("Акт"));
    EXPECT_EQ(found[1].Name.toQString(), QStringLiteral("Банк"));
    TemplateRows nested;
    ASSERT_TRUE(nested.QueryNested(sales));
    EXPECT_EQ(nested.names(), QStringList({"Накладная", "Розница"}));

    // The administrator sees every template of the form, and the search finds all five.
    extGetIDataSource()->Mode |= DWORD(CIDataSource::ModeAdmin);
    TemplateRows all;
    ASSERT_TRUE(all.QueryForm(form.ID));
    EXPECT_EQ(all.names(), QStringList({"Акт", "Накладная"}));
    found.RemoveAll();
    ASSERT_TRUE(DB_Template_FindLike(like, found));
    EXPECT_EQ(found.size(), 5u);

    // Field 1 searches the tags: a fragment of a tag, not of a name.
    FULL_TEMPLATE_INFO tagged;
    tagged.ID = act;
    ASSERT_EQ(tagged.DB_Load(), LoadResultLoaded);
    tagged.Tag = QStringLiteral("ВЫПОЛНЕНО");
    ASSERT_TRUE(tagged.DB_Save());
    QUERY_LIKE byTag;
    byTag.Pattern = QStringLiteral("полнен");
    byTag.Short1 = 1;
    found.RemoveAll();
    ASSERT_TRUE(DB_Template_FindLike(byTag, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ID, act);
    byTag.Pattern = QStringLiteral("Акт");
    found.RemoveAll();
    ASSERT_TRUE(DB_Template_FindLike(byTag, found));
    EXPECT_EQ(found.size(), 0u);
}

TEST_P(TemplatesTest, CardKeepsItsFieldsAndSendsNullForEmptyTagAndNoForm)
{
    ::GUID guid{};
    guid.Data1 = 0x12345678;
    guid.Data4[7] = 9;
    const long group = tml(0, 0, QStringLiteral("Группа"));
    const long id = SHORT_TEMPLATE_INFO::DB_CreateNew(group, 3, QStringLiteral("Платёж"), guid);
    ASSERT_NE(id, 0);
    EXPECT_EQ(SHORT_TEMPLATE_INFO::DB_GetGUID(guid), id);
    // A GUID is the template's own: a second template with it is refused.
    EXPECT_EQ(SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Двойник"), guid), 0);
    EXPECT_EQ(messages_.size(), 1u);

    FULL_TEMPLATE_INFO card;
    card.ID = id;
    card.FileName = QStringLiteral("caller.txt");
    ASSERT_EQ(card.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(card.Type, 3);
    EXPECT_EQ(card.Name.toQString(), QStringLiteral("Платёж"));
    EXPECT_TRUE(card.FileName.toQString().isEmpty());
    EXPECT_EQ(std::memcmp(&card.GUID, &guid, sizeof guid), 0);
    card.Tag = QStringLiteral("ПЛ");
    card.Memo = QStringLiteral("Оплата «поставщику»");
    card.DesignFlag = 1;
    ASSERT_TRUE(card.DB_Save());
    FULL_TEMPLATE_INFO back;
    back.ID = id;
    ASSERT_EQ(back.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(back.Tag.toQString(), QStringLiteral("ПЛ"));
    EXPECT_EQ(back.Memo.toQString(), QStringLiteral("Оплата «поставщику»"));
    EXPECT_EQ(back.DesignFlag, 1);

    back.Tag = QString();
    ASSERT_TRUE(back.DB_Save());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM templates WHERE tml_tag IS NULL AND form_id IS NULL "
                                    "AND tml_id = %1")
                         .arg(id))
                  .toInt(),
              1);

    // Id 0 calls nothing; an unknown id leaves the record as it was; a form that is not in the
    // registry is refused.
    FULL_TEMPLATE_INFO none;
    EXPECT_EQ(none.DB_Load(), LoadResult(0));
    long parent = -1;
    EXPECT_EQ(SHORT_TEMPLATE_INFO::DB_GetParent(0, parent), LoadResult(0));
    EXPECT_EQ(parent, -1);
    EXPECT_EQ(SHORT_TEMPLATE_INFO::DB_GetParent(id, parent), LoadResultLoaded);
    EXPECT_EQ(parent, group);
    FULL_TEMPLATE_INFO unknown;
    unknown.ID = 99999;
    unknown.Name = QStringLiteral("как было");
    EXPECT_EQ(unknown.DB_Load(), LoadResultNoRow);
    EXPECT_EQ(unknown.Name.toQString(), QStringLiteral("как было"));
    EXPECT_EQ(messages_.size(), 1u);
    back.FormID = 4242;
    EXPECT_FALSE(back.DB_Save());
    EXPECT_TRUE(SHORT_TEMPLATE_INFO::DB_Rename(id, QStringLiteral("  Оплата  ")));
    EXPECT_FALSE(SHORT_TEMPLATE_INFO::DB_Rename(id, QStringLiteral("   ")));
    EXPECT_EQ(messages_.size(), 3u);
    ASSERT_EQ(back.DB_Load(), LoadResultLoaded);
    EXPECT_EQ(back.Name.toQString(), QStringLiteral("Оплата"));
}

TEST_P(TemplatesTest, ScriptsComeBackExactlyWhateverTheirLength)
{
    const long id = tml(0, 1, QStringLiteral("Скрипт"));
    FORM_ITEM_INFO form;
    form.Name = QStringLiteral("Форма");
    ASSERT_TRUE(DB_Form_CreateNew(form));

    // Odd lengths, Cyrillic, quotes and characters outside the basic plane (surrogate pairs that
    // a piece boundary may fall between), up to several megabytes.
    const QString unit = QStringLiteral("Sub Ёж() ' «кавычки» \"q\" 😀\r\n");
    struct Case {
        const char* what;
        QString text;
    };
    auto repeated = [&](qsizetype length) {
        QString t;
        while (t.size() < length)
            t += unit;
        return t.left(length);
    };
    const Case cases[] = {
        {"a short text", QStringLiteral("MsgBox 1")},
        {"5,000 characters", repeated(5000)},
        {"65,535 characters", repeated(65535)},
        {"65,536 characters", repeated(65536)},
        {"three megabytes", repeated(3 * 1024 * 1024 / 2 + 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FULL_TEMPLATE_INFO card;
        card.ID = id;
        card.FormID = form.ID;
        ASSERT_TRUE(card.DB_SaveScript(c.text, true));
        FULL_TEMPLATE_INFO back;
        back.ID = id;
        QString text = QStringLiteral("прежнее");
        ASSERT_TRUE(back.DB_LoadScript(text));
        EXPECT_EQ(text.size(), c.text.size());
        EXPECT_TRUE(text == c.text);
        EXPECT_EQ(back.FormID, form.ID);
        EXPECT_EQ(back.Name.toQString(), QStringLiteral("Скрипт"));
    }

    // Without the flag the template keeps its form.
    FULL_TEMPLATE_INFO textOnly;
    textOnly.ID = id;
    ASSERT_TRUE(textOnly.DB_SaveScript(QStringLiteral("x = 1"), false));
    FULL_TEMPLATE_INFO back;
    back.ID = id;
    QString text;
    ASSERT_TRUE(back.DB_LoadScript(text));
    EXPECT_EQ(text, QStringLiteral("x = 1"));
    EXPECT_EQ(back.FormID, form.ID);

    // No text, no row and id 0: true with an empty text; saving for id 0 is refused at once.
    const long empty = tml(0, 1, QStringLiteral("Пустой"));
    for (long probe : {empty, 99999L, 0L}) {
        FULL_TEMPLATE_INFO card;
        card.ID = probe;
        QString read = QStringLiteral("прежнее");
        EXPECT_TRUE(card.DB_LoadScript(read)) << probe;
        EXPECT_TRUE(read.isEmpty()) << probe;
    }
    FULL_TEMPLATE_INFO zero;
    EXPECT_FALSE(zero.DB_SaveScript(QStringLiteral("x"), false));
    EXPECT_TRUE(messages_.empty());

    // Copying: the text and the given form reach the target; a source without a row gives an
    // empty text; target 0 fails.
    const long copy = tml(0, 1, QStringLiteral("Копия"));
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::CopyText(id, copy, form.ID));
    FULL_TEMPLATE_INFO copied;
    copied.ID = copy;
    ASSERT_TRUE(copied.DB_LoadScript(text));
    EXPECT_EQ(text, QStringLiteral("x = 1"));
    EXPECT_EQ(copied.FormID, form.ID);
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::CopyText(99999, copy, 0));
    ASSERT_TRUE(copied.DB_LoadScript(text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(copied.FormID, 0);
    EXPECT_FALSE(SHORT_TEMPLATE_INFO::CopyText(id, 0, 0));
}

TEST_P(TemplatesTest, LinksAreOrderedPairsAndGoWithTheirTemplate)
{
    const long a = tml(0, 1, QStringLiteral("А")), b = tml(0, 1, QStringLiteral("Б")), c = tml(0, 1, QStringLiteral("В"));
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::AddLink(a, b));
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::AddLink(c, a));
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::AddLink(a, a));
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::AddLink(a, b)); // there already: nothing changes
    std::vector<long> first{-1}, second;
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::LoadLinks(a, first, second));
    EXPECT_EQ(first, std::vector<long>({-1, c, a})); // not emptied first
    EXPECT_EQ(second, std::vector<long>({b, a}));

    EXPECT_FALSE(SHORT_TEMPLATE_INFO::AddLink(a, 99999));
    EXPECT_EQ(messages_.size(), 1u);
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::DeleteLink(a, a));
    ASSERT_TRUE(DB_Template_CanDelete(b));
    ASSERT_TRUE(DB_Template_Delete(b));
    first.clear();
    second.clear();
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::LoadLinks(a, first, second));
    EXPECT_EQ(first, std::vector<long>({c}));
    EXPECT_TRUE(second.empty());
}

TEST_P(TemplatesTest, AGroupWithTemplatesBelowItIsKeptAndAnEmptyOneGoesWithItsPlaces)
{
    const long group = tml(0, 0, QStringLiteral("Группа"));
    const long inside = tml(group, 1, QStringLiteral("Внутри"));
    EXPECT_FALSE(DB_Template_CanDelete(group));
    EXPECT_FALSE(DB_Template_Delete(group));
    EXPECT_EQ(messages_.size(), 1u);
    ASSERT_TRUE(DB_Template_Delete(inside));
    ASSERT_TRUE(DB_Template_CanDelete(group));
    ASSERT_TRUE(DB_Template_Delete(group));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tree_items WHERE elem_type = 6")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM templates")).toInt(), 0);
}

TEST_P(TemplatesTest, OperationsMadeFromATemplateAreCountedListedAndDetachedByDate)
{
    extGetSysParams()->MyCompany = 5;
    const long id = tml(0, 1, QStringLiteral("Накладная"));
    auto day = [](int y, int m, int d) { return COleDateTime(y, m, d, 0, 0, 0); };
    // (company, date, done): two of ours, one of another company, one of ours in the recycle bin.
    auto op = [&](int company, COleDateTime date, int done) {
        exec(QStringLiteral("INSERT INTO operations (op_company, op_date, op_done, op_template) VALUES (%1, %2, %3, %4)")
                 .arg(company)
                 .arg(double(date), 0, 'f', 1)
                 .arg(done)
                 .arg(id));
        return scalar(QStringLiteral("SELECT MAX(op_id) FROM operations")).toLongLong();
    };
    const long january = op(5, day(2024, 1, 10), 2), march = op(5, day(2024, 3, 1), 1);
    op(6, day(2024, 2, 1), 2);
    op(5, day(2024, 2, 15), 102);

    EXPECT_EQ(SHORT_TEMPLATE_INFO::CountOps(id), 2);
    EXPECT_FALSE(DB_Template_CanDelete(id));
    COleDateTime all = day(1800, 1, 1), february = day(2024, 2, 1);
    std::vector<long> ids;
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::LoadTmlDate(id, all, ids));
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::LoadTmlDate(id, february, ids)); // appended to the same array
    EXPECT_EQ(ids, std::vector<long>({january, march, march}));

    // One date for both: what lies before it is detached, what lies after it is listed again.
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::Unlink(id, february));
    EXPECT_EQ(SHORT_TEMPLATE_INFO::CountOps(id), 1);
    ids.clear();
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::LoadTmlDate(id, all, ids));
    EXPECT_EQ(ids, std::vector<long>({march}));
    COleDateTime end(2999, 12, 31, 23, 59, 0);
    ASSERT_TRUE(SHORT_TEMPLATE_INFO::Unlink(id, end));
    EXPECT_EQ(SHORT_TEMPLATE_INFO::CountOps(id), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM operations WHERE op_template IS NOT NULL")).toInt(), 1);
    EXPECT_FALSE(DB_Template_CanDelete(id)); // the other company's operation keeps it
    EXPECT_TRUE(messages_.empty());

    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(SHORT_TEMPLATE_INFO::Unlink(id, invalid));
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_P(TemplatesTest, GroupsNestNineDeepAndNoDeeper)
{
    long parent = 0;
    for (int level = 1; level <= 9; ++level)
        parent = tml(parent, 0, QStringLiteral("Уровень %1").arg(level));
    EXPECT_EQ(SHORT_TEMPLATE_INFO::DB_CreateNew(parent, 1, QStringLiteral("Десятый"), GUID_NULL), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.contains(QStringLiteral("not that deep")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM templates")).toInt(), 9);
}
