// The forms registry on both engines: items with their NULL rules, the work-area module, links
// and deletion.

#include "data/templates/forms.h"
#include "data/templates/tests/templatefixture.h"

namespace {

// Gathers the rows that Query() passes to OnRow. Rows are appended and never cleared here, so the
// tests make a new FormRows for each read of the registry.
struct FormRows : DBC_FORM_QUERY {
    std::vector<FORM_ITEM_INFO> rows;
    void OnRow(const FORM_ITEM_INFO& row) override { rows.push_back(row); }
};

// Creates a registry item through the library and returns the record with the id that
// DB_Form_CreateNew put into it. A failed creation is only recorded: the test goes on with id 0,
// so a later failure may stem from here.
FORM_ITEM_INFO item(short type, const QString& name, const QString& file)
{
    FORM_ITEM_INFO f;
    f.Type = type;
    f.Name = name;
    f.FileName = file;
    EXPECT_TRUE(DB_Form_CreateNew(f)) << name.toStdString();
    return f;
}

} // namespace

class FormsTest : public TemplateFixture {};
ZDB_BOTH_ENGINES(FormsTest);

TEST_P(FormsTest, ItemsRoundTripWithTheirNullRulesAndKeepTypeAndAttribute)
{
    int waits = 0;
    // Counts only the switches to the wait cursor, not the switches back, so each library call
    // that shows it once adds one.
    extGetDbHooks().waitCursor = [&](bool on) { waits += on ? 1 : 0; };
    const FORM_ITEM_INFO blank = item(FORM_ITEM_INFO::kSheet, QString(), QString());
    EXPECT_NE(blank.ID, 0);
    // Reads the columns by SQL, since an empty string in a loaded record would not show whether
    // NULL or an empty text was stored.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM forms WHERE form_name IS NULL AND form_file IS NULL "
                                    "AND form_type = 2"))
                  .toInt(),
              1);
    FORM_ITEM_INFO full = item(FORM_ITEM_INFO::kDialog, QStringLiteral("Счёт"), QStringLiteral("Счёт.zdl"));
    full.Type = FORM_ITEM_INFO::kModule; // not sent by the save
    full.ShortName = QStringLiteral("СЧ");
    full.Memo = QStringLiteral("«Счёт-фактура»");
    full.Tag = QStringLiteral("INV");
    full.AutonumID = 7;
    full.FolderID = 9;
    ASSERT_TRUE(full.DB_Save());
    // Written behind the library's back, so the 5 expected below can only come from the query
    // reading the column.
    exec(QStringLiteral("UPDATE forms SET form_attr = 5 WHERE form_id = %1").arg(full.ID));
    // The copy takes over the id of the blank item, so this save goes to the first row and leaves
    // the row of full alone. It carries kModule as its type, while that row must stay kSheet.
    FORM_ITEM_INFO cleared = full;
    cleared.AutonumID = 0;
    cleared.FolderID = 0;
    cleared.Tag = QString();
    cleared.ID = blank.ID;
    ASSERT_TRUE(cleared.DB_Save());
    // Two creations and two saves, one wait cursor each.
    EXPECT_EQ(waits, 4);

    FormRows all;
    ASSERT_TRUE(all.Query());
    ASSERT_EQ(all.rows.size(), 2u);
    // The item created first, now overwritten by cleared. Zeros and the empty tag come back as
    // such, and the SQL below shows that they are stored as NULL.
    const FORM_ITEM_INFO& b = all.rows[0];
    EXPECT_EQ(b.Type, FORM_ITEM_INFO::kSheet);
    EXPECT_EQ(b.Attr, 0); // NULL
    EXPECT_EQ(b.AutonumID, 0);
    EXPECT_EQ(b.FolderID, 0);
    EXPECT_TRUE(b.Tag.toQString().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM forms WHERE autonum_id IS NULL AND folder_id IS NULL "
                                    "AND form_tag IS NULL AND form_id = %1")
                         .arg(blank.ID))
                  .toInt(),
              1);
    const FORM_ITEM_INFO& f = all.rows[1];
    // The record held kModule when it was saved, so kDialog here proves that the save left the
    // type alone.
    EXPECT_EQ(f.Type, FORM_ITEM_INFO::kDialog);
    EXPECT_EQ(f.Attr, 5);
    EXPECT_EQ(f.Name.toQString(), QStringLiteral("Счёт"));
    EXPECT_EQ(f.FileName.toQString(), QStringLiteral("Счёт.zdl"));
    EXPECT_EQ(f.ShortName.toQString(), QStringLiteral("СЧ"));
    EXPECT_EQ(f.Memo.toQString(), QStringLiteral("«Счёт-фактура»"));
    EXPECT_EQ(f.Tag.toQString(), QStringLiteral("INV"));
    EXPECT_EQ(f.AutonumID, 7);
    EXPECT_EQ(f.FolderID, 9);

    // A failed creation leaves the id as it was; an item that is not there is not saved.
    FORM_ITEM_INFO bad;
    bad.Type = 7;
    EXPECT_FALSE(DB_Form_CreateNew(bad));
    EXPECT_EQ(bad.ID, 0);
    FORM_ITEM_INFO gone;
    gone.ID = 99999;
    EXPECT_FALSE(gone.DB_Save());
    // messages_ collects from the start of the test, so the count covers the successful steps
    // above as well as the two refusals.
    EXPECT_EQ(messages_.size(), 2u);
    // The spaces around the new name are trimmed before it is stored.
    EXPECT_TRUE(FORM_ITEM_INFO::DB_Rename(full.ID, QStringLiteral(" Накладная ")));
    FormRows renamed;
    ASSERT_TRUE(renamed.Query());
    EXPECT_EQ(renamed.rows[1].Name.toQString(), QStringLiteral("Накладная"));
}

