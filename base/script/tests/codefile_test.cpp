// Code files in their three forms: plain text, packed file, item of a project file.
#include "base/script/codefile.h"
#include "base/script/scriptdocument.h"
#include "base/ui/tests/uitest.h"
#include "platform/core/context.h"
#include "platform/storage/storage.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives every test an empty directory of its own and records message boxes instead of showing
// them, so a test can check both what was reported and that nothing was.
class CodeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The expected texts in most tests are Russian; the test of the English interface loads
        // its own language over this.
        ASSERT_TRUE(LoadUiLibraries("rus"));
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT id) {
            messages << text;
            ids << id;
            // The answer given for the box, equal to IDOK, so that a report does not stop the
            // test.
            return 1;
        });
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A failed ASSERT in a helper leaves only the helper; the test itself runs on with the failure
    // recorded.
    void writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    ScopedContext context; // the message box of this test alone
    QStringList messages;
    QList<UINT> ids;
    // Cyrillic letters and CRLF line ends make a wrong code page or a line-end conversion show up
    // as a difference.
    const QString text = QStringLiteral("Sub Main()\r\n  MsgBox \"Проводка сохранена\"\r\nEnd Sub\r\n");
};

TEST_F(CodeFileTest, PackedFileRoundTripsAndHasTheDocumentedHeader)
{
    ASSERT_TRUE(SaveCodeToFile(path("m.zvc"), text));
    QFile f(path("m.zvc"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GE(bytes.size(), 16);
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("2603991902000001"));
    // Bytes 8 to 11 hold the text's length in characters, lowest byte first. The sample has 52
    // characters, so 34 00 00 00 is expected. The expression fits lengths up to 255, which need
    // one byte.
    EXPECT_EQ(bytes.mid(8, 4),
              QByteArray::fromHex(QByteArray::number(text.size(), 16).rightJustified(2, '0') + "000000"));

    QString loaded;
    bool packed = false;
    ASSERT_TRUE(LoadCodeFromFile(path("m.zvc"), QStringLiteral("m.zvc"), loaded, packed));
    EXPECT_TRUE(packed);
    EXPECT_EQ(loaded, text);

    // The empty text: a bare header.
    QByteArray empty;
    ASSERT_TRUE(PackCodeText(QString(), empty));
    EXPECT_EQ(empty, QByteArray::fromHex("26039919020000010000000000000000"));
    // Starts with something in it, to prove that unpacking an empty text clears the target.
    QString back = QStringLiteral("x");
    EXPECT_EQ(UnpackCodeText(empty, back), CodeUnpack::Packed);
    EXPECT_TRUE(back.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CodeFileTest, PlainFilesAndTheEdgesOfTheMagic)
{
    writeBytes("plain.zvb", QStringEncoder("windows-1251").encode(text));
    writeBytes("empty.zvb", QByteArray());
    // These are the first two bytes of the packed header and nothing more. Too short to be the
    // magic, they must be read as two characters of plain text.
    writeBytes("short.zvb", QByteArray("\x26\x03", 2));
    QString loaded;
    // Starts as true, so the false below proves that loading a plain file writes the flag.
    bool packed = true;
    ASSERT_TRUE(LoadCodeFromFile(path("plain.zvb"), QStringLiteral("plain.zvb"), loaded, packed));
    EXPECT_FALSE(packed);
    EXPECT_EQ(loaded, text);

    packed = true; // an empty file leaves the flag alone
    ASSERT_TRUE(LoadCodeFromFile(path("empty.zvb"), QStringLiteral("empty.zvb"), loaded, packed));
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_TRUE(packed);

    ASSERT_TRUE(LoadCodeFromFile(path("short.zvb"), QStringLiteral("short.zvb"), loaded, packed));
    EXPECT_FALSE(packed);
    EXPECT_EQ(loaded.size(), 2);

    EXPECT_FALSE(LoadCodeFromFile(path("none.zvb"), QStringLiteral("none.zvb"), loaded, packed));
    // The count of one also shows that the three loads before this one reported nothing.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Файл none.zvb не найден"));
    EXPECT_EQ(ids[0], 45790u);
}

// The messages about code files speak the interface language: in English a missing module, a
// damaged one and a project item that is not there read in English.
TEST_F(CodeFileTest, AnEnglishInterfaceReportsCodeFilesInEnglish)
{
    ASSERT_TRUE(LoadUiLibraries("eng"));
    QByteArray bytes;
    ASSERT_TRUE(PackCodeText(text, bytes));
    // Ten bytes keep the eight that mark a packed file but break off inside the 16-byte header, so
    // the file counts as damaged and not as plain text.
    writeBytes("bad.zvc", bytes.left(10));
    QString loaded, resolved;
    bool packed = false;
    EXPECT_FALSE(LoadCodeFromFile(path("none.zvb"), QStringLiteral("none.zvb"), loaded, packed));
    EXPECT_FALSE(LoadCodeFromFile(path("bad.zvc"), QStringLiteral("bad.zvc"), loaded, packed));
    {
        // The block closes the project before it is read; it was created with exclusive sharing
        // and would otherwise block the load. Committed without items, it is a valid project in
        // which nothing can be found.
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path("p.zcp"), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root), S_OK);
        ASSERT_EQ(root->Commit(0), S_OK);
    }
    EXPECT_FALSE(LoadCodeFromStorage(path("p.zcp"), QStringLiteral("Nope.zvb"), loaded, resolved));
    // The messages follow the order of the three loads. The missing file is reported by the short
    // name passed in, the damaged one by its full path.
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("File none.zvb not found"),
                           QStringLiteral("Error accessing the file %1: the packed text is damaged.").arg(path("bad.zvc")),
                           QStringLiteral("Item \"Nope.zvb\" not found in the project")}));
}

