// The archive format byte for byte, round trips, and refusal of damaged input.

#include "platform/core/archive.h"

#include "platform/core/olevariant.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Its record is just the four bytes of m_value, which keeps the expected byte strings below easy
// to count.
class CZemTestItem : public CObject {
    DECLARE_SERIAL(CZemTestItem)
public:
    LONG m_value = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_value;
        else
            ar >> m_value;
    }
};
// Schema 6 shows up as 0600 after each new-class tag; the damaged "other schema" case sends 7
// instead.
IMPLEMENT_SERIAL(CZemTestItem, CObject, 6)

// Holds a child object, to exercise nesting.
class CZemTestBox : public CObject {
    DECLARE_SERIAL(CZemTestBox)
public:
    // The box deletes its child, so a child must come from new and have no other owner.
    ~CZemTestBox() override { delete m_child; }
    CObject* m_child = nullptr;
    UINT m_schema = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_child;
        } else {
            // Kept so that a test can check that the schema from the file is available inside
            // Serialize.
            m_schema = ar.GetObjectSchema();
            m_child = ar.ReadNewObject(nullptr); // the box owns its child
        }
    }
};
// Only the 2 reaches the file, as 0200; the flag is not part of the stored number.
IMPLEMENT_SERIAL(CZemTestBox, CObject, VERSIONABLE_SCHEMA | 2)

QByteArray store(const std::function<void(CArchive&)>& write)
{
    QByteArray bytes;
    // The buffer writes straight into bytes and the archive into the buffer. The order of
    // declaration makes them go away in reverse, so neither outlives what it points to.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    write(ar);
    return bytes;
}

void load(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    // QBuffer needs an array it may modify, so the constant input is copied. Exceptions from the
    // archive pass through to the test.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    read(ar);
}

QByteArray hex(const char* text)
{
    // The digits give the bytes in file order, so numbers appear with their low byte first: 300 is
    // written 2c01.
    return QByteArray::fromHex(text);
}

TEST(Archive, StringsInTheWideAndAnsiForms)
{
    // The wide form is the marker ff fe ff, a length of 6 and six UTF-16 units, low byte first: 14
    // 04 is U+0414.
    EXPECT_EQ(store([](CArchive& ar) { ar << QStringLiteral("Диалог"); }).toHex(' '),
              QByteArray("ff fe ff 06 14 04 38 04 30 04 3b 04 3e 04 33 04"));
    EXPECT_EQ(store([](CArchive& ar) { ar << QString(); }), hex("fffeff00"));
    const QString s300(300, u'x');
    // Lengths that do not fit the single byte put ff there and continue with 16 bits: 2c01 is
    // 0x012C, or 300.
    EXPECT_EQ(store([&](CArchive& ar) { ar << s300; }).left(6), hex("fffeffff2c01"));
    const QString s70000(70000, u'y');
    const QByteArray long70000 = store([&](CArchive& ar) { ar << s70000; });
    // Past 16 bits, ffff follows the ff and then a 32-bit length: 70110100 is 70000. That makes 3
    // + 1 + 2 + 4 = 10 bytes before the text, and each character takes two more.
    EXPECT_EQ(long70000.left(10), hex("fffeffffffff70110100"));
    EXPECT_EQ(long70000.size(), 10 + 140000);

    for (const QString& s : {QString(), QStringLiteral("Диалог"), s300, s70000}) {
        QString back;
        load(store([&](CArchive& ar) { ar << s; }), [&](CArchive& ar) { ar >> back; });
        EXPECT_EQ(back, s);
    }
    QString ansi;
    // The narrow form has no marker, only a length byte and one byte per character; c4 e0 is "Да"
    // in Windows-1251. Both strings are in one stream, so the second is found only if the first
    // read took exactly its four bytes.
    load(hex("03616263"
             "02c4e0"),
         [&](CArchive& ar) {
             ar >> ansi;
             EXPECT_EQ(ansi, QStringLiteral("abc"));
             ar >> ansi;
             EXPECT_EQ(ansi, QStringLiteral("Да"));
         });
    EXPECT_EQ(store([](CArchive& ar) { ar.WriteAnsiString(QStringLiteral("Да")); }), hex("02c4e0"));
}

