#pragma once
// CImageList: a row of equally sized images cut from a bitmap strip, with a transparent colour
// and overlay images.

#include "platform/ui/wintypes.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <map>
#include <vector>

constexpr COLORREF CLR_DEFAULT = 0xFF000000; // the colour of the strip's top-left pixel
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

class CImageList {
public:
    // An empty list of images cx x cy; the growth is accepted for the platform's signature.
    BOOL Create(int cx, int cy, UINT nFlags = 0, int nInitial = 0, int nGrow = 0);
    // Creates the list from a strip of a bitmap resource cut into images cx pixels wide.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    BOOL IsCreated() const { return m_created; }
    void DeleteImageList();

    // Adds the images of a strip; pixels of crMask become transparent (CLR_DEFAULT: the colour of
    // the top-left pixel, CLR_NONE: none). Returns the index of the first image added, -1 on error.
    int Add(const QPixmap& strip, COLORREF crMask = CLR_NONE);
    int GetImageCount() const { return int(m_images.size()); }
    QSize ImageSize() const { return QSize(m_cx, m_cy); }
    QPixmap GetImage(int nImage) const;
    QIcon ExtractIcon(int nImage) const { return QIcon(GetImage(nImage)); }
    BOOL SetOverlayImage(int nImage, int nOverlay);
    int GetOverlayImage(int nOverlay) const;
    // The image with an overlay drawn over it.
    QPixmap GetImageWithOverlay(int nImage, int nOverlay) const;

private:
    bool m_created = false;
    int m_cx = 16;
    int m_cy = 16;
    std::vector<QPixmap> m_images;
    std::map<int, int> m_overlays;
};
