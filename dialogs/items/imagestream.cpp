/*
 * Stores the images that items keep in their records and builds image lists from picture objects.
 * An image list travels as three numbers and one PNG strip with the images side by side, so reader
 * and writer must agree on field order and strip width. The readers check what they read and leave
 * through damaged(), which raises the archive exception. SerializeMarkedImageList wraps the list
 * form in a marker for records where a list is optional.
 */
#include "dialogs/items/imagestream.h"

#include "platform/com/olepicture.h"
#include "platform/core/archive.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

constexpr LONG kPictureTag = 0x0000746C; // "lt"
// Images larger than this on a side are not images a dialog shows: the record is damaged.
constexpr LONG kMaxImageSide = 1024;
// Together with the side limit this keeps the strip width in range of a LONG: 4096 images of 1024
// pixels make 4194304.
constexpr LONG kMaxImages = 4096;

[[noreturn]] void damaged(const char16_t* what)
{
    throw CArchiveException(CArchiveException::badIndex, QString::fromUtf16(what));
}

} // namespace

void WriteImageList(CArchive& ar, const CImageList& list)
{
    const int count = list.GetImageCount();
    const QSize size = list.ImageSize();
    ar << LONG(count) << LONG(size.width()) << LONG(size.height());
    // Three 16x16 images give a 48x16 strip. An empty list still gets the width of one image,
    // because a QImage of width 0 is null and cannot be saved.
    QImage strip(size.width() * std::max(count, 1), size.height(), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    {
        // The block ends the painter before the strip is saved.
        QPainter painter(&strip);
        for (int i = 0; i < count; ++i)
            painter.drawPixmap(i * size.width(), 0, list.GetImage(i));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    ar.WriteByteArray(png);
}

void ReadImageList(CArchive& ar, CImageList& list)
{
    list.DeleteImageList();
    LONG count = 0, cx = 0, cy = 0;
    ar >> count >> cx >> cy;
    if (count < 0 || count > kMaxImages || cx <= 0 || cy <= 0 || cx > kMaxImageSide || cy > kMaxImageSide)
        damaged(u"image list");
    // The writer stores a strip even for count 0, so the bytes are read before the early return;
    // otherwise the next field would be read from inside them.
    const QByteArray png = ar.ReadByteArray();
    list.Create(int(cx), int(cy));
    if (count == 0)
        return;
    // The strip's own header must agree with the counts before a pixel is decoded.
    QBuffer buffer(const_cast<QByteArray*>(&png));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    QImage strip;
    if (size.height() != cy || size.width() != cx * count || !reader.read(&strip))
        damaged(u"image list strip");
    list.Add(QPixmap::fromImage(strip));
}

void SerializeMarkedImageList(CArchive& ar, CImageList& list)
{
    if (ar.IsStoring()) {
        // A list created without images is stored as marker 0, so its image size is lost and it
        // reads back as not created.
        const bool has = list.IsCreated() && list.GetImageCount() > 0;
        ar << LONG(has ? kImageMarker : 0);
        if (has)
            WriteImageList(ar, list);
        return;
    }
    LONG marker = 0;
    ar >> marker;
    list.DeleteImageList();
    if (marker == kImageMarker)
        ReadImageList(ar, list);
}

void CopyImageList(CImageList& target, const CImageList& source)
{
    // A source that is created but holds no images still passes its image size on.
    target.DeleteImageList();
    if (!source.IsCreated())
        return;
    const QSize size = source.ImageSize();
    target.Create(size.width(), size.height());
    for (int i = 0; i < source.GetImageCount(); ++i)
        target.Add(source.GetImage(i));
}

QByteArray PictureBytes(IDispatch* picture)
{
    if (!picture)
        return {};
    auto* std = dynamic_cast<CStdPicture*>(CAutomationObject::FromIDispatch(picture));
    return std ? std->data() : QByteArray();
}

bool ImageListFromPicture(CImageList& list, IDispatch* picture, COLORREF mask)
{
    auto* std = picture ? dynamic_cast<CStdPicture*>(CAutomationObject::FromIDispatch(picture)) : nullptr;
    // Both failure returns come before Create, so a rejected picture leaves the list as it was.
    if (!std || std->GetType() != PICTYPE_BITMAP)
        return false;
    QImage bitmap;
    if (!bitmap.loadFromData(std->data()) || bitmap.height() <= 0)
        return false;
    // A 64x16 bitmap is cut into images of 16x16.
    const int side = bitmap.height();
    list.Create(side, side);
    list.Add(QPixmap::fromImage(bitmap), mask);
    return true;
}

void WritePictureStream(CArchive& ar, const QByteArray& bytes)
{
    ar << kPictureTag << LONG(bytes.size());
    ar.Write(bytes.constData(), UINT(bytes.size()));
}

QByteArray ReadPictureStream(CArchive& ar)
{
    LONG tag = 0, size = 0;
    ar >> tag >> size;
    if (tag != kPictureTag || size < 0 || size > ar.BytesRemaining())
        damaged(u"picture");
    QByteArray bytes(size, Qt::Uninitialized);
    ar.EnsureRead(bytes.data(), UINT(size));
    return bytes;
}
