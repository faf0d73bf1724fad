#pragma once
// The stored forms of the images some items keep in their records: an image list (a strip of
// equally sized images) and a picture object (the bytes of its image file). Both readers check
// every size against what the archive still holds before they allocate.

#include "platform/ui/imagelist.h"

#include <QByteArray>

class CArchive;
struct IDispatch;

// Marker that precedes an image list or a picture in a record; 0 when none follows.
constexpr LONG kImageMarker = 0x16031964;

// An image list: image count, width and height, then the strip as PNG bytes.
void WriteImageList(CArchive& ar, const CImageList& list);
// Reads into `list` (emptied first); damage raises the archive's errors.
void ReadImageList(CArchive& ar, CImageList& list);
// The marker, then the list when it holds images; reading fills `list` when the marker says so.
void SerializeMarkedImageList(CArchive& ar, CImageList& list);
// A copy of `source` (empty when it has no images).
void CopyImageList(CImageList& target, const CImageList& source);
// Builds a list of square images cut from the bitmap of a picture object (the side is the
// bitmap's height); pixels of `mask` become transparent. False when `picture` holds no bitmap.
bool ImageListFromPicture(CImageList& list, IDispatch* picture, COLORREF mask);

// A picture's stream form: the tag "lt\0\0", the byte count, the bytes of the image file.
void WritePictureStream(CArchive& ar, const QByteArray& bytes);
QByteArray ReadPictureStream(CArchive& ar);
// The bytes of a standard picture object, empty for any other object.
QByteArray PictureBytes(IDispatch* picture);
