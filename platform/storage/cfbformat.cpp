/*
 * Turns the image of a compound file into a tree of Node objects, and such a tree back into an
 * image with 512-byte sectors. parse checks the header, then loads the FAT, the directory and the
 * mini stream in that order, because each step follows chains through the tables loaded before it;
 * the tree is built last, and a failure returns an error without a tree. serialize flattens the
 * tree into directory entries, packs the small streams together, sizes the FAT, hands out sectors
 * and only then fills the image. Both directions and findChild share compareNames, so they agree
 * on the order and equality of names.
 */
#include "platform/storage/cfbformat.h"

#include <algorithm>
#include <cstring>

namespace cfb {
namespace {

constexpr uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSect = 0xFFFFFFFDu;
constexpr uint32_t kDifSect = 0xFFFFFFFCu;
// The largest number that can name a sector. A link above it is a mark, which is how a damaged
// link is told from one that points past the end of a shortened file.
constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu;
// Same bits as kFreeSect, but it stands for a missing link between directory entries, not for a
// sector.
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSector = 64;
constexpr uint32_t kDirEntry = 128;
// The header's list of FAT sectors starts at byte 76, and 76 + 4 * 109 = 512, so it fills the
// header to its end.
constexpr int kHeaderDifat = 109;
// With the terminating zero this makes 32 units, the 64 bytes of an entry's name field.
constexpr int kMaxNameUnits = 31;
// Storages nested deeper than this are refused: the tree is freed, copied and
// written by recursion, and a crafted directory of a few megabytes could nest
// deep enough to overflow the stack. No real document comes near it.
constexpr int kMaxDepth = 1024;

constexpr uint8_t kTypeUnused = 0;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
constexpr uint8_t kRed = 0;
constexpr uint8_t kBlack = 1;

const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Low byte first. The casts through uint8_t matter where char is signed: a byte of 0xFE would
// otherwise extend its sign over the high half.
uint16_t rd16(const char* p)
{
    return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}
uint32_t rd32(const char* p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16
           | uint32_t(uint8_t(p[3])) << 24;
}
uint64_t rd64(const char* p)
{
    return uint64_t(rd32(p)) | uint64_t(rd32(p + 4)) << 32;
}

void wr16(char* p, uint16_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
void wr32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
void wr64(char* p, uint64_t v)
{
    wr32(p, uint32_t(v));
    wr32(p + 4, uint32_t(v >> 32));
}

// ---------------------------------------------------------------- reading

class Parser {
public:
    explicit Parser(const QByteArray& image) : img_(image) {}

    ParseResult run();

private:
    // An unused directory slot keeps these defaults but still takes its place, since left, right
    // and child are indices into entries_.
    struct Entry {
        QString name;
        uint8_t type = 0;
        uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
        std::array<uint8_t, 16> clsid{};
        uint32_t stateBits = 0;
        uint64_t created = 0, modified = 0;
        uint32_t start = 0;
        uint64_t size = 0;
    };

    // The first error is the one kept, so a caller further up cannot replace the real cause.
    // Returning false lets a check end in one statement.
    bool fail(ParseError e)
    {
        if (error_ == ParseError::None)
            error_ = e;
        return false;
    }
    // Appends sector s of the file to out; the last sector of a file may be short.
    bool appendSector(uint32_t s, QByteArray& out);
    // Follows a chain of the FAT for at most maxSectors sectors (all when 0).
    bool followChain(uint32_t start, size_t maxSectors, std::vector<uint32_t>& out);
    bool readChain(uint32_t start, uint64_t bytes, QByteArray& out);
    bool loadFat();
    bool loadDirectory();
    bool loadMini();
    bool readStream(const Entry& e, QByteArray& out);
    bool buildTree(NodePtr& root);

    // Marks of the sectors a chain walk has passed, by walk number, so that a
    // cycle is seen without clearing a table for every stream.
    uint32_t nextWalk(std::vector<uint32_t>& seen, size_t size)
    {
        // A fresh table holds 0 and the walk number is raised before use, so the first walk is 1
        // and no untouched slot looks visited.
        if (seen.size() != size)
            seen.assign(size, 0);
        return ++walks_;
    }

    // Held by reference: the image must outlive the parser, as it does within parse.
    const QByteArray& img_;
    ParseError error_ = ParseError::None;
    uint32_t walks_ = 0;
    // Sum of the sizes of the streams met so far, which readStream holds against the size of the
    // file.
    uint64_t streamBytes_ = 0;
    std::vector<uint32_t> fatSeen_;
    std::vector<uint32_t> miniSeen_;
    uint32_t ss_ = 512; // sector size
    // The header is not counted.
    uint32_t nSectors_ = 0; // sectors present in the file (the last may be short)
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    // The contents of the root entry's chain, cut into 64-byte pieces that miniFat_ links
    // together.
    QByteArray miniStream_;
    std::vector<Entry> entries_;
    uint32_t firstDir_ = 0, firstMiniFat_ = 0, nMiniFat_ = 0, firstDifat_ = 0, nDifat_ = 0, nFat_ = 0,
             cutoff_ = kMiniCutoff;
};

bool Parser::appendSector(uint32_t s, QByteArray& out)
{
    // An ordinary number past the end means that the file was cut short; a mark used as a sector
    // number means that the links are damaged.
    if (s >= nSectors_)
        return fail(s <= kMaxRegSect ? ParseError::Truncated : ParseError::Corrupt);
    // The header takes the place of one whole sector, so with 512-byte sectors sector 0 starts at
    // byte 512 and sector 3 at byte 2048.
    const qint64 off = qint64(s + 1) * ss_;
    const qint64 n = std::min<qint64>(ss_, img_.size() - off);
    out.append(img_.constData() + off, n);
    // Padding makes each appended sector exactly ss_ long, so the table readers can index up to
    // its last slot without a check.
    if (n < qint64(ss_))
        out.append(QByteArray(ss_ - n, '\0'));
    return true;
}

bool Parser::followChain(uint32_t start, size_t maxSectors, std::vector<uint32_t>& out)
{
    const uint32_t walk = nextWalk(fatSeen_, fat_.size());
    uint32_t s = start;
    while (s != kEndOfChain) {
        // Tested before the link itself, so once a stream has its sectors, whatever its last link
        // says is not looked at.
        if (maxSectors && out.size() >= maxSectors)
            return true;
        if (s >= fat_.size() || s >= nSectors_)
            return fail(s < fat_.size() && s <= kMaxRegSect ? ParseError::Truncated : ParseError::Corrupt);
        // The same sector twice in one walk is a cycle; a walk without a limit would never end on
        // it.
        if (fatSeen_[s] == walk)
            return fail(ParseError::Corrupt);
        fatSeen_[s] = walk;
        out.push_back(s);
        s = fat_[s];
    }
    return true;
}

bool Parser::readChain(uint32_t start, uint64_t bytes, QByteArray& out)
{
    // Rounds up to whole sectors: 1000 bytes at 512 need 2, which append 1024 bytes, cut back to
    // 1000 at the end. With 0 bytes the start sector is not examined.
    const size_t need = size_t((bytes + ss_ - 1) / ss_);
    if (need == 0)
        return true;
    if (need > nSectors_)
        return fail(ParseError::Truncated);
    std::vector<uint32_t> chain;
    if (!followChain(start, need, chain))
        return false;
    // The chain ended before the stream's stated size was covered.
    if (chain.size() < need)
        return fail(ParseError::Corrupt);
    out.reserve(int(need * ss_));
    for (uint32_t s : chain)
        if (!appendSector(s, out))
            return false;
    out.truncate(int(bytes));
    return true;
}

// Gathers the numbers of the FAT's sectors, the first 109 from the header and the rest from the
// DIFAT chain, then joins the contents of those sectors into one table.
bool Parser::loadFat()
{
    // Both counts come from the file. Holding them to the sectors present also keeps the reserve
    // below within about the size of the file.
    if (nFat_ > nSectors_ || nDifat_ > nSectors_)
        return fail(ParseError::Corrupt);
    std::vector<uint32_t> fatSectors;
    const char* h = img_.constData();
    for (int i = 0; i < kHeaderDifat && fatSectors.size() < nFat_; ++i)
        fatSectors.push_back(rd32(h + 76 + 4 * i));
    uint32_t d = firstDifat_;
    std::vector<bool> seen(nSectors_, false);
    // The last slot of a DIFAT sector links to the next one, so a 512-byte sector lists 127 FAT
    // sectors, not 128.
    const uint32_t perDifat = ss_ / 4 - 1;
    // Runs only while numbers are lacking: a file with at most 109 FAT sectors never has its DIFAT
    // start looked at.
    for (uint32_t k = 0; fatSectors.size() < nFat_; ++k) {
        if (d == kEndOfChain || d == kFreeSect || k >= nDifat_)
            return fail(ParseError::Corrupt);
        if (d >= nSectors_)
            return fail(d <= kMaxRegSect ? ParseError::Truncated : ParseError::Corrupt);
        if (seen[d])
            return fail(ParseError::Corrupt);
        seen[d] = true;
        QByteArray sec;
        if (!appendSector(d, sec))
            return false;
        for (uint32_t i = 0; i < perDifat && fatSectors.size() < nFat_; ++i)
            fatSectors.push_back(rd32(sec.constData() + 4 * i));
        d = rd32(sec.constData() + 4 * perDifat);
    }
    fat_.reserve(size_t(nFat_) * (ss_ / 4));
    for (uint32_t s : fatSectors) {
        QByteArray sec;
        if (!appendSector(s, sec))
            return false;
        for (uint32_t i = 0; i < ss_ / 4; ++i)
            fat_.push_back(rd32(sec.constData() + 4 * i));
    }
    return true;
}

bool Parser::loadDirectory()
{
    std::vector<uint32_t> chain;
    // The directory's length is not taken from the header, so the chain is followed to its end
    // mark; the cycle check is what bounds it.
    if (!followChain(firstDir_, 0, chain))
        return false;
    if (chain.empty())
        return fail(ParseError::Corrupt);
    QByteArray dir;
    for (uint32_t s : chain)
        if (!appendSector(s, dir))
            return false;
    const int count = dir.size() / int(kDirEntry);
    entries_.resize(count);
    for (int i = 0; i < count; ++i) {
        const char* p = dir.constData() + i * kDirEntry;
        Entry& e = entries_[i];
        e.type = uint8_t(p[66]);
        if (e.type == kTypeUnused)
            continue;
        const uint16_t nameBytes = rd16(p + 64);
        // The name field is 64 bytes long, and an odd length cannot be a count of 16-bit units.
        if (nameBytes > 64 || nameBytes % 2)
            return fail(ParseError::Corrupt);
        int units = nameBytes / 2;
        if (units > 0)
            --units; // the stored length counts the terminating zero
        for (int k = 0; k < units; ++k) {
            const char16_t c = rd16(p + 2 * k);
            if (c == 0)
                break;
            e.name.append(QChar(c));
        }
        e.left = rd32(p + 68);
        e.right = rd32(p + 72);
        e.child = rd32(p + 76);
        std::memcpy(e.clsid.data(), p + 80, 16);
        e.stateBits = rd32(p + 96);
        e.created = rd64(p + 100);
        e.modified = rd64(p + 108);
        e.start = rd32(p + 116);
        // Version 3 files may carry garbage in the high half of the size.
        e.size = ss_ == 512 ? rd32(p + 120) : rd64(p + 120);
    }
    // Entry 0 must be the root, because loadMini and buildTree take it as such without looking
    // again.
    if (entries_.empty() || entries_[0].type != kTypeRoot)
        return fail(ParseError::Corrupt);
    return true;
}

// The root entry's start and size describe the mini stream. When its size is 0 both mini tables
// stay empty, and any small stream that is not empty then fails in readStream.
bool Parser::loadMini()
{
    const Entry& root = entries_[0];
    if (root.size == 0)
        return true;
    // Compared with whole sectors, not bytes, because the last sector in the file may be short.
    if (root.size > uint64_t(nSectors_) * ss_)
        return fail(ParseError::Truncated);
    if (!readChain(root.start, root.size, miniStream_))
        return false;
    if (nMiniFat_ > nSectors_)
        return fail(ParseError::Corrupt);
    std::vector<uint32_t> chain;
    if (!followChain(firstMiniFat_, 0, chain))
        return false;
    for (uint32_t s : chain) {
        QByteArray sec;
        if (!appendSector(s, sec))
            return false;
        for (uint32_t i = 0; i < ss_ / 4; ++i)
            miniFat_.push_back(rd32(sec.constData() + 4 * i));
    }
    return true;
}

bool Parser::readStream(const Entry& e, QByteArray& out)
{
    if (e.size == 0)
        return true;
    // Comes before the addition below, so that a huge size cannot wrap the running total back
    // under the limit.
    if (e.size > uint64_t(img_.size()))
        return fail(ParseError::Truncated);
    // The streams of a sound file share no sectors, so together they are never
    // larger than the file; entries that share one chain are refused before
    // they can multiply the memory taken.
    streamBytes_ += e.size;
    if (streamBytes_ > uint64_t(img_.size()))
        return fail(ParseError::Corrupt);
    // A stream of 4096 bytes already lies in ordinary sectors; one of 4095 lies in the mini
    // stream.
    if (e.size >= cutoff_)
        return readChain(e.start, e.size, out);
    // A stream of 100 bytes needs 2 mini sectors: 128 bytes are appended and the last 28 cut off
    // below.
    const size_t need = size_t((e.size + kMiniSector - 1) / kMiniSector);
    const size_t miniCount = size_t(miniStream_.size()) / kMiniSector;
    const uint32_t walk = nextWalk(miniSeen_, miniFat_.size());
    out.reserve(int(need * kMiniSector));
    uint32_t m = e.start;
    for (size_t i = 0; i < need; ++i) {
        if (m == kEndOfChain || m >= miniFat_.size())
            return fail(ParseError::Corrupt);
        // The mini FAT knows this piece but the mini stream ends before it, so data is lacking
        // rather than links being wrong.
        if (m >= miniCount)
            return fail(ParseError::Truncated);
        if (miniSeen_[m] == walk)
            return fail(ParseError::Corrupt);
        miniSeen_[m] = walk;
        out.append(miniStream_.constData() + size_t(m) * kMiniSector, kMiniSector);
        m = miniFat_[m];
    }
    out.truncate(int(e.size));
    return true;
}

// Works from lists instead of recursion, so a sibling tree as lopsided as a linked list costs no
// stack. Marking each entry as used gives it a single parent: a second link to it, or a cycle, is
// refused.
bool Parser::buildTree(NodePtr& root)
{
    std::vector<bool> used(entries_.size(), false);
    used[0] = true;
    root = std::make_shared<Node>();
    root->name = entries_[0].name;
    root->isStorage = true;
    root->clsid = entries_[0].clsid;
    root->stateBits = entries_[0].stateBits;
    root->created = entries_[0].created;
    root->modified = entries_[0].modified;

    // Work list of storages: node, index of the top of its sibling tree, depth.
    struct Pending {
        Node* node;
        uint32_t top;
        int depth;
    };
    // The plain Node pointers stay valid because each node is owned by its parent's children;
    // sorting those moves the owning pointers, not the nodes.
    std::vector<Pending> storages{{root.get(), entries_[0].child, 0}};
    while (!storages.empty()) {
        // Copied out, because the entry is popped at once and later pushes may move the list.
        const auto [parent, top, depth] = storages.back();
        storages.pop_back();
        std::vector<uint32_t> pending;
        if (top != kNoStream)
            pending.push_back(top);
        while (!pending.empty()) {
            const uint32_t i = pending.back();
            pending.pop_back();
            if (i >= entries_.size() || used[i])
                return fail(ParseError::Corrupt);
            used[i] = true;
            const Entry& e = entries_[i];
            if (e.type != kTypeStorage && e.type != kTypeStream)
                return fail(ParseError::Corrupt);
            if (e.name.isEmpty())
                return fail(ParseError::Corrupt);
            auto node = std::make_shared<Node>();
            node->name = e.name;
            node->isStorage = e.type == kTypeStorage;
            node->clsid = e.clsid;
            node->stateBits = e.stateBits;
            node->created = e.created;
            node->modified = e.modified;
            if (node->isStorage) {
                // The root has depth 0, so a storage at depth 1024 is accepted and one at 1025
                // refused.
                if (depth + 1 > kMaxDepth)
                    return fail(ParseError::Corrupt);
                if (e.child != kNoStream)
                    storages.push_back({node.get(), e.child, depth + 1});
            } else if (!readStream(e, node->data)) {
                return false;
            }
            parent->children.push_back(std::move(node));
            if (e.left != kNoStream)
                pending.push_back(e.left);
            if (e.right != kNoStream)
                pending.push_back(e.right);
        }
        // The order and colours stored in the file are not relied on. Sorting also brings equal
        // names together, so comparing neighbours finds any duplicate.
        std::sort(parent->children.begin(), parent->children.end(),
                  [](const NodePtr& a, const NodePtr& b) { return compareNames(a->name, b->name) < 0; });
        // Two siblings of one name could not be told apart by any lookup.
        for (size_t k = 1; k < parent->children.size(); ++k)
            if (compareNames(parent->children[k - 1]->name, parent->children[k]->name) == 0)
                return fail(ParseError::Corrupt);
    }
    return true;
}

ParseResult Parser::run()
{
    ParseResult r;
    // Also ensures 512 bytes, which covers each header field read here and the list read by
    // loadFat.
    if (!hasSignature(img_)) {
        r.error = ParseError::NotCompound;
        return r;
    }
    const char* h = img_.constData();
    const uint16_t major = rd16(h + 26);
    const uint16_t shift = rd16(h + 30);
    if (rd16(h + 28) != 0xFFFE) {
        r.error = ParseError::Corrupt;
        return r;
    }
    // Version 3 goes with 512-byte sectors (1 << 9) and version 4 with 4096 (1 << 12). A wrong
    // size for either is damage; any other version is reported as an old format.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) {
        r.error = major == 3 || major == 4 ? ParseError::Corrupt : ParseError::OldFormat;
        return r;
    }
    // The mini sector size as a shift: 1 << 6 is the 64 that kMiniSector fixes.
    if (rd16(h + 32) != 6) {
        r.error = ParseError::Corrupt;
        return r;
    }
    ss_ = 1u << shift;
    // In version 4 the header fills a 4096-byte sector, more than the signature check has ensured.
    if (img_.size() < qint64(ss_)) {
        r.error = ParseError::Truncated;
        return r;
    }
    // What follows the header, rounded up: 1300 bytes at 512 give 2 sectors, the second holding
    // 276 bytes.
    nSectors_ = uint32_t((img_.size() - ss_ + ss_ - 1) / ss_);
    nFat_ = rd32(h + 44);
    firstDir_ = rd32(h + 48);
    cutoff_ = rd32(h + 56);
    firstMiniFat_ = rd32(h + 60);
    nMiniFat_ = rd32(h + 64);
    firstDifat_ = rd32(h + 68);
    nDifat_ = rd32(h + 72);
    if (cutoff_ != kMiniCutoff) {
        r.error = ParseError::Corrupt;
        return r;
    }
    NodePtr root;
    if (loadFat() && loadDirectory() && loadMini() && buildTree(root)) {
        r.root = root;
    } else {
        r.error = error_ == ParseError::None ? ParseError::Corrupt : error_;
    }
    return r;
}

// ---------------------------------------------------------------- writing

struct FlatEntry {
    // Borrowed from the tree being written, which must not change until serialize returns.
    const Node* node = nullptr;
    uint8_t type = kTypeUnused;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint8_t color = kBlack;
    // An empty stream keeps this start and size 0, as no sector is allotted to it.
    uint32_t start = kEndOfChain;
    uint32_t size = 0;
};

// Builds a balanced tree over sorted sibling indices; nodes on the deepest,
// incomplete level are red, all others black, which satisfies the red-black
// rules because every other path ends one level higher.
uint32_t buildSiblings(std::vector<FlatEntry>& flat, const std::vector<uint32_t>& sorted, int lo, int hi, int depth,
                       int redDepth)
{
    if (lo > hi)
        return kNoStream;
    // Rounds up, so of four siblings the third becomes the top, with two to its left and one to
    // its right.
    const int mid = (lo + hi + 1) / 2;
    const uint32_t idx = sorted[mid];
    flat[idx].color = depth == redDepth ? kRed : kBlack;
    flat[idx].left = buildSiblings(flat, sorted, lo, mid - 1, depth + 1, redDepth);
    flat[idx].right = buildSiblings(flat, sorted, mid + 1, hi, depth + 1, redDepth);
    return idx;
}

int treeHeight(int n)
{ // depth of the deepest node in a middle-split tree of n nodes
    // Halving follows the larger side of each split: 6, 3, 1 gives height 2. No nodes give -1.
    int h = -1;
    while (n > 0) {
        ++h;
        n /= 2;
    }
    return h;
}

void flatten(const Node& storage, uint32_t selfIndex, std::vector<FlatEntry>& flat)
{
    std::vector<uint32_t> kids;
    for (const NodePtr& c : storage.children) {
        FlatEntry e;
        e.node = c.get();
        e.type = c->isStorage ? kTypeStorage : kTypeStream;
        // Indices are kept, not references, because flat moves in memory as it grows.
        kids.push_back(uint32_t(flat.size()));
        flat.push_back(e);
    }
    std::sort(kids.begin(), kids.end(),
              [&](uint32_t a, uint32_t b) { return compareNames(flat[a].node->name, flat[b].node->name) < 0; });
    const int n = int(kids.size());
    const int h = treeHeight(n);
    // With 7 children the height is 2 and all levels are full, so -1 leaves every node black; with
    // 5 the deepest level is partial and becomes red. No children count as full and give a child
    // link of kNoStream.
    const bool full = n == (1 << (h + 1)) - 1;
    flat[selfIndex].child = buildSiblings(flat, kids, 0, n - 1, 0, full ? -1 : h);
    for (uint32_t k : kids)
        if (flat[k].node->isStorage)
            flatten(*flat[k].node, k, flat);
}

// Cuts a name to 31 units. The stored length is in bytes and counts the terminating zero, so "ab"
// gives 6; the zero itself is already there in the cleared image.
void putName(char* p, const QString& name)
{
    const int units = std::min<int>(int(name.size()), kMaxNameUnits);
    for (int k = 0; k < units; ++k)
        wr16(p + 2 * k, name.at(k).unicode());
    wr16(p + 64, uint16_t((units + 1) * 2));
}

} // namespace

bool hasSignature(const QByteArray& image)
{
    return image.size() >= 512 && std::memcmp(image.constData(), kSignature, 8) == 0;
}

ParseResult parse(const QByteArray& image)
{
    return Parser(image).run();
}

QByteArray serialize(const Node& root)
{
    constexpr uint32_t ss = 512;
    constexpr uint32_t perSector = ss / 4;

    // The root takes index 0 before flatten runs, which links the top of the children's tree into
    // that slot.
    std::vector<FlatEntry> flat(1);
    flat[0].node = &root;
    flat[0].type = kTypeRoot;
    flatten(root, 0, flat);

    // Mini stream: streams below the cutoff, each rounded up to 64 bytes.
    std::vector<uint32_t> miniFat;
    QByteArray mini;
    for (FlatEntry& e : flat) {
        if (e.type != kTypeStream)
            continue;
        e.size = uint32_t(e.node->data.size());
        if (e.size == 0 || e.size >= kMiniCutoff)
            continue;
        const uint32_t count = (e.size + kMiniSector - 1) / kMiniSector;
        e.start = uint32_t(miniFat.size());
        // Pieces of one stream lie side by side: 150 bytes starting at mini sector 4 give the
        // links 5, 6 and end of chain.
        for (uint32_t i = 0; i < count; ++i)
            miniFat.push_back(i + 1 < count ? e.start + i + 1 : kEndOfChain);
        mini.append(e.node->data);
        // Padding keeps the next stream on a multiple of 64, where its start number will look for
        // it.
        mini.append(QByteArray(count * kMiniSector - e.size, '\0'));
    }

    auto sectorsFor = [](uint64_t bytes) { return uint32_t((bytes + ss - 1) / ss); };
    const uint32_t dirSectors = sectorsFor(uint64_t(flat.size()) * kDirEntry);
    const uint32_t miniFatSectors = sectorsFor(uint64_t(miniFat.size()) * 4);
    const uint32_t miniSectors = sectorsFor(uint64_t(mini.size()));
    uint32_t bigSectors = 0;
    for (const FlatEntry& e : flat)
        if (e.type == kTypeStream && e.size >= kMiniCutoff)
            bigSectors += sectorsFor(e.size);
    const uint32_t dataSectors = dirSectors + miniFatSectors + miniSectors + bigSectors;

    // The FAT also has to describe its own sectors and those of the DIFAT, so its size is raised
    // until all fit. For 128 data sectors, one FAT sector has 128 slots for 129 sectors; two have
    // 256 for 130.
    uint32_t nFat = (dataSectors + perSector - 1) / perSector, nDifat = 0;
    for (;;) {
        // Rounds up at 127 numbers per DIFAT sector: 109 FAT sectors need none, 110 to 236 need
        // one, 237 need two.
        nDifat = nFat > kHeaderDifat ? (nFat - kHeaderDifat + perSector - 2) / (perSector - 1) : 0;
        if (uint64_t(nFat) * perSector >= uint64_t(dataSectors) + nFat + nDifat)
            break;
        ++nFat;
    }
    const uint32_t total = nDifat + nFat + dataSectors;

    std::vector<uint32_t> fat(size_t(nFat) * perSector, kFreeSect);
    uint32_t next = 0;
    auto allocate = [&](uint32_t count) { // a contiguous chain, returns its first sector
        if (count == 0)
            return kEndOfChain;
        const uint32_t first = next;
        for (uint32_t i = 0; i < count; ++i)
            fat[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
        next += count;
        return first;
    };
    // Sectors are handed out in file order: DIFAT, FAT, directory, mini FAT, mini stream, large
    // streams. Each part is contiguous, so the copying below needs only its first sector.
    const uint32_t firstDifat = nDifat ? next : kEndOfChain;
    for (uint32_t i = 0; i < nDifat; ++i)
        fat[next++] = kDifSect;
    const uint32_t firstFat = next;
    for (uint32_t i = 0; i < nFat; ++i)
        fat[next++] = kFatSect;
    const uint32_t firstDir = allocate(dirSectors);
    const uint32_t firstMiniFat = allocate(miniFatSectors);
    // The root entry carries the start and size of the mini stream, which is where loadMini looks
    // for them.
    flat[0].start = allocate(miniSectors);
    flat[0].size = uint32_t(mini.size());
    for (FlatEntry& e : flat)
        if (e.type == kTypeStream && e.size >= kMiniCutoff)
            e.start = allocate(sectorsFor(e.size));

    // One sector more than total, for the header. The zero fill also serves as padding at the end
    // of each stream's last sector.
    QByteArray out(qsizetype(ss) * (total + 1), '\0');
    char* base = out.data();
    auto sectorPtr = [&](uint32_t s) { return base + size_t(s + 1) * ss; };

    // Header.
    std::memcpy(base, kSignature, 8);
    wr16(base + 24, 0x003E);
    wr16(base + 26, 3);
    wr16(base + 28, 0xFFFE);
    wr16(base + 30, 9);
    wr16(base + 32, 6);
    wr32(base + 44, nFat);
    wr32(base + 48, firstDir);
    wr32(base + 56, kMiniCutoff);
    wr32(base + 60, firstMiniFat);
    wr32(base + 64, miniFatSectors);
    wr32(base + 68, firstDifat);
    wr32(base + 72, nDifat);
    for (uint32_t i = 0; i < kHeaderDifat; ++i)
        wr32(base + 76 + 4 * i, i < nFat ? firstFat + i : kFreeSect);

    // DIFAT sectors: FAT sector numbers past the header's 109, then the next link.
    for (uint32_t d = 0; d < nDifat; ++d) {
        char* p = sectorPtr(firstDifat + d);
        for (uint32_t i = 0; i < perSector - 1; ++i) {
            // Numbering goes on from the header's list: the first DIFAT sector starts at FAT
            // sector 109, the second at 236.
            const uint32_t k = kHeaderDifat + d * (perSector - 1) + i;
            wr32(p + 4 * i, k < nFat ? firstFat + k : kFreeSect);
        }
        wr32(p + 4 * (perSector - 1), d + 1 < nDifat ? firstDifat + d + 1 : kEndOfChain);
    }
    for (uint32_t i = 0; i < nFat * perSector; ++i)
        wr32(sectorPtr(firstFat) + 4 * i, fat[i]);

    // Directory.
    char* dir = sectorPtr(firstDir);
    // Covers the spare slots of the last directory sector too; they stay of type unused, with
    // their links set to none.
    for (size_t i = 0; i < size_t(dirSectors) * (ss / kDirEntry); ++i) {
        char* p = dir + i * kDirEntry;
        wr32(p + 68, kNoStream);
        wr32(p + 72, kNoStream);
        wr32(p + 76, kNoStream);
        if (i >= flat.size())
            continue;
        const FlatEntry& e = flat[i];
        // The root is written under this fixed name, whatever its node is called.
        putName(p, i == 0 ? QStringLiteral("Root Entry") : e.node->name);
        p[66] = char(e.type);
        p[67] = char(e.color);
        wr32(p + 68, e.left);
        wr32(p + 72, e.right);
        wr32(p + 76, e.child);
        // A stream's class id and times are not written, nor are the root's times, so they read
        // back as zero.
        if (e.type != kTypeStream)
            std::memcpy(p + 80, e.node->clsid.data(), 16);
        wr32(p + 96, e.node->stateBits);
        if (e.type == kTypeStorage) {
            wr64(p + 100, e.node->created);
            wr64(p + 108, e.node->modified);
        }
        // Only streams and the root have data of their own; for the root it is the mini stream.
        wr32(p + 116, e.type == kTypeStorage ? 0 : e.start);
        wr32(p + 120, e.type == kTypeStorage ? 0 : e.size);
    }

    for (size_t i = 0; i < miniFat.size(); ++i)
        wr32(sectorPtr(firstMiniFat) + 4 * i, miniFat[i]);
    if (!mini.isEmpty())
        std::memcpy(sectorPtr(flat[0].start), mini.constData(), mini.size());
    for (const FlatEntry& e : flat)
        if (e.type == kTypeStream && e.size >= kMiniCutoff)
            std::memcpy(sectorPtr(e.start), e.node->data.constData(), e.size);
    return out;
}

bool isValidName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxNameUnits)
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return false;
    return true;
}

