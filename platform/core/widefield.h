#pragma once
// Fixed-width wide-text fields of database records: Bytes bytes of UTF-16, so a text
// copied in keeps at most Bytes/2 - 1 characters and is always terminated; longer
// input is cut.

#include "platform/core/types.h"

#include <QString>
#include <cstring>

// Copies text into a field of the given size in bytes; returns the characters kept.
std::size_t CopyToWideField(char16_t* field, std::size_t bytes, const QString& text);
std::size_t CopyToWideField(char16_t* field, std::size_t bytes, const char16_t* text); // NUL-terminated
// The text of a field: up to its terminator, never past its end.
QString WideFieldToQString(const char16_t* field, std::size_t bytes);

template <std::size_t Bytes>
struct WStrField {
    static_assert(Bytes >= 4 && Bytes % 2 == 0, "a wide field holds at least one character and its terminator");
    static constexpr std::size_t kBytes = Bytes;
    static constexpr std::size_t kChars = Bytes / 2;
    static constexpr std::size_t kMaxLength = Bytes / 2 - 1;

    char16_t data[Bytes / 2] = {};

    WStrField() = default;
    WStrField(const QString& text) { set(text); }
    WStrField& operator=(const QString& text)
    {
        set(text);
        return *this;
    }
    std::size_t set(const QString& text) { return CopyToWideField(data, Bytes, text); }
    std::size_t set(const char16_t* text) { return CopyToWideField(data, Bytes, text); }
    QString toQString() const { return WideFieldToQString(data, Bytes); }
    operator QString() const { return toQString(); }
    bool isEmpty() const { return data[0] == 0; }
    void clear() { std::memset(data, 0, sizeof data); }
    std::size_t length() const
    {
        std::size_t n = 0;
        while (n < kChars && data[n] != 0)
            ++n;
        return n;
    }
    const char16_t* c_str() const { return data; }
    char16_t* buffer() { return data; }
    bool operator==(const WStrField& other) const { return toQString() == other.toQString(); }
};
