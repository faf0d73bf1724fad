// Employees' properties with their dated history.

#include "data/payroll/props.h"
#include "data/payroll/tests/payrollfixture.h"
#include "data/values/facts.h"
#include "platform/core/bstr.h"

// Follows an employee's properties from the making of a name, through dated values saved with
// PROP_INFO, to the queries that read them back. QueryProps gives one row per property with the
// value in force on a day, while QueryAllFacts and QueryHistory go through the stored values of a
// single property. A value without a day is stored under a fixed early date, and the readers
// differ in how they report it. Elements other than employees are refused with a message.
class PayrollPropTest : public PayrollFixture {
protected:
    long property(const QString& name, unsigned short type, long subtype = 0)
    {
        FACT_INFO f;
        f.Name = name;
        f.Type = type;
        EXPECT_EQ(f.DB_CreateName(ElementType(2), subtype), AddResultAdded);
        // DB_CreateName puts the id of the new name into the card, so it can be read only after
        // the call.
        return f.ID;
    }
    static FullElementType employee(long id, long subtype = 0) { return {ElementType(2), id, subtype}; }
};
ZDB_BOTH_ENGINES(PayrollPropTest);

struct Props : DBC_PROPS {
    void NextName(const PROP_INFO& info) override { rows.push_back(info); }
    std::vector<PROP_INFO> rows;
};

