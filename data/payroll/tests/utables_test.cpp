// User tables of the payroll: the tree, the fields and the typed values.

#include "data/payroll/tests/payrollfixture.h"
#include "data/payroll/utables.h"

// Builds one group with one table of five fields through SQL, then reads the tree, the fields and
// the values through the library. Position in the tree comes from a QUERY_TREE path, where an
// empty path means the top level. A value is typed twice: when written, its VARIANT type picks the
// storage slot, and when read, the field's type picks the slot to look in, so the two have to
// agree for a value to come back.
class PayrollUserTableTest : public PayrollFixture {};
ZDB_BOTH_ENGINES(PayrollUserTableTest);

TEST_P(PayrollUserTableTest, TablesFieldsAndTypedValues)
{
    exec(QStringLiteral("INSERT INTO payroll_utables (ut_parent, ut_type, ut_name) VALUES (0, 0, 'Справочники')"));
    // The highest id is that of the row just inserted, so it has to be read before the next
    // insert.
    const long group = scalar(QStringLiteral("SELECT MAX(ut_id) FROM payroll_utables")).toInt();
    exec(QStringLiteral("INSERT INTO payroll_utables (ut_parent, ut_type, ut_name, ut_tag, ut_long2) "
                        "VALUES (%1, 1, 'Ставки', 'СТ', 5)")
             .arg(group));
    const long table = scalar(QStringLiteral("SELECT MAX(ut_id) FROM payroll_utables")).toInt();
    struct Field {
        const char* code;
        int type, order;
    };
    // One field for each way a value can be read: text, long, yes/no, a type with no slot, and a
    // type whose slot will be empty.
    const Field fields[] = {{"TXT", 108, 1}, {"NUM", 103, 2}, {"YES", 11, 3}, {"ODD", 4, 4}, {"SUM", 6, 5}};
    std::vector<long> ids;
    for (const Field& f : fields) {
        exec(QStringLiteral("INSERT INTO payroll_utfields (ut_id, uf_code, uf_type, uf_order, uf_name) "
                            "VALUES (%1, '%2', %3, %4, 'поле')")
                 .arg(table)
                 .arg(f.code)
                 .arg(f.type)
                 .arg(f.order));
        // The ids keep the order of fields, so ids[0] is TXT and ids[4] is SUM in the writes
        // below.
        ids.push_back(scalar(QStringLiteral("SELECT MAX(uf_id) FROM payroll_utfields")).toInt());
    }

    struct Tables : DBC_UTABLE_QUERY {
        void OnTableRow(SHORT_UTABLE_INFO* r) override { rows.push_back(*r); }
        std::vector<SHORT_UTABLE_INFO> rows;
    } top, inGroup;
    QUERY_TREE root, path;
    // The path holds the group's id, so the query lists what lies directly under it, while the
    // empty root lists the group itself.
    path.Add(DWORD(group));
    ASSERT_TRUE(top.Query(root));
    ASSERT_TRUE(inGroup.Query(path));
    ASSERT_EQ(top.rows.size(), 1u);
    ASSERT_EQ(inGroup.rows.size(), 1u);
    // Long1 is the parent, here the group, and Long2 comes from ut_long2.
    EXPECT_EQ(inGroup.rows[0].Long1, group);
    EXPECT_EQ(inGroup.rows[0].Long2, 5);
    EXPECT_EQ(inGroup.rows[0].Tag.toQString(), QStringLiteral("СТ"));

    SHORT_UTABLE_INFO card;
    card.ID = table;
    ASSERT_TRUE(card.DB_Load());
    EXPECT_EQ(card.Name.toQString(), QStringLiteral("Ставки"));
    SHORT_UTABLE_INFO unknown;
    unknown.ID = 99999;
    unknown.Long3 = 4;
    // An id that is not stored is no failure: the load returns true and leaves the record as it
    // was, so Long3 is still 4. A caller cannot tell from the result that the row is missing.
    ASSERT_TRUE(unknown.DB_Load());
    EXPECT_EQ(unknown.Long3, 4);

    struct Fields : DBC_UTFIELD_QUERY {
        void OnFieldRow(UTFIELD_INFO* r) override
        {
            codes << r->Text1.toQString();
            last = *r;
        }
        QStringList codes;
        UTFIELD_INFO last;
    } fieldRows;
    ASSERT_TRUE(fieldRows.QueryForTable(table));
    // Fields come in the order of uf_order, which here is also the order of insertion.
    EXPECT_EQ(fieldRows.codes, QStringList({"TXT", "NUM", "YES", "ODD", "SUM"}));
    EXPECT_EQ(fieldRows.last.Type, 6);
    EXPECT_EQ(fieldRows.last.Long2, table);
    EXPECT_EQ(fieldRows.last.Long1, 5);

    // Row 1 written through the library: the VARIANT's own type says which slot is sent.
    struct Write {
        long field;
        COleVariant value;
    };
    const Write writes[] = {
        {ids[0], COleVariant(QStringLiteral("текст"))},
        {ids[1], COleVariant(LONG(42))},
        {ids[2], COleVariant(true)},
        {ids[3], COleVariant(LONG(7))},
        {ids[4], COleVariant(short(5))}, // VT_I2 names no slot: stored empty
    };
    for (const Write& w : writes) {
        UTVALUE_INFO v;
        // A value is placed by its table (Long2), row number (Long3) and field (Long4).
        v.Long2 = table;
        v.Long3 = 1;
        v.Long4 = w.field;
        v.Value = w.value;
        ASSERT_TRUE(v.DB_Update());
    }
    struct Values : DBC_UTVALUES_QUERY {
        void OnValueRow(UTVALUE_INFO* r) override { rows.push_back(*r); }
        std::vector<UTVALUE_INFO> rows;
    } values;
    ASSERT_TRUE(values.QueryForTable(table));
    // All five writes made a row, even the one whose value had no slot.
    ASSERT_EQ(values.rows.size(), 5u);
    EXPECT_EQ(values.rows[0].Value.vt, VT_BSTR); // 108: text
    EXPECT_EQ(values.rows[1].Value.vt, VT_I4); // 103: a long
    EXPECT_EQ(values.rows[1].Value.lVal, 42);
    EXPECT_EQ(values.rows[2].Value.vt, VT_BOOL); // 11: yes/no
    // The 7 was written as a long, but this field's type points to no slot, so the reader gets
    // VT_EMPTY. VT_NULL below is different: the type has a slot and nothing is in it.
    EXPECT_EQ(values.rows[3].Value.vt, VT_EMPTY); // 4: no slot
    EXPECT_EQ(values.rows[4].Value.vt, VT_NULL); // 6 with nothing stored
    EXPECT_EQ(values.rows[4].Long3, 1);
    EXPECT_TRUE(messages_.empty());

    UTVALUE_INFO stray;
    stray.Long2 = group; // the field belongs to another table
    stray.Long4 = ids[0];
    stray.Value = COleVariant(LONG(1));
    // Table and field must belong together; otherwise the update is refused with one message.
    EXPECT_FALSE(stray.DB_Update());
    EXPECT_EQ(messages_.size(), 1u);
}
