#pragma once
// A byte array kept in an archive as a count followed by its bytes; the dialog
// and sheet documents store their packed script texts this way.

#include <QByteArray>

class CArchive;

class CByteArrayVS6 : public QByteArray {
public:
    using QByteArray::QByteArray;
    CByteArrayVS6(const QByteArray& bytes) : QByteArray(bytes) {}
    // Loading: reads a count and that many bytes (refused when the input is shorter).
    // Storing: writes the size as a count and the bytes.
    void Serialize2(CArchive& ar);
};
