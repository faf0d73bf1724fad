// The compound-file format on its own: trees written and read back, the
// directory's red-black colouring, and damaged images.

#include "platform/storage/cfbformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

using namespace cfb;

namespace {

NodePtr storage(const QString& name)
{
    auto n = std::make_shared<Node>();
    n->name = name;
    n->isStorage = true;
    return n;
}

NodePtr stream(const QString& name, const QByteArray& data)
{
    auto n = std::make_shared<Node>();
    n->name = name;
    n->data = data;
    return n;
}

// The same size and seed give the same bytes on every platform, because the standard fixes the
// output of mt19937. A failing comparison can therefore be repeated.
QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    std::mt19937 rng(seed);
    for (char& c : b)
        c = char(rng());
    return b;
}

// Compares two trees recursively. An ASSERT leaves only the current call, so after a mismatch in
// one child the caller still goes on to its siblings.
void expectSameTree(const Node& a, const Node& b)
{
    ASSERT_EQ(a.isStorage, b.isStorage) << a.name.toStdString();
    EXPECT_EQ(a.clsid, b.clsid);
    EXPECT_EQ(a.stateBits, b.stateBits);
    ASSERT_EQ(a.data, b.data) << a.name.toStdString();
    ASSERT_EQ(a.children.size(), b.children.size()) << a.name.toStdString();
    // Children are matched by name and not by position, since the directory stores siblings as a
    // search tree and their original order is lost. Equal counts, checked above, rule out extra
    // children in b.
    for (const NodePtr& c : a.children) {
        const NodePtr other = findChild(b, c->name);
        ASSERT_TRUE(other) << c->name.toStdString();
        // findChild ignores case, so the exact spelling needs its own check.
        EXPECT_EQ(c->name, other->name);
        expectSameTree(*c, *other);
    }
}

// Copies the bytes in host order, which matches the little-endian format only on a little-endian
// machine. Nothing checks the range: four bytes must exist at the offset.
uint32_t u32(const QByteArray& img, qsizetype at)
{
    uint32_t v;
    std::memcpy(&v, img.constData() + at, 4);
    return v;
}
void put32(QByteArray& img, qsizetype at, uint32_t v)
{
    std::memcpy(img.data() + at, &v, 4);
}

