// Storages and streams on real files: modes, transactions, deny modes, errors.

#include "platform/storage/storage.h"
#include "platform/storage/tests/comref.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Creates a file or sub-storage, replacing one that already has the name. Without STGM_TRANSACTED
// added, changes reach the file with no Commit.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Leaves out STGM_CREATE, so CreateStream with these flags refuses a name already in use.
constexpr DWORD kStream = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Googletest builds a new fixture object for each test, so each has its own directory and file
// names cannot clash between tests.
class StorageFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes a whole stream, replacing one of the same name because of STGM_CREATE. The Ref
    // releases the stream on return, so a caller can reopen it or commit at once. A failed ASSERT
    // leaves this helper but not the calling test.
    static void writeStream(IStorage* stg, const QString& name, const QByteArray& data)
    {
        Ref<IStream> s;
        ASSERT_EQ(stg->CreateStream(name, kStream | STGM_CREATE, s.out()), S_OK);
        ULONG written = 0;
        ASSERT_EQ(s->Write(data.constData(), ULONG(data.size()), &written), S_OK);
        ASSERT_EQ(written, ULONG(data.size()));
    }

    // Sizes the buffer from Stat and expects one Read to fill it. A failed open returns an empty
    // array and is not itself a test failure, so a caller that expects a missing stream must pass
    // result to tell it from an empty one.
    static QByteArray readStream(IStorage* stg, const QString& name, HRESULT* result = nullptr)
    {
        Ref<IStream> s;
        const HRESULT hr = stg->OpenStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE, s.out());
        if (result)
            *result = hr;
        if (FAILED(hr))
            return {};
        STATSTG st;
        // Just the size is needed, so the name is not asked for.
        EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
        QByteArray data(qsizetype(st.cbSize), '\0');
        ULONG read = 0;
        EXPECT_EQ(s->Read(data.data(), ULONG(data.size()), &read), S_OK);
        EXPECT_EQ(read, ULONG(data.size()));
        return data;
    }

    // Deletes the directory when the fixture is destroyed, which is after the storages local to a
    // test body have been released.
    QTemporaryDir dir;
};

} // namespace

// Writes a class id, a stream and a nested storage through two levels of transaction, then reads
// them back from a fresh open.
TEST_F(StorageFiles, WrittenFilesReadBack)
{
    const QString file = path(QStringLiteral("project.zcp"));
    const GUID cls{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(file, kCreate | STGM_TRANSACTED, root.out()), S_OK);
        ASSERT_EQ(WriteClassStg(root.p, cls), S_OK);
        writeStream(root.p, QStringLiteral("Contents"), QByteArray(5000, 'c'));
        Ref<IStorage> item;
        ASSERT_EQ(root->CreateStorage(QStringLiteral("Отчёт.zvb"), kCreate | STGM_TRANSACTED, item.out()), S_OK);
        writeStream(item.p, QStringLiteral("Contents"), QByteArrayLiteral("packed"));
        // This commit hands the item's changes to the root. They reach the file with the root's
        // own commit below.
        ASSERT_EQ(item->Commit(STGC_DEFAULT), S_OK);
        item.reset();
        ASSERT_EQ(root->Commit(STGC_OVERWRITE | STGC_ONLYIFCURRENT), S_OK);
    }
    EXPECT_EQ(StgIsStorageFile(file), S_OK);
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_WRITE, root.out()), S_OK);
    // Starts out different from cls, so a ReadClassStg that stored nothing would fail the
    // comparison.
    CLSID read = GUID_NULL;
    ASSERT_EQ(ReadClassStg(root.p, &read), S_OK);
    EXPECT_EQ(read, cls);
    EXPECT_EQ(readStream(root.p, QStringLiteral("CONTENTS")), QByteArray(5000, 'c')); // names ignore case
    Ref<IStorage> item;
    // Case is ignored beyond ASCII too: the name was created with a capital Cyrillic letter and a
    // lower-case extension, and is looked up the other way round.
    ASSERT_EQ(root->OpenStorage(QStringLiteral("отчёт.ZVB"), STGM_READ | STGM_SHARE_EXCLUSIVE, item.out()), S_OK);
    EXPECT_EQ(readStream(item.p, QStringLiteral("Contents")), QByteArrayLiteral("packed"));
}

