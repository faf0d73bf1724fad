// Deny modes across a commit: every commit puts a new file at the path, and the
// openers in other processes must meet the same share locks on it as before.

#include "platform/storage/storage.h"
#include "platform/storage/tests/comref.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace commitsharing_test {

// A second process that runs a body of storage calls step by step: at each step it
// reports a result and waits until the test lets it go on. The child reports through
// results only; assertions stay in the test's own process.
class Peer {
public:
    explicit Peer(const std::function<void(Peer&)>& body)
    {
        if (pipe(up_) != 0 || pipe(down_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(up_[0]);
            ::close(down_[1]);
            child_ = true;
            body(*this);
            _exit(0);
        }
        ::close(up_[1]);
        ::close(down_[0]);
    }
    ~Peer() { finish(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Child side: reports `result` and waits for the test.
    void say(HRESULT result)
    {
        if (::write(up_[1], &result, sizeof result) != sizeof result)
            _exit(2);
        char c;
        if (::read(down_[0], &c, 1) != 1)
            _exit(0);
    }

    // Test side: the next result the child reports (E_UNEXPECTED if it died).
    HRESULT heard()
    {
        HRESULT result = E_UNEXPECTED;
        return ::read(up_[0], &result, sizeof result) == sizeof result ? result : E_UNEXPECTED;
    }
    void goOn() { (void)!::write(down_[1], "g", 1); }

    // Lets the child run to its end and collects it.
    void finish()
    {
        if (child_ || pid_ <= 0)
            return;
        ::close(down_[1]);
        ::close(up_[0]);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    bool started() const { return pid_ > 0; }

private:
    int up_[2] = {-1, -1};
    int down_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool child_ = false;
};

constexpr DWORD kStream = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
const QString kContents = QStringLiteral("Contents");

HRESULT putStream(IStorage* stg, const QByteArray& data)
{
    Ref<IStream> s;
    if (const HRESULT hr = stg->CreateStream(kContents, kStream | STGM_CREATE, s.out()); FAILED(hr))
        return hr;
    return s->Write(data.constData(), ULONG(data.size()), nullptr);
}

QByteArray getStream(IStorage* stg)
{
    Ref<IStream> s;
    if (FAILED(stg->OpenStream(kContents, STGM_READ | STGM_SHARE_EXCLUSIVE, s.out())))
        return "(no stream)";
    QByteArray data(4096, '\0');
    ULONG read = 0;
    s->Read(data.data(), ULONG(data.size()), &read);
    return data.left(qsizetype(read));
}

// The content at `path` as a new opener sees it, or the open's error.
QByteArray contentsAt(const QString& path)
{
    Ref<IStorage> stg;
    const HRESULT hr = StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_NONE, stg.out());
    return SUCCEEDED(hr) ? getStream(stg.p) : QByteArray::number(unsigned(hr), 16);
}

HRESULT openProbe(const QString& path, DWORD mode)
{
    Ref<IStorage> stg;
    return StgOpenStorage(path, mode, stg.out());
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class CommitSharing : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    void makeFile(const QString& file, const QByteArray& data)
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(file, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root.out()), S_OK);
        ASSERT_EQ(putStream(root.p, data), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }

    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir dir;
};

// The holder commits twice; after each commit the file at the path is a new one,
// and every opener, by the path or by a link to it, still meets the deny mode. A
// reader that opened before the commits keeps the contents it opened.
TEST_F(CommitSharing, DenyModeFollowsEachCommit)
{
    const struct Row {
        const char* what;
        DWORD mode;
        bool viaLink;
    } rows[] = {
        {"transacted, deny write", STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, false},
        {"transacted, exclusive", STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, false},
        {"direct, deny write", STGM_READWRITE | STGM_SHARE_DENY_WRITE, false},
        {"direct, exclusive", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, false},
        {"write only, deny write", STGM_TRANSACTED | STGM_WRITE | STGM_SHARE_DENY_WRITE, false},
        {"transacted, deny write, through a link", STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, true},
        {"direct, exclusive, through a link", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString file = path(QStringLiteral("held%1.zcp").arg(n));
        const QString link = path(QStringLiteral("link%1.zcp").arg(n++));
        makeFile(file, "v0");
        ASSERT_TRUE(QFile::link(file, link));
        const QString opened = row.viaLink ? link : file;
        const bool exclusive = (row.mode & 0x70) == STGM_SHARE_EXCLUSIVE;

        Ref<IStorage> oldReader;
        if (!exclusive) {
            ASSERT_EQ(StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_NONE, oldReader.out()), S_OK);
        }

        Peer holder([&](Peer& me) {
            IStorage* root = nullptr;
            me.say(StgOpenStorage(opened, row.mode, &root));
            me.say(SUCCEEDED(putStream(root, "v1")) ? root->Commit(STGC_DEFAULT) : E_FAIL);
            me.say(SUCCEEDED(putStream(root, "v2")) ? root->Commit(STGC_DEFAULT) : E_FAIL);
            root->Release();
        });
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.heard(), S_OK);
        ino_t inode = inodeOf(file);
        for (const QByteArray& version : {QByteArray("v1"), QByteArray("v2")}) {
            holder.goOn();
            ASSERT_EQ(holder.heard(), S_OK) << version.constData();
            EXPECT_NE(inodeOf(file), inode) << "the commit wrote a new file";
            inode = inodeOf(file);
            for (const QString& probe : {file, link}) {
                EXPECT_EQ(openProbe(probe, STGM_READWRITE | STGM_SHARE_DENY_NONE), STG_E_SHAREVIOLATION);
                EXPECT_EQ(openProbe(probe, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_NONE),
                          STG_E_SHAREVIOLATION);
                EXPECT_EQ(openProbe(probe, STGM_READ | STGM_SHARE_DENY_WRITE), STG_E_SHAREVIOLATION);
                EXPECT_EQ(contentsAt(probe),
                          exclusive ? QByteArray::number(unsigned(STG_E_SHAREVIOLATION), 16) : version);
            }
        }
        if (oldReader.p) {
            EXPECT_EQ(getStream(oldReader.p), "v0");
        }
        holder.goOn();
        holder.finish();
        oldReader.reset();

        EXPECT_EQ(openProbe(file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE), S_OK); // all let go
        EXPECT_EQ(contentsAt(file), "v2");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    EXPECT_EQ(entries().size(), 2 * n) << entries().join(u' ').toStdString();
}

// A commit that fails leaves the old file at the path, still locked, and no
// partial file beside it; a later commit that fits goes through as usual.
TEST_F(CommitSharing, FailedCommitKeepsTheOldFileAndItsLocks)
{
    const QString file = path(QStringLiteral("full.zcp"));
    makeFile(file, "before");
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray before = raw.readAll();
    raw.close();

    Peer holder([&](Peer& me) {
        // The file size limit plays a full disk: writes past it fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        IStorage* root = nullptr;
        me.say(StgOpenStorage(file, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root));
        me.say(SUCCEEDED(putStream(root, QByteArray(256 * 1024, 'x'))) ? root->Commit(STGC_DEFAULT) : E_FAIL);
        me.say(SUCCEEDED(putStream(root, "after")) ? root->Commit(STGC_DEFAULT) : E_FAIL);
        root->Release();
    });
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.heard(), S_OK);
    holder.goOn();
    EXPECT_EQ(holder.heard(), STG_E_MEDIUMFULL);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), before);
    raw.close();
    EXPECT_EQ(entries(), (QStringList{QStringLiteral(".full.zcp.lock"), QStringLiteral("full.zcp")}));
    EXPECT_EQ(openProbe(file, STGM_READ | STGM_SHARE_DENY_NONE), STG_E_SHAREVIOLATION);

    holder.goOn();
    EXPECT_EQ(holder.heard(), S_OK);
    EXPECT_EQ(openProbe(file, STGM_READ | STGM_SHARE_DENY_NONE), STG_E_SHAREVIOLATION);
    holder.goOn();
    holder.finish();
    EXPECT_EQ(contentsAt(file), "after");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("full.zcp")});
}

