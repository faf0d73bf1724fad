#pragma once
// A private X display for one test (Xvfb), never the user's, whose screen the test reads as an
// image to find what a program shows there. Empty `name` when no Xvfb runs.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

class PrivateDisplay {
public:
    // The server keeps its screen in a file of `folder`.
    explicit PrivateDisplay(const QString& folder) : m_screenFile(folder + QStringLiteral("/Xvfb_screen0"))
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // The server takes a free display and writes its number once it accepts clients.
        m_server.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-fbdir"), folder,
                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (m_server.waitForStarted() && m_server.waitForReadyRead(60000))
            name = QLatin1Char(':') + QString::fromUtf8(m_server.readLine()).trimmed();
    }
    ~PrivateDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    QString name;

    // The screen as it is now; a null image when its file cannot be read.
    QImage Screen() const
    {
        QFile file(m_screenFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A window dump: a header of big-endian 32-bit fields (100 bytes) and the server's name,
        // the colour map (12 bytes a colour), then the rows of pixels.
        const QByteArray dump = file.readAll();
        if (dump.size() < 100)
            return {};
        const auto field = [&dump](int n) { return qint64(qFromBigEndian<quint32>(dump.constData() + 4 * n)); };
        const qint64 width = field(4), height = field(5), rowBytes = field(12);
        const qint64 start = field(0) + 12 * field(19);
        // 32 bits a pixel, low byte first: blue, green, red and one unused, as Qt's RGB32.
        if (field(7) != 0 || field(11) != 32 || width <= 0 || height <= 0 || rowBytes < 4 * width
            || start + rowBytes * height > dump.size())
            return {};
        return QImage(reinterpret_cast<const uchar*>(dump.constData() + start), int(width), int(height), int(rowBytes),
                      QImage::Format_RGB32)
            .copy();
    }

private:
    QString m_screenFile;
    QProcess m_server;
};

// Where `screen` shows `picture`: the centre of the first place, row by row, whose pixels have the
// colour of each opaque pixel of the picture while none under a clear one has a colour of those
// (a plain area of the picture's colour is no picture). Its half-opaque edges are not compared:
// they blend with whatever lies under them.
inline std::optional<QPoint> FindPicture(const QImage& screen, const QImage& picture)
{
    const QImage pic = picture.convertToFormat(QImage::Format_ARGB32);
    struct Dot {
        QPoint at;
        QRgb colour;
    };
    std::vector<Dot> opaque;
    std::vector<QPoint> clear;
    std::set<QRgb> colours;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
            const QRgb p = pic.pixel(x, y);
            if (qAlpha(p) == 255) {
                opaque.push_back({{x, y}, p & 0xFFFFFF});
                colours.insert(p & 0xFFFFFF);
            } else if (qAlpha(p) == 0) {
                clear.push_back({x, y});
            }
        }
    if (screen.isNull() || opaque.empty())
        return std::nullopt;
    const QImage s = screen.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y + pic.height() <= s.height(); ++y)
        for (int x = 0; x + pic.width() <= s.width(); ++x) {
            const auto shown = [&](QPoint p) {
                return reinterpret_cast<const QRgb*>(s.constScanLine(y + p.y()))[x + p.x()] & 0xFFFFFF;
            };
            if (std::all_of(opaque.begin(), opaque.end(), [&](const Dot& d) { return shown(d.at) == d.colour; })
                && std::none_of(clear.begin(), clear.end(), [&](QPoint p) { return colours.count(shown(p)) > 0; }))
                return QPoint(x + pic.width() / 2, y + pic.height() / 2);
        }
    return std::nullopt;
}