// Follows one file through a revert, a release without commit, and a nested commit. Each block
// closes its storage, so the next one sees what the file holds and not leftover state in memory.
TEST_F(StorageFiles, TransactedChangesWaitForCommitAndRevert)
{
    const QString file = path(QStringLiteral("t.zdg"));
    {
        Ref<IStorage> root;
        // Direct mode: the stream is in the file after release, with no Commit.
        ASSERT_EQ(StgCreateDocfile(file, kCreate, root.out()), S_OK);
        writeStream(root.p, QStringLiteral("Contents"), QByteArrayLiteral("old"));
    }
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(file, STGM_READWRITE | STGM_SHARE_DENY_WRITE | STGM_TRANSACTED, root.out()), S_OK);
        Ref<IStream> s;
        ASSERT_EQ(root->OpenStream(QStringLiteral("Contents"), kStream, s.out()), S_OK);
        // The new text is as long as the old, so the later comparison rests on the content and not
        // on the size.
        ASSERT_EQ(s->Write("new", 3, nullptr), S_OK);
        ASSERT_EQ(root->Revert(), S_OK);
        EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_REVERTED); // objects under a revert are dead
        s.reset();
        EXPECT_EQ(readStream(root.p, QStringLiteral("Contents")), QByteArrayLiteral("old"));
        // Shows that the root itself stays usable after Revert, although the stream opened before
        // it does not.
        writeStream(root.p, QStringLiteral("Contents"), QByteArrayLiteral("discarded"));
        // Released without commit: the file keeps what it had.
    }
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, root.out()), S_OK);
        EXPECT_EQ(readStream(root.p, QStringLiteral("Contents")), QByteArrayLiteral("old"));
        // A committed sub-storage reaches the file only with its parent's commit.
        Ref<IStorage> sub;
        ASSERT_EQ(root->CreateStorage(QStringLiteral("Item"), kCreate | STGM_TRANSACTED, sub.out()), S_OK);
        writeStream(sub.p, QStringLiteral("Contents"), QByteArrayLiteral("item"));
        ASSERT_EQ(sub->Commit(STGC_DEFAULT), S_OK);
        // Written after the sub-storage's own commit, so it is lost when sub is released, even
        // though the root commits afterwards.
        writeStream(sub.p, QStringLiteral("Later"), QByteArrayLiteral("never committed"));
        sub.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(file, STGM_READ | STGM_SHARE_EXCLUSIVE, root.out()), S_OK);
    Ref<IStorage> sub;
    ASSERT_EQ(root->OpenStorage(QStringLiteral("Item"), STGM_READ | STGM_SHARE_EXCLUSIVE, sub.out()), S_OK);
    EXPECT_EQ(readStream(sub.p, QStringLiteral("Contents")), QByteArrayLiteral("item"));
    HRESULT hr = S_OK;
    // The result code matters here, since the returned array would be empty for an empty stream as
    // well.
    readStream(sub.p, QStringLiteral("Later"), &hr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
}

// Lists the directory with hidden files included, because the lock file's name starts with a dot.
// A temporary file left behind by the commit would make the list comparison fail.
TEST_F(StorageFiles, CommitReplacesTheFileWholeAndLeavesNoTemporaries)
{
    const QString file = path(QStringLiteral("a.zsh"));
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(file, kCreate | STGM_TRANSACTED, root.out()), S_OK);
    writeStream(root.p, QStringLiteral("Contents"), QByteArray(10000, 'z'));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // Beside the file only its lock file, while it is open.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".a.zsh.lock"), QStringLiteral("a.zsh")}));
    // The file stays locked as before after being replaced.
    Ref<IStorage> other;
    // Asking for nothing but reading is still refused, because root was created with
    // STGM_SHARE_EXCLUSIVE.
    EXPECT_EQ(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_NONE, other.out()), STG_E_SHAREVIOLATION);
    root.reset();
    // Releasing the storage takes the lock file away.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.zsh")});
}