TEST_P(FormsTest, OneScriptModuleAtATimeIsTheWorkAreaModule)
{
    // Having no work-area module is a normal state: an empty name and no message.
    EXPECT_TRUE(FORM_ITEM_INFO::GetWorkareaModule().isEmpty());
    EXPECT_TRUE(messages_.empty());
    const FORM_ITEM_INFO first = item(FORM_ITEM_INFO::kModule, QStringLiteral("Старт"), QStringLiteral("start.vbs"));
    const FORM_ITEM_INFO second = item(FORM_ITEM_INFO::kModule, QStringLiteral("Другой"), QStringLiteral("other.vbs"));
    const FORM_ITEM_INFO dialog = item(FORM_ITEM_INFO::kDialog, QStringLiteral("Диалог"), QStringLiteral("d.zdl"));

    // Reads the stored types afresh at each call. The comparison covers order too: {3, 100, 1}
    // stands for first, second and dialog.
    auto types = [&] {
        FormRows rows;
        EXPECT_TRUE(rows.Query());
        std::vector<short> out;
        for (const FORM_ITEM_INFO& r : rows.rows)
            out.push_back(r.Type);
        return out;
    };
    ASSERT_TRUE(FORM_ITEM_INFO::SetWorkareaModule(first.ID));
    EXPECT_EQ(FORM_ITEM_INFO::GetWorkareaModule(), QStringLiteral("start.vbs"));
    // The mark is the type itself: the marked module reads 100 instead of 3. Marking the second
    // returns the first to 3, so at most one item holds 100.
    ASSERT_TRUE(FORM_ITEM_INFO::SetWorkareaModule(second.ID));
    EXPECT_EQ(FORM_ITEM_INFO::GetWorkareaModule(), QStringLiteral("other.vbs"));
    EXPECT_EQ(types(), std::vector<short>({3, 100, 1}));
    // Only a script module takes the mark; a refusal leaves the mark where it was.
    EXPECT_FALSE(FORM_ITEM_INFO::SetWorkareaModule(dialog.ID));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(types(), std::vector<short>({3, 100, 1}));
    // Id 0 names no item and only takes the mark away: {3, 100, 1} becomes {3, 3, 1}.
    ASSERT_TRUE(FORM_ITEM_INFO::SetWorkareaModule(0));
    EXPECT_EQ(types(), std::vector<short>({3, 3, 1}));
    EXPECT_TRUE(FORM_ITEM_INFO::GetWorkareaModule().isEmpty());
}

TEST_P(FormsTest, LinksAndDeletionAsLongAsNoTemplateIsBound)
{
    const FORM_ITEM_INFO a = item(0, QStringLiteral("А"), QString());
    const FORM_ITEM_INFO b = item(0, QStringLiteral("Б"), QString());
    ASSERT_TRUE(FORM_ITEM_INFO::AddLink(a.ID, b.ID));
    // With a link in each direction, both vectors must hold b.ID.
    ASSERT_TRUE(FORM_ITEM_INFO::AddLink(b.ID, a.ID));
    std::vector<long> first, second;
    ASSERT_TRUE(FORM_ITEM_INFO::LoadLinks(a.ID, first, second));
    EXPECT_EQ(first, std::vector<long>({b.ID}));
    EXPECT_EQ(second, std::vector<long>({b.ID}));
    // Only the pair (b, a) goes. The pair (a, b) stays, so that deleting b below still has a link
    // to take with it.
    ASSERT_TRUE(FORM_ITEM_INFO::DeleteLink(b.ID, a.ID));

    FULL_TEMPLATE_INFO bound;
    bound.ID = tml(0, 1, QStringLiteral("Шаблон"));
    bound.FormID = a.ID;
    // The flag true makes the script save write FormID as well, which is what binds the template
    // to form a.
    ASSERT_TRUE(bound.DB_SaveScript(QStringLiteral("' пусто"), true));
    EXPECT_FALSE(DB_Form_CanDelete(a.ID));
    EXPECT_FALSE(DB_Form_Delete(a.ID));
    // One message for the two refusals: DB_Form_CanDelete answers quietly and DB_Form_Delete
    // reports.
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(DB_Form_CanDelete(b.ID));
    ASSERT_TRUE(DB_Form_Delete(b.ID));
    // Emptied so that b.ID from the first load cannot be mistaken for a link that survived the
    // deletion.
    first.clear();
    second.clear();
    ASSERT_TRUE(FORM_ITEM_INFO::LoadLinks(a.ID, first, second));
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
}
