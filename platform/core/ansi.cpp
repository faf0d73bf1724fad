#include "platform/core/ansi.h"

#include <algorithm>
#include <optional>

#include <QStringDecoder>
#include <QStringEncoder>

// Qt reaches windows-1251 through ICU; the name is not in Qt's own list of encodings
// but the converters accept it.
static constexpr const char* kCodePage = "windows-1251";

QString AnsiToQString(const char* bytes, qsizetype length)
{
    if (!bytes || length <= 0)
        return QString();
    QStringDecoder decoder(kCodePage);
    return decoder.decode(QByteArrayView(bytes, length));
}

QString AnsiToQString(const QByteArray& bytes)
{
    return AnsiToQString(bytes.constData(), bytes.size());
}

QByteArray QStringToAnsi(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    QStringEncoder encoder(kCodePage);
    QByteArray out = encoder.encode(text);
    // ICU marks a character the code page lacks with SUB (0x1A); the formats expect '?'.
    if (!out.contains('\x1A'))
        return out;
    if (!text.contains(QChar(0x1A)))
        return out.replace('\x1A', '?');
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString one = text.mid(i, n);
        i += n - 1;
        if (one == QChar(0x1A)) {
            out += '\x1A';
            continue;
        }
        QStringEncoder single(kCodePage);
        const QByteArray b = single.encode(one);
        out += (b == "\x1A") ? QByteArray("?") : b;
    }
    return out;
}

bool IsAnsiRepresentable(const QString& text)
{
    return AnsiToQString(QStringToAnsi(text)) == text;
}

namespace {
const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);

// The text of bytes that are UTF-8 throughout, or nothing.
std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool hasHighBytes(const QByteArray& bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}
} // namespace

QByteArray ScriptTextToBytes(const QString& text)
{
    // A windows-1251 text that would read back as UTF-8 (one that begins with the mark's three
    // bytes, or whose letters happen to form UTF-8 sequences) takes the UTF-8 form too.
    if (IsAnsiRepresentable(text)) {
        QByteArray ansi = QStringToAnsi(text);
        if (!ansi.startsWith(kUtf8Mark) && !(hasHighBytes(ansi) && decodeUtf8(ansi)))
            return ansi;
    }
    return kUtf8Mark + text.toUtf8();
}

QString ScriptTextFromBytes(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Mark)) {
        if (std::optional<QString> text = decodeUtf8(QByteArrayView(bytes).sliced(kUtf8Mark.size())))
            return *text;
    } else if (hasHighBytes(bytes)) {
        // A file written by a Linux editor is UTF-8 without a mark. Russian text in windows-1251
        // is never valid UTF-8 past a few letters, so such bytes are taken as UTF-8.
        if (std::optional<QString> text = decodeUtf8(bytes))
            return *text;
    }
    return AnsiToQString(bytes);
}
