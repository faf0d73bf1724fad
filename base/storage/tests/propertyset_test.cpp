// Property sets and summary information: the stream bytes, round trips, and
// streams that lie about their counts.

#include "base/storage/summinfo.h"

#include "platform/core/ansi.h"
#include "platform/core/variant.h"
#include "platform/storage/storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads four bytes in the machine's order, which matches the stream on little-endian hardware.
// memcpy is used because the offset need not be aligned; the caller must keep i + 4 within the
// array.
DWORD at32(const QByteArray& b, qsizetype i)
{
    DWORD v;
    std::memcpy(&v, b.constData() + i, 4);
    return v;
}

// Gives each test an empty compound file of its own in a temporary folder. The storage is released
// in TearDown, before the folder member is destroyed and its files deleted.
class SummaryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(StgCreateDocfile(dir.filePath(QStringLiteral("doc.zdg")),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, &stg),
                  S_OK);
    }
    void TearDown() override
    {
        // stg is still null when SetUp could not create the file, and TearDown runs even then.
        if (stg)
            stg->Release();
    }
    QByteArray streamBytes()
    {
        IStream* s = nullptr;
        EXPECT_EQ(stg->OpenStream(CSummInfo::StreamName(), STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK);
        if (!s)
            return {};
        // The stream's length is taken from Stat, so the buffer fits exactly and the size checks
        // in the tests see the true stream size.
        STATSTG st;
        s->Stat(&st, STATFLAG_NONAME);
        QByteArray b(qsizetype(st.cbSize), '\0');
        s->Read(b.data(), ULONG(b.size()), nullptr);
        // The stream was opened for exclusive use; it has to be released before a test writes or
        // opens it again.
        s->Release();
        return b;
    }
    void putStream(const QByteArray& bytes)
    {
        IStream* s = nullptr;
        ASSERT_EQ(stg->CreateStream(CSummInfo::StreamName(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s),
                  S_OK);
        s->Write(bytes.constData(), ULONG(bytes.size()), nullptr);
        s->Release();
    }

    QTemporaryDir dir;
    IStorage* stg = nullptr;
};

} // namespace

TEST_F(SummaryFile, ANewSummaryHasTheStandardLayout)
{
    CSummInfo info;
    ASSERT_EQ(info.WriteToStorage(stg), 1);
    const QByteArray b = streamBytes();
    // 48 bytes of header and section table plus the section's 281.
    ASSERT_EQ(b.size(), 329);
    // The byte-order mark FE FF, then format version 0, as the constructor of CSummInfo sets it.
    EXPECT_EQ(b.left(4).toHex(), QByteArray("feff0000"));
    EXPECT_EQ(at32(b, 24), 1u); // one section
    // The header takes 28 bytes and the single table entry 20 (a 16-byte format ID and a 4-byte
    // offset), so the section starts at 48.
    EXPECT_EQ(at32(b, 44), 48u); // right behind the table
    EXPECT_EQ(b.mid(28, 16), GuidToBytes(FMTID_SummaryInformation));
    EXPECT_EQ(at32(b, 48), 281u); // section size
    ASSERT_EQ(at32(b, 52), 14u); // 13 properties and the dictionary
    // The order of the Set calls in the constructor, with the dictionary (ID 0) behind them. The
    // table starts at 56, after the section's size and count, and has 8 bytes an entry: ID, then
    // offset.
    const DWORD ids[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 13, 12, 18, 0x80000002u, 0};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(at32(b, 56 + 8 * i), ids[i]) << i;
    // Offsets count from the start of the section, so 48 is added wherever one is used as a
    // position in the stream.
    auto offset = [&](int i) { return at32(b, 56 + 8 * i + 4); };
    EXPECT_EQ(offset(1) - offset(0), 8u); // code page: type, 2 bytes, 2 of padding
    // 4 + 4 + 1 bytes, filled up to 12 so that the next value begins on a multiple of four.
    EXPECT_EQ(offset(2) - offset(1), 12u); // empty text: type, count 1, zero, padding
    EXPECT_EQ(281u - offset(13), 13u); // dictionary: no padding
    // One entry: count 1, ID 0, name length 1, and a name that is just its closing zero, 13 bytes
    // in all.
    EXPECT_EQ(b.mid(48 + offset(13)).toHex(), QByteArray("01000000000000000100000000"));
    // Type 2 is VT_I2 and E3 04 is 0x04E3, that is 1251; the last two bytes are padding.
    EXPECT_EQ(b.mid(48 + offset(0), 8).toHex(), QByteArray("02000000e3040000"));

    // Read back and written again: the same bytes, the dictionary again last.
    CSummInfo again;
    ASSERT_EQ(again.ReadFromStorage(stg), 1);
    ASSERT_EQ(again.WriteToStorage(stg), 1);
    EXPECT_EQ(streamBytes(), b);
}

