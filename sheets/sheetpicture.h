#pragma once
// Pictures placed on a sheet page: each is anchored at a cell, drawn at that cell's top-left
// corner in its own size, behind the cells or over them. A picture keeps the bytes of the image
// file it came from, which is what the book stores, and the image decoded from them.

#include "platform/core/types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class CArchive;
class CWnd;

struct CPagePicture {
    QByteArray data; // the image file's bytes
    QImage image;
    int width = 0; // pixels
    int height = 0;
    bool behind = false; // drawn before the cells' backgrounds

    bool IsNull() const { return image.isNull(); }
    // Decodes an image file's bytes; false (and a null picture) when they are not an image.
    bool SetData(const QByteArray& bytes);
    // The image file at `path`; false when it cannot be read or is not an image.
    bool Load(const QString& path);
    // The natural size in screen pixels.
    QSize NaturalSize() const;

    // The picture's stored form: a tag, the byte count, the file's bytes.
    void Write(CArchive& ar) const;
    // Reads what Write wrote; false for a picture whose bytes do not decode (it is dropped).
    bool Read(CArchive& ar);
};

// The picture dialog: a new picture's file (with a browse button) or an existing one's size and
// whether it lies behind the cells.
class CSheetInsertPicDlg {
public:
    QString m_strPath;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bBehind = false;
    bool m_bExisting = false; // the picture's properties: no path, no browsing

    // OK: true. The browse button loads the chosen file and takes its size; a file that is not
    // a picture shows IDS_SHEET_BADPICTURE.
    bool DoModal(CWnd* parent);
    // What the browse button does with a chosen file; false (after the message) when it is not
    // a picture.
    bool TakeFile(const QString& path);
};

// Not 45806: the shared language files give that id to the question about saving changes.
constexpr UINT IDS_SHEET_BADPICTURE = 45808;
