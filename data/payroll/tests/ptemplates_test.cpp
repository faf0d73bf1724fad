// Payroll templates: the card, the tree and the list of methods.

#include "data/payroll/ptemplates.h"
#include "data/payroll/tests/payrollfixture.h"

// Checks payroll templates: loading and saving a card, reading one level of the tree, and keeping
// the list of methods tied to a template. Templates are inserted with raw SQL, and the methods
// added to them are codes made through the fixture. Deletion comes last and goes from the contents
// up to the group, because a group that still holds a template is refused.
class PayrollTemplateTest : public PayrollFixture {};
ZDB_BOTH_ENGINES(PayrollTemplateTest);

struct Templates : DBC_PTEMPLATE_TREE {
    void OnTemplateRow(SHORT_PTEMPLATE_INFO* r) override { rows.push_back(*r); }
    std::vector<SHORT_PTEMPLATE_INFO> rows;
};

TEST_P(PayrollTemplateTest, TheCardTheTreeAndTheMethods)
{
    exec(QStringLiteral("INSERT INTO payroll_templates (pt_parent, pt_type, pt_name) VALUES (0, 0, 'Цеха')"));
    // The largest id is that of the row just inserted; it is read at once, before another insert
    // can move it.
    const long group = scalar(QStringLiteral("SELECT MAX(pt_id) FROM payroll_templates")).toInt();
    exec(QStringLiteral("INSERT INTO payroll_templates (pt_parent, pt_type, pt_name, pt_longa, pt_datea) "
                        "VALUES (%1, 1, 'Сдельщики', 7, NULL)")
             .arg(group));
    const long piece = scalar(QStringLiteral("SELECT MAX(pt_id) FROM payroll_templates")).toInt();

    SHORT_PTEMPLATE_INFO card;
    card.ID = piece;
    ASSERT_TRUE(card.DB_Load());
    EXPECT_EQ(card.ParentID, group);
    EXPECT_EQ(card.Type, 1);
    EXPECT_EQ(card.LongA, 7);
    EXPECT_EQ(card.DateA.vt, VT_EMPTY);

    // An empty tag and a zero short are both saved as NULL, which the two direct reads below
    // confirm.
    card.Tag = QString();
    card.ShortA = 0;
    card.TextA = QStringLiteral("основной");
    card.DateB = COleVariant(COleDateTime(2024, 1, 1, 0, 0, 0));
    card.ParentID = 0; // never saved
    card.LongA = 99; // never saved
    ASSERT_TRUE(card.DB_Update());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT pt_tag FROM payroll_templates WHERE pt_id = %1").arg(piece)).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT pt_short FROM payroll_templates WHERE pt_id = %1").arg(piece)).isNull());
    // A new card shows what the book really holds: the parent and LongA keep their old values,
    // although the saved card carried 0 and 99.
    SHORT_PTEMPLATE_INFO again;
    again.ID = piece;
    ASSERT_TRUE(again.DB_Load());
    EXPECT_EQ(again.ParentID, group);
    EXPECT_EQ(again.LongA, 7);
    EXPECT_EQ(again.TextA.toQString(), QStringLiteral("основной"));
    EXPECT_EQ(again.DateB.vt, VT_DATE);

    SHORT_PTEMPLATE_INFO unknown;
    unknown.ID = 99999;
    // Loading an unknown id still returns true, so a value set beforehand is the way to see that
    // nothing was filled in.
    unknown.LongB = 3;
    ASSERT_TRUE(unknown.DB_Load());
    EXPECT_EQ(unknown.LongB, 3);

    Templates top, inGroup;
    QUERY_TREE root, path;
    path.Add(DWORD(group));
    ASSERT_TRUE(top.Query(root));
    ASSERT_TRUE(inGroup.Query(path));
    ASSERT_EQ(top.rows.size(), 1u);
    EXPECT_EQ(top.rows[0].Name.toQString(), QStringLiteral("Цеха"));
    ASSERT_EQ(inGroup.rows.size(), 1u);
    EXPECT_EQ(inGroup.rows[0].ID, piece);

    const long salary = code(0, 101, QStringLiteral("Оклад")), bonus = code(0, 101, QStringLiteral("Премия"));
    // The bonus is added first and the salary twice. The list must still give salary before bonus,
    // with one row each, so it follows neither the order of adding nor the number of calls.
    ASSERT_TRUE(SHORT_PTEMPLATE_INFO::DB_AddMethod(piece, bonus));
    ASSERT_TRUE(SHORT_PTEMPLATE_INFO::DB_AddMethod(piece, salary));
    ASSERT_TRUE(SHORT_PTEMPLATE_INFO::DB_AddMethod(piece, salary));
    struct Methods : DBC_PTEMPLATE_METHODS {
        // ID is the template and SecondID the method's code.
        void OnMethodRow(PTEMPLATE_METHOD_INFO* r) override { got.push_back({r->ID, r->SecondID}); }
        std::vector<std::pair<long, long>> got;
    } methods;
    ASSERT_TRUE(methods.QueryForTemplate(piece));
    EXPECT_EQ(methods.got, (std::vector<std::pair<long, long>>{{piece, salary}, {piece, bonus}}));
    // Leaves the bonus in the list, so the final count of 0 shows that deleting the template
    // removes its remaining methods.
    ASSERT_TRUE(SHORT_PTEMPLATE_INFO::DB_RemoveMethod(piece, salary));
    EXPECT_TRUE(messages_.empty());

    // DB_CanDelete says yes even though the group holds a template; the refusal comes from
    // DB_Delete, so its result has to be checked.
    EXPECT_TRUE(SHORT_PTEMPLATE_INFO::DB_CanDelete(group));
    EXPECT_FALSE(SHORT_PTEMPLATE_INFO::DB_Delete(group)); // it holds a template
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(SHORT_PTEMPLATE_INFO::DB_Delete(piece));
    EXPECT_TRUE(SHORT_PTEMPLATE_INFO::DB_Delete(group));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payroll_template_methods")).toInt(), 0);

    CGArray<long> list;
    list.Add(5);
    EXPECT_TRUE(PTEMPLATE_AGENT::DB_LoadAgentList(1, list) && PTEMPLATE_DOCUMENT::QueryMethods(1, list));
    EXPECT_EQ(list.GetSize(), 1);
}
