// A compound file written by another program (the gsf tool of libgsf, made once
// with "gsf createole" from a small folder tree and committed) reads correctly.

#include "platform/storage/storage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opens a stream by name and returns what one Read delivers, cut to the count it reports. The
// buffer caps a result at 100000 bytes, well above the 5000-byte Big. A failed open is recorded
// here, because the empty array it returns would match an empty stream such as s00.
QByteArray readAll(IStorage* stg, const QString& name)
{
    IStream* s = nullptr;
    EXPECT_EQ(stg->OpenStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE, &s), S_OK) << name.toStdString();
    if (!s)
        return {};
    QByteArray out(100000, '\0');
    ULONG read = 0;
    s->Read(out.data(), ULONG(out.size()), &read);
    s->Release();
    out.truncate(int(read));
    return out;
}

// With ZEMVIK_SOURCE_DIR unset the path starts at /platform, and the existence check that opens
// the test stops it there.
QString fixture()
{
    return qEnvironmentVariable("ZEMVIK_SOURCE_DIR") + QStringLiteral("/platform/storage/tests/data/gsf-tree.cfb");
}

void checkTree(IStorage* root)
{
    EXPECT_EQ(readAll(root, QStringLiteral("Contents")), QByteArrayLiteral("small stream text"));
    QByteArray big;
    // The values run 3, 10, 17 and repeat after 251 bytes. That period does not divide a
    // power-of-two block size, so swapped or repeated blocks would show up as a mismatch.
    for (int i = 0; i < 5000; ++i)
        big.append(char((i * 7 + 3) % 251));
    EXPECT_EQ(readAll(root, QStringLiteral("Big")), big);
    // The names run from s00, which is empty, to s11, which holds 110 bytes of value 11.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(readAll(root, QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'))), QByteArray(i * 10, char(i)));
    IStorage* sub = nullptr;
    ASSERT_EQ(root->OpenStorage(QStringLiteral("Sub"), STGM_READ | STGM_SHARE_EXCLUSIVE, &sub), S_OK);
    EXPECT_EQ(readAll(sub, QStringLiteral("Contents")), QByteArrayLiteral("packed module"));
    IStorage* inner = nullptr;
    ASSERT_EQ(sub->OpenStorage(QStringLiteral("Inner"), STGM_READ | STGM_SHARE_EXCLUSIVE, &inner), S_OK);
    QByteArray deep;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 256; ++i)
            deep.append(char(i));
    EXPECT_EQ(readAll(inner, QStringLiteral("Deep")), deep);
    inner->Release();
    sub->Release();
}

} // namespace

TEST(ForeignCompoundFile, ReadsAndSurvivesARewrite)
{
    ASSERT_TRUE(QFile::exists(fixture()));
    IStorage* root = nullptr;
    ASSERT_EQ(StgOpenStorage(fixture(), STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    checkTree(root);
    root->Release();

    // Changed and committed by us, the foreign file keeps everything it held.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.cfb"));
    ASSERT_TRUE(QFile::copy(fixture(), copy));
    // QFile::copy carries permissions over, so a read-only fixture would give a copy that cannot
    // be opened for writing.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(StgOpenStorage(copy, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, &root), S_OK);
    IStream* s = nullptr;
    ASSERT_EQ(root->CreateStream(QStringLiteral("Added"), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &s), S_OK);
    s->Write("x", 1, nullptr);
    s->Release();
    // The storage is transacted, so without this commit the added stream would be dropped on
    // release.
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root->Release();
    ASSERT_EQ(StgOpenStorage(copy, STGM_READ | STGM_SHARE_DENY_WRITE, &root), S_OK);
    checkTree(root);
    EXPECT_EQ(readAll(root, QStringLiteral("Added")), QByteArrayLiteral("x"));
    root->Release();
}
