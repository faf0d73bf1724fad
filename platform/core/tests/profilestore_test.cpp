/*
 * Exercises a settings store kept in an ini file, where a value is found by section and entry and
 * has a kind: text, number or binary. Several tests write through one store and read through a
 * second one on the same path, so that the file is checked and not just the memory of the writer.
 * Reads of a wrong kind fall back to the default, while writes and deletions report success as a
 * bool. The inode number of the file tells whether a write replaced it. The last test works on the
 * process-wide user and machine stores, whose location it must put back.
 */
#include "platform/core/profilestore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// gtest builds a new fixture for each test, so each one starts with an empty folder that is
// removed with the fixture. Files of the same name in two tests do not meet.
class ProfileStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// The 256 byte values in order, then a tail with nulls, a line break and the marker that Qt's ini
// format puts before binary data. A store that fails to escape any of them will not give the same
// 271 bytes back.
QByteArray AllBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(static_cast<char>(i));
    // The length is given because the literal begins with a null, where a length taken from the
    // text would stop at 0.
    b.append(QByteArray("\0\0\r\n@ByteArray(", 15));
    return b;
}

TEST_F(ProfileStoreTest, ValuesSurviveReopeningWithTheirKinds)
{
    const QString path = Path("p.ini");
    {
        // The inner block destroys this store before the second one opens the path.
        CProfileStore s(path);
        EXPECT_TRUE(s.WriteProfileString("View", "Account", "3\t%code\t%code %name\t%name\t0"));
        // Commas and semicolons have a meaning of their own in ini files, so this text must be
        // quoted or escaped on the way out.
        EXPECT_TRUE(s.WriteProfileString("Settings", "Title", "Земвик, книга; @name"));
        EXPECT_TRUE(s.WriteProfileInt("Options", "Generic", 0x212180));
        EXPECT_TRUE(s.WriteProfileInt("Options", "Fill", -1));
        EXPECT_TRUE(s.WriteProfileBinary("Options", "UIFont", AllBytes()));
        EXPECT_TRUE(s.WriteProfileBinary("Options", "Empty", QByteArray()));
    }
    CProfileStore s(path);
    EXPECT_EQ(s.GetProfileString("View", "Account"), "3\t%code\t%code %name\t%name\t0");
    EXPECT_EQ(s.GetProfileString("Settings", "Title"), "Земвик, книга; @name");
    EXPECT_EQ(s.GetProfileInt("Options", "Generic", 0), 0x212180);
    EXPECT_EQ(s.GetProfileInt("Options", "Fill", 0), -1);
    QByteArray bytes;
    ASSERT_TRUE(s.GetProfileBinary("Options", "UIFont", bytes));
    EXPECT_EQ(bytes, AllBytes());
    // An empty binary value is still a value: the read succeeds, unlike one for a missing entry.
    ASSERT_TRUE(s.GetProfileBinary("Options", "Empty", bytes));
    EXPECT_TRUE(bytes.isEmpty());

    EXPECT_EQ(s.GetValueKind("View", "Account"), CProfileStore::ValueKind::String);
    EXPECT_EQ(s.GetValueKind("Options", "Generic"), CProfileStore::ValueKind::Number);
    EXPECT_EQ(s.GetValueKind("Options", "UIFont"), CProfileStore::ValueKind::Binary);
    EXPECT_EQ(s.GetValueKind("Options", "Missing"), CProfileStore::ValueKind::None);
    // Names come back sorted, not in the order of writing: View was written first and is listed
    // last.
    EXPECT_EQ(s.GetSections(), QStringList({"Options", "Settings", "View"}));
    EXPECT_EQ(s.GetEntries("Options"), QStringList({"Empty", "Fill", "Generic", "UIFont"}));
}

TEST_F(ProfileStoreTest, ValuesOfAnotherKindGiveTheDefault)
{
    CProfileStore s(Path("p.ini"));
    ASSERT_TRUE(s.WriteProfileString("S", "Text", "12abc"));
    ASSERT_TRUE(s.WriteProfileBinary("S", "Bin", QByteArray("\x01\x02", 2)));
    // The whole text must be a number; the leading 12 is not taken on its own.
    EXPECT_EQ(s.GetProfileInt("S", "Text", 7), 7);
    EXPECT_EQ(s.GetProfileInt("S", "Bin", 7), 7);
    EXPECT_EQ(s.GetProfileString("S", "Bin", "d"), "d");
    EXPECT_EQ(s.GetProfileString("S", "Missing", "d"), "d");
    // A failed read leaves the output argument as it was, so a caller can put its default there
    // beforehand.
    QByteArray b("keep");
    EXPECT_FALSE(s.GetProfileBinary("S", "Text", b));
    EXPECT_EQ(b, "keep");
    uint32_t n = 5;
    EXPECT_FALSE(s.GetProfileDWord("S", "Text", n));
    EXPECT_EQ(n, 5u);
}