// Signature, version 4, byte order, 4,096-byte sectors and 64-byte mini sectors.
void putVersionFourHeader(QByteArray& img)
{
    const char sig[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    std::memcpy(img.data(), sig, 8);
    // Pairs of header offset and 16-bit value. Sector sizes are stored as powers of two: 12 gives
    // 4,096 bytes and 6 gives 64.
    const uint16_t fields[][2] = {{24, 0x3E}, {26, 4}, {28, 0xFFFE}, {30, 12}, {32, 6}};
    for (const auto& f : fields)
        std::memcpy(img.data() + f[0], &f[1], 2);
}

// Offset of directory entry i in a version 3 image whose directory is contiguous
// (as our writer makes it).
qsizetype entryAt(const QByteArray& img, uint32_t i)
{
    // Offset 48 of the header holds the first directory sector. Sector 0 starts after the 512-byte
    // header, hence the added one: with the directory at sector 3, entry 2 lies at 4 * 512 + 2 *
    // 128 = 2,304.
    return (qsizetype(u32(img, 48)) + 1) * 512 + i * 128;
}

// Checks the sibling tree under every storage: search-tree order by the
// format's name comparison, a black top, no red node with a red child and the
// same number of black nodes on every path.
int checkSiblings(const QByteArray& img, uint32_t idx, const QString* lo, const QString* hi, bool parentRed, int& count)
{
    // A missing child counts as one black leaf, so paths that end at different places can be
    // compared by the number returned.
    if (idx == 0xFFFFFFFFu)
        return 1;
    ++count;
    const qsizetype e = entryAt(img, idx);
    // Bytes 64 and 65 give the name's length in bytes with its terminator: "Empty" is stored as
    // 12, and 12 / 2 - 1 = 5 units.
    const int units = (uint8_t(img[e + 64]) | uint8_t(img[e + 65]) << 8) / 2 - 1;
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(img.constData() + e), units);
    // lo and hi are the nearest ancestors this name must lie between; null means no bound on that
    // side. Comparing with the parent alone would miss a node that is misplaced further up.
    if (lo) {
        EXPECT_LT(compareNames(*lo, name), 0);
    }
    if (hi) {
        EXPECT_GT(compareNames(*hi, name), 0);
    }
    const bool red = img[e + 67] == 0;
    EXPECT_FALSE(red && parentRed) << "red child of a red node: " << name.toStdString();
    // Passing the address of the local name is sound because the recursion ends before this frame
    // does.
    const int l = checkSiblings(img, u32(img, e + 68), lo, &name, red, count);
    const int r = checkSiblings(img, u32(img, e + 72), &name, hi, red, count);
    EXPECT_EQ(l, r) << "black height differs under " << name.toStdString();
    // Type 1 is a storage, whose children form a separate tree with its own bounds and black
    // height. Its nodes go into inner, so count stays the number of siblings at this level.
    if (img[e + 66] == 1) {
        const uint32_t child = u32(img, e + 76);
        if (child != 0xFFFFFFFFu) {
            EXPECT_EQ(img[entryAt(img, child) + 67], 1) << "red top";
        }
        int inner = 0;
        checkSiblings(img, child, nullptr, nullptr, true, inner);
    }
    // Only a black node adds to the height. A black node with two red leaves gets 1 from each of
    // them and returns 2.
    return l + (red ? 0 : 1);
}

} // namespace

TEST(CompoundFormat, TreesOfAllShapesReadBack)
{
    auto root = storage(QStringLiteral("Root Entry"));
    // Sixteen different bytes, so any reordering between writing and reading would show.
    root->clsid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    root->children.push_back(stream(QStringLiteral("Empty"), {}));
    root->children.push_back(stream(QStringLiteral("Small"), pattern(100, 1)));
    // This size and the next lie on either side of the 4,096-byte cutoff: a stream of 4,095 bytes
    // goes into the mini stream, one of 4,096 into ordinary sectors.
    root->children.push_back(stream(QStringLiteral("BelowCutoff"), pattern(4095, 2)));
    root->children.push_back(stream(QStringLiteral("AtCutoff"), pattern(4096, 3)));
    root->children.push_back(stream(QStringLiteral("Big"), pattern(100000, 4)));
    root->children.push_back(stream(QString(QChar(5)) + QStringLiteral("SummaryInformation"), pattern(329, 5)));
    auto sub = storage(QStringLiteral("Модуль1.zvb"));
    sub->stateBits = 0x55;
    sub->children.push_back(stream(QStringLiteral("Contents"), pattern(70, 6)));
    auto subsub = storage(QStringLiteral("Inner"));
    // The name "Contents" occurs in two storages, as names need to be unique only among siblings.
    subsub->children.push_back(stream(QStringLiteral("Contents"), pattern(5000, 7)));
    sub->children.push_back(subsub);
    root->children.push_back(sub);

    const QByteArray img = serialize(*root);
    EXPECT_EQ(img.size() % 512, 0);
    const ParseResult r = parse(img);
    ASSERT_EQ(r.error, ParseError::None);
    expectSameTree(*root, *r.root);
}

