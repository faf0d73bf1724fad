#pragma once
// Tests of what a row or a field shows as its picture: that it shows one, and which.

#include <QAction>
#include <QIcon>
#include <QImage>

// The picture as the lists draw it, 16 pixels square; a null image when there is none.
inline QImage PictureOf(const QIcon& icon)
{
    return icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// True when the picture has pixels one can see, not only an empty slot of its strip.
inline bool ShowsPicture(const QIcon& icon)
{
    const QImage image = PictureOf(icon);
    int seen = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen += qAlpha(image.pixel(x, y)) >= 64;
    return seen >= 6;
}

// The picture a field with a dots button shows before its text: its first action, the dots the
// second.
inline QIcon FieldPicture(const QWidget* field)
{
    const QList<QAction*> actions = field ? field->actions() : QList<QAction*>();
    return actions.size() >= 2 ? actions.first()->icon() : QIcon();
}
