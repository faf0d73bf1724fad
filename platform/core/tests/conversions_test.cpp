// VariantChangeTypeEx against tables of exact results.

#include "platform/core/context.h"
#include "platform/core/olevariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The literal is stored as string data (VT_BSTR), so each row made with it goes through the text
// parser.
COleVariant text(const char16_t* s)
{
    return COleVariant(s);
}

COleVariant real(double d)
{
    return COleVariant(d);
}

// Money is an integer count of ten-thousandths: cy(25000) is 2.5 and cy(-1) is -0.0001. The type
// tag and the count are set by hand, so no rounding happens before the conversion under test.
COleVariant cy(LONGLONG count)
{
    COleVariant v;
    v.vt = VT_CY;
    v.cyVal.int64 = count;
    return v;
}

// A date is a double counting days from 30 December 1899, with the time of day as the fraction:
// 45296 is 5 January 2024 and 45296.5 is noon that day. The tag is set by hand because a plain
// double would make a VT_R8.
COleVariant date(double d)
{
    COleVariant v;
    v.vt = VT_DATE;
    v.date = d;
    return v;
}

// One row of the integer table. The expected value counts only when hr is a success; failing rows
// carry 0 there and it is never compared.
struct ToLong {
    COleVariant source;
    VARTYPE target;
    HRESULT hr;
    LONGLONG expected;
};

// Widens whichever integer member the type tag selects, so one comparison serves all target types.
// An unhandled type yields a number that no row expects, so it shows up as a mismatch.
// VARIANT_TRUE comes back as -1.
LONGLONG integerValue(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_UI1: return v.bVal;
    case VT_I8: return v.llVal;
    case VT_BOOL: return v.boolVal;
    default: return 0x7EEEEEEE;
    }
}