TEST(CompoundFormat, ManyEntriesKeepAValidRedBlackDirectory)
{
    // SUB gets n children and the root n + 1. Counts 1, 3 and 7 can fill a binary tree's levels
    // exactly, while 2 and 8 start a new level.
    for (int n : {1, 2, 3, 7, 8, 300}) {
        auto root = storage(QStringLiteral("Root Entry"));
        // 7919 shares no factor with 1000, so the names stay distinct for every i below 1000, yet
        // arrive out of order: s0, s919, s838.
        for (int i = 0; i < n; ++i)
            root->children.push_back(stream(QStringLiteral("s%1").arg(i * 7919 % 1000), pattern(i % 90, i)));
        auto sub = storage(QStringLiteral("SUB"));
        for (int i = 0; i < n; ++i)
            sub->children.push_back(stream(QStringLiteral("x%1").arg(i), {}));
        root->children.push_back(sub);
        const QByteArray img = serialize(*root);
        int count = 0;
        // Entry 0 is the root, and its child link at offset 76 leads to the top sibling. Passing
        // true for parentRed makes a red top fail.
        checkSiblings(img, u32(img, entryAt(img, 0) + 76), nullptr, nullptr, true, count);
        // The n streams and SUB itself; the children of SUB are not in this count.
        EXPECT_EQ(count, n + 1);
        const ParseResult r = parse(img);
        ASSERT_EQ(r.error, ParseError::None) << n;
        expectSameTree(*root, *r.root);
    }
}

TEST(CompoundFormat, FilesNeedingExtraFatListSectors)
{
    // More than 109 FAT sectors: the list of FAT sectors continues outside the header.
    auto root = storage(QStringLiteral("Root Entry"));
    // A 512-byte FAT sector describes 128 sectors, so this stream's 14,080 sectors need 110 FAT
    // sectors by themselves, one more than the header can list.
    root->children.push_back(stream(QStringLiteral("Huge"), pattern(110 * 128 * 512, 9)));
    const QByteArray img = serialize(*root);
    EXPECT_GT(u32(img, 72), 0u); // DIFAT sectors in use
    const ParseResult r = parse(img);
    ASSERT_EQ(r.error, ParseError::None);
    expectSameTree(*root, *r.root);
}

TEST(CompoundFormat, NamesCompareAsTheFormatDefines)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    } cases[] = {
        {u"b", u"aa", -1}, // shorter first, whatever the letters
        {u"abc", u"ABC", 0}, // case does not matter
        {u"Модуль", u"МОДУЛЬ", 0}, {u"abc", u"abd", -1}, {u"Contents", u"CONTENTT", -1},
    };
    for (const Case& c : cases) {
        const int r = compareNames(QString::fromUtf16(c.a), QString::fromUtf16(c.b));
        // Only the sign of the result is compared, so compareNames may return any magnitude.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << QString::fromUtf16(c.a).toStdString();
    }
    // The 64-byte name field holds 32 UTF-16 units including the terminator, which leaves 31 for
    // the name.
    EXPECT_TRUE(isValidName(QString(31, u'x')));
    for (const QString& bad : {QString(32, u'x'), QString(), QStringLiteral("a\\b"), QStringLiteral("a/b"),
                               QStringLiteral("c:x"), QStringLiteral("x!")})
        EXPECT_FALSE(isValidName(bad)) << bad.toStdString();
}

