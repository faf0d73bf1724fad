/*
 * Packs text into a bit stream of literals and back-references and expands it again. A literal is
 * a 1 bit and 8 bits of data; a reference is a 0 bit, a 9-bit window position and a 4-bit length.
 * compressBytes slides a ring window over the input and asks insertNode for the longest earlier
 * match, while expandBytes rebuilds the same window from its output. Both sides must start at slot
 * 1 and advance alike, because positions are absolute slots. The window and tree are members, so
 * one object cannot serve two calls at once.
 */
#include "base/storage/compressor.h"

#include "platform/core/ansi.h"

#include <limits>

namespace {

// Bits go into bytes from the most significant bit down.
class BitWriter {
public:
    explicit BitWriter(QByteArray& out) : m_out(out) {}
    void bit(bool b)
    {
        if (b)
            m_rack |= m_mask;
        m_mask >>= 1;
        if (m_mask == 0)
            flushByte();
    }
    void bits(unsigned value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1u);
    }
    void finish()
    {
        // Writes the last byte only when bits are waiting in it; its unused low bits stay 0.
        if (m_mask != 0x80)
            flushByte();
    }

private:
    void flushByte()
    {
        m_out.append(char(m_rack));
        m_rack = 0;
        m_mask = 0x80;
    }
    QByteArray& m_out;
    unsigned m_rack = 0;
    unsigned m_mask = 0x80;
};

// Reads fields as the packed format defines its end: a field that runs past the
// input, or that takes the input's very last bit, reads as 0 and uses it up.
class BitReader {
public:
    explicit BitReader(const QByteArray& in) : m_in(in), m_total(qint64(in.size()) * 8) {}
    bool usedUp() const { return m_usedUp; }
    unsigned flag()
    {
        // Unlike field, a flag may take the very last bit, which is where the end bit falls when
        // the stream fills its last byte.
        if (m_usedUp || m_pos >= m_total) {
            m_usedUp = true;
            return 0;
        }
        return take();
    }
    unsigned field(int count)
    {
        if (m_usedUp || m_pos + count >= m_total) {
            m_pos = m_total;
            m_usedUp = true;
            return 0;
        }
        unsigned v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 1) | take();
        return v;
    }

private:
    unsigned take()
    {
        const unsigned byte = uint8_t(m_in[qsizetype(m_pos >> 3)]);
        const unsigned b = (byte >> (7 - (m_pos & 7))) & 1u;
        ++m_pos;
        return b;
    }
    const QByteArray& m_in;
    qint64 m_total;
    qint64 m_pos = 0;
    bool m_usedUp = false;
};

// The ANSI form with exactly one byte per UTF-16 unit, as the format counts;
// a unit the code page lacks becomes its default character '?'.
QByteArray ansiBytes(const QString& text)
{
    QByteArray bytes = QStringToAnsi(text);
    if (bytes.size() == text.size() && AnsiToQString(bytes) == text)
        return bytes;
    bytes.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString one(text.at(i));
        // Each half of a surrogate pair is replaced separately, so the pair becomes two '?' and
        // the byte count still equals the text's size.
        const QByteArray b = text.at(i).isSurrogate() ? QByteArray() : QStringToAnsi(one);
        bytes[i] = b.size() == 1 && AnsiToQString(b) == one ? b[0] : '?';
    }
    return bytes;
}

QString beforeNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

CCompressor::CCompressor() = default;
CCompressor::~CCompressor() = default;

bool CCompressor::Compress(const QString& text, QByteArray& packed)
{
    packed.clear();
    const QString body = beforeNul(text);
    if (!body.isEmpty())
        compressBytes(ansiBytes(body), packed);
    return true;
}

bool CCompressor::CompressText(const QString& text, QByteArray& packed, int& length)
{
    packed.clear();
    const QByteArray in = ScriptTextToBytes(beforeNul(text));
    if (in.size() > std::numeric_limits<int>::max())
        return false;
    length = int(in.size());
    if (!in.isEmpty())
        compressBytes(in, packed);
    return true;
}