TEST(Archive, NumbersCountsAndByteArrays)
{
    const QByteArray bytes = store([](CArchive& ar) {
        ar << BYTE(1) << WORD(0x0203) << DWORD(0x04050607) << LONG(-2) << 1.5;
        ar.WriteCount(5);
        // A count takes 16 bits, with ffff as the sign that 32 bits follow. The value 0xFFFF
        // itself therefore needs the long form, ff ff and then ff ff 00 00, while 5 is just 05 00.
        ar.WriteCount(0xFFFF);
        ar.WriteByteArray(QByteArray("\x01\x02", 2));
    });
    EXPECT_EQ(bytes.toHex(' '), QByteArray("01 03 02 07 06 05 04 fe ff ff ff 00 00 00 00 00 00 f8 3f "
                                           "05 00 ff ff ff ff 00 00 02 00 01 02"));
    // The stream carries no types for plain numbers, so the reads must follow the order and the
    // widths of the writes.
    load(bytes, [](CArchive& ar) {
        BYTE b;
        WORD w;
        DWORD d;
        LONG l;
        double x;
        ar >> b >> w >> d >> l >> x;
        EXPECT_EQ(b, 1);
        EXPECT_EQ(w, 0x0203);
        EXPECT_EQ(d, 0x04050607u);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(x, 1.5);
        EXPECT_EQ(ar.ReadCount(0), 5u);
        EXPECT_EQ(ar.ReadCount(0), 0xFFFFu);
        EXPECT_EQ(ar.ReadByteArray(), QByteArray("\x01\x02", 2));
    });
}

TEST(Archive, ValuesDatesAndMoney)
{
    COleVariant money;
    money.vt = VT_CY;
    // Currency counts ten-thousandths, so 15000 is 1.5. The record is the type 0600 and the
    // eight-byte number, low byte first.
    money.cyVal.int64 = 15000;
    EXPECT_EQ(store([&](CArchive& ar) { ar << money; }), hex("0600983a000000000000"));
    // A string in a variant has no marker: after the type 0800 comes a 32-bit length in bytes, so
    // two characters give 4.
    EXPECT_EQ(store([](CArchive& ar) { ar << COleVariant(u"ab"); }), hex("08000400000061006200"));
    EXPECT_EQ(store([](CArchive& ar) { ar << COleVariant(true); }), hex("0b00ffff"));
    EXPECT_EQ(store([](CArchive& ar) { ar << COleVariant(QString()); }), hex("080000000000"));
    // The first four bytes are the status, zero for a set date, followed by the day number as a
    // double.
    EXPECT_EQ(store([](CArchive& ar) { ar << COleDateTime(45296.5); }), hex("00000000"
                                                                            "00000000101ee640"));
    // One unit and 5000 ten-thousandths make 15000 again, but here the high half of the number
    // comes before the low half, unlike in the variant above. Swapping the halves would break
    // existing records.
    EXPECT_EQ(store([](CArchive& ar) { ar << COleCurrency(1, 5000); }), hex("00000000"
                                                                            "00000000"
                                                                            "983a0000"));

    const COleVariant values[] = {COleVariant(),
                                  COleVariant::Null(),
                                  COleVariant(short(-3)),
                                  COleVariant(LONG(70000)),
                                  COleVariant(1.25f),
                                  COleVariant(-2.5),
                                  money,
                                  COleVariant(BYTE(200)),
                                  COleVariant(u"текст"),
                                  COleVariant(false),
                                  COleVariant::Missing()};
    for (const COleVariant& v : values) {
        COleVariant back;
        // Each value gets an archive and a target of its own, so nothing left over from the
        // previous one can make the comparison pass.
        load(store([&](CArchive& ar) { ar << v; }), [&](CArchive& ar) { ar >> back; });
        EXPECT_TRUE(back == v) << v.vt;
    }
    COleDateTime date(-1.25), dateBack;
    // This amount needs more than 32 bits and is negative, so both halves and the sign have to
    // survive the trip.
    COleCurrency cur = COleCurrency::FromInt64(-123456789012LL), curBack;
    COleDateTime nul;
    nul.SetStatus(COleDateTime::null);
    COleDateTime nulBack;
    load(store([&](CArchive& ar) { ar << date << cur << nul; }),
         [&](CArchive& ar) { ar >> dateBack >> curBack >> nulBack; });
    EXPECT_EQ(dateBack, date);
    EXPECT_EQ(curBack, cur);
    // A null date is recognised by its status, so the status is compared and not the day number.
    EXPECT_EQ(nulBack.GetStatus(), COleDateTime::null);

    COleVariant object;
    object.vt = VT_DISPATCH;
    // The pointer is null, so the exception shows that the type alone is refused.
    object.pdispVal = nullptr;
    EXPECT_THROW(store([&](CArchive& ar) { ar << object; }), CArchiveException);
}