TEST(CompoundFormat, DamagedImagesAreRefused)
{
    auto root = storage(QStringLiteral("Root Entry"));
    root->children.push_back(stream(QStringLiteral("Big"), pattern(20000, 1)));
    root->children.push_back(stream(QStringLiteral("Small"), pattern(300, 2)));
    const QByteArray good = serialize(*root);
    ASSERT_EQ(parse(good).error, ParseError::None);
    // Offset 76 of the header names the first FAT sector. Its 128 entries cover this whole small
    // image, so the entry for sector s is at fat + 4 * s.
    const qsizetype fat = (qsizetype(u32(good, 76)) + 1) * 512;
    const qsizetype dirEntries = entryAt(good, 0);
    // Find the big stream's entry and its first sector.
    uint32_t bigStart = 0;
    // The directory's order follows the name comparison, so the big stream is found by its size at
    // offset 120; its first sector is at offset 116.
    for (uint32_t i = 1; i < 4; ++i)
        if (u32(good, dirEntries + i * 128 + 120) == 20000)
            bigStart = u32(good, dirEntries + i * 128 + 116);

    // The chain cases assume that the big stream's 40 sectors are contiguous from bigStart. Ending
    // the chain at bigStart + 2, for example, leaves three sectors, 1,536 bytes, for a stream that
    // claims 20,000. In a directory entry, offsets 68 and 72 are the left and right siblings, so
    // writing 1 at offset 68 of entry 1 links it to itself.
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        ParseError expected;
    } cases[] = {
        {"signature", [](QByteArray& b) { b[0] = 'X'; }, ParseError::NotCompound},
        {"short file", [](QByteArray& b) { b.truncate(100); }, ParseError::NotCompound},
        {"version", [](QByteArray& b) { b[26] = 7; }, ParseError::OldFormat},
        {"cycle in a chain", [&](QByteArray& b) { put32(b, fat + 4 * (bigStart + 5), bigStart + 1); },
         ParseError::Corrupt},
        {"chain to itself", [&](QByteArray& b) { put32(b, fat + 4 * bigStart, bigStart); }, ParseError::Corrupt},
        {"sector past the end", [&](QByteArray& b) { put32(b, fat + 4 * (bigStart + 2), 5000000); }, ParseError::Corrupt},
        {"chain ends early", [&](QByteArray& b) { put32(b, fat + 4 * (bigStart + 2), 0xFFFFFFFEu); }, ParseError::Corrupt},
        {"truncated", [](QByteArray& b) { b.truncate(b.size() - 4096); }, ParseError::Truncated},
        {"directory cycle", [&](QByteArray& b) { put32(b, dirEntries + 128 + 68, 1); }, ParseError::Corrupt},
        {"sibling out of range", [&](QByteArray& b) { put32(b, dirEntries + 128 + 72, 999); }, ParseError::Corrupt},
        {"FAT count absurd", [](QByteArray& b) { put32(b, 44, 0x7FFFFFFF); }, ParseError::Corrupt},
        {"stream size absurd", [&](QByteArray& b) { put32(b, dirEntries + 2 * 128 + 120, 0xFFFFFFF0u); },
         ParseError::Truncated},
        {"root not a root", [&](QByteArray& b) { b[dirEntries + 66] = 1; }, ParseError::Corrupt},
        // Found by fuzzing: siblings without a name, or with one name twice.
        {"empty name",
         [&](QByteArray& b) {
             // Both the stored length and the first character are cleared, so the name is empty
             // whichever of the two a reader goes by.
             b[dirEntries + 128 + 64] = 0;
             b[dirEntries + 128] = 0;
         },
         ParseError::Corrupt},
        {"two entries on one chain",
         [&](QByteArray& b) {
             // Eight bytes cover the first sector and the size, so entry 2 claims the same data as
             // entry 1.
             std::memcpy(b.data() + dirEntries + 2 * 128 + 116, b.constData() + dirEntries + 128 + 116, 8);
         },
         ParseError::Corrupt},
        {"same name twice",
         [&](QByteArray& b) { std::memcpy(b.data() + dirEntries + 2 * 128, b.constData() + dirEntries + 128, 66); },
         ParseError::Corrupt},
    };
    for (const Case& c : cases) {
        QByteArray img = good;
        // img shares its bytes with good until the first write, which gives it a copy of its own;
        // each case thus starts from the undamaged image.
        c.damage(img);
        const ParseResult r = parse(img);
        EXPECT_NE(r.error, ParseError::None) << c.what;
        EXPECT_EQ(r.error, c.expected) << c.what;
    }
}