TEST_F(CodeFileTest, DamagedPackedBodyIsReportedNotLoadedAsEmpty)
{
    QByteArray bytes;
    ASSERT_TRUE(PackCodeText(text, bytes));
    // The header is whole here and still promises the full text, but the last five bytes of the
    // body are gone.
    QByteArray truncated = bytes.left(bytes.size() - 5);
    QByteArray wrongLength = bytes;
    // Raises the low byte of the stored length from 52 to 55, so an intact body no longer matches
    // its header.
    wrongLength[8] = char(wrongLength[8] + 3);
    for (const QByteArray& damaged : {truncated, wrongLength, bytes.left(10)}) {
        writeBytes("bad.zvc", damaged);
        QString loaded = QStringLiteral("old");
        bool packed = false;
        // Cleared in each round, so the count below means one message per damaged file and not a
        // running total.
        messages.clear();
        EXPECT_FALSE(LoadCodeFromFile(path("bad.zvc"), QStringLiteral("bad.zvc"), loaded, packed));
        EXPECT_EQ(messages.size(), 1);
    }
    // A document asked to load it fails as well, so nothing empty is saved over the module.
    CNoNameScriptDocument doc;
    QString loaded;
    EXPECT_FALSE(doc.LoadCodeFile(path("bad.zvc"), loaded));
}

TEST_F(CodeFileTest, ProjectItemsRoundTripAndReplace)
{
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path("p.zcp"), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root), S_OK);
        ASSERT_TRUE(extSaveToStorageFile(root.get(), QStringLiteral("Lib.zvb"), QStringLiteral("old text")));
        // The second save under the same name must leave the new text alone, with neither an error
        // nor a second item.
        ASSERT_TRUE(extSaveToStorageFile(root.get(), QStringLiteral("Lib.zvb"), text)); // replaces
        // An empty module is a valid item: it must load as empty text and not be taken for a
        // missing or damaged one.
        ASSERT_TRUE(extSaveToStorageFile(root.get(), QStringLiteral("Empty.zvb"), QString()));
        ASSERT_EQ(root->Commit(0), S_OK);
    }
    QString loaded, resolved;
    ASSERT_TRUE(LoadCodeFromStorage(path("p.zcp"), QStringLiteral("Lib.zvb"), loaded, resolved));
    EXPECT_EQ(loaded, text);
    // Compared as file information, so a different spelling of the same path does not fail the
    // test.
    EXPECT_EQ(QFileInfo(resolved), QFileInfo(path("p.zcp")));
    ASSERT_TRUE(LoadCodeFromStorage(path("p.zcp"), QStringLiteral("Empty.zvb"), loaded, resolved));
    EXPECT_TRUE(loaded.isEmpty());

    // Through a document and a compound name; anything after a second "#" is ignored.
    CNoNameScriptDocument doc;
    loaded.clear();
    // The first "#" ends the file name and the second ends the item, so this asks for Lib.zvb in
    // p.zcp.
    ASSERT_TRUE(doc.LoadCodeFile(path("p.zcp") + QStringLiteral("#Lib.zvb#ignored"), loaded));
    EXPECT_EQ(loaded, text);
    EXPECT_TRUE(doc.m_bPackedCode);
    // The document remembers the project file alone, without the item's name.
    EXPECT_EQ(QFileInfo(doc.m_strStorageFilePath), QFileInfo(path("p.zcp")));

    EXPECT_FALSE(LoadCodeFromStorage(path("p.zcp"), QStringLiteral("Nope.zvb"), loaded, resolved));
    // One message in the whole test: the successful loads above reported nothing.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("В проекте не найден элемент \"Nope.zvb\""));
    EXPECT_EQ(ids[0], 45017u);
}

TEST_F(CodeFileTest, ProjectItemWithoutTheMagicIsRefused)
{
    {
        ComPtr<IStorage> root, sub;
        ComPtr<IStream> stream;
        ASSERT_EQ(StgCreateDocfile(path("q.zcp"), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root), S_OK);
        // The item is put together by hand, because extSaveToStorageFile would write it in packed
        // form.
        ASSERT_EQ(root->CreateStorage(QStringLiteral("Raw.zvb"), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                      &sub),
                  S_OK);
        ASSERT_EQ(sub->CreateStream(QStringLiteral("Contents"), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                    &stream),
                  S_OK);
        ULONG n = 0;
        stream->Write("x = 1", 5, &n);
        // Closed from the inside out: the stream before its storage is committed, and that storage
        // before the root.
        stream.reset();
        sub->Commit(0);
        sub.reset();
        root->Commit(0);
    }
    QString loaded, resolved;
    // A file on disk without the magic is accepted as plain text, but an item of a project has to
    // be packed. The load must fail with one message instead of returning the raw five characters.
    EXPECT_FALSE(LoadCodeFromStorage(path("q.zcp"), QStringLiteral("Raw.zvb"), loaded, resolved));
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