// Sharing is checked in both directions. The second opener fails if it wants access the first
// denies, or if it denies access the first already has. For example, a reader that denies writing
// is refused while a writer is open, even though that writer denies nothing.
TEST_F(StorageFiles, DenyModesBetweenOpeners)
{
    const QString file = path(QStringLiteral("d.zcp"));
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(file, kCreate, root.out()), S_OK);
    }
    // The flags of two openers in order, and the result the second gets while the first still
    // holds the file.
    struct Case {
        DWORD first;
        DWORD second;
        HRESULT expected;
    } cases[] = {
        {STGM_READWRITE | STGM_SHARE_EXCLUSIVE, STGM_READ | STGM_SHARE_DENY_NONE, STG_E_SHAREVIOLATION},
        {STGM_READWRITE | STGM_SHARE_DENY_WRITE, STGM_READ | STGM_SHARE_DENY_NONE, S_OK},
        {STGM_READWRITE | STGM_SHARE_DENY_WRITE, STGM_READWRITE | STGM_SHARE_DENY_NONE, STG_E_SHAREVIOLATION},
        {STGM_READ | STGM_SHARE_DENY_WRITE, STGM_READ | STGM_SHARE_DENY_WRITE, S_OK},
        {STGM_READWRITE | STGM_SHARE_DENY_NONE, STGM_READ | STGM_SHARE_DENY_WRITE, STG_E_SHAREVIOLATION},
        {STGM_READ | STGM_SHARE_DENY_NONE, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, STG_E_SHAREVIOLATION},
        {STGM_READ | STGM_SHARE_DENY_NONE | STGM_DIRECT_SWMR, STGM_READ | STGM_SHARE_DENY_NONE, S_OK},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that both are released before the next case. A lock carried
        // over would change that case's result.
        Ref<IStorage> a, b;
        ASSERT_EQ(StgOpenStorage(file, c.first | STGM_TRANSACTED, a.out()), S_OK);
        EXPECT_EQ(StgOpenStorage(file, c.second | STGM_TRANSACTED, b.out()), c.expected)
            << std::hex << c.first << " then " << c.second;
    }
    // The document-open fallback: held for writing elsewhere, it still opens read-only.
    Ref<IStorage> writer, reader;
    ASSERT_EQ(StgOpenStorage(file, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, writer.out()), S_OK);
    // Refused because this opener wants to write while the writer denies writing.
    EXPECT_EQ(StgOpenStorage(file, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, reader.out()),
              STG_E_SHAREVIOLATION);
    // Succeeds because it does not write and denies nothing, while the writer denies others only
    // writing.
    EXPECT_EQ(StgOpenStorage(file, STGM_DIRECT_SWMR | STGM_READ | STGM_SHARE_DENY_NONE, reader.out()), S_OK);
}

// Reuses stg for a run of failing calls, then keeps one open storage in it for the checks on
// element names. Ref::out releases whatever it held before each call.
TEST_F(StorageFiles, ErrorCodes)
{
    Ref<IStorage> stg;
    EXPECT_EQ(StgOpenStorage(path(QStringLiteral("missing.zcp")), STGM_READ | STGM_SHARE_DENY_WRITE, stg.out()),
              STG_E_FILENOTFOUND);
    // A missing folder on the way gives a different code from a missing file in an existing
    // folder.
    EXPECT_EQ(StgOpenStorage(path(QStringLiteral("no/such/dir.zcp")), STGM_READ, stg.out()), STG_E_PATHNOTFOUND);
    EXPECT_EQ(StgIsStorageFile(path(QStringLiteral("missing.zcp"))), STG_E_FILENOTFOUND);

    const QString flat = path(QStringLiteral("flat.txt"));
    QFile f(flat);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text, not a compound file");
    f.close();
    // S_FALSE is a success code, so a FAILED check would not tell this answer from a yes. The
    // exact value has to be compared.
    EXPECT_EQ(StgIsStorageFile(flat), S_FALSE);
    EXPECT_EQ(StgOpenStorage(flat, STGM_READ | STGM_SHARE_DENY_WRITE, stg.out()), STG_E_FILEALREADYEXISTS);
    // There is no STGM_CREATE here, so an existing file is refused and not overwritten.
    EXPECT_EQ(StgCreateDocfile(flat, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg.out()), STG_E_FILEALREADYEXISTS);

    const QString damaged = path(QStringLiteral("damaged.zcp"));
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(damaged, kCreate, root.out()), S_OK);
        writeStream(root.p, QStringLiteral("Contents"), QByteArray(9000, 'd'));
    }
    // The first 2048 bytes survive, so the file still begins as a compound file, but its 9000-byte
    // stream no longer fits. That is why the result is corruption and not the code for a flat
    // file.
    ASSERT_TRUE(QFile::resize(damaged, 2048));
    EXPECT_EQ(StgOpenStorage(damaged, STGM_READ | STGM_SHARE_DENY_WRITE, stg.out()), STG_E_DOCFILECORRUPT);

    // A new file cannot be created with read access alone.
    EXPECT_EQ(StgCreateDocfile(path(QStringLiteral("x")), STGM_READ | STGM_SHARE_EXCLUSIVE | STGM_CREATE, stg.out()),
              STG_E_INVALIDFLAG);
    // The two flags contradict each other: one replaces the old content, the other keeps it as a
    // stream.
    EXPECT_EQ(StgCreateDocfile(path(QStringLiteral("x")), kCreate | STGM_CONVERT, stg.out()), STG_E_INVALIDFLAG);

    ASSERT_EQ(StgCreateDocfile(path(QStringLiteral("names.zcp")), kCreate, stg.out()), S_OK);
    Ref<IStream> s;
    // A name may have up to 31 characters, so 32 fails here and 31 passes below. Path separators
    // and an empty name are refused too.
    for (const QString& bad : {QString(32, u'n'), QStringLiteral("C:\\path\\file.zvb"), QStringLiteral("a/b"), QString()})
        EXPECT_EQ(stg->CreateStream(bad, kStream, s.out()), STG_E_INVALIDNAME) << bad.toStdString();
    EXPECT_EQ(stg->CreateStream(QString(31, u'n'), kStream, s.out()), S_OK);
    Ref<IStream> again;
    // The upper-case name finds the same stream, which s still holds exclusively.
    EXPECT_EQ(stg->OpenStream(QString(31, u'N'), kStream, again.out()), STG_E_ACCESSDENIED); // already open
    s.reset();
    // The stream has just been closed, so this failure comes from the name being taken and not
    // from the stream being open.
    EXPECT_EQ(stg->CreateStream(QString(31, u'n'), kStream, s.out()), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(stg->OpenStream(QStringLiteral("nothing"), kStream, s.out()), STG_E_FILENOTFOUND);
    Ref<IStorage> sub;
    // The lookup goes by kind as well as name, so a stream does not count as a storage that was
    // found.
    EXPECT_EQ(stg->OpenStorage(QString(31, u'n'), kStream, sub.out()), STG_E_FILENOTFOUND); // it is a stream
}