TEST_F(ProfileStoreTest, HandWrittenMachineFileIsRead)
{
    const QString path = Path("m.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nIdleGuard=3600\nLockAdminMsg=0x10\nName=abc\nList=a,b\n"
            "[Http]\nPort= 8080 \n");
    f.close();
    CProfileStore s(path);
    uint32_t n = 0;
    // An empty section name reads the entries under [General].
    ASSERT_TRUE(s.GetProfileDWord("", "IdleGuard", n));
    EXPECT_EQ(n, 3600u);
    ASSERT_TRUE(s.GetProfileDWord("", "LockAdminMsg", n));
    EXPECT_EQ(n, 16u);
    EXPECT_FALSE(s.GetProfileDWord("", "Name", n));
    // In Qt's ini format an unquoted comma makes a list. The items are joined again with a comma
    // and a space, so a,b comes back one character longer.
    EXPECT_EQ(s.GetProfileString("", "List"), "a, b");
    EXPECT_EQ(s.GetProfileInt("Http", "Port", 80), 8080);
}

TEST_F(ProfileStoreTest, EmptyNamesNeverRemoveASection)
{
    CProfileStore s(Path("p.ini"));
    ASSERT_TRUE(s.WriteProfileString("View", "Folder", "1\t%name\t%name\t%name\t0"));
    ASSERT_TRUE(s.WriteProfileString("View", "Agent", "2\t%name\t%name\t%name\t0"));
    // An empty entry name must be refused and not taken to mean the section itself; both entries
    // have to be there afterwards.
    EXPECT_FALSE(s.WriteProfileString("View", "", "x"));
    EXPECT_FALSE(s.DeleteEntry("View", ""));
    EXPECT_FALSE(s.DeleteSection(""));
    EXPECT_EQ(s.GetEntries("View").size(), 2);

    EXPECT_TRUE(s.DeleteEntry("View", "Agent"));
    EXPECT_EQ(s.GetEntries("View"), QStringList({"Folder"}));
    EXPECT_TRUE(s.HasSection("View"));
    EXPECT_TRUE(s.DeleteSection("View"));
    EXPECT_FALSE(s.HasSection("View"));
}

TEST_F(ProfileStoreTest, NestedSectionsTakeEitherSeparator)
{
    CProfileStore s(Path("p.ini"));
    ASSERT_TRUE(s.WriteProfileInt("Settings\\Journal", "Width", 640));
    EXPECT_EQ(s.GetProfileInt("Settings/Journal", "Width", 0), 640);
    EXPECT_TRUE(s.HasSection("Settings\\Journal"));
    EXPECT_FALSE(s.HasSection("Settings\\Other"));
}

TEST_F(ProfileStoreTest, WritingTheValueItHoldsLeavesTheFileAlone)
{
    const QString path = Path("p.ini");
    CProfileStore s(path);
    // Saving replaces the file with a new one, so an unchanged inode shows that nothing was saved.
    // 0 stands for a file that cannot be examined.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(s.WriteProfileString("Settings", "DocColWidths", "36,120,80"));
    ASSERT_TRUE(s.WriteProfileBinary("Settings", "Bar", QByteArray("\x00\x01", 2)));
    const ino_t before = inode();
    // Without this, two failed lookups would compare as equal below.
    ASSERT_NE(before, ino_t(0));
    // The same values again: true, and no new file.
    EXPECT_TRUE(s.WriteProfileString("Settings", "DocColWidths", "36,120,80"));
    EXPECT_TRUE(s.WriteProfileBinary("Settings", "Bar", QByteArray("\x00\x01", 2)));
    EXPECT_EQ(inode(), before);
    // A number written over the same text is the same value; a new one reaches the file.
    ASSERT_TRUE(s.WriteProfileString("Settings", "TreePaneWidth", "216"));
    const ino_t numbered = inode();
    EXPECT_TRUE(s.WriteProfileInt("Settings", "TreePaneWidth", 216));
    EXPECT_EQ(inode(), numbered);
    EXPECT_TRUE(s.WriteProfileString("Settings", "DocColWidths", "36,0,80"));
    // A new store reads the file, so the value cannot come from the memory of s.
    EXPECT_EQ(CProfileStore(path).GetProfileString("Settings", "DocColWidths"), "36,0,80");
}