TEST_F(SummaryFile, ValuesSurviveTheStorage)
{
    CSummInfo info;
    EXPECT_EQ(info.GetAuthor(), QString());
    info.SetTitle(QStringLiteral("Карточка счёта"));
    info.SetAppname(QStringLiteral("Земвик 7.4"));
    info.SetLastAuthor(QStringLiteral("日本")); // not in the code page: stored empty
    // A new summary starts at revision "0", so ten steps give the "10" expected below, across the
    // change from one digit to two.
    for (int i = 0; i < 10; ++i)
        info.IncrRevNum();
    info.RecordCreateDate();
    info.StartEditTimeCount();
    info.AddCountToEditTime();
    ASSERT_EQ(info.WriteToStorage(stg), 1);

    CSummInfo read;
    ASSERT_EQ(read.ReadFromStorage(stg), 1);
    const CPropertySetSection* s = read.PropertySet().GetSection(FMTID_SummaryInformation);
    ASSERT_TRUE(s);
    // Get returns a pointer into the section, which belongs to read; read has to stay alive while
    // the pointers are used.
    auto text = [&](DWORD id) { return AnsiToQString(QByteArray(static_cast<const char*>(s->Get(id)))); };
    EXPECT_EQ(QByteArray(static_cast<const char*>(s->Get(PIDSI_REVNUMBER))), QByteArray("10"));
    EXPECT_EQ(QByteArray(static_cast<const char*>(s->Get(PIDSI_LASTAUTHOR))), QByteArray());
    EXPECT_EQ(text(PIDSI_TITLE), QStringLiteral("Карточка счёта"));
    EXPECT_EQ(text(PIDSI_APPNAME), QStringLiteral("Земвик 7.4"));
    DWORD size = 0;
    ULONGLONG created = 0;
    std::memcpy(&created, s->Get(PIDSI_CREATE_DTM, &size), 8);
    EXPECT_EQ(size, 8u);
    // The value is in units of 100 ns since 1601: 13,000,000,000 seconds are about 412 years,
    // which leads to late 2012.
    EXPECT_GT(created, 130000000000000000ULL); // after 2012
}

TEST(PropertySet, RevisionNumbers)
{
    struct Case {
        const char* stored;
        const char* next;
    } cases[] = {{"0", "1"}, {"9", "10"}, {"41 draft", "42"}, {"draft", "1"}, {"4294967295", "0"}};
    for (const Case& c : cases) {
        CSummInfo info;
        // The class has no setter for a given revision text, so the test casts away const and puts
        // the text straight into the section.
        auto* s = const_cast<CPropertySet2&>(info.PropertySet()).GetSection(FMTID_SummaryInformation);
        s->Set(PIDSI_REVNUMBER, c.stored, VT_LPSTR);
        info.IncrRevNum();
        EXPECT_STREQ(static_cast<const char*>(s->Get(PIDSI_REVNUMBER)), c.next) << c.stored;
    }
}

TEST_F(SummaryFile, MissingStreamLeavesTheObjectAlone)
{
    CSummInfo info;
    info.SetTitle(QStringLiteral("kept"));
    // The new storage has no summary stream, so opening fails before any set is built and the
    // title set above must survive.
    EXPECT_EQ(info.ReadFromStorage(stg), 0);
    EXPECT_EQ(info.ReadFromStorage(nullptr), 0);
    EXPECT_EQ(info.WriteToStorage(nullptr), 0);
    const auto* s = info.PropertySet().GetSection(FMTID_SummaryInformation);
    EXPECT_STREQ(static_cast<const char*>(s->Get(PIDSI_TITLE)), "kept");
}