TEST(Archive, ObjectTagsForNewClassesKnownClassesAndBackReferences)
{
    CZemTestItem first, second;
    first.m_value = 1;
    second.m_value = 2;
    const QByteArray bytes =
        store([&](CArchive& ar) { ar << &first << &second << &first << static_cast<CObject*>(nullptr); });
    // Classes and objects share one numbering from 1: the class is 1, first is 2 and second is 3.
    // So ffff introduces the class with its schema and name, 0180 (0x8001) is a new object of
    // class 1, 0200 points back to first, and 0000 is the null pointer.
    EXPECT_EQ(bytes, hex("ffff"
                         "0600"
                         "0c00")
                         + QByteArray("CZemTestItem")
                         + hex("01000000"
                               "0180"
                               "02000000"
                               "0200"
                               "0000"));

    load(bytes, [](CArchive& ar) {
        CZemTestItem *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
        ar >> a >> b >> c >> d;
        // Only two objects were created. The third pointer is the first one again, and owning it
        // as well would delete it twice.
        std::unique_ptr<CZemTestItem> ownA(a), ownB(b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->m_value, 1);
        EXPECT_EQ(b->m_value, 2);
        EXPECT_EQ(c, a);
        EXPECT_EQ(d, nullptr);
    });
}

TEST(Archive, LongTagsPastTheShortIndexRange)
{
    std::vector<std::unique_ptr<CZemTestItem>> items;
    // A short tag has 15 bits for the index, so more than 32767 entries are needed to reach the
    // long form. Item k gets index k + 2, as the class takes index 1.
    for (int k = 0; k < 33000; ++k) {
        items.push_back(std::make_unique<CZemTestItem>());
        items.back()->m_value = k;
    }
    CZemTestBox box1, box2;
    const QByteArray bytes = store([&](CArchive& ar) {
        for (auto& item : items)
            ar << item.get();
        ar << items.back().get(); // object index 33001
        ar << &box1 << &box2; // a new class at index 33002, then a reference to it
    });
    // items: class 1, objects 2..33001; box class 33002, box1 33003, box2 33004.
    const QByteArray tail = bytes.right(6 + 17 + 2 + 6 + 2);
    // ff7f announces a 32-bit tag, and e9800000 is 0x80E9, or 33001.
    EXPECT_EQ(tail.left(6), hex("ff7f"
                                "e9800000"));
    // A new class is still introduced by the short ffff, even when its index no longer fits a
    // short tag. The name length 0b00 is 11.
    EXPECT_EQ(tail.mid(6, 6), hex("ffff"
                                  "0200"
                                  "0b00"));
    EXPECT_EQ(tail.mid(12 + 11, 2), hex("0000")); // box1's null child
    // In the long form the class mark moves to the top bit of the 32 bits: ea800080 is 0x800080EA,
    // which is class 33002. The last two bytes are the null child of box2.
    EXPECT_EQ(tail.right(8), hex("ff7f"
                                 "ea800080"
                                 "0000"));

    load(bytes, [&](CArchive& ar) {
        std::vector<std::unique_ptr<CObject>> read;
        for (int k = 0; k < 33000; ++k) {
            CObject* ob = ar.ReadObject(RUNTIME_CLASS(CZemTestItem));
            read.emplace_back(ob);
        }
        EXPECT_EQ(static_cast<CZemTestItem*>(read[32999].get())->m_value, 32999);
        // This is a back reference to an object already in the vector, so it is compared and not
        // added to the owners.
        EXPECT_EQ(ar.ReadObject(nullptr), read.back().get());
        std::unique_ptr<CObject> b1(ar.ReadObject(RUNTIME_CLASS(CZemTestBox)));
        std::unique_ptr<CObject> b2(ar.ReadObject(RUNTIME_CLASS(CZemTestBox)));
        ASSERT_TRUE(b2 && b2->IsKindOf(RUNTIME_CLASS(CZemTestBox)));
        EXPECT_EQ(static_cast<CZemTestBox*>(b1.get())->m_schema, 2u);
        // Zero left over shows that the reader took each tag at the width in which it was written.
        EXPECT_EQ(ar.BytesRemaining(), 0);
    });
}

