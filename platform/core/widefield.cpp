/*
 * Moves text between strings and fixed-size UTF-16 fields whose size is given in bytes; both
 * copies zero the whole tail, and the reader stops at the first zero or at the field's end.
 */
#include "platform/core/widefield.h"

std::size_t CopyToWideField(char16_t* field, std::size_t bytes, const QString& text)
{
    if (!field || bytes < 2)
        return 0;
    // One unit is held back for the terminator: 10 bytes give a capacity of 4, so "ABCDEF" keeps
    // "ABCD".
    const std::size_t capacity = bytes / 2 - 1;
    const std::size_t n = std::min<std::size_t>(capacity, static_cast<std::size_t>(text.size()));
    std::memcpy(field, text.utf16(), n * sizeof(char16_t));
    // Zero the rest so that records compare and store byte for byte.
    std::memset(field + n, 0, (bytes / 2 - n) * sizeof(char16_t));
    return n;
}

std::size_t CopyToWideField(char16_t* field, std::size_t bytes, const char16_t* text)
{
    if (!field || bytes < 2)
        return 0;
    const std::size_t capacity = bytes / 2 - 1;
    std::size_t n = 0;
    if (text)
        while (n < capacity && text[n])
            ++n;
    // A null text leaves n at 0, so the field is only zeroed.
    if (n)
        std::memcpy(field, text, n * sizeof(char16_t));
    std::memset(field + n, 0, (bytes / 2 - n) * sizeof(char16_t));
    return n;
}

QString WideFieldToQString(const char16_t* field, std::size_t bytes)
{
    if (!field)
        return QString();
    std::size_t n = 0;
    while (n < bytes / 2 && field[n])
        ++n;
    return QString::fromUtf16(field, static_cast<qsizetype>(n));
}