TEST_F(ProfileStoreTest, AListOfValuesIsWrittenAtOnceAndReadBack)
{
    const QString path = Path("p.ini");
    CProfileStore s(path);
    // File1 to File3 hold paths and File4 to File10 are empty. The reads below use "-" as the
    // default, which tells a stored empty value from a missing entry.
    std::vector<std::pair<QString, QString>> list;
    for (int k = 1; k <= 10; ++k)
        list.emplace_back(QStringLiteral("File%1").arg(k), k <= 3 ? QStringLiteral("/books/%1.udl").arg(k) : QString());
    ASSERT_TRUE(s.WriteProfileStrings("Recent File List", list));
    const CProfileStore reopened(path);
    for (const CProfileStore* store : {static_cast<const CProfileStore*>(&s), &reopened})
        for (const auto& [entry, value] : list)
            EXPECT_EQ(store->GetProfileString("Recent File List", entry, "-"), value) << entry.toStdString();

    // The list it holds writes nothing; a list with a nameless entry writes none of its values.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    const ino_t before = st.st_ino;
    EXPECT_TRUE(s.WriteProfileStrings("Recent File List", list));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_ino, before);
    // The good entry comes first in the list, so the names have to be checked before any value is
    // written.
    EXPECT_FALSE(s.WriteProfileStrings("Recent File List", {{"File1", "/books/new.udl"}, {"", "x"}}));
    EXPECT_EQ(CProfileStore(path).GetProfileString("Recent File List", "File1"), "/books/1.udl");
}

TEST_F(ProfileStoreTest, AFileThatCannotBeWrittenReportsFailure)
{
    // A plain file stands where the store needs a folder. This stops the write even for root, whom
    // folder permissions would not stop.
    QFile blocker(Path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CProfileStore s(Path("blocker/p.ini"));
    EXPECT_FALSE(s.WriteProfileString("S", "E", "v"));
    EXPECT_FALSE(s.WriteProfileBinary("S", "E", "v"));

    // Once the obstacle is gone, writes succeed again and say so.
    ASSERT_TRUE(QFile::remove(Path("blocker")));
    // The same store object is used again, so the earlier failure must not stick, and the missing
    // folder has to be made on the way.
    EXPECT_TRUE(s.WriteProfileString("S", "E", "w"));
    EXPECT_EQ(CProfileStore(Path("blocker/p.ini")).GetProfileString("S", "E"), "w");
}

TEST_F(ProfileStoreTest, UserAndMachineStoresLiveUnderTheirFolders)
{
    SetProfileFolders(Path("user"), Path("machine"));
    EXPECT_EQ(GetUserProfile().FilePath(), Path("user/Morvat/Земвик 7.4/Бухгалтерия (SQL).ini"));
    EXPECT_EQ(GetMachineProfile().FilePath(), Path("machine/Morvat/Земвик 7.4/Бухгалтерия (SQL).ini"));
    ASSERT_TRUE(GetUserProfile().WriteProfileInt("Options", "Generic", 5));
    // The two stores share a relative path but no values: what is written for the user does not
    // show through the machine store.
    EXPECT_EQ(GetMachineProfile().GetProfileInt("Options", "Generic", 0), 0);
    EXPECT_TRUE(QFile::exists(GetUserProfile().FilePath()));

    // Backslashes separate folders, and the "." and ".." parts are dropped, not followed, so the
    // file stays under the user folder.
    SetProfileLocation("Test", "..\\a\\.\\b");
    EXPECT_EQ(GetUserProfile().FilePath(), Path("user/Test/a/b.ini"));
    SetProfileLocation("Morvat", "Земвик 7.4\\Бухгалтерия (SQL)");
    EXPECT_EQ(GetUserProfile().GetProfileInt("Options", "Generic", 0), 5);
    // The folders are set for the whole process and these ones vanish with the fixture, so later
    // tests must not inherit them.
    SetProfileFolders(QString(), QString());
}

} // namespace
