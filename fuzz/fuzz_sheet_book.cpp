// Any bytes read as a sheet book's "Contents" stream are either refused as damage or read into
// a book that can be stored again; nothing is read past its end, freed twice or leaked.

#include "platform/core/archive.h"
#include "platform/ui/modal.h"
#include "sheets/sheetdoc.h"

#include <QApplication>
#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    AfxSetMessageBoxHook([](const QString&, UINT, UINT) { return IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto* book = new CSheetDoc;
    try {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        CArchive load(&in, CArchive::load);
        book->Serialize(load);
        // What was read is stored again (the save reads its record back).
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        CArchive store(&out, CArchive::store);
        book->Serialize(store);
    } catch (const CArchiveException&) {
    }
    book->DeleteContents();
    book->ExternalRelease();
    return 0;
}