TEST(Archive, RefusesDamagedInputWithAClearCause)
{
    // An intact new-class tag up to the end of the name. Cases that add object data to it fail
    // because of that data and not because of the class.
    const QByteArray itemClass = hex("ffff0600") + hex("0c00") + QByteArray("CZemTestItem");
    struct Case {
        const char* name;
        QByteArray bytes;
        int cause;
        int what; // 0 object, 1 string, 2 byte array, 3 variant
    };
    // Each entry is damaged in one way and names the cause expected for it. The name with a zero
    // inside has length 14 and begins with a registered class name, so it is refused only if the
    // whole length is compared. In the case of a class referenced as an object, the first object
    // loads and takes index 2, and the tag 0100 then points at the class.
    const Case cases[] = {
        {"truncated string",
         hex("fffeff06"
             "14043804"),
         CArchiveException::endOfFile, 1},
        {"string longer than the input", hex("fffeffffffffffffffff0f") + QByteArray(16, 'a'),
         CArchiveException::endOfFile, 1},
        {"absurd byte count",
         hex("ffff"
             "ffffff7f"
             "0102"),
         CArchiveException::badIndex, 2},
        {"unknown class",
         hex("ffff0600"
             "0700")
             + QByteArray("CNobody"),
         CArchiveException::badClass, 0},
        {"empty class name",
         hex("ffff0600"
             "0000"),
         CArchiveException::badClass, 0},
        {"class name with a zero inside",
         hex("ffff0600"
             "0e00")
             + QByteArray("CZemTestItem\0x", 14) + hex("01000000"),
         CArchiveException::badClass, 0},
        {"class name too long",
         hex("ffff0600"
             "ff00")
             + QByteArray(255, 'C'),
         CArchiveException::badClass, 0},
        {"other schema", hex("ffff0700") + hex("0c00") + QByteArray("CZemTestItem") + hex("01000000"),
         CArchiveException::badSchema, 0},
        {"reference before any object", hex("0500"), CArchiveException::badIndex, 0},
        {"class reference out of range", hex("0980"), CArchiveException::badIndex, 0},
        {"long reference out of range",
         hex("ff7f"
             "ffffff7f"),
         CArchiveException::badIndex, 0},
        {"record cut short", itemClass + hex("0100"), CArchiveException::endOfFile, 0},
        {"class where an object is referenced",
         itemClass
             + hex("01000000"
                   "0100"),
         CArchiveException::badIndex, 0},
        {"value of an unknown type",
         hex("4000"
             "00000000"),
         CArchiveException::genericException, 3},
        {"value string cut short",
         hex("0800"
             "10000000"
             "6100"),
         CArchiveException::endOfFile, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            load(c.bytes, [&](CArchive& ar) {
                // Objects read before the failure are owned here, so they are freed when the
                // exception leaves the lambda.
                std::vector<std::unique_ptr<CObject>> keep;
                QString s;
                COleVariant v;
                switch (c.what) {
                case 0:
                    // More than one read is needed because some cases begin with a valid object
                    // and fail only at the tag after it.
                    for (int k = 0; k < 4; ++k)
                        keep.emplace_back(ar.ReadObject(nullptr));
                    break;
                case 1: ar >> s; break;
                case 2: ar.ReadByteArray(); break;
                default: ar >> v; break;
                }
            });
            // Reached only if the damaged input was accepted; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
            EXPECT_FALSE(e.ErrorMessage().isEmpty());
        }
    }
    // An object that does not derive from the class asked for is refused.
    const QByteArray item = itemClass + hex("07000000");
    // The record itself is complete and valid; only the requested class differs.
    EXPECT_THROW(load(item, [](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(CZemTestBox)); }), CArchiveException);
    // An owner reading with ReadNewObject refuses a second reference to the same object.
    CZemTestItem shared;
    // The second write is stored as a back reference, which ReadObject would answer with the same
    // pointer. Two owners of that pointer would both delete it.
    const QByteArray twice = store([&](CArchive& ar) { ar << &shared << &shared; });
    try {
        load(twice, [](CArchive& ar) {
            std::unique_ptr<CObject> first(ar.ReadNewObject(nullptr));
            ar.ReadNewObject(nullptr);
        });
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    // Boxes nested far too deep stop before the stack runs out.
    QByteArray deep = hex("ffff0200") + hex("0b00") + QByteArray("CZemTestBox");
    // Each 0180 makes the child another box of class 1, so every further level costs only two
    // bytes. The data does end after these levels, but that would give endOfFile; the badIndex
    // expected below shows that a depth limit stopped the reading first.
    for (int k = 0; k < 1000; ++k)
        deep += hex("0180");
    try {
        load(deep, [](CArchive& ar) { delete ar.ReadObject(nullptr); });
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
}

TEST(Archive, DamagedCopiesOfARecordAreReadOrRefusedNeverMisread)
{
    CZemTestBox box;
    // Allocated with new because the box on the stack deletes it at the end of the test.
    auto* item = new CZemTestItem;
    item->m_value = 77;
    box.m_child = item;
    const QByteArray good = store([&](CArchive& ar) {
        ar << &box << QStringLiteral("текст") << COleVariant(u"значение");
        ar.WriteByteArray(QByteArray(40, 'z'));
        ar << &box;
    });
    // The fixed seed makes each run produce the same damaged copies, so a failure can be repeated.
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, so the upper 31 are used.
        // They also fit a positive int.
        return static_cast<unsigned>(seed >> 33);
    };
    int refused = 0;
    for (int k = 0; k < 3000; ++k) {
        QByteArray bad = good;
        // One to three bytes are replaced at random. A new byte may equal the old one, so a copy
        // can come out unchanged and be read without an error.
        for (int flips = 1 + int(next() % 3); flips > 0; --flips)
            bad[qsizetype(next() % unsigned(bad.size()))] = char(next());
        // Every fifth copy is also cut to a random shorter length, which may be zero.
        if (k % 5 == 0)
            bad.truncate(qsizetype(next() % unsigned(bad.size())));
        try {
            load(bad, [](CArchive& ar) {
                std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
                QString s;
                COleVariant v;
                ar >> s >> v;
                ar.ReadByteArray();
                // A reference back to the box itself, or a new object that is ours.
                CObject* again = ar.ReadObject(nullptr);
                auto* box = dynamic_cast<CZemTestBox*>(first.get());
                // The last object may be the box, its child, null or a separate object. Only the
                // last kind has no owner yet; deleting either of the first two here would free it
                // twice.
                if (again != first.get() && !(box && again == box->m_child))
                    delete again;
            });
        } catch (const CArchiveException&) {
            // Only the archive's own exception counts as a refusal; any other one leaves the loop
            // and fails the test.
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

// A pipe-like device: its size is unknown, so claimed lengths cannot be checked ahead.
class PipeDevice : public QIODevice {
public:
    // The device opens itself, so it can be handed to an archive at once.
    explicit PipeDevice(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        // Hands out at most what is left, and 0 once the data is used up.
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

TEST(Archive, ClaimedLengthsOnASequentialDeviceEndAtTheRealData)
{
    // The header claims 0x7FFFFFFF characters, but only 64 bytes follow. With no size to compare
    // against, the reader has to find the end by reading, and must report it as endOfFile.
    PipeDevice pipe(hex("fffeffffffffffffff7f") + QByteArray(64, 'a'));
    CArchive ar(&pipe, CArchive::load);
    QString s;
    try {
        ar >> s;
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST(Archive, DirectionIsEnforcedAndPositionCanStepBack)
{
    QByteArray bytes = hex("2603991902000001");
    load(bytes, [](CArchive& ar) {
        DWORD a, b;
        ar >> a >> b;
        EXPECT_EQ(a, 0x19990326u);
        EXPECT_EQ(b, 0x01000002u);
        // Eight bytes back over both numbers is the start of the data, so the next read gives the
        // first number again.
        ar.SetPosition(ar.GetPosition() - 8);
        ar >> a;
        EXPECT_EQ(a, 0x19990326u);
        // The archive was opened for loading, so storing must throw.
        EXPECT_THROW(ar << a, CArchiveException);
    });
}

} // namespace