// A shorter name comes first whatever its letters, so "b" sorts before "aa"; names of equal length
// are compared unit by unit in upper case, which makes "Data" and "DATA" the same name.
int compareNames(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).toUpper().unicode(), y = b.at(i).toUpper().unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Copies the whole subtree into new nodes, so changes to one tree do not show in the other. The
// reverted mark is not carried over.
NodePtr clone(const Node& node)
{
    auto copy = std::make_shared<Node>();
    copy->name = node.name;
    copy->isStorage = node.isStorage;
    copy->clsid = node.clsid;
    copy->stateBits = node.stateBits;
    copy->created = node.created;
    copy->modified = node.modified;
    copy->data = node.data;
    copy->children.reserve(node.children.size());
    for (const NodePtr& c : node.children)
        copy->children.push_back(clone(*c));
    return copy;
}

// Marks the node and everything below it, so that a holder of a pointer to any of these nodes can
// see the mark.
void markReverted(Node& node)
{
    node.reverted = true;
    for (const NodePtr& c : node.children)
        markReverted(*c);
}

// Looks at direct children only and goes through them all, so it does not depend on their being
// sorted. Gives null when no name matches.
NodePtr findChild(const Node& storage, const QString& name)
{
    for (const NodePtr& c : storage.children)
        if (compareNames(c->name, name) == 0)
            return c;
    return nullptr;
}

} // namespace cfb