// Makes its changes in direct mode, then opens the file again to see that they were written.
TEST_F(StorageFiles, ElementsAreRenamedAndDestroyed)
{
    const QString file = path(QStringLiteral("r.zcp"));
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(file, kCreate, root.out()), S_OK);
        writeStream(root.p, QStringLiteral("One"), QByteArrayLiteral("1"));
        writeStream(root.p, QStringLiteral("Two"), QByteArrayLiteral("2"));
        writeStream(root.p, QStringLiteral("Three"), QByteArrayLiteral("3"));
        // Names are compared without case, so TWO collides with the existing Two.
        EXPECT_EQ(root->RenameElement(QStringLiteral("One"), QStringLiteral("TWO")), STG_E_FILEALREADYEXISTS);
        EXPECT_EQ(root->RenameElement(QStringLiteral("None"), QStringLiteral("Four")), STG_E_FILENOTFOUND);
        // A new name has to meet the same rules as the name of a created element.
        EXPECT_EQ(root->RenameElement(QStringLiteral("One"), QStringLiteral("a\\b")), STG_E_INVALIDNAME);
        // Also shows that the refused renames above left One in place.
        EXPECT_EQ(root->RenameElement(QStringLiteral("One"), QStringLiteral("Uno")), S_OK);
        EXPECT_EQ(root->DestroyElement(QStringLiteral("two")), S_OK);
        EXPECT_EQ(root->DestroyElement(QStringLiteral("two")), STG_E_FILENOTFOUND);
    } // direct mode: written on release
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_WRITE, root.out()), S_OK);
    HRESULT hr = S_OK;
    // The content follows the stream to its new name.
    EXPECT_EQ(readStream(root.p, QStringLiteral("Uno")), QByteArrayLiteral("1"));
    readStream(root.p, QStringLiteral("One"), &hr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
    // Reusing hr is fine, because readStream stores a result on every call, whether the open
    // succeeds or fails.
    readStream(root.p, QStringLiteral("Two"), &hr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
    EXPECT_EQ(readStream(root.p, QStringLiteral("Three")), QByteArrayLiteral("3"));
    Ref<IStream> s;
    // The root was opened with STGM_READ, and asking for write access on the stream does not get
    // round that.
    EXPECT_EQ(root->CreateStream(QStringLiteral("New"), kStream, s.out()), STG_E_ACCESSDENIED); // read-only
}

// Covers files whose fate depends on creation flags: a flat file that is converted, a scratch file
// deleted on release, and a create that fails.
TEST_F(StorageFiles, FlatFilesConvertAndTemporaryFilesVanish)
{
    const QString flat = path(QStringLiteral("old.mss"));
    QFile f(flat);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("flat content");
    f.close();
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(flat, STGM_CONVERT | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE,
                                   root.out()),
                  STG_S_CONVERTED);
        // The old bytes of the flat file appear as a stream named Contents.
        EXPECT_EQ(readStream(root.p, QStringLiteral("Contents")), QByteArrayLiteral("flat content"));
        EXPECT_EQ(StgIsStorageFile(flat), S_FALSE); // transacted: the file is untouched until commit
    }
    // The conversion was released without a commit, so it was dropped and the flat file remains.
    EXPECT_EQ(StgIsStorageFile(flat), S_FALSE);

    QString tempPath;
    {
        Ref<IStorage> temp;
        // With no name given, the storage chooses a path itself, and Stat is how the test learns
        // it.
        ASSERT_EQ(StgCreateDocfile(nullptr, STGM_TRANSACTED | kCreate | STGM_DELETEONRELEASE, 0, temp.out()), S_OK);
        STATSTG st;
        ASSERT_EQ(temp->Stat(&st, STATFLAG_DEFAULT), S_OK);
        // Kept outside the block because the path is needed after the storage is gone.
        tempPath = st.pwcsName;
        EXPECT_TRUE(QFile::exists(tempPath));
        writeStream(temp.p, QStringLiteral("Contents"), QByteArrayLiteral("scratch"));
        // Even a committed file is deleted on release when STGM_DELETEONRELEASE is set.
        EXPECT_EQ(temp->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_FALSE(QFile::exists(tempPath));

    // A create that fails leaves the named file alone, even when it was asked
    // to delete the file on release: it never handed out a storage to release.
    const QString pipe = path(QStringLiteral("pipe"));
    // A named pipe exists under its name but is no regular file to convert, which makes the create
    // fail.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Ref<IStorage> failed;
    EXPECT_TRUE(FAILED(StgCreateDocfile(pipe, STGM_CONVERT | STGM_DELETEONRELEASE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        failed.out())));
    EXPECT_TRUE(QFileInfo::exists(pipe));
}

// Traces one stream: ten zero bytes and "ab" make 12 bytes, cutting to 11 drops the b, and a read
// from the start gives ten zeros and an a.
TEST_F(StorageFiles, StreamsSeekGrowAndShrink)
{
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path(QStringLiteral("s.zcp")), kCreate, root.out()), S_OK);
    Ref<IStream> s;
    ASSERT_EQ(root->CreateStream(QStringLiteral("S"), kStream, s.out()), S_OK);
    ULONGLONG pos = 0;
    ASSERT_EQ(s->Seek(10, STREAM_SEEK_SET, &pos), S_OK);
    ASSERT_EQ(s->Write("ab", 2, nullptr), S_OK); // a gap reads as zeros
    // One byte before the end of 12 is position 11.
    EXPECT_EQ(s->Seek(-1, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 11u);
    // From 11, going back 20 would land at -9, before the start, so the seek is refused.
    EXPECT_EQ(s->Seek(-20, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(s->SetSize(11), S_OK);
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    char buf[32];
    ULONG read = 0;
    // Asks for 32 bytes where 11 exist. A short read still returns S_OK, so the count is what
    // tells how much of buf is valid.
    ASSERT_EQ(s->Read(buf, sizeof buf, &read), S_OK);
    EXPECT_EQ(QByteArray(buf, int(read)), QByteArray(10, '\0') + 'a');
    ASSERT_EQ(s->Read(buf, sizeof buf, &read), S_OK);
    EXPECT_EQ(read, 0u); // reading at the end is no error
}

TEST_F(StorageFiles, MemoryStreamsTakeCopiesOfFileStreams)
{
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path(QStringLiteral("m.zcp")), kCreate, root.out()), S_OK);
    writeStream(root.p, QStringLiteral("State"), QByteArrayLiteral("control state"));
    Ref<IStream> from, memory;
    ASSERT_EQ(root->OpenStream(QStringLiteral("State"), kStream, from.out()), S_OK);
    ASSERT_EQ(CreateStreamOnMemory(QByteArrayLiteral(">"), memory.out()), S_OK);
    // Moves behind the initial ">", so that the copy is appended and does not overwrite it.
    ASSERT_EQ(memory->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
    ULONGLONG read = 0, written = 0;
    // Copies 7 of the 13 bytes in "control state", which shows that the limit is kept. Both
    // streams work from their current positions.
    ASSERT_EQ(from->CopyTo(memory.p, 7, &read, &written), S_OK);
    EXPECT_EQ(read, 7u);
    EXPECT_EQ(written, 7u);
    // The copy left the position at the end, so it has to go back before reading.
    ASSERT_EQ(memory->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    char buf[16];
    ULONG n = 0;
    ASSERT_EQ(memory->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(QByteArray(buf, int(n)), QByteArrayLiteral(">control"));
}

// Committing replaces the file whole. If that replaced the link itself, the link would turn into a
// plain file and real.zcp would keep its old content.
TEST_F(StorageFiles, SavingThroughALinkReplacesItsTarget)
{
    const QString target = path(QStringLiteral("real.zcp"));
    const QString link = path(QStringLiteral("link.zcp"));
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(target, kCreate, root.out()), S_OK);
    }
    ASSERT_TRUE(QFile::link(target, link));
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(link, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, root.out()), S_OK);
        writeStream(root.p, QStringLiteral("Contents"), QByteArrayLiteral("via link"));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    Ref<IStorage> root;
    // Opened by the target's own path, so the data must have gone there.
    ASSERT_EQ(StgOpenStorage(target, STGM_READ | STGM_SHARE_DENY_WRITE, root.out()), S_OK);
    EXPECT_EQ(readStream(root.p, QStringLiteral("Contents")), QByteArrayLiteral("via link"));
}