// An opener that finds the file just before a commit renames the new one over it
// must not end up holding locks on the file that went away: while the holder keeps
// committing, no exclusive open may succeed, however the two interleave. Several
// openers at once make the unlucky interleavings likely enough to be seen.
TEST_F(CommitSharing, OpenRacingACommitNeverGetsTheReplacedFile)
{
    const QString file = path(QStringLiteral("busy.zcp"));
    makeFile(file, "0");
    Peer holder([&](Peer& me) {
        IStorage* root = nullptr;
        me.say(StgOpenStorage(file, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, &root));
        HRESULT result = S_OK;
        for (int i = 0; i < 400 && SUCCEEDED(result); ++i) {
            result = putStream(root, QByteArray::number(i));
            if (SUCCEEDED(result))
                result = root->Commit(STGC_DEFAULT);
        }
        me.say(result);
        root->Release();
    });
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.heard(), S_OK);
    std::atomic<bool> committing{true};
    std::atomic<int> attempts{0}, granted{0};
    std::vector<std::thread> openers;
    for (int t = 0; t < 3; ++t)
        openers.emplace_back([&] {
            while (committing) {
                ++attempts;
                Ref<IStorage> stg;
                if (StgOpenStorage(file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg.out()) != STG_E_SHAREVIOLATION)
                    ++granted;
            }
        });
    holder.goOn();
    const HRESULT done = holder.heard();
    committing = false;
    for (std::thread& t : openers)
        t.join();
    EXPECT_EQ(done, S_OK);
    EXPECT_EQ(granted, 0) << "of " << attempts << " attempts";
    holder.goOn();
}

