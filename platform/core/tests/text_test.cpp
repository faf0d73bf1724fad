// Strings, GUIDs, fixed wide fields and the ANSI code page.

#include "platform/core/ansi.h"
#include "platform/core/bstrappend.h"
#include "platform/core/guid.h"
#include "platform/core/widefield.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(Bstr, KeepsLengthPrefixEmbeddedZerosAndTerminator)
{
    // The array has no terminator of its own, so the length passed at allocation is the sole sign
    // of where the text ends.
    const char16_t raw[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(raw, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    DWORD prefix;
    // The prefix sits in the four bytes before the text pointer and counts bytes, so three UTF-16
    // units give 6.
    std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(BstrToQString(s), QStringView(raw, 3).toString());
    // Reallocation releases the old string and stores the new pointer in s, so one SysFreeString
    // at the end is enough.
    ASSERT_TRUE(SysReAllocString(&s, u"longer text"));
    EXPECT_EQ(SysStringLen(s), 11u);
    SysFreeString(s);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(BstrToQString(nullptr), QString());
    // A null QString still becomes an allocated zero-length string, which lets callers take a null
    // result as an allocation failure; it has to be freed like any other.
    BSTR empty = QStringToBstr(QString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(Bstr, AppendGrowsTheTextKeepingPrefixAndTerminator)
{
    BSTR s = nullptr;
    ASSERT_TRUE(BstrAppend(&s, u"ab", 2)); // a null text is an empty one
    ASSERT_NE(s, nullptr);
    const char16_t raw[] = {u'c', 0, u'd'};
    ASSERT_TRUE(BstrAppend(&s, raw, 3));
    // Appending nothing must succeed and leave the five units as they were.
    ASSERT_TRUE(BstrAppend(&s, u"", 0));
    EXPECT_EQ(SysStringLen(s), 5u);
    DWORD prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(s[5], 0);
    EXPECT_EQ(BstrToQString(s), QStringView(u"abc\0d", 5).toString());
    // Pairs are added after the first five units, so the last pair starts at 5 + 2 * 999 = 2003
    // and the length ends at 2005.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(BstrAppend(&s, u"xy", 2));
    EXPECT_EQ(SysStringLen(s), 2005u);
    EXPECT_EQ(s[2003], u'x');
    EXPECT_EQ(s[2005], 0);
    SysFreeString(s);
}

TEST(Guid, TextFormBothWaysAndByteLayout)
{
    const GUID g{0x56CF5EF5, 0x4501, 0x11D2, {0x95, 0xE1, 0xE6, 0xAD, 0x8B, 0xDF, 0xEC, 0x49}};
    EXPECT_EQ(GuidToString(g), QStringLiteral("{56CF5EF5-4501-11D2-95E1-E6AD8BDFEC49}"));
    OLECHAR buffer[39];
    // The text form is 38 characters, so 39 units is the smallest buffer that also holds the
    // terminator; one unit less gives 0.
    EXPECT_EQ(StringFromGUID2(g, buffer, 39), 39);
    EXPECT_EQ(OleStrToQString(buffer), GuidToString(g));
    EXPECT_EQ(StringFromGUID2(g, buffer, 38), 0);

    GUID back;
    ASSERT_EQ(CLSIDFromString(u"{56cf5ef5-4501-11d2-95e1-e6ad8bdfec49}", &back), S_OK);
    EXPECT_TRUE(IsEqualGUID(back, g));
    EXPECT_EQ(CLSIDFromString(u"56CF5EF5-4501-11D2-95E1-E6AD8BDFEC49", &back), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(u"{56CF5EF5-4501-11D2-95E1-E6AD8BDFEC4G}", &back), CO_E_CLASSSTRING);
    // A failed parse resets the output to the null GUID instead of leaving the value parsed
    // earlier.
    EXPECT_TRUE(IsEqualGUID(back, GUID_NULL));

    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromCLSID(g, &allocated), S_OK);
    EXPECT_EQ(OleStrToQString(allocated), GuidToString(g));
    std::free(allocated);

    const QByteArray bytes = GuidToBytes(g);
    // The first three fields are stored low byte first (56CF5EF5 becomes f5 5e cf 56), while the
    // last eight bytes keep their written order.
    EXPECT_EQ(bytes.toHex(), QByteArray("f55ecf560145d21195e1e6ad8bdfec49"));
    ASSERT_TRUE(GuidFromBytes(bytes, &back));
    EXPECT_EQ(back, g);

    GUID a, b;
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Data3 >> 12, 4); // random GUIDs carry version 4
    // The top two bits of this byte hold the variant, which is binary 10 for random GUIDs.
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
}

TEST(WideField, KeepsAtMostHalfTheBytesLessOneAndAlwaysTerminates)
{
    WStrField<8> field; // three characters and the terminator
    EXPECT_EQ(field.set(QStringLiteral("abcdef")), 3u);
    EXPECT_EQ(field.toQString(), QStringLiteral("abc"));
    EXPECT_EQ(field.data[3], 0);
    field = QStringLiteral("xy");
    EXPECT_EQ(field.toQString(), QStringLiteral("xy"));
    EXPECT_EQ(field.data[2], 0);
    EXPECT_EQ(field.data[3], 0); // the rest is cleared, not left from the longer text

    // 512 bytes are 256 units, so 255 letters fit beside the terminator and the added exclamation
    // mark is dropped.
    WStrField<512> name;
    const QString text255(255, u'я');
    name = text255 + u'!';
    EXPECT_EQ(name.toQString(), text255);
    EXPECT_EQ(name.length(), 255u);

    // With no zero in the array, the reader has to stop at the byte size it is given.
    char16_t unterminated[4] = {u'a', u'b', u'c', u'd'};
    EXPECT_EQ(WideFieldToQString(unterminated, sizeof unterminated), QStringLiteral("abcd"));
}

TEST(Ansi, Windows1251BothWays)
{
    const QString text = QStringLiteral("Привет, мир");
    const QByteArray bytes = QStringToAnsi(text);
    EXPECT_EQ(bytes.left(6).toHex(), QByteArray("cff0e8e2e5f2"));
    EXPECT_EQ(AnsiToQString(bytes), text);
    EXPECT_EQ(QStringToAnsi(QStringLiteral("Ёё№")).toHex(), QByteArray("a8b8b9"));
    EXPECT_TRUE(IsAnsiRepresentable(text));
    EXPECT_FALSE(IsAnsiRepresentable(QStringLiteral("中")));
    EXPECT_EQ(QStringToAnsi(QStringLiteral("a中b")).size(), 3);
    // The emoji is a surrogate pair in UTF-16 yet must give one question mark, not two.
    EXPECT_EQ(QStringToAnsi(QStringLiteral("a中b😀")), QByteArray("a?b?"));
    // A real U+001A in the text must survive as itself, while the character after it is replaced.
    EXPECT_EQ(QStringToAnsi(QString(QChar(0x1A)) + QStringLiteral("中")), QByteArray("\x1A?"));
}

} // namespace