// Halves go to the even neighbour, and the range is judged after rounding. So 2147483647.5 becomes
// 2147483648 and overflows, while -2147483648.5 becomes -2147483648 and fits. In the same way
// 254.5 gives 254, but 255.5 gives 256, which is too big for a byte.
TEST(VariantChangeType, IntegersRoundHalfToEvenAndReportOverflow)
{
    // Some rows are easy to break. True to VT_UI1 is 255, the low byte of -1, although a LONG of
    // -1 overflows there. Hex text of four digits is read as a signed 16-bit value, so &hFFFF is
    // -1. Parentheses or a trailing minus negate. The largest VT_I8 must be parsed from its
    // digits, because a double cannot hold 9223372036854775807 exactly.
    const ToLong cases[] = {
        {real(2.5), VT_I4, S_OK, 2},
        {real(3.5), VT_I4, S_OK, 4},
        {real(-2.5), VT_I4, S_OK, -2},
        {real(-3.5), VT_I4, S_OK, -4},
        {real(2.6), VT_I4, S_OK, 3},
        {real(2147483647.4), VT_I4, S_OK, 2147483647},
        {real(2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
        {real(-2147483648.5), VT_I4, S_OK, -2147483648LL},
        {real(-2147483648.6), VT_I4, DISP_E_OVERFLOW, 0},
        {real(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
        {real(32767.5), VT_I2, DISP_E_OVERFLOW, 0},
        {real(-32768.5), VT_I2, S_OK, -32768},
        {real(254.5), VT_UI1, S_OK, 254},
        {real(255.5), VT_UI1, DISP_E_OVERFLOW, 0},
        {real(-0.5), VT_UI1, S_OK, 0},
        {real(-0.6), VT_UI1, DISP_E_OVERFLOW, 0},
        {COleVariant(LONG(256)), VT_UI1, DISP_E_OVERFLOW, 0},
        {COleVariant(LONG(-1)), VT_UI1, DISP_E_OVERFLOW, 0},
        {COleVariant(LONG(70000)), VT_I2, DISP_E_OVERFLOW, 0},
        {cy(25000), VT_I4, S_OK, 2},
        {cy(35000), VT_I4, S_OK, 4},
        {cy(-25000), VT_I4, S_OK, -2},
        {cy(15001), VT_I4, S_OK, 2},
        {cy(std::numeric_limits<LONGLONG>::max()), VT_I4, DISP_E_OVERFLOW, 0},
        {cy(std::numeric_limits<LONGLONG>::max()), VT_I8, S_OK, 922337203685478LL},
        {date(45296.5), VT_I4, S_OK, 45296},
        {date(45297.5), VT_I4, S_OK, 45298},
        {COleVariant(true), VT_I4, S_OK, -1},
        {COleVariant(true), VT_UI1, S_OK, 255},
        {COleVariant(), VT_I4, S_OK, 0},
        {text(u"2.5"), VT_I4, S_OK, 2},
        {text(u" 42 "), VT_I2, S_OK, 42},
        {text(u"1,234"), VT_I4, S_OK, 1234},
        {text(u"&HFF"), VT_I4, S_OK, 255},
        {text(u"&hFFFF"), VT_I4, S_OK, -1},
        {text(u"&O17"), VT_I4, S_OK, 15},
        {text(u"1e3"), VT_I4, S_OK, 1000},
        {text(u"(5)"), VT_I4, S_OK, -5},
        {text(u"5-"), VT_I4, S_OK, -5},
        {text(u"2147483648"), VT_I4, DISP_E_OVERFLOW, 0},
        {text(u"9223372036854775807"), VT_I8, S_OK, std::numeric_limits<LONGLONG>::max()},
        {text(u"9223372036854775808"), VT_I8, DISP_E_OVERFLOW, 0},
        {text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {text(u""), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {text(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {text(u"1.2.3"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {COleVariant::Null(), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {COleVariant::Missing(), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {real(0), VT_BOOL, S_OK, VARIANT_FALSE},
        {real(0.1), VT_BOOL, S_OK, VARIANT_TRUE},
        {text(u"true"), VT_BOOL, S_OK, VARIANT_TRUE},
        {text(u"False"), VT_BOOL, S_OK, VARIANT_FALSE},
        {text(u"0"), VT_BOOL, S_OK, VARIANT_FALSE},
        {text(u"-7"), VT_BOOL, S_OK, VARIANT_TRUE},
        {text(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, 0},
    };
    int row = 0;
    for (const ToLong& c : cases) {
        // Puts the zero-based row index into any failure message, since all rows share the same
        // checks.
        SCOPED_TRACE(row++);
        VARIANT out;
        VariantInit(&out);
        // The target starts with a recognisable type and value, so a failed conversion that wrote
        // to it can be detected below.
        out.vt = VT_I4;
        out.lVal = 0x5A5A;
        const HRESULT hr = VariantChangeTypeEx(&out, &c.source, LCID_ENGLISH_US, 0, c.target);
        EXPECT_EQ(hr, c.hr);
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(out.vt, c.target);
            EXPECT_EQ(integerValue(out), c.expected);
        } else {
            // A failed conversion leaves the target as it was; never a silent 0.
            EXPECT_EQ(out.vt, VT_I4);
            EXPECT_EQ(out.lVal, 0x5A5A);
        }
        VariantClear(&out);
    }
}

// One row of the text table; every row must convert successfully, so there is no result code here.
struct ToText {
    COleVariant source;
    LCID lcid;
    USHORT flags;
    const char16_t* expected;
};

// Numbers show at most 15 significant digits: 0.1 + 0.2 prints as 0.3, and 1e15, which needs 16
// digits, switches to an exponent. The locale picks the decimal separator and the date layout. A
// date at midnight drops its time, and day 0 drops its date, leaving the time alone.
TEST(VariantChangeType, TextInTheNamedLocale)
{
    // For negative dates the whole part counts days back and the fraction still counts forward:
    // -1.25 is 29 December 1899 (day -1) at 6:00 (a quarter day). The value 45296.999999999 lies
    // under a tenth of a millisecond before midnight, so rounding to whole seconds must carry into
    // the next day instead of printing 24:00:00.
    const ToText cases[] = {
        {real(1.5), LCID_ENGLISH_US, 0, u"1.5"},
        {real(1.5), LCID_RUSSIAN, 0, u"1,5"},
        {real(-1234567.25), LCID_ENGLISH_US, 0, u"-1234567.25"},
        {real(1e15), LCID_ENGLISH_US, 0, u"1E+15"},
        {real(123456789012345.0), LCID_ENGLISH_US, 0, u"123456789012345"},
        {real(0.1 + 0.2), LCID_ENGLISH_US, 0, u"0.3"},
        {real(0.00001), LCID_ENGLISH_US, 0, u"1E-05"},
        {real(0.0001), LCID_ENGLISH_US, 0, u"0.0001"},
        {real(0.0), LCID_ENGLISH_US, 0, u"0"},
        {COleVariant(0.1f), LCID_ENGLISH_US, 0, u"0.1"},
        {cy(12345), LCID_ENGLISH_US, 0, u"1.2345"},
        {cy(15000), LCID_RUSSIAN, 0, u"1,5"},
        {cy(10000), LCID_ENGLISH_US, 0, u"1"},
        {cy(-1), LCID_ENGLISH_US, 0, u"-0.0001"},
        {cy(std::numeric_limits<LONGLONG>::min()), LCID_ENGLISH_US, 0, u"-922337203685477.5808"},
        {COleVariant(LONG(-42)), LCID_ENGLISH_US, 0, u"-42"},
        {COleVariant(true), LCID_ENGLISH_US, 0, u"-1"},
        {COleVariant(true), LCID_ENGLISH_US, VARIANT_ALPHABOOL, u"True"},
        {COleVariant(false), LCID_RUSSIAN, VARIANT_LOCALBOOL, u"Ложь"},
        {COleVariant(), LCID_ENGLISH_US, 0, u""},
        {date(45296.0), LCID_ENGLISH_US, 0, u"1/5/2024"},
        {date(45296.0 + 9.5 / 24), LCID_ENGLISH_US, 0, u"1/5/2024 9:30:00 AM"},
        {date(45296.0 + 21.5 / 24), LCID_ENGLISH_US, 0, u"1/5/2024 9:30:00 PM"},
        {date(45296.0 + 9.5 / 24), LCID_RUSSIAN, 0, u"05.01.2024 9:30:00"},
        {date(0.0), LCID_ENGLISH_US, 0, u"12:00:00 AM"},
        {date(0.5), LCID_RUSSIAN, 0, u"12:00:00"},
        {date(-1.25), LCID_ENGLISH_US, 0, u"12/29/1899 6:00:00 AM"},
        {date(45296.999999999), LCID_ENGLISH_US, 0, u"1/6/2024"}, // a fraction of a second before midnight
        {date(45296.0 + 86399.0 / 86400), LCID_RUSSIAN, 0, u"05.01.2024 23:59:59"},
    };
    int row = 0;
    for (const ToText& c : cases) {
        SCOPED_TRACE(row++);
        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(VariantChangeTypeEx(&out, &c.source, c.lcid, c.flags, VT_BSTR), S_OK);
        // Must stop the test on a mismatch: bstrVal shares storage with the other members and
        // would be read as a pointer on the next line.
        ASSERT_EQ(out.vt, VT_BSTR);
        EXPECT_EQ(BstrToQString(out.bstrVal), QString::fromUtf16(c.expected));
        VariantClear(&out);
    }
}

// Money text rounds half to even at the fourth decimal, judged on the decimal digits: 1.23455 is
// 12345.5 counts and gives 12346, 1.23445 is 12344.5 and gives 12344, and 1.234450001 is just past
// the tie and gives 12345. Going through a double first would blur these ties. A point is refused
// under the Russian locale, while a plain or no-break space is accepted there as a group
// separator.
TEST(VariantChangeType, NumbersAndMoneyFromText)
{
    struct Case {
        const char16_t* text;
        LCID lcid;
        VARTYPE target;
        HRESULT hr;
        long double expected; // R8 value, or CY count (exact in a long double)
    };
    const Case cases[] = {
        {u"1,5", LCID_RUSSIAN, VT_R8, S_OK, 1.5},
        {u"1 234,5", LCID_RUSSIAN, VT_R8, S_OK, 1234.5},
        {u"1\u00A0234,5", LCID_RUSSIAN, VT_R8, S_OK, 1234.5},
        {u"1.5", LCID_RUSSIAN, VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"-1.5e-2", LCID_ENGLISH_US, VT_R8, S_OK, -0.015},
        {u"$12.50", LCID_ENGLISH_US, VT_R8, S_OK, 12.5},
        {u"1e400", LCID_ENGLISH_US, VT_R8, DISP_E_OVERFLOW, 0},
        {u"1.23455", LCID_ENGLISH_US, VT_CY, S_OK, 12346},
        {u"1.23445", LCID_ENGLISH_US, VT_CY, S_OK, 12344},
        {u"1.234450001", LCID_ENGLISH_US, VT_CY, S_OK, 12345},
        {u"-0.00005", LCID_ENGLISH_US, VT_CY, S_OK, 0},
        {u"-0.00015", LCID_ENGLISH_US, VT_CY, S_OK, -2},
        {u"922337203685477.5807", LCID_ENGLISH_US, VT_CY, S_OK, 9223372036854775807.0L},
        {u"922337203685477.5808", LCID_ENGLISH_US, VT_CY, DISP_E_OVERFLOW, 0},
        {u"-922337203685477.5808", LCID_ENGLISH_US, VT_CY, S_OK, -9223372036854775808.0L},
        {u"12,34", LCID_RUSSIAN, VT_CY, S_OK, 123400},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        COleVariant source(c.text);
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeTypeEx(&out, &source, c.lcid, 0, c.target), c.hr);
        // The expected field means a different thing for each target type, so the check has to
        // pick the matching union member. Failing rows end at the result code.
        if (c.hr == S_OK && c.target == VT_R8) {
            EXPECT_DOUBLE_EQ(out.dblVal, static_cast<double>(c.expected));
        }
        if (c.hr == S_OK && c.target == VT_CY) {
            // Compared as long double because the two ends of the money range differ in the last
            // digit, 9223372036854775807 against 9223372036854775808, and a double would merge
            // them.
            EXPECT_EQ(static_cast<long double>(out.cyVal.int64), c.expected);
        }
        VariantClear(&out);
    }
}

// Converting to text and back under the same locale must return the identical 64-bit count, for
// money and for whole numbers alike. Any detour through a double would lose the low digits of
// large values.
TEST(VariantChangeType, MoneyAndWholeNumbersSurviveTheTextRoundTrip)
{
    // A fixed seed makes every run test the same numbers, so a failure can be repeated. The
    // unsigned multiplication below wraps around by definition.
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < 2000; ++k) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The shift runs from 0 to 59 bits and keeps the sign, so values range from full 64-bit
        // ones down to -16..15.
        const LONGLONG count = static_cast<LONGLONG>(seed) >> (k % 60); // all magnitudes
        for (LCID lcid : {LCID_ENGLISH_US, LCID_RUSSIAN}) {
            for (VARTYPE vt : {VARTYPE(VT_CY), VARTYPE(VT_I8)}) {
                COleVariant v;
                v.vt = vt;
                // llVal and cyVal.int64 occupy the same eight bytes of the union, so this one
                // assignment fills either type.
                v.llVal = count;
                VARIANT textual, back;
                VariantInit(&textual);
                VariantInit(&back);
                ASSERT_EQ(VariantChangeTypeEx(&textual, &v, lcid, 0, VT_BSTR), S_OK);
                ASSERT_EQ(VariantChangeTypeEx(&back, &textual, lcid, 0, vt), S_OK)
                    << BstrToQString(textual.bstrVal).toStdString();
                EXPECT_EQ(back.llVal, count);
                // The text is the one result that owns memory; back holds a plain number and needs
                // no release.
                VariantClear(&textual);
            }
        }
    }
}

TEST(VariantChangeType, MoneyAndDatesFromNumbers)
{
    VARIANT out;
    VariantInit(&out);
    COleVariant d(1.5);
    ASSERT_EQ(VariantChangeType(&out, &d, 0, VT_CY), S_OK);
    EXPECT_EQ(out.cyVal.int64, 15000);
    // 1e15 units would be 1e19 counts, past the 64-bit limit of about 9.22e18.
    COleVariant huge(1e15);
    EXPECT_EQ(VariantChangeType(&out, &huge, 0, VT_CY), DISP_E_OVERFLOW);
    COleVariant big;
    big.vt = VT_I8;
    big.llVal = 922337203685478LL; // one unit beyond the money range
    EXPECT_EQ(VariantChangeType(&out, &big, 0, VT_CY), DISP_E_OVERFLOW);
    COleVariant day(LONG(45296));
    ASSERT_EQ(VariantChangeType(&out, &day, 0, VT_DATE), S_OK);
    EXPECT_EQ(out.date, 45296.0);
    // The calendar of VT_DATE ends with 31 December 9999, day 2958465, so day 3000000 is out of
    // range.
    COleVariant tooLate(LONG(3000000));
    EXPECT_EQ(VariantChangeType(&out, &tooLate, 0, VT_DATE), DISP_E_OVERFLOW);
    COleVariant money = cy(-12500);
    ASSERT_EQ(VariantChangeType(&out, &money, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, -1.25);
}

// Text with a time alone lands on day 0, so 12:00 AM is 0.0. Impossible dates such as 31 February
// are refused, not rolled into March. A two-digit 24 is read as 2024, and year-month-day order is
// understood under the US locale too.
TEST(VariantChangeType, DatesFromText)
{
    struct Case {
        const char16_t* text;
        LCID lcid;
        HRESULT hr;
        double expected;
    };
    const Case cases[] = {
        {u"05.01.2024", LCID_RUSSIAN, S_OK, 45296.0},
        {u"5.1.2024 9:30", LCID_RUSSIAN, S_OK, 45296.0 + 9.5 / 24},
        {u"05.01.2024 23:59:59", LCID_RUSSIAN, S_OK, 45296.0 + 86399.0 / 86400},
        {u"1/5/2024 9:30 PM", LCID_ENGLISH_US, S_OK, 45296.0 + 21.5 / 24},
        {u"1/5/24", LCID_ENGLISH_US, S_OK, 45296.0},
        {u"2024-01-05", LCID_ENGLISH_US, S_OK, 45296.0},
        {u"12:00 AM", LCID_ENGLISH_US, S_OK, 0.0},
        {u"12/29/1899 6:00", LCID_ENGLISH_US, S_OK, -1.25},
        {u"31.02.2024", LCID_RUSSIAN, DISP_E_TYPEMISMATCH, 0},
        {u"25:00", LCID_RUSSIAN, DISP_E_TYPEMISMATCH, 0},
        {u"tomorrow", LCID_ENGLISH_US, DISP_E_TYPEMISMATCH, 0},
        {u"", LCID_ENGLISH_US, DISP_E_TYPEMISMATCH, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        COleVariant source(c.text);
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeTypeEx(&out, &source, c.lcid, 0, VT_DATE), c.hr);
        if (c.hr == S_OK) {
            // 1e-9 of a day is about 0.09 milliseconds: enough slack for floating-point sums, far
            // too little to hide an error of one second.
            EXPECT_NEAR(out.date, c.expected, 1e-9);
        }
    }
}

// The same variant prints differently after the default changes, so ToString must look the locale
// up at each call and not keep an earlier answer.
TEST(VariantChangeType, UserDefaultLocaleIsUsedWhenNoneIsNamed)
{
    const ScopedContext context; // the locale set here goes with it
    // A fresh context starts out with the Russian locale, whatever an earlier test had set.
    EXPECT_EQ(GetUserDefaultLCID(), LCID_RUSSIAN);
    SetUserDefaultLCID(LCID_ENGLISH_US);
    COleVariant v(2.5);
    EXPECT_EQ(v.ToString(), QStringLiteral("2.5"));
    SetUserDefaultLCID(LCID_RUSSIAN);
    EXPECT_EQ(v.ToString(), QStringLiteral("2,5"));
}

// An object whose default member answers with a fixed value.
class ValueObject : public IDispatch {
public:
    explicit ValueObject(const VARIANT& value) : m_value(value) {}
    // Both supported interfaces share one pointer. A successful query adds a reference that the
    // caller has to release.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    // Never deletes at zero: the object lives on the test's stack, and the count exists to be
    // checked.
    ULONG Release() override { return --m_refs; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    // Answers a plain read of the default member and refuses everything else. The call is counted
    // before the checks, so refused calls show in m_calls as well.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        ++m_calls;
        // The flag is tested as a bit because callers may combine a property read with a method
        // call.
        if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || params->cArgs != 0)
            return DISP_E_MEMBERNOTFOUND;
        // The caller receives its own copy and must clear it; m_value stays intact for further
        // reads.
        return VariantCopy(result, &m_value);
    }
    // Starts at one for the creator, so a balanced test ends at one again.
    ULONG m_refs = 1;
    int m_calls = 0;
    COleVariant m_value;
};

// Converting an object takes two steps: read its default member, here the text 42, then convert
// that value to the requested type. The reference counts show that nothing is leaked or released
// twice on the way.
TEST(VariantChangeType, ObjectsConvertThroughTheirDefaultMember)
{
    ValueObject object(COleVariant(u"42"));
    COleVariant source;
    source.vt = VT_DISPATCH;
    source.pdispVal = &object;
    // The variant will release the pointer when cleared, so it needs a reference of its own; the
    // count is now 2.
    object.AddRef();

    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_I4), S_OK);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, 42);
    EXPECT_EQ(object.m_calls, 1);
    // This flag forbids reading the default member, so the conversion fails without a call and
    // m_calls stays at 1.
    EXPECT_EQ(VariantChangeType(&out, &source, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(object.m_calls, 1);

    VARIANT asUnknown;
    VariantInit(&asUnknown);
    ASSERT_EQ(VariantChangeType(&asUnknown, &source, 0, VT_UNKNOWN), S_OK);
    // One reference for the creator, one for source and one for asUnknown. A higher number would
    // mean the earlier integer conversion kept one.
    EXPECT_EQ(object.m_refs, 3u);
    VariantClear(&asUnknown);
    source.Clear();
    EXPECT_EQ(object.m_refs, 1u);

    COleVariant nothing;
    nothing.vt = VT_DISPATCH;
    // A null object pointer has no default member to read and must give a type mismatch.
    nothing.pdispVal = nullptr;
    EXPECT_EQ(VariantChangeType(&out, &nothing, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeType, ReferencesAreFollowedAndInPlaceConversionWorks)
{
    LONG target = 7;
    VARIANT byRef;
    VariantInit(&byRef);
    // With VT_BYREF the variant holds the address of a LONG owned by the test, so the conversion
    // has to read through it to find 7.
    byRef.vt = VT_I4 | VT_BYREF;
    byRef.plVal = &target;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &byRef, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrToQString(out.bstrVal), QStringLiteral("7"));

    COleVariant inner(u"3.5");
    VARIANT refToVariant;
    VariantInit(&refToVariant);
    refToVariant.vt = VT_VARIANT | VT_BYREF;
    refToVariant.pvarVal = &inner;
    // Here out still holds the string from the previous step, which the conversion has to replace
    // with the number. The source is a reference to another variant, which must be followed before
    // the text is parsed.
    ASSERT_EQ(VariantChangeTypeEx(&out, &refToVariant, LCID_ENGLISH_US, 0, VT_R8), S_OK);
    EXPECT_EQ(out.vt, VT_R8);
    EXPECT_EQ(out.dblVal, 3.5);
    // The referenced variant is only read; it stays text after its value was converted.
    EXPECT_EQ(inner.vt, VT_BSTR);

    // Source and target the same variable: the old string is released, the value kept.
    COleVariant same(u"12");
    ASSERT_EQ(VariantChangeType(&same, &same, 0, VT_I2), S_OK);
    EXPECT_EQ(same.vt, VT_I2);
    EXPECT_EQ(same.iVal, 12);
    COleVariant bad(u"x");
    // A failed conversion in place must keep the original, so the old string may not be released
    // before the new value is known.
    EXPECT_EQ(VariantChangeType(&bad, &bad, 0, VT_I2), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad.vt, VT_BSTR);
}

// The member function reports failure by exception instead of a result code, and the exception
// carries that code in m_sc.
TEST(COleVariant, ChangeTypeThrowsTheConversionError)
{
    COleVariant v(u"abc");
    try {
        v.ChangeType(VT_I4);
        FAIL() << "no exception";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
    }
    COleVariant n(2.6);
    // Without a separate source, the variant converts its own value: 2.6 rounds to 3.
    n.ChangeType(VT_I4);
    EXPECT_EQ(n.lVal, 3);
    EXPECT_TRUE(COleVariant(LONG(5)) == COleVariant(LONG(5)));
    // Equality includes the type: 5 as a LONG and 5 as a short are different variants. Strings,
    // next, compare by content, since the two hold separate literals' text.
    EXPECT_FALSE(COleVariant(LONG(5)) == COleVariant(short(5)));
    EXPECT_TRUE(COleVariant(u"a") == COleVariant(u"a"));
    // v still holds abc, because the failed change above left it alone. The move hands the string
    // over and empties v, so it has a single owner.
    COleVariant moved(std::move(v));
    EXPECT_EQ(moved.vt, VT_BSTR);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // A billion days from now is far beyond the calendar; such a date turns into a null variant,
    // not a VT_DATE with a meaningless number.
    EXPECT_EQ(COleVariant(COleDateTime(COleDateTime::GetCurrentTime().m_dt + 1e9)).vt, VT_NULL);
}

} // namespace