// Openers that share the file with a writer keep their access and their deny modes when the
// writer commits and leaves: their locks are on the lock file beside the document, which no
// commit replaces. In each row an opener in another process holds the file, a writer here commits
// and closes, and then a probe that only that opener can refuse is refused until it lets go.
TEST_F(CommitSharing, OtherOpenersKeepTheirLocksAcrossACommit)
{
    constexpr DWORD kShared = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_NONE;
    const struct Row {
        const char* what;
        DWORD held;
        DWORD writer;
        DWORD probe;
    } rows[] = {
        {"a reader, against an exclusive open", STGM_READ | STGM_SHARE_DENY_NONE, kShared,
         STGM_READWRITE | STGM_SHARE_EXCLUSIVE},
        {"a reader, against a deny-read open", STGM_READ | STGM_SHARE_DENY_NONE, kShared,
         STGM_READ | STGM_SHARE_DENY_READ},
        {"a writer, against a deny-write open", kShared, kShared, STGM_READ | STGM_SHARE_DENY_WRITE},
        {"a writer that denies reading, against a reader", STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_READ,
         STGM_TRANSACTED | STGM_WRITE | STGM_SHARE_DENY_NONE, STGM_READ | STGM_SHARE_DENY_NONE},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString file = path(QStringLiteral("shared%1.zcp").arg(n++));
        makeFile(file, "v0");
        Peer held([&](Peer& me) {
            IStorage* root = nullptr;
            me.say(StgOpenStorage(file, row.held, &root));
            if (root)
                root->Release();
        });
        ASSERT_TRUE(held.started());
        ASSERT_EQ(held.heard(), S_OK);
        {
            Ref<IStorage> writer;
            ASSERT_EQ(StgOpenStorage(file, row.writer, writer.out()), S_OK);
            ASSERT_EQ(putStream(writer.p, "v1"), S_OK);
            ASSERT_EQ(writer->Commit(STGC_DEFAULT), S_OK);
        }
        EXPECT_EQ(openProbe(file, row.probe), STG_E_SHAREVIOLATION);
        held.goOn();
        held.finish();
        EXPECT_EQ(openProbe(file, row.probe), S_OK);
        EXPECT_EQ(contentsAt(file), "v1");
    }
    EXPECT_EQ(entries().size(), n) << "lock files stay after their last opener: " << entries().join(u' ').toStdString();
}

// The last opener to let go removes the lock file, while others may be opening it. None of them
// may end up holding locks on a removed lock file, which nobody else would meet: while a thread
// holds the file open, its own exclusive open must always be refused.
TEST_F(CommitSharing, RemovingTheLockFileNeverStrandsAnOpener)
{
    const QString file = path(QStringLiteral("busy.zcp"));
    makeFile(file, "0");
    std::atomic<int> stranded{0};
    std::vector<std::thread> openers;
    for (int t = 0; t < 4; ++t)
        openers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                Ref<IStorage> mine;
                if (StgOpenStorage(file, STGM_READ | STGM_SHARE_DENY_NONE, mine.out()) != S_OK)
                    continue;
                if (openProbe(file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE) != STG_E_SHAREVIOLATION)
                    ++stranded;
            }
        });
    for (std::thread& t : openers)
        t.join();
    EXPECT_EQ(stranded, 0);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("busy.zcp")});
}

} // namespace commitsharing_test
