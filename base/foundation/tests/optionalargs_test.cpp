/*
 * Tests how optional arguments held in variants are read. A missing argument yields the default or
 * leaves the caller's variable alone, a given one is converted to the wanted type, and one that
 * can't be converted throws. The last test covers the opposite direction, from a date to a
 * variant.
 */
#include "base/foundation/optionalargs.h"

#include "base/foundation/tests/qstringprint.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionalArgs, MissingGivesTheDefault)
{
    const COleVariant missing = COleVariant::Missing();
    EXPECT_TRUE(extIsMissingArgument(missing));
    EXPECT_EQ(iCheckOptionalLong(missing, 5), 5);
    EXPECT_EQ(iCheckOptionalDWord(missing, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_TRUE(iCheckOptionalBool(missing, true));
    EXPECT_EQ(iCheckOptionalString(missing, QStringLiteral("d")), "d");
    // Preset values show that the functions returning false write nothing.
    LONG l = 9;
    DWORD dw = 9;
    COleDateTime date(2024, 1, 1, 0, 0, 0);
    EXPECT_FALSE(extCheckOptionalLong(missing, l));
    EXPECT_FALSE(extCheckOptionalDWord(missing, dw));
    EXPECT_FALSE(extCheckOptionalDate(missing, date));
    EXPECT_EQ(l, 9);
    EXPECT_EQ(dw, 9u);
    EXPECT_EQ(date, COleDateTime(2024, 1, 1, 0, 0, 0));

    // Passed by reference from a script variable holding "missing".
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    // The variant merely points at the missing one, which must outlive it; the reference has to be
    // followed to find the marker.
    ref.pvarVal = const_cast<COleVariant*>(&missing);
    EXPECT_EQ(iCheckOptionalLong(ref, 4), 4);
}

TEST(OptionalArgs, GivenValuesAreConverted)
{
    EXPECT_EQ(iCheckOptionalLong(COleVariant(QStringLiteral("12")), 5), 12);
    // A fraction is rounded to the nearest whole number, not cut off.
    EXPECT_EQ(iCheckOptionalLong(COleVariant(2.6), 5), 3);
    // -1 keeps its bit pattern as an unsigned value instead of failing on range.
    EXPECT_EQ(iCheckOptionalDWord(COleVariant(LONG(-1)), 0), 0xFFFFFFFFu);
    // Each default is the opposite of the expected answer, so returning the default would fail.
    EXPECT_FALSE(iCheckOptionalBool(COleVariant(LONG(0)), true));
    EXPECT_TRUE(iCheckOptionalBool(COleVariant(LONG(-1)), false));
    EXPECT_EQ(iCheckOptionalString(COleVariant(LONG(42)), QString()), "42");
    COleDateTime date;
    const COleVariant given(COleDateTime(2024, 1, 5, 0, 0, 0));
    EXPECT_TRUE(extCheckOptionalDate(given, date));
    EXPECT_EQ(date, COleDateTime(2024, 1, 5, 0, 0, 0));
    EXPECT_EQ(date.GetStatus(), COleDateTime::valid);

    // The caller's argument is converted on a copy.
    const COleVariant text(QStringLiteral("7"));
    EXPECT_EQ(iCheckOptionalLong(text, 0), 7);
    EXPECT_EQ(text.vt, VT_BSTR);
}

TEST(OptionalArgs, UnconvertibleValuesThrow)
{
    // Caught by hand because the error code is checked too, not just the type of the exception.
    try {
        iCheckOptionalLong(COleVariant(QStringLiteral("abc")), 1);
        FAIL() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
    // Another error code is a given value, and not a number.
    EXPECT_THROW(iCheckOptionalLong(COleVariant(LONG(E_FAIL), VT_ERROR), 1), COleException);
}

TEST(OptionalArgs, DateToVariant)
{
    const COleVariant v = extDate2Variant(COleDateTime(2024, 1, 5, 0, 0, 0));
    EXPECT_EQ(v.vt, VT_DATE);
    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    // An invalid date becomes a null variant, so the receiver gets no date value.
    EXPECT_EQ(extDate2Variant(bad).vt, VT_NULL);
}

} // namespace