TEST(CompoundFormat, ReadsVersionFourFiles)
{
    // 4,096-byte sectors: 0 FAT, 1 directory, 2-3 a big stream, 4 the mini stream, 5 the mini FAT.
    constexpr int ss = 4096;
    QByteArray img(ss * 7, '\0');
    // In version 4 the header takes up a full 4,096-byte sector, so sector 2 starts at 12,288.
    auto sector = [&](int s) { return qsizetype(s + 1) * ss; };
    auto put16 = [&](qsizetype at, uint16_t v) { std::memcpy(img.data() + at, &v, 2); };
    putVersionFourHeader(img);
    put32(img, 40, 1); // directory sectors (version 4 only)
    put32(img, 44, 1);
    put32(img, 48, 1);
    put32(img, 56, 4096);
    put32(img, 60, 5);
    put32(img, 64, 1);
    put32(img, 68, 0xFFFFFFFEu);
    // The header's list of FAT sectors: the first slot names sector 0, the other 108 are marked
    // free.
    for (int i = 0; i < 109; ++i)
        put32(img, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFFu);
    // One value per sector: 0 is marked as a FAT sector, 2 leads to 3, and 1, 3, 4 and 5 each end
    // a chain.
    const uint32_t fat[] = {0xFFFFFFFDu, 0xFFFFFFFEu, 3, 0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu};
    for (int i = 0; i < ss / 4; ++i)
        put32(img, sector(0) + 4 * i, i < 6 ? fat[i] : 0xFFFFFFFFu);
    auto entry = [&](int i, const QString& name, uint8_t type, uint32_t right, uint32_t child, uint32_t start,
                     uint32_t size) {
        const qsizetype e = sector(1) + 128 * i;
        for (int k = 0; k < name.size(); ++k)
            put16(e + 2 * k, name.at(k).unicode());
        // The length is in bytes and includes the terminator, so "Big" is stored as 8.
        put16(e + 64, uint16_t((name.size() + 1) * 2));
        img[e + 66] = char(type);
        img[e + 67] = 1;
        put32(img, e + 68, 0xFFFFFFFFu);
        put32(img, e + 72, right);
        put32(img, e + 76, child);
        put32(img, e + 116, start);
        put32(img, e + 120, size);
    };
    // The root's own chain is the mini stream: it starts at sector 4 and its 128 bytes make two
    // mini sectors.
    entry(0, QStringLiteral("Root Entry"), 5, 0xFFFFFFFFu, 1, 4, 128);
    // "Big" is shorter and so sorts before "Small", which has to be its right sibling.
    entry(1, QStringLiteral("Big"), 2, 2, 0xFFFFFFFFu, 2, 5000);
    // At 100 bytes the stream is below the cutoff, so its start 0 counts mini sectors, not
    // ordinary ones.
    entry(2, QStringLiteral("Small"), 2, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 100);
    const QByteArray big = pattern(5000, 11), small = pattern(100, 12);
    // One copy fills both sectors of the stream because 2 and 3 are adjacent.
    std::memcpy(img.data() + sector(2), big.constData(), 5000);
    std::memcpy(img.data() + sector(4), small.constData(), 100);
    // The mini FAT chains mini sector 0 to 1 and ends there, enough for 100 bytes.
    put32(img, sector(5), 1);
    put32(img, sector(5) + 4, 0xFFFFFFFEu);
    for (int i = 2; i < ss / 4; ++i)
        put32(img, sector(5) + 4 * i, 0xFFFFFFFFu);

    const ParseResult r = parse(img);
    ASSERT_EQ(r.error, ParseError::None);
    ASSERT_TRUE(findChild(*r.root, QStringLiteral("big")));
    EXPECT_EQ(findChild(*r.root, QStringLiteral("big"))->data, big);
    ASSERT_TRUE(findChild(*r.root, QStringLiteral("SMALL")));
    EXPECT_EQ(findChild(*r.root, QStringLiteral("SMALL"))->data, small);
}