TEST_P(PayrollPropTest, ValuesHoldFromTheirDayAndAValueWithoutADayFromTheStart)
{
    const long worker = agent(QStringLiteral("Иванов"));
    const long grade = property(QStringLiteral("Разряд"), 3);
    const long post = property(QStringLiteral("Должность"), 8);
    // Belongs to subtype 1, while the employee below has subtype 0; the two-row results show that
    // it is kept out.
    property(QStringLiteral("Другой подтип"), 3, 1);

    struct Saved {
        long prop;
        short type;
        COleDateTime date;
        COleVariant value;
    };
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    // Two forms of "no day" are covered, a null status and the year 1000, along with types written
    // with 100 added. The grade "4" is given as text but must be stored as an integer, since it is
    // read back through lVal.
    const Saved saved[] = {
        {grade, 3, null, COleVariant(LONG(2))}, // no day
        {grade, 103, COleDateTime(2024, 3, 1, 0, 0, 0), COleVariant(QStringLiteral("4"))}, // 103 is 3
        {post, 108, COleDateTime(1000, 1, 1, 0, 0, 0), COleVariant(QStringLiteral("токарь"))}, // no day
        {post, 8, COleDateTime(2024, 6, 1, 0, 0, 0), COleVariant(QStringLiteral("мастер"))},
    };
    for (const Saved& s : saved) {
        PROP_INFO p;
        p.PropID = s.prop;
        p.Type = s.type;
        p.Date = s.date;
        p.Value = s.value;
        ASSERT_TRUE(p.DB_Save(employee(worker)));
    }
    // Both values without a day end up under date 2. OLE dates count from 30 December 1899, so
    // that is 1 January 1900.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM fact_values WHERE fv_date = 2")).toInt(), 2);

    struct AtDate {
        COleDateTime date;
        QStringList values; // Должность, Разряд (by name)
    };
    // In January only the values without a day apply. The grade 4 already holds on 1 March, its
    // own first day, and the new post replaces the old one from 1 June.
    const AtDate cases[] = {
        {COleDateTime(2024, 1, 15, 0, 0, 0), {"токарь", "2"}},
        {COleDateTime(2024, 3, 1, 0, 0, 0), {"токарь", "4"}},
        {COleDateTime(2024, 7, 1, 0, 0, 0), {"мастер", "4"}},
    };
    for (const AtDate& c : cases) {
        Props props;
        ASSERT_TRUE(props.QueryProps(employee(worker), c.date));
        QStringList got;
        for (const PROP_INFO& p : props.rows)
            got << (p.Value.vt == VT_BSTR ? BstrToQString(p.Value.bstrVal) : QString::number(p.Value.lVal));
        EXPECT_EQ(got, c.values) << c.date.m_dt;
    }
    Props early;
    ASSERT_TRUE(early.QueryProps(employee(worker), COleDateTime(2024, 1, 15, 0, 0, 0)));
    ASSERT_EQ(early.rows.size(), 2u);
    EXPECT_EQ(early.rows[1].Name.toQString(), QStringLiteral("Разряд"));
    EXPECT_EQ(early.rows[1].Type, 3);
    EXPECT_EQ(early.rows[1].Date.m_dt, COleDateTime(1900, 1, 1, 0, 0, 0).m_dt); // as stored
    Props before;
    // This is day 1, one before the date that stands for "no day". The property still gives a row,
    // but with a null value and a zero date.
    ASSERT_TRUE(before.QueryProps(employee(worker), COleDateTime(1899, 12, 31, 0, 0, 0)));
    EXPECT_EQ(before.rows[1].Value.vt, VT_NULL); // no value yet
    EXPECT_EQ(before.rows[1].Date.m_dt, 0.0);

    Props all;
    ASSERT_TRUE(all.QueryAllFacts(employee(worker), grade, 105)); // typed as doubles
    ASSERT_EQ(all.rows.size(), 2u);
    // Here the stored date 2 is turned back into a null date, whereas QueryProps above hands it
    // over as 1 January 1900.
    EXPECT_EQ(all.rows[0].Date.GetStatus(), COleDateTime::null); // the value without a day
    EXPECT_EQ(all.rows[0].Value.vt, VT_NULL); // kept as an integer
    EXPECT_EQ(all.rows[1].Date.m_dt, COleDateTime(2024, 3, 1, 0, 0, 0).m_dt);

    struct History : DBC_PROP_HISTORY {
        void OnHistoryRow(const COleDateTime& d, const COleVariant& v) override { got.push_back({d.m_dt, v.lVal}); }
        std::vector<std::pair<double, long>> got;
    } history;
    ASSERT_TRUE(history.QueryHistory(employee(worker), grade, 103));
    // The history runs from the newest value to the oldest and leaves the value without a day at
    // its raw date, 2.0.
    EXPECT_EQ(history.got, (std::vector<std::pair<double, long>>{{COleDateTime(2024, 3, 1, 0, 0, 0).m_dt, 4}, {2.0, 2}}));

    // The null date has to be matched to the stored date 2; otherwise this row would stay and the
    // count below would not be 0.
    ASSERT_TRUE(PROP_INFO::DB_Delete(employee(worker), grade, null)); // the value without a day
    ASSERT_TRUE(PROP_INFO::DB_Delete(employee(worker), grade, COleDateTime(2024, 3, 1, 0, 0, 0)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM fact_values WHERE vn_id = %1").arg(grade)).toInt(), 0);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(early.QueryProps_2(employee(worker), COleDateTime(2024, 1, 15, 0, 0, 0)));
}

TEST_P(PayrollPropTest, OnlyEmployeesHaveProperties)
{
    const long worker = agent(QStringLiteral("Иванов"));
    const long grade = property(QStringLiteral("Разряд"), 3);
    PROP_INFO p;
    p.PropID = grade;
    p.Type = 3;
    p.Value = COleVariant(LONG(1));
    // The id is a real worker's, so only the element type 3 can be the reason for the four
    // refusals, each of which shows one message.
    const FullElementType entity{ElementType(3), worker, 0};
    Props props;
    EXPECT_FALSE(p.DB_Save(entity));
    EXPECT_FALSE(props.QueryProps(entity, COleDateTime(2024, 1, 1, 0, 0, 0)));
    EXPECT_FALSE(props.QueryAllFacts(entity, grade, 3));
    EXPECT_FALSE(PROP_INFO::DB_Delete(entity, grade, COleDateTime(2024, 1, 1, 0, 0, 0)));
    EXPECT_EQ(messages_.size(), 4u);
    p.PropID = 99999; // not a property of employees
    EXPECT_FALSE(p.DB_Save(employee(worker)));
    EXPECT_EQ(messages_.size(), 5u);
}