bool CCompressor::ExpandText(const QByteArray& packed, int length, QString& text)
{
    text.clear();
    if (length == 0)
        return packed.isEmpty();
    QByteArray bytes;
    if (!expandBytes(packed, length, bytes))
        return false;
    text = ScriptTextFromBytes(bytes);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return true;
}

void CCompressor::compressBytes(const QByteArray& in, QByteArray& packed)
{
    const qsizetype n = in.size();
    // Nine bits a byte plus the end bit is the worst case; reserving it once means
    // no text is ever refused and nothing is allocated per byte.
    packed.reserve(qsizetype((9 * qint64(n) + 1 + 7) / 8));
    BitWriter out(packed);

    qsizetype next = 0;
    // Slot 0 is never put in the tree, because 0 in the link arrays means no node.
    int current = 1;
    int lookAhead = int(std::min<qsizetype>(kMaxMatch, n));
    for (int i = 0; i < lookAhead; ++i)
        m_window[current + i] = uint8_t(in[next++]);
    m_parent.fill(0);
    m_smaller.fill(0);
    m_larger.fill(0);
    // kRoot is an extra index past the window whose larger child is the tree's real root, so the
    // root has a parent like other nodes and needs no special case when it is replaced or removed.
    m_larger[kRoot] = 1;
    m_parent[1] = kRoot;
    int matchLength = 0;
    m_matchPosition = 0;

    while (lookAhead > 0) {
        // The comparison in insertNode may run into stale bytes behind the end of the input, so
        // the match is cut to what is really left.
        if (matchLength > lookAhead)
            matchLength = lookAhead;
        int replace = 1;
        // A reference costs 14 bits against 9 for a literal, so it pays only from two bytes on.
        // "aaaa" becomes the literal a and a match of 3 at slot 1: 9 + 14 + 1 end bit = 24 bits,
        // or 3 bytes.
        if (matchLength <= 1) {
            out.bit(true);
            out.bits(m_window[current], 8);
        } else {
            out.bit(false);
            out.bits(unsigned(m_matchPosition), 9);
            // Lengths 2 to 17 are stored as 0 to 15, which just fills the four bits.
            out.bits(unsigned(matchLength - 2), 4);
            replace = matchLength;
        }
        // Advances one slot per byte consumed. The slot 17 ahead leaves the tree before it gets a
        // new byte, since its old string is gone, and each new position is inserted even inside a
        // match so that later text can refer to it. Only the last insertion's length is used by
        // the next token.
        for (int i = 0; i < replace; ++i) {
            const int ahead = (current + kMaxMatch) % kWindow;
            deleteNode(ahead);
            if (next >= n)
                --lookAhead;
            else
                m_window[ahead] = uint8_t(in[next++]);
            current = (current + 1) % kWindow;
            if (lookAhead != 0)
                matchLength = insertNode(current);
        }
    }
    // This end bit looks like the start of a reference, but at most 7 padding bits follow, too few
    // for a position, and that is how expandBytes knows the end.
    out.bit(false);
    out.finish();
    packed.squeeze();
}

int CCompressor::insertNode(int n)
{
    if (n == 0)
        return 0;
    int t = m_larger[kRoot];
    if (t == 0) { // an empty tree: cannot arise from Compress, kept safe anyway
        m_larger[kRoot] = n;
        m_parent[n] = kRoot;
        m_smaller[n] = m_larger[n] = 0;
        return 0;
    }
    int best = 0;
    for (;;) {
        int i = 0;
        int d = 0;
        for (; i < kMaxMatch; ++i) {
            d = int(m_window[(n + i) % kWindow]) - int(m_window[(t + i) % kWindow]);
            if (d != 0)
                break;
        }
        // On a tie the node further down the tree wins. This decides which position is written, so
        // a strict comparison would change the packed bits.
        if (i >= best) {
            best = i;
            m_matchPosition = t;
            // With all 17 bytes equal, the new position replaces the old one, so the tree holds no
            // two equal strings and the newer one stays in the window longer.
            if (best == kMaxMatch) {
                takePlace(t, n);
                return best;
            }
        }
        // d cannot be 0 here, as a full match has already returned. The reference lets the
        // assignment below link the new node straight into its parent.
        int& child = d >= 0 ? m_larger[t] : m_smaller[t];
        if (child == 0) {
            child = n;
            m_parent[n] = t;
            m_smaller[n] = m_larger[n] = 0;
            return best;
        }
        t = child;
    }
}

