// The operation records on their own: the no-value test of a transaction's parameter.

#include "data/operations/records.h"

#include <gtest/gtest.h>

namespace {

TEST(OperationRecordsTest, ParameterWithoutValue)
{
    struct Case {
        COleVariant value;
        bool isNull;
    };
    COleVariant badDate;
    // The type and the number are set directly, giving a variant that is marked as a date but
    // holds no valid one.
    badDate.vt = VT_DATE;
    badDate.date = 1e10; // past the last valid date
    // What counts as no value depends on the type: zero for numbers, money and dates, an empty
    // text, or no content. The near misses below must count as set: the smallest money step,
    // 0.0001, and a text of one space.
    const Case cases[] = {
        {COleVariant(), true},
        {COleVariant::Null(), true},
        {COleVariant(short(0)), true},
        {COleVariant(LONG(0)), true},
        {COleVariant(0.0f), true},
        {COleVariant(0.0), true},
        {COleVariant(COleCurrency()), true},
        {COleVariant(COleDateTime(0.0)), true},
        {badDate, true},
        {COleVariant(QString()), true},
        {COleVariant(false), false}, // a yes/no value always counts as set
        {COleVariant(true), false},
        {COleVariant(short(-1)), false},
        {COleVariant(LONG(7)), false},
        {COleVariant(0.5), false},
        {COleVariant(COleCurrency::FromInt64(1)), false},
        {COleVariant(COleDateTime(2026, 1, 2, 0, 0, 0)), false},
        {COleVariant(QStringLiteral(" ")), false},
    };
    for (const Case& c : cases) {
        TRANSACTION_INFO::TRANS_PARAM_INFO param;
        param.Value = c.value;
        EXPECT_EQ(param.IsNull(), c.isNull) << "type " << c.value.vt;
    }
}

TEST(OperationRecordsTest, LongTextIsCutToItsWidth)
{
    SHORT_OPERATION_INFO op;
    // A Cyrillic letter takes two bytes in UTF-8, so keeping 255 of the 300 shows that the width
    // counts characters, not bytes.
    op.Name = QString(300, u'я');
    EXPECT_EQ(op.Name.toQString(), QString(255, u'я'));
    TRANSACTION_INFO t;
    t.Tag = QStringLiteral("123456789");
    EXPECT_EQ(t.Tag.toQString(), QStringLiteral("12345678"));
}

} // namespace