// A link to a file not made yet: creating through it makes that file and keeps the
// link, whether the link names its target relative to itself or in full.
TEST_F(StorageFiles, CreatingThroughALinkMakesItsTarget)
{
    // Each round uses its own target and link names, so the second does not find files made by the
    // first.
    for (const bool relative : {true, false}) {
        const QString target = path(relative ? QStringLiteral("near.zcp") : QStringLiteral("far.zcp"));
        const QString link = path(QStringLiteral("to-%1").arg(QFileInfo(target).fileName()));
        // The relative link holds just "near.zcp", which is resolved from the link's folder and
        // not from the working directory. The other link holds the full path.
        const QByteArray linkTo = relative ? QFile::encodeName(QFileInfo(target).fileName()) : QFile::encodeName(target);
        ASSERT_EQ(symlink(linkTo.constData(), QFile::encodeName(link).constData()), 0);
        {
            Ref<IStorage> root;
            ASSERT_EQ(StgCreateDocfile(link, kCreate, root.out()), S_OK);
            writeStream(root.p, QStringLiteral("Contents"), QByteArrayLiteral("made"));
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(target, STGM_READ | STGM_SHARE_DENY_WRITE, root.out()), S_OK);
        EXPECT_EQ(readStream(root.p, QStringLiteral("Contents")), QByteArrayLiteral("made"));
    }
    // Two targets and two links make 4. A lock or temporary file left behind, or a target made in
    // the wrong place, would change the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

// A child process holds the file while the parent tries to open it. The ready pipe brings the
// child's result to the parent, and the done pipe tells the child that it may end.
TEST_F(StorageFiles, DenyModesHoldAcrossProcesses)
{
    const QString file = path(QStringLiteral("p.zcp"));
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(file, kCreate, root.out()), S_OK);
    }
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through the pipe and not through test assertions, which would be recorded
    // in its own copy of the test state.
    if (child == 0) {
        // A plain pointer that is not released, so the hold on the file ends with the process
        // itself.
        IStorage* held = nullptr;
        const char ok = StgOpenStorage(file, STGM_READWRITE | STGM_SHARE_DENY_WRITE, &held) == S_OK ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(done[0], &c, 1);
        // Ends without running destructors. Otherwise the child's copy of the fixture could delete
        // the directory the parent is still using.
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried its open, so the checks below do not depend on timing.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    Ref<IStorage> mine;
    EXPECT_EQ(StgOpenStorage(file, STGM_READWRITE | STGM_SHARE_DENY_NONE, mine.out()), STG_E_SHAREVIOLATION);
    // The child denies writing but not reading, and this opener denies nothing, so the two can
    // share the file.
    EXPECT_EQ(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_NONE, mine.out()), S_OK);
    mine.reset();
    (void)!write(done[1], "x", 1);
    int status = 0;
    // Waits until the child is gone. Before that it could still hold the file, and the exclusive
    // open below would fail.
    waitpid(child, &status, 0);
    EXPECT_EQ(StgOpenStorage(file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, mine.out()), S_OK); // released on exit
}
