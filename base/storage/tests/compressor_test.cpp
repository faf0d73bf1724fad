// The packer's byte streams, its round trips and its failures.

#include "base/storage/compressor.h"

#include "base/storage/bytearrayvs6.h"
#include "platform/core/archive.h"

#include <QBuffer>

#include "platform/core/ansi.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

QByteArray pack(const QString& text)
{
    CCompressor c;
    QByteArray out;
    EXPECT_TRUE(c.Compress(text, out));
    return out;
}

// Text of windows-1251 characters that barely compresses.
QString randomText(int size, unsigned seed, int alphabet)
{
    std::mt19937 rng(seed);
    QByteArray ansi(size, '\0');
    for (char& c : ansi)
        c = char(32 + rng() % unsigned(alphabet));
    return AnsiToQString(ansi);
}

} // namespace

TEST(Compressor, ReproducesTheFormatsByteStreams)
{
    struct Case {
        QString text;
        QByteArray packed;
    } cases[] = {
        {QString(), QByteArray()},
        {QStringLiteral("a"), bytes({0xB0, 0x80})},
        {QStringLiteral("abc"), bytes({0xB0, 0xD8, 0xAC, 0x60})},
        {QStringLiteral("abcabcabc"), bytes({0xB0, 0xD8, 0xAC, 0x60, 0x0A, 0x00})},
        {QString(44, u'a'), bytes({0xB0, 0x80, 0x3E, 0x09, 0x78, 0x46, 0xE0})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack(c.text).toHex(' '), c.packed.toHex(' ')) << c.text.toStdString();
        CCompressor fresh;
        QString back = QStringLiteral("junk");
        EXPECT_TRUE(fresh.Expand(c.packed, back, int(c.text.size())));
        EXPECT_EQ(back, c.text);
    }
}

TEST(Compressor, RoundTripsTextsOfAllSizes)
{
    CCompressor packer, unpacker; // both reused: the window carries over between calls
    const QString script = QStringLiteral("Sub Форма_Открытие()\r\n  Dim Сумма\r\n  Сумма = Проводки.Итог(\"Дебет\")\r\n"
                                          "  MsgBox \"Итого: \" & FormatNumber(Сумма, 2)\r\nEnd Sub\r\n");
    int sizes[] = {1, 2, 16, 17, 18, 510, 511, 512, 513, 3991, 3992, 5000, 70000};
    for (int size : sizes) {
        for (int alphabet : {2, 30, 224}) {
            QString text = alphabet == 30 ? script.repeated(size / script.size() + 1).left(size)
                                          : randomText(size, unsigned(size), alphabet);
            QByteArray packed;
            ASSERT_TRUE(packer.Compress(text, packed)) << size;
            QString back;
            ASSERT_TRUE(unpacker.Expand(packed, back, size)) << size << " " << alphabet;
            ASSERT_EQ(back, text) << size << " " << alphabet;
            // A length off by one either way is refused and leaves an empty text.
            EXPECT_FALSE(unpacker.Expand(packed, back, size + 1));
            EXPECT_TRUE(back.isEmpty());
            if (size > 1) {
                EXPECT_FALSE(unpacker.Expand(packed, back, size - 1));
            }
        }
    }
}

TEST(Compressor, IncompressibleTextsPackInsteadOfFailing)
{
    // Literals only: nine bits a byte and the end bit. Texts of 3,992 bytes and
    // more used to hit a fixed output limit and be refused.
    // Blocks s = 1, 2, ... of the symbols a * s mod 223: no two neighbouring
    // bytes ever repeat, so nothing matches.
    QByteArray ansi;
    for (int s = 1; ansi.size() < 8000; ++s)
        for (int a = 0; a < 223; ++a) {
            const int k = a * s % 223;
            ansi.append(char(32 + k + (32 + k >= 0x98 ? 1 : 0))); // 0x98 has no character
        }
    const QString text = AnsiToQString(ansi);
    ASSERT_EQ(text.size(), ansi.size());
    for (int n : {3991, 3992, 8000}) {
        QByteArray packed;
        CCompressor c;
        ASSERT_TRUE(c.Compress(text.left(n), packed));
        QString back;
        ASSERT_TRUE(c.Expand(packed, back, n));
        EXPECT_EQ(back, text.left(n));
        EXPECT_EQ(packed.size(), (9 * n + 1 + 7) / 8);
    }
}

TEST(Compressor, StreamEdgesAndForeignInput)
{
    // Seven literals and the end flag fill eight bytes exactly: no padding bit.
    const QByteArray exact = pack(QStringLiteral("qwertyu"));
    EXPECT_EQ(exact.size(), 8);
    CCompressor c;
    QString back;
    EXPECT_TRUE(c.Expand(exact, back, 7));
    EXPECT_EQ(back, QStringLiteral("qwertyu"));

    // A length of 0 succeeds without looking at the bytes.
    EXPECT_TRUE(c.Expand(bytes({0x12, 0x34}), back, 0));
    EXPECT_TRUE(back.isEmpty());
    // Absurd lengths from a damaged file are refused before anything is allocated.
    EXPECT_FALSE(c.Expand(bytes({0xB0, 0x80}), back, 2000000000));
    EXPECT_FALSE(c.Expand(bytes({0xB0, 0x80}), back, -5));
    EXPECT_FALSE(c.Expand(QByteArray(), back, 3));

    // Characters outside the code page come back as its default character.
    const QString foreign = QStringLiteral("a\u4E2Db\U0001F600c");
    QByteArray packed;
    ASSERT_TRUE(c.Compress(foreign, packed));
    ASSERT_TRUE(c.Expand(packed, back, int(foreign.size())));
    EXPECT_EQ(back, QStringLiteral("a?b??c"));

    // The buffer form: terminated, and empty on failure.
    char16_t buffer[8] = {u'x', u'x'};
    EXPECT_TRUE(c.Expand(pack(QStringLiteral("abc")), buffer, 3));
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("abc"));
    EXPECT_FALSE(c.Expand(pack(QStringLiteral("abc")), buffer, 4));
    EXPECT_EQ(buffer[0], 0);
}

TEST(Compressor, APackerWithHistoryStillPacksCorrectly)
{
    CCompressor used, fresh;
    QByteArray ignored;
    ASSERT_TRUE(used.Compress(randomText(3000, 7, 4), ignored));
    const QString text = randomText(600, 8, 4);
    QByteArray a, b;
    ASSERT_TRUE(used.Compress(text, a));
    ASSERT_TRUE(fresh.Compress(text, b));
    QString fromA, fromB;
    CCompressor reader;
    ASSERT_TRUE(reader.Expand(a, fromA, 600));
    ASSERT_TRUE(reader.Expand(b, fromB, 600));
    EXPECT_EQ(fromA, text);
    EXPECT_EQ(fromB, text);
}

TEST(Compressor, PackedBytesTravelThroughAnArchive)
{
    QByteArray packed;
    CCompressor().Compress(QStringLiteral("Sub Main()\r\nEnd Sub\r\n").repeated(4000), packed);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        CByteArrayVS6(packed).Serialize2(ar);
    }
    const quint16 count = quint16(uint8_t(buffer.data()[0]) | uint8_t(buffer.data()[1]) << 8);
    EXPECT_EQ(count, quint16(packed.size())); // a short count, then the bytes
    EXPECT_EQ(buffer.data().mid(2), packed);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    CByteArrayVS6 back;
    back.Serialize2(ar);
    EXPECT_EQ(back, packed);
}
