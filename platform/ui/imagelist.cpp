/*
 * Cuts bitmap strips into equal pixmaps that are addressed by index, and can draw one of them over
 * another. A Create call has to succeed before Add accepts a strip, because it sets the cell size
 * used for the cutting. Overlay numbers are a second index into the same images, so clearing the
 * list drops both.
 */
#include "platform/ui/imagelist.h"

#include "platform/ui/resources.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>

BOOL CImageList::Create(int cx, int cy, UINT, int, int)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    DeleteImageList();
    m_cx = cx;
    m_cy = cy;
    m_created = true;
    return TRUE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    QPixmap strip = CResources::LoadBitmap(nBitmapID);
    if (strip.isNull())
        return FALSE;
    if (!Create(cx, strip.height(), 0, 0, nGrow))
        return FALSE;
    return Add(strip, crMask) >= 0;
}

void CImageList::DeleteImageList()
{
    m_images.clear();
    m_overlays.clear();
    m_created = false;
}

int CImageList::Add(const QPixmap& strip, COLORREF crMask)
{
    if (!m_created || strip.isNull())
        return -1;
    QImage img = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    if (crMask != CLR_NONE) {
        // Read before the loop, since the loop can clear pixel (0, 0) itself. A COLORREF keeps red
        // in its low byte, unlike QRgb, so the channels are repacked.
        QRgb mask =
            crMask == CLR_DEFAULT ? img.pixel(0, 0) : qRgb(GetRValue(crMask), GetGValue(crMask), GetBValue(crMask));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == (mask & 0xFFFFFF) && qAlpha(img.pixel(x, y)) == 255)
                    img.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    int first = int(m_images.size());
    // A 50-pixel strip with m_cx 16 gives images at 0, 16 and 32; the last 2 pixels are dropped.
    for (int x = 0; x + m_cx <= img.width(); x += m_cx)
        m_images.push_back(QPixmap::fromImage(img.copy(x, 0, m_cx, std::min(m_cy, img.height()))));
    return first;
}

QPixmap CImageList::GetImage(int nImage) const
{
    return nImage >= 0 && nImage < GetImageCount() ? m_images[size_t(nImage)] : QPixmap();
}

BOOL CImageList::SetOverlayImage(int nImage, int nOverlay)
{
    if (nImage < 0 || nImage >= GetImageCount() || nOverlay < 1 || nOverlay > 15)
        return FALSE;
    m_overlays[nOverlay] = nImage;
    return TRUE;
}

int CImageList::GetOverlayImage(int nOverlay) const
{
    auto it = m_overlays.find(nOverlay);
    return it == m_overlays.end() ? -1 : it->second;
}

QPixmap CImageList::GetImageWithOverlay(int nImage, int nOverlay) const
{
    QPixmap base = GetImage(nImage);
    int over = GetOverlayImage(nOverlay);
    if (base.isNull() || over < 0)
        return base;
    // Painting detaches this copy, so the stored image stays without the overlay.
    QPainter p(&base);
    p.drawPixmap(0, 0, GetImage(over));
    return base;
}
