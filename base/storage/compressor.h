#pragma once
// The script-text packer: LZSS over the ANSI form of a text with a 512-byte ring
// window and matches of 2 to 17 bytes found through a binary search tree. The
// packed stream is a storage format shared by the compiled modules, dialogs and
// sheets, so its bits must not change.

#include "platform/core/object.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class CCompressor : public CObject {
public:
    CCompressor();
    ~CCompressor() override;

    // Packs the text (up to its first NUL) into `packed`, replacing its content.
    // Any text packs: the output is sized for the worst case of nine bits a byte.
    bool Compress(const QString& text, QByteArray& packed);

    // Packs a script text so that every character comes back: the packer takes the text's
    // stored form (up to its first NUL; ScriptTextToBytes: windows-1251 when the text has it,
    // else UTF-8 after a byte-order mark). `length` receives the count of those bytes, which is
    // what the formats store as the text's length (for a windows-1251 text, its length in
    // characters, as older files have it).
    bool CompressText(const QString& text, QByteArray& packed, int& length);
    // Unpacks a text packed by CompressText or by older writers: false when `packed` does not
    // give exactly `length` bytes (or gives any for a length of 0). `text` is emptied first.
    bool ExpandText(const QByteArray& packed, int length, QString& text);

    // Unpacks `packed`, which must yield exactly `length` bytes, into `text`.
    // `text` is emptied first and receives the result only on success.
    bool Expand(const QByteArray& packed, QString& text, int length);
    // The same into a caller's buffer of at least length + 1 characters.
    bool Expand(const QByteArray& packed, char16_t* buffer, int length);

private:
    static constexpr int kWindow = 512;
    static constexpr int kMaxMatch = 17;
    static constexpr int kRoot = kWindow;

    int insertNode(int n);
    void deleteNode(int p);
    void takePlace(int old, int n);
    bool expandBytes(const QByteArray& packed, int length, QByteArray& out);
    void compressBytes(const QByteArray& in, QByteArray& packed);

    // Kept between calls on purpose: the bytes a previous call left in the window
    // may steer which earlier position a match refers to, never the text decoded.
    std::array<uint8_t, kWindow> m_window{};
    std::array<int, kWindow + 1> m_parent{};
    std::array<int, kWindow + 1> m_smaller{};
    std::array<int, kWindow + 1> m_larger{};
    int m_matchPosition = 0;
};