TEST(PropertySet, TypedValuesRoundTrip)
{
    const GUID fmtid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    CPropertySet2 set;
    CPropertySetSection* s = set.AddSection(fmtid);
    // Adding a format ID that is already there returns the existing section instead of a second
    // one.
    EXPECT_EQ(set.AddSection(fmtid), s);
    const double r8 = 2.5;
    const GUID clsid{0xAABBCCDD, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    s->Set(2, &r8, VT_R8);
    s->Set(3, &clsid, VT_CLSID);
    s->Set(4, u"Широкий текст", VT_BSTR);
    s->Set(5, u"wide", VT_LPWSTR);
    const QString longText(1100, u'x');
    s->Set(6, longText.utf16(), VT_BSTR); // past 1,023 characters: stored empty
    QByteArray vec;
    // Builds a vector of two texts by hand: count 2, length 3 with "ab" and its zero, length 1
    // with only a zero. The elements follow each other without padding, 4 + 4 + 3 + 4 + 1 = 16
    // bytes.
    auto put = [&](DWORD v) { vec.append(reinterpret_cast<const char*>(&v), 4); };
    put(2);
    put(3);
    vec.append("ab\0", 3);
    put(1);
    vec.append("\0", 1);
    s->Set(7, vec.constData(), VT_VECTOR | VT_LPSTR);
    EXPECT_TRUE(s->SetName(2, QStringLiteral("Rate")));
    // Names are compared without regard to case, so "RATE" is already taken by property 2.
    EXPECT_FALSE(s->SetName(3, QStringLiteral("RATE")));
    s->SetSectionName(QStringLiteral("Section"));

    QByteArray bytes;
    ASSERT_TRUE(set.Write(bytes));
    CPropertySet2 back;
    ASSERT_TRUE(back.Read(bytes));
    const CPropertySetSection* r = back.GetSection(fmtid);
    ASSERT_TRUE(r);
    EXPECT_EQ(*static_cast<const double*>(r->Get(2)), 2.5);
    EXPECT_EQ(*static_cast<const GUID*>(r->Get(3)), clsid);
    DWORD size = 0;
    const auto* wide = static_cast<const char16_t*>(r->Get(4, &size));
    EXPECT_EQ(QString::fromUtf16(wide), QStringLiteral("Широкий текст"));
    // 13 characters and the closing zero, two bytes each: the size is in bytes and includes the
    // zero.
    EXPECT_EQ(size, 14u * 2);
    EXPECT_EQ(QString::fromUtf16(static_cast<const char16_t*>(r->Get(5))), QStringLiteral("wide"));
    r->Get(6, &size);
    EXPECT_EQ(size, 0u);
    r->Get(7, &size);
    // The size is passed explicitly because the vector holds zero bytes, and a plain C string
    // would end at the first of them.
    EXPECT_EQ(QByteArray(static_cast<const char*>(r->Get(7)), int(size)), vec);
    EXPECT_EQ(r->GetIDFromName(QStringLiteral("rate")), 2u);
    EXPECT_EQ(r->GetSectionName(), QStringLiteral("Section"));
    QByteArray again;
    ASSERT_TRUE(back.Write(again));
    EXPECT_EQ(again, bytes);
}

TEST(PropertySet, UnsupportedTypesAreKeptWithoutValueAndRefusedOnWrite)
{
    CPropertySet2 set;
    CPropertySetSection* s = set.AddSection(FMTID_SummaryInformation);
    const DWORD v = 7;
    EXPECT_TRUE(s->Set(2, &v, VT_I4));
    QByteArray bytes;
    ASSERT_TRUE(set.Write(bytes));
    // With one section at 48, its first table entry is at 56 and that entry's offset at 60, hence
    // 48 + 12.
    const qsizetype typeAt = 48 + at32(bytes, 48 + 12);
    // Changing the low byte is enough, since both type numbers fit in one byte and the other three
    // are zero already.
    bytes[typeAt] = char(VT_DISPATCH);
    CPropertySet2 back;
    ASSERT_TRUE(back.Read(bytes));
    const CPropertySetSection* r = back.GetSection(FMTID_SummaryInformation);
    ASSERT_EQ(r->Properties().size(), 1u);
    EXPECT_EQ(r->Properties()[0]->GetType(), DWORD(VT_DISPATCH));
    // The property stays in the list with its type but without a value, and that is what makes the
    // write below fail.
    EXPECT_FALSE(r->Properties()[0]->HasValue());
    QByteArray out;
    EXPECT_FALSE(back.Write(out));
}

TEST(PropertySet, CountsAndLengthsAreBoundedByTheStream)
{
    CSummInfo info;
    QByteArray good;
    ASSERT_TRUE(const_cast<CPropertySet2&>(info.PropertySet()).Write(good));
    // Each case is a good stream with a single 32-bit field overwritten, so a result can be traced
    // to that one field.
    auto with = [&](qsizetype at, DWORD v) {
        QByteArray b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Entry 1 of the table is the title and entry 13 the dictionary. Both positions point at the
    // start of the item: the value's type, or the dictionary's count.
    const qsizetype firstValue = 48 + at32(good, 56 + 8 * 1 + 4); // the title's value
    const qsizetype dictionary = 48 + at32(good, 56 + 8 * 13 + 4);
    // Only a short header or an impossible section count makes the whole read fail. Damage further
    // in still returns success, and the test asks that reading ends with the expected result
    // whatever the field claims.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool readOk;
    } cases[] = {
        {"short header", good.left(20), false},
        {"section count", with(24, 0xFFFFFFFFu), false},
        {"section offset", with(44, 0x7FFFFFF0u), true},
        {"property count", with(52, 0x40000000u), true},
        {"text length", with(firstValue + 4, 0xFFFFFFF0u), true},
        {"vector count", with(firstValue, VT_VECTOR | VT_I8), true},
        {"dictionary count", with(dictionary, 0x7FFFFFFFu), true},
        {"dictionary name length", with(dictionary + 8, 100000), true},
        {"truncated", good.left(good.size() - 30), true},
    };
    for (const Case& c : cases) {
        CPropertySet2 set;
        EXPECT_EQ(set.Read(c.bytes), c.readOk) << c.what;
    }
}

TEST(PropertySet, TablesPointingAtTheSameBytesDoNotMultiplyTheWork)
{
    // One section of 2,000 properties that all point at one 16 KB blob: read
    // naively it would copy 32 MB out of a 32 KB stream.
    const int count = 2000;
    // The fixed header: byte-order mark, version, system and class ID fill 24 bytes, and the
    // section count takes the last four.
    QByteArray b(28, '\0');
    b[0] = char(0xFE);
    b[1] = char(0xFF);
    auto put = [&](DWORD v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    std::memcpy(b.data() + 24, "\x01\0\0\0", 4);
    b.append(GuidToBytes(FMTID_SummaryInformation));
    put(48);
    // The blob begins behind the size, the count and the table: 8 + 8 * 2,000 = 16,008 from the
    // section's start. With its type, length and 16,384 bytes the section is 32,400 bytes long.
    const DWORD value = 8 + 8 * count;
    put(value + 8 + 16384);
    put(count);
    for (int i = 0; i < count; ++i) {
        // IDs start at 1 because 0 is the dictionary's.
        put(DWORD(i + 1));
        put(value);
    }
    put(VT_BLOB);
    put(16384);
    b.append(QByteArray(16384, 'v'));
    CPropertySet2 set;
    set.Read(b);
    const CPropertySetSection* s = set.GetSection(FMTID_SummaryInformation);
    ASSERT_TRUE(s);
    size_t withValue = 0;
    for (const auto& e : s->Properties())
        withValue += e->HasValue() ? 1 : 0;
    EXPECT_EQ(withValue, 1u);
}