namespace {

// A version 4 image whose directory is a chain of `depth` storages, each the
// only child of the one before it.
QByteArray nestedImage(uint32_t depth)
{
    constexpr uint32_t ss = 4096, perFat = ss / 4, perDir = ss / 128;
    // The root adds one entry and the division rounds up: depth 1024 needs 1,025 entries, which
    // take 33 sectors of 32.
    const uint32_t dirSectors = (depth + 1 + perDir - 1) / perDir;
    // Deliberately generous, as the FAT must also describe its own sectors. Depth 300000 gives
    // 9,376 directory sectors and 11 FAT sectors, still within the header's 109 slots.
    const uint32_t fatSectors = (dirSectors + perFat) / perFat + 1;
    QByteArray img(qsizetype(ss) * (1 + fatSectors + dirSectors), '\0');
    auto put16 = [&](qsizetype at, uint16_t v) { std::memcpy(img.data() + at, &v, 2); };
    putVersionFourHeader(img);
    put32(img, 44, fatSectors);
    put32(img, 48, fatSectors); // the directory follows the FAT sectors
    put32(img, 56, 4096);
    put32(img, 60, 0xFFFFFFFEu);
    put32(img, 68, 0xFFFFFFFEu);
    for (uint32_t i = 0; i < 109; ++i)
        put32(img, 76 + 4 * i, i < fatSectors ? i : 0xFFFFFFFFu);
    for (uint32_t s = 0; s < fatSectors * perFat; ++s) {
        uint32_t v = 0xFFFFFFFFu;
        if (s < fatSectors)
            v = 0xFFFFFFFDu;
        else if (s < fatSectors + dirSectors)
            v = s + 1 < fatSectors + dirSectors ? s + 1 : 0xFFFFFFFEu;
        // The FAT sectors lie side by side from sector 0, so one running index reaches them all:
        // entry 1024 falls at 8,192, the start of sector 1.
        put32(img, ss + 4 * qsizetype(s), v);
    }
    for (uint32_t i = 0; i <= depth; ++i) {
        const qsizetype e = qsizetype(ss) * (1 + fatSectors) + 128 * qsizetype(i);
        // All nested storages can be called "S", since none of them has a sibling.
        const QString name = i == 0 ? QStringLiteral("Root Entry") : QStringLiteral("S");
        for (int k = 0; k < name.size(); ++k)
            put16(e + 2 * k, name.at(k).unicode());
        put16(e + 64, uint16_t((name.size() + 1) * 2));
        img[e + 66] = char(i == 0 ? 5 : 1);
        img[e + 67] = 1;
        put32(img, e + 68, 0xFFFFFFFFu);
        put32(img, e + 72, 0xFFFFFFFFu);
        // Entry i + 1 is the child of entry i; the last one has none.
        put32(img, e + 76, i < depth ? i + 1 : 0xFFFFFFFFu);
        put32(img, e + 116, 0xFFFFFFFEu);
    }
    return img;
}

} // namespace

TEST(CompoundFormat, DeeplyNestedStoragesAreRefusedNotACrash)
{
    // A crafted directory nesting storages a few hundred thousand deep used to
    // be read, and freeing the tree then overflowed the stack.
    const ParseResult deepest = parse(nestedImage(1024));
    ASSERT_EQ(deepest.error, ParseError::None);
    int depth = 0;
    // Walks down in a loop, so measuring the depth uses no stack per level.
    for (const Node* n = deepest.root.get(); !n->children.empty(); n = n->children[0].get())
        ++depth;
    EXPECT_EQ(depth, 1024);
    // A tree at the limit must also survive being written and read again.
    EXPECT_EQ(parse(serialize(*deepest.root)).error, ParseError::None);

    // One level more is the first depth refused, which pins the limit at 1,024 storages below the
    // root.
    EXPECT_EQ(parse(nestedImage(1025)).error, ParseError::Corrupt);
    EXPECT_EQ(parse(nestedImage(300000)).error, ParseError::Corrupt);
}
