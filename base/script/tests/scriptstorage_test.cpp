// A script document in its own compound file and as an item of a project file.
#include "base/script/scriptdocument.h"
#include "base/ui/tests/uitest.h"
#include "platform/core/archive.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The smallest document that has contents: one string. OpenItem and SaveItem pass straight on to
// the base class, so a test can call the storage functions for a named item directly.
class CNoteDocument final : public CScriptDocument {
public:
    // One function serves both directions, so a field added here must be read in the order it is
    // written.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << note;
        else
            ar >> note;
    }
    // An empty note after a failed opening is how the tests see that the old contents were
    // dropped.
    void DeleteContents() override { note.clear(); }
    BOOL OpenItem(const QString& file, const QString& name) { return OpenStorageFile(file, name); }
    BOOL SaveItem(IStorage* parent, const QString& name) { return SaveStorageFile(parent, name); }
    QString note;
};

class ScriptStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(LoadUiLibraries("rus")); // the messages' words
        // Message texts are collected and answered at once, so no box waits for a user and the
        // tests can count what was reported.
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            messages << text;
            return 1;
        });
    }
    QTemporaryDir dir;
    QStringList messages;
    // Built last and destroyed first, so the hook, which refers to messages, is gone before that
    // list is.
    ScopedContext context; // the message box of this test alone
};

TEST_F(ScriptStorageTest, DocumentFileRoundTripsAndAReadOnlyOpeningCannotBeSaved)
{
    const QString path = dir.filePath(QStringLiteral("book.zsh"));
    auto* doc = new CNoteDocument;
    doc->note = QStringLiteral("Сальдо на 1 января");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // The first document is released before the second opens the file, so that nothing but its own
    // opening decides whether it can write.
    doc->ExternalRelease();

    auto* back = new CNoteDocument;
    ASSERT_TRUE(back->OnOpenDocument(path));
    EXPECT_EQ(back->note, QStringLiteral("Сальдо на 1 января"));
    EXPECT_FALSE(back->m_bReadOnlyStorage);
    back->ExternalRelease();

    // Another opener writes the file: the document opens for reading only, and saving it says so.
    ComPtr<IStorage> writer;
    // The writer denies write access to others. The document therefore cannot open the file for
    // writing and has to fall back to reading.
    ASSERT_EQ(StgOpenStorage(path, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, &writer), S_OK);
    auto* shared = new CNoteDocument;
    ASSERT_TRUE(shared->OnOpenDocument(path));
    EXPECT_TRUE(shared->m_bReadOnlyStorage);
    EXPECT_EQ(shared->note, QStringLiteral("Сальдо на 1 января"));
    shared->note = QStringLiteral("changed");
    EXPECT_FALSE(shared->OnSaveDocument(path));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("только для чтения")));
    // Saving to the storage directly is refused with S_FALSE and without a message: the count
    // below rises from 1 to 2 through the failed opening alone.
    EXPECT_EQ(shared->SaveToStorage(), S_FALSE);
    shared->ExternalRelease();
    writer.reset();

    // Not a compound file: reported, the document left empty.
    auto* flat = new CNoteDocument;
    // The note starts filled, so that finding it empty shows the failed opening cleared it.
    flat->note = QStringLiteral("x");
    EXPECT_FALSE(flat->OnOpenDocument(dir.filePath(QStringLiteral("missing.zsh"))));
    EXPECT_TRUE(flat->note.isEmpty());
    EXPECT_EQ(messages.size(), 2);
    flat->ExternalRelease();
}

TEST_F(ScriptStorageTest, AFlatDocumentFileOpensAndIsSavedAsACompoundFile)
{
    const QString path = dir.filePath(QStringLiteral("old.zsh"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The archive is declared after the file and so destroyed before it: whatever it still
        // holds is written while the file is open. Both are gone before the bytes are read back.
        CArchive ar(&file, CArchive::store);
        ar << QStringLiteral("Остатки");
    }
    // The bytes before the opening, kept to compare with the file afterwards.
    const QByteArray flat = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    ASSERT_EQ(StgIsStorageFile(path), S_FALSE);

    auto* doc = new CNoteDocument;
    ASSERT_TRUE(doc->OnOpenDocument(path));
    doc->SetPathName(path, FALSE); // as the framework does after an opening
    EXPECT_EQ(doc->note, QStringLiteral("Остатки"));
    EXPECT_TRUE(messages.isEmpty());
    {
        QFile file(path); // opening alone leaves the file as it was
        file.open(QIODevice::ReadOnly);
        EXPECT_EQ(file.readAll(), flat);
    }
    doc->note = QStringLiteral("Остатки на 1 июля");
    // Saving to the same path replaces the flat form: StgIsStorageFile answered S_FALSE for this
    // path before and answers S_OK after it.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    doc->ExternalRelease();
    EXPECT_EQ(StgIsStorageFile(path), S_OK);

    auto* back = new CNoteDocument;
    ASSERT_TRUE(back->OnOpenDocument(path));
    EXPECT_EQ(back->note, QStringLiteral("Остатки на 1 июля"));
    back->ExternalRelease();
}

TEST_F(ScriptStorageTest, DocumentsAsProjectItems)
{
    const QString project = dir.filePath(QStringLiteral("p.zcp"));
    {
        ComPtr<IStorage> root;
        // Opened for exclusive use, so the inner block must end and release the root before
        // OpenItem can open the same project file.
        ASSERT_EQ(StgCreateDocfile(project, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root), S_OK);
        auto* doc = new CNoteDocument;
        doc->note = QStringLiteral("dialog");
        // The document becomes an item inside a storage that the caller owns; the caller commits
        // the root itself afterwards.
        ASSERT_TRUE(doc->SaveItem(root.get(), QStringLiteral("Dlg.zdl")));
        doc->ExternalRelease();
        ASSERT_EQ(root->Commit(0), S_OK);
    }
    auto* doc = new CNoteDocument;
    ASSERT_TRUE(doc->OpenItem(project, QStringLiteral("Dlg.zdl")));
    EXPECT_EQ(doc->note, QStringLiteral("dialog"));
    // An item's document remembers the path of the project file that holds it.
    EXPECT_EQ(doc->m_strStorageFilePath, project);
    // The same document is used again for an item that does not exist: its earlier contents go,
    // and the one message counted is from this call, the successful opening having given none.
    EXPECT_FALSE(doc->OpenItem(project, QStringLiteral("Other.zdl")));
    EXPECT_TRUE(doc->note.isEmpty());
    EXPECT_EQ(messages.size(), 1);
    doc->ExternalRelease();
}

} // namespace
