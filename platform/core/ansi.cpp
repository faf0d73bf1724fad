#include "platform/core/ansi.h"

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
}

QByteArray ScriptTextToBytes(const QString& text)
{
    // A windows-1251 text that happens to begin with the mark's three bytes would read back as
    // UTF-8: it takes the UTF-8 form too.
    if (IsAnsiRepresentable(text)) {
        QByteArray ansi = QStringToAnsi(text);
        if (!ansi.startsWith(kUtf8Mark))
            return ansi;
    }
    return kUtf8Mark + text.toUtf8();
}

QString ScriptTextFromBytes(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Mark)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text =
            decoder.decode(QByteArrayView(bytes.constData() + kUtf8Mark.size(), bytes.size() - kUtf8Mark.size()));
        if (!decoder.hasError())
            return text;
    }
    return AnsiToQString(bytes);
}
