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

QString AnsiToQString(const QByteArray& bytes) { return AnsiToQString(bytes.constData(), bytes.size()); }

QByteArray QStringToAnsi(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    QStringEncoder encoder(kCodePage);
    QByteArray out = encoder.encode(text);
    return out;
}

bool IsAnsiRepresentable(const QString& text)
{
    return AnsiToQString(QStringToAnsi(text)) == text;
}
