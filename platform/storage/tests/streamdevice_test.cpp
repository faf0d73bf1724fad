// A document archive written into a stream through the device and read back.

#include "platform/storage/streamdevice.h"

#include "platform/core/archive.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(StreamDevice, CarriesAnArchiveThroughAStream)
{
    QTemporaryDir dir;
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(dir.filePath(QStringLiteral("doc.zdg")),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root),
              S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(root->CreateStream(QStringLiteral("Contents"), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream),
              S_OK);
    {
        // The archive is declared after the device it points to, so at the closing brace it is
        // destroyed first, and both are gone before the same stream is opened for reading.
        CStreamDevice device(stream);
        ASSERT_TRUE(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        CArchive ar(&device, CArchive::store);
        ar << DWORD(0x19990326) << QStringLiteral("Диалог");
        // 70000 bytes is more than a 16-bit length can hold (65535), so a length cut to 16 bits
        // would show when the array is read back.
        ar.WriteByteArray(QByteArray(70000, 'p'));
    }
    {
        CStreamDevice device(stream);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        // The stream also holds the number and the caption, so it must be longer than the array
        // alone.
        EXPECT_GT(device.size(), 70000);
        CArchive ar(&device, CArchive::load);
        DWORD magic = 0;
        QString caption;
        ar >> magic >> caption;
        EXPECT_EQ(magic, 0x19990326u);
        EXPECT_EQ(caption, QStringLiteral("Диалог"));
        EXPECT_EQ(ar.ReadByteArray(), QByteArray(70000, 'p'));
        EXPECT_EQ(device.lastError(), S_OK);
    }
    stream->Release();
    root->Release();
}