// Node n takes old's place: old's parent link, both children; old leaves the tree.
void CCompressor::takePlace(int old, int n)
{
    const int p = m_parent[old];
    (m_smaller[p] == old ? m_smaller[p] : m_larger[p]) = n;
    m_parent[n] = p;
    m_smaller[n] = m_smaller[old];
    m_larger[n] = m_larger[old];
    if (m_smaller[n])
        m_parent[m_smaller[n]] = n;
    if (m_larger[n])
        m_parent[m_larger[n]] = n;
    // A parent of 0 marks a slot as not in the tree, which deleteNode relies on.
    m_parent[old] = 0;
}

void CCompressor::deleteNode(int p)
{
    if (m_parent[p] == 0)
        return;
    int replacement;
    if (m_larger[p] == 0) {
        replacement = m_smaller[p];
    } else if (m_smaller[p] == 0) {
        replacement = m_larger[p];
    } else {
        // With two children, the largest node of the smaller side takes over, which keeps the
        // order. It has no larger child, so the nested call goes no deeper. It must be unlinked
        // first: it may be p's own child, and takePlace copies p's links as they are then.
        int r = m_smaller[p];
        while (m_larger[r] != 0)
            r = m_larger[r];
        deleteNode(r);
        takePlace(p, r);
        return;
    }
    const int parent = m_parent[p];
    (m_smaller[parent] == p ? m_smaller[parent] : m_larger[parent]) = replacement;
    if (replacement)
        m_parent[replacement] = parent;
    m_parent[p] = 0;
}

bool CCompressor::expandBytes(const QByteArray& packed, int length, QByteArray& out)
{
    // A token of 14 bits yields at most 17 bytes: a length beyond what the input
    // could produce is refused before anything is allocated for it.
    const qint64 most = (qint64(packed.size()) * 8 / 14 + 1) * kMaxMatch;
    // For 3 packed bytes the bound is (24 / 14 + 1) * 17 = 34.
    if (length < 0 || length > most)
        return false;
    out.clear();
    out.reserve(length);
    BitReader in(packed);
    int current = 1;
    auto put = [&](uint8_t c) {
        // Output beyond the stated length makes the whole expansion fail instead of being cut off.
        if (out.size() >= length)
            return false;
        out.append(char(c));
        m_window[current] = c;
        current = (current + 1) % kWindow;
        return true;
    };
    for (;;) {
        if (in.flag()) {
            if (!put(uint8_t(in.field(8))))
                return false;
            continue;
        }
        const int position = int(in.field(9));
        // Position 0 alone is no end mark; the input must be used up as well.
        if (position == 0 && in.usedUp())
            break;
        const int count = int(in.field(4)) + 2;
        // Copies byte by byte because source and target may overlap: for "aaaa", slot 1 is copied
        // to 2, then 2 to 3 and 3 to 4, each reading what was just written.
        for (int i = 0; i < count; ++i)
            if (!put(m_window[(position + i) % kWindow]))
                return false;
    }
    return out.size() == length;
}

bool CCompressor::Expand(const QByteArray& packed, QString& text, int length)
{
    text.clear();
    // Succeeds whatever packed holds, whereas ExpandText accepts a length of 0 only with empty
    // input.
    if (length == 0)
        return true;
    QByteArray bytes;
    if (!expandBytes(packed, length, bytes))
        return false;
    const qsizetype nul = bytes.indexOf('\0');
    text = AnsiToQString(nul < 0 ? bytes : bytes.left(nul));
    return true;
}

bool CCompressor::Expand(const QByteArray& packed, char16_t* buffer, int length)
{
    if (!buffer)
        return false;
    // Ends the buffer at once, so a failed call leaves an empty string.
    buffer[0] = 0;
    QString text;
    if (!Expand(packed, text, length))
        return false;
    const qsizetype n = std::min<qsizetype>(text.size(), std::max(length, 0));
    for (qsizetype i = 0; i < n; ++i)
        buffer[i] = text.at(i).unicode();
    buffer[n] = 0;
    return true;
}
